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

// 70 MiB on the clipboard, held by xclip: more than a snapshot keeps, and more than the commit
// lease has time to read. The text is typed instead (a clipboard that cannot be given back is
// never taken), and xclip, whose transfer the writer's read gave up, still serves the next
// reader at once. Every delivery here used to end "target changed before commit" with nothing
// typed, and left xclip answering nobody.
TEST(WritebackOnDesktop, AClipboardTooLargeToSnapshotIsTypedAndKeepsServing)
{
    WritebackDesk desk;
    const QString failure = desk.start();
    ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
    ASSERT_TRUE(venkal::testing::TestDesktop::missingProgram({ QStringLiteral("xclip") }).isEmpty());
    ASSERT_TRUE(desk.app->focus(QStringLiteral("singleLine")));
    constexpr qint64 kOversized = 73'400'320;
    venkal::testing::XclipClipboardOwner owner(
        QByteArray("abcdefghijklmnopqrstuvwxyz").repeated(kOversized / 26 + 1).left(kOversized), desk.desktop.environment());
    ASSERT_TRUE(owner.waitUntilOwned()) << owner.transcript().toStdString();

    const QString text = QStringLiteral("typed past a huge clipboard");
    QJsonObject receipt;
    for (int attempt = 0; attempt < 5; ++attempt) {
        desk.app->mark();
        receipt = desk.deliver(text, QUuid::createUuid(), 1);
        // A loaded machine may run the commit lease out before anything is written; that
        // attempt writes nothing and another one tries again (the clipboard's size alone made
        // every attempt end so).
        if (receipt.value("writeState").toString() != QLatin1String("not_issued"))
            break;
        ASSERT_EQ(desk.app->lastFieldState(QStringLiteral("singleLine"))->value("text").toString(), QString());
    }
    const std::string shown = QJsonDocument(receipt).toJson().toStdString();
    EXPECT_EQ(receipt.value("writeCount").toInt(-1), 1) << shown;
    EXPECT_EQ(receipt.value("clipboardDisposition").toString(), QStringLiteral("unchanged")) << shown;
    EXPECT_TRUE(desk.app->waitForFieldText(QStringLiteral("singleLine"), text)) << desk.app->transcript().toStdString();
    int presses = 0;
    for (const QJsonObject& key : desk.app->keyLinesSinceMark())
        presses += key.value("type").toString() == QLatin1String("press") ? 1 : 0;
    EXPECT_GT(presses, 2) << "typed, not pasted: " << desk.app->transcript().toStdString();
    EXPECT_EQ(venkal::testing::xclipClipboardByteCount(desk.desktop.environment(), std::chrono::seconds(15)), std::optional<qint64>(kOversized))
        << owner.transcript().toStdString();
}

} // namespace
