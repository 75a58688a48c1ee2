#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QUrl>

#include <optional>

namespace venkal {

class FirebaseAuthenticatedServiceError;
class FirebaseBuiltinAgentServiceError;

// The backend's verdict that this client version is no longer served: an HTTP 426 answer
// whose error code is "client_version_unsupported". Parsing never fails loudly: anything
// missing or malformed gives no verdict, or an absent field.
struct VenkalUpdateInfo {
    bool forceUpdate = true;
    std::optional<QString> clientVersion;
    std::optional<QString> latestVersion;
    std::optional<QString> minSupportedVersion;
    std::optional<QString> updateReason;
    std::optional<QUrl> updateURL;
    std::optional<QUrl> appcastURL;
    std::optional<QUrl> releaseNotesURL;
    std::optional<QString> rawMessage;

    // The failure of a backend call as far as the verdict reads it. Each backend error kind
    // is turned into this by its owner: the status of its server-error case (none for every
    // other case), its user message in English, and its server detail read with jsonObject().
    struct ServerPayload {
        std::optional<int> statusCode;
        QString message;
        QJsonObject body;
    };

    // Identifies the verdict for "already shown" checks: the versions, the reason and the two
    // addresses, trimmed, joined with "|"; whether it is forced and its message do not count.
    QString id() const;

    bool operator==(const VenkalUpdateInfo&) const = default;

    // A verdict only for status 426 with a body that carries the code.
    static std::optional<VenkalUpdateInfo> parse(const ServerPayload& failure);
    static std::optional<VenkalUpdateInfo> parse(const FirebaseBuiltinAgentServiceError& error);
    static std::optional<VenkalUpdateInfo> parse(const FirebaseAuthenticatedServiceError& error);
    static ServerPayload serverPayload(const FirebaseBuiltinAgentServiceError& error);
    static ServerPayload serverPayload(const FirebaseAuthenticatedServiceError& error);
    // The verdict in an error body; `fallbackMessage` stands in for a missing "message".
    static std::optional<VenkalUpdateInfo> parse(
        const QJsonObject& payload, const std::optional<QString>& fallbackMessage);

    // A JSON object read from an error body's text; the empty object for anything else.
    static QJsonObject jsonObject(const std::optional<QString>& text);
    // A value as trimmed text: numbers by their decimal text, Booleans as "1" or "0"; absent,
    // null and blank give none.
    static std::optional<QString> trimmedString(const QJsonValue& value);
    // A Boolean, a number that is exactly 0 or 1, or one of the words 1/true/yes/on and
    // 0/false/no/off in any case; none for anything else.
    static std::optional<bool> boolValue(const QJsonValue& value);

    // The page the blocking overlay opens: the verdict's update address when it is https
    // with a host, else the given download page. An address from the server is never opened
    // with another scheme (file:, custom handlers, plain http).
    QUrl downloadPage(const QUrl& fallbackDownloadPage) const;
};

}  // namespace venkal
