// One dictation from the shortcut to text in another application, with the real program on a
// private desktop (tests/support/desktop/dictation_session.h). scripts/e2e-dictation runs these same
// tests, in a Xephyr window to watch (VENKAL_E2E_NESTED=1, VENKAL_E2E_PACE_MS) or headless.
#include "tests/e2e/e2e_session_options.h"
#include "tests/support/desktop/clipboard_owner_process.h"
#include "tests/support/desktop/accessibility_event_recorder.h"
#include "tests/support/desktop/accessible_tree.h"
#include "tests/support/desktop/dictation_session.h"
#include "tests/support/desktop/stop_process_when.h"
#include "tests/support/desktop/target_app.h"
#include "tests/support/desktop/terminal_program.h"
#include "tests/support/desktop/test_desktop.h"
#include "tests/support/runner/test_wait.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <utility>

namespace venkal::testing {
namespace {

const QString kE2eTranscript = QStringLiteral("Hello from Venkal.");
const QString kE2eFieldBefore = QStringLiteral("Note: ");

// The receipt this build gives the scenario, kept here alone. The target is a paste receiver
// (its field names no place of its own to the planner); with correction learning on, the paste's
// passive witness reads the text back where it was expected while nothing but our own chord
// reached the desktop, so the write is proven and consumed, and the dictation closes as input
// complete.
struct E2eExpectedReceipt {
    const char* outcome;
    const char* transportState;
    int writeCount;
    const char* clipboardDisposition;
    const char* route;
};
constexpr E2eExpectedReceipt kE2eExpectedReceipt { "insertedStrong", "effect_proven_consumed", 1, "temporary_restored",
    "inputComplete" };
// A paste no witness watched (correction learning off, or an assistant's own dictation, which
// it never watches): it stays unverified and closes quietly; the target's own log is the proof
// that the text arrived.
constexpr E2eExpectedReceipt kE2eUnwatchedReceipt { "writeUnverified", "effect_committed", 1, "temporary_restored",
    "silentDismiss" };

void e2eExpectReceipt(const QJsonObject& receipt, const E2eExpectedReceipt& expected)
{
    EXPECT_TRUE(receipt.value("outcome").toObject().contains(QLatin1String(expected.outcome)))
        << QJsonDocument(receipt).toJson().toStdString();
    EXPECT_EQ(receipt.value("transportState").toString(), QLatin1String(expected.transportState));
    EXPECT_EQ(receipt.value("writeCount").toInt(-1), expected.writeCount);
    EXPECT_EQ(receipt.value("clipboardDisposition").toString(), QLatin1String(expected.clipboardDisposition));
    EXPECT_EQ(receipt.value("route").toString(), QLatin1String(expected.route));
}

DictationSession::Options e2eSessionOptions()
{
    DictationSession::Options options = e2eBuildSessionOptions();
    options.transcript = kE2eTranscript;
    return options;
}

// The same with correction learning on, as for a user who said yes to it: the paste gets its
// passive witness and the field is watched afterwards.
DictationSession::Options e2eWatchedSessionOptions()
{
    DictationSession::Options options = e2eSessionOptions();
    options.correctionLearningConsent = QStringLiteral("enabled");
    return options;
}

// Lines for a person (the script prints them): "e2e: ...".
void e2eSay(const QString& line)
{
    std::fprintf(stdout, "e2e: %s\n", qPrintable(line));
    std::fflush(stdout);
}

// The ledger's records for a recording, wherever the program keeps its data.
QList<QJsonObject> e2eLedgerRecords(const QStringList& folders, const QString& sessionID, QString* where)
{
    QList<QJsonObject> found;
    for (const QString& folder : folders) {
        QDirIterator files(folder, { QStringLiteral("writeback-effect-ledger-v1.json") }, QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QFile file(files.next());
            if (!file.open(QIODevice::ReadOnly))
                continue;
            *where = file.fileName();
            const QJsonObject records = QJsonDocument::fromJson(file.readAll()).object().value("records").toObject();
            for (const QJsonValue& record : records) {
                const QJsonObject object = record.toObject();
                if (QJsonDocument(object.value("key").toObject()).toJson().contains(sessionID.toUtf8())
                    || object.value("key").toString().contains(sessionID, Qt::CaseInsensitive)
                    || QJsonDocument(object).toJson().contains(sessionID.toUpper().toUtf8())
                    || QJsonDocument(object).toJson().contains(sessionID.toLower().toUtf8()))
                    found.append(object);
            }
        }
    }
    return found;
}

// No key line may carry a printable character: the text must come as one paste, never typed.
QStringList e2eTypedKeys(const QList<QJsonObject>& keyLines)
{
    QStringList typed;
    for (const QJsonObject& line : keyLines) {
        if (line.value("type").toString() != QLatin1String("press"))
            continue;
        const QString text = line.value("text").toString();
        if (!text.isEmpty() && text.at(0).isPrint())
            typed << QStringLiteral("%1 (\"%2\")").arg(line.value("keyName").toString(), text);
    }
    return typed;
}

// The single-line field's texts in the order it held them, from "Note: " on, each change once.
QStringList e2eFieldTexts(TargetApp& target)
{
    QStringList texts;
    for (const QJsonObject& line : target.lines()) {
        if (line.value("event").toString() == QLatin1String("field") && line.value("field").toString() == QLatin1String("singleLine")
            && (texts.isEmpty() || texts.last() != line.value("text").toString()))
            texts << line.value("text").toString();
    }
    while (!texts.isEmpty() && texts.first() != kE2eFieldBefore)
        texts.removeFirst();
    return texts;
}

bool e2eFallbackPanelShown(DictationSession& session)
{
    for (const DesktopWindows::Placement& window : session.windows().windowsWithRole("venkal-insert-fallback-hud")) {
        if (window.viewable)
            return true;
    }
    return false;
}

// A key of no effect (Shift), pressed once Venkal has logged the delivery's receipt, and seen by
// the target: the keys Venkal posted for that delivery went to the server before it and reach
// the target before it, so the target's key lines up to this one are all Venkal ever sent it.
bool e2eIsSentinelKey(const QJsonObject& line)
{
    return line.value("key").toInt() == Qt::Key_Shift;
}

::testing::AssertionResult e2eKeysInTheTargetSettled(DictationSession& session)
{
    const auto sentinels = [&] {
        int count = 0;
        for (const QJsonObject& line : session.target().keyLinesSinceMark())
            count += line.value("type").toString() == QLatin1String("press") && e2eIsSentinelKey(line);
        return count;
    };
    const int before = sentinels();
    if (session.pressKey(QStringLiteral("shift")) < 0)
        return ::testing::AssertionFailure() << "xdotool could not press Shift";
    return waitUntil([&] { return sentinels() > before; }, "the target sees the Shift pressed after the receipt");
}

// The one receipt Venkal logged, once it did.
std::optional<QJsonObject> e2eOnlyReceipt(DictationSession& session)
{
    if (!waitUntil([&] { return !e2eReceipts(session.venkal().output()).isEmpty(); }, "Venkal logs the delivery receipt"))
        return std::nullopt;
    const QList<QJsonObject> receipts = e2eReceipts(session.venkal().output());
    if (receipts.size() != 1)
        return std::nullopt;
    return receipts.first();
}

QStringList e2eDataFolders(DictationSession& session)
{
    const QProcessEnvironment environment = session.desktop().environment();
    return { environment.value("XDG_DATA_HOME"), environment.value("XDG_CONFIG_HOME"), environment.value("XDG_RUNTIME_DIR") };
}

class DictationEndToEnd : public E2eSessionTest {
protected:
    // A fresh session and the spoken clip; empty on success, else the step that failed.
    QString startSessionWithClip(const DictationSession::Options& options = e2eSessionOptions())
    {
        session = std::make_unique<DictationSession>(options);
        if (const QString started = session->start(); !started.isEmpty())
            return started;
        clip = SpokenClip::make(QStringLiteral("hello from venkal"), session->logDirectory());
        return clip.error;
    }

