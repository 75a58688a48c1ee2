#include "connector-settings/mcp_settings_connector_form_model.h"

#include <QPointer>
#include <QUrl>
#include <QUuid>

#include <array>
#include <utility>

namespace venkal {

namespace {

using Kind = VoiceWorkflowConnectorKind;
using Row = std::array<const char*, 8>;

constexpr Row nameRow { "Name", "Nombre", "Name", "Nom", "Nome", "名称", "名前", "이름" };
constexpr Row remoteEndpointRow { "MCP Endpoint URL", "URL del endpoint MCP", "MCP-Endpunkt-URL", "URL du point de terminaison MCP",
    "URL do endpoint MCP", "MCP Endpoint URL", "MCP エンドポイント URL", "MCP 엔드포인트 URL" };
constexpr Row vaultRow { "Obsidian Vault folder", "Carpeta del vault de Obsidian", "Obsidian-Vault-Ordner",
    "Dossier du coffre Obsidian", "Pasta do cofre do Obsidian", "Obsidian Vault 文件夹", "Obsidian Vault フォルダ", "Obsidian Vault 폴더" };
constexpr Row vaultPlaceholderRow { "Choose an Obsidian vault folder", "Elige una carpeta de vault de Obsidian",
    "Obsidian-Vault-Ordner wählen", "Choisissez un dossier de coffre Obsidian", "Escolha uma pasta de cofre do Obsidian",
    "选择 Obsidian Vault 文件夹", "Obsidian Vault フォルダを選択", "Obsidian Vault 폴더 선택" };
constexpr Row bearerRow { "Bearer Token (optional)", "Token Bearer (opcional)", "Bearer-Token (optional)",
    "Jeton Bearer (facultatif)", "Token Bearer (opcional)", "Bearer Token（可选）", "Bearer トークン（任意）", "Bearer 토큰(선택)" };
constexpr Row bearerPlaceholderRow { "Add this if your MCP server requires auth", "Añádelo si tu servidor MCP requiere autenticación",
    "Angeben, wenn dein MCP-Server eine Anmeldung verlangt", "À renseigner si votre serveur MCP exige une authentification",
    "Adicione se o seu servidor MCP exigir autenticação", "如果 MCP Server 需要鉴权，填这里", "MCP サーバーが認証を必要とする場合に入力",
    "MCP 서버에 인증이 필요하면 입력하세요" };
constexpr Row todoistRow { "Todoist API token", "Token de API de Todoist", "Todoist-API-Token", "Jeton d’API Todoist",
    "Token de API do Todoist", "Todoist API Token", "Todoist API トークン", "Todoist API 토큰" };
constexpr Row todoistPlaceholderRow { "Paste Todoist API token", "Pega el token de API de Todoist", "Todoist-API-Token einfügen",
    "Collez le jeton d’API Todoist", "Cole o token de API do Todoist", "粘贴 Todoist API Token", "Todoist API トークンを貼り付け",
    "Todoist API 토큰 붙여넣기" };
constexpr Row notionRow { "Notion API token", "Token de API de Notion", "Notion-API-Token", "Jeton d’API Notion",
    "Token de API do Notion", "Notion API Token", "Notion API トークン", "Notion API 토큰" };
constexpr Row notionPlaceholderRow { "Paste Notion API token", "Pega el token de API de Notion", "Notion-API-Token einfügen",
    "Collez le jeton d’API Notion", "Cole o token de API do Notion", "粘贴 Notion API Token", "Notion API トークンを貼り付け",
    "Notion API 토큰 붙여넣기" };
constexpr Row pasteTokenRow { "Paste token", "Pegar token", "Token einfügen", "Coller le jeton", "Colar token", "从剪贴板填入 Token",
    "トークンを貼り付け", "토큰 붙여넣기" };
constexpr Row pasteEndpointRow { "Paste endpoint", "Pegar endpoint", "Endpunkt einfügen", "Coller le point de terminaison",
    "Colar endpoint", "从剪贴板填入 Endpoint", "エンドポイントを貼り付け", "엔드포인트 붙여넣기" };
constexpr Row pastePathRow { "Paste path", "Pegar ruta", "Pfad einfügen", "Coller le chemin", "Colar caminho", "从剪贴板填入路径",
    "パスを貼り付け", "경로 붙여넣기" };
constexpr Row noTextRow { "No usable text on the clipboard.", "No hay texto utilizable en el portapapeles.",
    "Kein verwendbarer Text in der Zwischenablage.", "Aucun texte utilisable dans le presse-papiers.",
    "Nenhum texto utilizável na área de transferência.", "剪贴板里没有可用文本。", "クリップボードに使えるテキストがありません。",
    "클립보드에 사용할 수 있는 텍스트가 없습니다." };
constexpr Row filledTokenRow { "Filled token from clipboard.", "Token rellenado desde el portapapeles.",
    "Token aus der Zwischenablage eingefügt.", "Jeton renseigné depuis le presse-papiers.", "Token preenchido da área de transferência.",
    "已从剪贴板填入 Token。", "クリップボードからトークンを入力しました。", "클립보드에서 토큰을 입력했습니다." };
constexpr Row filledEndpointRow { "Filled MCP endpoint from clipboard.", "Endpoint MCP rellenado desde el portapapeles.",
    "MCP-Endpunkt aus der Zwischenablage eingefügt.", "Point de terminaison MCP renseigné depuis le presse-papiers.",
    "Endpoint MCP preenchido da área de transferência.", "已从剪贴板填入 MCP Endpoint。", "クリップボードから MCP エンドポイントを入力しました。",
    "클립보드에서 MCP 엔드포인트를 입력했습니다." };
constexpr Row filledPathRow { "Filled path from clipboard.", "Ruta rellenada desde el portapapeles.",
    "Pfad aus der Zwischenablage eingefügt.", "Chemin renseigné depuis le presse-papiers.", "Caminho preenchido da área de transferência.",
    "已从剪贴板填入路径。", "クリップボードからパスを入力しました。", "클립보드에서 경로를 입력했습니다." };
constexpr Row saveRow { "Save", "Guardar", "Speichern", "Enregistrer", "Salvar", "保存", "保存", "저장" };
constexpr Row saveFailedRow { "The connection could not be saved.", "No se pudo guardar la conexión.",
    "Die Verbindung konnte nicht gespeichert werden.", "La connexion n’a pas pu être enregistrée.",
    "Não foi possível salvar a conexão.", "无法保存连接。", "接続を保存できませんでした。", "연결을 저장하지 못했습니다." };
constexpr Row endpointRefusedRow { "URL is not allowed", "URL no permitida", "URL nicht erlaubt", "URL non autorisée",
    "URL não permitida", "URL 不在允许范围内", "この URL は使用できません", "허용되지 않는 URL입니다" };

constexpr Row chooseVaultRow { "Choose vault", "Elegir vault", "Vault wählen", "Choisir le coffre", "Escolher cofre",
    "选择 Vault", "Vault を選択", "Vault 선택" };
constexpr Row chooserPromptRow { "Choose", "Elegir", "Wählen", "Choisir", "Escolher", "选择", "選択", "선택" };
constexpr Row vaultSelectedRow { "Obsidian vault selected.", "Vault de Obsidian seleccionado.", "Obsidian-Vault ausgewählt.",
    "Coffre Obsidian sélectionné.", "Cofre do Obsidian selecionado.", "已选择 Obsidian Vault。", "Obsidian Vault を選択しました。",
    "Obsidian Vault를 선택했습니다." };

// The example address a remote server's endpoint row shows; the same in every language.
constexpr const char* remoteEndpointExample = "https://example.com/mcp";
// A new remote server's name; the same in every language.
constexpr const char* remoteServerName = "Remote MCP";

bool usesToken(Kind kind) { return kind == Kind::todoistAPI || kind == Kind::notionAPI; }

} // namespace

bool MCPSettingsConnectorFormModel::edits(VoiceWorkflowConnectorKind kind)
{
    return kind == Kind::remoteMCP || usesToken(kind) || kind == Kind::obsidianVault || kind == Kind::thingsURLScheme;
}

MCPSettingsConnectorFormModel::MCPSettingsConnectorFormModel(VoiceWorkflowConnectorKind kind,
    std::optional<VoiceWorkflowConnectorConfig> saved, InterfaceLanguage language, bool hasRecoveryFocus, Commit commit,
    QObject* parent)
    : QObject(parent)
    , m_kind(kind)
    , m_saved(saved && saved->kind == kind ? std::move(saved) : std::nullopt)
    , m_language(language)
    , m_hasRecoveryFocus(hasRecoveryFocus)
    , m_commit(std::move(commit))
{
    // The saved connector's own fields; its secret stays in the keyring.
    if (m_saved) {
        m_displayName = m_saved->displayName;
        m_endpoint = m_saved->endpointURLString;
    }
}

bool MCPSettingsConnectorFormModel::showsNameRow() const { return !m_hasRecoveryFocus && edits(m_kind); }

QString MCPSettingsConnectorFormModel::nameTitle() const { return interface_language::textInRow(m_language, nameRow); }

QString MCPSettingsConnectorFormModel::namePlaceholder() const
{
    return m_kind == Kind::remoteMCP ? QString::fromLatin1(remoteServerName) : voiceWorkflowTitle(m_kind, m_language);
}

bool MCPSettingsConnectorFormModel::showsEndpointRow() const { return m_kind == Kind::remoteMCP || m_kind == Kind::obsidianVault; }

QString MCPSettingsConnectorFormModel::endpointTitle() const
{
    if (m_kind == Kind::remoteMCP)
        return interface_language::textInRow(m_language, remoteEndpointRow);
    if (m_kind == Kind::obsidianVault)
        return interface_language::textInRow(m_language, vaultRow);
    return {};
}

QString MCPSettingsConnectorFormModel::endpointPlaceholder() const
{
    if (m_kind == Kind::remoteMCP)
        return QString::fromLatin1(remoteEndpointExample);
    if (m_kind == Kind::obsidianVault)
        return interface_language::textInRow(m_language, vaultPlaceholderRow);
    return {};
}

QString MCPSettingsConnectorFormModel::pasteEndpointTitle() const
{
    if (m_kind == Kind::obsidianVault)
        return interface_language::textInRow(m_language, pastePathRow);
    return showsEndpointRow() ? interface_language::textInRow(m_language, pasteEndpointRow) : QString();
}

bool MCPSettingsConnectorFormModel::showsTokenRow() const { return m_kind == Kind::remoteMCP || usesToken(m_kind); }

QString MCPSettingsConnectorFormModel::tokenTitle() const
{
    switch (m_kind) {
    case Kind::remoteMCP:
        return interface_language::textInRow(m_language, bearerRow);
    case Kind::todoistAPI:
        return interface_language::textInRow(m_language, todoistRow);
    case Kind::notionAPI:
        return interface_language::textInRow(m_language, notionRow);
    default:
        return {};
    }
}

QString MCPSettingsConnectorFormModel::tokenPlaceholder() const
{
    switch (m_kind) {
    case Kind::remoteMCP:
        return interface_language::textInRow(m_language, bearerPlaceholderRow);
    case Kind::todoistAPI:
        return interface_language::textInRow(m_language, todoistPlaceholderRow);
    case Kind::notionAPI:
        return interface_language::textInRow(m_language, notionPlaceholderRow);
    default:
        return {};
    }
}

QString MCPSettingsConnectorFormModel::pasteTokenTitle() const
{
    return showsTokenRow() ? interface_language::textInRow(m_language, pasteTokenRow) : QString();
}

QString MCPSettingsConnectorFormModel::saveTitle() const { return interface_language::textInRow(m_language, saveRow); }

bool MCPSettingsConnectorFormModel::showsVaultChooser() const { return m_kind == Kind::obsidianVault; }

QString MCPSettingsConnectorFormModel::chooseVaultTitle() const
{
    return showsVaultChooser() ? interface_language::textInRow(m_language, chooseVaultRow) : QString();
}

QString MCPSettingsConnectorFormModel::vaultChooserPrompt() const { return interface_language::textInRow(m_language, chooserPromptRow); }

void MCPSettingsConnectorFormModel::beginChoosingVault()
{
    if (showsVaultChooser() && m_hooks.suspend)
        m_hooks.suspend();
}

void MCPSettingsConnectorFormModel::finishChoosingVault(const std::optional<QString>& path)
{
    if (!showsVaultChooser())
        return;
    // A recovery that moved on while the chooser was up gets nothing of it.
    const bool current = !m_hooks.isCurrent || m_hooks.isCurrent();
    if (current && path && !path->isEmpty() && !m_isSaving) {
        m_endpoint = *path;
        setStatus(interface_language::textInRow(m_language, vaultSelectedRow));
        emit changed();
    }
    if (m_hooks.resume)
        m_hooks.resume();
}

void MCPSettingsConnectorFormModel::setDisplayName(const QString& value)
{
    if (m_displayName == value)
        return;
    m_displayName = value;
    emit changed();
}

void MCPSettingsConnectorFormModel::setEndpoint(const QString& value)
{
    if (m_endpoint == value)
        return;
    m_endpoint = value;
    emit changed();
}

void MCPSettingsConnectorFormModel::setBearerToken(const QString& value)
{
    if (m_bearerToken == value)
        return;
    m_bearerToken = value;
    emit changed();
}

void MCPSettingsConnectorFormModel::pasteEndpoint(const std::optional<QString>& clipboardText)
{
    if (!showsEndpointRow() || m_isSaving)
        return;
    const QString text = clipboardText ? clipboardText->trimmed() : QString();
    if (text.isEmpty()) {
        setStatus(interface_language::textInRow(m_language, noTextRow));
        return;
    }
    m_endpoint = text;
    setStatus(interface_language::textInRow(m_language, m_kind == Kind::obsidianVault ? filledPathRow : filledEndpointRow));
    emit changed();
}

void MCPSettingsConnectorFormModel::pasteToken(const std::optional<QString>& clipboardText)
{
    if (!showsTokenRow() || m_isSaving)
        return;
    const QString text = clipboardText ? clipboardText->trimmed() : QString();
    if (text.isEmpty()) {
        setStatus(interface_language::textInRow(m_language, noTextRow));
        return;
    }
    // The token itself never reaches the status line.
    m_bearerToken = text;
    setStatus(interface_language::textInRow(m_language, filledTokenRow));
    emit changed();
}

bool MCPSettingsConnectorFormModel::canSave() const
{
    if (m_isSaving || !m_commit || !edits(m_kind))
        return false;
    if (showsEndpointRow() && m_endpoint.trimmed().isEmpty())
        return false;
    return !usesToken(m_kind) || !m_bearerToken.trimmed().isEmpty();
}

std::optional<VoiceWorkflowConnectorSettingsMutation> MCPSettingsConnectorFormModel::mutation(const QDateTime& now) const
{
    if (!edits(m_kind))
        return std::nullopt;
    const QString endpoint = m_endpoint.trimmed();
    const QString token = m_bearerToken.trimmed();
    if (showsEndpointRow() && endpoint.isEmpty())
        return std::nullopt;
    if (usesToken(m_kind) && token.isEmpty())
        return std::nullopt;
    if (m_kind == Kind::remoteMCP && !VoiceWorkflowConnectorConfig::isAllowedRemoteEndpoint(QUrl(endpoint)))
        return std::nullopt;

    VoiceWorkflowConnectorSettingsMutation mutation;
    if (m_saved) {
        mutation.connector = *m_saved;
    } else {
        mutation.connector.id = QUuid::createUuid();
        mutation.connector.kind = m_kind;
        mutation.connector.transport = VoiceWorkflowTransport::streamableHTTP;
        mutation.connector.createdAt = now;
    }
    const QString name = m_displayName.trimmed();
    mutation.connector.displayName = name.isEmpty() ? (m_saved ? m_saved->displayName : namePlaceholder()) : name;
    if (showsEndpointRow())
        mutation.connector.endpointURLString = endpoint;
    mutation.connector.isEnabled = true;
    mutation.connector.updatedAt = now;
    // A changed connection is tested again before it counts.
    mutation.connector.validatedAt.reset();
    mutation.connector.validationError.reset();
    if (!token.isEmpty())
        mutation.secret = token;
    mutation.requiresValidation = true;
    return mutation;
}

QCoro::Task<bool> MCPSettingsConnectorFormModel::save()
{
    if (!canSave())
        co_return false;
    const std::optional<VoiceWorkflowConnectorSettingsMutation> change = mutation();
    if (!change) {
        // What canSave lets through and the rules still refuse is the endpoint.
        setStatus(interface_language::textInRow(m_language, endpointRefusedRow));
        co_return false;
    }
    QPointer<MCPSettingsConnectorFormModel> self(this);
    m_isSaving = true;
    setStatus(QString());
    emit changed();
    auto committing = m_commit(*change);
    const bool committed = co_await std::move(committing);
    if (!self)
        co_return committed;
    m_isSaving = false;
    setStatus(committed ? QString() : interface_language::textInRow(m_language, saveFailedRow));
    emit changed();
    if (committed)
        emit saved();
    co_return committed;
}

void MCPSettingsConnectorFormModel::setStatus(const QString& status)
{
    if (m_status == status)
        return;
    m_status = status;
    emit changed();
}

} // namespace venkal
