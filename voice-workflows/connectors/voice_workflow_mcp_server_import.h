#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <optional>
#include <variant>

namespace venkal {

// One importable server of a pasted MCP client configuration. The bearer token stays in
// memory until the connector is saved with it as its keyring secret: it is never logged,
// reported or shown.
struct VoiceWorkflowMCPServerImportCandidate {
    QString name;
    QString endpointURLString;
    QString bearerToken;

    QString id() const { return name + QLatin1Char('|') + endpointURLString; }
    bool operator==(const VoiceWorkflowMCPServerImportCandidate&) const = default;
};

struct VoiceWorkflowMCPServerImportSkip {
    enum class Reason { invalidJSON, missingMCPServers, unsupportedStdio, missingURL, invalidEndpoint, malformedServer };
    QString name; // the server's key as written, or "mcpServers" for the whole text
    Reason reason = Reason::invalidJSON;

    static QString rawValue(Reason reason);
    QString id() const { return name + QLatin1Char('|') + rawValue(reason); }
    bool operator==(const VoiceWorkflowMCPServerImportSkip&) const = default;
};

struct VoiceWorkflowMCPServerImportResult {
    QList<VoiceWorkflowMCPServerImportCandidate> candidates;
    QList<VoiceWorkflowMCPServerImportSkip> skipped;

    bool operator==(const VoiceWorkflowMCPServerImportResult&) const = default;
};

// Reads a pasted MCP client configuration ({"mcpServers": {...}}): servers reached over HTTP
// whose address passes the endpoint screening become candidates, in the order of their names;
// every other server is skipped with its reason. Servers that run as a local process are
// never started: they are skipped as unsupported.
class VoiceWorkflowMCPServerImportParser {
public:
    VoiceWorkflowMCPServerImportParser() = delete;
    // The most pasted text (UTF-8 bytes) any connector paste takes in; more is refused unread.
    static constexpr qsizetype maximumTextBytes = 256 * 1024;
    // Text over the limit, text that is not one JSON object, or holds a lone surrogate or
    // nesting beyond the reader's limit, gives the one skipped row "mcpServers", invalidJSON.
    static VoiceWorkflowMCPServerImportResult parse(const QString& text);
    // "my_notion-server" gives "My Notion Server"; nothing left gives "Remote MCP".
    static QString friendlyServerName(const QString& key);
};

// What a single pasted value is, carried trimmed.
struct VoiceWorkflowSmartPasteSuggestion {
    enum class Kind { notionToken, remoteMCPEndpoint, obsidianVaultPath };
    Kind kind = Kind::notionToken;
    QString text;

    bool operator==(const VoiceWorkflowSmartPasteSuggestion&) const = default;
};

class VoiceWorkflowConnectorSmartPasteDetector {
public:
    // Whether a directory exists at exactly this path (symbolic links followed).
    using DirectoryExists = std::function<bool(const QString& path)>;

    VoiceWorkflowConnectorSmartPasteDetector() = delete;
    // A Notion integration token, a remote MCP endpoint (an allowed address with "mcp" in its
    // path), or an existing absolute folder, tried in that order; JSON belongs to the import.
    static std::optional<VoiceWorkflowSmartPasteSuggestion> suggestion(const QString& text, const DirectoryExists& directoryExists = {});
};

} // namespace venkal
