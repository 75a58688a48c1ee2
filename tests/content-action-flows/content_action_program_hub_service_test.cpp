// The hub's content actions at start-up and on an account change: interrupted writes become
// questions, legacy markers move into the ledger, the oldest question is asked and its answer
// recorded once, and what the old session had pending is withdrawn.

#include "content-action-flows/hub/content_action_program_hub_service.h"

#include "app/account/hub_account_state.h"
#include "app/errors/error_center_log.h"
#include "app/hub/app_state.h"
#include "app/hub/hub_panel_state.h"
#include "content-actions/ledger/content_action_effect_ledger.h"
#include "content-actions/ledger/content_action_unknown_outcome_markers.h"
#include "content-actions/review/content_action_execution_gate.h"
#include "insertion/hud/status_hud_controller.h"
#include "platform/fake/in_memory_secret_store.h"
#include "platform/fake/in_memory_user_defaults.h"
#include "platform/session/lifecycle_notices.h"
#include "tests/app/hub_test_environment.h"
#include "tests/support/fakes/scripted_hub_services.h"
#include "tests/support/files/damaged_file.h"
#include "tests/support/runner/test_wait.h"
#include "tests/voice-commands/preview/voice_command_preview_plan_builder.h"
#include "voice-command-flow/cast/cast_coordinator.h"
#include "voice-command-flow/voice_command_preview_hud_controller.h"
#include "voice-commands/recovery/voice_command_preview_recovery_store.h"

#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace venkal {
namespace {

using testing::waitUntil;

const QDateTime kStartedAt(QDate(2026, 12, 10), QTime(9, 0), QTimeZone::utc());
const QUuid kNotesConnector = QUuid::fromString(QStringLiteral("{11111111-2222-4333-8444-555555555555}"));

ContentActionEffectKey interruptedKey(const QUuid& run)
{
    return *ContentActionEffectKey::make(std::nullopt, QStringLiteral("live"), run, QStringLiteral("c"),
        QStringLiteral("obsidian_vault:c"), QStringLiteral("fp"));
}

ContentActionEffectMetadata writeMetadata(const QDateTime& startedAt)
{
    return { kNotesConnector, VoiceWorkflowConnectorKind::obsidianVault, kStartedAt.addDays(-1), std::nullopt, startedAt };
}

struct HubRig {
    QTemporaryDir dir;
    QString ledgerPath = dir.filePath(QStringLiteral("Venkal/content-action-effect-ledger-v1.json"));
    std::shared_ptr<InMemoryUserDefaults> defaults = std::make_shared<InMemoryUserDefaults>();
    LifecycleNotices lifecycle;
    std::shared_ptr<FileContentActionEffectLedger> ledger = std::make_shared<FileContentActionEffectLedger>(ledgerPath);
    ContentActionProgramHubService* service = nullptr;
    std::unique_ptr<AppState> hub;

    // With a cast over its own snapshot store, shown on no panel.
    std::shared_ptr<FileVoiceCommandPreviewRecoveryStore> castRecovery;
    // The voice-command half the service passes calls on to; none unless set.
    std::unique_ptr<ContentActionHubService> voiceCommands;

    void start()
    {
        AppState::Environment env = testing::hubTestEnvironment(defaults, dir.filePath(QStringLiteral("store")), lifecycle);
        HubServices services;
        auto made = std::make_unique<ContentActionProgramHubService>(std::move(voiceCommands), ledger, defaults);
        service = made.get();
        if (castRecovery) {
            service->setCastParts(
                { [] { return std::unique_ptr<VoiceCommandPreviewHUDController>(); }, castRecovery });
        }
        services.contentActions = std::move(made);
        hub = std::make_unique<AppState>(std::move(env), std::move(services));
        service->attach(*hub);
    }

