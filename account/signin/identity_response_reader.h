#pragma once

#include "account/signin/identity_operation_error.h"
#include "platform/system/tasks/result.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace venkal {

// Reads the JSON answers of the identity service's REST calls. Required fields must be
// strings; optional ones strings, null or missing. Every REST path reports the same two
// decoding errors, with the platform's own wording.
class IdentityResponseReader {
public:
    // The answer's JSON object, or the "not in the correct format" error.
    static Result<IdentityResponseReader, IdentityOperationError> parse(const QByteArray& body);
    // The error of an answer whose fields are missing or of the wrong type.
    static IdentityOperationError fieldError();

    // The error code of a refusal ("INVALID_REFRESH_TOKEN", "USER_DISABLED", ...): the first word
    // of "error.message"; empty when the reply carries none. Safe to log.
    static QString errorCode(const QByteArray& body);

    bool required(const char* key, QString& out) const;
    bool optional(const char* key, std::optional<QString>& out) const;

private:
    explicit IdentityResponseReader(QJsonObject object)
        : m_object(std::move(object))
    {
    }

    QJsonObject m_object;
};

} // namespace venkal
