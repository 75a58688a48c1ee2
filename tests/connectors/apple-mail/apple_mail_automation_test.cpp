// The mail executor's machine, the reply reader, discovery and draft creation over scripted
// answers.

#include "connectors/apple-mail/apple_mail_automation.h"
#include "connectors/apple-mail/apple_mail_script_executor.h"
#include "connectors/apple-mail/mail_script_runner.h"
#include "platform/system/tasks/labelled_serial_worker.h"
#include "tests/support/runner/test_wait.h"

#include <qcoro/qcorotimer.h>

#include <condition_variable>
#include <deque>
#include <mutex>

#include <gtest/gtest.h>

namespace venkal {
namespace {

using testing::resultOf;
using NativeCase = AppleMailNativeError::Case;
using MailAnswer = AppleMailScriptExecuting::Answer;

std::optional<NativeCase> nativeCase(const AppleMailFailure& failure)
{
    if (const auto* native = std::get_if<AppleMailNativeError>(&failure))
        return native->errorCase();
    return std::nullopt;
}

// --- Executor --------------------------------------------------------------------------------

TEST(AppleMailScriptExecutor, DeadlineBoundsAndEvaluation)
{
    EXPECT_EQ(SystemAppleMailScriptExecutor::boundedDeadline(0), 1);
    EXPECT_EQ(SystemAppleMailScriptExecutor::boundedDeadline(60), 15);
    EXPECT_EQ(SystemAppleMailScriptExecutor::boundedDeadline(std::numeric_limits<double>::infinity()), 15);
    EXPECT_EQ(SystemAppleMailScriptExecutor::boundedDeadline(std::numeric_limits<double>::quiet_NaN()), 15);

    const auto evaluate = [](AppleMailScriptOutcome outcome) {
        return SystemAppleMailScriptExecutor::evaluate([outcome](const QString&) { return outcome; }, QString());
    };
    EXPECT_EQ(evaluate(AppleMailScriptNotCompiled {}).error(), AppleMailScriptError::notExecuted);
    EXPECT_EQ(evaluate(AppleMailScriptRaised { -1728 }).error(), AppleMailScriptError::executionFailed);
    EXPECT_TRUE(evaluate(QStringList(2200, QStringLiteral("x"))).hasValue());
    EXPECT_EQ(evaluate(QStringList(2201, QStringLiteral("x"))).error(), AppleMailScriptError::executionFailed);
    EXPECT_TRUE(evaluate(QStringList { QString(100000, QLatin1Char('a')) }).hasValue());
    EXPECT_EQ(evaluate(QStringList { QString(99999, QLatin1Char('a')), QStringLiteral("ab") }).error(),
        AppleMailScriptError::executionFailed);
    EXPECT_TRUE(evaluate(QStringList {}).hasValue());
}

// Work items held until the test runs them, and a deadline the test fires.
struct Manual {
    std::deque<std::function<void()>> work;
    std::vector<std::function<void()>> deadlines;

