#pragma once

#include "platform/linux/json_user_defaults.h"
#include "platform/system/process/info_dictionary.h"
#include "tests/support/runner/build_tree.h"
#include "tests/support/desktop/accessibility_event_recorder.h"
#include "tests/support/desktop/accessible_tree.h"
#include "tests/support/desktop/target_app.h"
#include "tests/support/desktop/terminal_program.h"
#include "tests/support/desktop/test_desktop.h"
#include "tests/support/desktop/dictation_session.h"
#include "tests/support/runner/qt_test_printing.h"
#include "tests/support/services/eds_task_list_reader.h"
#include "tests/support/runner/test_wait.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QPoint>
#include <QRect>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QString>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include <signal.h>

namespace venkal::testing {

// The session of this build's end-to-end tests: its program, its test backend and the loopback
// origins it was configured with; VENKAL_E2E_NESTED=1 and VENKAL_E2E_PACE_MS for a person.
inline DictationSession::Options e2eBuildSessionOptions()
{
    DictationSession::Options options;
    options.venkalProgram = venkal::testing::buildTreePath(QStringLiteral(VENKAL_E2E_PROGRAM));
    options.backendProgram = venkal::testing::buildTreePath(QStringLiteral(VENKAL_E2E_BACKEND));
    options.backendOrigin = QStringLiteral(VENKAL_E2E_BACKEND_ORIGIN);
    options.identityOrigin = QStringLiteral(VENKAL_E2E_IDENTITY_ORIGIN);
    options.nested = qEnvironmentVariableIntValue("VENKAL_E2E_NESTED") == 1;
    options.pace = std::chrono::milliseconds(qEnvironmentVariableIntValue("VENKAL_E2E_PACE_MS"));
    return options;
}

// An assistant of the user's own on Alt+K (the K key, 40 in the program's key numbering, with
// Alt, its option bit), in polish mode with instructions of its own.
inline DictationSession::Options::CustomAssistant e2ePlainNotesAssistant()
{
    DictationSession::Options::CustomAssistant assistant;
    assistant.name = QStringLiteral("Plain notes");
    assistant.instructions = QStringLiteral("Keep my words; mend the punctuation only.");
    assistant.keyCode = 40;
    assistant.modifiers = 0x800;
    assistant.keys = QStringLiteral("alt+k");
    return assistant;
}

// The length of the sound in a file, silence at both ends cut off (sox, 1% threshold): the
// uploaded recording holds the silence before and after the words that the test's own pauses
// put there, the spoken clip espeak-ng's padding; the words must be as long in both.
inline double e2eSpeechSeconds(const QString& path)
{
    QProcess sox;
    sox.start(QStringLiteral("sox"),
        { path, QStringLiteral("-n"), QStringLiteral("silence"), QStringLiteral("1"), QStringLiteral("0.05"), QStringLiteral("1%"),
            QStringLiteral("reverse"), QStringLiteral("silence"), QStringLiteral("1"), QStringLiteral("0.05"), QStringLiteral("1%"),
            QStringLiteral("reverse"), QStringLiteral("stat") });
    if (!sox.waitForFinished(10000) || sox.exitCode() != 0)
        return -1;
    static const QRegularExpression length(QStringLiteral("Length \\(seconds\\):\\s*([0-9.]+)"));
    const QRegularExpressionMatch match = length.match(QString::fromLocal8Bit(sox.readAllStandardError()));
    return match.hasMatch() ? match.captured(1).toDouble() : -1;
}

// The recordings kept for the person under the session's data folder, any account's.
inline QStringList e2eKeptRecordings(const DictationSession& session)
{
    QStringList kept;
    for (QDirIterator it(session.venkalDataFolder() + QStringLiteral("/FailedRecordings"), { QStringLiteral("*.wav") },
             QDir::Files, QDirIterator::Subdirectories);
        it.hasNext();)
        kept << it.next();
    return kept;
}

// The receipt lines Venkal logged, oldest first.
inline QList<QJsonObject> e2eReceipts(const QByteArray& log)
{
    QList<QJsonObject> receipts;
    static const QRegularExpression pattern(QStringLiteral("delivery receipt (\\{.*\\})"));
    for (const QByteArray& line : log.split('\n')) {
        const QRegularExpressionMatch match = pattern.match(QString::fromUtf8(line));
        if (match.hasMatch())
            receipts.append(QJsonDocument::fromJson(match.captured(1).toUtf8()).object());
    }
    return receipts;
}

// Whether the correction observer logged, in `log`, that the watched field settled with an edit
// of the user's as long as the text written and at least one correction in it: an edit still
// being typed is shorter or longer, and the field as written holds no correction. A user who
// moves on before that loses the edit, so a test waits for it as the user waits to look.
inline bool e2eFieldSettledWithACorrection(const QByteArray& log)
{
    static const QRegularExpression settled(
        QStringLiteral("the field settled after \\d+ reads: (\\d+) characters where \\1 were written, [1-9]\\d* correction candidates"));
    return settled.match(QString::fromUtf8(log)).hasMatch();
}

// The test backend's polish requests of dictations (the audio functions), oldest first.
inline QList<QJsonObject> e2ePolishRequests(DictationSession& session)
{
    QList<QJsonObject> polish;
    for (const QJsonObject& request : session.polishRequests()) {
        if (request.value("function").toString().startsWith(QLatin1String("expression_polish_audio")))
            polish << request;
    }
    return polish;
}

// `text` selected, whole, in the target's single-line field, which gets the focus; empty on
// success, else what failed.
inline QString e2eSelectInTarget(DictationSession& session, const QString& text)
{
    TargetApp& target = session.target();
    if (!target.setText(QStringLiteral("singleLine"), text))
        return QStringLiteral("the target's field never took the text");
    if (const QString focused = session.focusTarget(QStringLiteral("singleLine")); !focused.isEmpty())
        return focused;
    if (!target.command({ { "command", "select" }, { "field", "singleLine" }, { "start", 0 }, { "length", int(text.size()) } }))
        return target.errorText();
    return {};
}

// A plan of one ready note, as the planning function sends it.
inline QJsonObject e2eOneNotePlan()
{
    return QJsonDocument::fromJson(R"({
      "contract": "venkal.voice-command.preview.v1",
      "run_id": "run-e2e",
      "plan_id": "plan-e2e",
      "version": 1,
      "state": "ready_for_confirmation",
      "outcomes": [{
        "outcome_id": "o1",
        "kind": "note",
        "source_refs": [{"segment_ids": ["s1"], "quote": "note the shopping list", "role": "request"}],
        "canonical_fields": {"body": {"value": {"type": "text", "text": "Shopping list"}, "origin": "explicit_source", "source_refs": []}},
        "selected_app": {"profile_id": "obsidian-default", "connector_id": "obsidian", "display_name_key": "obsidian",
          "connector_kind": "obsidian_vault", "connector_instance_id": "inst-1", "schema_fingerprint": "fp", "tool_name": "obsidian.create",
          "capability_revision": "r1", "destination_revision": "d1", "execution_location": "macos", "target_token": "vault-1",
          "read_tool_name": "obsidian.read", "object_id_path": "id", "read_object_id_argument": "id", "verified_fields": ["body"],
          "success_evidence": "readback", "routing_source": "default"},
        "app_alternatives": [],
        "projected_fields": {"body": {"type": "text", "text": "Shopping list"}},
        "validation": {"state": "ready", "missing_fields": [], "invalid_fields": []},
        "availability": {"state": "ready", "action": null, "reason": null}
      }],
      "attention_items": [],
      "summary": {"active_count": 1, "ready_count": 1, "attention_count": 0},
      "confirmation_allowed": true,
      "source_inputs": [{"input_id": "in-1", "origin": "original", "text": "note the shopping list"}]
    })")
        .object();
}

// The stored content-action configuration of one custom create-in-app action of the user's own,
// to the connector kind given, selected as the draft's action.
inline QJsonObject e2eCreateInAppActionConfiguration(const QString& id, const QString& title, const QString& symbol, const QString& instruction,
    const QString& connectorKind)
{
    const QJsonObject action { { QStringLiteral("id"), id }, { QStringLiteral("version"), 1 },
        { QStringLiteral("origin"), QStringLiteral("custom") }, { QStringLiteral("kind"), QStringLiteral("create_in_app") },
        { QStringLiteral("title"), title }, { QStringLiteral("systemImageName"), symbol }, { QStringLiteral("instruction"), instruction },
        { QStringLiteral("outputMode"), QStringLiteral("create") }, { QStringLiteral("isEnabled"), true },
        { QStringLiteral("connectorKind"), connectorKind } };
    return QJsonObject { { QStringLiteral("customActions"), QJsonArray { action } }, { QStringLiteral("lastUsedActionID"), id } };
}

