#include "account/identity_response_reader.h"

#include <QJsonDocument>
#include <QJsonValue>

namespace venkal {

Result<IdentityResponseReader, IdentityOperationError> IdentityResponseReader::parse(const QByteArray& body)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return Unexpected { IdentityOperationError::decoding(
            QStringLiteral("The data couldn't be read because it isn't in the correct format.")) };
    return IdentityResponseReader(document.object());
}

IdentityOperationError IdentityResponseReader::fieldError()
{
    return IdentityOperationError::decoding(
        QStringLiteral("The data couldn't be read because it is missing or of the wrong type."));
}

bool IdentityResponseReader::required(const char* key, QString& out) const
{
    const QJsonValue value = m_object.value(QLatin1String(key));
    if (!value.isString())
        return false;
    out = value.toString();
    return true;
}

bool IdentityResponseReader::optional(const char* key, std::optional<QString>& out) const
{
    const QJsonValue value = m_object.value(QLatin1String(key));
    if (value.isUndefined() || value.isNull())
        return true;
    if (!value.isString())
        return false;
    out = value.toString();
    return true;
}

} // namespace venkal
