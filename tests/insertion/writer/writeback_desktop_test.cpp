#include "platform/linux/x11/keyboard/xkb_modifier_state.h"
#include "tests/support/runner/build_tree.h"
#include "tests/support/desktop/accessibility_desktop_client.h"
#include "tests/support/desktop/clipboard_owner_process.h"
#include "tests/support/desktop/target_app.h"
#include "tests/support/desktop/terminal_program.h"
#include "tests/support/desktop/test_desktop.h"
#include "tests/support/runner/test_wait.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

// Why a receipt's result waits for the fallback panel; empty when it does not.
QString manualCopyReason(const QJsonObject& receipt)
{
    return receipt.value("outcome").toObject().value("manualCopyReady").toObject().value("reason").toString();
}

// How many attempts a delivery gets while attempts are lost to the clock. The commit lease's
// 150 ms hold two or three checks of the field, which cost 15-100 ms each on a desktop beside
// fully busy cores (the sanitizer build), and such a load lasts for seconds: there one attempt
// in four wrote nothing, and once five in a row did.
constexpr int kAttemptsAgainstTheClock = 10;

// Before each attempt after the first: a pause that grows, so that the attempts outlast a busy
// spell of the machine (on a shared CI machine one lasted a minute and more) instead of all
// falling into it.
void pauseBeforeAttempt(int attempt)
{
    if (attempt > 0)
        QTest::qWait(500 * attempt);
}