// The files under the folders whose name speaks of history and that hold the text.
inline QStringList e2eHistoryFilesHolding(const QStringList& folders, const QString& text)
{
    QStringList holding;
    for (const QString& folder : folders) {
        QDirIterator files(folder, QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString path = files.next();
            if (!QFileInfo(path).fileName().contains(QLatin1String("history"), Qt::CaseInsensitive))
                continue;
            QFile file(path);
            if (file.open(QIODevice::ReadOnly) && file.readAll().contains(text.toUtf8()))
                holding << path;
        }
    }
    return holding;
}

// The JSON object a file holds (a document the program stored); empty when it holds none.
// A number xdotool prints for `arguments` (a window's workspace, the active window), or none
// when it failed or printed none.
inline std::optional<quint64> e2eXdotoolNumber(const TestDesktop& desktop, const QStringList& arguments)
{
    const DesktopToolRun run = desktop.xdotool(arguments);
    bool read = false;
    const quint64 value = run.standardOutput.trimmed().toULongLong(&read);
    return run.succeeded() && read ? std::optional<quint64>(value) : std::nullopt;
}

inline QJsonObject e2eJsonDocument(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

// The stored history entries, in whatever file under the folder the program keeps them, that
// hold `text` as their output.
inline QList<QJsonObject> e2eHistoryEntries(const QString& dataFolder, const QString& text)
{
    QList<QJsonObject> entries;
    QDirIterator files(dataFolder, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        if (!QFileInfo(path).fileName().contains(QLatin1String("history"), Qt::CaseInsensitive))
            continue;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
        QJsonArray list = document.isArray() ? document.array() : document.object().value(QLatin1String("entries")).toArray();
        for (const QJsonValue& value : list) {
            if (value.toObject().value(QLatin1String("outputText")).toString() == text)
                entries.append(value.toObject());
        }
    }
    return entries;
}

// Gnote's notes on the desktop's bus, over its remote control: every note's address, and a
// note's whole text (its first line the title).
inline QStringList e2eGnoteNotes(const QString& busAddress)
{
    // A named connection outlives its desktop unless it is let go: the next test's would reach the old bus.
    const auto close = qScopeGuard([] { QDBusConnection::disconnectFromBus(QStringLiteral("e2e-gnote")); });
    QDBusConnection bus = QDBusConnection::connectToBus(busAddress, QStringLiteral("e2e-gnote"));
    const QDBusMessage answer = bus.call(QDBusMessage::createMethodCall(QStringLiteral("org.gnome.Gnote"),
        QStringLiteral("/org/gnome/Gnote/RemoteControl"), QStringLiteral("org.gnome.Gnote.RemoteControl"), QStringLiteral("ListAllNotes")));
    return answer.type() == QDBusMessage::ReplyMessage && !answer.arguments().isEmpty() ? answer.arguments().first().toStringList()
                                                                                      : QStringList {};
}

inline QString e2eGnoteNoteText(const QString& busAddress, const QString& uri)
{
    const auto close = qScopeGuard([] { QDBusConnection::disconnectFromBus(QStringLiteral("e2e-gnote")); });
    QDBusConnection bus = QDBusConnection::connectToBus(busAddress, QStringLiteral("e2e-gnote"));
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.gnome.Gnote"), QStringLiteral("/org/gnome/Gnote/RemoteControl"),
        QStringLiteral("org.gnome.Gnote.RemoteControl"), QStringLiteral("GetNoteContents"));
    call << uri;
    const QDBusMessage answer = bus.call(call);
    return answer.type() == QDBusMessage::ReplyMessage && !answer.arguments().isEmpty() ? answer.arguments().first().toString() : QString();
}

// The target's line that says its field `field` now holds `text` among what it holds.
inline TargetApp::LinePredicate e2eFieldLineHolding(const QString& field, const QString& text)
{
    return [field, text](const QJsonObject& line) {
        return line.value(QLatin1String("event")).toString() == QLatin1String("field") && line.value(QLatin1String("field")).toString() == field
            && line.value(QLatin1String("text")).toString().contains(text);
    };
}

// What a dictation's delivery must have come to for a test to take it.
enum class E2eDelivery {
    written,
    // Written and read back where it was expected (correction learning watches only those).
    readBack,
};

// Whether a delivery was lost to the clock rather than refused or misdelivered: the writer gave
// up before writing anything because the commit lease, the writeback window or the focus
// observation's budget ran out (the text waits in the fallback panel), or, where the test needs
// the paste read back, the paste had no time left for its witness. Both are what a busy machine
// gets, and right.
inline bool e2eLostToTheClock(const QJsonObject& receipt, E2eDelivery needed)
{
    const QJsonObject outcome = receipt.value("outcome").toObject();
    if (needed == E2eDelivery::readBack && outcome.contains(QLatin1String("writeUnverified")))
        return true;
    const QString reason = outcome.value("manualCopyReady").toObject().value("reason").toString();
    return receipt.value("writeState").toString() == QLatin1String("not_issued")
        && (reason == QLatin1String("target_changed_before_commit")
            || reason == QLatin1String("writeback_deadline_exceeded")
            || reason == QLatin1String("focus_observation_timed_out"));
}

// How far the wheel has taken a page down, in its steps, and whether it goes back up now: a
// control out of view is looked for by sweeping the page down well past any page's end (the
// wheel does nothing there), then back up to its top, and so on.
struct E2eWheelSweep {
    int steps = 0;
    bool up = false;
};

// The wheel turned a few steps at `at` on the screen, on along `sweep` (down until `sweepSteps`,
// then back up), then the pointer out of the way again (a control under it shows as hovered, and
// its tooltip is a window).
inline void e2eWheelAt(const TestDesktop& desktop, QPoint at, E2eWheelSweep& sweep, int sweepSteps, int stepsAtOnce)
{
    sweep.up = sweep.steps >= sweepSteps || (sweep.up && sweep.steps > 0);
    if (desktop.xdotool({ QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()) }).succeeded()
        && desktop
               .xdotool({ QStringLiteral("click"), QStringLiteral("--repeat"), QString::number(stepsAtOnce), QStringLiteral("--delay"),
                   QStringLiteral("5"), sweep.up ? QStringLiteral("4") : QStringLiteral("5") })
               .succeeded())
        sweep.steps += sweep.up ? -stepsAtOnce : stepsAtOnce;
    desktop.xdotool({ QStringLiteral("mousemove"), QStringLiteral("0"), QStringLiteral("0") });
}

// The main window's page scrolled on by a few of the wheel's steps, the pointer over it. A page
// reads its parts out of its view as hidden, and the controls they hold are not there at all:
// a control below the fold is brought into view so, as a person brings it. `tree` is any
// reader's of the desktop, `venkal` the program's application there.
inline void e2eWheelPage(const TestDesktop& desktop, AccessibleTree& tree, const AccessibleTree::Node& venkal, E2eWheelSweep& sweep)
{
    // ATSPI_STATE_SHOWING
    constexpr quint64 showing = quint64(1) << 25;
    // The main window: the largest of the program's windows named so (a panel it shows beside it,
    // a kept take's offer, can be named so too).
    std::optional<QRect> place;
    for (const AccessibleTree::Node& top : tree.children(venkal)) {
        if (!(tree.states(top) & showing) || tree.name(top) != QLatin1String("Venkal"))
            continue;
        const std::optional<QRect> extents = tree.extents(top);
        if (extents && (!place || qint64(extents->width()) * extents->height() > qint64(place->width()) * place->height()))
            place = extents;
    }
    if (!place || place->isEmpty())
        return;
    // The window's middle is on the page, right of the sidebar.
    e2eWheelAt(desktop, place->center(), sweep, 200, 8);
}