    std::optional<StatusHUDController::Presentation> shown() const { return hub->statusHUD().currentPresentation(); }
};

TEST(ContentActionProgramHubService, StartUpAsksAboutTheOldestWriteLeftUnknownOneAtATime)
{
    HubRig rig;
    const QUuid interrupted = QUuid::createUuid(), legacy = QUuid::createUuid();
    // A write in flight when the last run ended, and a marker of an older build, earlier still.
    ASSERT_EQ(rig.ledger->begin(interruptedKey(interrupted), writeMetadata(kStartedAt)).kind, ContentActionEffectBeginResultKind::issued);
    const ContentActionUnknownOutcomeMarker marker { 1, legacy, std::nullopt, kNotesConnector, VoiceWorkflowConnectorKind::notionAPI,
        kStartedAt.addDays(-2), QStringLiteral("legacy-fp"), std::nullopt, kStartedAt.addSecs(-3600) };
    rig.defaults->set(ContentActionUnknownOutcomeMarkerStore::standardStorageKey(), ContentActionUnknownOutcomeMarkerStore::encode({ marker }));

    rig.start();
    EXPECT_TRUE(ContentActionUnknownOutcomeMarkerStore(*rig.defaults).load().isEmpty());
    const QList<ContentActionEffectSnapshot> pending = rig.ledger->pendingUnknown(std::nullopt);
    ASSERT_EQ(pending.size(), 2);
    EXPECT_EQ(pending[0].key.runID, legacy);
    EXPECT_EQ(pending[0].resolutionCode, QStringLiteral("legacy_marker_imported"));
    EXPECT_EQ(pending[1].key.runID, interrupted);
    EXPECT_EQ(pending[1].originalErrorCode, QStringLiteral("app_restarted_after_request"));

    ASSERT_EQ(rig.hub->panels().pendingRestartedContentActionUnknownOutcome(), pending[0]);
    auto question = rig.shown();
    ASSERT_TRUE(question);
    EXPECT_EQ(question->title, QStringLiteral("Previous write needs confirmation"));
    // No connector of that revision is configured: the kind's place names it.
    EXPECT_TRUE(question->detail.startsWith(QStringLiteral("Venkal exited before receiving the result. Check ")));
    ASSERT_EQ(question->actions.size(), 2);
    EXPECT_EQ(question->actions[0].title, QStringLiteral("It was created"));
    EXPECT_EQ(question->actions[1].title, QStringLiteral("Not created"));
    EXPECT_TRUE(question->requestsKeyWindow) << "the question takes the keyboard and is a listed window";

    // "Not created" is recorded, nothing is written again, and the next question follows.
    question->actions[1].handler();
    ASSERT_TRUE(waitUntil([&rig, interrupted] {
        const auto shown = rig.hub->panels().pendingRestartedContentActionUnknownOutcome();
        return shown && shown->key.runID == interrupted;
    }));
    ASSERT_EQ(rig.ledger->pendingUnknown(std::nullopt).size(), 1);
    EXPECT_EQ(rig.ledger->lookup(interruptedKey(interrupted)).kind, ContentActionEffectLookupKind::terminal);
    EXPECT_EQ(rig.hub->panels().pendingRestartedContentActionUnknownOutcome()->key.runID, interrupted);

    // A stale button (the answered question's) does nothing; the current one records once.
    question->actions[0].handler();
    rig.service->resolveRestartedUnknownOutcome(interrupted, true);
    rig.service->resolveRestartedUnknownOutcome(interrupted, false);
    ASSERT_TRUE(waitUntil([&rig] { return !rig.hub->panels().pendingRestartedContentActionUnknownOutcome(); }));
    EXPECT_TRUE(rig.ledger->pendingUnknown(std::nullopt).isEmpty());
    EXPECT_EQ(rig.ledger->begin(interruptedKey(interrupted), writeMetadata(kStartedAt)),
        (ContentActionEffectBeginResult { ContentActionEffectBeginResultKind::terminal, ContentActionEffectTerminal::created }));
    ASSERT_TRUE(rig.shown());
    EXPECT_EQ(rig.shown()->title, QStringLiteral("Creation confirmed. Venkal will not write it again."));
}

TEST(ContentActionProgramHubService, AnAccountChangeWithdrawsWhatTheOldSessionHadPending)
{
    HubRig rig;
    rig.start();
    HubPanelState& panels = rig.hub->panels();
    const ContentActionPreparedReview review = ContentActionPreparedReview::make(QUuid::createUuid(), QStringLiteral("save"),
        VoiceWorkflowConnectorKind::appleNotes, kNotesConnector, kStartedAt, QStringLiteral("Notes"), std::nullopt, QStringLiteral("Body"),
        std::nullopt, std::nullopt, QUuid::createUuid(), ContentActionSourceKind::selectedText,
        ContentActionExecutionScope { std::nullopt, panels.voiceWorkflowSessionGeneration() }, kStartedAt);
    rig.service->gate()->activate(review);
    panels.setPendingContentActionReview(review);
    ContentActionEffectSnapshot restarted { interruptedKey(QUuid::createUuid()), writeMetadata(kStartedAt), ContentActionEffectTerminal::unknown,
        std::nullopt, std::nullopt, kStartedAt };
    panels.setPendingRestartedContentActionUnknownOutcome(restarted);

    rig.service->invalidatePendingContentActionsForSessionChange();
    EXPECT_FALSE(panels.pendingContentActionReview());
    EXPECT_FALSE(panels.pendingRestartedContentActionUnknownOutcome());
    EXPECT_FALSE(rig.service->gate()->activeReview());
    // Nothing pending: nothing changes.
    rig.service->invalidatePendingContentActionsForSessionChange();
    EXPECT_FALSE(panels.pendingContentActionReview());
}

// The start-up's window waits for the parked work to be listed: the voice commands' listing as
// much as the casts', whichever ends last.
TEST(ContentActionProgramHubService, ParkedWorkIsToldListedOnlyOnceTheVoiceCommandsAreListedToo)
{
    HubRig rig;
    auto voiceCommands = std::make_unique<testing::ScriptedContentActions>([](const QString&) { });
    testing::ScriptedContentActions* held = voiceCommands.get();
    held->holdsListing = true;
    rig.voiceCommands = std::move(voiceCommands);
    rig.start();
    int told = 0;
    rig.hub->whenStartupParkedWorkListed([&] { ++told; });
    EXPECT_EQ(told, 0) << "told before the parked voice commands were listed";
    held->endListing();
    EXPECT_EQ(told, 1);
    // Nothing under way any more: told at once.
    rig.hub->whenStartupParkedWorkListed([&] { ++told; });
    EXPECT_EQ(told, 2);
}

class CastRecoveryKeys final : public VoiceCommandPreviewRecoveryKeyProviding {
public:
    QCoro::Task<KeyResult> loadOrCreateKey() override { co_return QByteArray(32, 'k'); }
};

// The rig's hub with its cast's snapshots in the rig's folder and "me" signed in.
void startSignedInWithCastRecovery(HubRig& rig)
{
    rig.castRecovery = std::make_shared<FileVoiceCommandPreviewRecoveryStore>(
        rig.dir.filePath(QStringLiteral("ContentCast/preview-v1.enc")), std::make_shared<CastRecoveryKeys>());
    rig.start();
    rig.hub->account().setFirebaseAuthenticatedUser(FirebaseAuthenticatedUser { QStringLiteral("me"), {}, {}, true });
}

// A parked cast that no longer opens, chosen from the tray's list: the error center has an entry
// naming the copy kept, and the status panel (seen without the tray) says what became of it, once.
TEST(ContentActionProgramHubService, ADamagedParkedCastChosenFromTheTrayIsRecordedAndToldOnce)
{
    HubRig rig;
    startSignedInWithCastRecovery(rig);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    ASSERT_TRUE(testing::resultOf(rig.castRecovery->savePreviewSnapshot(voice_command_test::fixturePlan(), QStringLiteral("me"),
        QStringLiteral("live"), std::nullopt, now, std::nullopt, {}, std::nullopt)));
    rig.service->refreshPendingCastTasks();
    ASSERT_TRUE(waitUntil([&] { return rig.service->pendingCastTasks().size() == 1; }, "the cast parked and listed"));
    const QUuid id = rig.service->pendingCastTasks().first().id;
    ASSERT_FALSE(testing::overwriteInMiddle(rig.castRecovery->pendingFolder() + QLatin1Char('/')
        + id.toString(QUuid::WithoutBraces).toUpper() + QStringLiteral(".enc"))
                     .isEmpty());
    const auto recorded = [&] {
        int count = 0;
        for (const AppErrorLogEntry& entry : rig.hub->errorCenter().appErrorLogEntries())
            count += entry.title == QStringLiteral("A saved cast was damaged and kept aside") ? 1 : 0;
        return count;
    };

    rig.service->resumePendingCastTask(id);
    ASSERT_TRUE(waitUntil([&] { return recorded() == 1 && rig.service->canResumePendingCastTask(); }, "the error center's entry"));
    const std::optional<StatusHUDController::Presentation> notice = rig.shown();
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->kind, StatusHUDController::Kind::error);
    EXPECT_EQ(notice->title, QStringLiteral("A saved Zoze could not be opened"));
    EXPECT_TRUE(rig.service->pendingCastTasks().isEmpty());

