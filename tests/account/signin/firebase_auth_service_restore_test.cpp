#include "tests/account/account_log_capture.h"
#include "tests/account/firebase_auth_service_fixture.h"

namespace venkal {
namespace {

using testing::AuthServiceFixture;
using testing::FakeIdentityServer;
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

// The keyring is locked at the start (its unlock prompt refused, or no prompt could be shown):
// the stored session is waited for, the wait is told once, and it is asked for again without
// prompting; nothing signs a new guest up or deletes what is stored. Once the keyring is
// unlocked the stored account comes back, with the callers that waited for it.
TEST(FirebaseAuthService, AStoredSessionBehindALockedKeyringIsWaitedForAndComesBackAfterTheUnlock)
{
    for (const bool signedIn : { false, true }) {
        SCOPED_TRACE(signedIn ? "a signed-in account" : "a guest");
        AuthServiceFixture f;
        f.start();
        FirebaseAuthenticatedUser stored;
        if (signedIn) {
            stored = { QStringLiteral("person-1"), std::nullopt, std::nullopt, false };
            f.store->save({ stored.uid, std::nullopt, std::nullopt, false, QStringLiteral("id-1"),
                f.server.issueAccount(stored.uid, false), f.clock.addSecs(3600) });
        } else {
            stored = f.signInGuest();
        }
        const int signUps = f.server.requestCount(FakeIdentityServer::signUpPath);
        const QByteArray metadata = f.defaults->dataValue(FirebaseFallbackSessionStore::standardDefaultsKey()).value_or(QByteArray());
        ASSERT_FALSE(metadata.isEmpty());

        testing::AccountLogCapture log;
        f.secrets->setFailure(SecretStoreError { SecretStoreError::Kind::denied, QStringLiteral("the keyring stayed locked") },
            InMemorySecretStore::Operation::read);
        f.published.clear();
        f.start();
        auto guest = f.service->signInAnonymouslyIfNeeded();
        auto token = f.service->currentIDToken(false);
        const auto reads = [&] { return f.secrets->operations().filter(QStringLiteral("read ")).size(); };
        const qsizetype readsBefore = reads();
        // Asked again while locked: still nothing signed up, nothing removed.
        ASSERT_TRUE(QTest::qWaitFor([&] { return reads() > readsBefore + 1; }, 15000));
        EXPECT_TRUE(f.service->isRestoringPersistedSession());
        EXPECT_FALSE(guest.isReady());
        EXPECT_FALSE(token.isReady());
        EXPECT_EQ(f.server.requestCount(FakeIdentityServer::signUpPath), signUps);
        EXPECT_EQ(f.defaults->dataValue(FirebaseFallbackSessionStore::standardDefaultsKey()), metadata);
        EXPECT_EQ(f.secrets->itemCount(), 1);
        EXPECT_EQ(log.lines().filter(QStringLiteral("waits for the keyring to be unlocked")).size(), 1) << "told once";

        f.secrets->setFailure(std::nullopt);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !f.service->isRestoringPersistedSession(); }, 15000));
        EXPECT_EQ(f.service->currentUser(), stored);
        EXPECT_EQ(f.published, (std::vector<std::optional<FirebaseAuthenticatedUser>> { stored }));
        const auto guestResult = resultOf(guest);
        ASSERT_TRUE(guestResult.hasValue());
        EXPECT_EQ(guestResult.value(), stored);
        EXPECT_TRUE(resultOf(token).hasValue());
        EXPECT_EQ(f.server.requestCount(FakeIdentityServer::signUpPath), signUps) << "no new guest was signed up";
    }
}