    std::shared_ptr<SystemAppleMailScriptExecutor> executor(std::function<MailAnswer(const QString&)> evaluator)
    {
        return std::make_shared<SystemAppleMailScriptExecutor>(AppleMailScriptRunner {}, 15, std::move(evaluator),
            [this](std::function<void()> item) { work.push_back(std::move(item)); },
            [this](double, QObject*, std::function<void()> fire) { deadlines.push_back(std::move(fire)); });
    }
};

TEST(AppleMailScriptExecutor, ResumesOnceWhateverComesFirst)
{
    Manual manual;
    int evaluated = 0;
    auto executor = manual.executor([&](const QString&) { ++evaluated; return MailAnswer(QStringList { QStringLiteral("late") }); });

    // Deadline while queued: never runs.
    auto queued = executor->execute(QStringLiteral("a"));
    ASSERT_EQ(manual.deadlines.size(), 1u);
    manual.deadlines.back()();
    EXPECT_EQ(resultOf(std::move(queued)).error(), AppleMailScriptError::notExecuted);
    manual.work.front()();
    manual.work.pop_front();
    EXPECT_EQ(evaluated, 0);

    // Deadline while running: executionFailed at once; the late answer is dropped.
    std::function<void()> release;
    auto slowExecutor = manual.executor([&](const QString&) {
        ++evaluated;
        return MailAnswer(QStringList { QStringLiteral("late") });
    });
    auto running = slowExecutor->execute(QStringLiteral("b"));
    std::function<void()> item = std::move(manual.work.front());
    manual.work.pop_front();
    // Start it: begin() then evaluate; the deadline fires in between by running it in two steps
    // is not possible here, so fire the deadline after the item ran and check it is ignored.
    item();
    manual.deadlines.back()();
    const MailAnswer first = resultOf(std::move(running));
    ASSERT_TRUE(first.hasValue());
    EXPECT_EQ(first->at(0), QStringLiteral("late"));

    // Cancel while queued: notExecuted, nothing runs; cancel after completion changes nothing.
    CancellationToken cancellation;
    auto cancelled = executor->execute(QStringLiteral("c"), cancellation);
    cancellation.cancel();
    EXPECT_EQ(resultOf(std::move(cancelled)).error(), AppleMailScriptError::notExecuted);
    const int before = evaluated;
    manual.work.front()();
    manual.work.pop_front();
    EXPECT_EQ(evaluated, before);
}

TEST(AppleMailScriptExecutor, AStartedScriptPastTheDeadlineFailsAndItsAnswerIsDropped)
{
    std::mutex lock;
    std::condition_variable changed;
    bool started = false;
    bool release = false;
    bool returned = false;
    std::function<void()> fire;
    auto executor = std::make_shared<SystemAppleMailScriptExecutor>(AppleMailScriptRunner {}, 15,
        [&](const QString&) {
            std::unique_lock guard(lock);
            started = true;
            changed.notify_all();
            changed.wait(guard, [&] { return release; });
            returned = true;
            changed.notify_all();
            return MailAnswer(QStringList { QStringLiteral("late") });
        },
        SystemAppleMailScriptExecutor::Enqueue {}, [&](double, QObject*, std::function<void()> f) { fire = std::move(f); });
    auto call = executor->execute(QStringLiteral("x"));
    {
        std::unique_lock guard(lock);
        ASSERT_TRUE(changed.wait_for(guard, std::chrono::seconds(10), [&] { return started; }));
    }
    fire();
    EXPECT_EQ(resultOf(std::move(call)).error(), AppleMailScriptError::executionFailed);
    {
        std::unique_lock guard(lock);
        release = true;
        changed.notify_all();
        // The slow script reads this test's variables until it returns: the test outlives it.
        ASSERT_TRUE(changed.wait_for(guard, std::chrono::seconds(10), [&] { return returned; }));
    }
    // The queue goes on with the next script once the slow one returned.
    bool secondDone = false;
    auto second = std::make_shared<SystemAppleMailScriptExecutor>(AppleMailScriptRunner {}, 15,
        [&](const QString&) { secondDone = true; return MailAnswer(QStringList {}); });
    EXPECT_TRUE(resultOf(second->execute(QStringLiteral("y"))).hasValue());
    EXPECT_TRUE(secondDone);
}

// --- Reader and literals ---------------------------------------------------------------------------

TEST(AppleMailReplyReader, CountsAreDecimalTextWithinTheirBound)
{
    const struct {
        const char* text;
        std::optional<int> value;
    } cases[] = { { "01", 1 }, { "+3", 3 }, { "-0", 0 }, { "32", 32 }, { "33", std::nullopt }, { " 1", std::nullopt },
        { "1.0", std::nullopt }, { "", std::nullopt }, { "-1", std::nullopt }, { "99999999999999999999", std::nullopt } };
    for (const auto& c : cases) {
        auto reader = AppleMailReplyReader::make({ QString::fromLatin1(c.text) }).value();
        const auto count = reader.count(32);
        EXPECT_EQ(count.hasValue() ? std::optional<int>(count.value()) : std::nullopt, c.value) << c.text;
    }
    auto empty = AppleMailReplyReader::make({}).value();
    EXPECT_FALSE(empty.count(5).hasValue());
    EXPECT_TRUE(AppleMailReplyReader::make(QStringList(2200, QString())).hasValue());
    EXPECT_FALSE(AppleMailReplyReader::make(QStringList(2201, QString())).hasValue());
    EXPECT_FALSE(AppleMailReplyReader::make({ QString(100001, QLatin1Char('a')) }).hasValue());
}

TEST(AppleMailLiterals, ControlCharactersBecomeCharacterIDs)
{
    EXPECT_EQ(SystemAppleMailAutomation::stringLiteral(QString()), QStringLiteral("\"\""));
    EXPECT_EQ(SystemAppleMailAutomation::stringLiteral(QStringLiteral("one\ntwo")),
        QStringLiteral("(\"one\" & (character id 10) & \"two\")"));
    EXPECT_EQ(SystemAppleMailAutomation::stringLiteral(QStringLiteral("a\"b\\")), QStringLiteral("(\"a\\\"b\\\\\")"));
    EXPECT_EQ(SystemAppleMailAutomation::listLiteral({}), QStringLiteral("{}"));
    for (const QString& text : { QString(), QStringLiteral("\r\n\t\x7f"), QStringLiteral(" \u4e2d\U0001F600 & \"x\" "),
             QStringLiteral("(character id 10)"), QStringLiteral("Budget\uFEFFreview"), QStringLiteral("\uFEFF\n\uFEFFx") })
        EXPECT_EQ(parseMailStringLiteral(SystemAppleMailAutomation::stringLiteral(text)), text) << text.toStdString();
    const QStringList list { QStringLiteral("a@x"), QString(), QStringLiteral("b, c") };
    EXPECT_EQ(parseMailListLiteral(SystemAppleMailAutomation::listLiteral(list)), list);

    const AppleMailDraftRequest request { QStringLiteral("acct"), QStringLiteral("me@x"), { QStringLiteral("t@x") }, {}, {},
        QString(), QStringLiteral("line\nline") };
    const QString script = SystemAppleMailAutomation::creationScript(request);
    EXPECT_EQ(script.count(QLatin1Char('\n')), 68);
    EXPECT_EQ(compiledCreationRequest(script), request);
    QString altered = script;
    altered.replace(QStringLiteral("visible:false"), QStringLiteral("visible:true"));
    EXPECT_FALSE(compiledCreationRequest(altered).has_value());
}

// --- Discovery and creation ---------------------------------------------------------------------

class ScriptedMail final : public AppleMailScriptExecuting {
public:
    std::deque<MailAnswer> discoveries;
    std::deque<MailAnswer> creations;
    int creationCalls = 0;
    // Holds creations until released, to let a second call arrive meanwhile.
    bool holdCreation = false;
    std::shared_ptr<SerialWorkerCompletion<bool>> gate;

