#include "app/settings/ai_config.h"

#include <QHashFunctions>
#include <QStringDecoder>
#include <QUrl>

#include <cctype>

namespace venkal {

namespace {

// The text with its percent-encoding removed, or nothing when the encoding is invalid
// (a "%" without two hex digits, or bytes that are not UTF-8).
std::optional<QString> removingPercentEncoding(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (bytes[i] != '%')
            continue;
        if (i + 2 >= bytes.size() || !std::isxdigit(static_cast<unsigned char>(bytes[i + 1]))
            || !std::isxdigit(static_cast<unsigned char>(bytes[i + 2])))
            return std::nullopt;
        i += 2;
    }
    const QByteArray decoded = QByteArray::fromPercentEncoding(bytes);
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString result = decoder(decoded);
    if (decoder.hasError())
        return std::nullopt;
    return result;
}

} // namespace

std::optional<QString> AIConfig::inferDeploymentName(const QString& url)
{
    static const QString marker = QStringLiteral("/deployments/");
    const qsizetype found = url.indexOf(marker, 0, Qt::CaseInsensitive);
    if (found < 0)
        return std::nullopt;
    const QStringList pieces = url.mid(found + marker.size()).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (pieces.isEmpty())
        return std::nullopt;
    return removingPercentEncoding(pieces.first()).value_or(pieces.first());
}

std::optional<QString> AIConfig::inferAPIVersion(const QString& url)
{
    const QUrl parsed(url, QUrl::StrictMode);
    if (url.isEmpty() || !parsed.isValid() || !parsed.hasQuery())
        return std::nullopt;
    const QString query = parsed.query(QUrl::FullyEncoded);
    for (const QString& item : query.split(QLatin1Char('&'))) {
        const qsizetype equals = item.indexOf(QLatin1Char('='));
        const QString rawName = equals < 0 ? item : item.left(equals);
        const QString name = removingPercentEncoding(rawName).value_or(rawName);
        if (name != QLatin1String("api-version"))
            continue;
        if (equals < 0)
            return std::nullopt;
        const QString rawValue = item.mid(equals + 1);
        return removingPercentEncoding(rawValue).value_or(rawValue);
    }
    return std::nullopt;
}

JsonResult<AIConfig> AIConfig::decode(const QJsonObject& object, const QString& path)
{
    AIConfig config;
    auto readText = [&](const char* key, QString& into) -> std::optional<JsonDecodingError> {
        const QString name = QLatin1String(key);
        if (const auto value = json::presentValue(object, name)) {
            auto text = json::readString(*value, json::joinPath(path, name));
            if (!text)
                return text.error();
            into = text.value();
            return std::nullopt;
        }
        return std::nullopt;
    };

    config.endpoint.clear();
    if (auto error = readText("endpoint", config.endpoint))
        return Unexpected { *error };
    if (auto error = readText("apiKey", config.apiKey))
        return Unexpected { *error };
    if (auto error = readText("language", config.language))
        return Unexpected { *error };
    if (const auto value = json::presentValue(object, QStringLiteral("timeoutSeconds"))) {
        VENKAL_JSON_TRY(seconds, json::readDouble(*value, json::joinPath(path, QStringLiteral("timeoutSeconds"))));
        config.timeoutSeconds = seconds;
    }

    if (json::presentValue(object, QStringLiteral("deploymentName"))) {
        if (auto error = readText("deploymentName", config.deploymentName))
            return Unexpected { *error };
    } else {
        config.deploymentName = inferDeploymentName(config.endpoint).value_or(QStringLiteral("gpt-4o-mini-transcribe"));
    }
    if (json::presentValue(object, QStringLiteral("apiVersion"))) {
        if (auto error = readText("apiVersion", config.apiVersion))
            return Unexpected { *error };
    } else {
        config.apiVersion = inferAPIVersion(config.endpoint).value_or(QStringLiteral("2025-03-01-preview"));
    }
    return config;
}

OrderedJsonObject AIConfig::encode() const
{
    OrderedJsonObject object;
    object.insert(QStringLiteral("endpoint"), endpoint)
        .insert(QStringLiteral("apiKey"), apiKey)
        .insert(QStringLiteral("deploymentName"), deploymentName)
        .insert(QStringLiteral("apiVersion"), apiVersion)
        .insert(QStringLiteral("language"), language)
        .insert(QStringLiteral("timeoutSeconds"), timeoutSeconds);
    return object;
}

size_t qHash(const AIConfig& config, size_t seed)
{
    return qHashMulti(seed, config.endpoint, config.apiKey, config.deploymentName, config.apiVersion, config.language,
        config.timeoutSeconds);
}

} // namespace venkal