// The Smart Actions panel's strip turned on by a few of the wheel's steps, the pointer over its
// chips (the wheel scrolls it sideways). A chip scrolled wholly past the strip's edge reads as
// hidden, and its name is not on the bus: a person brings it in so. The strip is the panel's row
// of showing buttons as tall as it (32 px) that holds the most of them; false when `panel` shows
// none.
inline bool e2eWheelSmartActionsStrip(const TestDesktop& desktop, AccessibleTree& tree, const AccessibleTree::Node& panel, E2eWheelSweep& sweep)
{
    // ATSPI_STATE_SHOWING, ATSPI_ROLE_PUSH_BUTTON
    constexpr quint64 showing = quint64(1) << 25;
    constexpr quint32 pushButton = 43;
    constexpr int chipHeight = 32;
    const QList<AccessibleTree::Node> named = tree.findNamed(panel, [](const QString& name) { return !name.isEmpty(); });
    std::map<int, QRect> rows;
    std::map<int, int> counts;
    for (const AccessibleTree::Reading& reading : tree.read(named, AccessibleTree::ReadStates | AccessibleTree::ReadRole | AccessibleTree::ReadExtents)) {
        if (reading.role != pushButton || !(reading.states & showing) || !reading.extents || reading.extents->height() != chipHeight)
            continue;
        rows[reading.extents->top()] |= *reading.extents;
        ++counts[reading.extents->top()];
    }
    if (counts.empty())
        return false;
    const auto strip = std::max_element(counts.cbegin(), counts.cend(), [](const auto& a, const auto& b) { return a.second < b.second; });
    e2eWheelAt(desktop, rows[strip->first].center(), sweep, 40, 4);
    return true;
}

// What a screen reader has of the real program on its desktop: the accessibility tree, what it
// is told of objects as they show from its making on, and Venkal's application on the bus.
struct E2eScreenReader {
    explicit E2eScreenReader(DictationSession& listenedTo) : session(listenedTo), tree(listenedTo.desktop()), heard(tree) { }

    // Success once the bus is read and its events heard.
    ::testing::AssertionResult listening() const
    {
        if (!tree.error().isEmpty())
            return ::testing::AssertionFailure() << "the accessibility bus: " << tree.error().toStdString();
        if (!heard.error().isEmpty())
            return ::testing::AssertionFailure() << "its events: " << heard.error().toStdString();
        return ::testing::AssertionSuccess();
    }
    // The same, and Venkal's application on the bus in `venkal` (waited for; again after a
    // restart).
    ::testing::AssertionResult listeningToVenkal()
    {
        if (::testing::AssertionResult bus = listening(); !bus)
            return bus;
        venkal.reset();
        if (!waitUntil([&] { return (venkal = tree.application(session.venkal().pid())).has_value(); }, "Venkal on the accessibility bus"))
            return ::testing::AssertionFailure() << "Venkal never came on the accessibility bus";
        return ::testing::AssertionSuccess();
    }

    DictationSession& session;
    AccessibleTree tree;
    AccessibilityEventRecorder heard;
    std::optional<AccessibleTree::Node> venkal;
};