    rig.service->resumePendingCastTask(id);
    rig.service->refreshPendingCastTasks();
    ASSERT_TRUE(waitUntil([&] { return rig.service->canResumePendingCastTask(); }, "the cast idle again"));
    EXPECT_EQ(recorded(), 1) << "told once";
}

// A damaged cast ledger beside a parked confirmed cast: the record that would say whether its
// item was written is gone, so the notice names the item and the app to check.
TEST(ContentActionProgramHubService, ADamagedCastLedgerBesideAParkedConfirmedCastNamesItsItemAndItsApp)
{
    HubRig rig;
    startSignedInWithCastRecovery(rig);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    ASSERT_TRUE(testing::resultOf(rig.castRecovery->saveConfirmedSnapshot(
        { voice_command_test::fixtureConfirmedPlan(), {}, {}, {}, {} }, QStringLiteral("me"), QStringLiteral("live"), std::nullopt, std::nullopt, now, std::nullopt)));
    ASSERT_TRUE(testing::resultOf(rig.castRecovery->suspendCurrent({ QStringLiteral("me"), QStringLiteral("live"), now })));
    rig.service->refreshPendingCastTasks();
    ASSERT_TRUE(waitUntil([&] { return rig.service->pendingCastTasks().size() == 1; }, "the parked cast listed"));

    const QString ledger = rig.dir.filePath(QStringLiteral("ContentCast/effects-v1.enc"));
    rig.hub->effectLedgerKeptAsideReport(AppState::EffectLedgerKind::casts)(
        { ledger, QStringLiteral("damaged"), { ledger + QStringLiteral(".corrupt-1") }, now });
    ASSERT_TRUE(waitUntil([&] {
        const std::optional<StatusHUDController::Presentation> notice = rig.shown();
        return notice && notice->title == QStringLiteral("Venkal repaired its record of created items");
    }, "the notice"));
    EXPECT_TRUE(rig.shown()->detail.endsWith(QStringLiteral("\n“Pay rent” may have been written; check Tasks.")))
        << rig.shown()->detail.toStdString();
}

