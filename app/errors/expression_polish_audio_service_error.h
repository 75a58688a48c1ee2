#pragma once

#include "account/backend/speech/firebase_expression_polish_cloud_stt.h"
#include "app/localization/interface_language.h"

#include <QString>

#include <optional>

namespace venkal {

// The first-generation polish client's own failures; every text comes from message().
class ExpressionPolishAudioServiceError {
public:
    enum class Case { serverError, missingURL, invalidURL, missingAuthToken, invalidResponse, emptyTranscript, emptyResult };

    static ExpressionPolishAudioServiceError of(Case errorCase) { return ExpressionPolishAudioServiceError(errorCase); }
    static ExpressionPolishAudioServiceError serverError(int statusCode, QString message, std::optional<QString> detail);

    Case errorCase() const { return m_case; }
    int statusCode() const { return m_statusCode; }
    const QString& serverMessage() const { return m_message; }
    const std::optional<QString>& detail() const { return m_detail; }

    QString message(InterfaceLanguage language) const;
    // The speech diagnostics of a server error's JSON body ("cloud_stt", texts trimmed).
    std::optional<FirebaseExpressionPolishCloudSTT> cloudSTTDiagnostics() const;
    // "error_code" of a JSON object detail when it is a non-blank text, else its "error", trimmed.
    static std::optional<QString> parseServerErrorCode(const std::optional<QString>& detail);

    bool operator==(const ExpressionPolishAudioServiceError&) const = default;

private:
    explicit ExpressionPolishAudioServiceError(Case errorCase) : m_case(errorCase) { }
    Case m_case;
    int m_statusCode = 0;
    QString m_message;
    std::optional<QString> m_detail;
};

} // namespace venkal
