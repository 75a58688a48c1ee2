// The settings view's fills from outside: the Notion parents the connector reaches, the
// clipboard (token, smart paste) and a pasted mcpServers configuration.

#include "connector-settings/view/mcp_settings_view_model.h"

#include "app/localization/interface_language.h"
#include "connector-settings/view/mcp_settings_connector_operations.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>

#include <array>

namespace venkal {

namespace {

using Preset = MCPSettingsConnectorPreset;
using SuggestionKind = VoiceWorkflowSmartPasteSuggestion::Kind;

constexpr std::array<const char*, 8> mcpSettingsFlomoWebhookFilledRow { "Filled the Flomo webhook URL.",
    "Se añadió la URL del webhook de Flomo.", "Flomo-Webhook-URL eingefügt.", "URL webhook Flomo renseignée.",
    "URL do webhook do Flomo preenchida.", "已填入 Flomo Webhook URL。", "Flomo Webhook URL を入力しました。",
    "Flomo Webhook URL을 입력했습니다." };

Preset mcpSettingsSuggestionPreset(SuggestionKind kind)
{
    switch (kind) {
    case SuggestionKind::notionToken: return Preset::notion;
    case SuggestionKind::remoteMCPEndpoint: return Preset::customMCP;
    case SuggestionKind::obsidianVaultPath: return Preset::obsidian;
    }
    return Preset::customMCP;
}

std::optional<QString> desktopClipboardText()
{
    const QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return std::nullopt;
    const QString text = clipboard->text(QClipboard::Clipboard);
    return text.isNull() ? std::nullopt : std::optional<QString>(text);
}

} // namespace

void MCPSettingsViewModel::setStatus(const QString& chinese, const QString& english)
{
    m_operations.setStatusMessage(localized(chinese, english));
    emit changed();
}

MCPSettingsViewModel::ClipboardText MCPSettingsViewModel::trimmedClipboardText() const
{
    const std::optional<QString> raw = m_inputs.clipboardText ? m_inputs.clipboardText() : desktopClipboardText();
    if (!raw)
        return {};
    // Counted before anything else reads it: a huge paste is never trimmed, parsed or kept.
    if (raw->size() > VoiceWorkflowMCPServerImportParser::maximumTextBytes
        || raw->toUtf8().size() > VoiceWorkflowMCPServerImportParser::maximumTextBytes)
        return ClipboardText { std::nullopt, true };
    const QString trimmed = raw->trimmed();
    if (trimmed.isEmpty())
        return {};
    return ClipboardText { trimmed, false };
}

QString MCPSettingsViewModel::clipboardRefusal(const ClipboardText& pasted) const
{
    if (pasted.tooLarge)
        return localized(QStringLiteral("剪贴板里的文本太长，无法在这里粘贴。请复制较短的文本后重试。"),
            QStringLiteral("The clipboard holds too much text to paste here. Copy a shorter text and try again."));
    return localized(QStringLiteral("剪贴板里没有可用文本。"), QStringLiteral("No usable text on the clipboard."));
}

bool MCPSettingsViewModel::startNotionInboxLookup(const VoiceWorkflowConnectorConfig& connector)
{
    if (m_state.isLoadingNotionInboxes)
        return false;
    if (m_inputs.recoveryRequest && !m_operations.isRecoveryCurrent(*m_inputs.recoveryRequest))
        return false;
    m_state.isLoadingNotionInboxes = true;
    m_state.notionLookupFailed = false;
    const QUuid generation = QUuid::createUuid();
    m_state.notionLookupGeneration = generation;
    const CancellationToken cancellation;
    m_state.notionLookupTask = cancellation;
    emit changed();
    QCoro::connect(runNotionInboxLookup(generation, connector, m_state.selectedPreset, currentEditorDraft(),
                       m_inputs.recoveryRequest, cancellation),
        this, [] {});
    return true;
}

QCoro::Task<void> MCPSettingsViewModel::runNotionInboxLookup(QUuid generation, VoiceWorkflowConnectorConfig lookedUp, Preset preset,
    Draft draft, std::optional<VozudiRidiConnectionRecoveryRequest> request, CancellationToken cancellation)
{
    QPointer<MCPSettingsViewModel> self(this);
    std::optional<QList<VoiceWorkflowNotionInbox>> answer;
    if (isUnifiedSaveMode()) {
        // A blank token asks for the stored one; an unread stored one is asked for the same way.
        const QString secret = mcp_settings_preset::isSecretBearing(preset) ? draft.bearerToken.trimmed() : QString();
        auto loading = m_operations.loadNotionInboxCandidates(lookedUp, secret, request, cancellation);
        answer = co_await std::move(loading);
    } else {
        auto loading = m_operations.loadNotionInboxCandidates(lookedUp.id, cancellation);
        answer = co_await std::move(loading);
    }
    if (!self)
        co_return;
    const std::optional<VoiceWorkflowConnectorConfig> shown = connector(m_state.selectedPreset);
    const bool stale = cancellation.isCancelled() || m_state.notionLookupGeneration != generation
        || m_state.selectedPreset != Preset::notion || !shown || shown->id != lookedUp.id
        || (request && !m_operations.isRecoveryCurrent(*request));
    if (stale) {
        if (m_state.notionLookupGeneration == generation) {
            m_state.isLoadingNotionInboxes = false;
            emit changed();
        }
        co_return;
    }
    m_state.notionLookupFailed = !answer.has_value();
    m_state.notionInboxCandidates = answer.value_or(QList<VoiceWorkflowNotionInbox> {});
    m_state.showsNotionInboxChoices = true;
    m_state.isLoadingNotionInboxes = false;
    emit changed();
}

QCoro::Task<void> MCPSettingsViewModel::applySmartPasteSuggestion(VoiceWorkflowSmartPasteSuggestion suggestion)
{
    if (!isUnifiedSaveMode()) {
        applySmartPasteSuggestionFields(suggestion);
        co_return;
    }
    const Preset preset = mcpSettingsSuggestionPreset(suggestion.kind);
    QPointer<MCPSettingsViewModel> self(this);
    auto switching = applyPreset(preset, false);
    co_await std::move(switching);
    if (!self || m_state.selectedPreset != preset || m_state.editorLoadedKey != EditorKey { preset, std::nullopt })
        co_return;
    applySmartPasteSuggestionFields(suggestion);
}

void MCPSettingsViewModel::applySmartPasteSuggestionFields(const VoiceWorkflowSmartPasteSuggestion& suggestion)
{
    m_state.selectedPreset = mcpSettingsSuggestionPreset(suggestion.kind);
    m_state.transport = VoiceWorkflowTransport::streamableHTTP;
    switch (suggestion.kind) {
    case SuggestionKind::notionToken:
        m_state.displayName = QStringLiteral("Notion");
        m_state.endpointOrWebhook.clear();
        m_state.bearerToken = suggestion.text;
        m_state.autoDispatchPersonalCapture = false;
        m_operations.setStatusMessage(localized(QStringLiteral("已识别为 Notion 令牌。"), QStringLiteral("Detected a Notion token.")));
        break;
    case SuggestionKind::remoteMCPEndpoint:
        m_state.displayName = QStringLiteral("Remote MCP");
        m_state.endpointOrWebhook = suggestion.text;
        m_state.bearerToken.clear();
        m_state.autoDispatchPersonalCapture = false;
        m_operations.setStatusMessage(localized(QStringLiteral("已识别为 MCP 端点。"), QStringLiteral("Detected an MCP endpoint.")));
        break;
    case SuggestionKind::obsidianVaultPath:
        m_state.displayName = QStringLiteral("Obsidian");
        m_state.endpointOrWebhook = suggestion.text;
        m_state.bearerToken.clear();
        m_state.autoDispatchPersonalCapture = true;
        m_operations.setStatusMessage(localized(QStringLiteral("已识别为 Obsidian Vault。"), QStringLiteral("Detected an Obsidian vault.")));
        break;
    }
    m_state.showsAdvancedMCPSettings = false;
    reactToChanges();
}

QCoro::Task<void> MCPSettingsViewModel::applyMCPServerImportCandidate(VoiceWorkflowMCPServerImportCandidate candidate)
{
    if (!isUnifiedSaveMode() || m_state.selectedPreset == Preset::customMCP) {
        applyMCPServerImportCandidateFields(candidate);
        co_return;
    }
    QPointer<MCPSettingsViewModel> self(this);
    auto switching = applyPreset(Preset::customMCP, false);
    co_await std::move(switching);
    if (!self || m_state.selectedPreset != Preset::customMCP
        || m_state.editorLoadedKey != EditorKey { Preset::customMCP, std::nullopt })
        co_return;
    applyMCPServerImportCandidateFields(candidate);
}

void MCPSettingsViewModel::applyMCPServerImportCandidateFields(const VoiceWorkflowMCPServerImportCandidate& candidate)
{
    m_state.selectedPreset = Preset::customMCP;
    m_state.displayName = candidate.name;
    m_state.endpointOrWebhook = candidate.endpointURLString;
    m_state.bearerToken = candidate.bearerToken;
    m_state.transport = VoiceWorkflowTransport::streamableHTTP;
    m_state.autoDispatchPersonalCapture = false;
    m_state.showsAdvancedMCPSettings = false;
    m_operations.setStatusMessage(
        localized(QStringLiteral("已填入 MCP Server。保存前请确认。"), QStringLiteral("MCP server filled. Review before saving.")));
    reactToChanges();
}

bool MCPSettingsViewModel::pasteBearerTokenFromClipboard()
{
    const ClipboardText pasted = trimmedClipboardText();
    if (!pasted.text) {
        m_operations.setStatusMessage(clipboardRefusal(pasted));
        emit changed();
        return false;
    }
    m_state.bearerToken = *pasted.text;
    if (m_state.selectedPreset == Preset::flomo && m_state.selectedFlomoTransport == ConnectedAppTransportKind::webhook)
        m_operations.setStatusMessage(interface_language::textInRow(language(), mcpSettingsFlomoWebhookFilledRow));
    else
        m_operations.setStatusMessage(localized(QStringLiteral("已从剪贴板填入令牌。"), QStringLiteral("Filled token from clipboard.")));
    reactToChanges();
    return true;
}

QCoro::Task<void> MCPSettingsViewModel::smartPasteFromClipboard()
{
    const ClipboardText pasted = trimmedClipboardText();
    if (!pasted.text) {
        m_operations.setStatusMessage(clipboardRefusal(pasted));
        emit changed();
        co_return;
    }
    const std::optional<VoiceWorkflowSmartPasteSuggestion> suggestion = VoiceWorkflowConnectorSmartPasteDetector::suggestion(*pasted.text);
    if (!suggestion) {
        setStatus(QStringLiteral("未识别出可自动填入的连接信息。"), QStringLiteral("No recognizable connector details found."));
        co_return;
    }
    auto applying = applySmartPasteSuggestion(*suggestion);
    co_await std::move(applying);
}

QCoro::Task<void> MCPSettingsViewModel::importMCPServersJSONFromClipboard()
{
    const ClipboardText pasted = trimmedClipboardText();
    if (pasted.tooLarge) {
        // Too much to read: the import's one row for text it cannot take, and nothing filled.
        m_state.mcpServerImportCandidates.clear();
        m_state.mcpServerImportSkipped = { VoiceWorkflowMCPServerImportSkip {
            QStringLiteral("mcpServers"), VoiceWorkflowMCPServerImportSkip::Reason::invalidJSON } };
        m_operations.setStatusMessage(clipboardRefusal(pasted));
        emit changed();
        co_return;
    }
    if (!pasted.text) {
        m_operations.setStatusMessage(clipboardRefusal(pasted));
        emit changed();
        co_return;
    }
    m_state.mcpServerImportText = *pasted.text;
    auto parsing = parseMCPServersImportText(true);
    co_await std::move(parsing);
}

QCoro::Task<void> MCPSettingsViewModel::parseMCPServersImportText(bool applySingleCandidate)
{
    const VoiceWorkflowMCPServerImportResult result = VoiceWorkflowMCPServerImportParser::parse(m_state.mcpServerImportText);
    m_state.mcpServerImportCandidates = result.candidates;
    m_state.mcpServerImportSkipped = result.skipped;
    if (applySingleCandidate && result.candidates.size() == 1) {
        // A fill at once is followed by this message; a fill after a preset switch says its own later.
        const bool fillsAtOnce = !isUnifiedSaveMode() || m_state.selectedPreset == Preset::customMCP;
        if (fillsAtOnce)
            applyMCPServerImportCandidateFields(result.candidates.front());
        setStatus(QStringLiteral("已识别 1 个 MCP Server，已填入表单；保存前请确认。"),
            QStringLiteral("Found 1 MCP server and filled the form. Review before saving."));
        if (!fillsAtOnce) {
            auto filling = applyMCPServerImportCandidate(result.candidates.front());
            co_await std::move(filling);
        }
        co_return;
    }
    if (!result.candidates.isEmpty())
        setStatus(QStringLiteral("已解析 MCP Server，请选择一个填入表单。"), QStringLiteral("Parsed MCP servers. Choose one to fill the form."));
    else
        setStatus(QStringLiteral("没有找到可导入的 HTTP MCP Server。"), QStringLiteral("No importable HTTP MCP servers found."));
}

void MCPSettingsViewModel::setMCPServerImportText(const QString& text)
{
    m_state.mcpServerImportText = text;
    emit changed();
}

QString MCPSettingsViewModel::mcpServerImportSkipMessage(const VoiceWorkflowMCPServerImportSkip& skip) const
{
    using Reason = VoiceWorkflowMCPServerImportSkip::Reason;
    QString reason;
    switch (skip.reason) {
    case Reason::invalidJSON: reason = localized(QStringLiteral("JSON 无法解析"), QStringLiteral("JSON could not be parsed")); break;
    case Reason::missingMCPServers:
        reason = localized(QStringLiteral("缺少 mcpServers 字段"), QStringLiteral("Missing mcpServers field"));
        break;
    case Reason::unsupportedStdio:
        reason = localized(QStringLiteral("跳过 stdio 配置；仅支持 HTTP 端点"),
            QStringLiteral("Skipped stdio config; only HTTP endpoints are supported"));
        break;
    case Reason::missingURL: reason = localized(QStringLiteral("缺少 url"), QStringLiteral("Missing url")); break;
    case Reason::invalidEndpoint: reason = localized(QStringLiteral("URL 不在允许范围内"), QStringLiteral("URL is not allowed")); break;
    case Reason::malformedServer:
        reason = localized(QStringLiteral("server 配置格式不正确"), QStringLiteral("Server config is malformed"));
        break;
    }
    // The server's key is outside text: shown as it is, as plain text, never interpreted.
    return skip.name + QStringLiteral(": ") + reason;
}

} // namespace venkal
