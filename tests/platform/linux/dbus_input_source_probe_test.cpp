#include "platform/linux/dbus_input_source_probe.h"

#include "tests/support/services/private_dbus_bus.h"
#include "tests/support/runner/test_wait.h"

#include <QDBusConnection>
#include <QObject>

#include <gtest/gtest.h>

namespace venkal {

// Plays Fcitx5's controller on the test bus.
class FakeFcitxController final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.fcitx.Fcitx.Controller1")
public:
    QString inputMethod;

public slots:
    QString CurrentInputMethod() { return inputMethod; }
};

namespace {

using Kind = CorrectionInputSourceKind;

TEST(InputSourceNames, PlainLayoutsOfBothFrameworks)
{
    EXPECT_EQ(input_source_names::kindOfIBusEngine(QStringLiteral("xkb:us::eng")), Kind::plainKeyboardLayout);
    EXPECT_EQ(input_source_names::kindOfIBusEngine(QStringLiteral("libpinyin")), Kind::inputMethod);
    EXPECT_EQ(input_source_names::kindOfIBusEngine(QString()), Kind::unknown);
    EXPECT_EQ(input_source_names::kindOfFcitxInputMethod(QStringLiteral("keyboard-de-nodeadkeys")), Kind::plainKeyboardLayout);
    EXPECT_EQ(input_source_names::kindOfFcitxInputMethod(QStringLiteral("mozc")), Kind::inputMethod);
    EXPECT_EQ(input_source_names::kindOfFcitxInputMethod(QString()), Kind::unknown);
}

class DBusInputSourceProbeTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(bus.isRunning()) << bus.errorText().toStdString(); }

    // The probe's answer once its query on the worker has come back.
    Kind settledKind(DBusInputSourceProbe& probe, Kind expected)
    {
        EXPECT_TRUE(testing::waitUntil([&] { return probe.currentKind() == expected; }, "the probe's answer"));
        return probe.currentKind();
    }

    testing::PrivateDbusBus bus;
    testing::PrivateDbusBus ibusBus;
};

TEST_F(DBusInputSourceProbeTest, WithoutAnInputFrameworkKeysAreAPlainLayout)
{
    DBusInputSourceProbe probe({ bus.address(), [] { return std::nullopt; } });
    EXPECT_EQ(probe.currentKind(), Kind::unknown); // nothing has answered yet
    EXPECT_EQ(settledKind(probe, Kind::plainKeyboardLayout), Kind::plainKeyboardLayout);
}

TEST_F(DBusInputSourceProbeTest, AsksFcitxForItsCurrentInputMethod)
{
    QDBusConnection service = bus.connect(QStringLiteral("fcitx"));
    FakeFcitxController controller;
    ASSERT_TRUE(service.registerService(QStringLiteral("org.fcitx.Fcitx5")));
    ASSERT_TRUE(service.registerObject(QStringLiteral("/controller"), &controller, QDBusConnection::ExportAllSlots));
    DBusInputSourceProbe probe({ bus.address(), [] { return std::nullopt; } });
    controller.inputMethod = QStringLiteral("keyboard-us");
    EXPECT_EQ(settledKind(probe, Kind::plainKeyboardLayout), Kind::plainKeyboardLayout);
    controller.inputMethod = QStringLiteral("pinyin");
    EXPECT_EQ(settledKind(probe, Kind::inputMethod), Kind::inputMethod);
    // A framework that gives no answer leaves the kind unknown.
    service.unregisterObject(QStringLiteral("/controller"));
    EXPECT_EQ(settledKind(probe, Kind::unknown), Kind::unknown);
}

TEST_F(DBusInputSourceProbeTest, AnIBusThatDoesNotAnswerIsUnknown)
{
    ASSERT_TRUE(ibusBus.isRunning());
    const QString address = ibusBus.address();
    DBusInputSourceProbe probe({ bus.address(), [address] { return address; } });
    EXPECT_EQ(settledKind(probe, Kind::unknown), Kind::unknown);
    EXPECT_EQ(DBusInputSourceProbe::query({ bus.address(), [] { return QStringLiteral("unix:path=/nonexistent/ibus"); } }),
        Kind::unknown);
}

} // namespace
} // namespace venkal

#include "dbus_input_source_probe_test.moc"
