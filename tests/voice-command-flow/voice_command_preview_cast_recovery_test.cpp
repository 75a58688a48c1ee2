#include "tests/voice-command-flow/voice_command_recovery_rig.h"

#include "voice-command-flow/cast/cast_coordinator.h"

#include <QJsonDocument>
#include <QWidget>

#include <gtest/gtest.h>

namespace venkal {
namespace {

using namespace voice_command_flow_test;

// The rig's voice-command preview on screen and a cast preview beside it, made through the
// cast coordinator, whose c1 asks to connect the task lists.
struct CastBesidePreviewRig {
    RecoveryRig rig;
    std::shared_ptr<VoiceCommandPreviewStore> castStore;

    CastBesidePreviewRig()
    {
        rig.show();
        castStore = rig.cast->store();
        VoiceCommandPreviewPlan plan
            = planOf({ readyOutcome("c0"), blocked("c1", VoiceCommandCapabilityAvailability::connectRequired, "connect_app") });
        plan.planID = QStringLiteral("cast-plan");
        castStore->load(plan, QStringLiteral("acct"), QStringLiteral("live"), std::nullopt, std::nullopt, QDateTime::currentDateTimeUtc());
    }
    // A recovery the cast began, offered by the hub.
    VozudiRidiConnectionRecoveryRequest offerCast()
    {
        const Result<VozudiRidiConnectionRecoveryRequest, VoiceCommandPreviewUIError> begun
            = castStore->beginConnectionRecovery(QStringLiteral("c1"));
        EXPECT_TRUE(begun);
        if (!begun)
            return {};
        rig.host.state.setVozudiRidiConnectionRecoveryRequest(*begun);
        return *begun;
    }
};

TEST(VoiceCommandPreviewCastRecovery, ARequestOfTheCastSessionBelongsToTheCastAndAnyOtherToTheVoiceCommandPreview)
{
    CastBesidePreviewRig cast;
    ASSERT_EQ(cast.rig.cast->store(), cast.castStore);
    const VozudiRidiConnectionRecoveryRequest request = cast.offerCast();
    EXPECT_EQ(request.session.toUuid(), cast.castStore->sessionGeneration());
    EXPECT_FALSE(cast.rig.store->isConnectionRecoveryCurrent(request)) << "the voice-command store never saw it";
    EXPECT_TRUE(cast.rig.flow->isVozudiRidiConnectionRecoveryCurrent(request));

    // A voice-command request is still the voice-command preview's while the cast store lives.
    const VozudiRidiConnectionRecoveryRequest voice = offer(cast.rig, "o3");
    EXPECT_TRUE(cast.rig.flow->isVozudiRidiConnectionRecoveryCurrent(voice));
    cast.rig.host.state.setVozudiRidiConnectionRecoveryRequest(request);

    // Ending the cast session ends the request it made.
    const QUuid session = cast.castStore->sessionGeneration();
    cast.rig.cast->store()->cancel();
    EXPECT_NE(cast.castStore->sessionGeneration(), session);
    EXPECT_FALSE(cast.rig.flow->isVozudiRidiConnectionRecoveryCurrent(request));
}

TEST(VoiceCommandPreviewCastRecovery, CancellingACastRequestWithdrawsItFromTheCastAndBringsTheCastPanelBack)
{
    CastBesidePreviewRig cast;
    const Result<VozudiRidiConnectionRecoveryRequest, VoiceCommandPreviewUIError> voice = cast.rig.store->beginConnectionRecovery(QStringLiteral("o3"));
    ASSERT_TRUE(voice);
    const VozudiRidiConnectionRecoveryRequest request = cast.offerCast();

    cast.rig.flow->suspendVozudiRidiConnectionForSystemUI(request);
    cast.rig.flow->cancelVozudiRidiConnectionRecovery(request);

    const QString id = idOf(request);
    EXPECT_FALSE(cast.castStore->connectionRecoveryRequest());
    EXPECT_EQ(cast.rig.store->connectionRecoveryRequest(), *voice) << "the voice-command store's own request stays";
    EXPECT_FALSE(cast.rig.host.state.vozudiRidiConnectionRecoveryRequest());
    EXPECT_EQ(cast.rig.castPanel.steps, (QStringList { "suspend " + id, "resume " + id }));
    EXPECT_TRUE(cast.rig.panel.steps.isEmpty());
}

TEST(VoiceCommandPreviewCastRecovery, ACastRequestsCompletionRequalifiesTheCastPreview)
{
    CastBesidePreviewRig cast;
    const VozudiRidiConnectionRecoveryRequest request = cast.offerCast();
    const QString voicePlan = cast.rig.store->plan()->planID;

    EXPECT_TRUE(resultOf(cast.rig.flow->completeVozudiRidiConnectionRecovery(request)));

    const QList<testing::FakeVoiceWorkflowPlan::Call> requalified = cast.rig.plans.callsOf(QStringLiteral("requalify_preview"));
    ASSERT_EQ(requalified.size(), 1);
    EXPECT_TRUE(QJsonDocument(requalified.first().body).toJson().contains("cast-plan")) << "the cast's plan was sent";
    EXPECT_EQ(cast.rig.store->plan()->planID, voicePlan);
    EXPECT_FALSE(cast.castStore->connectionRecoveryRequest());
    EXPECT_FALSE(cast.rig.host.state.vozudiRidiConnectionRecoveryRequest());
    EXPECT_EQ(cast.rig.castPanel.steps, QStringList { "resume " + idOf(request) });
    EXPECT_TRUE(cast.rig.panel.steps.isEmpty());
}

// The connect card goes under the rows of the preview that asked, the cast's included: a cast's
// card under the voice command's rows is under a panel nobody sees, and "Connect app" does nothing.
TEST(VoiceCommandPreviewCastRecovery, TheOfferedConnectViewIsUnderThePanelWhosePreviewAskedAndGoneWithTheOffer)
{
    CastBesidePreviewRig cast;
    FakePanel& castPanel = cast.rig.castPanel;
    FakePanel& voicePanel = cast.rig.panel;
    QStringList madeFor;
    const auto show = [&] {
        cast.rig.flow->showOfferedConnectionRecovery([&madeFor](const VozudiRidiConnectionRecoveryRequest& offered) {
            madeFor.append(idOf(offered));
            return new QWidget;
        });
    };

    // The voice command's request first, then the cast's in its place: the card moves with it.
    const VozudiRidiConnectionRecoveryRequest voice = offer(cast.rig, "o3");
    show();
    EXPECT_TRUE(voicePanel.connectionContent);
    EXPECT_FALSE(castPanel.connectionContent);

    const VozudiRidiConnectionRecoveryRequest request = cast.offerCast();
    show();
    EXPECT_TRUE(castPanel.connectionContent) << "the cast's card is on the cast's panel";
    EXPECT_FALSE(voicePanel.connectionContent) << "the voice command's card left with its offer";
    EXPECT_EQ(madeFor, (QStringList { idOf(voice), idOf(request) }));

    cast.rig.host.state.setVozudiRidiConnectionRecoveryRequest(std::nullopt);
    show();
    EXPECT_FALSE(castPanel.connectionContent);
    EXPECT_FALSE(voicePanel.connectionContent);
    EXPECT_EQ(madeFor.size(), 2) << "no card is made for no offer";
}

TEST(VoiceCommandPreviewCastRecovery, AConnectorChangeRequalifiesTheVoiceCommandPreviewBesideACastNotPlannedByItsCoordinator)
{
    CastBesidePreviewRig cast;
    EXPECT_EQ(resultOf(cast.rig.flow->requalifyAfterConnectorChange()), std::nullopt);

    // The rig's cast preview was loaded straight into the cast store: the coordinator planned no
    // cast and has none active, so it leaves the preview as it is.
    const QList<testing::FakeVoiceWorkflowPlan::Call> requalified = cast.rig.plans.callsOf(QStringLiteral("requalify_preview"));
    ASSERT_EQ(requalified.size(), 1);
    EXPECT_FALSE(QJsonDocument(requalified.at(0).body).toJson().contains("cast-plan"));

    // A cast the user cannot edit any more is left as it is; without a cast store only the
    // voice-command preview is checked again.
    cast.castStore->invalidatePendingPreview();
    EXPECT_EQ(resultOf(cast.rig.flow->requalifyAfterConnectorChange()), std::nullopt);
    const QList<testing::FakeVoiceWorkflowPlan::Call> after = cast.rig.plans.callsOf(QStringLiteral("requalify_preview"));
    ASSERT_EQ(after.size(), 2);
    EXPECT_FALSE(QJsonDocument(after.at(1).body).toJson().contains("cast-plan"));
}

} // namespace
} // namespace venkal
