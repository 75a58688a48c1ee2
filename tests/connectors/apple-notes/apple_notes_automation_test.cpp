// The notes executor's machine and the automation's read-back schedule, over scripted answers.

#include "app/localization/interface_language.h"
#include "connectors/apple-notes/apple_notes_automation.h"
#include "connectors/apple-notes/apple_notes_script_executor.h"
#include "tests/support/runner/test_wait.h"

#include <QLoggingCategory>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>

#include <gtest/gtest.h>

namespace venkal {
namespace {

using testing::resultOf;
using NotesAnswer = Result<QStringList, ConnectorFailure>;

QString messageOf(const ConnectorFailure& failure)
{
    const auto* error = failure.as<MCPClientManagerError>();
    return error ? error->text() : QString();
}

bool isCase(const ConnectorFailure& failure, MCPClientManagerError::Case errorCase)
{
    const auto* error = failure.as<MCPClientManagerError>();
    return error && error->errorCase() == errorCase;
}

// --- The executor ----------------------------------------------------------------------------

TEST(AppleNotesScriptExecutor, WrapsTheScriptInABoundedTimeOut)
{
    EXPECT_EQ(SystemAppleNotesScriptExecutor::wrapped(QStringLiteral("x"), 15), QStringLiteral("with timeout of 15 seconds\nx\nend timeout"));
    EXPECT_EQ(SystemAppleNotesScriptExecutor::wrapped(QStringLiteral("x"), 0), QStringLiteral("with timeout of 1 seconds\nx\nend timeout"));
    EXPECT_EQ(SystemAppleNotesScriptExecutor::wrapped(QStringLiteral("x"), 90), QStringLiteral("with timeout of 60 seconds\nx\nend timeout"));
}

TEST(AppleNotesScriptExecutor, EvaluationMapsErrorsCountsAndEmptyValues)
{
    const QSet<int> allowed { 0, 3, 4 };
    const struct {
        const char* name;
        AppleNotesScriptOutcome outcome;
        int expected;
        std::optional<QString> message; // none: success
        bool denied = false;
    } cases[] = {
        { "not compiled", AppleNotesScriptNotCompiled {}, 5, QStringLiteral("Unable to prepare Apple Notes automation.") },
        { "-27001", AppleNotesScriptError { -27001, QStringLiteral("x") }, 5, QString(), true },
        { "script error", AppleNotesScriptError { -1728, QStringLiteral("Gnote failed.") }, 5, QStringLiteral("Gnote failed.") },
        { "error without message", AppleNotesScriptError { -2700, QString() }, 5,
            QStringLiteral("{NSAppleScriptErrorNumber = -2700;}") },
        { "three of four", QStringList { QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c") }, 4,
            QStringLiteral("Apple Notes returned incomplete readback evidence.") },
        { "allowed empties", QStringList { QString(), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("  "), QString() }, 5,
            std::nullopt },
        { "required empty", QStringList { QStringLiteral("a"), QStringLiteral(" \n"), QStringLiteral("c"), QString(), QString() }, 5,
            QStringLiteral("Apple Notes returned empty readback evidence.") },
    };
    for (const auto& c : cases) {
        const NotesAnswer answer = SystemAppleNotesScriptExecutor::evaluation(
            [&c](const QString&) { return c.outcome; }, QStringLiteral("s"), c.expected, allowed);
        if (!c.message) {
            ASSERT_TRUE(answer.hasValue()) << c.name;
            EXPECT_EQ(answer->at(3), QStringLiteral("  ")) << c.name;
        } else if (c.denied) {
            ASSERT_FALSE(answer.hasValue()) << c.name;
            EXPECT_TRUE(isCase(answer.error(), MCPClientManagerError::Case::localNotesAutomationDenied)) << c.name;
        } else {
            ASSERT_FALSE(answer.hasValue()) << c.name;
            EXPECT_TRUE(isCase(answer.error(), MCPClientManagerError::Case::invalidResponse)) << c.name;
            EXPECT_EQ(messageOf(answer.error()), *c.message) << c.name;
        }
    }
}

// A store that does not answer within the call's time-out (stopped, stuck) is told as that, in
// the person's words, never as an unreadable answer.
TEST(AppleNotesScriptExecutor, AStoreThatDoesNotAnswerInTimeIsToldSo)
{
    const NotesAnswer answer = SystemAppleNotesScriptExecutor::evaluation(
        [](const QString&) { return AppleNotesScriptOutcome(AppleNotesScriptError { -1712, QStringLiteral("Gnote timed out.") }); },
        QStringLiteral("s"), 3, {});
    ASSERT_FALSE(answer.hasValue());
    ASSERT_TRUE(isCase(answer.error(), MCPClientManagerError::Case::appDidNotAnswer));
    EXPECT_EQ(answer.error().as<MCPClientManagerError>()->message(InterfaceLanguage::english),
        QStringLiteral("Gnote did not answer in time. Check that it is running and responding, then try again."));
    EXPECT_FALSE(answer.error().as<MCPClientManagerError>()->message(InterfaceLanguage::japanese).contains(QStringLiteral("{0}")));
}

// A runner that holds each script until the test lets it go.
struct HeldRunner {
    std::mutex lock;
    std::condition_variable changed;
    QStringList ran;
    int released = 0;

    AppleNotesScriptRunner runner()
    {
        return [this](const QString& script) -> AppleNotesScriptOutcome {
            std::unique_lock guard(lock);
            ran.append(script);
            changed.notify_all();
            const int mine = int(ran.size());
            changed.wait(guard, [&] { return released >= mine; });
            return QStringList { QStringLiteral("ran"), QStringLiteral("ok"), QStringLiteral("ok") };
        };
    }
    bool waitForRuns(int count)
    {
        std::unique_lock guard(lock);
        return changed.wait_for(guard, std::chrono::seconds(10), [&] { return ran.size() >= count; });
    }
    void releaseAll()
    {
        std::lock_guard guard(lock);
        released = 1000;
        changed.notify_all();
    }
};

TEST(AppleNotesScriptExecutor, CancelWhileQueuedNeverRunsAndCancelWhileRunningChangesNothing)
{
    HeldRunner held;
    SystemAppleNotesScriptExecutor executor(held.runner());
    CancellationToken first;
    CancellationToken second;
    auto running = executor.executeListScript(QStringLiteral("first"), 3, {}, 5, first);
    ASSERT_TRUE(held.waitForRuns(1));
    auto queued = executor.executeListScript(QStringLiteral("second"), 3, {}, 5, second);
    second.cancel();
    first.cancel();
    const NotesAnswer queuedAnswer = resultOf(std::move(queued));
    ASSERT_FALSE(queuedAnswer.hasValue());
    EXPECT_TRUE(queuedAnswer.error().as<ConnectorCancelled>());
    held.releaseAll();
    const NotesAnswer runningAnswer = resultOf(std::move(running));
    ASSERT_TRUE(runningAnswer.hasValue());
    EXPECT_EQ(runningAnswer->at(0), QStringLiteral("ran"));
    // The queue runs on; the cancelled script never reached the runner.
    CancellationToken third;
    ASSERT_TRUE(resultOf(executor.executeListScript(QStringLiteral("third"), 3, {}, 5, third)).hasValue());
    std::lock_guard guard(held.lock);
    ASSERT_EQ(held.ran.size(), 2);
    EXPECT_TRUE(held.ran.at(1).contains(QStringLiteral("third")));
    EXPECT_EQ(held.ran.at(0), QStringLiteral("with timeout of 5 seconds\nfirst\nend timeout"));
}

TEST(AppleNotesScriptExecutor, ACancelledTaskSchedulesNothing)
{
    int enqueued = 0;
    SystemAppleNotesScriptExecutor executor({}, {}, [&enqueued](std::function<void()>) { ++enqueued; });
    CancellationToken cancelled;
    cancelled.cancel();
    const NotesAnswer answer = resultOf(executor.executeListScript(QStringLiteral("x"), 1, {}, 5, cancelled));
    ASSERT_FALSE(answer.hasValue());
    EXPECT_TRUE(answer.error().as<ConnectorCancelled>());
    EXPECT_EQ(enqueued, 0);
}

// --- The automation ------------------------------------------------------------------------------

// Answers each script kind from its own queue and records what it was asked.
class ScriptedNotes final : public AppleNotesScriptExecuting {
public:
    std::deque<NotesAnswer> destinations;
    std::deque<NotesAnswer> creates;
    std::deque<NotesAnswer> reads;
    QList<double> readTimeouts;
    int createCalls = 0;
    std::function<void()> duringCreate;

    QCoro::Task<NotesAnswer> executeListScript(QString script, int, QSet<int>, double timeoutSeconds, CancellationToken cancellation) override
    {
        if (cancellation.isCancelled())
            co_return Unexpected { ConnectorFailure(ConnectorCancelled {}) };
        std::deque<NotesAnswer>* queue = &reads;
        if (script.contains(QStringLiteral("default account")))
            queue = &destinations;
        else if (script.contains(QStringLiteral("make new note"))) {
            queue = &creates;
            ++createCalls;
            if (duringCreate)
                duringCreate();
        } else
            readTimeouts.append(timeoutSeconds);
        if (queue->empty())
            co_return Unexpected { ConnectorFailure(MCPClientManagerError::invalidResponse(QStringLiteral("no answer scripted"))) };
        NotesAnswer answer = queue->front();
        if (queue->size() > 1)
            queue->pop_front();
        co_return answer;
    }
};

struct Schedule {
    double clock = 0;
    double perRead = 0;
    std::shared_ptr<ScriptedNotes> notes = std::make_shared<ScriptedNotes>();

    SystemAppleNotesAutomation automation()
    {
        SystemAppleNotesAutomation::Options options;
        options.now = [this] { return clock; };
        options.sleep = [this](std::uint64_t nanoseconds, CancellationToken cancellation) -> QCoro::Task<bool> {
            clock += double(nanoseconds) / 1e9;
            co_return !cancellation.isCancelled();
        };
        return SystemAppleNotesAutomation(notes, options);
    }
};

const AppleNotesDestination kDestination { QStringLiteral("gnote"), QStringLiteral("Gnote"), QStringLiteral("gnote-unfiled"),
    QStringLiteral("Unfiled Notes") };

QStringList readValues(const QString& id, const QString& text)
{
    return { id, kDestination.accountID, kDestination.folderID, QStringLiteral("T"), text };
}

struct CapturedLog {
    static inline QStringList lines;
    QtMessageHandler previous;
    CapturedLog()
    {
        lines.clear();
        QLoggingCategory::setFilterRules(QStringLiteral("venkal.VozudiRidiNotes.info=true"));
        previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext& context, const QString& message) {
            if (QByteArray(context.category) == "venkal.VozudiRidiNotes")
                lines.append(message);
        });
    }
    ~CapturedLog()
    {
        qInstallMessageHandler(previous);
        QLoggingCategory::setFilterRules(QString());
    }
};

TEST(AppleNotesAutomation, StaleThenFinalIsProvedAtTheThirdAttempt)
{
    CapturedLog log;
    Schedule schedule;
    const auto document = AppleNotesCanonicalDocument::make(QStringLiteral("T"), QStringLiteral("final body")).value();
    schedule.notes->creates = { QStringList { QStringLiteral("note://1"), kDestination.accountID, kDestination.folderID } };
    schedule.notes->reads = { readValues(QString(), QString()), readValues(QStringLiteral("note://1"), QStringLiteral("T\nstale")),
        readValues(QStringLiteral("note://1"), QStringLiteral("T\nfinal body")) };
    auto automation = schedule.automation();
    const auto created = resultOf(automation.createNote(document, kDestination));
    ASSERT_TRUE(created.hasValue()) << created.error().description().toStdString();
    EXPECT_EQ(created->noteID, QStringLiteral("note://1"));
    EXPECT_EQ(created->readbackDepth, AppleNotesReadbackDepth::body);
    EXPECT_EQ(log.lines, (QStringList { QStringLiteral("notes_readback status=object_not_visible attempt=0"),
                             QStringLiteral("notes_readback status=content_or_target_mismatch attempt=1"),
                             QStringLiteral("notes_readback status=verified attempt=2") }));
    // 2.5 s left: two whole seconds for the first attempt, then 2.25 and 2.0 s left.
    EXPECT_EQ(schedule.notes->readTimeouts, (QList<double> { 2, 2, 2 }));
}

TEST(AppleNotesAutomation, AVanishedNoteIsAnUnknownOutcomeAfterTheDeadline)
{
    Schedule schedule;
    const auto document = AppleNotesCanonicalDocument::make(QStringLiteral("T"), QStringLiteral("b")).value();
    schedule.notes->reads = { readValues(QString(), QString()) };
    auto automation = schedule.automation();
    const auto verified = resultOf(automation.verifyNote(QStringLiteral("note://gone"), document, kDestination));
    ASSERT_FALSE(verified.hasValue());
    const auto* unknown = verified.error().as<AppleNotesOutcomeUnknownError>();
    ASSERT_TRUE(unknown);
    EXPECT_EQ(unknown->noteID, QStringLiteral("note://gone"));
    EXPECT_EQ(unknown->reason, QStringLiteral("exact_readback_did_not_settle"));
    // Ten pauses of 0.25 s fill the 2.5 s: attempts at 0, 0.25 ... 2.25 s, the last with 1 s.
    EXPECT_EQ(schedule.notes->readTimeouts.size(), 10);
    EXPECT_EQ(schedule.notes->readTimeouts.constLast(), 1);
}

TEST(AppleNotesAutomation, AtMostFortyOneAttemptsWhenTheClockStandsStill)
{
    Schedule schedule;
    const auto document = AppleNotesCanonicalDocument::make(QStringLiteral("T"), QStringLiteral("b")).value();
    schedule.notes->reads = { NotesAnswer(Unexpected { ConnectorFailure(MCPClientManagerError::invalidResponse(QStringLiteral("busy"))) }) };
    SystemAppleNotesAutomation::Options options;
    options.now = [] { return 0.0; };
    options.sleep = [](std::uint64_t, CancellationToken) -> QCoro::Task<bool> { co_return true; };
    SystemAppleNotesAutomation automation(schedule.notes, options);
    const auto verified = resultOf(automation.verifyNote(QStringLiteral("note://1"), document, kDestination));
    ASSERT_FALSE(verified.hasValue());
    EXPECT_TRUE(verified.error().as<AppleNotesOutcomeUnknownError>());
    EXPECT_EQ(schedule.notes->readTimeouts.size(), 41);
}

TEST(AppleNotesAutomation, ACreateInAnotherFolderIsUnknownWithoutReadBack)
{
    Schedule schedule;
    const auto document = AppleNotesCanonicalDocument::make(QStringLiteral("T"), QStringLiteral("b")).value();
    schedule.notes->creates = { QStringList { QStringLiteral("note://1"), kDestination.accountID, QStringLiteral("elsewhere") } };
    auto automation = schedule.automation();
    const auto created = resultOf(automation.createNote(document, kDestination));
    ASSERT_FALSE(created.hasValue());
    ASSERT_TRUE(created.error().as<AppleNotesOutcomeUnknownError>());
    EXPECT_EQ(created.error().as<AppleNotesOutcomeUnknownError>()->noteID, QStringLiteral("note://1"));
    EXPECT_TRUE(schedule.notes->readTimeouts.isEmpty());
}

TEST(AppleNotesAutomation, ACancelDuringTheCreateLeavesAnUnknownNoteAndNoAttempt)
{
    Schedule schedule;
    const auto document = AppleNotesCanonicalDocument::make(QStringLiteral("T"), QStringLiteral("b")).value();
    CancellationToken cancellation;
    schedule.notes->duringCreate = [cancellation] { cancellation.cancel(); };
    schedule.notes->creates = { QStringList { QStringLiteral("note://1"), kDestination.accountID, kDestination.folderID } };
    auto automation = schedule.automation();
    const auto created = resultOf(automation.createNote(document, kDestination, cancellation));
    ASSERT_FALSE(created.hasValue());
    EXPECT_TRUE(created.error().as<AppleNotesOutcomeUnknownError>());
    EXPECT_TRUE(schedule.notes->readTimeouts.isEmpty());
}

// Gnote silent when asked where to write: nothing was sent, so it is tried again. Silent once the
// note was sent: Gnote may still make it, so the person is told to look first; no read-back is
// attempted of a note whose creation was never answered.
TEST(AppleNotesAutomation, SilenceBeforeTheNoteIsSentIsAFailureAndAfterItIsUnknown)
{
    const NotesAnswer silent = Unexpected { ConnectorFailure(MCPClientManagerError::appDidNotAnswer(QStringLiteral("Gnote"))) };
    Schedule schedule;
    schedule.notes->destinations = { silent };
    schedule.notes->creates = { silent };
    auto automation = schedule.automation();
    const auto destination = resultOf(automation.defaultDestination());
    ASSERT_FALSE(destination.hasValue());
    EXPECT_TRUE(isCase(destination.error(), MCPClientManagerError::Case::appDidNotAnswer));

    const auto document = AppleNotesCanonicalDocument::make(QStringLiteral("T"), QStringLiteral("b")).value();
    const auto created = resultOf(automation.createNote(document, kDestination));
    ASSERT_FALSE(created.hasValue());
    ASSERT_TRUE(isCase(created.error(), MCPClientManagerError::Case::sentRequestUnanswered)) << created.error().description().toStdString();
    EXPECT_EQ(created.error().as<MCPClientManagerError>()->text(), QStringLiteral("Gnote"));
    EXPECT_TRUE(schedule.notes->readTimeouts.isEmpty());
}

TEST(AppleNotesAutomation, RefusalsBeforeAnyWrite)
{
    Schedule schedule;
    auto automation = schedule.automation();
    const auto document = AppleNotesCanonicalDocument::make(QStringLiteral("T"), QStringLiteral("b")).value();
    const AppleNotesDestination invalid { QStringLiteral("gnote"), QString(), QStringLiteral(" "), QString() };

    const auto created = resultOf(automation.createNote(document, invalid));
    ASSERT_FALSE(created.hasValue());
    EXPECT_EQ(messageOf(created.error()), QStringLiteral("Apple Notes destination is invalid."));
    EXPECT_EQ(schedule.notes->createCalls, 0);

    const auto verified = resultOf(automation.verifyNote(QStringLiteral(" \n"), document, kDestination));
    ASSERT_FALSE(verified.hasValue());
    EXPECT_EQ(messageOf(verified.error()), QStringLiteral("Apple Notes readback identity is invalid."));

    schedule.notes->destinations = { QStringList { QStringLiteral("gnote"), QStringLiteral("Gnote"), QStringLiteral("\t"),
        QStringLiteral("Unfiled") } };
    const auto destination = resultOf(automation.defaultDestination());
    ASSERT_FALSE(destination.hasValue());
    EXPECT_EQ(messageOf(destination.error()), QStringLiteral("Apple Notes returned an invalid default destination."));
}

} // namespace
} // namespace venkal
