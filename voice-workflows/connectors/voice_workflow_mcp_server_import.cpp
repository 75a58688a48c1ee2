#include "voice-workflows/connectors/voice_workflow_mcp_server_import.h"

#include "app/storage/json_decoding.h"
#include "app/workflows/voice_workflow_connector_config.h"

#include <QCollator>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

#include <algorithm>

namespace venkal {

namespace {

using Skip = VoiceWorkflowMCPServerImportSkip;

std::optional<QString> trimmedString(const QJsonValue& value)
{
    if (!value.isString())
        return std::nullopt;
    const QString text = value.toString().trimmed();
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

QString bearerToken(const QJsonObject& server)
{
    const QJsonValue headers = server.value(QStringLiteral("headers"));
    if (!headers.isObject())
        return {};
    const QJsonObject map = headers.toObject();
    for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
        if (it.key().compare(QLatin1String("Authorization"), Qt::CaseInsensitive) != 0)
            continue;
        // Only this header counts, usable or not.
        const std::optional<QString> value = trimmedString(it.value());
        if (!value || !value->toLower().startsWith(QLatin1String("bearer ")))
            return {};
        return value->mid(7).trimmed();
    }
    return {};
}

std::optional<QUrl> readURL(const QString& text)
{
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty())
        return std::nullopt;
    return url;
}

VoiceWorkflowMCPServerImportResult whole(Skip::Reason reason)
{
    return { {}, { Skip { QStringLiteral("mcpServers"), reason } } };
}

} // namespace

QString VoiceWorkflowMCPServerImportSkip::rawValue(Reason reason)
{
    switch (reason) {
    case Reason::invalidJSON: return QStringLiteral("invalidJSON");
    case Reason::missingMCPServers: return QStringLiteral("missingMCPServers");
    case Reason::unsupportedStdio: return QStringLiteral("unsupportedStdio");
    case Reason::missingURL: return QStringLiteral("missingURL");
    case Reason::invalidEndpoint: return QStringLiteral("invalidEndpoint");
    case Reason::malformedServer: return QStringLiteral("malformedServer");
    }
    return {};
}

QString VoiceWorkflowMCPServerImportParser::friendlyServerName(const QString& key)
{
    QString spaced = key;
    spaced.replace(QLatin1Char('_'), QLatin1Char(' ')).replace(QLatin1Char('-'), QLatin1Char(' '));
    spaced = spaced.trimmed();
    if (spaced.isEmpty())
        return QStringLiteral("Remote MCP");
    QStringList words;
    for (const QString& piece : spaced.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QString lower = piece.toLower();
        const qsizetype first = lower.at(0).isHighSurrogate() && lower.size() > 1 ? 2 : 1;
        words.append(lower.left(first).toUpper() + lower.mid(first));
    }
    return words.join(QLatin1Char(' '));
}

VoiceWorkflowMCPServerImportResult VoiceWorkflowMCPServerImportParser::parse(const QString& text)
{
    // Pasted text from anywhere: a bounded size, Unicode only, and the reader's nesting limit.
    const QByteArray bytes = text.trimmed().toUtf8();
    if (bytes.size() > maximumTextBytes)
        return whole(Skip::Reason::invalidJSON);
    const JsonResult<QJsonObject> document = json::readUnicodeObjectDocument(bytes);
    if (!document)
        return whole(Skip::Reason::invalidJSON);
    const QJsonValue servers = document->value(QStringLiteral("mcpServers"));
    if (!servers.isObject())
        return whole(Skip::Reason::missingMCPServers);
    const QJsonObject byName = servers.toObject();
    QStringList names = byName.keys();
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::sort(names.begin(), names.end(), [&collator](const QString& a, const QString& b) { return collator.compare(a, b) < 0; });

    VoiceWorkflowMCPServerImportResult result;
    for (const QString& name : names) {
        const QJsonValue description = byName.value(name);
        if (!description.isObject()) {
            result.skipped.append(Skip { name, Skip::Reason::malformedServer });
            continue;
        }
        const QJsonObject server = description.toObject();
        if (const std::optional<QString> endpoint = trimmedString(server.value(QStringLiteral("url")))) {
            const std::optional<QUrl> url = readURL(*endpoint);
            if (url && VoiceWorkflowConnectorConfig::isAllowedRemoteEndpoint(*url))
                result.candidates.append({ friendlyServerName(name), *endpoint, bearerToken(server) });
            else
                result.skipped.append(Skip { name, Skip::Reason::invalidEndpoint });
            continue;
        }
        // A local process: never run from a pasted text.
        const bool stdio = server.contains(QStringLiteral("command")) || server.contains(QStringLiteral("args"));
        result.skipped.append(Skip { name, stdio ? Skip::Reason::unsupportedStdio : Skip::Reason::missingURL });
    }
    return result;
}

std::optional<VoiceWorkflowSmartPasteSuggestion> VoiceWorkflowConnectorSmartPasteDetector::suggestion(
    const QString& text, const DirectoryExists& directoryExists)
{
    using Kind = VoiceWorkflowSmartPasteSuggestion::Kind;
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char('{')) || trimmed.startsWith(QLatin1Char('[')))
        return std::nullopt;
    // Notion's internal integration tokens: the older "secret_" and the current "ntn_" form.
    if (trimmed.startsWith(QLatin1String("secret_")) || trimmed.startsWith(QLatin1String("ntn_")))
        return VoiceWorkflowSmartPasteSuggestion { Kind::notionToken, trimmed };
    if (const std::optional<QUrl> url = readURL(trimmed); url && VoiceWorkflowConnectorConfig::isAllowedRemoteEndpoint(*url)) {
        const QString path = url->path().toLower();
        const QStringList components = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
        if (components.contains(QLatin1String("mcp")) || path.contains(QLatin1String("/mcp/")))
            return VoiceWorkflowSmartPasteSuggestion { Kind::remoteMCPEndpoint, trimmed };
    }
    const DirectoryExists exists = directoryExists ? directoryExists : DirectoryExists([](const QString& path) { return QFileInfo(path).isDir(); });
    if (QDir::isAbsolutePath(trimmed) && trimmed.startsWith(QLatin1Char('/')) && exists(trimmed))
        return VoiceWorkflowSmartPasteSuggestion { Kind::obsidianVaultPath, trimmed };
    return std::nullopt;
}

} // namespace venkal