// The keyring's service ended at the start (killed, not yet back) or failing: the stored session
// is waited for however many times it is asked for again, never given up for a new guest, whose
// save would write over the stored session or take its settings away; once the service answers,
// the stored account comes back with the callers that waited for it.
TEST(FirebaseAuthService, AStoredSessionBehindAKeyringServiceThatIsGoneIsNeverGivenUpForANewGuest)
{
    for (const SecretStoreError::Kind kind : { SecretStoreError::Kind::unavailable, SecretStoreError::Kind::failed }) {
        SCOPED_TRACE(kind == SecretStoreError::Kind::unavailable ? "no service on the bus" : "the service failing");
        AuthServiceFixture f;
        f.start();
        const FirebaseAuthenticatedUser stored = f.signInGuest();
        const int signUps = f.server.requestCount(FakeIdentityServer::signUpPath);
        const QByteArray metadata = f.defaults->dataValue(FirebaseFallbackSessionStore::standardDefaultsKey()).value_or(QByteArray());
        ASSERT_FALSE(metadata.isEmpty());
        const std::optional<QByteArray> secret = f.secrets->item(QStringLiteral("com.venkal.test"),
            FirebaseFallbackSessionStore::standardAccount());
        ASSERT_TRUE(secret.has_value());

        f.secrets->setFailure(SecretStoreError { kind, QStringLiteral("the secret service left the bus") },
            InMemorySecretStore::Operation::read);
        f.start();
        auto guest = f.service->signInAnonymouslyIfNeeded();
        const auto reads = [&] { return f.secrets->operations().filter(QStringLiteral("read ")).size(); };
        const qsizetype readsBefore = reads();
        // The service's word of a change wakes each wait at once: many more asks than any
        // patience a start could have.
        ASSERT_TRUE(QTest::qWaitFor([&] {
            f.secrets->tellLockStateChanged();
            return reads() > readsBefore + 30 || guest.isReady();
        }, 15000)) << "asked again " << reads() - readsBefore << " times";
        EXPECT_TRUE(f.service->isRestoringPersistedSession());
        EXPECT_FALSE(guest.isReady()) << "went on without the stored account";
        EXPECT_EQ(f.server.requestCount(FakeIdentityServer::signUpPath), signUps) << "a new guest was signed up";
        EXPECT_EQ(f.defaults->dataValue(FirebaseFallbackSessionStore::standardDefaultsKey()), metadata);
        EXPECT_EQ(f.secrets->item(QStringLiteral("com.venkal.test"), FirebaseFallbackSessionStore::standardAccount()), secret);

        f.secrets->setFailure(std::nullopt);
        ASSERT_TRUE(QTest::qWaitFor([&] {
            f.secrets->tellLockStateChanged();
            return !f.service->isRestoringPersistedSession();
        }, 15000));
        EXPECT_EQ(f.service->currentUser(), stored);
        const auto guestResult = resultOf(guest);
        ASSERT_TRUE(guestResult.hasValue());
        EXPECT_EQ(guestResult.value(), stored);
        EXPECT_EQ(f.server.requestCount(FakeIdentityServer::signUpPath), signUps) << "a new guest was signed up";
    }
}

// The service started again on what was stored: the same guest, and no sign-up.
void expectTheNextStartIsTheSameGuest(AuthServiceFixture& f, const FirebaseAuthenticatedUser& guest)
{
    const int signUps = f.server.requestCount(FakeIdentityServer::signUpPath);
    f.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !f.service->isRestoringPersistedSession(); }, 15000));
    EXPECT_EQ(f.service->currentUser(), guest) << "the next start is another guest";
    EXPECT_EQ(f.server.requestCount(FakeIdentityServer::signUpPath), signUps);
}