    SpokenClip clip;
};

TEST_F(DictationEndToEnd, OneDictationArrivesInTheFocusedFieldOnceAndTheClipboardIsRestored)
{
    const QString started = startSessionWithClip(e2eWatchedSessionOptions());
    ASSERT_TRUE(started.isEmpty()) << started.toStdString();
    e2eSay(QStringLiteral("logs in ") + session->logDirectory());

    // The desktop runs a clipboard manager, which must get the user's clipboard when Venkal quits.
    ClipboardOwnerProcess clipboardManager({ QStringLiteral("--clipboard-manager"), QStringLiteral("--multiple") },
        session->desktop().environment());
    ASSERT_TRUE(clipboardManager.waitForEvent(QStringLiteral("manager_ready"))) << clipboardManager.transcript().toStdString();

    TargetApp& target = session->target();
    target.mark();
    InputFocusSampler focus(session->desktop().displayName(), target.windowId());

    // The first dictation step by step, the HUD looked at while it records. One lost to the
    // clock (nothing written) is dictated again, as a user would; the field, the focus, the
    // clipboard and the keys are checked over all of them.
    qint64 stopPressedAt = -1;
    qsizetype attemptLogStart = 0;
    bool firstAttempt = true;
    const auto dictateOnce = [&]() -> QString {
        attemptLogStart = session->venkal().output().size();
        if (!std::exchange(firstAttempt, false))
            return session->dictate(clip, &stopPressedAt);
        if (session->doubleTapControl() < 0)
            return QStringLiteral("xdotool could not press the base shortcut");
        std::optional<DesktopWindows::Placement> hud;
        if (!waitUntil(
                [&] {
                    for (const DesktopWindows::Placement& window :
                        session->windows().windowsWithRole("venkal-status-hud")) {
                        if (window.viewable)
                            hud = window;
                    }
                    return hud.has_value();
                },
                "the recording HUD (window role venkal-status-hud) is mapped after the double tap of Control"))
            return QStringLiteral("no recording HUD; Venkal's log:\n")
                + QString::fromUtf8(session->venkal().output().right(3000));
        e2eSay(QStringLiteral("recording; the HUD is at %1,%2 %3x%4")
                   .arg(hud->frame.x())
                   .arg(hud->frame.y())
                   .arg(hud->frame.width())
                   .arg(hud->frame.height()));
        // Where every HUD panel stands: centred on the screen, its bottom edge 80 px above the
        // bottom of the visible frame (the whole screen: openbox has no panels).
        const QRect screen = session->windows().screen();
        EXPECT_TRUE(screen.contains(hud->frame)) << "the HUD is not on the screen";
        EXPECT_NEAR(hud->frame.center().x(), screen.center().x(), 2) << "the HUD is not centred";
        EXPECT_NEAR(hud->frame.y() + hud->frame.height(), screen.height() - 80, 2) << "the HUD's bottom edge";

        session->microphone().play(clip.samples);
        if (!waitUntil([&] { return session->microphone().heardThrough(); }, "the sound server has read the spoken clip"))
            return QStringLiteral("the microphone: ") + session->microphone().status();
        session->pause();
        const qsizetype stopsBefore = session->venkal().output().count("voice_capture_stop");
        stopPressedAt = session->tapControl();
        if (stopPressedAt < 0)
            return QStringLiteral("xdotool could not tap Control");
        // The microphone goes quiet only once the recording has ended, as a person stops talking.
        if (!waitUntil([&] { return session->venkal().output().count("voice_capture_stop") > stopsBefore; },
                "Venkal ends the recording after the stop tap"))
            return QStringLiteral("the recording never ended; Venkal's log:\n") + QString::fromUtf8(session->venkal().output().right(3000));
        session->microphone().release();
        return {};
    };
    QJsonObject receipt;
    int attempts = 0;
    const QString dictated = dictateAgainstTheClock(dictateOnce, E2eDelivery::written, &receipt, &attempts);
    ASSERT_TRUE(dictated.isEmpty()) << dictated.toStdString();

    const QString expected = kE2eFieldBefore + kE2eTranscript;
    const std::optional<QJsonObject> arrived = target.waitForFieldText(QStringLiteral("singleLine"), expected);
    ASSERT_TRUE(arrived) << "the text never arrived; the target's lines:\n"
                         << target.transcript().right(3000).toStdString() << "\nVenkal's log:\n"
                         << session->venkal().output().right(4000).toStdString();
    const qint64 arrivedAt = arrived->value("monotonicMicroseconds").toInteger();
    e2eSay(QStringLiteral("the text arrived %1 ms after the stop press").arg((arrivedAt - stopPressedAt) / 1000));

    // The clipboard is the user's again within 2.5 s of the paste: read until it is, and then
    // the time it was read at is held to the bound.
    std::optional<QString> clipboard;
    qint64 restoredSeenAt = -1;
    EXPECT_TRUE(waitUntil(
        [&] {
            const qint64 readAt = monotonicMicroseconds();
            clipboard = session->readClipboard();
            restoredSeenAt = readAt;
            return clipboard == QLatin1String("keep-me");
        },
        "the user's clipboard restored"))
        << "CLIPBOARD holds " << clipboard.value_or(QStringLiteral("<unreadable>")).toStdString();
    EXPECT_LT(restoredSeenAt - arrivedAt, 2500000) << "the clipboard was not restored within 2.5 s of the paste";

    // The focus is watched until the dictation has closed (its HUD gone), and a sample after.
    ASSERT_TRUE(waitUntil([&] { return !session->statusHudShown(); }, "the dictation's HUD gone"));
    const int samplesAtTheEnd = focus.sampleCount();
    ASSERT_TRUE(waitUntil([&] { return focus.sampleCount() > samplesAtTheEnd; }, "a focus sample after the dictation closed"));
    focus.stop();
    EXPECT_GT(focus.sampleCount(), 10);
    EXPECT_TRUE(focus.strays().isEmpty()) << "the input focus left the target: " << focus.strays().join(", ").toStdString();

    // Exactly once, and never typed: the field goes from "Note: " to the result in one step.
    EXPECT_EQ(e2eFieldTexts(target), QStringList({ kE2eFieldBefore, expected })) << "the field's texts in order";
    const QStringList typed = e2eTypedKeys(target.keyLinesSinceMark());
    EXPECT_TRUE(typed.isEmpty()) << "keys that typed text: " << typed.join(", ").toStdString();

    // The receipt: one for each dictation.
    EXPECT_EQ(e2eReceipts(session->venkal().output()).size(), attempts);
    e2eSay(QStringLiteral("receipt ") + QString::fromUtf8(QJsonDocument(receipt).toJson(QJsonDocument::Compact)));
    // The witness is made in what the commit lease leaves over, and reads the text back within
    // the paste's 260 ms window; on a desktop too slow for either the paste goes on unwatched, or
    // unconfirmed, and says so.
    const QByteArray attemptLog = session->venkal().output().mid(attemptLogStart);
    if (attemptLog.contains("venkal.writeback.witness debug: no passive witness")
        || attemptLog.contains("the correction witness gave up unconfirmed for want of time")) {
        e2eSay(QStringLiteral("the paste had no passive witness in time on this desktop: the unwatched receipt is expected"));
        e2eExpectReceipt(receipt, kE2eUnwatchedReceipt);
    } else {
        e2eExpectReceipt(receipt, kE2eExpectedReceipt);
    }

    // One terminal ledger record for the recording.
    const QStringList dataFolders = e2eDataFolders(*session);
    QString ledgerPath;
    const QList<QJsonObject> records = e2eLedgerRecords(dataFolders, receipt.value("sessionID").toString(), &ledgerPath);
    ASSERT_EQ(records.size(), 1) << "ledger " << ledgerPath.toStdString();
    EXPECT_EQ(records.first().value("state").toString(), "terminal") << QJsonDocument(records.first()).toJson().toStdString();

    // The backend: one polish request for each dictation, with the whole utterance.
    const QList<QJsonObject> polish = e2ePolishRequests(*session);
    ASSERT_EQ(polish.size(), attempts) << "polish requests";
    EXPECT_TRUE(polish.last().value("problems").toArray().isEmpty())
        << QJsonDocument(polish.last()).toJson().toStdString();
    const double uploaded = e2eSpeechSeconds(polish.last().value("audio_path").toString());
    const double spoken = e2eSpeechSeconds(clip.wavPath);
    e2eSay(QStringLiteral("words spoken %1 s, words uploaded %2 s").arg(spoken, 0, 'f', 2).arg(uploaded, 0, 'f', 2));
    ASSERT_GT(spoken, 0.5) << "sox could not measure the spoken clip";
    EXPECT_NEAR(uploaded, spoken, 0.3) << "the uploaded audio does not hold the whole utterance";

    // After SIGTERM, which flushes, the history holds the entry, and the user's clipboard, which
    // Venkal held since it gave it back, is the clipboard manager's.
    EXPECT_TRUE(session->venkal().terminate(std::chrono::seconds(15))) << "Venkal did not end on SIGTERM";
    const QStringList history = e2eHistoryFilesHolding(dataFolders, kE2eTranscript);
    EXPECT_FALSE(history.isEmpty()) << "no history document holds the entry";
    EXPECT_TRUE(clipboardManager.waitForEvent(QStringLiteral("saved"))) << clipboardManager.transcript().toStdString();
    EXPECT_EQ(session->readClipboard().value_or(QStringLiteral("<unreadable>")).toStdString(), "keep-me")
        << "the user's clipboard ended with Venkal";
    // A user's session keeps the sign-in secrets in its keyring; a failure there is logged as
    // critical and would cost the user the sign-in at the next start.
    const QStringList critical = session->criticalLines();
    EXPECT_TRUE(critical.isEmpty()) << "Venkal logged: " << critical.join(QLatin1Char('\n')).toStdString();
    if (!HasFailure())
        e2eSay(QStringLiteral("PASSED one dictation"));
}

// The result arrives while a password field has the focus: nothing is typed, the clipboard is
// never touched, and the result waits in the fallback panel, which does not take the focus.
TEST_F(DictationEndToEnd, AResultForAPasswordFieldIsNeverTypedAndWaitsInTheFallbackPanel)
{
    const QString started = startSessionWithClip();
    ASSERT_TRUE(started.isEmpty()) << started.toStdString();
    // The answer comes late enough for the focus to move to the password field first: while a
    // password field has the focus, the shortcut itself is off.
    ASSERT_TRUE(session->setBackendScenario(QStringLiteral("slow")));
    TargetApp& target = session->target();

    ASSERT_GE(session->doubleTapControl(), 0);
    ASSERT_TRUE(waitUntil([&] { return session->statusHudShown(); }, "the recording HUD is mapped after the double tap of Control"))
        << session->venkal().output().right(3000).toStdString();
    session->microphone().play(clip.samples);
    ASSERT_TRUE(waitUntil([&] { return session->microphone().heardThrough(); }, "the sound server has read the spoken clip"))
        << session->microphone().status().toStdString();
    ASSERT_GE(session->tapControl(), 0);
    ASSERT_TRUE(target.focus(QStringLiteral("password"))) << target.errorText().toStdString();
    session->microphone().release();
    target.mark();
    InputFocusSampler focus(session->desktop().displayName(), target.windowId());
    const int clipboardEventsBefore = int(session->clipboardOwner().events(QStringLiteral("lost")).size()
        + session->clipboardOwner().events(QStringLiteral("request")).size());

    ASSERT_TRUE(waitUntil([&] { return e2eFallbackPanelShown(*session); }, "the fallback panel (window role venkal-insert-fallback-hud) is mapped"))
        << session->venkal().output().right(4000).toStdString();
    session->pause();
    ASSERT_TRUE(waitUntil([&] { return !e2eReceipts(session->venkal().output()).isEmpty(); }, "Venkal logs the delivery receipt"));
    ASSERT_TRUE(e2eKeysInTheTargetSettled(*session));
    focus.stop();
    EXPECT_TRUE(focus.strays().isEmpty()) << "the focus left the target: " << focus.strays().join(", ").toStdString();
    EXPECT_EQ(target.lastFieldState(QStringLiteral("password")).value_or(QJsonObject()).value("text").toString(), QString())
        << "text reached the password field";
    const QStringList typed = e2eTypedKeys(target.keyLinesSinceMark());
    EXPECT_TRUE(typed.isEmpty()) << "keys that typed text: " << typed.join(", ").toStdString();
    EXPECT_EQ(int(session->clipboardOwner().events(QStringLiteral("lost")).size()
                  + session->clipboardOwner().events(QStringLiteral("request")).size()),
        clipboardEventsBefore)
        << "the clipboard was touched: " << session->clipboardOwner().transcript().toStdString();
    EXPECT_EQ(session->readClipboard().value_or(QString()).toStdString(), "keep-me");
    const QByteArray log = session->venkal().output();
    EXPECT_TRUE(log.contains("venkal.hud.fallback info: show") && log.contains("reinsert: true"))
        << "the panel offers no re-insert";

    // The ledger says why.
    const QList<QJsonObject> receipts = e2eReceipts(log);
    ASSERT_EQ(receipts.size(), 1);
    e2eSay(QStringLiteral("password field receipt ") + QString::fromUtf8(QJsonDocument(receipts.first()).toJson(QJsonDocument::Compact)));
    const QStringList dataFolders = e2eDataFolders(*session);
    QString ledgerPath;
    const QList<QJsonObject> records = e2eLedgerRecords(dataFolders, receipts.first().value("sessionID").toString(), &ledgerPath);
    ASSERT_EQ(records.size(), 1) << "ledger " << ledgerPath.toStdString();
    EXPECT_TRUE(QJsonDocument(records.first()).toJson().contains("protected_input"))
        << QJsonDocument(records.first()).toJson().toStdString();
}

// Escape while recording: the program holds it (the focused application never sees it), the
// recording ends without an upload, and the grab goes with it: the next Escape reaches the
// application. Escape is counted by its key code: the target's key name for it is Qt's short
// "Esc", so a name comparison would count nothing and hide a leaked Escape.
TEST_F(DictationEndToEnd, EscapeCancelsTheRecordingAndIsHeldFromTheFocusedApplicationOnlyWhileItRecords)
{
    session = std::make_unique<DictationSession>(e2eSessionOptions());
    const QString started = session->start();
    ASSERT_TRUE(started.isEmpty()) << started.toStdString();
    TargetApp& target = session->target();
    const auto escapes = [&] {
        int count = 0;
        for (const QJsonObject& line : target.keyLinesSinceMark())
            count += line.value("type").toString() == QLatin1String("press") && line.value("key").toInt() == Qt::Key_Escape;
        return count;
    };
    const auto hudShown = [&] { return session->statusHudShown(); };

    target.mark();
    ASSERT_GE(session->doubleTapControl(), 0);
    ASSERT_TRUE(waitUntil(hudShown, "the recording HUD is mapped after the double tap of Control"))
        << session->venkal().output().right(3000).toStdString();
    // A second of sound, taken by the sound server, before the Escape: the recording has audio.
    session->microphone().play(std::vector<float>(48000 * 2, 0.01f));
    ASSERT_TRUE(waitUntil([&] { return session->microphone().heardThrough(std::chrono::milliseconds(0)); },
        "the sound server has read the sound"))
        << session->microphone().status().toStdString();
    session->pause();
    ASSERT_GE(session->pressKey(QStringLiteral("Escape")), 0);
    ASSERT_TRUE(waitUntil([&] { return !hudShown(); }, "the HUD goes after Escape"))
        << session->venkal().output().right(3000).toStdString();
    ASSERT_TRUE(waitUntil([&] { return session->venkal().output().contains("voice_escape_cancel_triggered"); },
        "Venkal logs the Escape that cancelled the recording"));
    session->microphone().release();

    session->pause();
    ASSERT_TRUE(waitUntil([&] { return !hudShown(); }, "the input-cancelled notice goes"));
    const quint32 focused = session->windows().inputFocus();
    ASSERT_TRUE(session->windows().isWithin(focused, target.windowId()))
        << "the target lost the input focus to window 0x" << std::hex << focused;
    ASSERT_GE(session->pressKey(QStringLiteral("Escape")), 0);
    // Keys reach the application in the order they were pressed: had the first Escape leaked, it
    // would be in before this one.
    EXPECT_TRUE(waitUntil([&] { return escapes() >= 1; }, "the next Escape reaches the focused application"))
        << "the Escape grab outlived the recording";
    EXPECT_EQ(escapes(), 1) << "the focused application saw the Escape that cancelled the recording";
    // An upload starts where the recording ends for it, logged as its capture's stop, at once
    // on the stop itself; the cancellation, logged above, tore the recording down instead.
    EXPECT_FALSE(session->venkal().output().contains("voice_capture_stop")) << "a cancelled recording went to processing";
    EXPECT_TRUE(session->polishRequests().isEmpty()) << "a cancelled recording was uploaded";
    EXPECT_TRUE(e2eReceipts(session->venkal().output()).isEmpty()) << "a cancelled recording was delivered";
}

// A term of the personal dictionary, as a person added it by hand, goes with the polish request
// as a protected term, for the expression editor to keep. The editor's own answer is delivered
// as the editor wrote it: the local dictionary corrects the answers of other prompts only, so
// the alias the fake editor leaves in its answer arrives unchanged, once.
TEST_F(DictationEndToEnd, ADictionaryTermGoesWithThePolishRequestAndTheEditorsAnswerArrivesAsWritten)
{
    DictationSession::Options options = e2eSessionOptions();
    options.transcript = QStringLiteral("Push it to git hub.");
    options.dictionaryEntries = { { QStringLiteral("GitHub"), { QStringLiteral("git hub") } } };
    session = std::make_unique<DictationSession>(options);
    const QString started = session->start();
    ASSERT_TRUE(started.isEmpty()) << started.toStdString();
    clip = SpokenClip::make(QStringLiteral("push it to git hub"), session->logDirectory());
    ASSERT_TRUE(clip.error.isEmpty()) << clip.error.toStdString();

    QJsonObject receipt;
    int attempts = 0;
    const QString dictated
        = dictateAgainstTheClock([&] { return session->dictate(clip); }, E2eDelivery::written, &receipt, &attempts);
    ASSERT_TRUE(dictated.isEmpty()) << dictated.toStdString();
    const QString expected = kE2eFieldBefore + options.transcript;
    const std::optional<QJsonObject> arrived = session->target().waitForFieldText(QStringLiteral("singleLine"), expected);
    ASSERT_TRUE(arrived) << "the editor's answer never arrived; the target's lines:\n"
                         << session->target().transcript().right(3000).toStdString() << "\nVenkal's log:\n"
                         << session->venkal().output().right(4000).toStdString();

    // One polish request for each dictation, each with the term.
    const QList<QJsonObject> polish = e2ePolishRequests(*session);
    ASSERT_EQ(polish.size(), attempts) << "polish requests";
    EXPECT_EQ(polish.last().value("personal_terms").toArray(), QJsonArray { QStringLiteral("GitHub") })
        << QJsonDocument(polish.last()).toJson().toStdString();
    EXPECT_TRUE(polish.last().value("problems").toArray().isEmpty())
        << QJsonDocument(polish.last()).toJson().toStdString();
    e2eSay(QStringLiteral("PASSED the dictionary's term went with the request; arrived: ") + expected);
}

// A custom assistant's dictation goes out with the assistant's own prompt, and the answer of
// that prompt is corrected by the personal dictionary before it is delivered: the alias the
// answer holds arrives as the entry's preferred spelling, in one paste, and the term went with
// the request as a protected term. (The editor's answer to the built-in prompt is delivered as
// written: the test above.)
TEST_F(DictationEndToEnd, ACustomAssistantsAnswerArrivesWithTheDictionaryAliasCorrected)
{
    DictationSession::Options options = e2eSessionOptions();
    options.transcript = QStringLiteral("Hello from Venkul.");
    options.dictionaryEntries = { { QStringLiteral("Venkal"), { QStringLiteral("Venkul") } } };
    options.customAssistant = e2ePlainNotesAssistant();
    session = std::make_unique<DictationSession>(options);
    const QString started = session->start();
    ASSERT_TRUE(started.isEmpty()) << started.toStdString();
    clip = SpokenClip::make(QStringLiteral("hello from venkul"), session->logDirectory());
    ASSERT_TRUE(clip.error.isEmpty()) << clip.error.toStdString();
    TargetApp& target = session->target();
    target.mark();

    QJsonObject receipt;
    int attempts = 0;
    const QString dictated = dictateAgainstTheClock(
        [&] { return session->dictateWithCustomAssistant(clip); }, E2eDelivery::written, &receipt, &attempts);
    ASSERT_TRUE(dictated.isEmpty()) << dictated.toStdString();
    const QString corrected = QStringLiteral("Hello from Venkal.");
    const QString expected = kE2eFieldBefore + corrected;
    const std::optional<QJsonObject> arrived = target.waitForFieldText(QStringLiteral("singleLine"), expected);
    ASSERT_TRUE(arrived) << "the corrected answer never arrived; the target's lines:\n"
                         << target.transcript().right(3000).toStdString() << "\nVenkal's log:\n"
                         << session->venkal().output().right(4000).toStdString();

    // The alias never reached the field: it went from "Note: " to the corrected text in one step.
    EXPECT_EQ(e2eFieldTexts(target), QStringList({ kE2eFieldBefore, expected })) << "the field's texts in order";
    const QStringList typed = e2eTypedKeys(target.keyLinesSinceMark());
    EXPECT_TRUE(typed.isEmpty()) << "keys that typed text: " << typed.join(", ").toStdString();

    // One polish request for each dictation, with the assistant's prompt and the entry's term.
    const QList<QJsonObject> polish = e2ePolishRequests(*session);
    ASSERT_EQ(polish.size(), attempts) << "polish requests";
    const std::string request = QJsonDocument(polish.last()).toJson().toStdString();
    EXPECT_EQ(polish.last().value("prompt_type").toString(), QStringLiteral("custom")) << request;
    EXPECT_TRUE(polish.last().value("prompt").toString().contains(options.customAssistant->instructions)) << request;
    EXPECT_EQ(polish.last().value("personal_terms").toArray(), QJsonArray { QStringLiteral("Venkal") }) << request;
    EXPECT_TRUE(polish.last().value("problems").toArray().isEmpty()) << request;

    // The receipt of a paste no witness watched.
    e2eSay(QStringLiteral("custom assistant receipt ")
        + QString::fromUtf8(QJsonDocument(receipt).toJson(QJsonDocument::Compact)));
    e2eExpectReceipt(receipt, kE2eUnwatchedReceipt);

    // The history keeps what the user received.
    EXPECT_TRUE(session->venkal().terminate(std::chrono::seconds(15))) << "Venkal did not end on SIGTERM";
    EXPECT_FALSE(e2eHistoryFilesHolding(e2eDataFolders(*session), corrected).isEmpty()) << "no history document holds the entry";
    if (!HasFailure())
        e2eSay(QStringLiteral("PASSED the custom assistant's answer arrived corrected: ") + expected);
}

// Terminals keep Ctrl+V for the program they run: a VTE terminal (lxterminal) gets the paste
// as Ctrl+Shift+V, xterm (whose bindings paste the primary selection) gets the text typed. Its
// program receives the text exactly once and nothing else; the user's clipboard is the user's
// afterwards; whatever the receipt can tell, the text is in the history.
// A result longer than the field keeps (the target's line edit keeps 32,767 characters): the
// paste lands and the field keeps its start, read back, the person is told how much went in and
// the whole result waits in the fallback panel, whose Copy puts it on the CLIPBOARD.
TEST_F(DictationEndToEnd, AResultTheFieldCutsIsToldWithWhatItKeptAndOfferedWhole)
{
    QString answer;
    while (answer.size() < 40'000)
        answer += QStringLiteral("Sentence %1 of a long result.").arg(answer.size(), 5, 10, QLatin1Char('0')) + QLatin1Char(' ');
    answer = answer.trimmed();
    const QString started = startSessionWithClip();
    ASSERT_TRUE(started.isEmpty()) << started.toStdString();
    ASSERT_TRUE(session->setBackendScenario(QStringLiteral("ok"), answer));
    // The field has the keyboard when the person dictates (the program's own window, shown at its
    // start, may have taken it meanwhile).
    const QString focused = session->focusTarget(QStringLiteral("singleLine"));
    ASSERT_TRUE(focused.isEmpty()) << focused.toStdString();
    QJsonObject receipt;
    const QString dictated = dictateAgainstTheClock([&] { return session->dictate(clip); }, E2eDelivery::written, &receipt);
    ASSERT_TRUE(dictated.isEmpty()) << dictated.toStdString();
    ASSERT_EQ(receipt.value("writeState").toString(), QStringLiteral("issued"))
        << "no paste to read back: " << QJsonDocument(receipt).toJson(QJsonDocument::Compact).toStdString();
    ASSERT_TRUE(waitUntil([&] { return session->venkal().output().contains("delivery partial: field_kept 32761 of "); },
        "the cut told with what the field kept"))
        << session->venkal().output().right(4000).toStdString();
    ASSERT_TRUE(waitUntil([&] { return e2eFallbackPanelShown(*session); }, "the whole result in the fallback panel"))
        << session->venkal().output().right(4000).toStdString();
    EXPECT_EQ(session->target().lastFieldState(QStringLiteral("singleLine")).value_or(QJsonObject()).value("text").toString().size(),
        32'767);
    const QByteArray log = session->venkal().output();
    EXPECT_TRUE(log.contains("venkal.hud.fallback info: show") && log.contains("reinsert: false"))
        << "a re-insert would write the kept start twice";
    EXPECT_TRUE(session->criticalLines().isEmpty()) << session->criticalLines().join(QLatin1Char('\n')).toStdString();
}

TEST_F(DictationEndToEnd, ADictationIntoATerminalReachesItsProgramOnce)
{
    for (const TerminalProgram::Kind kind : { TerminalProgram::Kind::xterm, TerminalProgram::Kind::lxterminal }) {
        const QString started = startSessionWithClip();
        ASSERT_TRUE(started.isEmpty()) << started.toStdString();
        TerminalProgram terminal(session->desktop(), kind);
        const std::string name = terminal.programName().toStdString();
        SCOPED_TRACE(name);
        ASSERT_TRUE(terminal.start()) << terminal.errorText().toStdString();
        // The window manager hands the focus over on its own time: the dictation starts once the
        // terminal has it, as the user's would.
        DesktopWindows& windows = session->windows();
        ASSERT_TRUE(waitUntil([&] { return windows.isWithin(windows.inputFocus(), terminal.windowId()); },
            "the terminal's window has the input focus"))
            << "the input focus is 0x" << std::hex << windows.inputFocus();

        // A delivery lost to the clock sends the terminal nothing, so another dictation cannot
        // make the text arrive twice.
        QJsonObject receipt;
        const QString dictated
            = dictateAgainstTheClock([&] { return session->dictate(clip); }, E2eDelivery::written, &receipt);
        ASSERT_TRUE(dictated.isEmpty()) << dictated.toStdString();
        EXPECT_TRUE(terminal.waitForReceived(kE2eTranscript.toUtf8()))
            << "the terminal's program received: " << terminal.received().toHex(' ').toStdString()
            << "\nthe input focus is 0x" << std::hex << windows.inputFocus() << ", the terminal's window 0x"
            << terminal.windowId() << std::dec << "\nVenkal's log:\n"
            << session->venkal().output().right(4000).toStdString();
        e2eSay(QString::fromStdString(name) + QStringLiteral(" receipt ")
            + QString::fromUtf8(QJsonDocument(receipt).toJson(QJsonDocument::Compact)));
        EXPECT_EQ(receipt.value("writeCount").toInt(-1), 1);
        // A key typed after the receipt reaches the program after whatever Venkal sent it, so
        // once it is in, anything more would be in before it.
        ASSERT_TRUE(session->desktop().xdotool({ QStringLiteral("key"), QStringLiteral("z") }).succeeded());
        EXPECT_TRUE(waitUntil([&] { return terminal.received().endsWith('z'); }, "the program receives the key typed after the receipt"));
        EXPECT_EQ(terminal.received(), kE2eTranscript.toUtf8() + 'z') << "more arrived: " << terminal.received().toHex(' ').toStdString();
        EXPECT_EQ(session->readClipboard().value_or(QStringLiteral("<unreadable>")).toStdString(), "keep-me");

        EXPECT_TRUE(session->venkal().terminate(std::chrono::seconds(15))) << "Venkal did not end on SIGTERM";
        EXPECT_FALSE(e2eHistoryFilesHolding(e2eDataFolders(*session), kE2eTranscript).isEmpty()) << "no history document holds the entry";
        if (HasFailure())
            return;
        e2eSay(QStringLiteral("PASSED a dictation into ") + terminal.programName());
        session.reset();
    }
}

// The server's answer holds control characters and a tab: into xterm (typed) and lxterminal
// (pasted) alike the program receives none of them as keys (no Ctrl+C, no escape sequence, no
// BackSpace, no completion), only the answer's plain characters.
TEST_F(DictationEndToEnd, AnAnswersControlCharactersNeverReachATerminalAsKeys)
{
    const QString answer = QStringLiteral("echo one") + QChar(0x03) + QStringLiteral(" two") + QChar(0x1B) + QStringLiteral("[2J")
        + QChar(0x08) + QChar(0x7F) + QStringLiteral(" three\tfour.");
    for (const TerminalProgram::Kind kind : { TerminalProgram::Kind::xterm, TerminalProgram::Kind::lxterminal }) {
        const QString started = startSessionWithClip();
        ASSERT_TRUE(started.isEmpty()) << started.toStdString();
        ASSERT_TRUE(session->setBackendScenario(QStringLiteral("ok"), answer));
        TerminalProgram terminal(session->desktop(), kind);
        SCOPED_TRACE(terminal.programName().toStdString());
        const QString terminalStarted = startTerminalWithFocus(terminal);
        ASSERT_TRUE(terminalStarted.isEmpty()) << terminalStarted.toStdString();
        QJsonObject receipt;
        const QString dictated = dictateAgainstTheClock([&] { return session->dictate(clip); }, E2eDelivery::written, &receipt);
        ASSERT_TRUE(dictated.isEmpty()) << dictated.toStdString();
        ASSERT_TRUE(session->desktop().xdotool({ QStringLiteral("key"), QStringLiteral("z") }).succeeded());
        ASSERT_TRUE(waitUntil([&] { return terminal.received().endsWith('z'); }, "the program receives the key typed after the receipt"))
            << terminal.received().toHex(' ').toStdString();
        const QByteArray received = terminal.received();
        e2eSay(terminal.programName() + QStringLiteral(" received ") + QString::fromLatin1(received.toHex(' ')));
        // The paste's own brackets (ESC [200~ ... ESC [201~) are the terminal's, around the text.
        QByteArray text = received;
        text.replace("\x1b[200~", "").replace("\x1b[201~", "");
        for (const char byte : text) {
            EXPECT_TRUE((byte >= 0x20 && byte != 0x7F) || byte == '\t')
                << "a control byte reached the program: " << received.toHex(' ').toStdString();
        }
        EXPECT_TRUE(text.startsWith("echo one two[2J three")) << text.toStdString();
        // Pasted, the tab is text (bracketed paste holds it); typed, it goes as a space. xterm is only
        // typed to; lxterminal is pasted to, unless the user's clipboard could not be read in the
        // write's time (a busy machine), when the writer types instead and leaves the clipboard
        // alone, as its receipt says.
        const bool pasted = receipt.value("clipboardDisposition").toString() != QLatin1String("unchanged");
        e2eSay(terminal.programName() + (pasted ? QStringLiteral(" was pasted to") : QStringLiteral(" was typed to")));
        if (kind == TerminalProgram::Kind::xterm) {
            EXPECT_FALSE(pasted) << QJsonDocument(receipt).toJson().toStdString();
        }
        EXPECT_EQ(text.contains('\t'), pasted) << received.toHex(' ').toStdString() << "\n"
                                               << QJsonDocument(receipt).toJson().toStdString();
        EXPECT_TRUE(text.contains(pasted ? "three\tfour." : "three four.")) << text.toStdString();
        if (HasFailure())
            return;
        session.reset();
    }
}

// A modal message box over the field, or the target's Edit menu open, when the result comes:
// the keys would go to the box or the menu. Nothing is posted to the target at all, its field
// keeps its text, and the result waits in the fallback panel with re-insert offered.
TEST_F(DictationEndToEnd, ADialogOrAnOpenMenuOverTheFieldGetsNothingAndTheTextWaitsInTheFallbackPanel)
{
    struct Cover {
        const char* name;
        const char* command;
    };
    for (const Cover& cover : { Cover { "a modal message box", "openMessageBox" }, Cover { "the Edit menu open", "openMenu" } }) {
        SCOPED_TRACE(cover.name);
        const QString started = startSessionWithClip();
        ASSERT_TRUE(started.isEmpty()) << started.toStdString();
        // The answer comes late enough for the box or the menu to open first.
        ASSERT_TRUE(session->setBackendScenario(QStringLiteral("slow")));
        TargetApp& target = session->target();

        const QString dictated = session->dictate(clip);
        ASSERT_TRUE(dictated.isEmpty()) << dictated.toStdString();
        // The stop tap's release reaches the target on its own time: it is the test's key, so it
        // must be in before the lines that count start.
        ASSERT_TRUE(waitUntil([&] { return target.transcript().count(QStringLiteral("\"keyName\":\"Control\",")) >= 6; },
            "the target saw the shortcut's three taps"));
        ASSERT_TRUE(target.command({ { "command", QLatin1String(cover.command) } })) << target.errorText().toStdString();
        target.mark();

        ASSERT_TRUE(waitUntil([&] { return e2eFallbackPanelShown(*session); }, "the fallback panel is mapped"))
            << session->venkal().output().right(4000).toStdString();
        session->pause();
        ASSERT_TRUE(waitUntil([&] { return !e2eReceipts(session->venkal().output()).isEmpty(); }, "Venkal logs the delivery receipt"));
        ASSERT_TRUE(e2eKeysInTheTargetSettled(*session));
        const QList<QJsonObject> keys = target.keyLinesSinceMark();
        EXPECT_TRUE(std::all_of(keys.begin(), keys.end(), e2eIsSentinelKey))
            << "keys reached the target: " << target.transcript().right(2000).toStdString();
        EXPECT_EQ(target.lastFieldState(QStringLiteral("singleLine")).value_or(QJsonObject()).value("text").toString(), kE2eFieldBefore);
        const QByteArray log = session->venkal().output();
        EXPECT_TRUE(log.contains("venkal.hud.fallback info: show") && log.contains("reinsert: true")) << "the panel offers no re-insert";
        const std::optional<QJsonObject> receipt = e2eOnlyReceipt(*session);
        ASSERT_TRUE(receipt) << "one receipt";
        e2eSay(QString::fromLatin1(cover.name) + QStringLiteral(" receipt ")
            + QString::fromUtf8(QJsonDocument(*receipt).toJson(QJsonDocument::Compact)));
        EXPECT_EQ(receipt->value("transportState").toString(), QStringLiteral("rejected_before_effect"));
        EXPECT_EQ(receipt->value("route").toString(), QStringLiteral("recoveryPanel"));
        EXPECT_EQ(session->readClipboard().value_or(QString()).toStdString(), "keep-me");
        if (HasFailure())
            return;
        e2eSay(QStringLiteral("PASSED nothing written under ") + QString::fromLatin1(cover.name));
        session.reset();
    }
}

// Correction learning from what the user does in the written field, as a person would: the
// editor's answer misspells a name, the user mends it in the field and moves on; the card asks,
// "Remember" keeps the correction, and once it has been made and kept twice the name is a term
// of the dictionary. The built-in editor's answer is delivered as the editor wrote it (the term
// goes with its request, for the editor to keep); the answer of an assistant of the user's own
// is mended by the dictionary before it is written.
TEST_F(DictationEndToEnd, ACorrectionMadeInTheFieldTwiceAndRememberedMendsTheNextDictation)
{
    DictationSession::Options options = e2eWatchedSessionOptions();
    options.transcript = QStringLiteral("Hello from Venkul.");
    options.customAssistant = e2ePlainNotesAssistant();
    session = std::make_unique<DictationSession>(options);
    const QString started = session->start();
    ASSERT_TRUE(started.isEmpty()) << started.toStdString();
    clip = SpokenClip::make(QStringLiteral("hello from venkul"), session->logDirectory());
    ASSERT_TRUE(clip.error.isEmpty()) << clip.error.toStdString();
    E2eScreenReader reader(*session);
    ASSERT_TRUE(reader.listeningToVenkal());

    TargetApp& target = session->target();
    const QString before = QStringLiteral("Note:  (draft)");
    const QString written = QStringLiteral("Note: Hello from Venkul. (draft)");
    const QString mended = QStringLiteral("Note: Hello from Venkal. (draft)");
    const qsizetype misspelled = written.indexOf(QStringLiteral("Venkul"));
    // One dictation into the field between "Note: " and " (draft)", arriving as `expected`. The
    // subject here is what is learnt, not each delivery: a dictation this slow desktop did not
    // write in time (its text waits in the panel), or pasted without the time to read it back
    // (nothing can be watched then), is dictated again, as a user would.
    const auto dictateInto = [&](const QString& expected, bool withTheAssistant) -> QString {
        const auto dictateOnce = [&]() -> QString {
            if (!target.setText(QStringLiteral("singleLine"), before))
                return QStringLiteral("the field: ") + target.errorText();
            if (const QString focused = session->focusTarget(QStringLiteral("singleLine")); !focused.isEmpty())
                return focused;
            if (!target.command({ { "command", "select" }, { "field", "singleLine" }, { "start", 6 }, { "length", 0 } }))
                return QStringLiteral("cannot place the caret: ") + target.errorText();
            return withTheAssistant ? session->dictateWithCustomAssistant(clip) : session->dictate(clip);
        };
        // The assistant's own dictation is never watched: its paste counts once written.
        QJsonObject receipt;
        if (const QString failed = dictateAgainstTheClock(
                dictateOnce, withTheAssistant ? E2eDelivery::written : E2eDelivery::readBack, &receipt);
            !failed.isEmpty())
            return failed;
        if (!target.waitForFieldText(QStringLiteral("singleLine"), expected))
            return QStringLiteral("receipt %1, but the field never read \"%2\"; the target's lines:\n%3")
                .arg(QString::fromUtf8(QJsonDocument(receipt).toJson(QJsonDocument::Compact)), expected,
                    target.transcript().right(1500));
        return {};
    };
    // The user selects the misspelled name, types it right and moves to the other field.
    const auto mendInTheField = [&]() -> QString {
        if (!target.command({ { "command", "select" }, { "field", "singleLine" }, { "start", misspelled }, { "length", 6 } }))
            return QStringLiteral("cannot select: ") + target.errorText();
        const qsizetype typedFrom = session->venkal().output().size();
        if (!session->desktop().xdotool({ QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("60"), QStringLiteral("Venkal") })
                 .succeeded())
            return QStringLiteral("xdotool could not type");
        if (!target.waitForFieldText(QStringLiteral("singleLine"), mended))
            return QStringLiteral("the typed name never reached the field");
        // A look at what was typed before moving on: the field counts as settled once two reads
        // a moment apart agree, and a move away that comes sooner drops an edit in progress.
        if (!waitUntil([&] { return e2eFieldSettledWithACorrection(session->venkal().output().mid(typedFrom)); },
                "the correction observer sees the mended field settle"))
            return QStringLiteral("the mended field never settled for the correction observer; Venkal's log:\n")
                + QString::fromUtf8(session->venkal().output().mid(typedFrom).right(3000));
        if (!target.focus(QStringLiteral("multiLine")))
            return QStringLiteral("cannot focus the other field: ") + target.errorText();
        return {};
    };
    // The card's "Remember", pressed through the accessibility bus as a screen reader would: the
    // card never takes the keyboard focus from the field the user works in.
    const auto remember = [&]() -> bool {
        return waitUntil(
            [&] {
                for (const AccessibleTree::Node& node : reader.tree.findNamed(*reader.venkal, QStringLiteral("Remember"))) {
                    if (reader.tree.doAction(node, { QStringLiteral("Press") }))
                        return true;
                }
                return false;
            },
            "the correction card's Remember");
    };

    for (int round = 1; round <= 2; ++round) {
        const QString dictated = dictateInto(written, false);
        ASSERT_TRUE(dictated.isEmpty()) << "round " << round << ": " << dictated.toStdString();
        const QString edited = mendInTheField();
        ASSERT_TRUE(edited.isEmpty()) << "round " << round << ": " << edited.toStdString();
        ASSERT_TRUE(remember()) << "round " << round << ": the card never asked; Venkal's log:\n"
                                << session->venkal().output().right(4000).toStdString();
        // The first time the correction is kept for later; the second time it becomes a term.
        const QByteArray decided = round == 1 ? QByteArrayLiteral("confirmation_stage=\"first\" decision=\"accepted\"")
                                              : QByteArrayLiteral("confirmation_stage=\"second\" decision=\"accepted\"");
        EXPECT_TRUE(waitUntil([&] { return session->venkal().output().contains(decided); }, "the card's decision")) << "round " << round;
        if (round == 2) {
            EXPECT_TRUE(waitUntil([&] { return session->venkal().output().contains("personal_dictionary_learning_changed action=\"promoted\""); },
                "the term promoted"));
        }
        e2eSay(QStringLiteral("round %1: the card asked and Remember was pressed").arg(round));
        ASSERT_TRUE(waitUntil([&] { return !session->statusHudShown(); }, "the HUD gone"));
    }

    // The name is a term now: it goes with every request, and the assistant's answer is mended
    // before it is written.
    const QString dictated = dictateInto(mended, true);
    ASSERT_TRUE(dictated.isEmpty()) << dictated.toStdString() << "\nVenkal's log:\n" << session->venkal().output().right(4000).toStdString();
    const QList<QJsonObject> requests = session->polishRequests();
    ASSERT_FALSE(requests.isEmpty());
    EXPECT_EQ(requests.last().value("prompt_type").toString(), QStringLiteral("custom"));
    EXPECT_EQ(requests.last().value("personal_terms").toArray(), QJsonArray { QStringLiteral("Venkal") });
    e2eSay(QStringLiteral("PASSED the remembered correction mended the third dictation: ") + mended);
}

// What the application remembers of itself over two dictations: the local analytics log holds
// the start and both AI-flow events, a successful dictation counts in the usage and pipeline
// documents, and a refusal of the version puts the blocking update state in force and leaves an
// error-center entry with status 426.
TEST_F(DictationEndToEnd, ItsOwnMemoryCountsADictationAndKeepsTheVersionRefusal)
{
    const QString started = startSessionWithClip();
    ASSERT_TRUE(started.isEmpty()) << started.toStdString();
    ASSERT_TRUE(session->focusTarget(QStringLiteral("singleLine")).isEmpty());
    const QString first = session->dictate(clip);
    ASSERT_TRUE(first.isEmpty()) << first.toStdString();
    const QProcessEnvironment environment = session->desktop().environment();
    const QString home = environment.value("HOME");
    const auto filesHolding = [](const QString& folder, const QByteArray& text) {
        QStringList holding;
        QDirIterator files(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QFile file(files.next());
            if (file.open(QIODevice::ReadOnly) && file.readAll().contains(text))
                holding << file.fileName();
        }
        return holding;
    };
    const QString configHome = environment.value("XDG_CONFIG_HOME", home + QStringLiteral("/.config"));
    EXPECT_TRUE(waitUntil([&] { return !filesHolding(configHome, "venkal.voice-usage.v1").isEmpty(); },
        "the usage tally is in the defaults document"));
    EXPECT_TRUE(waitUntil([&] { return !filesHolding(configHome, "venkal.pipeline-diagnostics.profiles.v1").isEmpty(); },
        "the pipeline aggregates are in the defaults document"));

    ASSERT_TRUE(session->setBackendScenario(QStringLiteral("version_unsupported")));
    ASSERT_TRUE(session->focusTarget(QStringLiteral("singleLine")).isEmpty());
    const QString refused = session->dictate(clip);
    ASSERT_TRUE(refused.isEmpty()) << refused.toStdString();
    const QString dataHome = environment.value("XDG_DATA_HOME", home + QStringLiteral("/.local/share"));
    EXPECT_TRUE(waitUntil([&] { return !filesHolding(dataHome, "\"httpStatus\":426").isEmpty(); },
        "the error center keeps the refusal with its status"))
        << session->venkal().output().right(3000).toStdString();
    EXPECT_TRUE(waitUntil([&] { return session->venkal().output().contains("app_force_update_required"); },
        "the update state is in force"));

    const auto analyticsLog = [&] {
        QFile file(session->analyticsLogPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    EXPECT_TRUE(waitUntil([&] {
        const QByteArray log = analyticsLog();
        return log.contains(R"("event":"app_open")") && log.contains(R"("platform":"linux")")
            && log.contains(R"("event":"ai_flow_requested")") && log.contains(R"("event":"ai_flow_completed")");
    }, "the local analytics log holds the start and both AI-flow events"))
        << analyticsLog().right(2000).toStdString();
}

// SIGKILL on the profile a person has, its analytics log left torn inside its last line: the next
// start appends from a line of its own, so its first record is whole and readable and the torn
// line stays the only one that cannot be read.
TEST_F(DictationEndToEnd, AfterAKillThatTornTheAnalyticsLogTheNextStartsRecordsAreLinesOfTheirOwn)
{
    const QString started = startSessionWithClip();
    ASSERT_TRUE(started.isEmpty()) << started.toStdString();
    ASSERT_EQ(session->restartOnStoredGuest(), QString());
    const QString path = session->analyticsLogPath();
    const auto logLines = [&] {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll().split('\n') : QList<QByteArray>();
    };
    const auto record = [](const QByteArray& line) {
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(line, &error);
        return error.error == QJsonParseError::NoError && document.isObject() && document.object().contains(QStringLiteral("time"))
            ? document.object()
            : QJsonObject();
    };
    const auto opened = [&](const QList<QByteArray>& lines) {
        return std::count_if(lines.begin(), lines.end(), [&](const QByteArray& line) { return record(line).value("event") == "app_open"; });
    };
    // Both starts have said so by now, each on its own line.
    ASSERT_TRUE(waitUntil([&] { return opened(logLines()) >= 2; }, "both starts' app_open in the analytics log"))
        << logLines().join('\n').right(3000).toStdString();
    ASSERT_TRUE(session->killVenkal());

    // A kill in the middle of a write leaves its line cut short with no line end: the file is cut
    // here halfway into its last record, which is what such a kill leaves.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    QByteArray whole = file.readAll();
    if (whole.endsWith('\n'))
        whole.chop(1);
    const qsizetype lastLineStart = whole.lastIndexOf('\n') + 1;
    const QByteArray lastRecord = whole.mid(lastLineStart);
    ASSERT_GT(lastRecord.size(), 2) << whole.right(2000).toStdString();
    const QByteArray torn = lastRecord.left(lastRecord.size() / 2);
    ASSERT_TRUE(file.resize(lastLineStart + torn.size()));
    file.close();
    const qsizetype linesBefore = whole.left(lastLineStart).count('\n');
    const qsizetype openedBefore = opened(logLines());

    ASSERT_EQ(session->restartVenkal(), QString());
    ASSERT_TRUE(waitUntil([&] { return opened(logLines()) > openedBefore; }, "the next start's app_open in the analytics log"))
        << logLines().join('\n').right(3000).toStdString();
    const QList<QByteArray> lines = logLines();
    ASSERT_GT(lines.size(), linesBefore + 1) << lines.join('\n').right(3000).toStdString();
    EXPECT_EQ(lines.at(linesBefore).toStdString(), torn.toStdString()) << "the torn line took in what came after it";
    EXPECT_FALSE(record(lines.at(linesBefore + 1)).isEmpty())
        << "the next start's first record is not a whole line: " << lines.at(linesBefore + 1).toStdString();
    for (qsizetype at = 0; at < lines.size(); ++at) {
        // The file ends with a line end, so its last split piece is empty.
        if (at == linesBefore || (at == lines.size() - 1 && lines.at(at).isEmpty()))
            continue;
        EXPECT_FALSE(record(lines.at(at)).isEmpty()) << "line " << at + 1 << " cannot be read: " << lines.at(at).toStdString();
    }
}

// The backend and its identity service restart while Venkal runs and forget the guest's
// session. The dictation that meets the refusal recovers the session as a start does: it lands,
// or, when the recovery had to begin a new guest session (a change of account, which ends the
// dictation underway), it says the session was renewed, never "Input canceled." nor a bare
// failure. By the next dictation at the latest the text lands in the target, once.
TEST_F(DictationEndToEnd, ASessionTheBackendForgetsWhileVenkalRunsIsRecoveredAndTheTextLands)
{
    const QString started = startSessionWithClip();
    ASSERT_TRUE(started.isEmpty()) << started.toStdString();
    TargetApp& target = session->target();
    const QString expected = kE2eFieldBefore + kE2eTranscript;
    const auto intoAnEmptyField = [&]() -> QString {
        if (!target.setText(QStringLiteral("singleLine"), kE2eFieldBefore))
            return QStringLiteral("the field: ") + target.errorText();
        if (const QString focused = session->focusTarget(QStringLiteral("singleLine")); !focused.isEmpty())
            return focused;
        if (!target.command({ { "command", "select" }, { "field", "singleLine" }, { "start", kE2eFieldBefore.size() }, { "length", 0 } }))
            return QStringLiteral("cannot place the caret: ") + target.errorText();
        return {};
    };

    // A first dictation makes the guest session the backend then forgets.
    QJsonObject receipt;
    ASSERT_TRUE(intoAnEmptyField().isEmpty());
    const QString first = dictateAgainstTheClock([&] { return session->dictate(clip); }, E2eDelivery::written, &receipt);
    ASSERT_TRUE(first.isEmpty()) << first.toStdString();
    ASSERT_TRUE(target.waitForFieldText(QStringLiteral("singleLine"), expected));
    ASSERT_TRUE(waitUntil([&] { return !session->statusHudShown(); }, "the HUD gone"));
    ASSERT_TRUE(session->forgetBackendSessions());
    e2eSay(QStringLiteral("the backend forgot the session"));

    const qsizetype logFrom = session->venkal().output().size();
    const qsizetype receiptsBefore = e2eReceipts(session->venkal().output()).size();
    ASSERT_TRUE(intoAnEmptyField().isEmpty());
    const QString met = session->dictate(clip);
    ASSERT_TRUE(met.isEmpty()) << met.toStdString();
    const auto since = [&] { return session->venkal().output().mid(logFrom); };
    ASSERT_TRUE(waitUntil([&] {
        return e2eReceipts(session->venkal().output()).size() > receiptsBefore || since().contains("title: Session renewed");
    }, "the dictation that met the refusal lands or says the session was renewed"))
        << since().right(4000).toStdString();
    const bool landed = e2eReceipts(session->venkal().output()).size() > receiptsBefore;
    const QByteArray told = since();
    EXPECT_FALSE(told.contains("title: Try again")) << told.right(4000).toStdString();
    if (const qsizetype cancelled = told.lastIndexOf("title: Input canceled."); cancelled >= 0) {
        EXPECT_GT(told.lastIndexOf("title: Session renewed"), cancelled) << "the cancel is not the last word";
    }
    EXPECT_TRUE(told.contains("token refresh refused")) << "the recovery asked the identity service";
    e2eSay(landed ? QStringLiteral("the dictation that met the refusal landed")
                  : QStringLiteral("the dictation that met the refusal said the session was renewed"));

    if (!landed) {
        ASSERT_TRUE(waitUntil([&] { return !session->statusHudShown(); }, "the HUD gone"));
        ASSERT_TRUE(intoAnEmptyField().isEmpty());
        const QString next = dictateAgainstTheClock([&] { return session->dictate(clip); }, E2eDelivery::written, &receipt);
        ASSERT_TRUE(next.isEmpty()) << next.toStdString() << "\n" << since().right(4000).toStdString();
    }
    ASSERT_TRUE(target.waitForFieldText(QStringLiteral("singleLine"), expected))
        << "the text never arrived; the target's lines:\n" << target.transcript().right(3000).toStdString()
        << "\nVenkal's log:\n" << since().right(4000).toStdString();
    e2eSay(QStringLiteral("PASSED the text landed after the backend forgot the session: ") + expected);
}


// The history document of an account the test backend signed up after the first guest, beside
// the first guest's.
QString historyPathOf(const DictationSession& session, const QString& uid)
{
    QString path = session.storeDocumentPath(QStringLiteral("venkal.expression-history.v1"));
    return path.replace(QStringLiteral(".session.firebase.guest-1."), QStringLiteral(".session.firebase.%1.").arg(uid));
}

// The output texts of a history document's entries.
QStringList historyTexts(const QString& path)
{
    QStringList texts;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return texts;
    for (const QJsonValue& entry : QJsonDocument::fromJson(file.readAll()).array())
        texts.append(entry.toObject().value(QStringLiteral("outputText")).toString());
    return texts;
}

// Where in a take the identity service's refusal of the stored session comes.
enum class RefusalMoment { beforeTheTake, whileRecording, asTheAnswer };

class AccountSessionEndToEnd : public DictationEndToEnd {
protected:
    // A dictation into the target's emptied field that lands; empty, else why not.
    // The target's field emptied to kE2eFieldBefore, focused, the caret at its end; empty, else
    // why not.
    QString placeTheCaretInTheField()
    {
        TargetApp& target = session->target();
        if (!target.setText(QStringLiteral("singleLine"), kE2eFieldBefore))
            return QStringLiteral("the field: ") + target.errorText();
        if (const QString focused = session->focusTarget(QStringLiteral("singleLine")); !focused.isEmpty())
            return focused;
        if (!target.command({ { "command", "select" }, { "field", "singleLine" }, { "start", kE2eFieldBefore.size() }, { "length", 0 } }))
            return QStringLiteral("cannot place the caret: ") + target.errorText();
        return {};
    }
    QString dictateIntoTheField()
    {
        TargetApp& target = session->target();
        if (const QString placed = placeTheCaretInTheField(); !placed.isEmpty())
            return placed;
        QJsonObject receipt;
        if (const QString dictated = dictateAgainstTheClock([&] { return session->dictate(clip); }, E2eDelivery::written, &receipt);
            !dictated.isEmpty())
            return dictated;
        if (!target.waitForFieldText(QStringLiteral("singleLine"), kE2eFieldBefore + kE2eTranscript))
            return QStringLiteral("the text never arrived in the field");
        return waitUntil([&] { return !session->statusHudShown(); }, "the HUD gone") ? QString() : QStringLiteral("the HUD stayed");
    }
    // Presses the first object of Venkal's named `name` that takes a press, as assistive
    // technology does; empty, else why not.
    QString pressInVenkal(const QString& name)
    {
        return pressInVenkal(name, [&](const QString& named) { return named == name; });
    }
    // The same for the first whose name `matches` says is the one (`what`, for the failure).
    // With `sweep`, while nothing it names is there, the main window's page is scrolled on by the
    // wheel, as a person brings a control below the fold into view.
    QString pressInVenkal(const QString& what, const std::function<bool(const QString&)>& matches, E2eWheelSweep* sweep = nullptr)
    {
        E2eScreenReader reader(*session);
        if (const ::testing::AssertionResult onTheBus = reader.listeningToVenkal(); !onTheBus)
            return QString::fromUtf8(onTheBus.message());
        const bool pressed = waitUntil([&] {
            const QList<AccessibleTree::Node> found = reader.tree.findNamed(*reader.venkal, matches);
            for (const AccessibleTree::Node& node : found) {
                if (reader.tree.doAction(node, { QStringLiteral("Press") }))
                    return true;
            }
            if (found.isEmpty() && sweep)
                e2eWheelPage(session->desktop(), reader.tree, *reader.venkal, *sweep);
            return false;
        }, qPrintable(what));
        return pressed ? QString() : QStringLiteral("nothing named %1 takes a press").arg(what);
    }
    // "Send again" of the kept recording's row on the Dashboard's History: Venkal's window in
    // front (its menus pop up only in the active window), the row's menu opened by its Press and
    // its first item chosen; empty once the run sent again ended delivered, else why not.
    QString sendKeptRecordingFromHistory()
    {
        const qsizetype from = session->venkal().output().size();
        if (const QString activated = session->activateVenkalWindow(); !activated.isEmpty())
            return activated;
        if (const QString dashboard = pressInVenkal(QStringLiteral("Dashboard")); !dashboard.isEmpty())
            return dashboard;
        // The row's actions button is named by what it opens, its title and the time the row shows.
        // History lies below the cards at the window's height: the page is scrolled to it.
        const QString rowTitle = QStringLiteral("A recording wasn't sent");
        E2eWheelSweep sweep;
        if (const QString row = pressInVenkal(
                rowTitle, [&](const QString& name) { return name.startsWith(QStringLiteral("More actions: ") + rowTitle + QStringLiteral(", ")); },
                &sweep);
            !row.isEmpty())
            return row;
        if (!waitUntil([&] { return session->windows().popupMenuShown(); }, "the row's menu on the screen"))
            return QStringLiteral("the row's menu never showed");
        const DesktopToolRun chosen = session->desktop().xdotool(
            { QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("120"), QStringLiteral("Down"), QStringLiteral("Return") });
        if (!chosen.succeeded())
            return chosen.description;
        return waitUntil([&] { return session->venkal().output().indexOf("delivered after sending again", from) >= 0; },
                   "the take sent again from History delivered")
            ? QString()
            : QStringLiteral("the take sent from History was never delivered");
    }
    // A signed-in account ("person-1", with the dictionary's "GitHub") that dictated once, then
    // a dictation into the emptied field that meets the refused refresh of a backend that forgot
    // the session; empty once "Sign-in expired" is told, else why not. `history` is the
    // account's History document, `logFrom` where Venkal's log stood before that dictation.
    QString aDictationThatMeetsARefusedSignIn(QString& history, qsizetype& logFrom, RefusalMoment moment = RefusalMoment::beforeTheTake)
    {
        DictationSession::Options options = e2eSessionOptions();
        options.dictionaryEntries = { { QStringLiteral("GitHub"), {} } };
        options.signedInAccount = DictationSession::Options::SignedInAccount { QStringLiteral("person-1") };
        if (const QString started = startSessionWithClip(options); !started.isEmpty())
            return started;
        if (const QString dictated = dictateIntoTheField(); !dictated.isEmpty())
            return dictated;
        history = session->storeDocumentPath(QStringLiteral("venkal.expression-history.v1"));
        if (!waitUntil([&] { return historyTexts(history).size() == 1; }, "the account's History"))
            return QStringLiteral("the first dictation is not in the account's History");
        if (moment == RefusalMoment::beforeTheTake && !session->forgetBackendSessions())
            return QStringLiteral("the test backend did not forget its sessions");
        logFrom = session->venkal().output().size();
        TargetApp& target = session->target();
        if (!target.setText(QStringLiteral("singleLine"), kE2eFieldBefore))
            return QStringLiteral("the field: ") + target.errorText();
        if (const QString focused = session->focusTarget(QStringLiteral("singleLine")); !focused.isEmpty())
            return focused;
        bool forgotten = moment == RefusalMoment::beforeTheTake;
        // The backend admits the upload and answers it with 401, forgetting every session as it
        // does: the refusal is the take's own answer, and the refresh that follows is refused.
        if (moment == RefusalMoment::asTheAnswer) {
            if (!session->setBackendScenario(QStringLiteral("refused_answer")))
                return QStringLiteral("the backend took no scenario");
            forgotten = true;
        }
        if (moment == RefusalMoment::whileRecording) {
            // The sessions forgotten once the recording runs, before a word is said.
            const QString spoken = session->speakBetween([&] { return session->doubleTapControl(); },
                [&] { return session->statusHudShown() && (forgotten = session->forgetBackendSessions(), true); },
                [&] { return session->tapControl(); }, clip);
            if (!spoken.isEmpty())
                return spoken;
        } else if (const QString dictated = session->dictate(clip); !dictated.isEmpty()) {
            return dictated;
        }
        if (!forgotten)
            return QStringLiteral("the test backend did not forget its sessions");
        const auto told = [&] { return session->venkal().output().mid(logFrom); };
        if (!waitUntil([&] { return told().contains("title: Sign-in expired"); }, "the person asked to sign in again"))
            return QStringLiteral("never asked to sign in again; Venkal's log:\n") + QString::fromUtf8(told().right(4000));
        return {};
    }
    // The take a refusal met, kept: the account signs in again, the take is offered in the
    // fallback panel and sent again into the emptied field, and the words reach the account's
    // History (`history`, which held the first dictation's) once.
    void sendTheKeptTakeOnceSignedInAgain(const QString& history)
    {
        ASSERT_EQ(session->signInAgain(), QString());
        ASSERT_TRUE(session->venkal().waitForOutput("is offered in the fallback panel: Send again, Discard"))
            << session->venkal().output().right(4000).toStdString();
        TargetApp& target = session->target();
        ASSERT_TRUE(target.setText(QStringLiteral("singleLine"), kE2eFieldBefore));
        ASSERT_EQ(session->focusTarget(QStringLiteral("singleLine")), QString());
        const QString pressed = pressInVenkal(QStringLiteral("Send again"));
        ASSERT_TRUE(pressed.isEmpty()) << pressed.toStdString();
        ASSERT_TRUE(waitUntil([&] { return e2eKeptRecordings(*session).isEmpty(); }, "the take gone once sent"))
            << session->venkal().output().right(4000).toStdString();
        // The document is written a moment after the file goes (the ledger's record brings the
        // entry back after a kill meanwhile): waited for, never read at that instant.
        EXPECT_TRUE(waitUntil([&] { return historyTexts(history).count(kE2eTranscript) == 2; }, "the take's words in History once"))
            << "the account's History: " << historyTexts(history).join(u'|').toStdString();
    }
    // The personal terms of the last polish request.
    QJsonArray lastPersonalTerms() { return e2ePolishRequests(*session).last().value("personal_terms").toArray(); }
    // The person told on screen that the keyring is locked, and Venkal's window (found on the
    // accessibility bus by `reader`) naming no guest meanwhile: the account is the person's,
    // waiting for the keyring.
    void expectToldTheKeyringIsLocked(E2eScreenReader& reader)
    {
        const auto log = [&] { return session->venkal().output(); };
        ASSERT_TRUE(waitUntil([&] { return log().contains("keyring notice: Keyring locked"); }, "the person told the keyring is locked"))
            << log().right(4000).toStdString();
        EXPECT_TRUE(log().contains("title: Keyring locked")) << "shown in the HUD";
        ASSERT_TRUE(reader.listeningToVenkal());
        const auto says = [&](const QString& name) { return reader.tree.firstNamed(*reader.venkal, name).has_value(); };
        EXPECT_TRUE(waitUntil([&] { return says(QStringLiteral("Waiting for the keyring")); }, "the window saying the account waits"));
        EXPECT_FALSE(says(QStringLiteral("Guest"))) << "the window reads Guest";
    }
    // A session whose account is stored in the keyring, with the dictionary's "GitHub": a guest
    // the first start signed up and a clean restart stored, or a signed-in account. Empty, else
    // why not.
    QString startOnTheProfileAPersonHas(bool signedIn, bool unlockPrompter = false)
    {
        DictationSession::Options options = e2eSessionOptions();
        options.keyringUnlockPrompter = unlockPrompter;
        options.dictionaryEntries = { { QStringLiteral("GitHub"), {} } };
        if (signedIn)
            options.signedInAccount = DictationSession::Options::SignedInAccount { QStringLiteral("person-1") };
        if (const QString started = startSessionWithClip(options); !started.isEmpty())
            return started;
        if (!signedIn)
            return session->restartOnStoredGuest();
        return waitUntil([&] { return session->storedSessionAccount() == QLatin1String("person-1"); }, "the stored account")
            ? QString()
            : QStringLiteral("the signed-in account was never stored");
    }
};

// The keyring is locked when Venkal starts, with the stored account of a guest, and once of a
// signed-in account, in it: the person is told on screen, nothing signs a new guest up and the
// stored session stays; once the keyring is unlocked the account comes back, with its data.
TEST_F(AccountSessionEndToEnd, AStoredAccountBehindALockedKeyringIsWaitedForAndComesBackAfterTheUnlock)
{
    for (const bool signedIn : { false, true }) {
        SCOPED_TRACE(signedIn ? "a signed-in account" : "a stored guest");
        const QString started = startOnTheProfileAPersonHas(signedIn);
        ASSERT_TRUE(started.isEmpty()) << started.toStdString();
        const QString account = session->storedSessionAccount();

        ASSERT_EQ(session->desktop().lockKeyring(), QString());
        ASSERT_EQ(session->restartVenkal(), QString());
        const auto log = [&] { return session->venkal().output(); };
        E2eScreenReader reader(*session);
        ASSERT_NO_FATAL_FAILURE(expectToldTheKeyringIsLocked(reader));
        const auto says = [&](const QString& name) { return reader.tree.firstNamed(*reader.venkal, name).has_value(); };
        // Nor is the account's estimate told as broken: it comes back with the account.
        EXPECT_TRUE(waitUntil([&] { return says(QStringLiteral("Your estimate comes back with your account")); },
            "the Home page's estimate waiting for the account"));
        EXPECT_FALSE(says(QStringLiteral("Estimate data unavailable"))) << "the estimate is told as broken";
        EXPECT_EQ(session->storedSessionAccount(), account) << "the stored session stays while it cannot be read";
        EXPECT_FALSE(log().contains("start-up steps run now")) << "nothing goes on without the account";
        e2eSay(QStringLiteral("the keyring is locked; the person was told and the stored session stays"));

        ASSERT_EQ(session->desktop().unlockKeyring(), QString());
        ASSERT_TRUE(waitUntil([&] { return log().contains("the stored session was read after the wait"); }, "the account read after the unlock"))
            << log().right(4000).toStdString();
        ASSERT_TRUE(waitUntil([&] { return log().contains("start-up steps run now (with an account)"); }, "the account's start-up steps"));
        EXPECT_TRUE(waitUntil([&] { return !says(QStringLiteral("Waiting for the keyring")); }, "the wait's word gone once the account is back"));
        const QString dictated = dictateIntoTheField();
        ASSERT_TRUE(dictated.isEmpty()) << dictated.toStdString() << "\n" << log().right(4000).toStdString();
        EXPECT_EQ(lastPersonalTerms(), QJsonArray { QStringLiteral("GitHub") }) << "the account's own dictionary";
        EXPECT_EQ(session->storedSessionAccount(), account) << "the same account, no new guest";
        e2eSay(QStringLiteral("PASSED the stored account came back after the unlock: ") + account);
        session.reset();
    }
}

// The keyring locked at the start, its real unlock prompt shown on the desktop and cancelled by
// the person: they are told, the stored session stays, no prompt opens again by itself while the
// account is asked for again, and a dictation made then waits. Once the keyring is unlocked
// some other way (another application, the desktop's keyring manager) the account comes back and
// the dictation lands, once.
TEST_F(AccountSessionEndToEnd, ACancelledUnlockPromptIsNotRaisedAgainAndAnUnlockElsewhereBringsTheAccountBack)
{
    if (const QString missing = TestDesktop::unlockPrompterMissing(); !missing.isEmpty())
        GTEST_SKIP() << missing.toStdString();
    const QString started = startOnTheProfileAPersonHas(false, true);
    ASSERT_TRUE(started.isEmpty()) << started.toStdString();
    const QString account = session->storedSessionAccount();
    ASSERT_EQ(session->desktop().lockKeyring(), QString());

    // What Venkal asks of the keyring, read off the bus: the prompts it shows, and each time it
    // looks the stored session up.
    QProcess monitor;
    monitor.setProcessEnvironment(session->desktop().environment());
    monitor.setProcessChannelMode(QProcess::SeparateChannels);
    monitor.start(QStringLiteral("dbus-monitor"),
        { QStringLiteral("--address"), session->desktop().dbusAddress(), QStringLiteral("type='method_call',destination='org.freedesktop.secrets'") });
    QByteArray calls;
    const auto callsOf = [&](const char* member) {
        calls += monitor.readAllStandardOutput();
        return calls.count(QByteArray("; member=") + member + '\n');
    };
    // The monitor is in place once it tells of its own name.
    ASSERT_TRUE(waitUntil([&] { return callsOf("") >= 0 && calls.contains("NameAcquired"); }, "the bus monitor"))
        << monitor.readAllStandardError().toStdString();

    ASSERT_EQ(session->restartVenkal(), QString());
    const auto log = [&] { return session->venkal().output(); };
    QStringList shown;
    ASSERT_TRUE(waitUntil([&] { return !(shown = unlockPromptWindows()).isEmpty(); }, "the keyring's unlock prompt on the desktop"))
        << log().right(3000).toStdString();
    EXPECT_EQ(callsOf("Prompt"), 1) << "one prompt shown";
    // The person cancels it with Escape; the prompter holds the keyboard while it is up.
    ASSERT_TRUE(cancelUnlockPrompt(shown.constFirst()));
    E2eScreenReader reader(*session);
    ASSERT_NO_FATAL_FAILURE(expectToldTheKeyringIsLocked(reader));
    const auto says = [&](const QString& name) { return reader.tree.firstNamed(*reader.venkal, name).has_value(); };

    // The stored session is looked up twice more while the keyring stays locked: no prompt
    // came with either.
    const qsizetype lookupsAfterCancel = callsOf("SearchItems");
    ASSERT_TRUE(waitUntil([&] { return callsOf("SearchItems") >= lookupsAfterCancel + 2 || callsOf("Prompt") > 1; },
        "the stored session asked for again"))
        << log().right(3000).toStdString();
    EXPECT_EQ(callsOf("Prompt"), 1) << "a prompt was raised again by itself";
    EXPECT_TRUE(unlockPromptWindows().isEmpty()) << "a prompt is up again";
    EXPECT_EQ(session->storedSessionAccount(), account) << "the stored session stays while it cannot be read";

    // A dictation made now waits for the account.
    TargetApp& target = session->target();
    ASSERT_EQ(placeTheCaretInTheField(), QString());
    const qsizetype receiptsBefore = e2eReceipts(log()).size();
    const QString dictated = session->dictate(clip);
    ASSERT_TRUE(dictated.isEmpty()) << dictated.toStdString();
    EXPECT_EQ(target.lastFieldState(QStringLiteral("singleLine")).value_or(QJsonObject {}).value("text").toString(), kE2eFieldBefore)
        << "the dictation went on without the account";
    e2eSay(QStringLiteral("the prompt was cancelled; the person was told and nothing asked again"));

    ASSERT_EQ(session->desktop().unlockKeyring(), QString());
    ASSERT_TRUE(waitUntil([&] { return log().contains("the stored session was read after the wait"); }, "the account read after the unlock"))
        << log().right(4000).toStdString();
    EXPECT_TRUE(waitUntil([&] { return !says(QStringLiteral("Waiting for the keyring")); }, "the wait's word gone once the account is back"));
    ASSERT_TRUE(waitUntil([&] { return e2eReceipts(log()).size() > receiptsBefore || log().contains("title: Input canceled."); },
        "the dictation's end"))
        << log().right(4000).toStdString();
    EXPECT_FALSE(log().contains("title: Input canceled.")) << log().right(4000).toStdString();
    ASSERT_TRUE(target.waitForFieldText(QStringLiteral("singleLine"), kE2eFieldBefore + kE2eTranscript)) << "landed once";
    EXPECT_EQ(e2eReceipts(log()).size(), receiptsBefore + 1) << "delivered once";
    EXPECT_EQ(lastPersonalTerms(), QJsonArray { QStringLiteral("GitHub") }) << "sent with the account's own dictionary";
    EXPECT_EQ(session->storedSessionAccount(), account) << "the same account, no new guest";
    EXPECT_EQ(callsOf("Prompt"), 1) << "the unlock elsewhere raised a prompt";
    monitor.kill();
    monitor.waitForFinished();
    e2eSay(QStringLiteral("PASSED the account came back after an unlock elsewhere: ") + account);
}

// The keyring's daemon gone with a stored guest in it: a dictation made then waits for the
// keyring. The person is told so, as an alert where they look, as soon as the take goes to be
// sent, not only once its wait has run out (until then it read "Processing" alone); then, the
// wait run out, the take is kept and offered with Send again.
TEST_F(AccountSessionEndToEnd, ADictationThatWaitsOnAGoneKeyringTellsTheWaitAtOnceAndStaysKept)
{
    const QString started = startOnTheProfileAPersonHas(false);
    ASSERT_TRUE(started.isEmpty()) << started.toStdString();
    ASSERT_EQ(session->desktop().killKeyring(), QString());
    ASSERT_EQ(session->restartVenkal(), QString());
    const auto log = [&] { return session->venkal().output(); };
    ASSERT_TRUE(waitUntil([&] { return log().contains("keyring notice: "); }, "the keyring told as gone"))
        << log().right(3000).toStdString();
    ASSERT_EQ(placeTheCaretInTheField(), QString());
    E2eScreenReader reader(*session);
    ASSERT_TRUE(reader.listening());
    const QString waits = QStringLiteral("Venkal is waiting for the keyring to get your account back.");
    const qsizetype logFrom = log().size();
    const QString dictated = session->dictate(clip);
    ASSERT_TRUE(dictated.isEmpty()) << dictated.toStdString();
    ASSERT_TRUE(waitUntil([&] { return reader.heard.alertsAnnounced().contains(waits); }, "the wait told"))
        << "alerts a screen reader was given: " << reader.heard.alertsAnnounced().join(QStringLiteral(" | ")).toStdString() << "\n"
        << log().mid(logFrom).right(4000).toStdString();
    EXPECT_FALSE(reader.heard.alert(QStringLiteral("Waiting for the keyring")).has_value())
        << "told only once the wait had run out";
    EXPECT_LT(log().indexOf("is kept and offered: Send again, Discard", logFrom), 0) << "told only once the take had failed";
    // Its wait runs out on the gone keyring: the take is kept, offered and told as the keyring's.
    std::optional<AccessibilityEventRecorder::Event> told;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (told = reader.heard.alert(QStringLiteral("Waiting for the keyring"))).has_value(); },
        int(testWaitDeadline().count()) + 40'000))
        << "alerts a screen reader was given: " << reader.heard.alertsAnnounced().join(QStringLiteral(" | ")).toStdString() << "\n"
        << log().mid(logFrom).right(4000).toStdString();
    EXPECT_EQ(told->description, waits);
    EXPECT_GE(log().indexOf("is kept and offered: Send again, Discard", logFrom), 0) << log().mid(logFrom).right(4000).toStdString();
    EXPECT_TRUE(waitUntil([&] { return e2eKeptRecordings(*session).size() == 1; }, "the take kept"))
        << e2eKeptRecordings(*session).join(u' ').toStdString();
    e2eSay(QStringLiteral("PASSED the wait on a gone keyring was told at once and the take kept"));
}

// The keyring locked at the start and its unlock prompt left up, unanswered, for a stored guest
// and for a signed-in account: a dictation made then has no account to go out with. When its
// request's time runs out the person is told, as an alert where they look, that Venkal waits for
// the keyring, and the take is kept with Send again; once the keyring is open, Send again brings
// the words into the account's History once and only then does the take go.
TEST_F(AccountSessionEndToEnd, ADictationWhileTheUnlockPromptWaitsIsKeptAndToldAndSentOnceTheKeyringIsOpen)
{
    if (const QString missing = TestDesktop::unlockPrompterMissing(); !missing.isEmpty())
        GTEST_SKIP() << missing.toStdString();
    for (const bool signedIn : { false, true }) {
        SCOPED_TRACE(signedIn ? "a signed-in account" : "a stored guest");
        const QString started = startOnTheProfileAPersonHas(signedIn, true);
        ASSERT_TRUE(started.isEmpty()) << started.toStdString();
        const QString account = session->storedSessionAccount();
        const QString history = session->storeDocumentPath(QStringLiteral("venkal.expression-history.v1"));
        const qsizetype inHistoryBefore = historyTexts(history).count(kE2eTranscript);
        ASSERT_EQ(session->desktop().lockKeyring(), QString());
        ASSERT_EQ(session->restartVenkal(), QString());
        const auto log = [&] { return session->venkal().output(); };
        QStringList shown;
        ASSERT_TRUE(waitUntil([&] { return !(shown = unlockPromptWindows()).isEmpty(); }, "the keyring's unlock prompt on the desktop"))
            << log().right(3000).toStdString();

        // The prompt takes the focus into its password field, where Venkal hears no shortcut; the
        // person puts it back into the field they work in and dictates once Venkal sees it there
        // (Venkal's main window, shown at a time of its own, may take it away from the prompt too).
        ASSERT_TRUE(waitUntil([&] { return log().contains("Secure input on"); }, "the prompt's password field focused"))
            << log().right(3000).toStdString();
        ASSERT_EQ(session->focusTarget(QStringLiteral("singleLine")), QString());
        ASSERT_TRUE(waitUntil([&] { return log().lastIndexOf("Secure input off") > log().lastIndexOf("Secure input on"); },
            "the focus out of the prompt's password field"))
            << log().right(3000).toStdString();

        E2eScreenReader reader(*session);
        ASSERT_TRUE(reader.listening());
        const qsizetype logFrom = log().size();
        const QString dictated = session->dictate(clip);
        ASSERT_TRUE(dictated.isEmpty()) << dictated.toStdString();
        // The request's own deadline (30 s) runs out on the account first.
        std::optional<AccessibilityEventRecorder::Event> told;
        ASSERT_TRUE(QTest::qWaitFor([&] { return (told = reader.heard.alert(QStringLiteral("Waiting for the keyring"))).has_value(); },
            int(testWaitDeadline().count()) + 40'000))
            << "alerts a screen reader was given: " << reader.heard.alertsAnnounced().join(QStringLiteral(" | ")).toStdString() << "\n"
            << log().mid(logFrom).right(4000).toStdString();
        EXPECT_EQ(told->description.toStdString(), "Venkal is waiting for the keyring to get your account back.");
        EXPECT_TRUE(log().indexOf("is kept and offered: Send again, Discard", logFrom) >= 0) << log().mid(logFrom).right(4000).toStdString();
        QStringList kept;
        ASSERT_TRUE(waitUntil([&] { return (kept = e2eKeptRecordings(*session)).size() == 1; }, "the take kept"))
            << kept.join(u' ').toStdString();
        EXPECT_EQ(QFileInfo(kept.first()).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions {})
            << "the kept take is readable by others";
        EXPECT_EQ(historyTexts(history).count(kE2eTranscript), inHistoryBefore);

        // The person puts the prompt away and opens the keyring some other way; the account is back
        // (read after a wait once the prompt's refusal came, or by the first read itself when the
        // keyring's service lost the prompt's answer: it never says "after the wait" then).
        ASSERT_TRUE(cancelUnlockPrompt(shown.constFirst()));
        ASSERT_EQ(session->desktop().unlockKeyring(), QString());
        ASSERT_TRUE(waitUntil([&] { return log().contains("start-up steps run now (with an account)"); }, "the account read after the unlock"))
            << log().right(4000).toStdString();
        EXPECT_EQ(session->storedSessionAccount(), account) << "the same account, no new guest";
        const QString pressed = pressInVenkal(QStringLiteral("Send again"));
        ASSERT_TRUE(pressed.isEmpty()) << pressed.toStdString();
        ASSERT_TRUE(session->venkal().waitForOutput("delivered after sending again")) << log().right(4000).toStdString();
        ASSERT_TRUE(waitUntil([&] { return !QFile::exists(kept.first()); }, "the take gone once sent"));
        EXPECT_EQ(historyTexts(history).count(kE2eTranscript), inHistoryBefore + 1)
            << "the take's words were not in History when its file went: " << historyTexts(history).join(u'|').toStdString();
        e2eSay(QStringLiteral("PASSED the dictation made while the unlock prompt waited was told, kept and sent once: ")
                + (signedIn ? QStringLiteral("signed in") : QStringLiteral("guest")));
    }
}

// The keyring locked at the start, its real unlock prompt up on the desktop and left there: from
// the moment it shows, the window says the stored guest's account waits for the keyring, never
// "Guest" nor the welcome of a new one, and still after the prompt is cancelled; unlocked, the
// account is back and the wait's word goes.
TEST_F(AccountSessionEndToEnd, WhileTheUnlockPromptIsUpTheWindowSaysTheAccountWaitsForTheKeyring)
{
    if (const QString missing = TestDesktop::unlockPrompterMissing(); !missing.isEmpty())
        GTEST_SKIP() << missing.toStdString();
    const QString started = startOnTheProfileAPersonHas(false, true);
    ASSERT_TRUE(started.isEmpty()) << started.toStdString();
    ASSERT_EQ(session->desktop().lockKeyring(), QString());
    ASSERT_EQ(session->restartVenkal(), QString());
    const auto log = [&] { return session->venkal().output(); };
    const auto prompterShown = [&] { return !unlockPromptWindows().isEmpty(); };
    ASSERT_TRUE(waitUntil(prompterShown, "the keyring's unlock prompt on the desktop")) << log().right(3000).toStdString();
    E2eScreenReader reader(*session);
    ASSERT_TRUE(reader.listeningToVenkal());
    const auto says = [&](const QString& name) { return reader.tree.firstNamed(*reader.venkal, name).has_value(); };
    EXPECT_TRUE(waitUntil([&] { return says(QStringLiteral("Waiting for the keyring")); }, "the window saying the account waits"))
        << log().right(3000).toStdString();
    EXPECT_TRUE(prompterShown()) << "the prompt went before the window was read";
    EXPECT_FALSE(says(QStringLiteral("Guest"))) << "the window reads Guest while the prompt is up";
    EXPECT_FALSE(says(QStringLiteral("Welcome to Venkal"))) << "a new guest's welcome while the prompt is up";
    EXPECT_FALSE(log().contains("keyring notice:")) << "told of a locked keyring while its prompt is up";

    // Cancelled (the keyring's daemon of the test desktop does not take its password while a
    // prompt is up), then unlocked from outside.
    const QStringList shown = unlockPromptWindows();
    ASSERT_TRUE(shown.isEmpty() || cancelUnlockPrompt(shown.constFirst()));
    EXPECT_TRUE(waitUntil([&] { return says(QStringLiteral("Waiting for the keyring")); }, "the wait's word after the cancel"));
    ASSERT_EQ(session->desktop().unlockKeyring(), QString());
    ASSERT_TRUE(waitUntil([&] { return log().contains("start-up steps run now (with an account)"); }, "the account back after the unlock"))
        << log().right(4000).toStdString();
    EXPECT_TRUE(waitUntil([&] { return !says(QStringLiteral("Waiting for the keyring")); }, "the wait's word gone once the account is back"));
}

// The keyring's daemon killed at the moments that matter for a stored guest and a signed-in
// account: while the start reads the stored session (the daemon held, then killed, and left gone
// for more asks than any patience a start could have), and while its unlock prompt is up (killed
// and started again on its keyrings, locked, as a session's bus starts it after a crash). Each
// time the stored session stays the account's, nothing signs a new guest up, the person is told
// (the keyring not answering, then locked once it is back) and never sees "Guest"; once the
// keyring is unlocked the account comes back, and a dictation goes out with its own dictionary.
TEST_F(AccountSessionEndToEnd, AKeyringServiceKilledWhileTheStoredSessionIsReadOrItsPromptIsUpKeepsTheAccount)
{
    if (const QString missing = TestDesktop::unlockPrompterMissing(); !missing.isEmpty())
        GTEST_SKIP() << missing.toStdString();
    enum class Moment { whileTheSessionIsRead, whileThePromptIsUp };
    const std::pair<Moment, const char*> moments[] = {
        { Moment::whileTheSessionIsRead, "killed while the start reads the stored session" },
        { Moment::whileThePromptIsUp, "killed while its unlock prompt is up" },
    };
    for (const bool signedIn : { false, true }) {
        SCOPED_TRACE(signedIn ? "a signed-in account" : "a stored guest");
        const QString started = startOnTheProfileAPersonHas(signedIn, true);
        ASSERT_TRUE(started.isEmpty()) << started.toStdString();
        const QString account = session->storedSessionAccount();
        for (const auto& [moment, name] : moments) {
            SCOPED_TRACE(name);
            const auto log = [&] { return session->venkal().output(); };
            if (moment == Moment::whileTheSessionIsRead) {
                ASSERT_EQ(session->desktop().holdKeyring(), QString());
                ASSERT_EQ(session->restartVenkal(), QString());
                ASSERT_TRUE(log().contains("the stored session is still being read")) << log().right(3000).toStdString();
                ASSERT_EQ(session->desktop().killKeyring(), QString());
                // Asked again and again while the daemon is gone: a start that gave up would
                // have signed a new guest up by now.
                // Asked every two seconds: the wait outlasts the usual deadline by that much.
                ASSERT_TRUE(QTest::qWaitFor([&] { return log().count("reason=backing_failed") >= 12 || log().contains("start-up steps run now"); },
                    int(testWaitDeadline().count()) + 30'000))
                    << "the stored session asked for " << log().count("reason=backing_failed") << " times\n"
                    << log().right(4000).toStdString();
                EXPECT_FALSE(log().contains("start-up steps run now")) << "went on without the account: " << log().right(4000).toStdString();
                EXPECT_TRUE(log().contains("keyring notice: Keyring not answering")) << log().right(4000).toStdString();
                EXPECT_EQ(session->storedSessionAccount(), account) << "the stored session was written over";
                E2eScreenReader reader(*session);
                ASSERT_TRUE(reader.listeningToVenkal());
                const auto says = [&](const QString& text) { return reader.tree.firstNamed(*reader.venkal, text).has_value(); };
                EXPECT_TRUE(waitUntil([&] { return says(QStringLiteral("Waiting for the keyring")); }, "the window saying the account waits"));
                EXPECT_FALSE(says(QStringLiteral("Guest"))) << "the window reads Guest";
                ASSERT_EQ(session->desktop().restartKeyringLocked(), QString());
            } else {
                ASSERT_EQ(session->desktop().lockKeyring(), QString());
                ASSERT_EQ(session->restartVenkal(), QString());
                ASSERT_TRUE(waitUntil([&] { return !unlockPromptWindows().isEmpty(); }, "the keyring's unlock prompt on the desktop"))
                    << log().right(3000).toStdString();
                ASSERT_EQ(session->desktop().killAndRestartKeyringLocked(), QString());
                // The wait for the dead daemon's prompt ends; the daemon back may show a prompt of
                // its own for a read that may ask (the settings' credentials), which the person
                // puts away, as they may the dead daemon's prompter if it outlives it. Told each
                // time, never left waiting in silence.
                for (int put = 0; put < 3 && !log().contains("keyring notice: Keyring locked"); ++put) {
                    QStringList shown;
                    ASSERT_TRUE(waitUntil([&] { return log().contains("keyring notice: Keyring locked") || !(shown = unlockPromptWindows()).isEmpty(); },
                        "the person told the keyring is locked, or asked for its password"))
                        << log().right(4000).toStdString();
                    if (!shown.isEmpty()) {
                        EXPECT_TRUE(cancelUnlockPrompt(shown.constFirst()));
                    }
                }
            }
            // The daemon back, its keyring locked: the person is told so, with the unlock offered.
            E2eScreenReader reader(*session);
            ASSERT_NO_FATAL_FAILURE(expectToldTheKeyringIsLocked(reader));
            EXPECT_EQ(session->storedSessionAccount(), account) << "the stored session was written over";
            EXPECT_FALSE(log().contains("start-up steps run now")) << "went on without the account";

            ASSERT_EQ(session->desktop().unlockKeyring(), QString());
            ASSERT_TRUE(waitUntil([&] { return log().contains("start-up steps run now (with an account)"); }, "the account back after the unlock"))
                << log().right(4000).toStdString();
            EXPECT_EQ(session->storedSessionAccount(), account) << "the same account, no new guest";
            e2eSay(QStringLiteral("the account came back after the keyring's daemon was ") + QLatin1String(name));
        }
        const QString dictated = dictateIntoTheField();
        ASSERT_TRUE(dictated.isEmpty()) << dictated.toStdString() << "\n" << session->venkal().output().right(4000).toStdString();
        EXPECT_EQ(lastPersonalTerms(), QJsonArray { QStringLiteral("GitHub") }) << "the account's own dictionary";
        EXPECT_EQ(session->storedSessionAccount(), account);
        e2eSay(QStringLiteral("PASSED the stored account outlived the keyring's daemon killed at each moment: ") + account);
        session.reset();
    }
}

// A guest's sign-up save cut by the keyring's daemon killed in the middle of it: a stored guest
// the backend forgets is renewed by a dictation (a new guest signed up and saved), and the daemon
// is held at a call of that save, read off the bus, then killed: as the save opens the keyring
// (the item never made) and as it makes the item (made or not, its answer lost either way). The
// daemon started again locked, then unlocked: the save is made again, and Venkal killed and
// started again on the profile is the same renewed guest, never a new one, with its History
// and dictionary, and no take left aside.
TEST_F(AccountSessionEndToEnd, AGuestsSignUpSaveCutByAKilledKeyringIsMadeAgainAndTheGuestOutlivesAKill)
{
    DictationSession::Options options = e2eSessionOptions();
    options.dictionaryEntries = { { QStringLiteral("GitHub"), {} } };
    const QString started = startSessionWithClip(options);
    ASSERT_TRUE(started.isEmpty()) << started.toStdString();
    ASSERT_EQ(session->restartOnStoredGuest(), QString());
    const std::pair<const char*, const char*> moments[] = {
        { "Unlock", "killed as the save opens the keyring" },
        { "CreateItem", "killed as the save makes the item" },
    };
    int dictations = 0;
    for (const auto& [call, name] : moments) {
        SCOPED_TRACE(name);
        const auto log = [&] { return session->venkal().output(); };
        const QString before = session->storedSessionAccount();
        ASSERT_FALSE(before.isEmpty());
        ASSERT_TRUE(session->forgetBackendSessions());
        const auto held = StopProcessWhen::called(session->desktop().dbusAddress(), QLatin1String(call), session->desktop().keyringProcess());
        ASSERT_TRUE(waitUntil([&] { return held->watching(); }, "the bus monitor"));
        const qsizetype logFrom = log().size();
        const QString dictated = dictateIntoTheField();
        ASSERT_TRUE(dictated.isEmpty()) << dictated.toStdString() << "\n" << log().mid(logFrom).right(4000).toStdString();
        ++dictations;
        ASSERT_TRUE(log().mid(logFrom).contains("the refused guest session was renewed")) << log().mid(logFrom).right(4000).toStdString();
        ASSERT_TRUE(waitUntil([&] { return held->stopped(); }, "the keyring's daemon held at the renewed guest's save"))
            << log().mid(logFrom).right(4000).toStdString();
        ASSERT_EQ(session->desktop().killKeyring(), QString());
        ASSERT_EQ(session->desktop().restartKeyringLocked(), QString());
        ASSERT_EQ(session->desktop().unlockKeyring(), QString());
        // The settings name the renewed guest only once its tokens are in the keyring.
        ASSERT_TRUE(waitUntil([&] { return !session->storedSessionAccount().isEmpty() && session->storedSessionAccount() != before; },
            "the renewed guest's session stored once the keyring is back"))
            << "stored: " << session->storedSessionAccount().toStdString() << "\n" << log().mid(logFrom).right(4000).toStdString();
        const QString renewed = session->storedSessionAccount();
        const QString history = historyPathOf(*session, renewed);
        ASSERT_TRUE(waitUntil([&] { return historyTexts(history).size() == dictations; }, "every dictation in the renewed guest's History"))
            << historyTexts(history).join(u'|').toStdString();

        ASSERT_TRUE(session->killVenkal());
        ASSERT_EQ(session->restartVenkal(), QString());
        ASSERT_TRUE(waitUntil([&] { return log().contains("start-up steps run now (with an account)"); }, "the account read at the start"))
            << log().right(4000).toStdString();
        EXPECT_EQ(session->storedSessionAccount(), renewed) << "another guest after the kill";
        EXPECT_EQ(historyTexts(history).size(), dictations) << historyTexts(history).join(u'|').toStdString();
        EXPECT_TRUE(e2eKeptRecordings(*session).isEmpty()) << e2eKeptRecordings(*session).join(u' ').toStdString();
        e2eSay(QStringLiteral("the renewed guest %1 outlived its save %2 and a kill").arg(renewed, QLatin1String(name)));
    }
    const QString dictated = dictateIntoTheField();
    ASSERT_TRUE(dictated.isEmpty()) << dictated.toStdString();
    EXPECT_EQ(lastPersonalTerms(), QJsonArray { QStringLiteral("GitHub") }) << "the guest's own dictionary";
    e2eSay(QStringLiteral("PASSED a guest's sign-up save cut by a killed keyring was made again and outlived a kill"));
}

// The keyring answers late at the start (its daemon held from the start on): a dictation begun
// meanwhile lands once the session is there, with no cancel nobody asked for, and is accounted to
// the account the stored session turns out to be, a stored guest's and a signed-in one's. The
// stored session is read once, at the start: the fault's moments within the take are when the
// keyring answers, as the recording starts, halfway through the words, after the last word, or
// while the take waits on "Processing" for the session. One start a moment.
TEST_F(AccountSessionEndToEnd, ADictationMadeWhileTheKeyringIsSlowAtTheStartLandsOnceTheSessionIsThere)
{
    enum class Answers { asTheRecordingStarts, halfwayThroughTheWords, afterTheLastWord, whileTheTakeWaits };
    const std::pair<Answers, const char*> moments[] = {
        { Answers::asTheRecordingStarts, "the keyring answers as the recording starts" },
        { Answers::halfwayThroughTheWords, "the keyring answers halfway through the words" },
        { Answers::afterTheLastWord, "the keyring answers after the last word" },
        { Answers::whileTheTakeWaits, "the keyring answers while the take waits on Processing" },
    };
    for (const bool signedIn : { false, true }) {
        SCOPED_TRACE(signedIn ? "a signed-in account" : "a stored guest");
        const QString started = startOnTheProfileAPersonHas(signedIn);
        ASSERT_TRUE(started.isEmpty()) << started.toStdString();
        const QString account = session->storedSessionAccount();
        const std::vector<float> firstHalf(clip.samples.begin(), clip.samples.begin() + qsizetype(clip.samples.size() / 4) * 2);
        const std::vector<float> secondHalf(clip.samples.begin() + qsizetype(firstHalf.size()), clip.samples.end());
        for (const auto& entry : moments) {
            const Answers moment = entry.first;
            SCOPED_TRACE(entry.second);
            ASSERT_EQ(session->desktop().holdKeyring(), QString());
            auto released = qScopeGuard([&] { session->desktop().releaseKeyring(); });
            ASSERT_EQ(session->restartVenkal(), QString());
            const auto log = [&] { return session->venkal().output(); };
            ASSERT_TRUE(log().contains("the stored session is still being read")) << log().right(3000).toStdString();
            const auto answerAt = [&](Answers now) {
                if (moment == now) {
                    EXPECT_FALSE(log().contains("the stored session was read")) << "the keyring was no longer held";
                    ASSERT_EQ(session->desktop().releaseKeyring(), QString());
                    released.dismiss();
                }
            };
            const QString history = session->storeDocumentPath(QStringLiteral("venkal.expression-history.v1"));
            const qsizetype inHistoryBefore = historyTexts(history).count(kE2eTranscript);
            ASSERT_EQ(placeTheCaretInTheField(), QString());
            const qsizetype receiptsBefore = e2eReceipts(log()).size();

            ASSERT_GE(session->doubleTapControl(), 0);
            ASSERT_TRUE(waitUntil([&] { return session->statusHudShown(); }, "the recording to run after the start"));
            ASSERT_NO_FATAL_FAILURE(answerAt(Answers::asTheRecordingStarts));
            session->microphone().play(firstHalf);
            ASSERT_TRUE(waitUntil([&] { return session->microphone().heardThrough(); }, "the first half of the words"));
            ASSERT_NO_FATAL_FAILURE(answerAt(Answers::halfwayThroughTheWords));
            session->microphone().play(secondHalf);
            ASSERT_TRUE(waitUntil([&] { return session->microphone().heardThrough(); }, "the last word"));
            ASSERT_NO_FATAL_FAILURE(answerAt(Answers::afterTheLastWord));
            ASSERT_GE(session->tapControl(), 0);
            session->microphone().release();
            if (moment == Answers::whileTheTakeWaits) {
                ASSERT_TRUE(session->statusHudShown()) << "the dictation waits on Processing";
            }
            ASSERT_NO_FATAL_FAILURE(answerAt(Answers::whileTheTakeWaits));

            ASSERT_TRUE(waitUntil([&] { return e2eReceipts(log()).size() > receiptsBefore || log().contains("title: Input canceled."); },
                "the dictation's end"))
                << log().right(4000).toStdString();
            EXPECT_FALSE(log().contains("title: Input canceled.")) << log().right(4000).toStdString();
            // Written into the field, or, when a busy machine took the write past its lease,
            // waiting in the fallback panel: the subject here is the account it is counted to.
            if (e2eLostToTheClock(e2eReceipts(log()).last(), E2eDelivery::written)) {
                e2eSay(QStringLiteral("the write was lost to the clock: the words wait in the fallback panel"));
                EXPECT_TRUE(waitUntil([&] { return e2eFallbackPanelShown(*session); }, "the words in the fallback panel"));
            } else {
                EXPECT_TRUE(session->target().waitForFieldText(QStringLiteral("singleLine"), kE2eFieldBefore + kE2eTranscript))
                    << log().right(4000).toStdString();
            }
            EXPECT_EQ(lastPersonalTerms(), QJsonArray { QStringLiteral("GitHub") }) << "sent with the account's own dictionary";
            EXPECT_EQ(session->storedSessionAccount(), account);
            // Accounted to the account the stored session turned out to be, once.
            EXPECT_TRUE(waitUntil([&] { return historyTexts(history).count(kE2eTranscript) == inHistoryBefore + 1; }, "the dictation in History"))
                << "History: " << historyTexts(history).join(u'|').toStdString();
        }
        e2eSay(QStringLiteral("PASSED a dictation made while the keyring was held landed, at each moment it answered"));
        session.reset();
    }
}

// A stored guest whose session the backend forgets: the renewed guest takes the person's data
// over (the dictionary, the History, also after a restart), and the dictation that met the
// refusal lands under the renewed session, with no cancel nobody asked for.
TEST_F(AccountSessionEndToEnd, ARenewedGuestKeepsThePersonsDataAndTheDictationThatMetTheRefusalLands)
{
    DictationSession::Options options = e2eSessionOptions();
    options.dictionaryEntries = { { QStringLiteral("GitHub"), {} } };
    const QString started = startSessionWithClip(options);
    ASSERT_TRUE(started.isEmpty()) << started.toStdString();
    ASSERT_EQ(session->restartOnStoredGuest(), QString());
    const QString first = session->storedSessionAccount();
    const QString dictatedBefore = dictateIntoTheField();
    ASSERT_TRUE(dictatedBefore.isEmpty()) << dictatedBefore.toStdString();
    ASSERT_EQ(lastPersonalTerms(), QJsonArray { QStringLiteral("GitHub") });

    ASSERT_TRUE(session->forgetBackendSessions());
    const qsizetype logFrom = session->venkal().output().size();
    const qsizetype receiptsBefore = e2eReceipts(session->venkal().output()).size();
    const QString met = dictateIntoTheField();
    const QByteArray told = session->venkal().output().mid(logFrom);
    ASSERT_TRUE(met.isEmpty()) << met.toStdString() << "\n" << told.right(4000).toStdString();
    EXPECT_EQ(e2eReceipts(session->venkal().output()).size(), receiptsBefore + 1) << "the dictation that met the refusal landed";
    EXPECT_TRUE(told.contains("token refresh refused")) << "the backend forgot the session";
    EXPECT_TRUE(told.contains("the refused guest session was renewed")) << told.right(4000).toStdString();
    EXPECT_FALSE(told.contains("title: Input canceled."));
    EXPECT_EQ(lastPersonalTerms(), QJsonArray { QStringLiteral("GitHub") }) << "the dictionary went with the person";

    ASSERT_TRUE(waitUntil([&] { return !session->storedSessionAccount().isEmpty() && session->storedSessionAccount() != first; },
        "the renewed session stored"));
    const QString renewed = session->storedSessionAccount();
    const QString history = historyPathOf(*session, renewed);
    ASSERT_TRUE(waitUntil([&] { return historyTexts(history).size() == 2; }, "both dictations in the renewed guest's History"))
        << historyTexts(history).join(u'|').toStdString();
    ASSERT_EQ(session->restartVenkal(), QString());
    EXPECT_EQ(session->storedSessionAccount(), renewed);
    EXPECT_EQ(historyTexts(history).size(), 2) << "after a restart too";
    const QString dictatedAfter = dictateIntoTheField();
    ASSERT_TRUE(dictatedAfter.isEmpty()) << dictatedAfter.toStdString();
    EXPECT_EQ(lastPersonalTerms(), QJsonArray { QStringLiteral("GitHub") });
    e2eSay(QStringLiteral("PASSED the renewed guest %1 kept the data of %2").arg(renewed, first));
}

// A signed-in account whose session the backend and its identity service forget: the person is
// asked, on screen, to sign in again, and the account's data stays under it for that sign-in;
// no guest takes it over. Only the take the refusal met goes to whoever comes next.
TEST_F(AccountSessionEndToEnd, ASignedInAccountWhoseRefreshIsRefusedKeepsItsDataAndAsksToSignInAgain)
{
    QString history;
    qsizetype logFrom = 0;
    const QString refused = aDictationThatMeetsARefusedSignIn(history, logFrom);
    ASSERT_TRUE(refused.isEmpty()) << refused.toStdString();
    const auto told = [&] { return session->venkal().output().mid(logFrom); };
    EXPECT_TRUE(told().contains("stored session refused (INVALID_REFRESH_TOKEN): signed out"));
    EXPECT_FALSE(told().contains("takes over the local data")) << "no guest takes the account's data";
    EXPECT_EQ(historyTexts(history).size(), 1) << "the account's History stays under it";
    // The words met the refusal on their way: kept where nobody is signed in, for whoever comes
    // next, the account signed in again or the guest that follows.
    QStringList kept;
    ASSERT_TRUE(waitUntil([&] { return (kept = e2eKeptRecordings(*session)).size() == 1; }, "the take kept"))
        << kept.join(u' ').toStdString();
    EXPECT_TRUE(kept.value(0).contains(QStringLiteral("/FailedRecordings/local/"))) << kept.value(0).toStdString();
    EXPECT_FALSE(session->storedAccountDocument(QStringLiteral("venkal.personal-dictionary.v1")).isNull())
        << "the account's dictionary stays under it";

    // The person dictates on without signing in: the guest that follows has the take to send.
    const QString followed = dictateIntoTheField();
    ASSERT_TRUE(followed.isEmpty()) << followed.toStdString();
    QStringList moved;
    EXPECT_TRUE(waitUntil([&] {
        moved = e2eKeptRecordings(*session);
        return moved.size() == 1 && QFileInfo(moved.value(0)).path() != QFileInfo(kept.value(0)).path();
    }, "the take under the guest that followed"))
        << moved.join(u' ').toStdString();
    EXPECT_EQ(QFileInfo(moved.value(0)).fileName(), QFileInfo(kept.value(0)).fileName()) << "the same take";
    EXPECT_EQ(historyTexts(history).size(), 1) << "the account's History stays under it";

    // The guest sends the take from its History's row menu: the words in the guest's History
    // once beside the dictation it made, and the take gone only once they are there.
    QString guestHistory = history;
    guestHistory.replace(QStringLiteral(".session.firebase.person-1."),
        QStringLiteral(".session.firebase.%1.").arg(session->storedSessionAccount()));
    ASSERT_NE(guestHistory, history);
    ASSERT_EQ(historyTexts(guestHistory).count(kE2eTranscript), 1) << historyTexts(guestHistory).join(u'|').toStdString();
    const QString sent = sendKeptRecordingFromHistory();
    ASSERT_TRUE(sent.isEmpty()) << sent.toStdString() << "\n" << told().right(4000).toStdString();
    ASSERT_TRUE(waitUntil([&] { return !QFile::exists(moved.value(0)); }, "the take gone once sent"))
        << told().right(4000).toStdString();
    EXPECT_EQ(historyTexts(guestHistory).count(kE2eTranscript), 2)
        << "the take's words were not in History when its file went: " << historyTexts(guestHistory).join(u'|').toStdString();
    EXPECT_TRUE(e2eKeptRecordings(*session).isEmpty());
    EXPECT_EQ(historyTexts(history).size(), 1) << "nothing of the guest's under the account";
    e2eSay(QStringLiteral("PASSED the signed-in account was asked to sign in again and kept its data; the guest sent the take"));
}

// The same refusal, but the person signs the account in again before any guest comes: the take
// the refusal met comes back to that account, is offered, and "Send again" brings its words into
// the account's History once; the take goes only then.
TEST_F(AccountSessionEndToEnd, AnAccountSignedInAgainAfterARefusalGetsTheTakeTheRefusalMetAndSendsItOnce)
{
    QString history;
    qsizetype logFrom = 0;
    const QString refused = aDictationThatMeetsARefusedSignIn(history, logFrom);
    ASSERT_TRUE(refused.isEmpty()) << refused.toStdString();
    TargetApp& target = session->target();
    QStringList kept;
    ASSERT_TRUE(waitUntil([&] { return (kept = e2eKeptRecordings(*session)).size() == 1; }, "the take kept"));

    ASSERT_EQ(session->signInAgain(), QString());
    EXPECT_EQ(session->storedSessionAccount(), QStringLiteral("person-1")) << "no guest came between";
    QStringList back;
    ASSERT_TRUE(waitUntil([&] {
        back = e2eKeptRecordings(*session);
        return back.size() == 1 && QFileInfo(back.value(0)).fileName() == QFileInfo(kept.value(0)).fileName()
            && !back.value(0).contains(QStringLiteral("/FailedRecordings/local/"));
    }, "the take under the account signed in again"))
        << kept.join(u' ').toStdString() << " -> " << back.join(u' ').toStdString();
    ASSERT_TRUE(session->venkal().waitForOutput("is offered in the fallback panel: Send again, Discard"))
        << session->venkal().output().right(4000).toStdString();

    ASSERT_TRUE(target.setText(QStringLiteral("singleLine"), kE2eFieldBefore));
    ASSERT_EQ(session->focusTarget(QStringLiteral("singleLine")), QString());
    ASSERT_TRUE(target.command({ { "command", "select" }, { "field", "singleLine" }, { "start", kE2eFieldBefore.size() }, { "length", 0 } }));
    const QString pressed = pressInVenkal(QStringLiteral("Send again"));
    ASSERT_TRUE(pressed.isEmpty()) << pressed.toStdString();
    ASSERT_TRUE(session->venkal().waitForOutput("delivered after sending again"))
        << session->venkal().output().right(4000).toStdString();
    EXPECT_TRUE(waitUntil([&] {
        const std::optional<QJsonObject> field = target.lastFieldState(QStringLiteral("singleLine"));
        return (field && field->value("text").toString() == kE2eFieldBefore + kE2eTranscript)
            || session->windowWithRoleShown("venkal-insert-fallback-hud");
    }, "the words in the field or offered in the fallback panel"));
    ASSERT_TRUE(waitUntil([&] { return !QFile::exists(back.value(0)); }, "the take gone once sent"));
    EXPECT_EQ(historyTexts(history).count(kE2eTranscript), 2)
        << "the take's words were not in the account's History when its file went: " << historyTexts(history).join(u'|').toStdString();
    EXPECT_TRUE(e2eKeptRecordings(*session).isEmpty());
    e2eSay(QStringLiteral("PASSED the account signed in again sent the take the refusal met"));
}

// The backend forgets the session while the person is still recording: the program learns of it
// only as the take goes out (Processing), where the refresh is refused. The take is kept where
// nobody is signed in; the account signed in again gets it offered, and Send again brings it into
// the account's History once.
TEST_F(AccountSessionEndToEnd, ASessionForgottenWhileRecordingIsRefusedAsTheTakeGoesOutAndTheTakeReachesHistoryOnce)
{
    QString history;
    qsizetype logFrom = 0;
    const QString refused = aDictationThatMeetsARefusedSignIn(history, logFrom, RefusalMoment::whileRecording);
    ASSERT_TRUE(refused.isEmpty()) << refused.toStdString();
    const auto told = [&] { return session->venkal().output().mid(logFrom); };
    EXPECT_TRUE(waitUntil([&] { return told().contains("cancel_stage=\"processing\""); }, "the refusal met in Processing"))
        << "the refusal met the take as it went out";
    QStringList kept;
    ASSERT_TRUE(waitUntil([&] { return (kept = e2eKeptRecordings(*session)).size() == 1; }, "the take kept"))
        << told().right(4000).toStdString();
    EXPECT_EQ(historyTexts(history).count(kE2eTranscript), 1) << "nothing of the take in History yet";
    sendTheKeptTakeOnceSignedInAgain(history);
}

// The account's session ends while its take is processed: the backend admitted the upload and
// its answer is the refusal (401), and the refresh that follows is refused. The take is kept;
// once the person signed in again, Send again puts the words into the account's History once,
// and only then is the kept file removed.
TEST_F(AccountSessionEndToEnd, ARefusalThatAnswersAnAdmittedUploadKeepsTheTakeUntilTheAccountSendsItAgain)
{
    QString history;
    qsizetype logFrom = 0;
    const QString refused = aDictationThatMeetsARefusedSignIn(history, logFrom, RefusalMoment::asTheAnswer);
    ASSERT_TRUE(refused.isEmpty()) << refused.toStdString();
    const auto told = [&] { return session->venkal().output().mid(logFrom); };
    const QList<QJsonObject> uploads = e2ePolishRequests(*session);
    ASSERT_EQ(uploads.size(), 2) << "the first dictation and the take the refusal answered";
    EXPECT_EQ(uploads.last().value("scenario").toString(), QStringLiteral("refused_answer"));
    QStringList kept;
    ASSERT_TRUE(waitUntil([&] { return (kept = e2eKeptRecordings(*session)).size() == 1; }, "the take kept"))
        << told().right(4000).toStdString();
    EXPECT_EQ(historyTexts(history).count(kE2eTranscript), 1) << "nothing of the take in History yet";

    ASSERT_TRUE(session->setBackendScenario(QStringLiteral("ok")));
    sendTheKeptTakeOnceSignedInAgain(history);
}

// A desktop without a secret service: each start signs a new guest up, and the person's data
// goes with them from one start to the next; they are told once that no keyring runs.
TEST_F(AccountSessionEndToEnd, WithoutASecretServiceThePersonsDataStaysAcrossStartsAndTheyAreToldOnce)
{
    DictationSession::Options options = e2eSessionOptions();
    options.dictionaryEntries = { { QStringLiteral("GitHub"), {} } };
    options.secretService = false;
    const QString started = startSessionWithClip(options);
    ASSERT_TRUE(started.isEmpty()) << started.toStdString();
    const QString firstRun = dictateIntoTheField();
    ASSERT_TRUE(firstRun.isEmpty()) << firstRun.toStdString();
    EXPECT_EQ(lastPersonalTerms(), QJsonArray { QStringLiteral("GitHub") });
    ASSERT_TRUE(waitUntil([&] { return session->venkal().output().contains("keyring notice: No keyring is running"); },
        "the person told no keyring runs"))
        << session->venkal().output().right(4000).toStdString();
    // A dictation the backend fails keeps its take under the first start's guest.
    const auto keptTakes = [&] { return e2eKeptRecordings(*session); };
    ASSERT_TRUE(session->setBackendScenario(QStringLiteral("error_json")));
    ASSERT_EQ(session->dictate(clip), QString());
    ASSERT_TRUE(waitUntil([&] { return keptTakes().size() == 1; }, "the failed dictation's take kept"));
    const QString firstGuestsTake = keptTakes().value(0);
    ASSERT_TRUE(session->setBackendScenario(QStringLiteral("ok")));

    ASSERT_EQ(session->restartVenkal(), QString());
    const QString secondRun = dictateIntoTheField();
    ASSERT_TRUE(secondRun.isEmpty()) << secondRun.toStdString();
    EXPECT_EQ(lastPersonalTerms(), QJsonArray { QStringLiteral("GitHub") }) << "the dictionary stayed with the person";
    EXPECT_TRUE(session->venkal().output().contains("takes over the local data of the guest before it"));
    EXPECT_FALSE(session->venkal().output().contains("keyring notice: No keyring is running")) << "told once";
    // The second start's guest: the only account besides the first with a History of its own.
    const auto secondHistory = [&] {
        const QFileInfo first(session->storeDocumentPath(QStringLiteral("venkal.expression-history.v1")));
        for (const QFileInfo& file : first.dir().entryInfoList({ QStringLiteral("venkal.expression-history.v1.session.*.json") })) {
            if (file.fileName() != first.fileName())
                return historyTexts(file.filePath());
        }
        return QStringList();
    };
    ASSERT_TRUE(waitUntil([&] { return secondHistory().size() == 2; }, "both dictations in the second start's History"))
        << secondHistory().join(u'|').toStdString();
    // The kept take moved with the data: under the second start's guest, to be offered there.
    ASSERT_TRUE(waitUntil([&] { return keptTakes().size() == 1 && keptTakes().value(0) != firstGuestsTake; },
        "the kept take under the second start's guest"))
        << firstGuestsTake.toStdString() << " -> " << keptTakes().join(u' ').toStdString();
    EXPECT_EQ(QFileInfo(keptTakes().value(0)).fileName(), QFileInfo(firstGuestsTake).fileName()) << "the same take";
    e2eSay(QStringLiteral("PASSED without a keyring the data stayed across the start"));
}

} // namespace
} // namespace venkal::testing