// A test of the real program on its private desktop: skipped, with the reason, in a build
// without the loopback origins (no test backend can be reached), and its logs kept when it fails.
class E2eSessionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (const QString missing = DictationSession::missingLoopbackOrigins(e2eBuildSessionOptions()); !missing.isEmpty())
            GTEST_SKIP() << missing.toStdString();
    }

    void TearDown() override
    {
        // A thread started under a label no table declares could share its shown name with
        // another kind; the program says so as it names it, on whichever road a test takes.
        if (session) {
            const QStringList undeclared = session->programLinesHolding("a thread label no table declares");
            EXPECT_TRUE(undeclared.isEmpty()) << undeclared.join(QLatin1Char('\n')).toStdString();
        }
        if (HasFailure() && session) {
            std::fprintf(stdout, "e2e: FAILED; every log is kept in %s\n", qPrintable(session->keepLogs()));
            std::fflush(stdout);
        }
    }

    // The keyring's unlock prompts shown on the desktop, as window ids.
    QStringList unlockPromptWindows()
    {
        const DesktopToolRun found = session->desktop().xdotool({ QStringLiteral("search"), QStringLiteral("--onlyvisible"),
            QStringLiteral("--class"), QStringLiteral("gcr-prompter") });
        return QString::fromUtf8(found.standardOutput).split(u'\n', Qt::SkipEmptyParts);
    }
    // The unlock prompt `window` cancelled with Escape, as a person puts it away (the prompter
    // holds the keyboard while it is up); false while it stays.
    bool cancelUnlockPrompt(const QString& window)
    {
        return waitUntil([&] {
            session->desktop().xdotool({ QStringLiteral("windowactivate"), window });
            session->desktop().xdotool({ QStringLiteral("key"), QStringLiteral("Escape") });
            return unlockPromptWindows().isEmpty();
        }, "the unlock prompt cancelled");
    }

    // Every file in the session's vault, hidden ones too, as paths below it.
    QStringList vaultFiles() const
    {
        QStringList files;
        const QDir vault(session->vaultFolder());
        QDirIterator it(vault.path(), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext())
            files.append(vault.relativeFilePath(it.next()));
        files.sort();
        return files;
    }

    // The vault's files' texts, one after the other.
    QByteArray vaultText() const
    {
        QByteArray text;
        for (const QString& file : vaultFiles()) {
            QFile note(QDir(session->vaultFolder()).filePath(file));
            if (note.open(QIODevice::ReadOnly))
                text += note.readAll() + '\n';
        }
        return text;
    }

    // How many times a test whose subject is not the clock dictates while its deliveries are lost
    // to it. On a shared machine a busy spell of a minute and more can take the sanitizer build's
    // checks of the field past the commit lease (CI once lost five attempts in a row), so the
    // attempts are spread out.
    static constexpr int kAttemptsAgainstTheClock = 6;
    // How many of the test's waits (testing::testWaitDeadline) a dictation that is not about the
    // clock is dictated again while its deliveries are lost to it: a busy spell is
    // outlasted by time, not by a number of tries (the first of a run can take them all).
    static constexpr int kWaitsAgainstTheClock = 3;

    // Starts the terminal and waits until its window has the input focus (the window manager hands
    // it over on its own time), as a person's would before dictating or choosing a snippet there;
    // empty, else why not.
    QString startTerminalWithFocus(TerminalProgram& terminal)
    {
        if (!terminal.start())
            return terminal.errorText();
        DesktopWindows& windows = session->windows();
        if (!waitUntil([&] { return windows.isWithin(windows.inputFocus(), terminal.windowId()); },
                "the terminal's window has the input focus"))
            return QStringLiteral("the terminal's window never had the input focus");
        return {};
    }

    // Runs `dictateOnce` (the target prepared, one dictation) until its delivery is not lost to
    // the clock, as a user whose text waits in the panel would dictate again, for as long as
    // kWaitsAgainstTheClock waits last from the first. Empty on success,
    // with the receipt of the delivery that counted and how many dictations it took; else why
    // no delivery counted.
    QString dictateAgainstTheClock(
        const std::function<QString()>& dictateOnce, E2eDelivery needed, QJsonObject* counted, int* attempts = nullptr)
    {
        QString lost;
        const QDeadlineTimer deadline(venkal::testing::testWaitDeadline() * kWaitsAgainstTheClock);
        for (int attempt = 1;; ++attempt) {
            if (attempts)
                *attempts = attempt;
            const qsizetype receiptsBefore = e2eReceipts(session->venkal().output()).size();
            if (const QString dictated = dictateOnce(); !dictated.isEmpty())
                return dictated;
            if (!waitUntil([&] { return e2eReceipts(session->venkal().output()).size() > receiptsBefore; },
                    "the run's receipt"))
                return QStringLiteral("no delivery receipt");
            const QJsonObject receipt = e2eReceipts(session->venkal().output()).last();
            const QString compact = QString::fromUtf8(QJsonDocument(receipt).toJson(QJsonDocument::Compact));
            if (!e2eLostToTheClock(receipt, needed)) {
                *counted = receipt;
                return {};
            }
            lost = QStringLiteral("attempt %1 lost to the clock: receipt %2").arg(attempt).arg(compact);
            if (deadline.hasExpired())
                break;
            std::fprintf(stdout, "e2e: dictating again: %s\n", qPrintable(lost));
            std::fflush(stdout);
            // The next try starts once this one has left the screen; the deadline, not a pause
            // between tries, outlasts a busy spell.
            if (!waitUntil([&] { return !session->statusHudShown(); }, "the HUD gone"))
                return lost + QStringLiteral(" (its HUD stayed)");
        }
        return lost + QStringLiteral(" (dictated again for %1 s)").arg(
            qint64(venkal::testing::testWaitDeadline().count()) * kWaitsAgainstTheClock / 1000);
    }

    // One dictation of `words` into the target's `field`, which holds `before` with the caret
    // after its first six characters, the backend answering `answer`; the field then reads
    // `expected`. A delivery lost to a busy machine's clock is dictated again. Empty on success.
    QString dictateIntoTheTarget(const QString& field, const QString& words, const QString& answer, const QString& expected,
        const QString& before = {}, E2eDelivery needed = E2eDelivery::written)
    {
        if (!session->setBackendScenario(QStringLiteral("ok"), answer))
            return QStringLiteral("the backend did not take the answer");
        const SpokenClip clip = SpokenClip::make(words, session->logDirectory());
        if (!clip.error.isEmpty())
            return clip.error;
        TargetApp& target = session->target();
        const auto once = [&]() -> QString {
            if (!target.setText(field, before))
                return QStringLiteral("the field: ") + target.errorText();
            if (const QString focused = session->focusTarget(field); !focused.isEmpty())
                return focused;
            if (!target.command({ { "command", "select" }, { "field", field }, { "start", 6 }, { "length", 0 } }))
                return QStringLiteral("cannot place the caret: ") + target.errorText();
            return session->dictate(clip);
        };
        QJsonObject receipt;
        if (const QString failed = dictateAgainstTheClock(once, needed, &receipt); !failed.isEmpty())
            return failed;
        if (!target.waitForFieldText(field, expected))
            return QStringLiteral("the field never read \"%1\"").arg(expected);
        waitUntil([&] { return !session->statusHudShown(); }, "the HUD gone");
        return {};
    }

    // A person's mend of a dictation in the target's `field`: the word at `at` selected and
    // `typed` over it, the field then reading `mended`, and the focus moved to `next` once the
    // correction observer saw the field settle (two reads a moment apart agreeing: a move away
    // sooner drops an edit in progress). Empty on success.
    QString mendInTheTarget(const QString& field, qsizetype at, const QString& typed, const QString& mended, const QString& next)
    {
        TargetApp& target = session->target();
        if (!target.command({ { "command", "select" }, { "field", field }, { "start", at }, { "length", typed.size() } }))
            return QStringLiteral("cannot select: ") + target.errorText();
        const qsizetype typedFrom = session->venkal().output().size();
        if (!session->desktop().xdotool({ QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("60"), typed }).succeeded())
            return QStringLiteral("xdotool could not type");
        if (!target.waitForFieldText(field, mended))
            return QStringLiteral("the typed word never reached the field");
        if (!waitUntil([&] { return e2eFieldSettledWithACorrection(session->venkal().output().mid(typedFrom)); },
                "the correction observer sees the mended field settle"))
            return QStringLiteral("the mended field never settled for the correction observer; Venkal's log:\n")
                + QString::fromUtf8(session->venkal().output().mid(typedFrom).right(3000));
        if (!target.focus(next))
            return QStringLiteral("cannot focus the other field: ") + target.errorText();
        return {};
    }

    // Where the status panel painted its action titled `title` on the screen: the latest
    // "actions in the panel" line the program logged (the panel paints its actions, which the
    // accessibility bus does not reach) placed in the panel's window as the window manager
    // placed it; none while the panel shown last offers no such action or is not on the screen.
    std::optional<QPoint> statusPanelActionPlace(const QString& title) const
    {
        const QByteArray log = session->venkal().output();
        const qsizetype at = log.lastIndexOf("actions in the panel:");
        if (at < 0)
            return std::nullopt;
        const QString line = QString::fromUtf8(log.mid(at, log.indexOf('\n', at) - at));
        std::optional<QPoint> inPanel;
        static const QRegularExpression place(QStringLiteral("\"([^\"]*)\" at (-?\\d+),(-?\\d+)"));
        for (QRegularExpressionMatchIterator it = place.globalMatch(line); it.hasNext();) {
            const QRegularExpressionMatch match = it.next();
            if (match.captured(1) == title)
                inPanel = QPoint(match.captured(2).toInt(), match.captured(3).toInt());
        }
        if (!inPanel)
            return std::nullopt;
        for (const DesktopWindows::Placement& panel : session->windows().windowsWithRole("venkal-status-hud")) {
            if (panel.viewable)
                return panel.frame.topLeft() + *inPanel;
        }
        return std::nullopt;
    }

    // Whether the status panel's window stands where the program last placed it with its actions:
    // the window manager moves it there after the log is written, so until then a click at an
    // action's place meets whatever stood under it.
    bool statusPanelWhereItWasPlaced() const
    {
        const QByteArray log = session->venkal().output();
        const qsizetype at = log.lastIndexOf("actions in the panel:");
        if (at < 0)
            return false;
        static const QRegularExpression window(QStringLiteral("\\(the window at (-?\\d+),(-?\\d+) (\\d+)x(\\d+)\\)"));
        const QRegularExpressionMatch placed = window.match(QString::fromUtf8(log.mid(at, log.indexOf('\n', at) - at)));
        if (!placed.hasMatch())
            return false;
        const QRect where(placed.captured(1).toInt(), placed.captured(2).toInt(), placed.captured(3).toInt(), placed.captured(4).toInt());
        for (const DesktopWindows::Placement& panel : session->windows().windowsWithRole("venkal-status-hud")) {
            if (panel.viewable && panel.frame == where)
                return true;
        }
        return false;
    }

    // A click of the pointer on the status panel's action titled `title`, as a person answers
    // it; empty, else why not.
    QString clickStatusPanelAction(const QString& title)
    {
        std::optional<QPoint> at;
        if (!waitUntil([&] { return statusPanelWhereItWasPlaced() && (at = statusPanelActionPlace(title)).has_value(); },
                qPrintable(title)))
            return statusPanelActionPlace(title) ? QStringLiteral("the status panel offering \"%1\" never stood where it was placed").arg(title)
                      : QStringLiteral("the status panel offers no \"%1\" on the screen").arg(title);
        const DesktopToolRun clicked = session->desktop().xdotool({ QStringLiteral("mousemove"), QString::number(at->x()),
            QString::number(at->y()), QStringLiteral("click"), QStringLiteral("1") });
        return clicked.succeeded() ? QString() : clicked.description;
    }

    // Venkal's keyboard grab of Return (key code 36 on the test desktop), by its hotkeys log:
    // each grab and ungrab, and each press the grab took.
    static constexpr char kReturnGrab[] = "debug: grab keycode 36 ";
    static constexpr char kReturnUngrab[] = "debug: ungrab keycode 36 ";
    bool returnGrabbedSince(qsizetype from) const
    {
        const QByteArray output = session->venkal().output();
        const qsizetype grab = output.lastIndexOf(kReturnGrab);
        return grab >= from && grab > output.lastIndexOf(kReturnUngrab);
    }
    qsizetype returnsTakenByVenkal() const { return session->venkal().output().count("grabbed press keycode 36 "); }

    // `text` selected in the target and the Smart Actions panel opened over it with the built-in
    // assistant's shortcut (Shift and Super held together), its draft holding the selection.
    void openSmartActionsOver(const QString& text)
    {
        const QString selected = e2eSelectInTarget(*session, text);
        ASSERT_TRUE(selected.isEmpty()) << selected.toStdString();
        const qsizetype from = session->venkal().output().size();
        ASSERT_GE(session->pressKey(QStringLiteral("Super_L+Shift_L")), 0);
        ASSERT_TRUE(waitUntil([&] { return smartActionsDraftOpenedSince(from, true) >= 0; }, "the Smart Actions draft over the selection"))
            << session->venkal().output().right(4000).toStdString();
    }

    // Venkal ended by `signalNumber` within two seconds by its own way out (a normal exit, the
    // log saying it quits on that signal).
    void expectTheSignalEndsVenkalWithinTwoSeconds(int signalNumber)
    {
        const qsizetype logged = session->venkal().output().size();
        QElapsedTimer sinceTheSignal;
        sinceTheSignal.start();
        ASSERT_EQ(::kill(pid_t(session->venkal().pid()), signalNumber), 0);
        ASSERT_TRUE(waitUntil([&] { return !session->venkal().isRunning(); }, "Venkal's end after the signal"))
            << session->venkal().output().mid(logged).toStdString();
        EXPECT_LE(sinceTheSignal.elapsed(), 2000) << "the signal took " << sinceTheSignal.elapsed() << " ms to end the program";
        EXPECT_EQ(session->venkal().exitStatus(), QProcess::NormalExit) << "the way out was cut short";
        const QByteArray lastLines = session->venkal().output().mid(logged);
        EXPECT_TRUE(lastLines.contains("Quitting on signal " + QByteArray::number(signalNumber))) << lastLines.toStdString();
    }

    // Where in Venkal's log the Smart Actions draft opened after `from`, over a selection or over
    // none as `selected` says (its analytics line names both); -1 while it has not.
    qsizetype smartActionsDraftOpenedSince(qsizetype from, bool selected) const
    {
        const QByteArray log = session->venkal().output();
        const QByteArray present = selected ? QByteArrayLiteral("selection_present=true") : QByteArrayLiteral("selection_present=false");
        for (qsizetype at = log.indexOf("smart_translate_draft_open", from); at >= 0; at = log.indexOf("smart_translate_draft_open", at + 1)) {
            const qsizetype end = log.indexOf('\n', at);
            if (log.mid(at, end < 0 ? -1 : end - at).contains(present))
                return at;
        }
        return -1;
    }

    // The built-in Smart Actions assistant's shortcut (Shift and Super held together) opens the
    // draft over the selection; Return, the panel's grabbed submit key once the draft holds it,
    // runs the selected action. The panel grabs its keys again once the draft holds the
    // selection: Return is pressed once that grab is in place, and taken by it.
    void openAndSubmit()
    {
        const qsizetype from = session->venkal().output().size();
        ASSERT_GE(session->pressKey(QStringLiteral("Super_L+Shift_L")), 0);
        qsizetype opened = -1;
        ASSERT_TRUE(waitUntil([&] { return (opened = smartActionsDraftOpenedSince(from, true)) >= 0; },
            "the Smart Actions draft over the selection"))
            << session->venkal().output().right(4000).toStdString();
        ASSERT_TRUE(waitUntil([&] { return returnGrabbedSince(opened); }, "the panel's submit key grabbed over the draft"))
            << session->venkal().output().right(4000).toStdString();
        const qsizetype taken = returnsTakenByVenkal();
        ASSERT_GE(session->pressKey(QStringLiteral("Return")), 0);
        ASSERT_TRUE(waitUntil([&] { return returnsTakenByVenkal() > taken; }, "the Return taken by the panel"))
            << session->venkal().output().right(4000).toStdString();
    }

    std::unique_ptr<DictationSession> session;
};