// A guest's first save refused because the keyring's service was killed: the session is saved
// again once the keyring says it is back, so the next start finds the same guest, not a new one;
// a save that was not refused is not made again.
TEST(FirebaseAuthService, ASessionSaveTheKeyringRefusedIsMadeAgainOnceTheKeyringIsBack)
{
    AuthServiceFixture f;
    f.start();
    f.secrets->setFailure(SecretStoreError { SecretStoreError::Kind::unavailable, QStringLiteral("the secret service left the bus") },
        InMemorySecretStore::Operation::write);
    const FirebaseAuthenticatedUser guest = f.signInGuest();
    const auto writes = [&] { return f.secrets->operations().filter(QStringLiteral("write ")).size(); };
    ASSERT_TRUE(QTest::qWaitFor([&] { return !f.store->hasPendingWrites(); }, 15000));
    EXPECT_EQ(f.secrets->itemCount(), 0);
    EXPECT_FALSE(f.defaults->contains(FirebaseFallbackSessionStore::standardDefaultsKey()));

    f.secrets->setFailure(std::nullopt);
    f.secrets->tellLockStateChanged();
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.secrets->itemCount() == 1 && !f.store->hasPendingWrites(); }, 15000))
        << "the refused save was never made again";
    const qsizetype writesAfter = writes();
    f.secrets->tellLockStateChanged();
    QCoreApplication::processEvents();
    EXPECT_EQ(writes(), writesAfter) << "a saved session was saved again";

    expectTheNextStartIsTheSameGuest(f, guest);
}

// The keyring's service killed during the save, back and opened before the dead one's refusal
// is answered: every word of the keyring came while the save was out, and none follows the
// refusal; the session is saved again all the same, and the next start is the same guest.
TEST(FirebaseAuthService, ASessionSaveRefusedAfterTheKeyringsWordCameIsMadeAgainWithoutAnotherWord)
{
    AuthServiceFixture f;
    f.start();
    f.secrets->setFailure(SecretStoreError { SecretStoreError::Kind::unavailable, QStringLiteral("the secret service left the bus") },
        InMemorySecretStore::Operation::write);
    f.secrets->holdAnswers();
    const FirebaseAuthenticatedUser guest = f.signInGuest();
    ASSERT_TRUE(f.store->hasPendingWrites());
    f.secrets->tellLockStateChanged();
    // The held save is answered with the refusal as it is let go; the keyring is whole by then.
    f.secrets->releaseAnswers();
    f.secrets->setFailure(std::nullopt);
    EXPECT_EQ(f.secrets->itemCount(), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.secrets->itemCount() == 1 && !f.store->hasPendingWrites(); }, 15000))
        << "the refused save was never made again";

    expectTheNextStartIsTheSameGuest(f, guest);
}

// The unlock prompt dismissed at the start is the person's answer: the wait asks the keyring again
// without raising the prompt, however long it lasts; the prompt comes once more only when the
// person asks for it from the message, and the stored account comes back after that unlock.
TEST(FirebaseAuthService, AfterADismissedUnlockOnlyThePersonsAskRaisesThePromptAgain)
{
    AuthServiceFixture f;
    f.start();
    const FirebaseAuthenticatedUser stored = f.signInGuest();
    f.secrets->setFailure(SecretStoreError { SecretStoreError::Kind::denied, QStringLiteral("the prompt was dismissed") },
        InMemorySecretStore::Operation::read);
    const int promptingBefore = f.secrets->readsThatMayPrompt();
    f.start();
    const auto reads = [&] { return f.secrets->operations().filter(QStringLiteral("read ")).size(); };
    const qsizetype readsBefore = reads();
    ASSERT_TRUE(QTest::qWaitFor([&] { return reads() >= readsBefore + 2; }, 15000)) << "asked again while locked";
    EXPECT_EQ(f.secrets->readsThatMayPrompt(), promptingBefore + 1) << "only the start's read may prompt";

    f.service->askToUnlockKeyring();
    EXPECT_EQ(f.secrets->unlockPromptsAllowed(), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.secrets->readsThatMayPrompt() == promptingBefore + 2; }, 15000))
        << "the person's ask raises the prompt";
    const qsizetype readsAfterTheAsk = reads();
    ASSERT_TRUE(QTest::qWaitFor([&] { return reads() >= readsAfterTheAsk + 1; }, 15000));
    EXPECT_EQ(f.secrets->readsThatMayPrompt(), promptingBefore + 2) << "once for one ask";

    f.secrets->setFailure(std::nullopt);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !f.service->isRestoringPersistedSession(); }, 15000));
    EXPECT_EQ(f.service->currentUser(), stored);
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
