#include "voice-command-flow/cast/cast_coordinator.h"

#include "connector-errors/mcp_client_manager_error.h"
#include "tests/support/files/damaged_file.h"
#include "tests/support/runner/test_wait.h"
#include "tests/voice-command-flow/voice_command_flow_fixture.h"
#include "tests/voice-commands/preview/voice_command_preview_plan_builder.h"
#include "tests/voice-commands/preview/voice_command_preview_stand_in_service.h"
#include "voice-commands/backend/voice_command_preview_servicing.h"
#include "voice-commands/effects/file_voice_command_preview_effect_ledger.h"
#include "voice-commands/models/confirmation/voice_command_continuous_clock.h"
#include "voice-commands/recovery/voice_command_preview_recovery_key_provider.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace venkal {
namespace {

using namespace voice_command_flow_test;
using voice_command_test::planOf;
using voice_command_test::readyOutcome;
using testing::resultOf;
using testing::waitUntil;
using Failure = VoiceCommandPreviewBackendFailure;
using DispatchAnswer = CastCoordinator::DispatchAnswer;

class CastKeys final : public VoiceCommandPreviewRecoveryKeyProviding {
public:
    QCoro::Task<KeyResult> loadOrCreateKey() override { co_return QByteArray(32, 'c'); }
};

// A key source whose secret store refuses: a ledger under it can vouch for nothing.
class RefusingCastKeys final : public VoiceCommandPreviewRecoveryKeyProviding {
public:
    QCoro::Task<KeyResult> loadOrCreateKey() override { co_return Unexpected { VoiceCommandPreviewRecoveryError::keychain(-25293) }; }
};

VoiceCommandContinuousInstant castSeconds(double value) { return { qint64(std::llround(value * 1e9)) }; }

VoiceCommandConfirmedOutcome castOutcome(const QString& id)
{
    VoiceCommandConfirmedOutcome outcome;
    outcome.outcomeID = id;
    outcome.kind = VoiceCommandOutcomeKind::note;
    outcome.profileID = "notes.default";
    outcome.connectorID = "obsidian";
    outcome.connectorKind = VoiceWorkflowConnectorKind::obsidianVault;
    outcome.connectorInstanceID = "6b2f1a52-3d4e-4c1a-9f00-000000000001";
    outcome.toolName = "obsidian.create_note";
    outcome.schemaFingerprint = "fp";
    outcome.destinationRevision = "d1";
    outcome.targetToken = "vault-1";
    outcome.capabilityRevision = "r1";
    outcome.executionLocation = "macos";
    outcome.projectedFields = { { "title", { VoiceCommandFieldValue::Text { "Note " + id } } } };
    outcome.effectKey = "cast-effect-" + id;
    return outcome;
}

// A cast plan's outcome says on what basis it was proposed.
VoiceCommandPreviewOutcome castPreviewOutcome(const QString& id)
{
    VoiceCommandPreviewOutcome outcome = readyOutcome(id);
    outcome.intentBasis = CastIntentBasis::explicitRequest;
    return outcome;
}

// A cast's confirmed plan (policy scope in the plan and the receipt) of these outcomes.
VoiceCommandConfirmedPlan castConfirmed(const QStringList& ids, const QString& runID = QStringLiteral("run-1"))
{
    QList<VoiceCommandConfirmedOutcome> outcomes;
    for (const QString& id : ids)
        outcomes.append(castOutcome(id));
    VoiceCommandConfirmedPlan plan = receiptBoundPlan(outcomes, CastCoordinator::policyScope);
    plan.runID = runID;
    return plan;
}

// The coordinator over a temporary cast folder, a planner that answers with the context it was
// sent (or what a test scripts, or not before a hold is let go), and an executor that records
// what it writes.
struct CastRig {
    QTemporaryDir folder;
    std::optional<CastScope> scope = CastScope { "acct", "live", InterfaceLanguage::english };
    std::vector<FakePanel*> panels;
    std::vector<std::unique_ptr<FakePanel>> kept;
    std::shared_ptr<FileVoiceCommandPreviewRecoveryStore> recovery = std::make_shared<FileVoiceCommandPreviewRecoveryStore>(
        folder.filePath("ContentCast/preview-v1.enc"), std::make_shared<CastKeys>());
    std::shared_ptr<FileVoiceCommandPreviewEffectLedger> ledger = std::make_shared<FileVoiceCommandPreviewEffectLedger>(
        folder.filePath("ContentCast/effects-v1.enc"), std::make_shared<CastKeys>(), [] { return QDateTime::currentDateTimeUtc(); });
    QList<PreviewEndpointPayload> sent;
    std::function<Result<VoiceCommandPreviewPlan, Failure>(const PreviewEndpointPayload&)> reply;
    Hold planHold;
    std::function<void()> whilePlanning;
    QList<std::pair<QString, AnalyticsParameters>> events;
    QList<bool> planningShown;
    std::function<void()> planningCancel;
    QStringList failures;
    // Each telling of damaged saved casts kept aside.
    QList<QStringList> keptAside;
    // The item states of each result told as the run's completion.
    QStringList observed;
    int changes = 0;
    QStringList written;
    std::map<QString, DispatchAnswer> answers;
    std::map<QString, std::function<void()>> afterAuthorize;
    VoiceCommandContinuousInstant clock = castSeconds(107);
    QDateTime clockBase = QDateTime::currentDateTimeUtc();
    qint64 ticks = 0;
    // An instant after every one the coordinator has read.
    QDateTime later() const { return clockBase.addSecs(ticks + 1000); }
    std::shared_ptr<voice_command_test::StandInPreviewService> service = std::make_shared<voice_command_test::StandInPreviewService>();
    std::unique_ptr<CastCoordinator> cast;

