#include "voice-commands/effects/voice_command_execution_coordinator.h"

#include "tests/support/runner/test_wait.h"
#include "voice-commands/effects/voice_command_preview_execution_authority.h"
#include "voice-commands/recovery/voice_command_preview_recovery_key_provider.h"
#include "voice-commands/targets/voice_command_app_preference_store.h"
#include "voice-commands/targets/voice_command_preview_target_preference_recording.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>

#include <qcoro/qcorotimer.h>

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <map>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace venkal {
namespace {

using Coordinator = VoiceCommandExecutionCoordinator;
using Fact = VoiceCommandAdapterFact;
using FactKind = VoiceCommandAdapterFact::Kind;
using AdapterError = VoiceCommandEffectAdapterError;
using Answer = VoiceCommandEffectAdapting::Answer;
using ExecState = VoiceCommandEffectState;
using ExecFact = VoiceCommandAdapterFactCode;
using testing::resultOf;

class CoordinatorKeys final : public VoiceCommandPreviewRecoveryKeyProviding {
public:
    QCoro::Task<KeyResult> loadOrCreateKey() override
    {
        if (failing)
            co_return Unexpected { VoiceCommandPreviewRecoveryError::keychain(-25293) };
        co_return QByteArray(32, 'c');
    }
    bool failing = false;
};

// The adapter of the tests: answers scripted per outcome (verified with "ref-<outcome>" when
// nothing is scripted), records every call, and can hold a write until released.
class ScriptedEffectAdapter final : public VoiceCommandEffectAdapting {
public:
    QCoro::Task<Answer> create(VoiceCommandConfirmedOutcome outcome, QString, CancellationToken) override
    {
        creates.append(outcome.outcomeID);
        while (holdCreates)
            co_await QCoro::sleepFor(std::chrono::milliseconds(1));
        auto& queue = answers[outcome.outcomeID];
        if (queue.empty())
            co_return Answer { Fact::verified("ref-" + outcome.outcomeID) };
        Answer answer = queue.front();
        queue.pop_front();
        co_return answer;
    }
    QCoro::Task<Answer> reconcile(VoiceCommandConfirmedOutcome outcome, QString reference, QString, CancellationToken) override
    {
        readBacks.append(outcome.outcomeID);
        while (holdReadBacks)
            co_await QCoro::sleepFor(std::chrono::milliseconds(1));
        if (readBackAnswer)
            co_return *readBackAnswer;
        co_return Answer { Fact::verified(reference) };
    }

    // Found nothing unless told what it finds.
    QCoro::Task<Answer> find(VoiceCommandConfirmedOutcome outcome, QString, CancellationToken) override
    {
        searches.append(outcome.outcomeID);
        co_return findAnswer.value_or(Answer { Fact::plain(FactKind::outcomeUnknown) });
    }

    std::map<QString, std::deque<Answer>> answers;
    std::optional<Answer> readBackAnswer;
    std::optional<Answer> findAnswer;
    QStringList creates;
    QStringList readBacks;
    QStringList searches;
    bool holdCreates = false;
    bool holdReadBacks = false;
};

struct RecordedPreferences final : VoiceCommandAppPreferenceStore, VoiceCommandPreviewTargetPreferenceRecording {
    void recordVerifiedCreated(const VoiceCommandAppPreferenceKey& key, const QString& profileID, const QString&, const QString&,
        const QString&, const QString& targetToken, const QDateTime&) override
    {
        apps.append(key.accountScope + "/" + profileID + "/" + targetToken);
    }
    void recordPreviewVerifiedCreated(const VoiceCommandPreviewTargetPreferenceKey& key, const QString& targetToken, const QDateTime&) override
    {
        targets.append(key.connectorID + "/" + targetToken);
    }
    void recordExplicit(const VoiceCommandAppPreferenceKey&, const QString&, const QString&, const QString&, const QString&,
        const QString&, const QDateTime&) override
    {
    }
    QList<VoiceCommandAppPreference> requestPreferences(const QString&, const QString&, const VoiceCommandCapabilitySnapshot&) const override
    {
        return {};
    }
    void clear(const VoiceCommandAppPreferenceKey&) override { }
    QList<VoiceCommandStoredAppPreference> load() const override { return {}; }
    void save(const QList<VoiceCommandStoredAppPreference>&) override { }
    QStringList apps;
    QStringList targets;
};

// A ledger that hands every call on to the real one, and can stop once at its `pauseAt`-th call
// (from 0) until released: where another operation of the same plan is made to run.
class PausingLedger final : public VoiceCommandPreviewEffectLedger {
public:
    explicit PausingLedger(std::shared_ptr<VoiceCommandPreviewEffectLedger> inner)
        : inner(std::move(inner))
    {
    }
    QCoro::Task<std::optional<VoiceCommandEffectReceipt>> prepare(
        QString key, QString outcome, VoiceCommandPreviewLedgerWait wait, QString requestedAt) override
    {
        auto gating = gate();
        co_await std::move(gating);
        auto forwarded = inner->prepare(key, outcome, wait, requestedAt);
        co_return co_await std::move(forwarded);
    }
    QCoro::Task<VoiceCommandPreviewEffectBeginResult> begin(
        QString key, bool allow, VoiceCommandPreviewLedgerWait wait) override
    {
        auto gating = gate();
        co_await std::move(gating);
        auto forwarded = inner->begin(key, allow, wait);
        co_return co_await std::move(forwarded);
    }
    QCoro::Task<bool> complete(VoiceCommandEffectReceipt receipt, VoiceCommandPreviewLedgerWait wait) override
    {
        auto gating = gate();
        co_await std::move(gating);
        auto forwarded = inner->complete(receipt, wait);
        co_return co_await std::move(forwarded);
    }
    QCoro::Task<bool> reconcile(VoiceCommandEffectReceipt receipt, VoiceCommandPreviewLedgerWait wait) override
    {
        auto gating = gate();
        co_await std::move(gating);
        auto forwarded = inner->reconcile(receipt, wait);
        co_return co_await std::move(forwarded);
    }
    QCoro::Task<std::optional<VoiceCommandEffectReceipt>> receipt(
        QString key, VoiceCommandPreviewLedgerWait wait) override
    {
        auto gating = gate();
        co_await std::move(gating);
        auto forwarded = inner->receipt(key, wait);
        co_return co_await std::move(forwarded);
    }
    QCoro::Task<QMap<QString, VoiceCommandEffectReceipt>> receipts(
        QStringList keys, VoiceCommandPreviewLedgerWait wait) override
    {
        auto gating = gate();
        co_await std::move(gating);
        auto forwarded = inner->receipts(keys, wait);
        co_return co_await std::move(forwarded);
    }
    QCoro::Task<QMap<QString, VoiceCommandEffectReceipt>> cancelPrepared(
        QList<Pending> outcomes, QString evidence, VoiceCommandPreviewLedgerWait wait, bool keepBehindUnknown) override
    {
        auto gating = gate();
        co_await std::move(gating);
        auto forwarded = inner->cancelPrepared(outcomes, evidence, wait, keepBehindUnknown);
        co_return co_await std::move(forwarded);
    }

    QCoro::Task<> gate()
    {
        if (calls++ != pauseAt)
            co_return;
        paused = true;
        while (paused)
            co_await QCoro::sleepFor(std::chrono::milliseconds(1));
    }

    std::shared_ptr<VoiceCommandPreviewEffectLedger> inner;
    int calls = 0;
    int pauseAt = -1;
    bool paused = false;
};

VoiceCommandConfirmedOutcome coordinatorOutcome(const QString& id)
{
    VoiceCommandConfirmedOutcome outcome;
    outcome.outcomeID = id;
    outcome.kind = VoiceCommandOutcomeKind::reminder;
    outcome.profileID = "reminders.default";
    outcome.connectorID = "reminders";
    outcome.connectorInstanceID = "instance-1";
    outcome.targetToken = "list-1";
    outcome.capabilityRevision = "r1";
    outcome.executionLocation = "macos";
    outcome.effectKey = "effect-" + id;
    return outcome;
}

VoiceCommandConfirmedPlan coordinatorPlan(const QStringList& ids, std::optional<QString> policyScope = std::nullopt)
{
    VoiceCommandConfirmedPlan plan;
    plan.contract = "venkal.voice-command.confirmed-plan.v1";
    plan.runID = "run-1";
    plan.planID = "plan-1";
    plan.previewVersion = 3;
    plan.confirmedAt = "2026-12-19T12:00:00Z";
    for (const QString& id : ids)
        plan.outcomes.append(coordinatorOutcome(id));
    plan.policyScope = std::move(policyScope);
    return plan;
}

struct CoordinatorRig {
    QTemporaryDir folder;
    std::shared_ptr<CoordinatorKeys> keys = std::make_shared<CoordinatorKeys>();
    std::shared_ptr<FileVoiceCommandPreviewEffectLedger> file = std::make_shared<FileVoiceCommandPreviewEffectLedger>(
        folder.filePath("ledger.json"), keys, [] { return QDateTime(QDate(2026, 12, 19), QTime(12, 0), QTimeZone::utc()); });
    std::shared_ptr<PausingLedger> ledger = std::make_shared<PausingLedger>(file);
    std::shared_ptr<ScriptedEffectAdapter> adapter = std::make_shared<ScriptedEffectAdapter>();
    std::shared_ptr<RecordedPreferences> preferences = std::make_shared<RecordedPreferences>();
    VoiceCommandReadBack readBack = VoiceCommandReadBack::byReference;
    std::shared_ptr<Coordinator> coordinator = Coordinator::make(adapter, ledger, preferences, preferences,
        [this](const VoiceCommandConfirmedOutcome&) { return readBack; },
        [] { return QDateTime(QDate(2026, 12, 19), QTime(12, 5), QTimeZone::utc()); });

    VoiceCommandEffectResult execute(const VoiceCommandConfirmedPlan& plan, Coordinator::Progress progress = {},
        Coordinator::Test isCancelled = {})
    {
        return resultOf(coordinator->execute(plan, "account-a", "live", std::move(progress), {}, std::move(isCancelled)));
    }
    std::optional<VoiceCommandEffectReceipt> stored(const QString& id) { return resultOf(file->receipt("effect-" + id)); }
};

QList<ExecState> statesOf(const VoiceCommandEffectResult& result)
{
    QList<ExecState> states;
    for (const auto& receipt : result.receipts)
        states.append(receipt.state);
    return states;
}

// The receipt table, row by row, for a voice command and for a cast.
TEST(VoiceCommandExecutionCoordinatorTest, EachAdapterAnswerEndsInItsReceiptAndTheVoiceRuleDecidesUnknownWrites)
{
    const struct Row {
        const char* what;
        Answer answer;
        bool cast;
        ExecState state;
        ExecFact fact;
        const char* evidence;
        std::optional<QString> reference;
        bool retryAllowed;
        std::optional<QString> reason = std::nullopt;
        std::optional<QString> title = std::nullopt;
    } rows[] = {
        { "verified", Answer { Fact::verified("obj-1") }, false, ExecState::created, ExecFact::verified, "provider_object_verified", "obj-1", false },
        { "unknown with a reference, voice", Answer { Fact::outcomeUnknownWithReference("obj-2") }, false, ExecState::accepted,
            ExecFact::outcomeUnknown, "issued_without_explicit_failure", "obj-2", false },
        { "unknown with a reference, cast", Answer { Fact::outcomeUnknownWithReference("obj-2") }, true, ExecState::outcomeUnknown,
            ExecFact::outcomeUnknown, "outcome_unknown", "obj-2", false },
        { "unknown, voice", Answer { Fact::plain(FactKind::outcomeUnknown) }, false, ExecState::accepted, ExecFact::outcomeUnknown,
            "issued_without_explicit_failure", std::nullopt, false },
        { "unknown, cast", Answer { Fact::plain(FactKind::outcomeUnknown) }, true, ExecState::outcomeUnknown, ExecFact::outcomeUnknown,
            "outcome_unknown", std::nullopt, false },
        { "not issued", Answer { Fact::plain(FactKind::notIssued) }, false, ExecState::failedBeforeWrite, ExecFact::notIssued,
            "pre_write_rejection", std::nullopt, true },
        { "rejected before the write", Answer { Fact::plain(FactKind::rejectedBeforeWrite) }, false, ExecState::failedBeforeWrite,
            ExecFact::rejected, "pre_write_rejection", std::nullopt, true },
        { "rejected", Answer { Fact::plain(FactKind::explicitProviderFailure) }, false, ExecState::failed, ExecFact::rejected,
            "explicit_provider_failure", std::nullopt, false },
        { "cancelled in flight", Answer { Fact::plain(FactKind::cancelledDuringDispatch) }, false, ExecState::cancelled,
            ExecFact::outcomeUnknown, "cancelled_during_dispatch", std::nullopt, false },
        { "accepted", Answer { Fact::plain(FactKind::accepted) }, false, ExecState::accepted, ExecFact::accepted, "provider_accepted",
            std::nullopt, false },
        { "error before the write", Answer { Unexpected { AdapterError { AdapterError::Case::failedBeforeWrite, "x" } } }, false,
            ExecState::failedBeforeWrite, ExecFact::rejected, "pre_write_rejection", std::nullopt, true },
        { "error after the write", Answer { Unexpected { AdapterError { AdapterError::Case::failedAfterWrite, "x" } } }, false,
            ExecState::failed, ExecFact::rejected, "explicit_provider_failure", std::nullopt, false },
        { "unknown error, voice", Answer { Unexpected { AdapterError { AdapterError::Case::outcomeUnknown, "x" } } }, false,
            ExecState::accepted, ExecFact::outcomeUnknown, "issued_without_explicit_failure", std::nullopt, false },
        { "unknown error, cast", Answer { Unexpected { AdapterError { AdapterError::Case::outcomeUnknown, "x" } } }, true,
            ExecState::outcomeUnknown, ExecFact::outcomeUnknown, "outcome_unknown", std::nullopt, false },
        // A refusal's reason stays with the refusal; a write that may have happened keeps none.
        { "error before the write, with its reason",
            Answer { Unexpected { AdapterError { AdapterError::Case::failedBeforeWrite, "x", "drafts_folder_is_a_link" } } }, false,
            ExecState::failedBeforeWrite, ExecFact::rejected, "pre_write_rejection", std::nullopt, true, "drafts_folder_is_a_link" },
        { "error after the write, with its reason",
            Answer { Unexpected { AdapterError { AdapterError::Case::failedAfterWrite, "x", "permission_denied" } } }, false,
            ExecState::failed, ExecFact::rejected, "explicit_provider_failure", std::nullopt, false, "permission_denied" },
        { "unknown error with a reason",
            Answer { Unexpected { AdapterError { AdapterError::Case::outcomeUnknown, "x", "permission_denied" } } }, true,
            ExecState::outcomeUnknown, ExecFact::outcomeUnknown, "outcome_unknown", std::nullopt, false },
        // The title the app gave a verified item (it numbered a taken one) is what its line names.
        { "verified with the title the app gave", Answer { Fact::verified("obj-1", QStringLiteral("Plain (2)")) }, false,
            ExecState::created, ExecFact::verified, "provider_object_verified", "obj-1", false, std::nullopt, QStringLiteral("Plain (2)") },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        CoordinatorRig rig;
        rig.adapter->answers["o1"].push_back(row.answer);
        const auto result = rig.execute(coordinatorPlan({ "o1" }, row.cast ? std::optional(Coordinator::castPolicyScope) : std::nullopt));
        ASSERT_EQ(result.receipts.size(), 1);
        const VoiceCommandEffectReceipt expected { "effect-o1", "o1", row.state, row.fact, row.reference, QLatin1String(row.evidence), 1,
            row.retryAllowed, "2026-12-19T12:05:00Z", row.reason, row.title };
        EXPECT_EQ(result.receipts.first(), expected);
        EXPECT_EQ(rig.stored("o1"), expected) << "the answer is what the ledger holds";
        EXPECT_EQ(rig.preferences->apps.size(), row.state == ExecState::created ? 1 : 0);
    }
}

TEST(VoiceCommandExecutionCoordinatorTest, ProgressFollowsEveryChangeAndAFailureDoesNotStopTheRun)
{
    CoordinatorRig rig;
    rig.adapter->answers["o1"].push_back(Answer { Fact::plain(FactKind::rejectedBeforeWrite) });
    QList<QList<ExecState>> reports;
    const auto result = rig.execute(coordinatorPlan({ "o1", "o2" }), [&](const VoiceCommandEffectResult& progress) { reports.append(statesOf(progress)); });
    EXPECT_EQ(reports,
        (QList<QList<ExecState>> { { ExecState::prepared, ExecState::prepared }, { ExecState::dispatching, ExecState::prepared },
            { ExecState::failedBeforeWrite, ExecState::prepared }, { ExecState::failedBeforeWrite, ExecState::dispatching },
            { ExecState::failedBeforeWrite, ExecState::created } }));
    EXPECT_EQ(statesOf(result), reports.last());
    EXPECT_EQ(result.aggregateState, VoiceCommandAggregateEffectState::partial);
    EXPECT_EQ(rig.preferences->apps, QStringList { "account-a/reminders.default/list-1" });
    EXPECT_EQ(rig.preferences->targets, QStringList { "reminders/list-1" });

    // Running the plan again writes nothing more.
    const auto again = rig.execute(coordinatorPlan({ "o1", "o2" }));
    EXPECT_EQ(rig.adapter->creates, (QStringList { "o1", "o2" }));
    EXPECT_EQ(again.receipts, result.receipts);

    // The failed-before-write outcome is retried as attempt 2; a created one comes back as it is.
    QList<VoiceCommandEffectResult> retryReports;
    const auto retried = resultOf(rig.coordinator->retry("o1", coordinatorPlan({ "o1", "o2" }), "account-a", "live",
        [&](const VoiceCommandEffectResult& progress) { retryReports.append(progress); }));
    EXPECT_EQ(retried.state, ExecState::created);
    EXPECT_EQ(retried.attempt, 2);
    ASSERT_EQ(retryReports.size(), 2);
    EXPECT_EQ(statesOf(retryReports.first()), (QList<ExecState> { ExecState::dispatching, ExecState::created }));
    EXPECT_EQ(statesOf(retryReports.last()), (QList<ExecState> { ExecState::created, ExecState::created }));
    EXPECT_EQ(resultOf(rig.coordinator->retry("o2", coordinatorPlan({ "o1", "o2" }), "account-a", "live")), *rig.stored("o2"));
    const auto invalid = resultOf(rig.coordinator->retry("o9", coordinatorPlan({ "o1", "o2" }), "account-a", "live"));
    EXPECT_EQ(invalid.effectKey, "invalid");
    EXPECT_EQ(invalid.evidenceKind, "ledger_unavailable");
    EXPECT_EQ(rig.adapter->creates, (QStringList { "o1", "o2", "o1" }));
}

// A refusal's reason is the refused attempt's: the next attempt answers for itself, in the ledger
// from the moment it is issued.
TEST(VoiceCommandExecutionCoordinatorTest, ARetriedRefusalKeepsNoReasonOfTheAttemptBefore)
{
    CoordinatorRig rig;
    rig.adapter->answers["o1"].push_back(
        Answer { Unexpected { AdapterError { AdapterError::Case::failedBeforeWrite, "x", "drafts_folder_is_a_link" } } });
    rig.adapter->answers["o1"].push_back(Answer { Unexpected { AdapterError { AdapterError::Case::failedBeforeWrite, "x" } } });
    const auto first = rig.execute(coordinatorPlan({ "o1" }));
    ASSERT_EQ(first.receipts.size(), 1);
    EXPECT_EQ(first.receipts.first().failureReason, QStringLiteral("drafts_folder_is_a_link"));
    std::optional<QString> reasonWhileIssued = QStringLiteral("unset");
    const auto retried = resultOf(rig.coordinator->retry("o1", coordinatorPlan({ "o1" }), "account-a", "live",
        [&](const VoiceCommandEffectResult& progress) {
            if (!progress.receipts.isEmpty() && progress.receipts.first().state == ExecState::dispatching)
                reasonWhileIssued = progress.receipts.first().failureReason;
        }));
    EXPECT_EQ(reasonWhileIssued, std::nullopt);
    EXPECT_EQ(retried.state, ExecState::failedBeforeWrite);
    EXPECT_EQ(retried.attempt, 2);
    EXPECT_EQ(retried.failureReason, std::nullopt);
    EXPECT_EQ(rig.stored("o1")->failureReason, std::nullopt);
}

TEST(VoiceCommandExecutionCoordinatorTest, AnUnresolvedEffectHoldsBackTheRestUntilItIsReadBack)
{
    CoordinatorRig rig;
    const auto cast = coordinatorPlan({ "o1", "o2", "o3" }, Coordinator::castPolicyScope);
    rig.adapter->answers["o1"].push_back(Answer { Fact::outcomeUnknownWithReference("ref-o1") });
    const auto held = rig.execute(cast);
    EXPECT_EQ(statesOf(held), (QList<ExecState> { ExecState::outcomeUnknown, ExecState::prepared, ExecState::prepared }));
    EXPECT_EQ(held.aggregateState, VoiceCommandAggregateEffectState::outcomeUnknown);
    // Neither a second run nor a retry issues anything while it stays unknown.
    EXPECT_EQ(statesOf(rig.execute(cast)), statesOf(held));
    QList<VoiceCommandEffectResult> snapshots;
    EXPECT_EQ(resultOf(rig.coordinator->retry("o2", cast, "account-a", "live", [&](const auto& result) { snapshots.append(result); })).state,
        ExecState::prepared);
    EXPECT_EQ(snapshots.size(), 1);
    EXPECT_EQ(rig.adapter->creates, QStringList { "o1" });

    // No read-back offered for its app: the receipt comes back unchanged and nothing is read.
    rig.readBack = VoiceCommandReadBack::none;
    const auto unchanged = resultOf(rig.coordinator->reconcile("o1", cast, "account-a", "live", {}, {}, [] { return true; }, {}));
    EXPECT_EQ(unchanged, *rig.stored("o1"));
    EXPECT_TRUE(rig.adapter->readBacks.isEmpty());
    rig.readBack = VoiceCommandReadBack::byReference;

    // A read-back naming another object settles nothing and lets the key go.
    rig.adapter->readBackAnswer = Answer { Fact::verified("ref-other") };
    EXPECT_EQ(resultOf(rig.coordinator->reconcile("o1", cast, "account-a", "live", {}, {}, [] { return true; }, {})).state,
        ExecState::outcomeUnknown);
    EXPECT_TRUE(rig.coordinator->reconcilingEffectKeys().isEmpty());
    rig.adapter->readBackAnswer.reset();

    // The read-back confirms it: created, remembered once, and the held outcomes go ahead.
    const auto reconciled = resultOf(rig.coordinator->reconcile("o1", cast, "account-a", "live", {}, {}, [] { return true; }, {}));
    EXPECT_EQ(reconciled, (VoiceCommandEffectReceipt { "effect-o1", "o1", ExecState::created, ExecFact::verified, QStringLiteral("ref-o1"),
                              "provider_object_reconciled", 1, false, "2026-12-19T12:05:00Z" }));
    EXPECT_EQ(rig.stored("o1"), reconciled);
    EXPECT_EQ(rig.adapter->creates, (QStringList { "o1", "o2", "o3" }));
    EXPECT_EQ(rig.preferences->apps.size(), 3);
    EXPECT_TRUE(rig.coordinator->reconcilingEffectKeys().isEmpty());
    // A created outcome is not reconcilable.
    EXPECT_EQ(resultOf(rig.coordinator->reconcile("o1", cast, "account-a", "live", {}, {}, [] { return true; }, {})).effectKey, "invalid");
    EXPECT_EQ(resultOf(rig.coordinator->reconcile("o9", cast, "account-a", "live", {}, {}, [] { return true; }, {})).effectKey, "invalid");
}

// A process killed after the ledger issued an outcome and before it recorded how the write
// ended: after the restart that outcome is unknown for good and never written again, but the
// outcomes the killed run never reached are written by the user's retry, each exactly once.
TEST(VoiceCommandExecutionCoordinatorTest, AfterAKillBetweenAWriteAndItsRecordRetryWritesTheOutcomesThatNeverStartedOnce)
{
    CoordinatorRig killed;
    const auto plan = coordinatorPlan({ "o1", "o2", "o3" });
    for (const VoiceCommandConfirmedOutcome& outcome : plan.outcomes)
        ASSERT_TRUE(resultOf(killed.file->prepare(outcome.effectKey, outcome.outcomeID)));
    ASSERT_EQ(resultOf(killed.file->begin("effect-o1", false)), VoiceCommandPreviewEffectBeginResult::issued(1));
    ASSERT_TRUE(resultOf(killed.file->complete({ "effect-o1", "o1", ExecState::created, ExecFact::verified, QStringLiteral("ref-o1"),
        "provider_object_verified", 1, false, "2026-12-19T12:01:00Z" })));
    // The kill: o2's write started, nothing more reached the ledger.
    ASSERT_EQ(resultOf(killed.file->begin("effect-o2", false)), VoiceCommandPreviewEffectBeginResult::issued(1));

    const auto ledger = std::make_shared<FileVoiceCommandPreviewEffectLedger>(killed.folder.filePath("ledger.json"), killed.keys);
    const auto adapter = std::make_shared<ScriptedEffectAdapter>();
    const auto restarted = Coordinator::make(adapter, ledger, nullptr, nullptr, [](const VoiceCommandConfirmedOutcome&) { return VoiceCommandReadBack::byReference; });
    const QList<ExecState> afterRestart { ExecState::created, ExecState::outcomeUnknown, ExecState::prepared };
    EXPECT_EQ(statesOf(resultOf(restarted->execute(plan, "account-a", "live"))), afterRestart);
    EXPECT_TRUE(adapter->creates.isEmpty()) << "the run after the restart holds back the rest";

    for (int round = 0; round < 2; ++round) {
        for (const QString& id : { QStringLiteral("o1"), QStringLiteral("o2"), QStringLiteral("o3") })
            resultOf(restarted->retry(id, plan, "account-a", "live"));
    }
    EXPECT_EQ(adapter->creates, QStringList { "o3" });
    EXPECT_EQ(statesOf(resultOf(restarted->snapshot(plan))), (QList<ExecState> { ExecState::created, ExecState::outcomeUnknown, ExecState::created }));
}

// A cast killed after its first write and before its record: after the restart that outcome
// named no object. Where its app can look for the object the write would have made, the check
// finds it, records it created under the found reference, and the outcomes held back behind it
// are written, each once; where the app cannot look, or finds nothing, nothing changes.
TEST(VoiceCommandExecutionCoordinatorTest, AWriteCutOffBeforeItsRecordIsSettledByTheObjectFoundForItAndTheRestGoOnOnce)
{
    const auto cast = coordinatorPlan({ "o1", "o2", "o3" }, Coordinator::castPolicyScope);
    CoordinatorRig killed;
    for (const VoiceCommandConfirmedOutcome& outcome : cast.outcomes)
        ASSERT_TRUE(resultOf(killed.file->prepare(outcome.effectKey, outcome.outcomeID)));
    ASSERT_EQ(resultOf(killed.file->begin("effect-o1", false)), VoiceCommandPreviewEffectBeginResult::issued(1));

    const auto ledger = std::make_shared<FileVoiceCommandPreviewEffectLedger>(
        killed.folder.filePath("ledger.json"), killed.keys, [] { return QDateTime(QDate(2026, 12, 19), QTime(12, 3), QTimeZone::utc()); });
    const auto adapter = std::make_shared<ScriptedEffectAdapter>();
    VoiceCommandReadBack offered = VoiceCommandReadBack::byReference;
    const auto restarted = Coordinator::make(adapter, ledger, nullptr, nullptr, [&](const VoiceCommandConfirmedOutcome&) { return offered; },
        [] { return QDateTime(QDate(2026, 12, 19), QTime(12, 5), QTimeZone::utc()); });
    const auto check = [&] { return resultOf(restarted->reconcile("o1", cast, "account-a", "live", {}, {}, [] { return true; }, {})); };
    const QList<ExecState> held { ExecState::outcomeUnknown, ExecState::prepared, ExecState::prepared };
    EXPECT_EQ(statesOf(resultOf(restarted->execute(cast, "account-a", "live"))), held);
    ASSERT_FALSE(resultOf(ledger->receipt("effect-o1"))->providerObjectReference);

    // Its app reads named objects back only: nothing to look for.
    EXPECT_EQ(check().effectKey, "invalid");
    // Its app can look, and finds nothing (or more than one): still unknown, nothing issued.
    offered = VoiceCommandReadBack::byReferenceOrSearch;
    EXPECT_EQ(check().state, ExecState::outcomeUnknown);
    adapter->findAnswer = Answer { Fact::verified(QStringLiteral(" ")) };
    EXPECT_EQ(check().state, ExecState::outcomeUnknown);
    EXPECT_EQ(adapter->searches, (QStringList { "o1", "o1" }));
    EXPECT_TRUE(adapter->readBacks.isEmpty());
    EXPECT_TRUE(adapter->creates.isEmpty());
    EXPECT_TRUE(restarted->reconcilingEffectKeys().isEmpty());

    // It finds the note the write made: created under that note, and the rest written once.
    adapter->findAnswer = Answer { Fact::verified(QStringLiteral("/vault/Venkal Inbox/o1.md")) };
    QList<VoiceCommandEffectResult> reports;
    const auto reconciled = resultOf(restarted->reconcile(
        "o1", cast, "account-a", "live", [&](const VoiceCommandEffectResult& result) { reports.append(result); }, {}, [] { return true; }, {}));
    EXPECT_EQ(reconciled, (VoiceCommandEffectReceipt { "effect-o1", "o1", ExecState::created, ExecFact::verified,
                              QStringLiteral("/vault/Venkal Inbox/o1.md"), "provider_object_reconciled", 1, false, "2026-12-19T12:05:00Z" }));
    EXPECT_EQ(resultOf(ledger->receipt("effect-o1")), reconciled);
    EXPECT_EQ(adapter->creates, (QStringList { "o2", "o3" }));
    ASSERT_FALSE(reports.isEmpty());
    EXPECT_EQ(statesOf(reports.last()), (QList<ExecState> { ExecState::created, ExecState::created, ExecState::created }));
    // Settled once: a second check, or another run, writes nothing more.
    EXPECT_EQ(check().effectKey, "invalid");
    resultOf(restarted->execute(cast, "account-a", "live"));
    EXPECT_EQ(adapter->creates, (QStringList { "o2", "o3" }));
    EXPECT_EQ(adapter->searches.size(), 3);
}

// A cast killed after its first write began and before its record, in an app nothing can look
// in: the person answers. The answer is on disk before the first report shows it; "It was
// created" is never written again, "Not created" is written once more, and either way the
// outcomes held back behind it are written once. Both hold after another restart.
TEST(VoiceCommandExecutionCoordinatorTest, ThePersonsAnswerAboutAWriteCutOffBeforeItsRecordIsRecordedFirstAndLetsTheRestGoOnOnce)
{
    const auto cast = coordinatorPlan({ "o1", "o2", "o3" }, Coordinator::castPolicyScope);
    const struct {
        const char* name;
        bool created;
        QStringList written;
        qint64 attempt;
    } cases[] = {
        { "it was created", true, { "o2", "o3" }, 1 },
        { "not created", false, { "o1", "o2", "o3" }, 2 },
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        CoordinatorRig killed;
        for (const VoiceCommandConfirmedOutcome& outcome : cast.outcomes)
            ASSERT_TRUE(resultOf(killed.file->prepare(outcome.effectKey, outcome.outcomeID)));
        ASSERT_EQ(resultOf(killed.file->begin("effect-o1", false)), VoiceCommandPreviewEffectBeginResult::issued(1));

        const QString path = killed.folder.filePath("ledger.json");
        const auto ledger = std::make_shared<FileVoiceCommandPreviewEffectLedger>(path, killed.keys);
        const auto adapter = std::make_shared<ScriptedEffectAdapter>();
        const auto restarted = Coordinator::make(adapter, ledger, nullptr, nullptr,
            [](const VoiceCommandConfirmedOutcome&) { return VoiceCommandReadBack::none; },
            [] { return QDateTime(QDate(2026, 12, 19), QTime(12, 5), QTimeZone::utc()); });
        EXPECT_EQ(statesOf(resultOf(restarted->execute(cast, "account-a", "live"))),
            (QList<ExecState> { ExecState::outcomeUnknown, ExecState::prepared, ExecState::prepared }));
        ASSERT_TRUE(adapter->creates.isEmpty());
        // Not for a check: its app offers none.
        EXPECT_EQ(resultOf(restarted->reconcile("o1", cast, "account-a", "live", {}, {}, [] { return true; }, {})).effectKey, "invalid");

        // What another process reads of the file when the first report arrives.
        std::optional<VoiceCommandEffectReceipt> onDiskAtFirstReport;
        bool reported = false;
        const auto progress = [&](const VoiceCommandEffectResult&) {
            if (std::exchange(reported, true))
                return;
            onDiskAtFirstReport = resultOf(FileVoiceCommandPreviewEffectLedger(path, killed.keys).receipt("effect-o1"));
        };
        const auto answered = resultOf(
            restarted->answer("o1", each.created, cast, "account-a", "live", progress, {}, [] { return true; }, {}));
        ASSERT_TRUE(onDiskAtFirstReport);
        EXPECT_EQ(onDiskAtFirstReport->state, each.created ? ExecState::created : ExecState::failedBeforeWrite);
        EXPECT_EQ(onDiskAtFirstReport->evidenceKind, each.created ? FileVoiceCommandPreviewEffectLedger::personAnsweredCreated
                                                                   : FileVoiceCommandPreviewEffectLedger::personAnsweredNotCreated);
        EXPECT_EQ(answered.state, ExecState::created);
        EXPECT_EQ(answered.attempt, each.attempt);
        EXPECT_EQ(adapter->creates, each.written);
        EXPECT_TRUE(restarted->reconcilingEffectKeys().isEmpty());

        // Another restart: every item settled, nothing written again, nothing asked again.
        const auto again = std::make_shared<FileVoiceCommandPreviewEffectLedger>(path, killed.keys);
        const auto rerun = Coordinator::make(adapter, again, nullptr, nullptr,
            [](const VoiceCommandConfirmedOutcome&) { return VoiceCommandReadBack::none; });
        EXPECT_EQ(statesOf(resultOf(rerun->execute(cast, "account-a", "live"))),
            (QList<ExecState> { ExecState::created, ExecState::created, ExecState::created }));
        for (const bool created : { true, false })
            EXPECT_EQ(resultOf(rerun->answer("o1", created, cast, "account-a", "live", {}, {}, [] { return true; }, {})).state,
                ExecState::created);
        EXPECT_EQ(adapter->creates, each.written);
        const auto stored = resultOf(again->receipt("effect-o1"));
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->attempt, each.attempt);
        EXPECT_EQ(stored->evidenceKind, each.created ? FileVoiceCommandPreviewEffectLedger::personAnsweredCreated
                                                     : QStringLiteral("provider_object_verified"));
    }
}

// A cast killed in its second write, resumed at the next start and then stopped (its panel closed
// while the items behind the unknown one wait): those items were confirmed and never stopped, so
// they stay waiting, and the person's answer about the unknown one writes them once. A run with
// nothing in doubt is stopped as before: what it had not issued ends cancelled.
TEST(VoiceCommandExecutionCoordinatorTest, AStopKeepsWhatWaitsBehindAnUnknownOutcomeAndCancelsTheRestOtherwise)
{
    const auto cast = coordinatorPlan({ "o1", "o2", "o3", "o4" }, Coordinator::castPolicyScope);
    CoordinatorRig killed;
    for (const VoiceCommandConfirmedOutcome& outcome : cast.outcomes)
        ASSERT_TRUE(resultOf(killed.file->prepare(outcome.effectKey, outcome.outcomeID)));
    ASSERT_EQ(resultOf(killed.file->begin("effect-o1", false)), VoiceCommandPreviewEffectBeginResult::issued(1));
    ASSERT_TRUE(resultOf(killed.file->complete({ "effect-o1", "o1", ExecState::created, ExecFact::verified,
        QStringLiteral("/vault/o1.md"), "provider_object_verified", 1, false, "2026-12-19T12:01:00Z" })));
    ASSERT_EQ(resultOf(killed.file->begin("effect-o2", false)), VoiceCommandPreviewEffectBeginResult::issued(1));

    const auto ledger = std::make_shared<FileVoiceCommandPreviewEffectLedger>(killed.folder.filePath("ledger.json"), killed.keys);
    const auto adapter = std::make_shared<ScriptedEffectAdapter>();
    const auto restarted = Coordinator::make(adapter, ledger, nullptr, nullptr,
        [](const VoiceCommandConfirmedOutcome&) { return VoiceCommandReadBack::none; });
    const QList<ExecState> held { ExecState::created, ExecState::outcomeUnknown, ExecState::prepared, ExecState::prepared };
    ASSERT_EQ(statesOf(resultOf(restarted->execute(cast, "account-a", "live"))), held);
    EXPECT_TRUE(Coordinator::isHeldBehindUnknownOutcome(cast, resultOf(restarted->snapshot(cast))));
    EXPECT_EQ(statesOf(resultOf(restarted->stop(cast))), held) << "the confirmed items were dropped by the stop";
    EXPECT_EQ(statesOf(resultOf(restarted->snapshot(cast))), held);

    resultOf(restarted->answer("o2", true, cast, "account-a", "live", {}, {}, [] { return true; }, {}));
    EXPECT_EQ(adapter->creates, (QStringList { "o3", "o4" }));
    EXPECT_EQ(statesOf(resultOf(restarted->snapshot(cast))),
        (QList<ExecState> { ExecState::created, ExecState::created, ExecState::created, ExecState::created }));

    // Nothing in doubt: the stop cancels what was not issued, and nothing more is written.
    const auto other = coordinatorPlan({ "p1", "p2" }, Coordinator::castPolicyScope);
    CoordinatorRig running;
    for (const VoiceCommandConfirmedOutcome& outcome : other.outcomes)
        ASSERT_TRUE(resultOf(running.file->prepare(outcome.effectKey, outcome.outcomeID)));
    EXPECT_FALSE(Coordinator::isHeldBehindUnknownOutcome(other, resultOf(running.coordinator->snapshot(other))));
    EXPECT_EQ(statesOf(resultOf(running.coordinator->stop(other))), (QList<ExecState> { ExecState::cancelled, ExecState::cancelled }));
    EXPECT_EQ(statesOf(running.execute(other)), (QList<ExecState> { ExecState::cancelled, ExecState::cancelled }));
    EXPECT_TRUE(running.adapter->creates.isEmpty());
}

// The ledger takes a person's answer only about an unknown outcome, of its attempt and object,
// in the answer's own shape.
TEST(VoiceCommandExecutionCoordinatorTest, TheLedgerTakesAPersonsAnswerOnlyAboutAnUnknownOutcomeInItsShape)
{
    using Ledger = FileVoiceCommandPreviewEffectLedger;
    const VoiceCommandEffectReceipt unknown { "effect-o1", "o1", ExecState::outcomeUnknown, ExecFact::outcomeUnknown, std::nullopt,
        "recovered_interrupted_dispatch", 1, false, "2026-12-19T12:01:00Z" };
    const auto answer = [&](ExecState state, const QString& evidence, bool retry) {
        VoiceCommandEffectReceipt answered = unknown;
        answered.state = state;
        answered.evidenceKind = evidence;
        answered.retryAllowed = retry;
        return answered;
    };
    const auto changed = [&](VoiceCommandEffectReceipt receipt, auto change) {
        change(receipt);
        return receipt;
    };
    VoiceCommandEffectReceipt created = unknown;
    created.state = ExecState::created;
    const struct {
        const char* name;
        VoiceCommandEffectReceipt stored;
        VoiceCommandEffectReceipt answered;
        bool taken;
    } cases[] = {
        { "created", unknown, answer(ExecState::created, Ledger::personAnsweredCreated, false), true },
        { "not created", unknown, answer(ExecState::failedBeforeWrite, Ledger::personAnsweredNotCreated, true), true },
        { "created that could be written again", unknown, answer(ExecState::created, Ledger::personAnsweredCreated, true), false },
        { "not created that could not be written", unknown, answer(ExecState::failedBeforeWrite, Ledger::personAnsweredNotCreated, false),
            false },
        { "not created as a failure after the write", unknown, answer(ExecState::failed, Ledger::personAnsweredNotCreated, true), false },
        { "another attempt", unknown,
            changed(answer(ExecState::created, Ledger::personAnsweredCreated, false), [](auto& r) { r.attempt = 2; }), false },
        { "another object", unknown,
            changed(answer(ExecState::created, Ledger::personAnsweredCreated, false), [](auto& r) { r.providerObjectReference = "x"; }),
            false },
        { "about a written one", created,
            changed(answer(ExecState::failedBeforeWrite, Ledger::personAnsweredNotCreated, true), [](auto&) { }), false },
        { "no one's answer", unknown, answer(ExecState::failedBeforeWrite, "pre_write_rejection", true), false },
    };
    for (const auto& each : cases)
        EXPECT_EQ(Ledger::isPersonAnswer(each.stored, each.answered), each.taken) << each.name;
}

TEST(VoiceCommandExecutionCoordinatorTest, OneReadBackAtATimeAndALostAuthorityWritesNothing)
{
    CoordinatorRig rig;
    const auto cast = coordinatorPlan({ "o1" }, Coordinator::castPolicyScope);
    rig.adapter->answers["o1"].push_back(Answer { Fact::outcomeUnknownWithReference("ref-o1") });
    rig.execute(cast);
    const VoiceCommandEffectReceipt unknown = *rig.stored("o1");

    bool current = true;
    rig.adapter->holdReadBacks = true;
    auto first = rig.coordinator->reconcile("o1", cast, "account-a", "live", {}, {}, [&] { return current; }, {});
    ASSERT_TRUE(testing::waitUntil([&] { return rig.adapter->readBacks.size() == 1; }));
    EXPECT_EQ(resultOf(rig.coordinator->reconcile("o1", cast, "account-a", "live", {}, {}, [&] { return current; }, {})), unknown);
    // The user signs out while the read-back is in flight: its confirmation is dropped.
    current = false;
    rig.adapter->holdReadBacks = false;
    EXPECT_EQ(resultOf(std::move(first)), unknown);
    EXPECT_EQ(rig.adapter->readBacks.size(), 1);
    EXPECT_EQ(rig.stored("o1"), unknown);
    EXPECT_TRUE(rig.coordinator->reconcilingEffectKeys().isEmpty());
    EXPECT_TRUE(rig.preferences->apps.isEmpty());
}

TEST(VoiceCommandExecutionCoordinatorTest, CancellationEndsTheRestAsCancelledWithTheirStoredAttempt)
{
    CoordinatorRig rig;
    rig.adapter->answers["o2"].push_back(Answer { Fact::plain(FactKind::cancelledDuringDispatch) });
    int asked = 0;
    const auto result = rig.execute(coordinatorPlan({ "o1", "o2", "o3", "o4" }), {}, [&] {
        ++asked;
        return false;
    });
    EXPECT_EQ(statesOf(result), (QList<ExecState> { ExecState::created, ExecState::cancelled, ExecState::cancelled, ExecState::cancelled }));
    EXPECT_EQ(asked, 2) << "once a write was cancelled, nothing more is asked";
    EXPECT_EQ(result.receipts.at(1).evidenceKind, "cancelled_during_dispatch");
    EXPECT_EQ(result.receipts.at(2),
        (VoiceCommandEffectReceipt { "effect-o3", "o3", ExecState::cancelled, ExecFact::notIssued, std::nullopt, "cancelled_before_issue", 1, false,
            "2026-12-19T12:00:00Z" }));

    // cancelPending leaves what was issued and cancels what never was, once.
    CoordinatorRig second;
    second.adapter->answers["o1"].push_back(Answer { Fact::plain(FactKind::rejectedBeforeWrite) });
    int outcomes = 0;
    second.execute(coordinatorPlan({ "o1" }));
    const auto plan = coordinatorPlan({ "o1", "o2", "o3" });
    const auto stopped = second.execute(plan, {}, [&] { return ++outcomes > 0; });
    EXPECT_EQ(statesOf(stopped), (QList<ExecState> { ExecState::failedBeforeWrite, ExecState::cancelled, ExecState::cancelled }));
    const auto pending = resultOf(second.coordinator->cancelPending(plan));
    EXPECT_EQ(pending.receipts, stopped.receipts);
    EXPECT_EQ(second.adapter->creates, QStringList { "o1" });
}

// Another copy of the application holds the ledger's lock (its own open file description):
// every ledger call of one execution draws on one wait, so the execution gives up after one
// bound and not after one per call, and a retry is an operation of its own.
TEST(VoiceCommandExecutionCoordinatorTest, ALedgerLockHeldElsewhereCostsOneOperationOneWaitNotOnePerCall)
{
    QTemporaryDir folder;
    const auto ledger = std::make_shared<FileVoiceCommandPreviewEffectLedger>(folder.filePath("ledger.json"),
        std::make_shared<CoordinatorKeys>(), std::function<QDateTime()> {},
        FileVoiceCommandPreviewEffectLedger::UnavailableReport {}, 50);
    const auto adapter = std::make_shared<ScriptedEffectAdapter>();
    const auto coordinator = Coordinator::make(
        adapter, ledger, nullptr, nullptr, [](const VoiceCommandConfirmedOutcome&) { return VoiceCommandReadBack::byReference; });
    const auto plan = coordinatorPlan({ "o1", "o2", "o3" });
    const int held = ::open(QFile::encodeName(ledger->lockFilePath()).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);

    QList<VoiceCommandEffectResult> reports;
    const auto refused = resultOf(coordinator->execute(
        plan, "account-a", "live", [&](const VoiceCommandEffectResult& progress) { reports.append(progress); }));
    EXPECT_EQ(ledger->lockWaitsGivenUp(), 1) << "three prepares, one read and three begins share one wait";
    // Nothing was sent: every item ends not created, may be retried, and the run is over.
    EXPECT_EQ(statesOf(refused), (QList<ExecState> { ExecState::failedBeforeWrite, ExecState::failedBeforeWrite, ExecState::failedBeforeWrite }));
    for (const VoiceCommandEffectReceipt& receipt : refused.receipts) {
        EXPECT_EQ(receipt.evidenceKind, "ledger_unavailable");
        EXPECT_EQ(receipt.adapterFact, ExecFact::notIssued);
        EXPECT_TRUE(receipt.retryAllowed);
    }
    EXPECT_EQ(refused.aggregateState, VoiceCommandAggregateEffectState::failed);
    // Every report holds the whole plan, so a result panel can take each of them.
    ASSERT_FALSE(reports.isEmpty());
    for (const VoiceCommandEffectResult& report : reports)
        EXPECT_EQ(report.receipts.size(), plan.outcomes.size());
    const auto retriedWhileHeld = resultOf(coordinator->retry("o2", plan, "account-a", "live"));
    EXPECT_EQ(retriedWhileHeld.state, ExecState::failedBeforeWrite);
    EXPECT_EQ(retriedWhileHeld.evidenceKind, "ledger_unavailable");
    EXPECT_EQ(ledger->lockWaitsGivenUp(), 2);
    EXPECT_TRUE(adapter->creates.isEmpty());
    // A caller that reads the ledger before the run of the same operation (a cast shows what
    // the ledger holds, then writes) hands its wait on: the two wait once together.
    const VoiceCommandPreviewLedgerWait operation = VoiceCommandPreviewLedgerWait::forOneOperation();
    resultOf(coordinator->snapshot(plan, operation));
    EXPECT_EQ(statesOf(resultOf(coordinator->execute(plan, "account-a", "live", {}, {}, {}, {}, operation))),
        (QList<ExecState> { ExecState::failedBeforeWrite, ExecState::failedBeforeWrite, ExecState::failedBeforeWrite }));
    EXPECT_EQ(ledger->lockWaitsGivenUp(), 3) << "the read and the run share one wait";
    EXPECT_TRUE(adapter->creates.isEmpty());

    // Once the other copy lets go, the ledger works again for the next operation.
    ::close(held);
    EXPECT_EQ(statesOf(resultOf(coordinator->execute(plan, "account-a", "live"))),
        (QList<ExecState> { ExecState::created, ExecState::created, ExecState::created }));
    EXPECT_EQ(ledger->lockWaitsGivenUp(), 3);
}

TEST(VoiceCommandExecutionCoordinatorTest, AnUnavailableLedgerIssuesNothing)
{
    CoordinatorRig rig;
    rig.keys->failing = true;
    const auto result = rig.execute(coordinatorPlan({ "o1", "o2" }));
    // Refused before anything was sent: not created, never in doubt.
    EXPECT_EQ(statesOf(result), (QList<ExecState> { ExecState::failedBeforeWrite, ExecState::failedBeforeWrite }));
    for (const VoiceCommandEffectReceipt& receipt : result.receipts)
        EXPECT_EQ(receipt.evidenceKind, "ledger_unavailable");
    EXPECT_EQ(result.aggregateState, VoiceCommandAggregateEffectState::failed);
    EXPECT_TRUE(rig.adapter->creates.isEmpty());
    const auto snapshot = resultOf(rig.coordinator->snapshot(coordinatorPlan({ "o1", "o2" })));
    EXPECT_TRUE(snapshot.receipts.isEmpty());
    EXPECT_EQ(snapshot.aggregateState, VoiceCommandAggregateEffectState::created);
}

// Exactly once with everything interleaved: while the main sequence (execute, then read the
// unknown outcome back) waits at each of its ledger calls, another operation of the same plan
// runs to its end. No outcome is ever written twice, and what ends created was written once.
TEST(VoiceCommandExecutionCoordinatorTest, InterleavedRunsRetriesReadBacksAndCancellationsWriteEachOutcomeAtMostOnce)
{
    const auto cast = coordinatorPlan({ "o1", "o2" }, Coordinator::castPolicyScope);
    const QString account = QStringLiteral("account-a");
    const QString live = QStringLiteral("live");
    const QString o1 = QStringLiteral("o1");
    const Coordinator::Test current = [] { return true; };
    const auto mainSequence = [&](CoordinatorRig& rig) -> QCoro::Task<> {
        auto executing = rig.coordinator->execute(cast, account, live);
        co_await std::move(executing);
        auto reconciling = rig.coordinator->reconcile(o1, cast, account, live, {}, {}, current, {});
        co_await std::move(reconciling);
    };
    int ledgerCalls = 0;
    {
        CoordinatorRig rig;
        rig.adapter->answers["o1"].push_back(Answer { Fact::outcomeUnknownWithReference("ref-o1") });
        resultOf(mainSequence(rig));
        ledgerCalls = rig.ledger->calls;
        ASSERT_EQ(rig.adapter->creates, (QStringList { "o1", "o2" }));
    }
    ASSERT_GT(ledgerCalls, 8);
    const struct Competitor {
        const char* what;
        std::function<QCoro::Task<>(CoordinatorRig&)> run;
    } competitors[] = {
        { "execute",
            [&](CoordinatorRig& rig) -> QCoro::Task<> {
                auto executing = rig.coordinator->execute(cast, account, live);
                co_await std::move(executing);
            } },
        { "retry",
            [&](CoordinatorRig& rig) -> QCoro::Task<> {
                auto retrying = rig.coordinator->retry(QStringLiteral("o2"), cast, account, live);
                co_await std::move(retrying);
            } },
        { "reconcile",
            [&](CoordinatorRig& rig) -> QCoro::Task<> {
                auto reconciling = rig.coordinator->reconcile(o1, cast, account, live, {}, {}, current, {});
                co_await std::move(reconciling);
            } },
        { "cancelPending",
            [&](CoordinatorRig& rig) -> QCoro::Task<> {
                auto cancelling = rig.coordinator->cancelPending(cast);
                co_await std::move(cancelling);
            } },
    };
    for (const Competitor& competitor : competitors) {
        for (int pause = 0; pause < ledgerCalls; ++pause) {
            SCOPED_TRACE(std::string(competitor.what) + " at ledger call " + std::to_string(pause));
            CoordinatorRig rig;
            rig.adapter->answers["o1"].push_back(Answer { Fact::outcomeUnknownWithReference("ref-o1") });
            rig.ledger->pauseAt = pause;
            auto running = mainSequence(rig);
            ASSERT_TRUE(testing::waitUntil([&] { return rig.ledger->paused; }));
            resultOf(competitor.run(rig));
            rig.ledger->paused = false;
            resultOf(std::move(running));

            for (const QString& id : { QStringLiteral("o1"), QStringLiteral("o2") }) {
                const auto stored = rig.stored(id);
                ASSERT_TRUE(stored);
                const auto writes = rig.adapter->creates.count(id);
                EXPECT_LE(writes, 1) << id.toStdString();
                EXPECT_EQ(stored->attempt, 1);
                if (stored->state == ExecState::created) {
                    EXPECT_EQ(writes, 1) << id.toStdString();
                }
                if (writes == 0) {
                    EXPECT_TRUE(stored->state == ExecState::prepared || stored->state == ExecState::cancelled) << id.toStdString();
                }
                EXPECT_NE(stored->state, ExecState::dispatching);
            }
            EXPECT_TRUE(rig.coordinator->reconcilingEffectKeys().isEmpty());
        }
    }
}

TEST(VoiceCommandPreviewExecutionAuthorityTest, IsCurrentOnlyForTheActiveGenerationAccountAndEnvironment)
{
    VoiceCommandPreviewExecutionAuthority authority { coordinatorPlan({ "o1" }), "account-a", "live", QUuid::createUuid(), std::nullopt };
    const QUuid generation = authority.generation;
    const struct {
        const char* what;
        std::optional<QUuid> generation;
        std::optional<QString> account;
        QString environment;
        bool current;
    } rows[] = {
        { "all match", generation, QStringLiteral("account-a"), "live", true },
        { "no generation", std::nullopt, QStringLiteral("account-a"), "live", false },
        { "another generation", QUuid::createUuid(), QStringLiteral("account-a"), "live", false },
        { "signed out", generation, std::nullopt, "live", false },
        { "another account", generation, QStringLiteral("account-b"), "live", false },
        { "test mode", generation, QStringLiteral("account-a"), "test", false },
    };
    for (const auto& row : rows)
        EXPECT_EQ(authority.isCurrent(row.generation, row.account, row.environment), row.current) << row.what;
    // The policy scope and the plan take no part in the check.
    authority.expectedPolicyScope = Coordinator::castPolicyScope;
    EXPECT_TRUE(authority.isCurrent(generation, QStringLiteral("account-a"), "live"));
    EXPECT_FALSE(authority.hasExpectedPolicyScope());
    VoiceCommandPreviewExecutionAuthority empty { coordinatorPlan({}), "", "live", generation, std::nullopt };
    EXPECT_TRUE(empty.isCurrent(generation, QString(), "live"));
    EXPECT_FALSE(empty.isCurrent(generation, std::nullopt, "live"));
}

} // namespace
} // namespace venkal
