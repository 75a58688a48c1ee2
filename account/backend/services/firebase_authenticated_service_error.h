#pragma once

#include "account/backend/text/backend_copy.h"
#include "account/backend/services/firebase_authenticated_service_kind.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace venkal {

// The failure of an account-bound backend call (assistant sync, catalog, planning, learning
// cards, professional assistant). User text comes only from message().
class FirebaseAuthenticatedServiceError {
public:
    enum class Case {
        missingURL,
        invalidURL,
        missingAuthToken,
        invalidResponse,
        emptyField,
        invalidRemoteID,
        serverError
    };

    struct ServerFailure {
        int statusCode = 0;
        QString message; // server code, else error text, else message, else body, else ours
        std::optional<QString> detail; // the whole body as UTF-8, untrimmed; absent when not UTF-8
        bool operator==(const ServerFailure&) const = default;
    };

    static FirebaseAuthenticatedServiceError missingURL(FirebaseAuthenticatedServiceKind kind);
    static FirebaseAuthenticatedServiceError invalidURL(FirebaseAuthenticatedServiceKind kind);
    static FirebaseAuthenticatedServiceError missingAuthToken(FirebaseAuthenticatedServiceKind kind);
    static FirebaseAuthenticatedServiceError invalidResponse(FirebaseAuthenticatedServiceKind kind);
    static FirebaseAuthenticatedServiceError emptyField(FirebaseAuthenticatedServiceKind kind, QString field);
    static FirebaseAuthenticatedServiceError invalidRemoteID(FirebaseAuthenticatedServiceKind kind, QString value);
    static FirebaseAuthenticatedServiceError serverError(
        FirebaseAuthenticatedServiceKind kind, int statusCode, QString message, std::optional<QString> detail);

    Case errorCase() const { return m_case; }
    FirebaseAuthenticatedServiceKind kind() const { return m_kind; }
    // The field of `emptyField`, the received text of `invalidRemoteID`.
    const QString& value() const { return m_value; }
    const std::optional<ServerFailure>& server() const { return m_server; }

    QString message(InterfaceLanguage language) const;
    std::optional<QString> serverDetail() const;

    // "error_code", else "error" of a JSON object detail; with no object, the fallback
    // message. Unlike the AI calls' reading, an object without a code gives no code.
    static std::optional<QString> parseServerErrorCode(
        const std::optional<QString>& detail, const std::optional<QString>& fallbackMessage);
    static std::optional<QString> genericServerErrorMessage(
        const std::optional<QString>& errorCode, InterfaceLanguage language);

    bool operator==(const FirebaseAuthenticatedServiceError&) const = default;

private:
    FirebaseAuthenticatedServiceError(Case errorCase, FirebaseAuthenticatedServiceKind kind)
        : m_case(errorCase), m_kind(kind)
    { }

    Case m_case;
    FirebaseAuthenticatedServiceKind m_kind;
    QString m_value;
    std::optional<ServerFailure> m_server;
};

// A server error from a failed response: status, body bytes, and the first usable text as message.
FirebaseAuthenticatedServiceError firebaseAuthenticatedServerError(
    FirebaseAuthenticatedServiceKind kind, int statusCode, const QByteArray& data);

// The server's own message in the language: "messages"[code], else "messages"["en"]; only
// when there is no "messages" object, "message". Absent for anything that is not a JSON object.
std::optional<QString> firebaseLocalizedServerMessage(const std::optional<QString>& body, InterfaceLanguage language);

// The JSON object of an error body, or absent (blank, not JSON, not an object, too large).
std::optional<QJsonObject> firebaseServerErrorObject(const std::optional<QString>& detail);

} // namespace venkal