    // `ledgerUnavailable`: the cast ledger's key cannot be had, so it refuses every write.
    explicit CastRig(bool ledgerUnavailable = false)
    {
        QDir(folder.path()).mkpath(QStringLiteral("ContentCast"));
        if (ledgerUnavailable) {
            ledger = std::make_shared<FileVoiceCommandPreviewEffectLedger>(folder.filePath("ContentCast/effects-v1.enc"),
                std::make_shared<RefusingCastKeys>(), [] { return QDateTime::currentDateTimeUtc(); });
        }
        setVoiceCommandContinuousClockForTesting([this] { return clock; });
        CastCoordinator::Parts parts;
        parts.recovery = recovery;
        parts.ledger = ledger;
        parts.service = service;
        parts.makeHUD = [this]() -> std::unique_ptr<VoiceCommandPreviewHUDController> {
            kept.push_back(std::make_unique<FakePanel>());
            panels.push_back(kept.back().get());
            return std::make_unique<ForwardingPanel>(*kept.back());
        };
        parts.plan = [this](PreviewEndpointPayload payload, QString, CancellationToken task) { return answer(std::move(payload), task); };
        parts.scope = [this] { return scope; };
        parts.capabilities = [](std::optional<QUuid>) -> QCoro::Task<Result<CastCapabilities, Failure>> {
            co_return CastCapabilities { {}, { { "vault-1", "Vault" } }, {} };
        };
        parts.token = []() -> QCoro::Task<VoiceCommandPreviewStore::IDTokenResult> { co_return QStringLiteral("token"); };
        parts.localAppDisplayName = [](const std::optional<QString>& instance) -> std::optional<QString> {
            return instance == QStringLiteral("inst-1") ? std::optional<QString>(QStringLiteral("Garden vault")) : std::nullopt;
        };
        parts.dispatch = [this](VoiceCommandConfirmedOutcome outcome, QString, CastCoordinator::FormattingContext,
                             CastCoordinator::AuthorizeWrite authorize, CancellationToken) { return write(std::move(outcome), std::move(authorize)); };
        parts.changed = [this] { ++changes; };
        parts.analytics = [this](const QString& event, const AnalyticsParameters& parameters) { events.append({ event, parameters }); };
        parts.planning = [this](bool shown, std::function<void()> cancel) {
            planningShown.append(shown);
            if (shown)
                planningCancel = std::move(cancel);
        };
        parts.failureObserved = [this](const Failure&, const QString& operation) { failures.append(operation); };
        parts.keptAside = [this](const QStringList& copies) { keptAside.append(copies); };
        parts.resultObserved = [this](const VoiceCommandConfirmedPlan&, const VoiceCommandEffectResult& result, const std::optional<QUuid>&) {
            QStringList states;
            for (const VoiceCommandEffectReceipt& receipt : result.receipts)
                states.append(rawValue(receipt.state));
            observed.append(states.join(QLatin1Char(',')));
        };
        // Each reading a second on: a snapshot read back at the instant it was written may have
        // been rounded past it.
        parts.now = [this] { return clockBase.addSecs(++ticks); };
        cast = std::make_unique<CastCoordinator>(std::move(parts));
    }
    ~CastRig()
    {
        cast.reset();
        setVoiceCommandContinuousClockForTesting({});
    }

    QCoro::Task<Result<VoiceCommandPreviewPlan, Failure>> answer(PreviewEndpointPayload payload, CancellationToken task)
    {
        sent.append(payload);
        auto holding = planHold.wait();
        co_await std::move(holding);
        if (whilePlanning)
            whilePlanning();
        if (task.isCancelled())
            co_return Unexpected { Failure { BackendTransportError { BackendTransportError::Kind::cancelled, QString() } } };
        if (reply)
            co_return reply(payload);
        VoiceCommandPreviewPlan plan = planOf({ castPreviewOutcome("o1"), castPreviewOutcome("o2") });
        plan.castContext = CastContext { QStringLiteral("content_cast_preview_v1"), *payload.sourceRevision,
            *payload.instructionRevision, *payload.sourceText, *payload.userInstruction };
        co_return plan;
    }

    QCoro::Task<DispatchAnswer> write(VoiceCommandConfirmedOutcome outcome, CastCoordinator::AuthorizeWrite authorize)
    {
        if (std::optional<ConnectorFailure> refused = authorize())
            co_return Unexpected { VoiceCommandConnectorAdapter::Failure(*refused) };
        if (auto hook = afterAuthorize.find(outcome.outcomeID); hook != afterAuthorize.end())
            hook->second();
        if (auto scripted = answers.find(outcome.outcomeID); scripted != answers.end())
            co_return DispatchAnswer(scripted->second);
        written.append(outcome.outcomeID);
        MCPDispatchResult result;
        result.destinationName = "Vault";
        result.toolName = outcome.toolName;
        result.createdEvidence = MCPDispatchCreatedEvidence { MCPDispatchCreatedEvidence::Kind::providerObjectID,
            "ref-" + outcome.outcomeID, "vault-1" };
        co_return result;
    }

