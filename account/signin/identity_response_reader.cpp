#include "account/signin/identity_response_reader.h"

#include <QJsonDocument>
#include <QJsonObject>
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

QString IdentityResponseReader::errorCode(const QByteArray& body)
{
    const QJsonObject error = QJsonDocument::fromJson(body).object().value(QLatin1String("error")).toObject();
    const QString message = error.value(QLatin1String("message")).toString();
    // The service writes "CODE" or "CODE : explanation"; only a code's own letters are kept.
    QString code;
    for (const QChar c : message) {
        if (!((c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
                || c == QLatin1Char('_')))
            break;
        code.append(c);
    }
    return code.size() <= 64 ? code : QString();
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
