#include "tests/support/clipboard_owner_process.h"
#include "tests/support/target_app.h"
#include "tests/support/test_desktop.h"
#include "tests/support/test_wait.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The desktop probe as a person runs it, on a desktop with the target application focused.
struct DesktopProbeDesk {
    venkal::testing::TestDesktop desktop;
    std::unique_ptr<venkal::testing::TargetApp> app;

    QString start()
    {
        if (!desktop.isRunning())
            return desktop.errorText();
        app = std::make_unique<venkal::testing::TargetApp>(desktop);
        if (!app->start())
            return app->errorText();
        if (!app->focus(QStringLiteral("singleLine")))
            return app->errorText();
        return {};
    }

    venkal::testing::DesktopToolRun probe(const QStringList& arguments) const
    {
        return desktop.run(QStringLiteral(VENKAL_DESKTOP_PROBE), arguments, {}, std::chrono::seconds(30));
    }
};

// The raw-event watch runs on a core application: it must not treat it as a GUI one (the
// sanitizer build ended the probe there).
TEST(DesktopProbeOnDesktop, TheWatchEndsWithItsCounters)
{
    const venkal::testing::TestDesktop desktop(venkal::testing::TestDesktop::Options { .windowManager = false, .accessibility = false });
    ASSERT_TRUE(desktop.isRunning()) << desktop.errorText().toStdString();
    const venkal::testing::DesktopToolRun run = desktop.run(QStringLiteral(VENKAL_DESKTOP_PROBE), { QStringLiteral("watch"), QStringLiteral("1") });
    ASSERT_TRUE(run.succeeded()) << run.description.toStdString() << run.standardError.toStdString();
    const QList<QByteArray> lines = run.standardOutput.trimmed().split('\n');
    EXPECT_TRUE(QJsonDocument::fromJson(lines.last()).object().contains(QStringLiteral("keyDown"))) << run.standardOutput.toStdString();
}

// The probe's paste commands run on the xcb platform, whatever their text says ("select" made
// the write paste, anything else made it type), the write prints its writer's diagnostics, and
// the user's clipboard they give back outlives the probe: the copy the user made elsewhere
// (the owner tool lost it to the paste and never takes it again) is what another client reads
// once the probe has ended.
TEST(DesktopProbeOnDesktop, ThePasteCommandsPasteAndLeaveTheUsersClipboardBehind)
{
    DesktopProbeDesk desk;
    const QString failure = desk.start();
    ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
    struct PasteCommand {
        const char* name;
        QStringList arguments;
    };
    const PasteCommand commands[] = {
        { "write", { QStringLiteral("write"), QStringLiteral("pasted by the probe") } },
        { "promise-paste", { QStringLiteral("promise-paste"), QStringLiteral("promised by the probe") } },
    };
    for (const PasteCommand& command : commands) {
        SCOPED_TRACE(command.name);
        QJsonObject result;
        // Alive until the end: while it still owns the clipboard, the check below reads it.
        std::unique_ptr<venkal::testing::ClipboardOwnerProcess> owner;
        for (int attempt = 0; attempt < 5; ++attempt) {
            ASSERT_TRUE(desk.app->setText(QStringLiteral("singleLine"), QString()));
            owner = std::make_unique<venkal::testing::ClipboardOwnerProcess>(
                QStringList { QStringLiteral("--text"), QStringLiteral("keep-me") }, desk.desktop.environment());
            ASSERT_TRUE(owner->waitForEvent(QStringLiteral("owned"))) << owner->transcript().toStdString();
            desk.app->mark();
            const venkal::testing::DesktopToolRun run = desk.probe(command.arguments);
            const QList<QByteArray> lines = run.standardOutput.trimmed().split('\n');
            result = QJsonDocument::fromJson(lines.last()).object();
            // A loaded machine may run the write's commit lease out: nothing is written, and
            // another attempt tries again.
            if (result.value("writeState").toString() == QLatin1String("not_issued"))
                continue;
            ASSERT_TRUE(run.succeeded()) << run.description.toStdString() << run.standardOutput.toStdString() << run.standardError.toStdString();
            break;
        }
        const std::string shown = QJsonDocument(result).toJson().toStdString();
        if (QLatin1String(command.name) == QLatin1String("write")) {
            const QJsonObject diagnostics = result.value("diagnostics").toObject();
            EXPECT_EQ(diagnostics.value("clipboardSnapshot").toString(), QStringLiteral("captured")) << shown;
            EXPECT_TRUE(diagnostics.value("clipboardPublish").isString()) << shown;
            EXPECT_EQ(result.value("clipboardDisposition").toString(), QStringLiteral("temporary_restored")) << shown;
            EXPECT_TRUE(desk.app->waitForFieldText(QStringLiteral("singleLine"), QStringLiteral("pasted by the probe")));
        } else {
            EXPECT_EQ(result.value("restore").toString(), QStringLiteral("restored")) << shown;
            EXPECT_TRUE(desk.app->waitForFieldText(QStringLiteral("singleLine"), QStringLiteral("promised by the probe")));
        }
        int presses = 0;
        for (const QJsonObject& key : desk.app->keyLinesSinceMark())
            presses += key.value("type").toString() == QLatin1String("press") ? 1 : 0;
        EXPECT_LE(presses, 2) << "pasted, not typed: " << desk.app->transcript().toStdString();
        const venkal::testing::DesktopToolRun after
            = desk.desktop.xclip({ QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-o") });
        EXPECT_EQ(after.standardOutput, QByteArrayLiteral("keep-me")) << after.description.toStdString();
    }
}

} // namespace