// The reasons of an attempt that the clock ended before anything was decided about the field.
bool ranOutOfTime(const QString& reason)
{
    return reason == QLatin1String("writeback_deadline_exceeded")
        || reason == QLatin1String("focus_observation_timed_out");
}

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

    // Delivers until an attempt was not lost to the clock: a loaded machine may run the 740 ms
    // window or the 150 ms commit lease out before the write, and that attempt writes nothing
    // and says so (a lease refused at the commit reads "target changed before commit").
    QJsonObject deliverUntilTimely(const QString& text)
    {
        QJsonObject receipt;
        for (int attempt = 0; attempt < kAttemptsAgainstTheClock; ++attempt) {
            pauseBeforeAttempt(attempt);
            receipt = deliver(text, QUuid::createUuid(), 1);
            const QString reason = manualCopyReason(receipt);
            const bool leaseRefused = reason == QLatin1String("target_changed_before_commit")
                && receipt.value("writeState").toString() == QLatin1String("not_issued");
            if (!ranOutOfTime(reason) && !leaseRefused)
                break;
        }
        return receipt;
    }

    QJsonObject deliver(const QString& text, const QUuid& session, quint64 generation)
    {
        const venkal::testing::DesktopToolRun run = desktop.run(venkal::testing::buildTreePath(QStringLiteral(VENKAL_WRITEBACK_HARNESS)),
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
    for (int attempt = 0; attempt < kAttemptsAgainstTheClock; ++attempt) {
        pauseBeforeAttempt(attempt);
        session = QUuid::createUuid();
        receipt = desk.deliver(text, session, 1);
        // A refusal of the commit lease's 150 ms on a loaded desktop writes nothing either.
        const bool unissued = receipt.value("writeState").toString() == QLatin1String("not_issued");
        if (!ranOutOfTime(manualCopyReason(receipt)) && !unissued)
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

// A modifier key the person holds (xdotool holds it, as a hand would): the delivery waits a
// moment for it, and while it stays down nothing is pasted or typed (Shift+Ctrl+V pastes
// nothing in Qt, Ctrl+letters are shortcuts), the result waits for the fallback panel, and
// the key is still down afterwards. Once it is up, the same text lands as ever.
TEST(WritebackOnDesktop, AModifierThePersonHoldsKeepsTheWriteOutAndStaysDown)
{
    WritebackDesk desk;
    const QString failure = desk.start();
    ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
    ASSERT_TRUE(desk.app->focus(QStringLiteral("singleLine")));
    venkal::XkbModifierState modifiers(desk.desktop.displayName());
    struct Held {
        const char* key;
        std::uint64_t flag;
    };
    for (const Held held : { Held { "shift", 0x20000 }, Held { "ctrl", 0x100000 } }) {
        SCOPED_TRACE(held.key);
        const QString text = QStringLiteral("held ünïcode %1").arg(QString::fromLatin1(held.key));
        ASSERT_TRUE(desk.app->setText(QStringLiteral("singleLine"), QString()));
        ASSERT_TRUE(desk.desktop.xdotool({ QStringLiteral("keydown"), QString::fromLatin1(held.key) }).succeeded());
        const QJsonObject refused = desk.deliverUntilTimely(text);
        const std::string shown = QJsonDocument(refused).toJson().toStdString();
        EXPECT_EQ(refused.value("writeState").toString(), QStringLiteral("not_issued")) << shown;
        EXPECT_EQ(refused.value("transportState").toString(), QStringLiteral("rejected_before_effect")) << shown;
        EXPECT_FALSE(manualCopyReason(refused).isEmpty()) << shown;
        EXPECT_EQ(modifiers.heldModifierFlags(std::chrono::seconds(5)), std::optional<std::uint64_t>(held.flag))
            << "the person's key was released";
        EXPECT_EQ(desk.app->lastFieldState(QStringLiteral("singleLine"))->value("text").toString(), QString());

        ASSERT_TRUE(desk.desktop.xdotool({ QStringLiteral("keyup"), QString::fromLatin1(held.key) }).succeeded());
        const QJsonObject landed = desk.deliverUntilTimely(text);
        EXPECT_EQ(landed.value("writeCount").toInt(-1), 1) << QJsonDocument(landed).toJson().toStdString();
        EXPECT_TRUE(desk.app->waitForFieldText(QStringLiteral("singleLine"), text)) << desk.app->transcript().toStdString();
    }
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
    for (int attempt = 0; attempt < kAttemptsAgainstTheClock; ++attempt) {
        pauseBeforeAttempt(attempt);
        // The other application copies anew: a restore of an earlier attempt went with its harness.
        venkal::testing::ClipboardOwnerProcess owner({ QStringLiteral("--text"), QStringLiteral("keep-me") }, desk.desktop.environment());
        ASSERT_TRUE(owner.waitForEvent(QStringLiteral("owned"))) << owner.transcript().toStdString();
        desk.app->mark();
        QProcess harness;
        harness.setProcessEnvironment(desk.desktop.environment());
        harness.start(venkal::testing::buildTreePath(QStringLiteral(VENKAL_WRITEBACK_HARNESS)),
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
        // the field is untouched and another request tries again. Such a desktop may also
        // leave the clipboard read no room in the lease: the text is typed, the clipboard left
        // alone, and another request tries again on an emptied field.
        const bool unissued = receipt.value("writeState").toString() == QLatin1String("not_issued");
        const bool typed = !unissued && receipt.value("clipboardDisposition").toString() == QLatin1String("unchanged");
        if (!unissued && !typed)
            break;
        ASSERT_EQ(clipboardAfter, QStringLiteral("keep-me")) << QJsonDocument(receipt).toJson().toStdString();
        if (typed) {
            ASSERT_TRUE(desk.app->waitForFieldText(QStringLiteral("singleLine"), text)) << desk.app->transcript().toStdString();
            ASSERT_TRUE(desk.app->setText(QStringLiteral("singleLine"), QString()));
            continue;
        }
        ASSERT_EQ(desk.app->lastFieldState(QStringLiteral("singleLine"))->value("text").toString(), QString());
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

// A paste into a field of one line gives it the text the keys would: pasted as it stands, a Qt
// entry holds the line break and the tab as characters no one sees, and the form takes them.
TEST(WritebackOnDesktop, APasteIntoAFieldOfOneLineHoldsNoLineBreak)
{
    WritebackDesk desk;
    const QString failure = desk.start();
    ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
    ASSERT_TRUE(desk.app->focus(QStringLiteral("singleLine")));

    QJsonObject receipt;
    for (int attempt = 0; attempt < kAttemptsAgainstTheClock; ++attempt) {
        ASSERT_TRUE(desk.app->setText(QStringLiteral("singleLine"), QString()));
        receipt = desk.deliverUntilTimely(QStringLiteral("one\r\ntwo\u000Bthree\tend"));
        // A loaded desktop may leave the clipboard read no room and type the text instead: only
        // a paste shows this road.
        if (receipt.value("clipboardDisposition").toString() == QLatin1String("temporary_restored"))
            break;
    }
    const std::string shown = QJsonDocument(receipt).toJson().toStdString();
    ASSERT_EQ(receipt.value("clipboardDisposition").toString(), QStringLiteral("temporary_restored")) << shown;
    EXPECT_EQ(receipt.value("writeCount").toInt(-1), 1) << shown;
    EXPECT_TRUE(desk.app->waitForFieldText(QStringLiteral("singleLine"), QStringLiteral("one two three end")))
        << desk.app->transcript().toStdString();
}

// A dialog over the field, or a menu open in front of it, takes the keys: nothing may be
// posted there. The target app's own field is focused when the harness starts (the recording
// start's focus guard), then covered; the delivery refuses before any key, the field keeps its
// text and the result waits for the fallback panel (not issued, manual copy).
TEST(WritebackOnDesktop, ADialogOrAnOpenMenuOverTheFieldTakesNoKeys)
{
    struct Case {
        const char* name;
        QJsonObject command;
        const char* undo;
    };
    const Case cases[] = {
        { "a modal message box", { { "command", "openMessageBox" } }, "closeMessageBox" },
        { "the Edit menu open", { { "command", "openMenu" } }, "closeMenu" },
        { "the field's context menu open", { { "command", "openContextMenu" }, { "field", "singleLine" } }, "closeContextMenu" },
    };
    WritebackDesk desk;
    const QString failure = desk.start();
    ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(desk.app->setText(QStringLiteral("singleLine"), QStringLiteral("Note: ")));
        ASSERT_TRUE(desk.app->focus(QStringLiteral("singleLine")));
        ASSERT_TRUE(desk.app->command(c.command)) << desk.app->errorText().toStdString();
        desk.app->mark();
        const QJsonObject receipt = desk.deliverUntilTimely(QStringLiteral("never here"));
        const std::string shown = QJsonDocument(receipt).toJson().toStdString();
        EXPECT_EQ(receipt.value("writeState").toString().toStdString(), "not_issued") << shown;
        // The refusal names the dialog, unless every retry of the cover ran out of time: on a
        // busy machine the last observation gets only what is left of the target acquisition's
        // 240 ms, and its timeout is then the reason, while the trace keeps the first rejection.
        const QString reason = manualCopyReason(receipt);
        const QString seen = ranOutOfTime(reason)
            ? receipt.value("diagnostic").toObject().value("first_acquisition_rejection").toString()
            : reason;
        EXPECT_EQ(seen.toStdString(), "non_input_focus") << shown;
        // The harness has ended, its keys (if any) with the server: a Shift pressed now reaches
        // the target after them, so once it is in the target has seen all it will get.
        const auto isShift = [](const QJsonObject& key) { return key.value("key").toInt() == Qt::Key_Shift; };
        ASSERT_TRUE(desk.desktop.xdotool({ QStringLiteral("key"), QStringLiteral("shift") }).succeeded());
        ASSERT_TRUE(venkal::testing::waitUntil(
            [&] {
                const QList<QJsonObject> keys = desk.app->keyLinesSinceMark();
                return std::any_of(keys.begin(), keys.end(), isShift);
            },
            "the target sees the Shift pressed after the delivery"));
        const QList<QJsonObject> keys = desk.app->keyLinesSinceMark();
        EXPECT_TRUE(std::all_of(keys.begin(), keys.end(), isShift))
            << "keys reached the target: " << desk.app->transcript().right(2000).toStdString();
        ASSERT_TRUE(desk.app->command({ { "command", c.undo } })) << desk.app->errorText().toStdString();
        EXPECT_EQ(desk.app->lastFieldState(QStringLiteral("singleLine"))->value("text").toString().toStdString(), "Note: ");
    }

    // Once nothing covers it, the same field takes the result.
    ASSERT_TRUE(desk.app->focus(QStringLiteral("singleLine")));
    const QJsonObject receipt = desk.deliverUntilTimely(QStringLiteral("here"));
    EXPECT_EQ(receipt.value("writeCount").toInt(-1), 1) << QJsonDocument(receipt).toJson().toStdString();
    EXPECT_TRUE(desk.app->waitForFieldText(QStringLiteral("singleLine"), QStringLiteral("Note: here")))
        << desk.app->transcript().right(2000).toStdString();
}

// Terminals keep Ctrl+V for the program they run. A VTE terminal (lxterminal) pastes on
// Ctrl+Shift+V; xterm pastes the primary selection only, so it is typed to. Either way its
// program receives the text exactly once and nothing else (xterm used to get a lone 0x16).
TEST(WritebackOnDesktop, ATerminalsProgramReceivesTheTextOnce)
{
    const QString text = QStringLiteral("echo 'Hello from Venkal.'");
    for (const venkal::testing::TerminalProgram::Kind kind :
        { venkal::testing::TerminalProgram::Kind::xterm, venkal::testing::TerminalProgram::Kind::lxterminal }) {
        WritebackDesk desk;
        ASSERT_TRUE(desk.desktop.isRunning()) << desk.desktop.errorText().toStdString();
        venkal::testing::TerminalProgram terminal(desk.desktop, kind);
        SCOPED_TRACE(terminal.programName().toStdString());
        ASSERT_TRUE(terminal.start()) << terminal.errorText().toStdString();
        QJsonObject receipt;
        for (int attempt = 0; attempt < kAttemptsAgainstTheClock; ++attempt) {
            pauseBeforeAttempt(attempt);
            receipt = desk.deliver(text, QUuid::createUuid(), 1);
            if (receipt.value("writeState").toString() != QLatin1String("not_issued"))
                break;
            ASSERT_TRUE(terminal.received().isEmpty()) << terminal.received().toHex().toStdString();
        }
        const std::string shown = QJsonDocument(receipt).toJson().toStdString();
        EXPECT_EQ(receipt.value("writeCount").toInt(-1), 1) << shown;
        EXPECT_TRUE(terminal.waitForReceived(text.toUtf8())) << "received: " << terminal.received().toHex(' ').toStdString() << "\n" << shown;
        // Nothing more comes after it: a key typed once the harness has ended reaches the
        // program after whatever the harness sent.
        ASSERT_TRUE(desk.desktop.xdotool({ QStringLiteral("key"), QStringLiteral("z") }).succeeded());
        EXPECT_TRUE(venkal::testing::waitUntil([&] { return terminal.received().endsWith('z'); }, "the key typed after the delivery"));
        EXPECT_EQ(terminal.received(), text.toUtf8() + 'z') << terminal.received().toHex(' ').toStdString();
    }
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
    for (int attempt = 0; attempt < kAttemptsAgainstTheClock; ++attempt) {
        pauseBeforeAttempt(attempt);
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

// The raw-event watch runs on a core application: it must not treat it as a GUI one (the
// sanitizer build ended the probe there).
TEST(WritebackOnDesktop, TheProbesWatchEndsWithItsCounters)
{
    const venkal::testing::TestDesktop desktop(venkal::testing::TestDesktop::Options { .windowManager = false, .accessibility = false });
    ASSERT_TRUE(desktop.isRunning()) << desktop.errorText().toStdString();
    const venkal::testing::DesktopToolRun run = desktop.run(venkal::testing::buildTreePath(QStringLiteral(VENKAL_DESKTOP_PROBE)), { QStringLiteral("watch"), QStringLiteral("1") });
    ASSERT_TRUE(run.succeeded()) << run.description.toStdString() << run.standardError.toStdString();
    const QList<QByteArray> lines = run.standardOutput.trimmed().split('\n');
    EXPECT_TRUE(QJsonDocument::fromJson(lines.last()).object().contains(QStringLiteral("keyDown"))) << run.standardOutput.toStdString();
}

// The probe's paste commands run on the xcb platform, whatever their text says ("select" made
// the write paste, anything else made it type), the write prints its writer's diagnostics, and
// the user's clipboard they give back outlives the probe: the copy the user made elsewhere
// (the owner tool lost it to the paste and never takes it again) is what another client reads
// once the probe has ended.
TEST(WritebackOnDesktop, TheProbesPasteCommandsPasteAndLeaveTheUsersClipboardBehind)
{
    WritebackDesk desk;
    const QString failure = desk.start();
    ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
    ASSERT_TRUE(desk.app->focus(QStringLiteral("singleLine")));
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
        for (int attempt = 0; attempt < kAttemptsAgainstTheClock; ++attempt) {
            pauseBeforeAttempt(attempt);
            ASSERT_TRUE(desk.app->setText(QStringLiteral("singleLine"), QString()));
            owner = std::make_unique<venkal::testing::ClipboardOwnerProcess>(
                QStringList { QStringLiteral("--text"), QStringLiteral("keep-me") }, desk.desktop.environment());
            ASSERT_TRUE(owner->waitForEvent(QStringLiteral("owned"))) << owner->transcript().toStdString();
            desk.app->mark();
            const venkal::testing::DesktopToolRun run
                = desk.desktop.run(venkal::testing::buildTreePath(QStringLiteral(VENKAL_DESKTOP_PROBE)), command.arguments, {}, std::chrono::seconds(30));
            const QList<QByteArray> lines = run.standardOutput.trimmed().split('\n');
            result = QJsonDocument::fromJson(lines.last()).object();
            // A loaded machine may run the write's commit lease out (nothing is written), or
            // leave it no room for the clipboard read (the text is typed): another attempt
            // tries again. A probe that cannot paste at all never gets past this.
            const bool leaseRanOut = result.value("writeState").toString() == QLatin1String("not_issued");
            const bool typedForWantOfTime = result.value("diagnostics").toObject().value("clipboardSnapshot").toString() == QLatin1String("unavailable");
            if (attempt + 1 < 5 && (leaseRanOut || typedForWantOfTime))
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
    for (int attempt = 0; attempt < kAttemptsAgainstTheClock; ++attempt) {
        pauseBeforeAttempt(attempt);
        venkal::testing::ClipboardOwnerProcess owner({ QStringLiteral("--text"), QStringLiteral("keep-me") }, desk.desktop.environment());
        ASSERT_TRUE(owner.waitForEvent(QStringLiteral("owned"))) << owner.transcript().toStdString();
        const venkal::testing::DesktopToolRun run = desk.desktop.run(venkal::testing::buildTreePath(QStringLiteral(VENKAL_WRITEBACK_HARNESS)),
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
