#include "dictation/writeback/expression_writeback_coordinator_assembly.h"

#include "app/hub/app_state.h"
#include "insertion/injector/default_input_capability_classifier.h"
#include "insertion/injector/text_injector.h"
#include "app/assistants/workspace/expression_workspace.h"
#include "insertion/writeback/ledger/file_writeback_effect_ledger.h"
#include "app/hub/hub_recording_state.h"
#include "app/recording/recording_session.h"
#include "dictation/writeback/expression_writeback_interaction_revision_tracker.h"
#include "learning/cards/learning_card_display_environment.h"
#include "learning/learning_service.h"
#include "platform/fake/in_memory_user_defaults.h"
#include "platform/fake/scripted_desktop_session.h"
#include "platform/session/lifecycle_notices.h"
#include "tests/app/hub_test_environment.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace venkal {
namespace {

class AssemblyPanels final : public PanelHubService {
public:
    void hideSmartTranslateHUD() override { }
    void hideStatusHUD() override { ++statusHUDHides; }
    bool officialActionWorkspaceDidChange(OfficialActionLifetime&, const ExpressionWorkspace&) override { return false; }
    int statusHUDHides = 0;
};

class ExpressionWritebackCoordinatorAssemblyTest : public ::testing::Test {
protected:
    ExpressionWritebackCoordinatorAssemblyTest()
    {
        AppState::Environment env = testing::hubTestEnvironment(defaults, storeDir.path(), lifecycle);
        env.desktopSession = session;
        HubServices services;
        auto ownedPanels = std::make_unique<AssemblyPanels>();
        panels = ownedPanels.get();
        services.panels = std::move(ownedPanels);
        hub = std::make_unique<AppState>(std::move(env), std::move(services));
    }