TEST(ContentActionProgramHubService, ALegacyMarkerThatFormsNoKeyStaysOneNoLongerInDoubtGoes)
{
    HubRig rig;
    const ContentActionUnknownOutcomeMarker blank { 1, QUuid::createUuid(), std::nullopt, kNotesConnector,
        VoiceWorkflowConnectorKind::notionAPI, kStartedAt, QStringLiteral("  "), std::nullopt, kStartedAt };
    const ContentActionUnknownOutcomeMarker settled { 1, QUuid::createUuid(), std::nullopt, kNotesConnector,
        VoiceWorkflowConnectorKind::notionAPI, kStartedAt, QStringLiteral("fp"), std::nullopt, kStartedAt };
    rig.defaults->set(
        ContentActionUnknownOutcomeMarkerStore::standardStorageKey(), ContentActionUnknownOutcomeMarkerStore::encode({ blank, settled }));
    AppState::Environment env = testing::hubTestEnvironment(rig.defaults, rig.dir.filePath(QStringLiteral("store")), rig.lifecycle);
    HubServices services;
    const QUuid settledRun = settled.runID;
    auto made = std::make_unique<ContentActionProgramHubService>(
        nullptr, rig.ledger, rig.defaults, [settledRun](const QUuid& run) { return run != settledRun; });
    ContentActionProgramHubService* service = made.get();
    services.contentActions = std::move(made);
    auto hub = std::make_unique<AppState>(std::move(env), std::move(services));
    service->attach(*hub);
    EXPECT_EQ(ContentActionUnknownOutcomeMarkerStore(*rig.defaults).load(), QList<ContentActionUnknownOutcomeMarker> { blank });
    EXPECT_TRUE(rig.ledger->pendingUnknown(std::nullopt).isEmpty());
}

} // namespace
} // namespace venkal
