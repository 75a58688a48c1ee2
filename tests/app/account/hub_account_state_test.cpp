#include "app/account/hub_account_state.h"

#include "tests/support/fakes/fake_runtime_admission.h"

#include <QSignalSpy>
#include <QStringList>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace venkal {
namespace {

using RecordingAdmission = testing::FakeRuntimeAdmission;
using RecordingLifecycle = testing::FakeRuntimeAdmissionLifecycle;

FirebaseAuthenticatedUser account(const QString& uid, std::optional<QString> email = std::nullopt,
    std::optional<QString> displayName = std::nullopt, bool isAnonymous = false)
{
    return FirebaseAuthenticatedUser { uid, std::move(email), std::move(displayName), isAnonymous };
}

TEST(HubAccountStateTest, StartsSignedOutWithNothingRunningAndANewAccountPeriod)
{
    HubAccountState first;
    HubAccountState second;

    EXPECT_EQ(first.firebaseAuthAvailability(), FirebaseAuthAvailability::missingConfiguration());
    EXPECT_FALSE(first.firebaseAuthenticatedUser().has_value());
    EXPECT_FALSE(first.hasFirebaseSession());
    EXPECT_FALSE(first.isSigningInWithGoogle());
    EXPECT_FALSE(first.isSigningInWithApple());
    EXPECT_FALSE(first.isEstablishingAnonymousSession());
    EXPECT_FALSE(first.isSigningInToFirebase());
    EXPECT_TRUE(first.firebaseAuthDebugMessage().isEmpty());
    EXPECT_FALSE(first.guestSignInFailed());
    EXPECT_TRUE(first.firebaseAgentDebugMessage().isEmpty());
    EXPECT_FALSE(first.firebaseAccountIdentifier().has_value());
    EXPECT_FALSE(first.firebasePreferredProfileName().has_value());
    EXPECT_FALSE(first.hasAgentRuntimeAdmission());
    EXPECT_FALSE(first.hasRuntimeAdmissionLifecycle());

    EXPECT_FALSE(first.agentAccountGeneration().isNull());
    EXPECT_NE(first.agentAccountGeneration(), second.agentAccountGeneration());
}

// Each row writes a new value, then the same value again: only the first write notifies,
// and the second still leaves the value stored.
TEST(HubAccountStateTest, WritesNotifyOnlyWhenTheValueChanges)
{
    struct Row {
        const char* name;
        const char* signal;
        std::function<void(HubAccountState&)> write;
    };
    const std::vector<Row> rows {
        { "availability", SIGNAL(firebaseAuthAvailabilityChanged()),
            [](HubAccountState& s) {
                s.setFirebaseAuthAvailability(FirebaseAuthAvailability::invalidConfiguration("bad key"));
            } },
        { "user", SIGNAL(firebaseAuthenticatedUserChanged()),
            [](HubAccountState& s) { s.setFirebaseAuthenticatedUser(account("u1", QStringLiteral("a@b.c"))); } },
        { "google", SIGNAL(isSigningInWithGoogleChanged()),
            [](HubAccountState& s) { s.setIsSigningInWithGoogle(true); } },
        { "apple", SIGNAL(isSigningInWithAppleChanged()), [](HubAccountState& s) { s.setIsSigningInWithApple(true); } },
        { "guest", SIGNAL(isEstablishingAnonymousSessionChanged()),
            [](HubAccountState& s) { s.setIsEstablishingAnonymousSession(true); } },
        { "auth debug", SIGNAL(firebaseAuthDebugMessageChanged()),
            [](HubAccountState& s) { s.setFirebaseAuthDebugMessage(QStringLiteral("time: now")); } },
        { "guest failure", SIGNAL(guestSignInFailedChanged()),
            [](HubAccountState& s) { s.setGuestSignInFailed(true); } },
        { "agent debug", SIGNAL(firebaseAgentDebugMessageChanged()),
            [](HubAccountState& s) { s.setFirebaseAgentDebugMessage(QStringLiteral("sync failed")); } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        HubAccountState state;
        QSignalSpy spy(&state, row.signal);
        row.write(state);
        EXPECT_EQ(spy.count(), 1);
        row.write(state);
        EXPECT_EQ(spy.count(), 1);
    }
}

TEST(HubAccountStateTest, AnAvailabilityWithAnotherReasonIsAChange)
{
    HubAccountState state;
    state.setFirebaseAuthAvailability(FirebaseAuthAvailability::invalidConfiguration("one"));
    QSignalSpy spy(&state, &HubAccountState::firebaseAuthAvailabilityChanged);
    state.setFirebaseAuthAvailability(FirebaseAuthAvailability::invalidConfiguration("two"));
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(state.firebaseAuthAvailability().reason, QStringLiteral("two"));
}

TEST(HubAccountStateTest, SessionPresenceFollowsTheAccountAndCountsGuests)
{
    HubAccountState state;
    QSignalSpy user(&state, &HubAccountState::firebaseAuthenticatedUserChanged);
    QSignalSpy session(&state, &HubAccountState::hasFirebaseSessionChanged);

    state.setFirebaseAuthenticatedUser(account("guest-1", std::nullopt, std::nullopt, true));
    EXPECT_TRUE(state.hasFirebaseSession());
    EXPECT_EQ(session.count(), 1);

    // A linked guest keeps its session: the record changes, the presence does not.
    state.setFirebaseAuthenticatedUser(account("guest-1", QStringLiteral("me@example.com")));
    EXPECT_EQ(user.count(), 2);
    EXPECT_EQ(session.count(), 1);

    state.setFirebaseAuthenticatedUser(std::nullopt);
    EXPECT_FALSE(state.hasFirebaseSession());
    EXPECT_EQ(session.count(), 2);
}

TEST(HubAccountStateTest, SigningInIsTheSumOfTheThreeFlagsAndNotifiesOnlyWhenTheSumFlips)
{
    HubAccountState state;
    QSignalSpy sum(&state, &HubAccountState::isSigningInToFirebaseChanged);

    state.setIsEstablishingAnonymousSession(true);
    EXPECT_TRUE(state.isSigningInToFirebase());
    EXPECT_EQ(sum.count(), 1);

    state.setIsSigningInWithGoogle(true);
    EXPECT_TRUE(state.isSigningInToFirebase());
    EXPECT_EQ(sum.count(), 1);

    state.setIsEstablishingAnonymousSession(false);
    EXPECT_TRUE(state.isSigningInToFirebase());
    EXPECT_EQ(sum.count(), 1);

    state.setIsSigningInWithGoogle(false);
    EXPECT_FALSE(state.isSigningInToFirebase());
    EXPECT_EQ(sum.count(), 2);

    state.setIsSigningInWithApple(true);
    EXPECT_TRUE(state.isSigningInToFirebase());
    EXPECT_EQ(sum.count(), 3);
}

TEST(HubAccountStateTest, EveryGenerationAssignmentEndsTheIntentThenClearsTheDraftParameters)
{
    HubAccountState state;
    QStringList effects;
    state.setAgentAccountGenerationSideEffects(
        [&] { effects << QStringLiteral("cancelIntent:") + state.agentAccountGeneration().toString(); },
        [&] { effects << QStringLiteral("clearParameters"); });
    QSignalSpy spy(&state, &HubAccountState::agentAccountGenerationChanged);

    const QUuid held = state.agentAccountGeneration();
    state.setAgentAccountGeneration(held);
    EXPECT_EQ(spy.count(), 0);
    EXPECT_EQ(effects,
        (QStringList { QStringLiteral("cancelIntent:") + held.toString(), QStringLiteral("clearParameters") }));

    effects.clear();
    state.renewAgentAccountGeneration();
    const QUuid renewed = state.agentAccountGeneration();
    EXPECT_NE(renewed, held);
    EXPECT_FALSE(renewed.isNull());
    EXPECT_EQ(spy.count(), 1);
    // The effects see the new period already stored.
    EXPECT_EQ(effects,
        (QStringList { QStringLiteral("cancelIntent:") + renewed.toString(), QStringLiteral("clearParameters") }));
}

TEST(HubAccountStateTest, AGenerationWriteWithoutConnectedFeaturesStillStores)
{
    HubAccountState state;
    const QUuid next = QUuid::createUuid();
    state.setAgentAccountGeneration(next);
    EXPECT_EQ(state.agentAccountGeneration(), next);
}

TEST(HubAccountStateTest, AccountIdentifierPrefersTheEmailThenTheNameThenTheUid)
{
    struct Row {
        const char* name;
        FirebaseAuthenticatedUser user;
        QString expected;
    };
    const std::vector<Row> rows {
        { "all present", account("u1", QStringLiteral("a@b.c"), QStringLiteral("Ann")), QStringLiteral("a@b.c") },
        { "empty e-mail counts", account("u1", QString(), QStringLiteral("Ann")), QString() },
        { "name without e-mail", account("u1", std::nullopt, QStringLiteral(" Ann ")), QStringLiteral(" Ann ") },
        { "uid only", account("u1"), QStringLiteral("u1") },
        { "guest uid", account("g1", std::nullopt, std::nullopt, true), QStringLiteral("g1") },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        HubAccountState state;
        state.setFirebaseAuthenticatedUser(row.user);
        ASSERT_TRUE(state.firebaseAccountIdentifier().has_value());
        EXPECT_EQ(*state.firebaseAccountIdentifier(), row.expected);
    }
}

TEST(HubAccountStateTest, PreferredProfileNameComesFromTheNameOrTheEmailsLocalPartButNeverForGuests)
{
    struct Row {
        const char* name;
        FirebaseAuthenticatedUser user;
        std::optional<QString> expected;
    };
    const std::vector<Row> rows {
        { "trimmed name", account("u1", QStringLiteral("a@b.c"), QStringLiteral("  Ann Lee\n")),
            QStringLiteral("Ann Lee") },
        { "blank name falls to e-mail", account("u1", QStringLiteral(" ann@b.c "), QStringLiteral(" \t")),
            QStringLiteral("ann") },
        { "leading at signs are dropped", account("u1", QStringLiteral("@@ann@b.c")), QStringLiteral("ann") },
        { "only at signs", account("u1", QStringLiteral("@@")), std::nullopt },
        { "address without at sign", account("u1", QStringLiteral("ann")), QStringLiteral("ann") },
        { "nothing to go on", account("u1"), std::nullopt },
        { "guest with a name", account("g1", QStringLiteral("g@b.c"), QStringLiteral("Guest"), true), std::nullopt },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        HubAccountState state;
        state.setFirebaseAuthenticatedUser(row.user);
        EXPECT_EQ(state.firebasePreferredProfileName(), row.expected);
    }
}

class HubAccountAdmissionTest : public ::testing::Test {
protected:
    HubAccountState::AdmissionHooks hooks(const QString& endpointText)
    {
        HubAccountState::AdmissionHooks result;
        result.makeAdmission = [this] {
            ++admissionsMade;
            auto admission = std::make_unique<RecordingAdmission>(log);
            lastAdmission = admission.get();
            return admission;
        };
        result.makeLifecycle = [this](AgentRuntimeAdmission& owner, std::chrono::seconds validity) {
            ++lifecyclesMade;
            auto lifecycle = std::make_unique<RecordingLifecycle>(log, QString(), &owner, validity);
            lastLifecycle = lifecycle.get();
            return lifecycle;
        };
        result.dataNamespace = [] { return std::optional<QString>(QStringLiteral("firebase.u1.live")); };
        result.installationIdentifier = [] { return QStringLiteral("install-1"); };
        result.authorityEndpointText = [endpointText] { return endpointText; };
        result.authorityTokenProvider
            = []() -> QCoro::Task<AgentRuntimeAdmission::IDTokenResult> { co_return QStringLiteral("id-token"); };
        return result;
    }

    QStringList log;
    int admissionsMade = 0;
    int lifecyclesMade = 0;
    RecordingAdmission* lastAdmission = nullptr;
    RecordingLifecycle* lastLifecycle = nullptr;
};

TEST_F(HubAccountAdmissionTest, TheLifecycleIsMadeOnceOverABrokerBoundToTheCurrentIdentity)
{
    HubAccountState state;
    state.setAdmissionHooks(hooks(QStringLiteral("https://backend.example/expression_polish_audio_v2")));

    RuntimeAdmissionLifecycle& lifecycle = state.runtimeAdmissionLifecycle();
    EXPECT_EQ(admissionsMade, 1);
    EXPECT_EQ(lifecyclesMade, 1);
    ASSERT_NE(lastLifecycle, nullptr);
    EXPECT_EQ(lastLifecycle->sessionOwner, &state.agentRuntimeAdmission());
    EXPECT_EQ(lastLifecycle->minimumPermitValidity, std::chrono::seconds(30));
    EXPECT_EQ(log,
        (QStringList { QStringLiteral("identity:firebase.u1.live:install-1"),
            QStringLiteral("endpoint:https://backend.example/expression_polish_audio_v2"),
            QStringLiteral("tokenProvider") }));
    ASSERT_TRUE(lastAdmission->tokenProvider);

    // Later reads give the same objects.
    EXPECT_EQ(&state.runtimeAdmissionLifecycle(), &lifecycle);
    EXPECT_EQ(&state.agentRuntimeAdmission(), lastAdmission);
    EXPECT_EQ(admissionsMade, 1);
    EXPECT_EQ(lifecyclesMade, 1);
}

TEST_F(HubAccountAdmissionTest, ABrokerReadAloneDoesNotMakeTheLifecycle)
{
    HubAccountState state;
    state.setAdmissionHooks(hooks(QStringLiteral("https://backend.example/expression_polish_audio_v2")));
    state.agentRuntimeAdmission();
    EXPECT_TRUE(state.hasAgentRuntimeAdmission());
    EXPECT_FALSE(state.hasRuntimeAdmissionLifecycle());
}

TEST_F(HubAccountAdmissionTest, AnEndpointThatDoesNotParseLeavesTheBrokerWithoutOne)
{
    for (const QString& text : { QString(), QStringLiteral("https://[::1/expression_polish_audio_v2") }) {
        SCOPED_TRACE(text.toStdString());
        log.clear();
        HubAccountState state;
        state.setAdmissionHooks(hooks(text));
        state.agentRuntimeAdmission();
        EXPECT_FALSE(lastAdmission->authorityLifecycleEndpoint().has_value());
        EXPECT_FALSE(log.filter(QStringLiteral("endpoint:")).size());
        EXPECT_TRUE(log.contains(QStringLiteral("tokenProvider")));
    }
}

TEST_F(HubAccountAdmissionTest, InvalidatingEveryRecordingAdmissionReachesTheLifecycleOnce)
{
    HubAccountState state;
    state.setAdmissionHooks(hooks(QStringLiteral("https://backend.example/expression_polish_audio_v2")));
    state.invalidateAllRecordingAdmissions();
    EXPECT_EQ(log.count(QStringLiteral("invalidateAll")), 1);
    EXPECT_EQ(lifecyclesMade, 1);
}

TEST_F(HubAccountAdmissionTest, ASignedOutBrokerIsBoundToNoNamespace)
{
    HubAccountState state;
    auto signedOut = hooks(QStringLiteral("https://backend.example/expression_polish_audio_v2"));
    signedOut.dataNamespace = [] { return std::optional<QString>(); };
    state.setAdmissionHooks(std::move(signedOut));
    state.agentRuntimeAdmission();
    EXPECT_EQ(log.first(), QStringLiteral("identity:none:install-1"));
}

} // namespace
} // namespace venkal
