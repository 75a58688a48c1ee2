// The desktop stores' module as the connectors load it: found where the build put it, complete,
// and a missing or foreign one answered as unavailable, with its reason, instead of a crash.

#include "platform/linux/desktop_stores.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace venkal {
namespace {

TEST(DesktopStoresTest, TheProgramsModuleIsFoundAndSharedOnce)
{
    QString error;
    const DesktopStores* stores = DesktopStores::shared(&error);
    ASSERT_NE(stores, nullptr) << error.toStdString();
    EXPECT_TRUE(error.isEmpty());
    EXPECT_EQ(stores, DesktopStores::shared());

    const MailDraftMessage draft { QStringLiteral("1@venkal.test"), QStringLiteral("me@example.org"),
        { QStringLiteral("you@example.org") }, {}, {}, QStringLiteral("Grüße"), QStringLiteral("Zeile\n") };
    const auto parsed = stores->parsedMailDraft(stores->serializedMailDraft(draft));
    ASSERT_TRUE(parsed.hasValue()) << parsed.error().toStdString();
    EXPECT_EQ(*parsed, draft);
}

TEST(DesktopStoresTest, AMissingOrBrokenModuleIsRefusedWithItsPath)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString notAModule = folder.filePath(QStringLiteral("libvenkal-desktop-stores.so"));
    QFile file(notAModule);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a shared object");
    file.close();

    for (const QString& path : { folder.filePath(QStringLiteral("missing/libvenkal-desktop-stores.so")), notAModule }) {
        QString error;
        EXPECT_EQ(DesktopStores::load(path, error), nullptr) << path.toStdString();
        EXPECT_TRUE(error.contains(path)) << error.toStdString();
    }

    // A loadable library without the entry point (libz is in every process that uses Qt).
    QString error;
    EXPECT_EQ(DesktopStores::load(QStringLiteral("libz.so.1"), error), nullptr);
    EXPECT_TRUE(error.contains(QStringLiteral("no entry point"))) << error.toStdString();
}

} // namespace
} // namespace venkal