    QCoro::Task<MailAnswer> execute(QString script, CancellationToken) override
    {
        const bool creation = script.startsWith(QStringLiteral("set didIssue"));
        std::deque<MailAnswer>& queue = creation ? creations : discoveries;
        if (creation)
            ++creationCalls;
        if (creation && holdCreation) {
            gate = std::make_shared<SerialWorkerCompletion<bool>>(false);
            resumer = std::make_unique<QObject>();
            gate->setResumer(resumer.get());
            SerialWorkerCompletion<bool>::Awaiter awaiter { gate };
            co_await awaiter;
        }
        if (queue.empty())
            co_return MailAnswer(Unexpected { AppleMailScriptError::executionFailed });
        MailAnswer answer = queue.front();
        if (queue.size() > 1)
            queue.pop_front();
        co_return answer;
    }
    std::unique_ptr<QObject> resumer;
};

const QStringList kOneAccount { QStringLiteral("accounts"), QStringLiteral("1"), QStringLiteral("acct-1"), QStringLiteral("Work"),
    QStringLiteral("1"), QStringLiteral("me@example.com") };

AppleMailDraftRequest draftRequest()
{
    return { QStringLiteral("acct-1"), QStringLiteral("me@example.com"), {}, {}, {}, QStringLiteral("Subject"), QStringLiteral("Body") };
}

QStringList acceptedFor(const AppleMailDraftRequest& request, const QString& id = QStringLiteral("42"))
{
    QStringList values { QStringLiteral("accepted"), id, request.sender, request.subject, request.body };
    for (const QStringList* list : { &request.to, &request.cc, &request.bcc })
        values << QString::number(list->size()) << *list;
    return values;
}

TEST(AppleMailAutomation, DiscoveryReadsTheGrammarStrictly)
{
    const struct {
        const char* name;
        MailAnswer answer;
        std::optional<NativeCase> error;
        int accounts = 0;
    } cases[] = {
        { "none", QStringList { QStringLiteral("accounts"), QStringLiteral("0") }, std::nullopt, 0 },
        { "empty name, no address",
            QStringList { QStringLiteral("accounts"), QStringLiteral("1"), QStringLiteral("id"), QString(), QStringLiteral("0") },
            std::nullopt, 1 },
        { "missing address",
            QStringList { QStringLiteral("accounts"), QStringLiteral("1"), QStringLiteral("id"), QString(), QStringLiteral("1") },
            NativeCase::invalidResponse },
        { "left over", kOneAccount + QStringList { QStringLiteral("extra") }, NativeCase::invalidResponse },
        { "01 counts", QStringList { QStringLiteral("accounts"), QStringLiteral("01"), QStringLiteral("id"), QString(), QStringLiteral("0") },
            std::nullopt, 1 },
        { "33 accounts", QStringList { QStringLiteral("accounts"), QStringLiteral("33") }, NativeCase::invalidResponse },
        { "duplicate ids",
            QStringList { QStringLiteral("accounts"), QStringLiteral("2"), QStringLiteral("id"), QString(), QStringLiteral("0"),
                QStringLiteral("id"), QString(), QStringLiteral("0") },
            NativeCase::invalidResponse },
        { "blank id", QStringList { QStringLiteral("accounts"), QStringLiteral("1"), QStringLiteral(" "), QString(), QStringLiteral("0") },
            NativeCase::invalidResponse },
        { "denied", QStringList { QStringLiteral("denied") }, NativeCase::permissionDenied },
        { "Denied", QStringList { QStringLiteral("Denied") }, NativeCase::invalidResponse },
        { "unavailable", QStringList { QStringLiteral("unavailable") }, NativeCase::unavailable },
        { "executor failed", MailAnswer(Unexpected { AppleMailScriptError::executionFailed }), NativeCase::unavailable },
        { "nothing", QStringList {}, NativeCase::invalidResponse },
    };
    for (const auto& c : cases) {
        auto mail = std::make_shared<ScriptedMail>();
        mail->discoveries = { c.answer };
        SystemAppleMailAutomation automation(mail);
        const auto accounts = resultOf(automation.discoverAccounts());
        if (c.error) {
            ASSERT_FALSE(accounts.hasValue()) << c.name;
            EXPECT_EQ(nativeCase(accounts.error()), c.error) << c.name;
        } else {
            ASSERT_TRUE(accounts.hasValue()) << c.name;
            EXPECT_EQ(accounts->size(), c.accounts) << c.name;
        }
    }
    auto mail = std::make_shared<ScriptedMail>();
    SystemAppleMailAutomation automation(mail);
    CancellationToken cancelled;
    cancelled.cancel();
    const auto accounts = resultOf(automation.discoverAccounts(cancelled));
    ASSERT_FALSE(accounts.hasValue());
    EXPECT_TRUE(std::holds_alternative<ConnectorCancelled>(accounts.error()));
}

TEST(AppleMailAutomation, TheAnswerDecidesWhetherTheIssuanceIsForgotten)
{
    const AppleMailDraftRequest request = draftRequest();
    QStringList trailingLineFeed = acceptedFor(request);
    trailingLineFeed[4] += QLatin1Char('\n');
    const struct {
        const char* name;
        MailAnswer answer;
        std::optional<NativeCase> error;
        std::optional<qint64> id;
        bool kept;
    } cases[] = {
        { "accepted", acceptedFor(request), std::nullopt, 42, true },
        { "account changed", QStringList { QStringLiteral("account_changed") }, NativeCase::selectedAccountChanged, std::nullopt, false },
        { "ambiguous", QStringList { QStringLiteral("ambiguous_sender") }, NativeCase::ambiguousSender, std::nullopt, false },
        { "denied", QStringList { QStringLiteral("denied") }, NativeCase::permissionDenied, std::nullopt, false },
        { "unavailable", QStringList { QStringLiteral("unavailable") }, NativeCase::unavailable, std::nullopt, false },
        { "failed", QStringList { QStringLiteral("failed"), QStringLiteral("7") }, NativeCase::writeFailed, std::nullopt, true },
        { "unknown without id", QStringList { QStringLiteral("unknown"), QString() }, NativeCase::outcomeUnknown, std::nullopt, true },
        { "unknown with 42", QStringList { QStringLiteral("unknown"), QStringLiteral("42") }, NativeCase::outcomeUnknown, 42, true },
        { "accepted with id 0", acceptedFor(request, QStringLiteral("0")), NativeCase::outcomeUnknown, std::nullopt, true },
        { "body differs by a line feed", trailingLineFeed, NativeCase::outcomeUnknown, 42, true },
        { "executor failed", MailAnswer(Unexpected { AppleMailScriptError::executionFailed }), NativeCase::outcomeUnknown, std::nullopt, true },
        { "never ran", MailAnswer(Unexpected { AppleMailScriptError::notExecuted }), NativeCase::unavailable, std::nullopt, false },
    };
    for (const auto& c : cases) {
        auto mail = std::make_shared<ScriptedMail>();
        mail->discoveries = { kOneAccount };
        mail->creations = { c.answer };
        SystemAppleMailAutomation automation(mail);
        const auto created = resultOf(automation.createDraft(request, QStringLiteral("effect-1")));
        if (c.error) {
            ASSERT_FALSE(created.hasValue()) << c.name;
            EXPECT_EQ(nativeCase(created.error()), c.error) << c.name;
            EXPECT_EQ(std::get<AppleMailNativeError>(created.error()).outgoingMessageID(), c.id) << c.name;
        } else {
            ASSERT_TRUE(created.hasValue()) << c.name;
            EXPECT_EQ(created->outgoingMessageID, *c.id) << c.name;
        }
        // A retry with the same identifier reaches the script again only when it was forgotten.
        mail->creations = { acceptedFor(request) };
        const auto retry = resultOf(automation.createDraft(request, QStringLiteral("effect-1")));
        EXPECT_EQ(!retry.hasValue() && nativeCase(retry.error()) == NativeCase::replayProhibited, c.kept) << c.name;
        EXPECT_EQ(mail->creationCalls, c.kept ? 1 : 2) << c.name;
    }
}

TEST(AppleMailAutomation, RefusalsBeforeTheScriptAndTheIdentifierBound)
{
    auto mail = std::make_shared<ScriptedMail>();
    mail->discoveries = { QStringList { QStringLiteral("accounts"), QStringLiteral("2"), QStringLiteral("acct-1"), QStringLiteral("A"),
        QStringLiteral("1"), QStringLiteral("me@example.com"), QStringLiteral("acct-2"), QStringLiteral("B"), QStringLiteral("1"),
        QStringLiteral("ME@example.com") } };
    mail->creations = { acceptedFor(draftRequest()) };
    SystemAppleMailAutomation automation(mail);
    const auto ambiguous = resultOf(automation.createDraft(draftRequest(), QStringLiteral("k")));
    EXPECT_EQ(nativeCase(ambiguous.error()), NativeCase::ambiguousSender);
    EXPECT_EQ(mail->creationCalls, 0);

    mail->discoveries = { kOneAccount };
    AppleMailDraftRequest blank = draftRequest();
    blank.sender = QStringLiteral(" ");
    const auto refused = resultOf(automation.createDraft(blank, QStringLiteral("k")));
    ASSERT_TRUE(std::holds_alternative<AppleMailPreparationError>(refused.error()));
    EXPECT_EQ(automation.rememberedIssuances(), 0);

    EXPECT_TRUE(resultOf(automation.createDraft(draftRequest(), QString(256, QLatin1Char('k')))).hasValue());
    EXPECT_EQ(nativeCase(resultOf(automation.createDraft(draftRequest(), QString(257, QLatin1Char('k')))).error()),
        NativeCase::invalidResponse);
    EXPECT_EQ(nativeCase(resultOf(automation.createDraft(draftRequest(), QString(86, QChar(0x4e2d)))).error()),
        NativeCase::invalidResponse);
    EXPECT_EQ(nativeCase(resultOf(automation.createDraft(draftRequest(), QString())).error()), NativeCase::invalidResponse);
}

TEST(AppleMailAutomation, TwoConcurrentCreationsWithOneIdentifierReachTheHostOnce)
{
    auto mail = std::make_shared<ScriptedMail>();
    mail->discoveries = { kOneAccount };
    mail->creations = { acceptedFor(draftRequest()) };
    mail->holdCreation = true;
    SystemAppleMailAutomation automation(mail);
    auto first = automation.createDraft(draftRequest(), QStringLiteral("same"));
    ASSERT_TRUE(testing::waitUntil([&] { return mail->creationCalls == 1; }));
    const auto second = resultOf(automation.createDraft(draftRequest(), QStringLiteral("same")));
    EXPECT_EQ(nativeCase(second.error()), NativeCase::replayProhibited);
    mail->gate->resolve(true);
    EXPECT_TRUE(resultOf(std::move(first)).hasValue());
    EXPECT_EQ(mail->creationCalls, 1);
}

TEST(AppleMailAutomation, TheMemoryHoldsTwoHundredFiftySixAndReceiptsReleaseIt)
{
    auto mail = std::make_shared<ScriptedMail>();
    mail->discoveries = { kOneAccount };
    mail->creations = { acceptedFor(draftRequest()) };
    SystemAppleMailAutomation automation(mail, 1000);
    EXPECT_EQ(automation.maximumRememberedIssuances(), 256);
    for (int i = 0; i < 256; ++i)
        ASSERT_TRUE(resultOf(automation.createDraft(draftRequest(), QStringLiteral("e%1").arg(i))).hasValue()) << i;
    EXPECT_EQ(nativeCase(resultOf(automation.createDraft(draftRequest(), QStringLiteral("one more"))).error()),
        NativeCase::issuanceCapacityReached);

    // With receipts: a dispatching receipt does not protect, an accepted one does (and lets the
    // memory drop it), a missing one stops every creation.
    QHash<QString, AppleMailEffectReceipt> receipts;
    SystemAppleMailAutomation durable(mail, 2, [&receipts](QString key) -> QCoro::Task<std::optional<AppleMailEffectReceipt>> {
        if (!receipts.contains(key))
            co_return std::nullopt;
        co_return receipts.value(key);
    });
    receipts.insert(QStringLiteral("a"), { QStringLiteral("a"), AppleMailEffectReceipt::State::dispatching, false });
    ASSERT_TRUE(resultOf(durable.createDraft(draftRequest(), QStringLiteral("a"))).hasValue());
    receipts[QStringLiteral("a")].state = AppleMailEffectReceipt::State::accepted;
    receipts.insert(QStringLiteral("b"), { QStringLiteral("b"), AppleMailEffectReceipt::State::dispatching, false });
    ASSERT_TRUE(resultOf(durable.createDraft(draftRequest(), QStringLiteral("b"))).hasValue());
    EXPECT_EQ(durable.rememberedIssuances(), 1);
    EXPECT_EQ(nativeCase(resultOf(durable.createDraft(draftRequest(), QStringLiteral("a"))).error()), NativeCase::replayProhibited);
    receipts[QStringLiteral("a")].retryAllowed = true;
    receipts.insert(QStringLiteral("c"), { QStringLiteral("c"), AppleMailEffectReceipt::State::dispatching, false });
    receipts.remove(QStringLiteral("b"));
    EXPECT_EQ(nativeCase(resultOf(durable.createDraft(draftRequest(), QStringLiteral("c"))).error()), NativeCase::unavailable);
}

// The receipts are read on the ledgers' workers: a second creation of one issuance that comes in
// while the first one reads them is refused, and the mail host is asked once.
TEST(AppleMailAutomation, OneIssuanceIsCreatedOnceWhileItsReceiptsAreRead)
{
    auto mail = std::make_shared<ScriptedMail>();
    mail->discoveries = { kOneAccount };
    mail->creations = { acceptedFor(draftRequest()) };
    int reads = 0;
    SystemAppleMailAutomation automation(mail, 8, [&reads](QString key) -> QCoro::Task<std::optional<AppleMailEffectReceipt>> {
        ++reads;
        co_await QCoro::sleepFor(std::chrono::milliseconds(20));
        co_return AppleMailEffectReceipt { key, AppleMailEffectReceipt::State::dispatching, false };
    });
    auto first = automation.createDraft(draftRequest(), QStringLiteral("same"));
    auto second = automation.createDraft(draftRequest(), QStringLiteral("same"));
    const auto firstResult = resultOf(std::move(first));
    const auto secondResult = resultOf(std::move(second));
    EXPECT_EQ(reads, 2) << "both read the receipt before either was remembered";
    EXPECT_NE(firstResult.hasValue(), secondResult.hasValue());
    const auto& refused = firstResult.hasValue() ? secondResult : firstResult;
    ASSERT_FALSE(refused.hasValue());
    EXPECT_EQ(nativeCase(refused.error()), NativeCase::replayProhibited);
    EXPECT_EQ(mail->creationCalls, 1);
}

} // namespace
} // namespace venkal