// ATSPI_ROLE_LABEL: a card's title reads as the field it names.
constexpr quint32 kE2eLabelRole = 29;

// The same, driven through the desktop's accessibility bus as a screen reader drives it. Its
// members are public: steps of a long scenario kept in a file of their own drive the program
// through the test that runs them.
class E2eWindowTest : public E2eSessionTest {
public:
    using E2eSessionTest::session;

    // The session, and Venkal's objects on the accessibility bus; empty on success.
    QString start(DictationSession::Options options = e2eBuildSessionOptions())
    {
        session = std::make_unique<DictationSession>(std::move(options));
        if (const QString started = session->start(); !started.isEmpty())
            return started;
        tree = std::make_unique<AccessibleTree>(session->desktop());
        if (!tree->error().isEmpty())
            return tree->error();
        if (!waitUntil([&] { return (venkal = tree->application(session->venkal().pid())).has_value(); },
                "Venkal on the accessibility bus"))
            return QStringLiteral("Venkal never registered with the accessibility bus");
        return {};
    }

    // A task list of the session's as a libecal client of the test's own reads it.
    QList<EdsTaskListReader::Task> tasksOf(const QString& source)
    {
        EdsTaskListReader reader(session->desktop().dbusAddress());
        const std::optional<QList<EdsTaskListReader::Task>> read = reader.tasks(source);
        EXPECT_TRUE(read.has_value()) << reader.error().toStdString();
        return read.value_or(QList<EdsTaskListReader::Task> {});
    }

    // Venkal's objects again, after the session restarted it; empty on success.
    QString attachAccessibility()
    {
        venkal.reset();
        if (!waitUntil([&] { return (venkal = tree->application(session->venkal().pid())).has_value(); },
                "the restarted Venkal on the accessibility bus"))
            return QStringLiteral("the restarted Venkal never registered with the accessibility bus");
        return {};
    }

    // The first object named `name` under `root` that can be pressed, pressed (a checkable
    // one, a mode tab, is toggled).
    bool press(const AccessibleTree::Node& root, const std::function<bool(const QString&)>& named, const char* what)
    {
        return waitUntil(
            [&] {
                for (const AccessibleTree::Node& node : tree->findNamed(root, named)) {
                    if (tree->doAction(node, { QStringLiteral("Press"), QStringLiteral("Toggle") }))
                        return true;
                }
                return false;
            },
            what);
    }
    bool press(const AccessibleTree::Node& root, const QString& name)
    {
        return press(root, [&name](const QString& seen) { return seen == name; }, qPrintable(name));
    }

    using WheelSweep = E2eWheelSweep;
    void wheelPage(WheelSweep& sweep) { e2eWheelPage(session->desktop(), *tree, *venkal, sweep); }

    // The Smart Actions panel once each of `chips` was seen in it by name: a chip its strip does
    // not show is not on the bus, so while one is missing the strip is wheeled on, as a person
    // scrolls it to reach that chip (the chips need not show all at once). The panel is the
    // program's window, not its main one, whose strip turns.
    std::optional<AccessibleTree::Node> smartActionsPanelOffering(const QStringList& chips, const char* what)
    {
        std::optional<AccessibleTree::Node> panel;
        QStringList seen;
        WheelSweep sweep;
        const bool found = waitUntil(
            [&] {
                for (const AccessibleTree::Node& window : tree->children(*venkal)) {
                    if (tree->firstNamed(window, QStringLiteral("Mine")) || tree->firstNamed(window, QStringLiteral("Studio")))
                        continue;
                    for (const QString& chip : chips) {
                        if (!seen.contains(chip) && tree->firstNamed(window, chip).has_value())
                            seen << chip;
                    }
                    if (seen.size() == chips.size())
                        return (panel = window).has_value();
                    if (e2eWheelSmartActionsStrip(session->desktop(), *tree, window, sweep))
                        break;
                }
                return false;
            },
            what);
        if (!found)
            ADD_FAILURE() << what << ": seen " << (seen.isEmpty() ? QStringLiteral("none") : seen.join(QStringLiteral(", "))).toStdString() << " of "
                          << chips.join(QStringLiteral(", ")).toStdString();
        return found ? panel : std::nullopt;
    }

    // Presses the object named `entry` (a sidebar entry) until `opened` holds. A press can be
    // lost, on an entry the window replaced under it or a window not yet taking input: the entry
    // is pressed again while `opened` does not hold, which suits an entry that only chooses
    // (choosing again what is chosen changes nothing). With `sweep`, while nothing named `entry`
    // is there, the page is scrolled on by the wheel (wheelPage). What failed says what showed.
    ::testing::AssertionResult pressUntil(
        const QString& entry, const std::function<bool()>& opened, std::string_view what, WheelSweep* sweep = nullptr)
    {
        qsizetype entries = 0;
        int presses = 0;
        ::testing::AssertionResult done = waitUntil(
            [&] {
                if (opened())
                    return true;
                const QList<AccessibleTree::Node> found = tree->findNamed(*venkal, entry);
                entries = found.size();
                if (found.isEmpty() && sweep)
                    wheelPage(*sweep);
                for (const AccessibleTree::Node& node : found) {
                    if (tree->doAction(node, { QStringLiteral("Press"), QStringLiteral("Toggle") })) {
                        ++presses;
                        break;
                    }
                }
                return false;
            },
            what);
        if (!done)
            done << "\n" << entries << " objects named \"" << entry.toStdString() << "\", " << presses
                 << " presses taken; shown: " << shownTopLevels().toStdString() << "\nVenkal's log ends:\n"
                 << session->venkal().output().right(3000).toStdString();
        return done;
    }

    // Venkal's shown top-level objects by role and name.
    QString shownTopLevels()
    {
        // ATSPI_STATE_SHOWING
        constexpr quint64 showing = quint64(1) << 25;
        QStringList tops;
        for (const AccessibleTree::Node& top : tree->children(*venkal)) {
            if (tree->states(top) & showing)
                tops << QStringLiteral("role %1 \"%2\"").arg(tree->role(top)).arg(tree->name(top));
        }
        return tops.join(QStringLiteral(", "));
    }

    // The Dashboard's page in Venkal's window, pressed in its sidebar through the accessibility
    // bus, and its voice-command card counting `runs` ("1 run" and "2 runs" tell themselves
    // apart by the unit, which is the card's label of its own).
    bool dashboardCountsOneRun()
    {
        const bool opened = waitUntil(
            [&] {
                for (const AccessibleTree::Node& node : tree->findNamed(*venkal, QStringLiteral("Dashboard"))) {
                    if (tree->doAction(node, { QStringLiteral("Press") }))
                        return true;
                }
                return false;
            },
            "the Dashboard's entry in the sidebar");
        return opened
            && waitUntil([&] { return tree->firstNamed(*venkal, QStringLiteral("run")).has_value(); },
                "the Home page's voice-command card to count one run (\"1\" \"run\")");
    }

