#include "voice-commands/preview/voice_command_preview_store.h"

#include "account/backend/services/firebase_authenticated_service_kind.h"
#include "tests/support/runner/test_wait.h"
#include "tests/voice-commands/preview/voice_command_preview_plan_builder.h"

#include <QTemporaryDir>
#include <QTimer>
#include <qcoro/qcorotimer.h>

#include <gtest/gtest.h>

namespace venkal {
namespace {

using namespace voice_command_test;
using PreviewStore = VoiceCommandPreviewStore;
using BackendFailure = VoiceCommandPreviewBackendFailure;
using testing::resultOf;

class GuardKeys final : public VoiceCommandPreviewRecoveryKeyProviding {
public:
    QCoro::Task<KeyResult> loadOrCreateKey() override { co_return QByteArray(32, 'g'); }
};

BackendFailure serverFailure(int status)
{
    return { FirebaseAuthenticatedServiceError::serverError(FirebaseAuthenticatedServiceKind::agentList, status, "message", QStringLiteral("detail")) };
}

// A provider that answers after a turn of the event loop, so the session can change meanwhile.
QCoro::Task<PreviewStore::IDTokenResult> laterAnswer(PreviewStore::IDTokenResult answer)
{
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(5);
    co_await timer;
    co_return answer;
}

class VoiceCommandPreviewAuthenticationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        store.load(planOf({ readyOutcome("o1") }), "account-a", "live", std::nullopt, std::nullopt, QDateTime::currentDateTimeUtc());
        ASSERT_TRUE(testing::waitUntil([&] { return onDisk(); }));
    }

    void TearDown() override
    {
        onDisk();
        QCoreApplication::processEvents();
    }

    bool onDisk()
    {
        auto read = recovery->load({ "account-a", "live", QDateTime::currentDateTimeUtc() });
        const auto result = resultOf(read);
        return result && result->has_value();
    }

    QTemporaryDir folder;
    std::shared_ptr<FileVoiceCommandPreviewRecoveryStore> recovery
        = std::make_shared<FileVoiceCommandPreviewRecoveryStore>(folder.filePath("preview-v1.enc"), std::make_shared<GuardKeys>());
    QList<PreviewStore::Activity> activities;
    PreviewStore store { recovery, [this](const QString&, const PreviewStore::Activity& activity) { activities.append(activity); } };
};

TEST_F(VoiceCommandPreviewAuthenticationTest, OnlyNotSignedInAndA401EndTheSession)
{
    const struct {
        const char* what;
        BackendFailure failure;
        bool authentication;
    } cases[] = {
        { "401", serverFailure(401), true },
        { "not signed in", { FirebaseAuthServiceError::plain(FirebaseAuthServiceError::Kind::notSignedIn) }, true },
        { "403", serverFailure(403), false },
        { "409", serverFailure(409), false },
        { "500", serverFailure(500), false },
        { "missing token", { FirebaseAuthenticatedServiceError::missingAuthToken(FirebaseAuthenticatedServiceKind::agentList) }, false },
        { "cancelled", { BackendFailure::Cancelled {} }, false },
        { "session error", { VoiceCommandPreviewUIError::authorizationFailed }, false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.failure.isAuthenticationFailure(), c.authentication) << c.what;

    const QUuid generation = store.sessionGeneration();
    EXPECT_FALSE(store.invalidateIfAuthenticationFailure(serverFailure(409)));
    EXPECT_TRUE(store.plan());
    EXPECT_EQ(store.sessionGeneration(), generation);

    activities.clear();
    EXPECT_TRUE(store.invalidateIfAuthenticationFailure(serverFailure(401)));
    EXPECT_FALSE(store.plan());
    EXPECT_FALSE(store.serverPlan());
    EXPECT_FALSE(store.accountScope());
    EXPECT_EQ(store.confirmState(), PreviewStore::ConfirmState::failed);
    EXPECT_EQ(store.error(), VoiceCommandPreviewUIError::authorizationFailed);
    EXPECT_NE(store.sessionGeneration(), generation);
    EXPECT_FALSE(onDisk());
    EXPECT_EQ(activities, (QList<PreviewStore::Activity> { { PreviewStore::Activity::Kind::confirmation, PreviewStore::ConfirmState::failed } }));

    // A second invalidation reports nothing and keeps the error.
    store.invalidateAuthentication();
    EXPECT_EQ(activities.size(), 1);
    EXPECT_EQ(store.error(), VoiceCommandPreviewUIError::authorizationFailed);
}

TEST_F(VoiceCommandPreviewAuthenticationTest, TheTokenBelongsToTheSessionThatAskedForIt)
{
    store.setIDTokenProvider([] { return laterAnswer(QStringLiteral("token-1")); });
    const auto token = resultOf(store.currentIDTokenOrInvalidate(store.sessionGeneration()));
    ASSERT_TRUE(token);
    EXPECT_EQ(*token, "token-1");

    auto late = store.currentIDTokenOrInvalidate(store.sessionGeneration());
    store.cancel();
    const auto dropped = resultOf(late);
    ASSERT_FALSE(dropped);
    EXPECT_TRUE(dropped.error().isCancelled());
}

TEST_F(VoiceCommandPreviewAuthenticationTest, ASignedOutProviderEndsOnlyTheSessionItServed)
{
    const BackendFailure signedOut { FirebaseAuthServiceError::plain(FirebaseAuthServiceError::Kind::notSignedIn) };
    store.setIDTokenProvider([signedOut] { return laterAnswer(Unexpected { signedOut }); });

    // The session was replaced while the token was fetched: the new one stays.
    auto stale = store.currentIDTokenOrInvalidate(store.sessionGeneration());
    store.load(planOf({ readyOutcome("o2") }), "account-a", "live", std::nullopt, std::nullopt, QDateTime::currentDateTimeUtc());
    const auto staleResult = resultOf(stale);
    ASSERT_FALSE(staleResult);
    EXPECT_TRUE(staleResult.error().isCancelled());
    EXPECT_TRUE(store.plan());
    EXPECT_FALSE(store.error());

    const auto current = resultOf(store.currentIDTokenOrInvalidate(store.sessionGeneration()));
    ASSERT_FALSE(current);
    EXPECT_TRUE(current.error().isAuthenticationFailure());
    EXPECT_FALSE(store.plan());
    EXPECT_EQ(store.error(), VoiceCommandPreviewUIError::authorizationFailed);
}

} // namespace
} // namespace venkal