    Result<Done, Failure> start(const QString& source = QStringLiteral("Buy milk; call Ana at 5"),
        const QString& instruction = QString(), bool replacing = false)
    {
        return resultOf(cast->start(source, instruction, QStringLiteral("rev-1"), std::nullopt, replacing));
    }
    FakePanel& panel() const { return *panels.back(); }
    QStringList eventNames(const QString& name, const QString& key) const
    {
        QStringList values;
        for (const auto& [event, parameters] : events) {
            if (event != name)
                continue;
            const auto found = parameters.find(key);
            values.append(found != parameters.end() && found->second ? (found->second->kind == AnalyticsValue::Kind::integer ? QString::number(found->second->integer) : found->second->text) : QString());
        }
        return values;
    }
    QList<FileVoiceCommandPreviewRecoveryStore::PendingEntry> parked()
    {
        auto listing = recovery->pendingEntries({ "acct", "live", later() });
        const auto listed = resultOf(listing);
        return listed ? *listed : QList<FileVoiceCommandPreviewRecoveryStore::PendingEntry> {};
    }
};

bool isMutationFailed(const Result<Done, Failure>& result)
{
    const auto* refusal = result ? nullptr : result.error().as<VoiceCommandPreviewUIError>();
    return refusal && *refusal == VoiceCommandPreviewUIError::mutationFailed;
}

TEST(CastCoordinator, AStartOutsideTheLimitsOrWithoutAnAccountIsRefusedBeforeAnythingChanges)
{
    const QString emoji = QString::fromUtf8("😀"); // one scalar, two UTF-16 units
    const struct {
        const char* name;
        QString source;
        QString instruction;
        bool signedIn;
        bool refused;
    } cases[] = {
        { "a blank source", QStringLiteral(" \n\t "), QString(), true, true },
        { "a source of 20,001 scalars", emoji.repeated(20001), QString(), true, true },
        { "a source of exactly 20,000 scalars", emoji.repeated(20000), QString(), true, false },
        { "an instruction of 1,501 scalars", QStringLiteral("text"), emoji.repeated(1501), true, true },
        { "an instruction of exactly 1,500 scalars", QStringLiteral("text"), emoji.repeated(1500), true, false },
        { "signed out", QStringLiteral("text"), QString(), false, true },
    };
    for (const auto& one : cases) {
        SCOPED_TRACE(one.name);
        CastRig rig;
        if (!one.signedIn)
            rig.scope.reset();
        const Result<Done, Failure> started = rig.start(one.source, one.instruction);
        EXPECT_EQ(isMutationFailed(started), one.refused);
        EXPECT_EQ(rig.sent.size(), one.refused ? 0 : 1);
        if (one.refused) {
            EXPECT_EQ(rig.changes, 0);
            EXPECT_TRUE(rig.planningShown.isEmpty());
        }
    }
}

TEST(CastCoordinator, PlanningSendsTheCastRequestAndShowsThePreviewOnce)
{
    CastRig rig;
    ASSERT_TRUE(rig.start(QStringLiteral("Buy milk"), QStringLiteral("as notes")));
    ASSERT_EQ(rig.sent.size(), 1);
    const QJsonObject body = QJsonDocument::fromJson(rig.sent.first().toJson()).object();
    for (const char* key : { "operation", "source_text", "user_instruction", "source_revision", "instruction_revision", "run_id",
             "interface_language", "input_language", "current_datetime", "current_time_zone", "current_locale",
             "capability_snapshot", "app_preferences", "client_capabilities" })
        EXPECT_TRUE(body.contains(QLatin1String(key))) << key;
    for (const char* key : { "correction_text", "transcript", "preview_plan", "confirmed_plan", "patch", "plan_id", "mutations",
             "profile_id", "capability_revision", "client_mutation_id" })
        EXPECT_FALSE(body.contains(QLatin1String(key))) << key;
    EXPECT_EQ(body.value("operation").toString(), "create_preview");
    EXPECT_EQ(body.value("source_text").toString(), "Buy milk");
    EXPECT_EQ(body.value("user_instruction").toString(), "as notes");
    EXPECT_EQ(body.value("source_revision").toString(), "rev-1");
    EXPECT_EQ(body.value("input_language").toString(), "und");
    EXPECT_EQ(body.value("interface_language").toString(), "english");
    const QString instructionRevision = body.value("instruction_revision").toString();
    EXPECT_EQ(instructionRevision, instructionRevision.toUpper());
    EXPECT_FALSE(QUuid::fromString(instructionRevision).isNull());

    ASSERT_EQ(rig.panels.size(), 2u) << "a new cast gets a new panel";
    EXPECT_EQ(rig.panel().shows, 1);
    EXPECT_TRUE(rig.panel().callbacks.onReplan);
    EXPECT_TRUE(rig.panel().onYield);
    EXPECT_EQ(rig.eventNames("content_action_cast_preview", "phase"), QStringList { "shown" });
    EXPECT_EQ(rig.planningShown, (QList<bool> { true, false })) << "the progress shown, then hidden";
    EXPECT_TRUE(rig.cast->store()->plan());
    // The cast's cards name a connection as the user named it.
    EXPECT_EQ(rig.cast->store()->localAppDisplayName(QStringLiteral("inst-1")), std::optional<QString>(QStringLiteral("Garden vault")));
    EXPECT_EQ(rig.cast->store()->localAppDisplayName(QStringLiteral("inst-2")), std::nullopt);
    EXPECT_FALSE(rig.cast->canResume()) << "a preview is shown";
    EXPECT_FALSE(rig.cast->isPlanning());
    EXPECT_TRUE(rig.failures.isEmpty());
}

TEST(CastCoordinator, AReplyThatNoLongerBelongsToTheCastIsDroppedWithoutARecordWhileALanguageChangeKeepsIt)
{
    const struct {
        const char* name;
        std::function<void(CastRig&)> meanwhile;
        std::function<void(VoiceCommandPreviewPlan&)> edit;
        bool kept;
    } cases[] = {
        { "another account", [](CastRig& rig) { rig.scope->account = "other"; }, {}, false },
        { "internal test mode switched", [](CastRig& rig) { rig.scope->environment = "test"; }, {}, false },
        { "signed out", [](CastRig& rig) { rig.scope.reset(); }, {}, false },
        { "the account reset", [](CastRig& rig) { rig.cast->reset(); }, {}, false },
        { "another instruction revision", {}, [](VoiceCommandPreviewPlan& plan) { plan.castContext->instructionRevision = "X"; }, false },
        { "no cast context", {}, [](VoiceCommandPreviewPlan& plan) { plan.castContext.reset(); }, false },
        { "the language changed", [](CastRig& rig) { rig.scope->language = InterfaceLanguage::german; }, {}, true },
    };
    for (const auto& one : cases) {
        SCOPED_TRACE(one.name);
        CastRig rig;
        if (one.meanwhile) {
            rig.whilePlanning = [&rig, &one] { one.meanwhile(rig); };
        }
        if (one.edit) {
            rig.reply = [&one](const PreviewEndpointPayload& payload) -> Result<VoiceCommandPreviewPlan, Failure> {
                VoiceCommandPreviewPlan plan = planOf({ castPreviewOutcome("o1") });
                plan.castContext = CastContext { QStringLiteral("content_cast_preview_v1"), *payload.sourceRevision,
                    *payload.instructionRevision, *payload.sourceText, *payload.userInstruction };
                one.edit(plan);
                return plan;
            };
        }
        const Result<Done, Failure> started = rig.start();
        EXPECT_EQ(started.hasValue(), one.kept);
        EXPECT_EQ(rig.cast->store()->plan().has_value(), one.kept);
        if (!one.kept) {
            EXPECT_TRUE(started.error().isCancelled());
            EXPECT_TRUE(rig.failures.isEmpty()) << "stale work records no failure";
            EXPECT_TRUE(rig.eventNames("content_action_cast_preview", "phase").isEmpty());
        }
    }
}

TEST(CastCoordinator, APlannerFailureIsRecordedOnceButACancelledPlanningIsNot)
{
    CastRig failing;
    failing.reply = [](const PreviewEndpointPayload&) -> Result<VoiceCommandPreviewPlan, Failure> {
        return Unexpected { Failure { VoiceWorkflowPlanServiceError { "rate_limited", 429, true, std::nullopt } } };
    };
    const Result<Done, Failure> failed = failing.start();
    ASSERT_FALSE(failed);
    EXPECT_EQ(CastCopy::planningFailureKey(failed.error()), CastCopy::Key::rateLimited);
    EXPECT_EQ(failing.failures, QStringList { "create_preview" });
    EXPECT_EQ(failing.planningShown, (QList<bool> { true, false }));

    CastRig cancelled;
    cancelled.planHold.held = true;
    auto starting = cancelled.cast->start("Buy milk", QString(), "rev-1", std::nullopt, false);
    ASSERT_TRUE(waitUntil([&] { return cancelled.planHold.reached; }));
    EXPECT_FALSE(cancelled.cast->canResume()) << "planning runs";
    ASSERT_TRUE(cancelled.planningCancel);
    cancelled.planningCancel();
    cancelled.planHold.held = false;
    const Result<Done, Failure> stopped = resultOf(starting);
    ASSERT_FALSE(stopped);
    EXPECT_EQ(CastCopy::planningFailureKey(stopped.error()), CastCopy::Key::stopped);
    EXPECT_TRUE(cancelled.failures.isEmpty());
    EXPECT_FALSE(cancelled.cast->store()->plan());
    EXPECT_EQ(cancelled.planningShown, (QList<bool> { true, false })) << "hidden once, by the cancel";
    EXPECT_TRUE(cancelled.cast->canResume());
}

TEST(CastCoordinator, AConfirmedCastIsWrittenOnceEachReportedOncePerStateAndItsSnapshotDropped)
{
    CastRig rig;
    ASSERT_TRUE(rig.start());
    FakePanel& panel = rig.panel();
    ASSERT_TRUE(panel.callbacks.onConfirmed);

    // A confirmation of another run (an older plan) or of another policy does nothing.
    panel.callbacks.onConfirmed(castConfirmed({ "o1", "o2" }, "run-other"));
    VoiceCommandConfirmedPlan voicePlan = castConfirmed({ "o1", "o2" });
    voicePlan.policyScope.reset();
    panel.callbacks.onConfirmed(voicePlan);
    EXPECT_EQ(panel.resultShows, 0);

    panel.callbacks.onConfirmed(castConfirmed({ "o1", "o2" }));
    ASSERT_TRUE(waitUntil([&] { return rig.eventNames("content_action_cast_outcome", "status").size() == 2; }));
    EXPECT_EQ(rig.written, (QStringList { "o1", "o2" }));
    EXPECT_EQ(panel.resultShows, 1);
    EXPECT_EQ(rig.eventNames("content_action_cast_outcome", "status"), (QStringList { "created", "created" }));
    EXPECT_EQ(rig.eventNames("content_action_cast_outcome", "outcome_kind"), (QStringList { "note", "note" }));
    EXPECT_EQ(rig.eventNames("content_action_cast_preview", "phase"), (QStringList { "shown", "confirmed" }));
    // The run's completion is told once both items are written, not after the first.
    ASSERT_TRUE(waitUntil([&] { return !rig.observed.isEmpty(); }, "the completion"));
    EXPECT_EQ(rig.observed.first(), QStringLiteral("created,created"));
    auto loading = rig.recovery->load({ "acct", "live", rig.later() });
    const auto snapshot = resultOf(loading);
    ASSERT_TRUE(snapshot);
    EXPECT_FALSE(*snapshot) << "every item settled: nothing is kept to resume";

    // A retry of a created item writes nothing again and reports nothing twice.
    ASSERT_TRUE(panel.handlers.onRetry);
    resultOf(panel.handlers.onRetry(QStringLiteral("o1")));
    EXPECT_EQ(rig.written, (QStringList { "o1", "o2" }));
    EXPECT_EQ(rig.eventNames("content_action_cast_outcome", "status").size(), 2);
}

// A cast ledger that cannot vouch for a write refuses each one before it is sent: nothing reaches
// the connector, the panel gets the run's end with every item not created and retryable, and
// analytics say so rather than calling an item unknown.
TEST(CastCoordinator, AnUnavailableLedgerEndsTheCastWithEveryItemNotCreatedAndNothingSent)
{
    CastRig rig(true);
    ASSERT_TRUE(rig.start());
    FakePanel& panel = rig.panel();
    panel.callbacks.onConfirmed(castConfirmed({ "o1", "o2" }));
    ASSERT_TRUE(waitUntil([&] { return !rig.cast->isExecuting(); }));

    EXPECT_TRUE(rig.written.isEmpty()) << "nothing was sent";
    ASSERT_FALSE(panel.applied.isEmpty());
    for (const VoiceCommandEffectResult& applied : panel.applied)
        EXPECT_EQ(applied.receipts.size(), 2) << "every report is of the whole plan, so the panel takes it";
    const VoiceCommandEffectResult& last = panel.applied.last();
    EXPECT_EQ(last.aggregateState, VoiceCommandAggregateEffectState::failed);
    for (const VoiceCommandEffectReceipt& receipt : last.receipts) {
        EXPECT_EQ(receipt.state, VoiceCommandEffectState::failedBeforeWrite);
        EXPECT_EQ(receipt.evidenceKind, "ledger_unavailable");
        EXPECT_TRUE(receipt.retryAllowed);
    }
    EXPECT_EQ(rig.eventNames("content_action_cast_outcome", "status"), (QStringList { "failed_before_write", "failed_before_write" }));
    EXPECT_FALSE(QFile::exists(rig.folder.filePath("ContentCast/effects-v1.enc"))) << "nothing was recorded either";
}

TEST(CastCoordinator, ACancellationFromTheConnectorIsUnknownOnceAuthorizedAndAStopIssuesNothingMore)
{
    const auto lastStates = [](const FakePanel& panel) {
        QList<VoiceCommandEffectState> states;
        if (!panel.applied.isEmpty()) {
            for (const VoiceCommandEffectReceipt& receipt : panel.applied.last().receipts)
                states.append(receipt.state);
        }
        return states;
    };
    CastRig cancelled;
    ASSERT_TRUE(cancelled.start());
    cancelled.answers.emplace("o1", Unexpected { VoiceCommandConnectorAdapter::Failure(ConnectorCancelled {}) });
    cancelled.panel().callbacks.onConfirmed(castConfirmed({ "o1", "o2" }));
    ASSERT_TRUE(waitUntil([&] { return !lastStates(cancelled.panel()).isEmpty()
                                    && lastStates(cancelled.panel()).first() == VoiceCommandEffectState::outcomeUnknown; }))
        << "a cancellation after the authorize step may have reached the provider";
    EXPECT_TRUE(cancelled.written.isEmpty()) << "an unknown item holds the rest back";
    auto loading = cancelled.recovery->load({ "acct", "live", cancelled.later() });
    EXPECT_TRUE(resultOf(loading).hasValue());

    CastRig stopping;
    ASSERT_TRUE(stopping.start());
    stopping.afterAuthorize.emplace("o1", [&] { stopping.cast->stopExecution(); });
    stopping.panel().callbacks.onConfirmed(castConfirmed({ "o1", "o2" }));
    ASSERT_TRUE(waitUntil([&] { return lastStates(stopping.panel()).size() == 2
                                    && lastStates(stopping.panel()).last() == VoiceCommandEffectState::cancelled; }));
    EXPECT_EQ(stopping.written, QStringList { "o1" }) << "o2 never reached the connector";
    EXPECT_TRUE(stopping.cast->isStopped());
    EXPECT_FALSE(stopping.cast->confirmed());
}

TEST(CastCoordinator, AYieldedPreviewIsParkedListedAndResumedAndAConfirmationWhileYieldedParksToo)
{
    CastRig rig;
    ASSERT_TRUE(rig.start());
    ASSERT_TRUE(rig.panel().onYield);
    rig.panel().onYield();
    EXPECT_TRUE(rig.cast->isYielded());
    ASSERT_TRUE(waitUntil([&] { return rig.cast->pending().size() == 1; }));
    EXPECT_FALSE(rig.cast->store()->plan()) << "the parked preview is retired";
    EXPECT_TRUE(rig.cast->canResume());
    EXPECT_EQ(rig.parked().size(), 1);

    // The tray's pick brings it back, checked against the connections again.
    const QUuid id = rig.cast->pending().first().id;
    resultOf(rig.cast->resume(id));
    EXPECT_FALSE(rig.cast->isRestoring());
    EXPECT_FALSE(rig.cast->recoveryReadFailed());
    ASSERT_TRUE(rig.cast->store()->plan());
    EXPECT_EQ(rig.panel().shows, 1) << "a resumed cast gets a new panel";
    EXPECT_FALSE(rig.cast->isYielded());
    EXPECT_TRUE(rig.cast->pending().isEmpty());
    EXPECT_EQ(rig.eventNames("content_action_cast_preview", "phase").last(), "restored");
    EXPECT_EQ(rig.service->requalifications, 1) << "checked against the connections as they are now";

    // The panel steps aside while the confirmation is in flight: nothing is written.
    rig.panel().onYield();
    rig.panel().callbacks.onConfirmed(castConfirmed({ "o1", "o2" }));
    ASSERT_TRUE(waitUntil([&] { return rig.cast->pending().size() == 1; }));
    EXPECT_TRUE(rig.written.isEmpty());
    EXPECT_EQ(rig.panel().resultShows, 0);
}

// The start-up step over a cast an earlier run left current, killed while its first item was
// being written: the cast is parked and listed, and resuming it carries the confirmed plan on.
// The item in doubt holds the rest back and nothing is written twice; Retry on the result panel
// writes the item never issued, once. While a cast is on screen the step parks nothing.
TEST(CastCoordinator, ACastLeftCurrentIsParkedAtStartUpAndItsConfirmedPlanCarriedOn)
{
    CastRig rig;
    rig.service->holdsConfirmationsValid = true;
    rig.service->serverClock = [] { return VoiceCommandServerTimeAnchor { 1000, { 100000000000 }, { 102000000000 } }; };
    const VoiceCommandConfirmedPlan plan = castConfirmed({ "o1", "o2" });
    auto saving = rig.recovery->saveConfirmedSnapshot(
        { plan, {}, {}, {}, {} }, "acct", "live", std::nullopt, std::nullopt, rig.clockBase, std::nullopt);
    ASSERT_TRUE(resultOf(saving));
    {
        auto loading = rig.recovery->load({ "acct", "live", rig.later() });
        const auto loaded = resultOf(loading);
        ASSERT_TRUE(loaded && loaded->has_value()) << "the confirmation's snapshot reads back";
        ASSERT_TRUE(std::holds_alternative<VoiceCommandRecoveredPreview::Confirmed>((*loaded)->state));
        EXPECT_EQ(std::get<VoiceCommandRecoveredPreview::Confirmed>((*loaded)->state).plan, plan);
    }
    {
        // The earlier run's ledger: the first item issued, its end never recorded.
        FileVoiceCommandPreviewEffectLedger earlier(rig.folder.filePath("ContentCast/effects-v1.enc"), std::make_shared<CastKeys>(),
            [] { return QDateTime::currentDateTimeUtc(); });
        auto preparing = earlier.prepare(plan.outcomes[0].effectKey, "o1");
        ASSERT_TRUE(resultOf(preparing));
        auto beginning = earlier.begin(plan.outcomes[0].effectKey, false);
        ASSERT_TRUE(std::holds_alternative<VoiceCommandPreviewEffectBeginResult::Issued>(resultOf(beginning).answer));
    }

    resultOf(rig.cast->parkLeftOver(*rig.scope));
    ASSERT_EQ(rig.cast->pending().size(), 1);
    EXPECT_EQ(rig.parked().size(), 1);
    EXPECT_FALSE(rig.cast->recoveryReadFailed());

    resultOf(rig.cast->resume(rig.cast->pending().first().id));
    ASSERT_TRUE(rig.cast->confirmed()) << "the confirmed plan is carried on, not shown again";
    EXPECT_TRUE(rig.cast->pending().isEmpty());
    ASSERT_TRUE(waitUntil([&] { return !rig.cast->isExecuting(); }));
    EXPECT_TRUE(rig.written.isEmpty()) << "the item in doubt holds the rest back";
    ASSERT_TRUE(rig.panel().handlers.onRetry);
    resultOf(rig.panel().handlers.onRetry("o2"));
    resultOf(rig.panel().handlers.onRetry("o2"));
    EXPECT_EQ(rig.written, QStringList { "o2" });

    // Not while a cast is on screen: nothing is parked, and the list stays as it was.
    CastRig shown;
    ASSERT_TRUE(shown.start());
    ASSERT_TRUE(waitUntil([&] {
        auto loading = shown.recovery->load({ "acct", "live", shown.later() });
        const auto loaded = resultOf(loading);
        return loaded && loaded->has_value();
    })) << "the shown preview is the current snapshot";
    resultOf(shown.cast->parkLeftOver(*shown.scope));
    EXPECT_TRUE(shown.parked().isEmpty());
    EXPECT_TRUE(shown.cast->store()->plan());
}

// A cast killed in its first write and resumed: its panel closed (Done, the close, Escape: the
// run's stop) while the second item waits behind the first, unknown one. The second item was
// confirmed and never stopped: it is not cancelled, the cast is parked again, and once resumed
// the person's answer about the first item writes it once.
TEST(CastCoordinator, AResumedCastClosedWhileItsItemsWaitBehindAnUnknownOneIsParkedWithThem)
{
    CastRig rig;
    rig.service->holdsConfirmationsValid = true;
    rig.service->serverClock = [] { return VoiceCommandServerTimeAnchor { 1000, { 100000000000 }, { 102000000000 } }; };
    const VoiceCommandConfirmedPlan plan = castConfirmed({ "o1", "o2" });
    ASSERT_TRUE(resultOf(rig.recovery->saveConfirmedSnapshot(
        { plan, {}, {}, {}, {} }, "acct", "live", std::nullopt, std::nullopt, rig.clockBase, std::nullopt)));
    const QString ledgerPath = rig.folder.filePath("ContentCast/effects-v1.enc");
    {
        FileVoiceCommandPreviewEffectLedger earlier(ledgerPath, std::make_shared<CastKeys>(), [] { return QDateTime::currentDateTimeUtc(); });
        ASSERT_TRUE(resultOf(earlier.prepare(plan.outcomes[0].effectKey, "o1")));
        ASSERT_TRUE(resultOf(earlier.prepare(plan.outcomes[1].effectKey, "o2")));
        ASSERT_TRUE(std::holds_alternative<VoiceCommandPreviewEffectBeginResult::Issued>(
            resultOf(earlier.begin(plan.outcomes[0].effectKey, false)).answer));
    }
    const auto stateOf = [&](const QString& outcomeID) {
        FileVoiceCommandPreviewEffectLedger reader(ledgerPath, std::make_shared<CastKeys>(), [] { return QDateTime::currentDateTimeUtc(); });
        const std::optional<VoiceCommandEffectReceipt> receipt = resultOf(reader.receipt(plan.outcomes[outcomeID == "o1" ? 0 : 1].effectKey));
        return receipt ? std::optional(receipt->state) : std::nullopt;
    };

    resultOf(rig.cast->parkLeftOver(*rig.scope));
    ASSERT_EQ(rig.cast->pending().size(), 1);
    resultOf(rig.cast->resume(rig.cast->pending().first().id));
    ASSERT_TRUE(waitUntil([&] { return !rig.cast->isExecuting(); }));
    ASSERT_EQ(stateOf("o1"), VoiceCommandEffectState::outcomeUnknown);
    ASSERT_TRUE(rig.panel().handlers.onStop);
    rig.panel().handlers.onStop();
    ASSERT_TRUE(waitUntil([&] { return rig.cast->pending().size() == 1; }, "the cast parked again"));
    EXPECT_EQ(stateOf("o2"), VoiceCommandEffectState::prepared) << "the waiting item was cancelled by the close";
    EXPECT_TRUE(rig.written.isEmpty());
    EXPECT_TRUE(rig.observed.isEmpty()) << "a run with an item not written is not told as completed";

    resultOf(rig.cast->resume(rig.cast->pending().first().id));
    ASSERT_TRUE(waitUntil([&] { return !rig.cast->isExecuting(); }));
    ASSERT_TRUE(rig.panel().handlers.onAnswer);
    resultOf(rig.panel().handlers.onAnswer("o1", true));
    ASSERT_TRUE(waitUntil([&] { return stateOf("o2") == VoiceCommandEffectState::created; }, "the waiting item written"));
    EXPECT_EQ(rig.written, QStringList { "o2" });
}

// A cast killed after its last write, before it was told as completed and its snapshot dropped:
// the next start finds every item settled in the ledger, tells the run once and lists nothing.
// One with an item still to write is parked as before.
TEST(CastCoordinator, ACastKilledAfterItsLastWriteIsToldOnceAtTheNextStartAndNotListed)
{
    for (const bool whole : { true, false }) {
        SCOPED_TRACE(whole ? "every item written" : "an item still to write");
        CastRig rig;
        const VoiceCommandConfirmedPlan plan = castConfirmed({ "o1", "o2" });
        ASSERT_TRUE(resultOf(rig.recovery->saveConfirmedSnapshot(
            { plan, {}, {}, {}, {} }, "acct", "live", std::nullopt, std::nullopt, rig.clockBase, std::nullopt)));
        {
            FileVoiceCommandPreviewEffectLedger earlier(rig.folder.filePath("ContentCast/effects-v1.enc"), std::make_shared<CastKeys>(),
                [] { return QDateTime::currentDateTimeUtc(); });
            for (qsizetype index = 0; index < plan.outcomes.size(); ++index) {
                const VoiceCommandConfirmedOutcome& outcome = plan.outcomes[index];
                ASSERT_TRUE(resultOf(earlier.prepare(outcome.effectKey, outcome.outcomeID)));
                if (!whole && index == 1)
                    continue;
                ASSERT_EQ(resultOf(earlier.begin(outcome.effectKey, false)), VoiceCommandPreviewEffectBeginResult::issued(1));
                ASSERT_TRUE(resultOf(earlier.complete({ outcome.effectKey, outcome.outcomeID, VoiceCommandEffectState::created,
                    VoiceCommandAdapterFactCode::verified, "ref-" + outcome.outcomeID, "provider_object_verified", 1, false,
                    "2026-12-19T12:01:00Z" })));
            }
        }

        resultOf(rig.cast->parkLeftOver(*rig.scope));
        if (whole) {
            EXPECT_EQ(rig.observed, QStringList { "created,created" }) << "told once as completed";
            EXPECT_TRUE(rig.cast->pending().isEmpty());
            EXPECT_TRUE(rig.parked().isEmpty());
            resultOf(rig.cast->parkLeftOver(*rig.scope));
            EXPECT_EQ(rig.observed.size(), 1);
        } else {
            EXPECT_TRUE(rig.observed.isEmpty());
            EXPECT_EQ(rig.cast->pending().size(), 1);
        }
        const auto current = resultOf(rig.recovery->load({ "acct", "live", rig.later() }));
        ASSERT_TRUE(current);
        EXPECT_FALSE(current->has_value()) << "the current snapshot dropped or parked";
    }
}

// A cast an earlier build parked at its start although the ledger held it settled whole (that
// build settled only the snapshot it was in the middle of): the record is as that build left it,
// a confirmed snapshot moved into the pending folder. The start tells it once and drops it; one
// with an item still owed (never issued, or issued with its end unknown) stays, resumable.
TEST(CastCoordinator, ACastParkedByAnEarlierStartAfterItsLastWriteIsToldOnceAndNoLongerListed)
{
    enum class Second { written, neverIssued, issuedEndUnknown };
    const struct {
        const char* name;
        Second second;
    } cases[] = {
        { "every item written", Second::written },
        { "the second item never issued", Second::neverIssued },
        { "the second item issued, its end unknown", Second::issuedEndUnknown },
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        CastRig rig;
        const VoiceCommandConfirmedPlan plan = castConfirmed({ "o1", "o2" });
        ASSERT_TRUE(resultOf(rig.recovery->saveConfirmedSnapshot(
            { plan, {}, {}, {}, {} }, "acct", "live", std::nullopt, std::nullopt, rig.clockBase, std::nullopt)));
        ASSERT_TRUE(resultOf(rig.recovery->suspendCurrent({ "acct", "live", rig.later() })));
        // A draft parked beside it is no run: it stays whatever the ledger holds.
        auto drafting = rig.recovery->savePreviewSnapshot(planOf({ castPreviewOutcome("d1") }), "acct", "live", std::nullopt,
            rig.clockBase, std::nullopt, {}, std::nullopt);
        ASSERT_TRUE(resultOf(drafting));
        ASSERT_TRUE(resultOf(rig.recovery->suspendCurrent({ "acct", "live", rig.later() })));
        ASSERT_EQ(rig.parked().size(), 2);
        {
            FileVoiceCommandPreviewEffectLedger earlier(rig.folder.filePath("ContentCast/effects-v1.enc"), std::make_shared<CastKeys>(),
                [] { return QDateTime::currentDateTimeUtc(); });
            for (qsizetype index = 0; index < plan.outcomes.size(); ++index) {
                const VoiceCommandConfirmedOutcome& outcome = plan.outcomes[index];
                const bool second = index == 1;
                ASSERT_TRUE(resultOf(earlier.prepare(outcome.effectKey, outcome.outcomeID)));
                if (second && test.second == Second::neverIssued)
                    continue;
                ASSERT_EQ(resultOf(earlier.begin(outcome.effectKey, false)), VoiceCommandPreviewEffectBeginResult::issued(1));
                if (second && test.second == Second::issuedEndUnknown)
                    continue;
                ASSERT_TRUE(resultOf(earlier.complete({ outcome.effectKey, outcome.outcomeID, VoiceCommandEffectState::created,
                    VoiceCommandAdapterFactCode::verified, "ref-" + outcome.outcomeID, "provider_object_verified", 1, false,
                    "2026-12-19T12:01:00Z" })));
            }
        }

        // Two starts: the second finds nothing more to tell.
        for (int start = 0; start < 2; ++start) {
            SCOPED_TRACE(start == 0 ? "the first start" : "the next start");
            resultOf(rig.cast->parkLeftOver(*rig.scope));
            QStringList listedHeadlines;
            for (const auto& entry : rig.cast->pending())
                listedHeadlines += entry.headlines;
            if (test.second == Second::written) {
                EXPECT_EQ(rig.observed, QStringList { "created,created" }) << "told once as completed";
                EXPECT_EQ(rig.parked().size(), 1) << "only the draft is left on disk";
                EXPECT_FALSE(listedHeadlines.contains("Note o1")) << "the settled cast is still offered";
            } else {
                EXPECT_TRUE(rig.observed.isEmpty()) << "a cast with an item still owed is told as completed";
                EXPECT_EQ(rig.parked().size(), 2);
                EXPECT_TRUE(listedHeadlines.contains("Note o1")) << "the cast with an item owed is no longer resumable";
            }
            EXPECT_EQ(rig.cast->pending().size(), rig.parked().size());
        }
    }
}

// A parked cast damaged on disk and then chosen from the tray: it is not resumed and not lost. Its
// bytes are kept aside once, the user is told once, and the list no longer offers it.
TEST(CastCoordinator, ADamagedParkedCastChosenFromTheTrayIsKeptAsideAndToldOnce)
{
    CastRig rig;
    ASSERT_TRUE(rig.start());
    rig.panel().onYield();
    ASSERT_TRUE(waitUntil([&] { return rig.cast->pending().size() == 1; }));
    const QUuid id = rig.cast->pending().first().id;
    const QString parkedPath = rig.recovery->pendingFolder() + "/" + id.toString(QUuid::WithoutBraces).toUpper() + ".enc";
    ASSERT_FALSE(testing::overwriteInMiddle(parkedPath).isEmpty());
    const std::size_t panels = rig.panels.size();

    resultOf(rig.cast->resume(id));
    EXPECT_FALSE(rig.cast->isRestoring());
    EXPECT_FALSE(rig.cast->store()->plan()) << "nothing damaged is shown";
    EXPECT_EQ(rig.panels.size(), panels) << "no panel for it";
    ASSERT_EQ(rig.keptAside.size(), 1) << "the user is told";
    ASSERT_EQ(rig.keptAside.first().size(), 1);
    EXPECT_TRUE(QFileInfo::exists(rig.keptAside.first().first())) << "kept aside, not deleted";
    EXPECT_FALSE(QFileInfo::exists(parkedPath));
    EXPECT_TRUE(rig.cast->pending().isEmpty()) << "no longer offered";

    // Choosing it again, or listing again, tells nothing more.
    resultOf(rig.cast->resume(id));
    resultOf(rig.cast->updatePending(*rig.scope));
    EXPECT_EQ(rig.keptAside.size(), 1);
    EXPECT_EQ(QDir(rig.recovery->pendingFolder()).entryList({ "*.corrupt-*" }, QDir::Files).size(), 1);
}

TEST(CastCoordinator, ResumeIsRefusedWhilePlanningOrSignedOutAndAResetForgetsEveryParkedCast)
{
    CastRig rig;
    ASSERT_TRUE(rig.start());
    rig.panel().onYield();
    ASSERT_TRUE(waitUntil([&] { return rig.cast->pending().size() == 1; }));
    const QUuid id = rig.cast->pending().first().id;

    rig.scope.reset();
    resultOf(rig.cast->resume(id));
    EXPECT_FALSE(rig.cast->store()->plan()) << "signed out: nothing resumed";
    EXPECT_FALSE(rig.cast->isRestoring());
    rig.scope = CastScope { "acct", "live", InterfaceLanguage::english };

    rig.planHold.held = true;
    rig.planHold.reached = false;
    auto planning = rig.cast->start("Another text", QString(), "rev-2", std::nullopt, false);
    ASSERT_TRUE(waitUntil([&] { return rig.planHold.reached; }));
    EXPECT_FALSE(rig.cast->canResume());
    resultOf(rig.cast->resume(id));
    EXPECT_EQ(rig.parked().size(), 1) << "nothing activated while planning runs";
    rig.planHold.held = false;
    ASSERT_TRUE(resultOf(planning));

    rig.cast->reset();
    EXPECT_TRUE(rig.cast->pending().isEmpty());
    EXPECT_TRUE(rig.parked().isEmpty());
    EXPECT_FALSE(rig.cast->store()->plan());
    EXPECT_FALSE(rig.cast->activeScope());
    EXPECT_GE(rig.panel().dismissals, 1);
}

} // namespace
} // namespace venkal
