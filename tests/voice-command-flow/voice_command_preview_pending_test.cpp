#include "voice-command-flow/voice_command_preview_flow.h"

#include "tests/support/services/fake_voice_workflow_plan.h"
#include "tests/support/services/venkal_fake_backend.h"
#include "tests/support/runner/test_wait.h"
#include "tests/voice-command-flow/voice_command_flow_fixture.h"
#include "tests/voice-commands/preview/voice_command_preview_plan_builder.h"
#include "voice-commands/backend/firebase_voice_workflow_service.h"
#include "voice-commands/effects/file_voice_command_preview_effect_ledger.h"
#include "voice-command-flow/copy/voice_command_preview_copy.h"
#include "voice-commands/recovery/voice_command_preview_recovery_key_provider.h"
#include "voice-commands/recovery/voice_command_preview_recovery_store.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace venkal {
namespace {

using namespace voice_command_flow_test;
using voice_command_test::confirmedNoteOutcome;
using voice_command_test::planOf;
using voice_command_test::readyOutcome;
using testing::resultOf;
using testing::waitUntil;

const QString kAccount = QStringLiteral("account-a");
const QString kIDToken = QStringLiteral("pending-id-token");

QString recoveryFailedText()
{
    return VoiceCommandPreviewCopy::text(VoiceCommandPreviewCopy::Key::recoveryFailedToOpen, InterfaceLanguage::english);
}

// The snapshots' key; while `holdWhen` answers true every ask waits until `hold` lets it go.
class PendingKeys final : public VoiceCommandPreviewRecoveryKeyProviding {
public:
    Hold hold;
    std::function<bool()> holdWhen;
    QCoro::Task<KeyResult> loadOrCreateKey() override
    {
        if (holdWhen && holdWhen()) {
            auto holding = hold.wait();
            co_await std::move(holding);
        }
        co_return QByteArray(32, 'p');
    }
};

// The flow over the fake hub with the real snapshot store and preview store; parked tasks are
// written as the store writes them and parked as a new task parks them.
struct PendingRig {
    QTemporaryDir folder;
    std::shared_ptr<PendingKeys> keys = std::make_shared<PendingKeys>();
    std::shared_ptr<FileVoiceCommandPreviewRecoveryStore> snapshots
        = std::make_shared<FileVoiceCommandPreviewRecoveryStore>(folder.filePath("preview-v1.enc"), keys);
    FakeFlowHost host;
    FakePanel panel;
    std::shared_ptr<VoiceCommandPreviewStore> store = std::make_shared<VoiceCommandPreviewStore>(snapshots);
    Hold presenting;
    int presentations = 0;
    std::shared_ptr<PendingKeys> ledgerKeys = std::make_shared<PendingKeys>();
    std::shared_ptr<FileVoiceCommandPreviewEffectLedger> ledger = std::make_shared<FileVoiceCommandPreviewEffectLedger>(
        folder.filePath("ledger.json"), ledgerKeys, [] { return QDateTime::currentDateTimeUtc(); });
    std::unique_ptr<VoiceCommandPreviewFlow> flow;

    PendingRig()
    {
        host.uid = kAccount;
        VoiceCommandPreviewFlow::Dependencies deps;
        deps.store = store;
        deps.panel = &panel;
        deps.recoveryStore = snapshots;
        // No connector executor: every write ends before it is sent, which is final.
        deps.effectLedger = ledger;
        deps.capabilityPresentation = [this](QList<VoiceWorkflowConnectorConfig>, QString, QString)
            -> QCoro::Task<VoiceCommandCapabilityPresentation> { return present(); };
        flow = std::make_unique<VoiceCommandPreviewFlow>(host, std::move(deps));
    }

    QCoro::Task<VoiceCommandCapabilityPresentation> present()
    {
        ++presentations;
        auto holding = presenting.wait();
        co_await std::move(holding);
        VoiceCommandCapabilityPresentation presentation;
        presentation.targetLabels.insert(QStringLiteral("notes"), QStringLiteral("Notes"));
        co_return presentation;
    }

