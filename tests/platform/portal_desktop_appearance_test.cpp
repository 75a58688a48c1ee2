#include "platform/linux/appearance/portal_desktop_appearance.h"

#include "tests/support/services/private_dbus_bus.h"
#include "tests/support/runner/test_wait.h"

#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace venkal {
namespace {

using testing::PrivateDbusBus;

const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kPortalSettings = QStringLiteral("org.freedesktop.portal.Settings");

// The settings portal as xdg-desktop-portal serves it: Read answers a value wrapped in one
// variant more than the value itself (twice when `wrapsTwice`, as older portals do), an
// unknown setting is an error.
class FakeSettingsPortal final : public QDBusVirtualObject {
public:
    QHash<QString, QVariant> settings;
    bool wrapsTwice = false;

    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        if (message.interface() != kPortalSettings || message.member() != QLatin1String("Read"))
            return false;
        const QString key = message.arguments().value(0).toString() + QLatin1Char('/') + message.arguments().value(1).toString();
        if (!settings.contains(key)) {
            connection.send(message.createErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"), key));
            return true;
        }
        QVariant value = QVariant::fromValue(QDBusVariant(settings.value(key)));
        if (wrapsTwice)
            value = QVariant::fromValue(QDBusVariant(value));
        connection.send(message.createReply(value));
        return true;
    }
};

void sendSettingChanged(QDBusConnection& sender, const QString& group, const QString& key, const QVariant& value)
{
    QDBusMessage change = QDBusMessage::createSignal(kPortalPath, kPortalSettings, QStringLiteral("SettingChanged"));
    change << group << key << QVariant::fromValue(QDBusVariant(value));
    ASSERT_TRUE(sender.send(change));
}

class PortalDesktopAppearanceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(bus.isRunning()) << bus.errorText().toStdString();
        // No GTK settings of the machine's may speak.
        qputenv("XDG_CONFIG_DIRS", QFile::encodeName(emptyConfig.path()));
        qunsetenv("GTK_THEME");
        application = bus.connect(QStringLiteral("application"));
    }

    void startPortal()
    {
        portalBus = bus.connect(QStringLiteral("portal"));
        ASSERT_TRUE(portalBus.registerVirtualObject(kPortalPath, &portal));
        ASSERT_TRUE(portalBus.registerService(kPortalService));
    }

    void writeGtkSettings(const char* version, const QByteArray& lines)
    {
        const QString folder = QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)).filePath(QLatin1String(version));
        ASSERT_TRUE(QDir().mkpath(folder));
        QFile file(folder + QStringLiteral("/settings.ini"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[Settings]\n" + lines);
    }

    PrivateDbusBus bus;
    QTemporaryDir emptyConfig;
    FakeSettingsPortal portal;
    QDBusConnection portalBus { QString() };
    QDBusConnection application { QString() };
};

TEST_F(PortalDesktopAppearanceTest, FollowsThePortalsColourSchemeAndThenTheGtkTheme)
{
    startPortal();
    portal.wrapsTwice = true;
    portal.settings.insert(QStringLiteral("org.freedesktop.appearance/color-scheme"), QVariant::fromValue(uint(1)));
    PortalDesktopAppearance appearance(application);
    ASSERT_TRUE(testing::waitUntil([&] { return appearance.hasAnswered(); }, "the portal's answer"));
    EXPECT_EQ(appearance.colorScheme(), DesktopColorScheme::dark);

    QSignalSpy changes(&appearance, &DesktopAppearance::colorSchemeChanged);
    sendSettingChanged(portalBus, QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"), uint(2));
    ASSERT_TRUE(testing::waitUntil([&] { return appearance.colorScheme() == DesktopColorScheme::light; }, "the change to light"));

    // No preference: the theme's name decides.
    portal.settings.insert(QStringLiteral("org.gnome.desktop.interface/gtk-theme"), QStringLiteral("Adwaita-dark"));
    sendSettingChanged(portalBus, QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"), uint(0));
    ASSERT_TRUE(testing::waitUntil([&] { return appearance.colorScheme() == DesktopColorScheme::dark; }, "the theme's dark"));
    sendSettingChanged(portalBus, QStringLiteral("org.gnome.desktop.interface"), QStringLiteral("gtk-theme"), QStringLiteral("Adwaita"));
    ASSERT_TRUE(testing::waitUntil([&] { return appearance.colorScheme() == DesktopColorScheme::light; }, "the theme's light"));
    ASSERT_EQ(changes.size(), 3);
    EXPECT_EQ(changes.at(2).at(0).value<DesktopColorScheme>(), DesktopColorScheme::light);

    // Only the portal speaks for the portal.
    QDBusConnection intruder = bus.connect(QStringLiteral("intruder"));
    sendSettingChanged(intruder, QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"), uint(1));
    sendSettingChanged(portalBus, QStringLiteral("org.freedesktop.appearance"), QStringLiteral("other"), uint(1));
    QTest::qWait(500);
    EXPECT_EQ(changes.size(), 3);
    EXPECT_EQ(appearance.colorScheme(), DesktopColorScheme::light);
}

TEST_F(PortalDesktopAppearanceTest, WithoutAPortalTheGtkSettingsDecide)
{
    writeGtkSettings("gtk-3.0", "gtk-theme-name=Adwaita\ngtk-application-prefer-dark-theme=1\n");
    {
        PortalDesktopAppearance appearance(application);
        ASSERT_TRUE(testing::waitUntil([&] { return appearance.hasAnswered(); }, "the fallback's answer"));
        EXPECT_EQ(appearance.colorScheme(), DesktopColorScheme::dark);
    }
    // gtk-4.0 comes first; GTK_THEME beats both.
    writeGtkSettings("gtk-4.0", "gtk-theme-name=Yaru\n");
    EXPECT_EQ(PortalDesktopAppearance::localGtkColorScheme(), DesktopColorScheme::light);
    qputenv("GTK_THEME", "Adwaita:dark");
    EXPECT_EQ(PortalDesktopAppearance::localGtkColorScheme(), DesktopColorScheme::dark);
}

TEST(DesktopAppearance, GtkThemeNamesSayLightOrDark)
{
    const std::pair<const char*, DesktopColorScheme> cases[] = {
        { "", DesktopColorScheme::noPreference },
        { "  ", DesktopColorScheme::noPreference },
        { "Adwaita", DesktopColorScheme::light },
        { "Adwaita-dark", DesktopColorScheme::dark },
        { "Yaru-Dark", DesktopColorScheme::dark },
        { "Adwaita:dark", DesktopColorScheme::dark },
        { "Adwaita:light", DesktopColorScheme::light },
        { "Darkness", DesktopColorScheme::light },
        { "Arc-Dark-solid", DesktopColorScheme::dark },
        { "Materia_dark", DesktopColorScheme::dark },
        { "Nord dark", DesktopColorScheme::dark },
        { "dark_", DesktopColorScheme::dark },
        { "Undark--x", DesktopColorScheme::light },
        { "Dark", DesktopColorScheme::dark },
    };
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(DesktopAppearance::schemeOfGtkTheme(QString::fromUtf8(name)), expected) << name;
}

}  // namespace
}  // namespace venkal
