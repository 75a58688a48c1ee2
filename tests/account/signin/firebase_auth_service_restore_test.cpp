#include "tests/account/firebase_auth_service_fixture.h"

namespace venkal {
namespace {

using testing::AuthServiceFixture;
using testing::resultOf;

// The stored session is read from a secret service that answers late (a locked keyring with
// its prompt open). The service starts without waiting for it; a guest sign-in or a token
// asked for meanwhile waits for the stored account instead of making a new guest.
TEST(FirebaseAuthService, StoredSessionReadLateIsAppliedAndNoGuestIsMadeMeanwhile)
{
    AuthServiceFixture f;
    f.start();
    const FirebaseAuthenticatedUser stored = f.signInGuest();
    const qsizetype requestsBefore = f.server.requests().size();
    const QString storedToken = f.server.lastIDToken();

    f.secrets->holdAnswers();
    f.published.clear();
    f.start();
    EXPECT_TRUE(f.service->isRestoringPersistedSession());
    EXPECT_EQ(f.service->currentUser(), std::nullopt);
    auto guest = f.service->signInAnonymouslyIfNeeded();
    auto token = f.service->currentIDToken(false);
    QTest::qWait(50);
    EXPECT_FALSE(guest.isReady());
    EXPECT_FALSE(token.isReady());

    f.secrets->releaseAnswers();
    EXPECT_FALSE(f.service->isRestoringPersistedSession());
    EXPECT_EQ(f.service->currentUser(), stored);
    EXPECT_EQ(f.published, (std::vector<std::optional<FirebaseAuthenticatedUser>> { stored }));
    const auto guestResult = resultOf(guest);
    ASSERT_TRUE(guestResult.hasValue());
    EXPECT_EQ(guestResult.value(), stored);
    const auto tokenResult = resultOf(token);
    ASSERT_TRUE(tokenResult.hasValue());
    EXPECT_EQ(tokenResult.value(), storedToken);
    EXPECT_EQ(f.server.requests().size(), requestsBefore) << "no new guest was signed up";
}

// A sign-out while the stored session is still being read is newer than that session.
TEST(FirebaseAuthService, StoredSessionReadLateYieldsToASignOutMadeMeanwhile)
{
    AuthServiceFixture f;
    f.start();
    f.signInGuest();
    f.secrets->holdAnswers();
    f.published.clear();
    f.start();
    ASSERT_TRUE(f.service->signOut().hasValue());
    f.secrets->releaseAnswers();
    EXPECT_EQ(f.service->currentUser(), std::nullopt);
    for (const auto& published : f.published)
        EXPECT_EQ(published, std::nullopt);
}

}  // namespace
}  // namespace venkal
