#include "tests/support/accessibility_desktop_client.h"
#include "tests/support/clipboard_owner_process.h"
#include "tests/support/target_app.h"
#include "tests/support/test_desktop.h"
#include "tests/support/test_wait.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QProcess>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

namespace {

// The harness delivers with the real coordinator, injector, writer and file ledger into the
// target application on a desktop of the test's own.
struct WritebackDesk {
    venkal::testing::TestDesktop desktop;
    std::unique_ptr<venkal::testing::TargetApp> app;
    QTemporaryDir ledgerFolder;

    QString start()
    {
        if (!desktop.isRunning())
            return desktop.errorText();
        app = std::make_unique<venkal::testing::TargetApp>(desktop);
        if (!app->start())
            return app->errorText();
        return {};
    }

    QJsonObject deliver(const QString& text, const QUuid& session, quint64 generation)
    {
        const venkal::testing::DesktopToolRun run = desktop.run(QStringLiteral(VENKAL_WRITEBACK_HARNESS),
            { text, QStringLiteral("--request"), session.toString(QUuid::WithoutBraces), QStringLiteral("--generation"),
                QString::number(generation), QStringLiteral("--ledger"),
                ledgerFolder.filePath(QStringLiteral("Venkal/writeback-effect-ledger-v1.json")) },
            {}, std::chrono::seconds(20));
        EXPECT_TRUE(run.succeeded()) << run.description.toStdString() << run.standardError.toStdString();
        return QJsonDocument::fromJson(run.standardOutput.trimmed()).object();
    }
};

TEST(WritebackOnDesktop, OneResultLandsOnceInTheFocusedField)
{
    WritebackDesk desk;
    const QString failure = desk.start();
    ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
    ASSERT_TRUE(desk.app->setText(QStringLiteral("singleLine"), QStringLiteral("Dear ")));
    ASSERT_TRUE(desk.app->focus(QStringLiteral("singleLine")));
    ASSERT_TRUE(desk.app->command({ { "command", "select" }, { "field", "singleLine" }, { "start", 5 }, { "length", 0 } }));

    const QString text = QStringLiteral("team, ünïcode 🙂 done");
    // A loaded machine may run the 740 ms window out before the write: that attempt writes
    // nothing and says so; another request tries again.
    QUuid session;
    QJsonObject receipt;
    for (int attempt = 0; attempt < 5; ++attempt) {
        session = QUuid::createUuid();
        receipt = desk.deliver(text, session, 1);
        const QString reason = receipt.value("outcome").toObject().value("manualCopyReady").toObject().value("reason").toString();
        // A refusal of the commit lease's 150 ms on a loaded desktop writes nothing either.
        const bool unissued = receipt.value("writeState").toString() == QLatin1String("not_issued");
        if (reason != QLatin1String("writeback_deadline_exceeded") && reason != QLatin1String("focus_observation_timed_out") && !unissued)
            break;
        ASSERT_EQ(desk.app->lastFieldState(QStringLiteral("singleLine"))->value("text").toString(), QStringLiteral("Dear "));
    }
    EXPECT_EQ(receipt.value("writeCount").toInt(-1), 1) << QJsonDocument(receipt).toJson().toStdString();
    EXPECT_EQ(receipt.value("sessionID").toString(), session.toString(QUuid::WithoutBraces).toUpper());
    EXPECT_TRUE(desk.app->waitForFieldText(QStringLiteral("singleLine"), QStringLiteral("Dear ") + text))
        << desk.app->transcript().toStdString();

    // The same key again: the ledger remembers it and nothing is written twice.
    desk.app->mark();
    const QJsonObject again = desk.deliver(text, session, 1);
    EXPECT_NE(again.value("writeCount").toInt(-1), 1) << QJsonDocument(again).toJson().toStdString();
    EXPECT_EQ(desk.app->lastFieldState(QStringLiteral("singleLine"))->value("text").toString(), QStringLiteral("Dear ") + text);
}

// The user copied "keep-me" in another application; a result is pasted into the Qt field.
// The text arrives once, by the paste chord (no typed letters), and the user's clipboard,
// read by xclip while the harness still owns it, is "keep-me" again afterwards.
TEST(WritebackOnDesktop, APasteLandsOnceAndGivesTheUsersClipboardBack)
{
    WritebackDesk desk;
    const QString failure = desk.start();
    ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
    ASSERT_TRUE(desk.app->focus(QStringLiteral("singleLine")));

    const QString text = QStringLiteral("pasted ünïcode 🙂 text");
    QJsonObject receipt;
    QString clipboardAfter;
    for (int attempt = 0; attempt < 5; ++attempt) {
        // The other application copies anew: a restore of an earlier attempt went with its harness.
        venkal::testing::ClipboardOwnerProcess owner({ QStringLiteral("--text"), QStringLiteral("keep-me") }, desk.desktop.environment());
        ASSERT_TRUE(owner.waitForEvent(QStringLiteral("owned"))) << owner.transcript().toStdString();
        desk.app->mark();
        QProcess harness;
        harness.setProcessEnvironment(desk.desktop.environment());
        harness.start(QStringLiteral(VENKAL_WRITEBACK_HARNESS),
            { text, QStringLiteral("--request"), QUuid::createUuid().toString(QUuid::WithoutBraces), QStringLiteral("--ledger"),
                desk.ledgerFolder.filePath(QStringLiteral("paste-ledger.json")), QStringLiteral("--linger"), QStringLiteral("4000") });
        ASSERT_TRUE(venkal::testing::waitUntil([&] { return harness.canReadLine() || harness.state() == QProcess::NotRunning; }))
            << harness.readAllStandardError().toStdString();
        receipt = QJsonDocument::fromJson(harness.readLine().trimmed()).object();
        // Read while the harness lingers: after a restore the clipboard is the harness's.
        clipboardAfter = QString::fromUtf8(desk.desktop.xclip({ QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-o") })
                                               .standardOutput);
        harness.kill();
        harness.waitForFinished();
        // Nothing written (the commit lease or the writer phase ran out on a loaded desktop):
        // the field is untouched and another request tries again.
        if (receipt.value("writeState").toString() != QLatin1String("not_issued"))
            break;
        ASSERT_EQ(desk.app->lastFieldState(QStringLiteral("singleLine"))->value("text").toString(), QString());
        ASSERT_EQ(clipboardAfter, QStringLiteral("keep-me")) << QJsonDocument(receipt).toJson().toStdString();
    }
    const std::string shown = QJsonDocument(receipt).toJson().toStdString();
    EXPECT_TRUE(receipt.value("outcome").toObject().contains(QStringLiteral("writeUnverified"))) << shown;
    EXPECT_EQ(receipt.value("transportState").toString(), QStringLiteral("effect_committed")) << shown;
    EXPECT_EQ(receipt.value("clipboardDisposition").toString(), QStringLiteral("temporary_restored")) << shown;
    EXPECT_EQ(receipt.value("writeCount").toInt(-1), 1) << shown;
    EXPECT_TRUE(desk.app->waitForFieldText(QStringLiteral("singleLine"), text)) << desk.app->transcript().toStdString();
    EXPECT_EQ(clipboardAfter, QStringLiteral("keep-me"));
    // A paste is one chord: the letters of the text were never typed.
    int presses = 0;
    for (const QJsonObject& key : desk.app->keyLinesSinceMark())
        presses += key.value("type").toString() == QLatin1String("press") ? 1 : 0;
    EXPECT_LE(presses, 2) << desk.app->transcript().toStdString();
}

// The same paste, and then the program quits as it always does (its event loop ends) while it
// holds the user's clipboard it gave back: the desktop's clipboard manager takes it over, so
// "keep-me" is still there for the user once the program is gone.
TEST(WritebackOnDesktop, AfterAPasteAQuitHandsTheUsersClipboardToTheClipboardManager)
{
    WritebackDesk desk;
    const QString failure = desk.start();
    ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
    ASSERT_TRUE(desk.app->focus(QStringLiteral("singleLine")));
    venkal::testing::ClipboardOwnerProcess manager({ QStringLiteral("--clipboard-manager"), QStringLiteral("--multiple") },
        desk.desktop.environment());
    ASSERT_TRUE(manager.waitForEvent(QStringLiteral("manager_ready"))) << manager.transcript().toStdString();

    QJsonObject receipt;
    for (int attempt = 0; attempt < 5; ++attempt) {
        venkal::testing::ClipboardOwnerProcess owner({ QStringLiteral("--text"), QStringLiteral("keep-me") }, desk.desktop.environment());
        ASSERT_TRUE(owner.waitForEvent(QStringLiteral("owned"))) << owner.transcript().toStdString();
        const venkal::testing::DesktopToolRun run = desk.desktop.run(QStringLiteral(VENKAL_WRITEBACK_HARNESS),
            { QStringLiteral("pasted then quit"), QStringLiteral("--request"), QUuid::createUuid().toString(QUuid::WithoutBraces),
                QStringLiteral("--ledger"), desk.ledgerFolder.filePath(QStringLiteral("quit-ledger.json")), QStringLiteral("--linger"),
                QStringLiteral("100") },
            {}, std::chrono::seconds(20));
        ASSERT_TRUE(run.succeeded()) << run.description.toStdString() << run.standardError.toStdString();
        receipt = QJsonDocument::fromJson(run.standardOutput.trimmed()).object();
        if (receipt.value("clipboardDisposition").toString() == QLatin1String("temporary_restored"))
            break;
    }
    ASSERT_EQ(receipt.value("clipboardDisposition").toString(), QStringLiteral("temporary_restored"))
        << QJsonDocument(receipt).toJson().toStdString();
    ASSERT_TRUE(manager.waitForEvent(QStringLiteral("saved"))) << manager.transcript().toStdString();
    EXPECT_EQ(QString::fromUtf8(
                  desk.desktop.xclip({ QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-o") }).standardOutput),
        QStringLiteral("keep-me"));
}

} // namespace
