#pragma once

#include "account/backend/text/backend_copy.h"
#include "account/backend/services/firebase_builtin_agent_service_kind.h"
#include "account/backend/speech/firebase_cloud_stt_payload.h"
#include "account/backend/exchange/venkal_backend_runtime_diagnostics.h"

#include <QJsonObject>
#include <QString>

#include <functional>
#include <optional>

namespace venkal {

// Lower-case snake-case code of at most 64 characters starting with a letter, or absent.
std::optional<QString> firebaseEnumSafeErrorCode(const std::optional<QString>& text);

// The failure of a call to an AI backend function (dictation polish, smart reply, voice
// translation, smart actions). User text comes only from message().
class FirebaseBuiltinAgentServiceError {
public:
    enum class Case { missingURL, invalidURL, missingAuthToken, invalidResponse, emptyField, serverError };

    // The payload of `serverError`.
    struct ServerFailure {
        int statusCode = 0;
        QString message; // the client's choice: server message, else body, else its own text
        std::optional<QString> detail; // the whole response body as UTF-8
        std::optional<VenkalBackendRuntimeDiagnostics> runtimeDiagnostics;
        // The wait the backend asked for before another request ("Retry-After"), in seconds.
        std::optional<qint64> retryAfterSeconds;
        bool operator==(const ServerFailure&) const = default;
    };

    // Texts of other features that some failures show. Installed at start-up by those features;
    // a missing one makes its step give nothing, so the search goes on.
    struct Neighbours {
        // The label of an official-action parameter key ("action_unavailable", ...).
        std::function<std::optional<QString>(const QString& key, InterfaceLanguage)> officialParameterKeyLabel;
        // The user text of a runtime-admission server failure (status, code).
        std::function<QString(int statusCode, const QString& code, InterfaceLanguage)> runtimeAdmissionMessage;
        // A voice-translation failure read from an error body: its user text, or absent.
        std::function<std::optional<QString>(const QJsonObject& body, InterfaceLanguage)>
            voiceTranslationFailureMessage;
        // The sanitized diagnostics detail of a voice-translation error body, or absent.
        std::function<std::optional<QString>(const QJsonObject& body)> voiceTranslationSanitizedDetail;
    };
    static void installNeighbours(Neighbours neighbours);
    static Neighbours neighbours();

    static FirebaseBuiltinAgentServiceError missingURL(FirebaseBuiltinAgentServiceKind kind);
    static FirebaseBuiltinAgentServiceError invalidURL(FirebaseBuiltinAgentServiceKind kind);
    static FirebaseBuiltinAgentServiceError missingAuthToken(FirebaseBuiltinAgentServiceKind kind);
    static FirebaseBuiltinAgentServiceError invalidResponse(FirebaseBuiltinAgentServiceKind kind);
    static FirebaseBuiltinAgentServiceError emptyField(FirebaseBuiltinAgentServiceKind kind, QString field);
    static FirebaseBuiltinAgentServiceError serverError(FirebaseBuiltinAgentServiceKind kind, int statusCode,
        QString message, std::optional<QString> detail,
        std::optional<VenkalBackendRuntimeDiagnostics> runtimeDiagnostics = std::nullopt,
        std::optional<qint64> retryAfterSeconds = std::nullopt);

    Case errorCase() const { return m_case; }
    FirebaseBuiltinAgentServiceKind kind() const { return m_kind; }
    const QString& field() const { return m_field; }
    // Set only for `serverError`.
    const std::optional<ServerFailure>& server() const { return m_server; }

    // The text shown to the user; never empty. Server-provided text is made safe to display.
    QString message(InterfaceLanguage language) const;
    // The backend answered that it cannot serve requests now (503): the service is down or
    // busy, which is no fault of the network or of the request.
    bool isServiceUnavailable() const { return m_case == Case::serverError && m_server->statusCode == 503; }
    // For analytics: a fixed code per case; for a server failure the server's safe code, else
    // "service_unavailable" for a 503 and "http_" and the status for any other.
    QString analyticsCode() const;
    // The server's body for diagnostics (sanitized, bounded); absent for other cases.
    std::optional<QString> serverDetail() const;

    static std::optional<QJsonObject> parseServerErrorPayload(const std::optional<QString>& detail);
    // "error_code", else "error" of a JSON object detail; else the fallback message. So the
    // result may be a human text, not a code, when the server sent none.
    static std::optional<QString> parseServerErrorCode(
        const std::optional<QString>& detail, const std::optional<QString>& fallbackMessage);
    static std::optional<FirebaseCloudSTTPayload> parseCloudSTTDiagnostics(const std::optional<QString>& detail);
    static std::optional<QString> genericServerErrorMessage(
        const std::optional<QString>& errorCode, InterfaceLanguage language);
    static std::optional<QString> smartActionsRecoveryMessage(int statusCode, const std::optional<QString>& errorCode,
        const std::optional<QString>& detail, InterfaceLanguage language);

    bool operator==(const FirebaseBuiltinAgentServiceError&) const = default;

private:
    FirebaseBuiltinAgentServiceError(Case errorCase, FirebaseBuiltinAgentServiceKind kind)
        : m_case(errorCase), m_kind(kind)
    { }
    QString serverMessage(InterfaceLanguage language) const;

    Case m_case;
    FirebaseBuiltinAgentServiceKind m_kind;
    QString m_field;
    std::optional<ServerFailure> m_server;
};

} // namespace venkal