    VoiceCommandPreviewRecoveryScope scope() const { return { kAccount, QStringLiteral("live"), QDateTime::currentDateTimeUtc() }; }

    // A draft of `plan` written as the current snapshot.
    void writeDraft(const VoiceCommandPreviewPlan& plan)
    {
        VoiceCommandPreviewRecoverySnapshot draft;
        draft.createdAt = QDateTime::currentDateTimeUtc().addSecs(-60);
        draft.accountScopeDigest = VoiceCommandPreviewRecoverySnapshot::scopeDigest(kAccount);
        draft.environment = QStringLiteral("live");
        draft.previewPlan = plan;
        ASSERT_TRUE(resultOf(snapshots->save(draft, std::nullopt)));
    }
    // The current snapshot parked; answers its entry's id.
    QUuid park()
    {
        const QList<QUuid> before = parkedIDs();
        EXPECT_TRUE(resultOf(snapshots->suspendCurrent(scope())));
        for (const QUuid& id : parkedIDs()) {
            if (!before.contains(id))
                return id;
        }
        ADD_FAILURE() << "nothing was parked";
        return {};
    }
    QUuid parkDraft(const VoiceCommandPreviewPlan& plan = planOf({ readyOutcome("o1") }))
    {
        writeDraft(plan);
        return park();
    }
    QList<QUuid> parkedIDs()
    {
        QList<QUuid> ids;
        auto listed = resultOf(snapshots->pendingEntries(scope()));
        if (listed) {
            for (const FileVoiceCommandPreviewRecoveryStore::PendingEntry& entry : *listed)
                ids.append(entry.id);
        }
        return ids;
    }
    bool hasCurrentSnapshot()
    {
        auto read = resultOf(snapshots->load(scope()));
        return read && read->has_value();
    }
    void resume(const QUuid& id) { resultOf(flow->resumePendingVozudiRidi(id)); }
};

TEST(VoiceCommandPendingTasks, ResumingIsRefusedWhileAnythingElseHoldsTheVoiceCommand)
{
    const struct {
        const char* label;
        std::function<void(PendingRig&)> occupy;
    } cases[] = {
        { "a recording or processing task", [](PendingRig& rig) { rig.host.voiceTaskActive = true; } },
        { "a restore running", [](PendingRig& rig) { rig.host.state.setIsRestoringVoiceCommandPreview(true); } },
        { "a preview in the store",
            [](PendingRig& rig) {
                rig.store->load(planOf({ readyOutcome("shown") }), kAccount, QStringLiteral("live"), std::nullopt, std::nullopt,
                    QDateTime::currentDateTimeUtc());
            } },
        { "an execution holding its generation",
            [](PendingRig& rig) { rig.host.state.setActiveVoiceCommandPreviewExecutionGeneration(QUuid::createUuid()); } },
        { "nobody signed in", [](PendingRig& rig) { rig.host.uid.reset(); } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        PendingRig rig;
        const QUuid parked = rig.parkDraft();
        c.occupy(rig);
        if (rig.host.uid) {
            EXPECT_FALSE(rig.flow->canResumePendingVozudiRidi());
        }
        rig.resume(parked);

        EXPECT_EQ(rig.panel.shows, 0);
        EXPECT_FALSE(rig.host.status.has_value());
        EXPECT_FALSE(rig.host.state.pendingVozudiRidiRecoveryReadFailed());
        EXPECT_EQ(rig.parkedIDs(), QList<QUuid> { parked }) << "the task stays parked";
    }
}

TEST(VoiceCommandPendingTasks, AParkedDraftIsShownAgainUnderANewRun)
{
    PendingRig rig;
    const VoiceCommandPreviewPlan plan = planOf({ readyOutcome("o1"), readyOutcome("o2") });
    const QUuid other = rig.parkDraft(planOf({ readyOutcome("other") }));
    const QUuid parked = rig.parkDraft(plan);
    rig.host.state.setActiveVoiceCommandPreviewAnalyticsRunToken(QStringLiteral("old-run"));
    rig.host.state.setActiveVoiceCommandPreviewAnalyticsOutcomeTokens({ { QStringLiteral("o1"), QStringLiteral("old") } });
    ASSERT_TRUE(rig.flow->canResumePendingVozudiRidi());

    rig.resume(parked);

    EXPECT_EQ(rig.panel.shows, 1);
    EXPECT_FALSE(rig.flow->canResumePendingVozudiRidi()) << "the draft on screen holds further picks back";
    ASSERT_TRUE(rig.store->plan());
    EXPECT_EQ(*rig.store->plan(), plan);
    const std::optional<QString> token = rig.host.state.activeVoiceCommandPreviewAnalyticsRunToken();
    ASSERT_TRUE(token);
    EXPECT_NE(*token, QStringLiteral("old-run"));
    EXPECT_EQ(*token, token->toLower());
    EXPECT_TRUE(rig.host.state.activeVoiceCommandPreviewAnalyticsOutcomeTokens().isEmpty());
    EXPECT_FALSE(rig.host.state.isRestoringVoiceCommandPreview());
    EXPECT_FALSE(rig.host.status.has_value());
    // The pick is the current snapshot again; the menu lists only the other one.
    EXPECT_TRUE(rig.hasCurrentSnapshot());
    ASSERT_EQ(rig.host.state.pendingVozudiRidiTasks().size(), 1);
    EXPECT_EQ(rig.host.state.pendingVozudiRidiTasks()[0].id, other);
    // The shown panel's callbacks act for the new run: its cancel is counted under it.
    ASSERT_TRUE(rig.panel.callbacks.onCancel);
    rig.panel.callbacks.onCancel();
    EXPECT_EQ(textOf(rig.host.last(QStringLiteral("vc_preview_cancelled")), QStringLiteral("analytics_run_token")), token);
}

TEST(VoiceCommandPendingTasks, APickThatCannotBeMadeCurrentIsReported)
{
    const struct {
        const char* label;
        std::function<QUuid(PendingRig&)> pick;
    } cases[] = {
        { "an id no longer listed", [](PendingRig& rig) {
             rig.parkDraft();
             return QUuid::createUuid();
         } },
        { "another account's task", [](PendingRig& rig) {
             const QUuid parked = rig.parkDraft();
             rig.host.uid = QStringLiteral("account-b");
             return parked;
         } },
        { "a current snapshot already there", [](PendingRig& rig) {
             const QUuid parked = rig.parkDraft();
             rig.writeDraft(planOf({ readyOutcome("current") }));
             return parked;
         } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        PendingRig rig;
        const QUuid picked = c.pick(rig);
        rig.resume(picked);

        EXPECT_TRUE(rig.host.state.pendingVozudiRidiRecoveryReadFailed());
        EXPECT_EQ(rig.host.status, recoveryFailedText());
        EXPECT_EQ(rig.panel.shows, 0);
        EXPECT_FALSE(rig.store->plan());
    }
}

TEST(VoiceCommandPendingTasks, AnEmptyDraftIsDroppedAndTheFailureShown)
{
    PendingRig rig;
    VoiceCommandPreviewPlan empty = planOf({});
    empty.sourceInputs.clear();
    empty.attentionItems.clear();
    const QUuid parked = rig.parkDraft(empty);
    rig.resume(parked);

    EXPECT_EQ(rig.panel.shows, 0);
    EXPECT_FALSE(rig.store->plan());
    EXPECT_EQ(rig.presentations, 0);
    EXPECT_EQ(rig.host.status, recoveryFailedText());
    EXPECT_FALSE(rig.host.state.isRestoringVoiceCommandPreview());
    EXPECT_TRUE(rig.flow->canResumePendingVozudiRidi());
}

// Each wait of the restore, with the world moving during it: nothing is shown, and the failure
// text only when the account, environment and lifecycle are still the resume's own.
TEST(VoiceCommandPendingTasks, AStateThatMovesDuringTheRestoreShowsNothing)
{
    enum class Wait { recover, presentation };
    const struct {
        const char* label;
        Wait wait;
        std::function<void(PendingRig&)> move;
        bool reported;
    } cases[] = {
        { "signed out while recovering", Wait::recover, [](PendingRig& rig) { rig.host.uid.reset(); }, false },
        { "another account while recovering", Wait::recover, [](PendingRig& rig) { rig.host.uid = QStringLiteral("account-b"); },
            false },
        { "test mode switched while recovering", Wait::recover, [](PendingRig& rig) { rig.host.testMode = true; }, false },
        { "a new recording while recovering", Wait::recover,
            [](PendingRig& rig) { rig.host.state.replaceVoiceCommandPreviewLifecycleGeneration(); }, false },
        { "a new recording while the apps are read", Wait::presentation,
            [](PendingRig& rig) { rig.host.state.replaceVoiceCommandPreviewLifecycleGeneration(); }, false },
        { "signed out while the apps are read", Wait::presentation, [](PendingRig& rig) { rig.host.uid.reset(); }, false },
        // The store's session ended under the restore; the resume's own scope and lifecycle are
        // still current, so the pick is reported as not restored.
        { "the store's session ended while the apps are read", Wait::presentation,
            [](PendingRig& rig) { rig.store->invalidatePendingPreview(); }, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        PendingRig rig;
        const QUuid parked = rig.parkDraft();
        Hold& hold = c.wait == Wait::recover ? rig.keys->hold : rig.presenting;
        hold.held = true;
        if (c.wait == Wait::recover)
            rig.keys->holdWhen = [&rig] { return rig.host.state.isRestoringVoiceCommandPreview(); };
        bool ended = false;
        auto resuming = [](PendingRig* rig, QUuid id, bool* ended) -> QCoro::Task<void> {
            auto running = rig->flow->resumePendingVozudiRidi(id);
            co_await std::move(running);
            *ended = true;
        }(&rig, parked, &ended);
        ASSERT_TRUE(waitUntil([&] { return hold.reached; }, "the restore to wait"));
        c.move(rig);
        hold.held = false;
        ASSERT_TRUE(waitUntil([&] { return ended; }, "the resume to end"));

        EXPECT_EQ(rig.panel.shows, 0);
        EXPECT_FALSE(rig.host.state.isRestoringVoiceCommandPreview());
        if (c.reported) {
            EXPECT_EQ(rig.host.status, recoveryFailedText());
        } else {
            EXPECT_FALSE(rig.host.status.has_value());
        }
    }
}

// The hub names a parked confirmed plan's items where the effect ledger that knew them is lost:
// the list the flow publishes carries them with their apps, a parked draft none.
TEST(VoiceCommandPendingTasks, TheListedTasksCarryTheItemsTheyConfirmedWithTheirApps)
{
    PendingRig rig;
    rig.parkDraft();
    ASSERT_TRUE(resultOf(rig.snapshots->saveConfirmedSnapshot({ voice_command_test::fixtureConfirmedPlan(), {}, {}, {}, {} }, kAccount, QStringLiteral("live"),
        std::nullopt, std::nullopt, QDateTime::currentDateTimeUtc(), std::nullopt)));
    rig.park();

    resultOf(rig.flow->refreshPendingVozudiRidiTasks());
    QList<QList<VoiceCommandWaitingItem>> waiting;
    for (const VoiceCommandPreviewPendingEntry& entry : rig.host.state.pendingVozudiRidiTasks())
        waiting.append(entry.waiting);
    EXPECT_EQ(waiting, (QList<QList<VoiceCommandWaitingItem>> {
                           { { QStringLiteral("Pay rent"), VoiceWorkflowConnectorKind::appleReminders } }, {} }));
}

TEST(VoiceCommandPendingTasks, TheRefreshParksTheCurrentSnapshotAndWithoutAUserDeletesEverything)
{
    PendingRig rig;
    const QUuid parked = rig.parkDraft();
    rig.writeDraft(planOf({ readyOutcome("current") }));
    rig.host.state.setPendingVozudiRidiRecoveryReadFailed(true);

    resultOf(rig.flow->refreshPendingVozudiRidiTasks());
    EXPECT_FALSE(rig.hasCurrentSnapshot());
    EXPECT_EQ(rig.host.state.pendingVozudiRidiTasks().size(), 2);
    EXPECT_TRUE(rig.parkedIDs().contains(parked));
    EXPECT_FALSE(rig.host.state.pendingVozudiRidiRecoveryReadFailed());

    // A preview on screen keeps its snapshot: nothing is parked from under it.
    rig.store->load(planOf({ readyOutcome("shown") }), kAccount, QStringLiteral("live"), std::nullopt, std::nullopt,
        QDateTime::currentDateTimeUtc());
    ASSERT_TRUE(waitUntil([&] { return rig.hasCurrentSnapshot(); }, "the shown preview's draft"));
    resultOf(rig.flow->refreshPendingVozudiRidiTasks());
    EXPECT_TRUE(rig.hasCurrentSnapshot());
    EXPECT_EQ(rig.parkedIDs().size(), 2);

    rig.host.uid.reset();
    resultOf(rig.flow->refreshPendingVozudiRidiTasks());
    EXPECT_TRUE(rig.host.state.pendingVozudiRidiTasks().isEmpty());
    rig.host.uid = kAccount;
    EXPECT_TRUE(rig.parkedIDs().isEmpty());
    EXPECT_FALSE(rig.hasCurrentSnapshot());
}

// A confirmed plan parked mid-run, against the planning backend that validates it again.
struct ConfirmedPendingRig : PendingRig {
    QNetworkAccessManager network;
    testing::VenkalFakeBackend backend;
    testing::FakeVoiceWorkflowPlan plans { backend };

    ConfirmedPendingRig()
    {
        backend.acceptIDToken(kIDToken, kAccount);
        BackendFunctionClientOptions options;
        options.origins = BackendOrigins { backend.origin().toString(), QString() };
        options.internalTestMode = [] { return false; };
        store->setService(std::make_shared<FirebaseVoiceWorkflowService>(
            FirebaseVoiceWorkflowService::PreviewSurface::voice, &network, nullptr, nullptr, options));
        store->setIDTokenProvider(
            []() -> QCoro::Task<VoiceCommandPreviewStore::IDTokenResult> { co_return VoiceCommandPreviewStore::IDTokenResult { kIDToken }; });
    }

    // A preview confirmed through the store, its confirmed snapshot parked.
    QUuid parkConfirmed()
    {
        plans.confirmedOutcomes = QJsonArray { QJsonDocument::fromJson(confirmedNoteOutcome("o1").encode().toJson()).object() };
        store->load(planOf({ readyOutcome("o1") }), kAccount, QStringLiteral("live"), std::nullopt, std::nullopt,
            QDateTime::currentDateTimeUtc().addSecs(-30));
        EXPECT_TRUE(waitUntil([&] { return hasCurrentSnapshot(); }, "the draft on disk"));
        EXPECT_TRUE(resultOf(store->confirm()));
        return park();
    }

    // A preview of two notes confirmed through the store, its confirmed snapshot left current;
    // `plan` is that snapshot's plan.
    void confirmTwoNotes(VoiceCommandConfirmedPlan& plan)
    {
        plans.confirmedOutcomes = QJsonArray { QJsonDocument::fromJson(confirmedNoteOutcome("o1").encode().toJson()).object(),
            QJsonDocument::fromJson(confirmedNoteOutcome("o2").encode().toJson()).object() };
        store->load(planOf({ readyOutcome("o1"), readyOutcome("o2") }), kAccount, QStringLiteral("live"), std::nullopt, std::nullopt,
            QDateTime::currentDateTimeUtc().addSecs(-30));
        ASSERT_TRUE(waitUntil([&] { return hasCurrentSnapshot(); }, "the draft on disk"));
        ASSERT_TRUE(resultOf(store->confirm()));
        const auto current = resultOf(snapshots->load(scope()));
        ASSERT_TRUE(current && current->has_value());
        const auto* confirmed = std::get_if<VoiceCommandRecoveredPreview::Confirmed>(&(*current)->state);
        ASSERT_TRUE(confirmed);
        ASSERT_EQ(confirmed->plan.outcomes.size(), 2);
        plan = confirmed->plan;
    }
};

TEST(VoiceCommandPendingTasks, AParkedConfirmedPlanRunsAgainAndAFinishedRunHoldsBackTheNextTaskUntilItsPanelCloses)
{
    ConfirmedPendingRig rig;
    const QUuid confirmed = rig.parkConfirmed();
    const QUuid draft = rig.parkDraft(planOf({ readyOutcome("later") }));
    bool earlierStopped = false;
    rig.host.state.setActiveVoiceCommandPreviewStop([&] { earlierStopped = true; });

    rig.resume(confirmed);

    EXPECT_TRUE(earlierStopped) << "an execution still registered is stopped first";
    EXPECT_EQ(rig.panel.shows, 0) << "no preview for a confirmed plan";
    EXPECT_EQ(rig.panel.resultShows, 1);
    const std::optional<QUuid> generation = rig.host.state.activeVoiceCommandPreviewExecutionGeneration();
    ASSERT_TRUE(generation);
    EXPECT_EQ(rig.plans.callsOf(QStringLiteral("validate_confirmation")).size(), 1);
    ASSERT_TRUE(waitUntil([&] { return !rig.host.state.activeVoiceCommandPreviewExecutionTask(); }, "the run to finish"));

    // The finished run keeps its generation while its result is on screen: the next pick is
    // refused and stays parked.
    rig.resume(draft);
    EXPECT_EQ(rig.panel.shows, 0);
    EXPECT_TRUE(rig.parkedIDs().contains(draft));

    // Closing the result panel stops the run and frees the voice command at once: the pick
    // resumes while the ledger still records the stop's cancellations, and the stop, ending
    // after it, leaves the pick's snapshot alone.
    ASSERT_TRUE(rig.panel.handlers.onStop);
    rig.ledgerKeys->hold.held = true;
    rig.ledgerKeys->holdWhen = [] { return true; };
    rig.panel.handlers.onStop();
    EXPECT_FALSE(rig.host.state.activeVoiceCommandPreviewExecutionGeneration());
    ASSERT_TRUE(waitUntil([&] { return rig.ledgerKeys->hold.reached; }, "the stop's cancellations"));
    rig.resume(draft);
    EXPECT_EQ(rig.panel.shows, 1);
    rig.ledgerKeys->hold.held = false;
    // Queued behind the stop's transaction, so the stop has ended once this answers.
    resultOf(rig.ledger->receipt(QStringLiteral("after-the-stop")));
    EXPECT_TRUE(rig.hasCurrentSnapshot()) << "the pick's snapshot outlives the stop";
    ASSERT_TRUE(rig.store->plan());
    EXPECT_EQ(rig.store->plan()->outcomes.first().outcomeID, QStringLiteral("later"));
}

TEST(VoiceCommandPendingTasks, AResumedRunStoppedBeforeItWroteAnythingDropsItsSnapshot)
{
    ConfirmedPendingRig rig;
    const QUuid confirmed = rig.parkConfirmed();
    // The run waits at its first ledger transaction, so the stop finds every outcome unissued.
    rig.ledgerKeys->hold.held = true;
    rig.ledgerKeys->holdWhen = [] { return true; };
    rig.resume(confirmed);
    ASSERT_TRUE(waitUntil([&] { return rig.ledgerKeys->hold.reached; }, "the run's first transaction"));
    ASSERT_TRUE(rig.hasCurrentSnapshot());
    ASSERT_TRUE(rig.panel.handlers.onStop);

    rig.panel.handlers.onStop();
    rig.ledgerKeys->hold.held = false;
    resultOf(rig.ledger->receipt(QStringLiteral("after-the-stop")));

    EXPECT_FALSE(rig.hasCurrentSnapshot()) << "nothing of the stopped plan is left to come back to";
    EXPECT_TRUE(rig.parkedIDs().isEmpty());
}

// A voice command killed after its note was written, before it was counted and its snapshot
// dropped: the next start's listing finds every outcome settled in the ledger, counts the run once
// and lists nothing. One whose note was never written is parked as before.
TEST(VoiceCommandPendingTasks, ARunKilledAfterItsLastWriteIsCountedAtTheNextStartAndNotListed)
{
    for (const bool written : { true, false }) {
        SCOPED_TRACE(written ? "its note written" : "its note not written");
        ConfirmedPendingRig rig;
        rig.plans.confirmedOutcomes = QJsonArray { QJsonDocument::fromJson(confirmedNoteOutcome("o1").encode().toJson()).object() };
        rig.store->load(planOf({ readyOutcome("o1") }), kAccount, QStringLiteral("live"), std::nullopt, std::nullopt,
            QDateTime::currentDateTimeUtc().addSecs(-30));
        ASSERT_TRUE(waitUntil([&] { return rig.hasCurrentSnapshot(); }, "the draft on disk"));
        ASSERT_TRUE(resultOf(rig.store->confirm()));
        const auto current = resultOf(rig.snapshots->load(rig.scope()));
        ASSERT_TRUE(current && current->has_value());
        const auto* confirmed = std::get_if<VoiceCommandRecoveredPreview::Confirmed>(&(*current)->state);
        ASSERT_TRUE(confirmed);
        const VoiceCommandConfirmedOutcome outcome = confirmed->plan.outcomes.first();
        ASSERT_TRUE(resultOf(rig.ledger->prepare(outcome.effectKey, outcome.outcomeID)));
        if (written) {
            ASSERT_EQ(resultOf(rig.ledger->begin(outcome.effectKey, false)), VoiceCommandPreviewEffectBeginResult::issued(1));
            ASSERT_TRUE(resultOf(rig.ledger->complete({ outcome.effectKey, outcome.outcomeID, VoiceCommandEffectState::created,
                VoiceCommandAdapterFactCode::verified, QStringLiteral("note-1"), QStringLiteral("provider_object_verified"), 1, false,
                QStringLiteral("2026-12-19T12:01:00Z") })));
        }

        resultOf(rig.flow->refreshPendingVozudiRidiTasks());
        EXPECT_FALSE(rig.hasCurrentSnapshot());
        if (written) {
            EXPECT_EQ(rig.host.completions, QStringList { confirmed->plan.runID }) << "counted once";
            EXPECT_TRUE(rig.parkedIDs().isEmpty()) << "listed as still to be done";
        } else {
            EXPECT_TRUE(rig.host.completions.isEmpty());
            EXPECT_EQ(rig.parkedIDs().size(), 1);
        }
    }
}

// A voice command killed while its first note was written, resumed: the second note waits behind
// the first, unknown one. Its panel closed (the run's stop), the waiting note was confirmed and
// never stopped: it stays waiting, and the run is parked at once with it, listed to be resumed.
TEST(VoiceCommandPendingTasks, AResumedRunClosedWhileANoteWaitsBehindAnUnknownOneIsParkedWithIt)
{
    ConfirmedPendingRig rig;
    VoiceCommandConfirmedPlan plan;
    ASSERT_NO_FATAL_FAILURE(rig.confirmTwoNotes(plan));
    const QString first = plan.outcomes[0].effectKey;
    const QString second = plan.outcomes[1].effectKey;
    {
        // The killed run's ledger, read at the next start: its first write cut off.
        FileVoiceCommandPreviewEffectLedger earlier(rig.folder.filePath("ledger.json"), rig.ledgerKeys);
        ASSERT_TRUE(resultOf(earlier.prepare(first, plan.outcomes[0].outcomeID)));
        ASSERT_TRUE(resultOf(earlier.prepare(second, plan.outcomes[1].outcomeID)));
        ASSERT_EQ(resultOf(earlier.begin(first, false)), VoiceCommandPreviewEffectBeginResult::issued(1));
    }
    const QUuid parked = rig.park();
    const auto stateOf = [&](const QString& key) {
        const std::optional<VoiceCommandEffectReceipt> receipt = resultOf(rig.ledger->receipt(key));
        return receipt ? std::optional(receipt->state) : std::nullopt;
    };

    rig.resume(parked);
    ASSERT_TRUE(waitUntil([&] { return !rig.host.state.activeVoiceCommandPreviewExecutionTask(); }, "the run held"));
    ASSERT_EQ(stateOf(first), VoiceCommandEffectState::outcomeUnknown);
    ASSERT_EQ(stateOf(second), VoiceCommandEffectState::prepared);
    ASSERT_TRUE(rig.panel.handlers.onStop);
    rig.panel.handlers.onStop();
    ASSERT_TRUE(waitUntil([&] { return rig.parkedIDs().size() == 1; }, "the held run parked again"));
    EXPECT_EQ(stateOf(second), VoiceCommandEffectState::prepared) << "the waiting note was cancelled by the close";
    EXPECT_FALSE(rig.hasCurrentSnapshot()) << "parked, not left where the next preview takes its place";
}

// A voice command an earlier build parked at its start although the ledger held it settled whole
// (that build settled only the snapshot it was in the middle of): the record is as that build left
// it, a confirmed snapshot moved into the pending folder. The start counts it once and drops it, so
// that Home and the tray list nothing for it; one with a note still owed (never issued, or issued
// with its end unknown) stays listed and resumable. A parked draft beside it is no run and stays.
TEST(VoiceCommandPendingTasks, ARunParkedByAnEarlierStartAfterItsLastWriteIsCountedOnceAndNoLongerListed)
{
    enum class Second { written, neverIssued, issuedEndUnknown };
    const struct {
        const char* name;
        Second second;
    } cases[] = {
        { "every note written", Second::written },
        { "the second note never issued", Second::neverIssued },
        { "the second note issued, its end unknown", Second::issuedEndUnknown },
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        ConfirmedPendingRig rig;
        VoiceCommandConfirmedPlan plan;
        ASSERT_NO_FATAL_FAILURE(rig.confirmTwoNotes(plan));
        for (qsizetype index = 0; index < plan.outcomes.size(); ++index) {
            const VoiceCommandConfirmedOutcome& outcome = plan.outcomes[index];
            const bool second = index == 1;
            ASSERT_TRUE(resultOf(rig.ledger->prepare(outcome.effectKey, outcome.outcomeID)));
            if (second && test.second == Second::neverIssued)
                continue;
            ASSERT_EQ(resultOf(rig.ledger->begin(outcome.effectKey, false)), VoiceCommandPreviewEffectBeginResult::issued(1));
            if (second && test.second == Second::issuedEndUnknown)
                continue;
            ASSERT_TRUE(resultOf(rig.ledger->complete({ outcome.effectKey, outcome.outcomeID, VoiceCommandEffectState::created,
                VoiceCommandAdapterFactCode::verified, QStringLiteral("note-%1").arg(index), QStringLiteral("provider_object_verified"), 1,
                false, QStringLiteral("2026-12-19T12:01:00Z") })));
        }
        // What the earlier build's start did with it.
        const QUuid run = rig.park();
        const QUuid draft = rig.parkDraft(planOf({ readyOutcome("later") }));

        // Two starts: the second finds nothing more to count.
        for (int start = 0; start < 2; ++start) {
            SCOPED_TRACE(start == 0 ? "the first start" : "the next start");
            resultOf(rig.flow->refreshPendingVozudiRidiTasks());
            QList<QUuid> listed;
            for (const auto& task : rig.host.state.pendingVozudiRidiTasks())
                listed.append(task.id);
            EXPECT_TRUE(listed.contains(draft));
            EXPECT_TRUE(rig.parkedIDs().contains(draft));
            if (test.second == Second::written) {
                EXPECT_EQ(rig.host.completions, QStringList { plan.runID }) << "counted once";
                EXPECT_FALSE(listed.contains(run)) << "listed as still to be done";
                EXPECT_FALSE(rig.parkedIDs().contains(run)) << "kept on disk";
            } else {
                EXPECT_TRUE(rig.host.completions.isEmpty()) << "a run with a note still owed is counted";
                EXPECT_TRUE(listed.contains(run)) << "a run with a note still owed is no longer offered";
                EXPECT_TRUE(rig.parkedIDs().contains(run));
            }
        }
    }
}

} // namespace
} // namespace venkal
