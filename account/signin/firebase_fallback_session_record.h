#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace venkal {

// The REST fallback session as the store hands it out: the account, its two tokens and
// the ID token's expiry.
struct FirebaseFallbackSessionRecord {
    QString uid;
    std::optional<QString> email;
    std::optional<QString> displayName;
    bool isAnonymous = false;
    QString idToken;
    QString refreshToken;
    std::optional<QDateTime> expiresAt;

    bool operator==(const FirebaseFallbackSessionRecord&) const = default;
};

}  // namespace venkal