    QTemporaryDir storeDir;
    std::shared_ptr<InMemoryUserDefaults> defaults = std::make_shared<InMemoryUserDefaults>();
    LifecycleNotices lifecycle;
    std::shared_ptr<ScriptedDesktopSession> session = std::make_shared<ScriptedDesktopSession>();
    AssemblyPanels* panels = nullptr;
    std::unique_ptr<AppState> hub;
    ExpressionWritebackInteractionRevisionTracker revisions;
};

TEST_F(ExpressionWritebackCoordinatorAssemblyTest, LifecycleFollowsThePendingDeliveryAndEndsWithTheHub)
{
    const ExpressionWritebackCoordinatorDependencies dependencies = makeExpressionWritebackCoordinator(*hub, &revisions);
    ASSERT_TRUE(dependencies.lifecycle);
    ASSERT_TRUE(dependencies.clock);
    ASSERT_TRUE(dependencies.resolver);
    RecordingSession pending;
    pending.id = QUuid::createUuid();
    pending.writebackGeneration = 2;
    pending.deliveryRoute = VoiceWritebackDeliveryRoute::unifiedResultTime;
    const WritebackEffectKey key { pending.id, 2 };

    EXPECT_EQ(dependencies.lifecycle->lifecycleStatus(key), ExpressionWritebackLifecycleStatus::superseded);
    hub->recording().setPendingVoiceDeliverySession(pending);
    EXPECT_EQ(dependencies.lifecycle->lifecycleStatus(key), ExpressionWritebackLifecycleStatus::active);
    hub.reset();
    EXPECT_EQ(dependencies.lifecycle->lifecycleStatus(key), ExpressionWritebackLifecycleStatus::superseded);
    // The other roles that reach the hub do nothing once it is gone.
    dependencies.effectPerformed(key, WriteStrategy::nativePaste);
    EXPECT_EQ(dependencies.currentPhysicalInputSnapshot(), ExpressionWritebackPhysicalInputSnapshot {});
}

TEST_F(ExpressionWritebackCoordinatorAssemblyTest, CountersRevisionAndTheEmergencyStopAreReadAtEveryCall)
{
    const ExpressionWritebackCoordinatorDependencies dependencies = makeExpressionWritebackCoordinator(*hub, &revisions);
    EXPECT_EQ(dependencies.currentPhysicalInputSnapshot(), ExpressionWritebackPhysicalInputSnapshot {});
    session->pressKey();
    session->pressKey();
    session->clickRight();
    EXPECT_EQ(dependencies.currentPhysicalInputSnapshot(), (ExpressionWritebackPhysicalInputSnapshot { 2, 0, 1, 0 }));

    EXPECT_EQ(dependencies.currentInteractionRevision(), 0u);
    revisions.incrementRevision();
    EXPECT_EQ(dependencies.currentInteractionRevision(), 1u);

    qunsetenv("VENKAL_UNIFIED_VOICE_WRITEBACK_EMERGENCY_STOP");
    EXPECT_FALSE(dependencies.emergencyStopIsActive());
    qputenv("VENKAL_UNIFIED_VOICE_WRITEBACK_EMERGENCY_STOP", "yes");
    EXPECT_TRUE(dependencies.emergencyStopIsActive());
    qputenv("VENKAL_UNIFIED_VOICE_WRITEBACK_EMERGENCY_STOP", "off");
    EXPECT_FALSE(dependencies.emergencyStopIsActive());

    // Internal test mode is read when the record is made.
    EXPECT_FALSE(dependencies.installedMatrixShadowSink);
    qputenv("VENKAL_INTERNAL_TEST_MODE", "1");
    EXPECT_TRUE(makeExpressionWritebackCoordinator(*hub, &revisions).installedMatrixShadowSink);
}

TEST_F(ExpressionWritebackCoordinatorAssemblyTest, APerformedEffectIsAcknowledgedOnceForTheOwnerAndHidesTheHUD)
{
    const ExpressionWritebackCoordinatorDependencies dependencies = makeExpressionWritebackCoordinator(*hub, &revisions);
    const WritebackEffectKey owner { QUuid::createUuid(), 1 };
    VoiceDeliveryForegroundAuthority authority;
    authority.ownerKey = owner;
    hub->recording().setVoiceDeliveryForegroundAuthority(authority);

    dependencies.effectPerformed({ QUuid::createUuid(), 1 }, WriteStrategy::nativePaste);
    EXPECT_EQ(panels->statusHUDHides, 0) << "another attempt's effect";
    dependencies.effectPerformed(owner, WriteStrategy::nativePaste);
    dependencies.effectPerformed(owner, WriteStrategy::nativePaste);
    EXPECT_EQ(panels->statusHUDHides, 1);
    EXPECT_EQ(hub->recording().voiceDeliveryForegroundAuthority().acknowledgedKey, owner);
}

TEST_F(ExpressionWritebackCoordinatorAssemblyTest, EmptyRolesAreFilledFromTheHub)
{
    const ExpressionWritebackCoordinatorDependencies dependencies = makeExpressionWritebackCoordinator(*hub, &revisions);
    EXPECT_EQ(dependencies.effectLedger, hub->expressionWritebackEffectLedger());
    EXPECT_NE(std::dynamic_pointer_cast<DefaultInputCapabilityClassifier>(dependencies.classifier), nullptr);
    // This hub was given no accessibility client, so it has no injector to write through.
    ASSERT_EQ(hub->sharedTextInjector(), nullptr);
    EXPECT_EQ(dependencies.writer, nullptr);
    EXPECT_EQ(dependencies.focusObserver, nullptr);
}

TEST_F(ExpressionWritebackCoordinatorAssemblyTest, TheLearningCardDisplayEnvironmentIsMadeWithTheCoordinator)
{
    // Made at the first resolution instead, its desktop notices were set up inside the first
    // delivery's writeback window.
    const auto existing = [] {
        return QCoreApplication::instance()->findChild<LearningCardDisplayEnvironment*>(QString(), Qt::FindDirectChildrenOnly);
    };
    delete existing();
    ASSERT_EQ(existing(), nullptr);
    const ExpressionWritebackCoordinatorDependencies dependencies = makeExpressionWritebackCoordinator(*hub, &revisions);
    EXPECT_NE(existing(), nullptr);
}

TEST(CorrectionLearningConsentTest, OnlyAnUnansweredConsentIsNotAsked)
{
    struct Case {
        const char* stored; // nullptr: no input preferences at all
        bool notAsked;
    };
    for (const Case c : { Case { nullptr, true }, Case { "not_asked", true }, Case { "enabled", false },
             Case { "disabled", false } }) {
        ExpressionWorkspace workspace;
        if (c.stored)
            workspace.inputPreferences = *ExpressionInputPreferences::decode(
                QJsonObject { { QStringLiteral("correctionLearningConsent"), QString::fromUtf8(c.stored) } });
        EXPECT_EQ(correctionLearningConsentIsNotAsked(workspace), c.notAsked) << (c.stored ? c.stored : "none");
    }
}

} // namespace
} // namespace venkal

namespace venkal {
namespace {

// The learning feature's starter and the hub's registry reach the coordinator, so a confirmed
// delivery can be observed and the token the pipeline registered can be claimed.
TEST(ExpressionWritebackCoordinatorAssemblyLearning, TakesTheLearningStarterAndTheHubRegistry)
{
    QTemporaryDir storeDir;
    auto defaults = std::make_shared<InMemoryUserDefaults>();
    LifecycleNotices lifecycle;
    ExpressionWritebackInteractionRevisionTracker revisions;
    for (const bool withLearning : { false, true }) {
        HubServices services;
        LearningService* learning = nullptr;
        if (withLearning) {
            auto owned = std::make_unique<LearningService>();
            learning = owned.get();
            services.learning = std::move(owned);
        }
        AppState hub(testing::hubTestEnvironment(defaults, storeDir.path(), lifecycle), std::move(services));
        const ExpressionWritebackCoordinatorDependencies dependencies = makeExpressionWritebackCoordinator(hub, &revisions);
        EXPECT_EQ(dependencies.correctionObservationAuthorizationRegistry, hub.correctionObservationAuthorizationRegistry());
        if (withLearning) {
            ASSERT_TRUE(dependencies.correctionObservationStarter);
            EXPECT_EQ(dependencies.correctionObservationStarter, learning->correctionObservationStarter());
        } else {
            EXPECT_FALSE(dependencies.correctionObservationStarter);
        }
    }
}

} // namespace
} // namespace venkal
