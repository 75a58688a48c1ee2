#pragma once

#include "account/signin/firebase_authenticated_user.h"
#include "account/signin/firebase_fallback_session_record.h"
#include "account/signin/firebase_fallback_session_secret_backing.h"
#include "platform/system/files/owned_files.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace venkal {

class SecretStore;
class UserDefaults;

// Keeps the REST fallback session across restarts, split in two: the metadata (uid, guest
// flag, expiry) in user defaults, the two tokens in one secret item. It also migrates the
// earlier layout, where the whole session, tokens included, was one JSON value under the
// same defaults key. No cache: every call reads and writes the stores directly. Failures are
// logged and never reported to the caller.
//
// The secret service may take long to answer, so the secret half is reached through tasks
// and nothing here waits for it: load() is a task; save() and clear() return at once and
// finish in the background, in the order they were called, and only the latest of them
// writes the metadata, so a save overtaken by a later save or clear leaves no stale half.
class FirebaseFallbackSessionStore {
public:
    static QString standardDefaultsKey() { return QStringLiteral("Venkal.FirebaseRESTFallbackSession"); }
    static QString standardAccount() { return QStringLiteral("firebase.rest-fallback-session"); }
    // The keyring is shared by every profile of the user: each keeps its session under an
    // account of its own, or a sign-in on one replaces another's session and a new guest there
    // loses the guest it was. The account is the standard one and the mark of the folder of the
    // settings that hold the session's other half: profiles that share those share the session.
    static QString profileAccount(const QString& settingsFolder);
    static QString profileAccount();

    // Without a backing, the secret item is kept by the given secret store (the system's
    // when none is given) under service and account (with `sharedAccount`, as
    // FirebaseFallbackSessionKeychainBacking reads an earlier build's item).
    FirebaseFallbackSessionStore(std::shared_ptr<UserDefaults> defaults, QString defaultsKey, QString service,
        QString account, std::shared_ptr<FirebaseFallbackSessionSecretBacking> secretBacking = nullptr,
        std::shared_ptr<SecretStore> secretStore = nullptr, QString sharedAccount = {});

    // What a read of the stored session found.
    struct LoadOutcome {
        std::optional<FirebaseFallbackSessionRecord> record;
        // A session is stored and its secret half could not be read now: the keyring is locked
        // (`locked`), or the secret service failed or did not answer. Nothing was removed; a
        // later read may find it.
        bool secretUnreadable = false;
        bool locked = false;
    };

    QCoro::Task<std::optional<FirebaseFallbackSessionRecord>> load();
    // The stored session, saying why none could be had. Without `mayPrompt`, a locked keyring
    // is left locked (no unlock prompt): for asking again while the user has not unlocked it.
    QCoro::Task<LoadOutcome> loadOutcome(bool mayPrompt = true);
    // The person asked to unlock the keyring: a prompting load may ask again after a dismissal.
    void allowUnlockPrompt();
    // Told whenever the keyring's lock state may have changed (SecretStore::setLockStateObserver).
    void setLockStateObserver(std::function<void()> changed);
    // Ends once the secret store has answered this save (and the metadata follows it); the save
    // goes on whether or not the caller waits.
    QCoro::Task<> save(const FirebaseFallbackSessionRecord& record);
    void clear();
    // Whether a save or clear still waits for the secret service.
    bool hasPendingWrites() const;
    // A session is stored: its account's half, kept outside the keyring, is known at once,
    // before the keyring is asked for its secret (and may raise its unlock prompt for that).
    bool holdsStoredSession() const;
    // The stored session's account as that half names it: the account whose local data a
    // start works on while its secret is still read.
    std::optional<FirebaseAuthenticatedUser> storedAccount() const;
    // Runs the event loop until every save and clear asked so far is answered, or `limit` has
    // passed; whether all were. For the program's end, which would otherwise drop them: a guest
    // account signed up just before a quit would be gone at the next start. GUI thread.
    bool finishPendingWrites(std::chrono::milliseconds limit);

    // A stored record whose values were not all readable: the session is kept, its damaged
    // bytes (without tokens) go aside under "<defaults key>.corrupt-<UTC time>" once, and the
    // observer hears of it as read only in part. What is found before an observer is set is
    // told when it is set. GUI thread.
    using ProblemObserver = std::function<void(const StorageProblem& problem)>;
    void setProblemObserver(ProblemObserver observer);

    // Told each session save's answer from the secret store: 0 when it keeps the session, else
    // the failure's status (-25291: no secret service runs). GUI thread.
    void setSaveObserver(std::function<void(int status)> observer);

    // JSON of the stored pieces (dates as seconds since 2001-01-01 UTC).
    static QByteArray encodeMetadata(const FirebaseFallbackSessionRecord& record);
    static QByteArray encodeTokens(const FirebaseFallbackSessionRecord& record);

    // Shared with the store's tasks, which may finish after the store is gone.
    struct State;

private:
    std::shared_ptr<State> m_state;
};

}  // namespace venkal
