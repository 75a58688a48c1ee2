#include "voice-commands/preview/voice_command_preview_store.h"

#include "tests/support/runner/test_wait.h"
#include "tests/voice-commands/preview/voice_command_preview_plan_builder.h"

#include <gtest/gtest.h>

#include <functional>

namespace venkal {
namespace {

using voice_command_test::appCandidate;
using voice_command_test::planOf;
using voice_command_test::readyOutcome;
using PreviewStore = VoiceCommandPreviewStore;

VoiceCommandPreviewOutcome blockedOutcome(const QString& id, std::optional<QString> action)
{
    VoiceCommandPreviewOutcome outcome = readyOutcome(id);
    outcome.availability.state = VoiceCommandCapabilityAvailability::reconnectRequired;
    outcome.availability.action = std::move(action);
    return outcome;
}

struct RecoveryRig {
    PreviewStore store { nullptr };
    VoiceCommandPreviewPlan plan;

    explicit RecoveryRig(QList<VoiceCommandPreviewOutcome> outcomes)
        : plan(planOf(outcomes))
    {
        store.load(plan, "acct", "live", std::nullopt, std::nullopt, QDateTime::currentDateTimeUtc());
    }
};

TEST(VoiceCommandPreviewConnectionRecovery, ARequestPinsTheSessionAndCarriesTheOutcomesOptions)
{
    VoiceCommandPreviewOutcome selected = blockedOutcome("o1", "reconnect");
    selected.selectedApp = appCandidate("apple_reminders");
    selected.selectedApp->connectorInstanceID = "inst-1";
    VoiceCommandPreviewOutcome offered = blockedOutcome("o2", "connect_app");
    offered.availability.recoveryOptions = { { "todoist", std::nullopt, "connect_app" }, { "things", "i-2", "connect_app" } };
    VoiceCommandPreviewOutcome bare = blockedOutcome("o3", "choose_target");
    bare.selectedApp.reset();
    RecoveryRig rig({ selected, offered, bare });

    const auto first = rig.store.beginConnectionRecovery("o1");
    ASSERT_TRUE(first);
    EXPECT_EQ(first->session.toUuid(), rig.store.sessionGeneration());
    EXPECT_EQ(first->accountScope, QStringLiteral("acct"));
    EXPECT_EQ(first->environment.toString(), QStringLiteral("live"));
    EXPECT_EQ(first->plan.toString(), rig.plan.planID);
    EXPECT_EQ(first->outcome.toString(), QStringLiteral("o1"));
    EXPECT_EQ(first->outcomeKind.toString(), QStringLiteral("note"));
    EXPECT_EQ(first->recoveryAction.toString(), QStringLiteral("reconnect"));
    ASSERT_TRUE(first->connector);
    EXPECT_EQ(first->connector->toString(), QStringLiteral("apple_reminders"));
    ASSERT_TRUE(first->connectorInstance);
    EXPECT_EQ(first->connectorInstance->toString(), QStringLiteral("inst-1"));
    EXPECT_EQ(PreviewStore::connectionRecoveryOptions(*first),
        QList<VoiceCommandConnectionRecoveryOption>({ { "apple_reminders", QStringLiteral("inst-1"), "reconnect" } }));
    EXPECT_EQ(rig.store.connectionRecoveryRequest(), *first);
    EXPECT_TRUE(rig.store.isConnectionRecoveryCurrent(*first));

    const auto second = rig.store.beginConnectionRecovery("o2");
    ASSERT_TRUE(second);
    EXPECT_EQ(PreviewStore::connectionRecoveryOptions(*second), offered.availability.recoveryOptions);
    EXPECT_NE(PreviewStore::connectionRecoveryRequestID(*second), PreviewStore::connectionRecoveryRequestID(*first));
    EXPECT_FALSE(rig.store.isConnectionRecoveryCurrent(*first));
    EXPECT_TRUE(rig.store.isConnectionRecoveryCurrent(*second));
    // An older request does not clear the newer one.
    rig.store.cancelConnectionRecovery(*first);
    EXPECT_EQ(rig.store.connectionRecoveryRequest(), *second);

    // Without options or app the request is still made and published.
    const auto third = rig.store.beginConnectionRecovery("o3");
    ASSERT_TRUE(third);
    EXPECT_TRUE(PreviewStore::connectionRecoveryOptions(*third).isEmpty());
    EXPECT_FALSE(third->connector);
    EXPECT_EQ(rig.store.connectionRecoveryRequest(), *third);
    rig.store.cancelConnectionRecovery(*third);
    EXPECT_FALSE(rig.store.connectionRecoveryRequest());
}

TEST(VoiceCommandPreviewConnectionRecovery, RefusalsPublishNothingAndKeepTheEarlierRequest)
{
    RecoveryRig rig({ blockedOutcome("o1", "reconnect"), blockedOutcome("none", std::nullopt),
        blockedOutcome("odd", "open_settings"), blockedOutcome("rm", "remove") });
    const auto published = rig.store.beginConnectionRecovery("o1");
    ASSERT_TRUE(published);
    for (const char* id : { "none", "odd", "missing" }) {
        const auto refused = rig.store.beginConnectionRecovery(id);
        ASSERT_FALSE(refused) << id;
        EXPECT_EQ(refused.error(), VoiceCommandPreviewUIError::recoveryFailed) << id;
        EXPECT_EQ(rig.store.connectionRecoveryRequest(), *published) << id;
    }
    // The store does not judge which action may start a recovery.
    EXPECT_TRUE(rig.store.beginConnectionRecovery("rm"));

    PreviewStore empty { nullptr };
    EXPECT_FALSE(empty.beginConnectionRecovery("o1"));
    EXPECT_FALSE(empty.connectionRecoveryRequest());
}

TEST(VoiceCommandPreviewConnectionRecovery, ARequestStopsBeingCurrentWhenItsSessionMovesOn)
{
    const struct {
        const char* label;
        std::function<void(RecoveryRig&)> change;
        bool stillPublished;
    } cases[] = {
        { "new session", [](RecoveryRig& rig) { rig.store.load(rig.plan, "acct", "live", std::nullopt, std::nullopt, QDateTime::currentDateTimeUtc()); }, false },
        { "session cancelled", [](RecoveryRig& rig) { rig.store.cancel(); }, false },
        { "not editable (stale)", [](RecoveryRig& rig) { rig.store.setConfirmState(PreviewStore::ConfirmState::stale); }, true },
        { "confirming", [](RecoveryRig& rig) { rig.store.setIsConfirming(true); }, true },
        { "outcome removed by the user", [](RecoveryRig& rig) {
             (void)testing::resultOf(rig.store.removeOutcome(PreviewStore::RemovalDisposition::userExcluded, "o1")); }, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Ready outcomes that still name an action: the store keeps them, so the user removes one.
        VoiceCommandPreviewOutcome first = readyOutcome("o1");
        first.availability.action = "reconnect";
        VoiceCommandPreviewOutcome second = readyOutcome("o2");
        second.availability.action = "reconnect";
        RecoveryRig rig({ first, second });
        const auto request = rig.store.beginConnectionRecovery("o1");
        ASSERT_TRUE(request);
        c.change(rig);
        EXPECT_FALSE(rig.store.isConnectionRecoveryCurrent(*request));
        EXPECT_EQ(rig.store.connectionRecoveryRequest().has_value(), c.stillPublished);
        if (c.stillPublished) {
            EXPECT_FALSE(rig.store.beginConnectionRecovery("o2"));
        }
    }
}

} // namespace
} // namespace venkal
