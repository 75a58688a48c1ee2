#pragma once

#include "account/firebase_fallback_session_record.h"
#include "account/firebase_fallback_session_secret_backing.h"

#include <QString>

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
class FirebaseFallbackSessionStore {
public:
    static QString standardDefaultsKey() { return QStringLiteral("Venkal.FirebaseRESTFallbackSession"); }
    static QString standardAccount() { return QStringLiteral("firebase.rest-fallback-session"); }

    // Without a backing, the secret item is kept by the given secret store (the system's
    // when none is given) under service and account.
    FirebaseFallbackSessionStore(std::shared_ptr<UserDefaults> defaults, QString defaultsKey, QString service,
        QString account, std::shared_ptr<FirebaseFallbackSessionSecretBacking> secretBacking = nullptr,
        std::shared_ptr<SecretStore> secretStore = nullptr);

    std::optional<FirebaseFallbackSessionRecord> load();
    void save(const FirebaseFallbackSessionRecord& record);
    void clear();

    // JSON of the stored pieces (dates as seconds since 2001-01-01 UTC).
    static QByteArray encodeMetadata(const FirebaseFallbackSessionRecord& record);
    static QByteArray encodeTokens(const FirebaseFallbackSessionRecord& record);

private:
    std::optional<FirebaseFallbackSessionRecord> migrateLegacyRecordIfNeeded();

    const std::shared_ptr<UserDefaults> m_defaults;
    const QString m_defaultsKey;
    const std::shared_ptr<FirebaseFallbackSessionSecretBacking> m_secretBacking;
};

}  // namespace venkal
