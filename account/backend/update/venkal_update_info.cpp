#include "account/backend/update/venkal_update_info.h"

#include "account/backend/services/firebase_authenticated_service_error.h"
#include "account/backend/services/firebase_builtin_agent_service_error.h"
#include "account/backend/text/backend_copy.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QStringList>
#include <QVariant>

namespace venkal {

namespace {

const QString kUnsupportedCode = QStringLiteral("client_version_unsupported");

std::optional<QUrl> urlValue(const QJsonValue& value)
{
    const auto text = VenkalUpdateInfo::trimmedString(value);
    if (!text)
        return std::nullopt;
    const QUrl url(*text, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    return url;
}

}  // namespace

QString VenkalUpdateInfo::id() const
{
    QStringList parts;
    const auto addText = [&](const std::optional<QString>& text) {
        if (text)
            parts.append(text->trimmed());
    };
    const auto addUrl = [&](const std::optional<QUrl>& url) {
        if (url)
            parts.append(url->toString(QUrl::FullyEncoded).trimmed());
    };
    addText(clientVersion);
    addText(latestVersion);
    addText(minSupportedVersion);
    addText(updateReason);
    addUrl(updateURL);
    addUrl(appcastURL);
    return parts.join(QLatin1Char('|'));
}

std::optional<VenkalUpdateInfo> VenkalUpdateInfo::parse(const ServerPayload& failure)
{
    if (failure.statusCode != 426)
        return std::nullopt;
    return parse(failure.body, failure.message);
}

VenkalUpdateInfo::ServerPayload VenkalUpdateInfo::serverPayload(const FirebaseBuiltinAgentServiceError& error)
{
    ServerPayload payload;
    if (error.server())
        payload.statusCode = error.server()->statusCode;
    payload.message = error.message(backend_language::english);
    payload.body = jsonObject(error.serverDetail());
    return payload;
}

VenkalUpdateInfo::ServerPayload VenkalUpdateInfo::serverPayload(const FirebaseAuthenticatedServiceError& error)
{
    ServerPayload payload;
    if (error.server())
        payload.statusCode = error.server()->statusCode;
    payload.message = error.message(backend_language::english);
    payload.body = jsonObject(error.serverDetail());
    return payload;
}

std::optional<VenkalUpdateInfo> VenkalUpdateInfo::parse(const FirebaseBuiltinAgentServiceError& error)
{
    return parse(serverPayload(error));
}

std::optional<VenkalUpdateInfo> VenkalUpdateInfo::parse(const FirebaseAuthenticatedServiceError& error)
{
    return parse(serverPayload(error));
}

std::optional<VenkalUpdateInfo> VenkalUpdateInfo::parse(
    const QJsonObject& payload, const std::optional<QString>& fallbackMessage)
{
    auto code = trimmedString(payload.value(QLatin1String("error_code")));
    if (!code)
        code = trimmedString(payload.value(QLatin1String("error")));
    if (!code || *code != kUnsupportedCode)
        return std::nullopt;

    VenkalUpdateInfo info;
    info.forceUpdate = boolValue(payload.value(QLatin1String("force_update"))).value_or(true);
    info.clientVersion = trimmedString(payload.value(QLatin1String("client_version")));
    info.latestVersion = trimmedString(payload.value(QLatin1String("latest_version")));
    info.minSupportedVersion = trimmedString(payload.value(QLatin1String("min_supported_version")));
    info.updateReason = trimmedString(payload.value(QLatin1String("update_reason")));
    if (!info.updateReason)
        info.updateReason = trimmedString(payload.value(QLatin1String("reason")));
    info.updateURL = urlValue(payload.value(QLatin1String("update_url")));
    info.appcastURL = urlValue(payload.value(QLatin1String("appcast_url")));
    info.releaseNotesURL = urlValue(payload.value(QLatin1String("release_notes_url")));
    info.rawMessage = trimmedString(payload.value(QLatin1String("message")));
    if (!info.rawMessage)
        info.rawMessage = fallbackMessage;
    return info;
}

QJsonObject VenkalUpdateInfo::jsonObject(const std::optional<QString>& text)
{
    if (!text)
        return {};
    const QString trimmed = text->trimmed();
    if (trimmed.isEmpty())
        return {};
    QJsonParseError error {};
    const QJsonDocument document = QJsonDocument::fromJson(trimmed.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return {};
    return document.object();
}

std::optional<QString> VenkalUpdateInfo::trimmedString(const QJsonValue& value)
{
    QString text;
    switch (value.type()) {
    case QJsonValue::Undefined:
    case QJsonValue::Null:
        return std::nullopt;
    case QJsonValue::String:
        text = value.toString();
        break;
    case QJsonValue::Bool:
        text = value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
        break;
    case QJsonValue::Double:
        // Shortest round-trip text: 7 gives "7", 1.5 gives "1.5".
        text = QVariant(value.toDouble()).toString();
        break;
    case QJsonValue::Array:
        text = QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
        break;
    case QJsonValue::Object:
        text = QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
        break;
    }
    text = text.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

std::optional<bool> VenkalUpdateInfo::boolValue(const QJsonValue& value)
{
    if (value.isBool())
        return value.toBool();
    if (value.isDouble()) {
        const double number = value.toDouble();
        if (number == 0.0)
            return false;
        if (number == 1.0)
            return true;
    }
    const auto text = trimmedString(value);
    if (!text)
        return std::nullopt;
    const QString word = text->toLower();
    if (word == QLatin1String("1") || word == QLatin1String("true") || word == QLatin1String("yes")
        || word == QLatin1String("on"))
        return true;
    if (word == QLatin1String("0") || word == QLatin1String("false") || word == QLatin1String("no")
        || word == QLatin1String("off"))
        return false;
    return std::nullopt;
}

QUrl VenkalUpdateInfo::downloadPage(const QUrl& fallbackDownloadPage) const
{
    if (updateURL && updateURL->scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0
        && !updateURL->host().isEmpty())
        return *updateURL;
    return fallbackDownloadPage;
}

}  // namespace venkal