    // The account's workspace made heavy: a 48 MB member of its own (kept as read) goes into it
    // while Venkal is stopped, so that each write of it is still going a moment after a change
    // shows. The stored guest is taken first, so that every later start has the same account.
    // Venkal runs again on it once this returns; the workspace's path, or empty and why not.
    std::pair<QString, QString> startOnAHeavyWorkspace()
    {
        return startOnAHeavyDocument([this] { return session->storeDocumentPath(QStringLiteral("venkal.expression-workspace.v1")); }, {});
    }
    // The same for the defaults domain's document: the member goes among its values.
    std::pair<QString, QString> startOnAHeavyDefaultsDomain()
    {
        return startOnAHeavyDocument(
            [this] {
                const QString domain = InfoDictionary::main().bundleIdentifier().value_or(QStringLiteral("Venkal"));
                return session->desktop().environment().value(QStringLiteral("XDG_CONFIG_HOME")) + QLatin1Char('/') + domain
                    + QLatin1Char('/') + JsonUserDefaults::fileNameForDomain(domain) + QStringLiteral(".json");
            },
            QStringLiteral("values"));
    }
    // The same for the account's History, which must hold an entry: the member goes into its
    // newest entry, which keeps what it does not know as read.
    std::pair<QString, QString> startOnAHeavyHistory()
    {
        return startOnAHeavyDocument([this] { return session->storeDocumentPath(QStringLiteral("venkal.expression-history.v1")); }, {});
    }
    // The entries of `entries` up to `last`: a list's window exposes its first rows only, so a
    // sweep that takes away the first entry left each round compares those.
    static QStringList entriesUpTo(const QStringList& entries, const QString& last)
    {
        QStringList first;
        std::copy_if(entries.cbegin(), entries.cend(), std::back_inserter(first), [&](const QString& entry) { return entry <= last; });
        return first;
    }
    // The document at `path` as it reads now, if it reads whole: with the heavy member
    // startOnAHeavyDocument() gave it, at its top or inside `inside`; none else.
    static std::optional<QJsonObject> wholeHeavyDocument(const QString& path, const QString& inside = {})
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
        const QJsonObject document = QJsonDocument::fromJson(file.readAll()).object();
        if (!(inside.isEmpty() ? document : document.value(inside).toObject()).contains(QStringLiteral("heavyMemberOfALaterVersion")))
            return std::nullopt;
        return document;
    }
    // The document at `pathOf()` given the heavy member, at its top or inside the object `inside`
    // (a list's: inside its first entry).
    std::pair<QString, QString> startOnAHeavyDocument(const std::function<QString()>& pathOf, const QString& inside)
    {
        if (const QString restarted = session->restartOnStoredGuest(); !restarted.isEmpty())
            return { {}, restarted };
        const QString path = pathOf();
        if (!session->killVenkal())
            return { {}, QStringLiteral("Venkal was not killed") };
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return { {}, QStringLiteral("no document at ") + path };
        const QJsonDocument read = QJsonDocument::fromJson(file.readAll());
        QJsonObject document = read.object();
        file.close();
        const QString heavy(48 * 1024 * 1024, QLatin1Char('x'));
        const QString member = QStringLiteral("heavyMemberOfALaterVersion");
        QByteArray written;
        if (read.isArray()) {
            QJsonArray entries = read.array();
            if (entries.isEmpty())
                return { {}, QStringLiteral("no entry in the list at ") + path };
            QJsonObject first = entries.first().toObject();
            first.insert(member, heavy);
            entries.replace(0, first);
            written = QJsonDocument(entries).toJson(QJsonDocument::Compact);
        } else if (inside.isEmpty()) {
            document.insert(member, heavy);
        } else {
            QJsonObject values = document.value(inside).toObject();
            values.insert(member, heavy);
            document.insert(inside, values);
        }
        if (written.isEmpty())
            written = QJsonDocument(document).toJson(QJsonDocument::Compact);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(written) <= 0)
            return { {}, QStringLiteral("the document could not be written: ") + path };
        file.close();
        if (const QString restarted = session->restartVenkal(); !restarted.isEmpty())
            return { {}, restarted };
        if (const QString attached = attachAccessibility(); !attached.isEmpty())
            return { {}, attached };
        return { path, {} };
    }

    // A moment of a kill sweep: none is the moment the window shows the change, else that many
    // milliseconds after the action.
    using KillMoment = std::optional<int>;
    // The moments each store's sweep kills at. A run of the suite takes three: as the change
    // shows, at once after the action, and 250 ms after it. VENKAL_E2E_KILL_SWEEP names others:
    // "full" for every 50 ms from 0 to 1,000, or a list of milliseconds ("0,100,500").
    static QList<KillMoment> killSweepMoments()
    {
        const QString asked = qEnvironmentVariable("VENKAL_E2E_KILL_SWEEP").trimmed();
        QList<KillMoment> moments { std::nullopt };
        if (asked == QLatin1String("full")) {
            for (int after = 0; after <= 1000; after += 50)
                moments.append(after);
            return moments;
        }
        for (const QString& listed : asked.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            bool read = false;
            const int after = listed.trimmed().toInt(&read);
            if (read && after >= 0)
                moments.append(after);
        }
        if (moments.size() == 1)
            moments += { 0, 250 };
        return moments;
    }
    // The accounts each store's sweep runs for, a stored guest and a signed-in one: `options`
    // for the one, and its name for a trace.
    static DictationSession::Options sweptAccount(
        bool signedIn, DictationSession::Options options = e2eBuildSessionOptions(), const QString& uid = QStringLiteral("person-1"))
    {
        if (signedIn)
            options.signedInAccount = DictationSession::Options::SignedInAccount { uid };
        return options;
    }
    static const char* describeSweptAccount(bool signedIn) { return signedIn ? "a signed-in account" : "a stored guest"; }
    // The end of one account's rounds: their logs kept when a round failed (the test's own end
    // keeps only the last account's), and the session ended.
    void endSweptAccount(bool signedIn)
    {
        if (HasFailure() && session) {
            std::fprintf(stdout, "e2e: FAILED; every log of %s is kept in %s\n", describeSweptAccount(signedIn),
                qPrintable(session->keepLogs()));
            std::fflush(stdout);
        }
        tree.reset();
        session.reset();
    }
    // A sweep's account started, as sweptAccount() gives it, and Venkal on it again once
    // `heavyOn` (startOnAHeavyWorkspace() or its kind) made the store heavy: its path, or empty
    // and why not.
    std::pair<QString, QString> startSweptOnAHeavyDocument(bool signedIn, std::pair<QString, QString> (E2eWindowTest::*heavyOn)())
    {
        if (const QString started = start(sweptAccount(signedIn)); !started.isEmpty())
            return { {}, started };
        return (this->*heavyOn)();
    }
    static std::string describeKillMoment(KillMoment moment)
    {
        return moment ? "killed " + std::to_string(*moment) + " ms after the action" : "killed as the change shows";
    }

    // Venkal killed (SIGKILL) at `moment`, counted from `sinceTheAction`; `shownBeforeTheKill`
    // says whether `shown`, asking the window over the accessibility bus, answered that the change
    // showed before the kill was sent. A timed kill comes from a thread of its own at its moment, so
    // that an asking of the window which takes long never holds it back; an asking still going
    // when it comes does not count. Where the kill lands in the program's work is not known, nor
    // need be: a sweep asserts what holds wherever it landed.
    ::testing::AssertionResult killAtMoment(
        KillMoment moment, const QElapsedTimer& sinceTheAction, const std::function<bool()>& shown, bool& shownBeforeTheKill)
    {
        shownBeforeTheKill = false;
        qint64 sentAt = 0;
        if (!moment) {
            if (!waitUntil(shown, "the change shown in the window"))
                return ::testing::AssertionFailure() << "the change never showed in the window";
            shownBeforeTheKill = true;
            sentAt = sinceTheAction.elapsed();
        } else {
            const pid_t pid = pid_t(session->venkal().pid());
            std::atomic<bool> killing = false;
            std::thread killer([&, at = std::chrono::steady_clock::now()
                                       + std::chrono::milliseconds(std::max<qint64>(0, *moment - sinceTheAction.elapsed()))] {
                std::this_thread::sleep_until(at);
                killing = true;
                ::kill(pid, SIGKILL);
            });
            while (!killing) {
                const bool showing = shown();
                if (!killing)
                    shownBeforeTheKill = showing;
            }
            killer.join();
            sentAt = sinceTheAction.elapsed();
        }
        if (!session->killVenkal())
            return ::testing::AssertionFailure() << "Venkal was not killed";
        std::fprintf(stdout, "e2e: %s (ended by %lld ms), the change %s before it\n", describeKillMoment(moment).c_str(),
            static_cast<long long>(sentAt), shownBeforeTheKill ? "shown" : "not yet shown");
        std::fflush(stdout);
        return ::testing::AssertionSuccess();
    }

    // Venkal's top-level object (a window, a sheet) holding an object named `landmark`.
    std::optional<AccessibleTree::Node> windowWith(const QString& landmark)
    {
        for (const AccessibleTree::Node& window : tree->children(*venkal)) {
            if (tree->firstNamed(window, landmark).has_value())
                return window;
        }
        return std::nullopt;
    }
    std::optional<AccessibleTree::Node> waitForWindowWith(const QString& landmark)
    {
        std::optional<AccessibleTree::Node> found;
        waitUntil([&] { return (found = windowWith(landmark)).has_value(); }, qPrintable(landmark));
        return found;
    }

    // The object of the panel with a Cancel (the voice-command preview; `cancel` as the
    // interface's language names it) that holds the keyboard, as assistive technology sees it
    // (the "focused" state): its node and name; none while nothing of the panel has it.
    std::optional<std::pair<AccessibleTree::Node, QString>> panelFocus(const QString& cancel = QStringLiteral("Cancel"))
    {
        constexpr quint64 focusedState = quint64(1) << 12;
        const std::optional<AccessibleTree::Node> panel = windowWith(cancel);
        if (!panel)
            return std::nullopt;
        for (const AccessibleTree::Node& node : tree->findNamed(*panel, [](const QString&) { return true; })) {
            if (tree->states(node) & focusedState)
                return std::pair { node, tree->name(node) };
        }
        return std::nullopt;
    }

    // Tab, as often as it takes, each press awaited until the keyboard moved on, until the
    // object holding it is the one `matches` knows by its name and description; the walk printed
    // as an "e2e: " line. Fails once the walk came round to where it began without meeting it.
    // `cancel` as panelFocus's.
    void tabUntilFocused(const std::function<bool(const QString& name, const QString& description)>& matches, const char* what,
        const QString& cancel = QStringLiteral("Cancel"))
    {
        std::optional<std::pair<AccessibleTree::Node, QString>> focus;
        ASSERT_TRUE(waitUntil([&] { return (focus = panelFocus(cancel)).has_value(); }, "an object of the panel to hold the keyboard"));
        const QString began = focus->first.path;
        QStringList walked;
        while (!matches(focus->second, tree->description(focus->first))) {
            ASSERT_TRUE(walked.isEmpty() || focus->first.path != began)
                << "no " << what << " in the walk: " << walked.join(QStringLiteral(" > ")).toStdString();
            walked.append(focus->second);
            const QString left = focus->first.path;
            ASSERT_GE(session->pressKey(QStringLiteral("Tab")), 0);
            ASSERT_TRUE(waitUntil([&] { return (focus = panelFocus(cancel)).has_value() && focus->first.path != left; },
                "Tab to move the keyboard on"))
                << "it stays on \"" << walked.last().toStdString() << "\"";
        }
        std::fprintf(stdout, "e2e: Tab to %s: %s\n", what, qPrintable((walked << focus->second).join(QStringLiteral(" > "))));
        std::fflush(stdout);
    }

    // A click of the pointer, as a person's, in the middle of the first object under `root`
    // whose name `matches` and that is not a label naming another, once it holds still (a
    // part of a window that slides in moves under the pointer); `clicked` gets that object.
    void clickOn(const AccessibleTree::Node& root, const std::function<bool(const QString&)>& matches, const char* what,
        std::optional<AccessibleTree::Node>* clicked = nullptr)
    {
        std::optional<QRect> place;
        std::optional<QRect> earlier;
        QElapsedTimer since;
        ASSERT_TRUE(waitUntil(
            [&] {
                for (const AccessibleTree::Node& node : tree->findNamed(root, matches)) {
                    if (tree->role(node) == kE2eLabelRole || !(place = tree->extents(node)) || place->isEmpty())
                        continue;
                    if (place != earlier) {
                        earlier = place;
                        since.start();
                        return false;
                    }
                    if (clicked)
                        *clicked = node;
                    // Where it was a frame and more ago.
                    return since.elapsed() >= 50;
                }
                return false;
            },
            what));
        // A move with --sync waits for the pointer to leave where it is, forever when it is
        // there already (xdotool before 2024): the pointer that rests on the place is not moved.
        const QPoint target = place->center();
        const DesktopToolRun where = session->desktop().xdotool({ QStringLiteral("getmouselocation"), QStringLiteral("--shell") });
        ASSERT_TRUE(where.succeeded()) << where.description.toStdString();
        const QString at = QString::fromUtf8(where.standardOutput);
        if (!at.contains(QStringLiteral("X=%1\n").arg(target.x())) || !at.contains(QStringLiteral("Y=%1\n").arg(target.y()))) {
            DesktopToolRun moved = session->desktop().xdotool(
                { QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(target.x()), QString::number(target.y()) });
            ASSERT_TRUE(moved.succeeded()) << moved.description.toStdString();
        }
        ASSERT_TRUE(session->desktop().xdotool({ QStringLiteral("click"), QStringLiteral("1") }).succeeded());
    }

    // A click into the field named `name` under `sheet` (not a label naming it), then `text`
    // typed, and the field showing it when it shows its text on the bus (a field of the
    // program's own look shows none).
    void typeInto(const AccessibleTree::Node& sheet, const QString& name, const QString& text)
    {
        std::optional<AccessibleTree::Node> field;
        ASSERT_NO_FATAL_FAILURE(clickOn(sheet, [&name](const QString& seen) { return seen == name; }, qPrintable(name), &field));
        ASSERT_TRUE(session->desktop().xdotool({ QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("40"), text }).succeeded());
        ASSERT_TRUE(waitUntil([&] { return tree->text(*field).value_or(text).contains(text); }, qPrintable(name + QStringLiteral(" typed into"))))
            << "the field reads \"" << tree->text(*field).value_or(QStringLiteral("(no text)")).toStdString() << "\"";
    }

    // The names of the objects under `root` in order, for a failure's message.
    std::string describedNames(const AccessibleTree::Node& root)
    {
        QStringList names;
        for (const AccessibleTree::Node& node : tree->findNamed(root, [](const QString& name) { return !name.isEmpty(); }, 1500))
            names.append(tree->name(node).replace(QLatin1Char('\n'), QStringLiteral(" / ")));
        return QStringLiteral("it shows: %1").arg(names.join(QStringLiteral(" | "))).toStdString();
    }

    // The open menu a control opened, as a screen reader reaches it: a child of the control named
    // as the control is (a popup window is no window of the program's on the bus); none while shut.
    std::optional<AccessibleTree::Node> menuUnder(const AccessibleTree::Node& control)
    {
        constexpr quint32 menuRole = 33;  // ATSPI_ROLE_MENU
        constexpr quint32 popupMenuRole = 41;  // ATSPI_ROLE_POPUP_MENU
        const QString name = tree->name(control);
        for (const AccessibleTree::Node& child : tree->children(control)) {
            const quint32 role = tree->role(child);
            if ((role == menuRole || role == popupMenuRole) && tree->name(child) == name)
                return child;
        }
        return std::nullopt;
    }

    // The open `menu` placed under `control` (its top within 24 px of the control's bottom, as the
    // bus gives their extents), then Escape pressed: `shut` holds once it is gone.
    void expectMenuUnderClosedByEscape(const AccessibleTree::Node& menu, const AccessibleTree::Node& control, const std::function<bool()>& shut)
    {
        const std::optional<QRect> placed = tree->extents(menu);
        const std::optional<QRect> at = tree->extents(control);
        ASSERT_TRUE(placed && at);
        EXPECT_GE(placed->top(), at->bottom() - 1) << "the menu is not under its button";
        EXPECT_LE(placed->top(), at->bottom() + 24) << "the menu is not under its button";
        ASSERT_GE(session->pressKey(QStringLiteral("Escape")), 0);
        EXPECT_TRUE(waitUntil(shut, "the closed menu gone from under its button"));
    }

    // The object named `title` that holds an object named `control`: a card by its title, say.
    std::optional<AccessibleTree::Node> cardHolding(const QString& title, const QString& control)
    {
        for (const AccessibleTree::Node& node : tree->findNamed(*venkal, title)) {
            if (tree->firstNamed(node, control).has_value())
                return node;
        }
        return std::nullopt;
    }

    // Venkal's main window in front (its menus pop up only in the active window), then the
    // Studio's entry of the sidebar until its Discover shows.
    bool openStudio()
    {
        if (const QString activated = session->activateVenkalWindow(); !activated.isEmpty()) {
            std::fprintf(stdout, "e2e: %s\n", qPrintable(activated));
            return false;
        }
        return press(*venkal, QStringLiteral("Studio"))
            && waitUntil([&] { return tree->firstNamed(*venkal, QStringLiteral("Discover")).has_value(); }, "the Studio page");
    }

    // A sheet, a modal window over Venkal's main one, has the keyboard: the window manager
    // gives it to a new modal window of the active one. Empty, else why not.
    QString sheetHasTheKeyboard()
    {
        QString why;
        const std::optional<quint64> main = session->venkalWindow(why);
        if (!main)
            return why;
        if (!waitUntil(
                [&] {
                    const quint32 focus = session->windows().inputFocus();
                    return focus > 1 && !session->windows().isWithin(focus, quint32(*main));
                },
                "the sheet with the input focus"))
            return QStringLiteral("the input focus stayed in Venkal's main window");
        return {};
    }

    // Where the X input focus is, for a failure's message: keys pressed there go to that window.
    std::string inputFocusNow()
    {
        const quint32 focus = session->windows().inputFocus();
        QString why;
        const std::optional<quint64> main = session->venkalWindow(why);
        if (!main)
            return why.toStdString();
        return QStringLiteral("the input focus is on window 0x%1%2")
            .arg(focus, 0, 16)
            .arg(session->windows().isWithin(focus, quint32(*main)) ? QStringLiteral(", in Venkal's main window (behind the sheet)")
                                                          : QString())
            .toStdString();
    }

    // An assistant editor's shortcut recorder records `keys` as a person presses them.
    void recordShortcut(const AccessibleTree::Node& sheet, const QString& keys)
    {
        ASSERT_TRUE(press(
            sheet, [](const QString& name) { return name == QLatin1String("Record") || name == QLatin1String("Re-record"); },
            "the shortcut recorder"));
        ASSERT_TRUE(waitUntil([&] { return tree->firstNamed(sheet, QStringLiteral("Press shortcut...")).has_value(); },
            "the recorder listening"));
        // The chord goes where the X input focus is: the sheet, as a person's keys would.
        const QString keyboard = sheetHasTheKeyboard();
        ASSERT_TRUE(keyboard.isEmpty()) << keyboard.toStdString();
        ASSERT_GE(session->pressKey(keys), 0);
        ASSERT_TRUE(waitUntil([&] { return tree->firstNamed(sheet, QStringLiteral("Re-record")).has_value(); }, "the chord recorded"))
            << inputFocusNow() << "\n" << session->venkal().output().right(3000).toStdString();
    }

    // The Save of the sheet holding `landmark`, and the sheet gone.
    void saveSheet(const QString& landmark)
    {
        const std::optional<AccessibleTree::Node> sheet = windowWith(landmark);
        ASSERT_TRUE(sheet);
        ASSERT_TRUE(press(*sheet, QStringLiteral("Save")));
        ASSERT_TRUE(waitUntil([&] { return !windowWith(landmark).has_value(); }, "the sheet closed"))
            << session->venkal().output().right(3000).toStdString();
    }

    // The App Connections sheet's own window, titled so.
    std::optional<AccessibleTree::Node> appConnectionsWindow()
    {
        for (const AccessibleTree::Node& window : tree->children(*venkal)) {
            if (tree->name(window) == QLatin1String("App Connections"))
                return window;
        }
        return std::nullopt;
    }

    // The name of the app's row in the App Connections sheet ("Tasks\nConfigured"), once it is listed.
    std::optional<QString> appConnectionRow(const AccessibleTree::Node& sheet, const QString& app)
    {
        for (const AccessibleTree::Node& node :
            tree->findNamed(sheet, [&](const QString& name) { return name.startsWith(app + QLatin1Char('\n')); }))
            return tree->name(node);
        return std::nullopt;
    }

    // The App Connections sheet: the Studio page from the sidebar, then its App Connections
    // card's Manage; the sheet's own window once it lists its apps.
    std::optional<AccessibleTree::Node> openAppConnections()
    {
        if (!press(*venkal, QStringLiteral("Studio")) || !press(*venkal, QStringLiteral("Manage, App Connections"))) {
            std::fprintf(stdout, "e2e: no App Connections card to press\n");
            return std::nullopt;
        }
        std::optional<AccessibleTree::Node> sheet;
        if (!waitUntil([&] { return (sheet = appConnectionsWindow()) && appConnectionRow(*sheet, QStringLiteral("Obsidian")); },
                "the App Connections sheet")) {
            QStringList windows;
            for (const AccessibleTree::Node& window : tree->children(*venkal))
                windows.append(QStringLiteral("[%1: %2]").arg(tree->name(window), QString::fromStdString(describedNames(window)).left(2000)));
            std::fprintf(stdout, "e2e: no sheet listing Obsidian; Venkal's windows: %s\n", qPrintable(windows.join(QStringLiteral(" | "))));
            return std::nullopt;
        }
        return sheet;
    }

    // The app chosen in the App Connections sheet's list, and its editor's title showing it.
    void chooseAppConnection(const AccessibleTree::Node& sheet, const QString& app)
    {
        // The rows are checkable: a screen reader checks one, which chooses it.
        ASSERT_TRUE(press(sheet, [&](const QString& name) { return name.startsWith(app + QLatin1Char('\n')); }, qPrintable(app)));
        ASSERT_TRUE(waitUntil([&] { return tree->firstNamed(sheet, app).has_value(); }, qPrintable(app + QStringLiteral(" in the editor's title"))))
            << describedNames(sheet);
    }

    // Connect on the chosen app, once its editor holds what it needs: its connector of `kind`
    // stored, and the editor then offering to save the connection.
    void connectChosenApp(const AccessibleTree::Node& sheet, const QString& kind)
    {
        ASSERT_TRUE(press(sheet, QStringLiteral("Connect")));
        ASSERT_TRUE(waitUntil(
            [&] {
                const QJsonArray stored = session->storedConnectors();
                return std::any_of(stored.begin(), stored.end(),
                    [&](const QJsonValue& value) { return value.toObject().value(QStringLiteral("kind")).toString() == kind; });
            },
            qPrintable(kind + QStringLiteral(" stored"))))
            << describedNames(sheet);
        ASSERT_TRUE(waitUntil([&] { return tree->firstNamed(sheet, QStringLiteral("Save connection")).has_value(); }, "the saved editor"));
    }

    // Test on the chosen app's saved connection, and its result line.
    void testAppConnection(const AccessibleTree::Node& sheet, const QString& app)
    {
        ASSERT_TRUE(press(sheet, QStringLiteral("Test connection")));
        ASSERT_TRUE(waitUntil([&] { return tree->firstNamed(sheet, QStringLiteral("Connection successful")).has_value(); },
            qPrintable(QStringLiteral("\"Connection successful\" for %1").arg(app))))
            << describedNames(sheet) << "\n"
            << session->venkal().output().right(3000).toStdString();
        std::fprintf(stdout, "e2e: %s tested: \"Connection successful\", its row \"%s\"\n", qPrintable(app),
            qPrintable(appConnectionRow(sheet, app).value_or(QStringLiteral("(no row)")).replace(QLatin1Char('\n'), QStringLiteral(" / "))));
        std::fflush(stdout);
    }


    // Venkal on `options` with the official action added from Discover and selected in the draft,
    // once this run's catalog lists it (the action is offered only then).
    void startWithOfficialAction(const QString& id, const QString& title, const QString& symbol,
        DictationSession::Options options = e2eBuildSessionOptions())
    {
        options.officialActions.append({ id, title, symbol });
        options.contentActionConfiguration = QJsonObject { { QStringLiteral("lastUsedActionID"), id } };
        const QString started = start(options);
        ASSERT_TRUE(started.isEmpty()) << started.toStdString();
        ASSERT_TRUE(waitUntil([&] { return session->venkal().output().contains("official_catalog_refreshed"); },
            "the official catalog fetched at start-up"))
            << session->venkal().output().right(4000).toStdString();
    }

    std::unique_ptr<AccessibleTree> tree;
    std::optional<AccessibleTree::Node> venkal;
};

} // namespace venkal::testing
