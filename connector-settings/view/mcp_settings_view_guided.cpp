#include "app/localization/interface_language.h"
#include "connector-settings/view/mcp_settings_view_model.h"
#include "voice-command-flow/copy/voice_command_preview_copy.h"

#include <array>

namespace venkal {

namespace {

using GuidedTextRow = std::array<const char*, 8>;

// Rows in the languages' order (English, Spanish, German, French, Portuguese, Chinese, Japanese,
// Korean); "%1" stands for the provider's title.
constexpr GuidedTextRow guidedConnectTitleRow { "Connect %1", "Conectar %1", "%1 verbinden", "Connecter %1", "Conectar %1",
    "连接 %1", "%1 に接続", "%1 연결" };
constexpr GuidedTextRow guidedConnectedTitleRow { "%1 is connected", "%1 está conectado", "%1 ist verbunden", "%1 est connecté",
    "%1 está conectado", "%1 已连接", "%1 は接続済み", "%1 연결됨" };
constexpr GuidedTextRow guidedConnectedBadgeRow { "Connected", "Conectado", "Verbunden", "Connecté", "Conectado", "已连接", "接続済み",
    "연결됨" };
constexpr GuidedTextRow guidedSupportedBadgeRow { "Supported", "Compatible", "Unterstützt", "Pris en charge", "Suportado", "已支持",
    "対応済み", "지원됨" };
constexpr std::array<GuidedTextRow, 3> guidedStepRows { {
    { "Create token", "Crear token", "Token erstellen", "Créer un token", "Criar token", "创建 Token", "Token を作成", "Token 생성" },
    { "Authorize Inbox", "Autorizar Inbox", "Inbox autorisieren", "Autoriser Inbox", "Autorizar Inbox", "授权 Inbox", "Inbox を許可",
        "Inbox 승인" },
    { "Save & choose", "Guardar y elegir", "Speichern und wählen", "Enregistrer et choisir", "Salvar e escolher", "保存并选择",
        "保存して選択", "저장 후 선택" },
} };
constexpr GuidedTextRow guidedIntegrationsButtonRow { "Open %1 Integrations", "Abrir %1 Integrations", "%1-Integrations öffnen",
    "Ouvrir %1 Integrations", "Abrir Integrations do %1", "打开 %1 Integrations", "%1 Integrations を開く", "%1 Integrations 열기" };
constexpr GuidedTextRow guidedSetupSummaryRow {
    "After saving your token, authorize one page or database in Notion Connections, then return here and choose it as the Inbox. "
    "Every new item will be created there.",
    "Después de guardar el token, autoriza una página o base de datos en Notion Connections y vuelve aquí para elegirla como Inbox. "
    "Todo elemento nuevo se creará allí.",
    "Nach dem Speichern des Tokens autorisiere eine Seite oder Datenbank in Notion Connections und wähle sie hier als Inbox. Alle "
    "neuen Einträge werden dort erstellt.",
    "Après avoir enregistré votre token, autorisez une page ou base de données dans Notion Connections, puis revenez ici pour la "
    "choisir comme Inbox. Chaque nouvel élément y sera créé.",
    "Depois de salvar o token, autorize uma página ou banco de dados no Notion Connections e volte aqui para escolhê-lo como Inbox. "
    "Todo item novo será criado lá.",
    "保存令牌后，请在 Notion Connections 授权一个页面或数据库，并回到这里将它选为 Inbox。之后所有新内容都会固定创建在那里。",
    "トークンを保存したら、Notion Connections でページまたはデータベースを許可し、ここに戻って受信箱として選択してください。"
    "以後の新しい項目はすべてそこに作成されます。",
    "토큰을 저장한 뒤 Notion Connections에서 페이지나 데이터베이스 하나를 승인하고 여기로 돌아와 받은 편지함으로 선택하세요. 이후 새 "
    "항목은 모두 그 위치에 생성됩니다.",
};
constexpr GuidedTextRow guidedServiceSummaryRow {
    "Connected through an authorized MCP service. Vozudi Ridi creates only new content through this service; it never sends, "
    "edits, or deletes existing content.",
    "Conectado mediante un servicio MCP autorizado. Vozudi Ridi solo crea contenido nuevo mediante este servicio; nunca envía, "
    "edita ni elimina contenido existente.",
    "Über einen autorisierten MCP-Dienst verbunden. Vozudi Ridi erstellt über diesen Dienst nur neue Inhalte und sendet, "
    "bearbeitet oder löscht keine bestehenden Inhalte.",
    "Connecté via un service MCP autorisé. Vozudi Ridi crée uniquement du nouveau contenu par ce service ; il n’envoie, ne "
    "modifie ni ne supprime jamais le contenu existant.",
    "Ligado através de um serviço MCP autorizado. O Vozudi Ridi só cria conteúdo novo através deste serviço; nunca envia, edita "
    "nem elimina conteúdo existente.",
    "已通过授权的 MCP 服务连接。Vozudi Ridi 只会通过该服务新建内容，不会发送、修改或删除已有内容。",
    "認可済みの MCP サービス経由で接続しています。Vozudi Ridi はこのサービスで新しい内容だけを作成し、既存内容の送信・編集・削除は"
    "行いません。",
    "승인된 MCP 서비스로 연결되어 있습니다. Vozudi Ridi는 이 서비스를 통해 새 콘텐츠만 만들며 기존 콘텐츠를 전송, 수정 또는 삭제하지 "
    "않습니다.",
};
constexpr GuidedTextRow capabilityProfileNoticeRow {
    "Vozudi Ridi can't create items through a custom MCP connection yet.",
    "Vozudi Ridi aún no puede crear elementos con una conexión MCP personalizada.",
    "Vozudi Ridi kann über eine eigene MCP-Verbindung noch keine Einträge erstellen.",
    "Vozudi Ridi ne peut pas encore créer d’éléments via une connexion MCP personnalisée.",
    "O Vozudi Ridi ainda não pode criar itens por uma conexão MCP personalizada.",
    "Vozudi Ridi 暂不能通过自定义 MCP 连接创建内容。",
    "Vozudi Ridi はカスタム MCP 接続での作成にまだ対応していません。",
    "Vozudi Ridi는 아직 사용자 지정 MCP 연결로 항목을 만들 수 없습니다.",
};

} // namespace

bool MCPSettingsViewModel::showsGuidedProviderPanel() const
{
    return m_state.selectedPreset == Preset::notion && !m_inputs.recoveryFocus && presentation() != Presentation::studio;
}

bool MCPSettingsViewModel::guidedProviderIsConnected() const { return connector(m_state.selectedPreset).has_value(); }

QString MCPSettingsViewModel::guidedProviderTitle() const
{
    const QString title = mcp_settings_preset::title(m_state.selectedPreset, language());
    // Substituted once, so a title can never act as another placeholder.
    return interface_language::textInRow(language(), guidedProviderIsConnected() ? guidedConnectedTitleRow : guidedConnectTitleRow)
        .replace(QStringLiteral("%1"), title);
}

QString MCPSettingsViewModel::guidedProviderBadgeText() const
{
    return interface_language::textInRow(language(), guidedProviderIsConnected() ? guidedConnectedBadgeRow : guidedSupportedBadgeRow);
}

QString MCPSettingsViewModel::guidedProviderSummary() const
{
    return interface_language::textInRow(language(), guidedProviderIsConnected() ? guidedServiceSummaryRow : guidedSetupSummaryRow);
}

QStringList MCPSettingsViewModel::guidedProviderSteps() const
{
    QStringList steps;
    for (const GuidedTextRow& row : guidedStepRows)
        steps << interface_language::textInRow(language(), row);
    return steps;
}

QString MCPSettingsViewModel::guidedProviderIntegrationsButtonTitle() const
{
    return interface_language::textInRow(language(), guidedIntegrationsButtonRow)
        .replace(QStringLiteral("%1"), mcp_settings_preset::title(m_state.selectedPreset, language()));
}

QString MCPSettingsViewModel::guidedProviderConnectionsButtonTitle() const
{
    return localized(QStringLiteral("打开 Notion Connections"), QStringLiteral("Open Notion Connections"));
}

bool MCPSettingsViewModel::showsCapabilityProfilePanel() const
{
    return selectedKind() == VoiceWorkflowConnectorKind::remoteMCP && !m_inputs.recoveryFocus;
}

QString MCPSettingsViewModel::capabilityProfileNotice() const
{
    return interface_language::textInRow(language(), capabilityProfileNoticeRow);
}

bool MCPSettingsViewModel::notionInboxIsSet(const std::optional<VoiceWorkflowNotionInbox>& inbox)
{
    if (!inbox || inbox->id.isEmpty())
        return false;
    return inbox->type == QLatin1String("page_id") || inbox->type == QLatin1String("database_id")
        || inbox->type == QLatin1String("data_source_id");
}

bool MCPSettingsViewModel::notionInboxIsPage(const VoiceWorkflowNotionInbox& inbox) { return inbox.type == QLatin1String("page_id"); }

QString MCPSettingsViewModel::notionInboxEmptyText() const
{
    if (!m_inputs.recoveryFocus && presentation() != Presentation::studio)
        return localized(QStringLiteral("没有找到已授权的页面或数据库。请先在 Notion Connections 添加目标，然后重新读取。"),
            QStringLiteral("No authorized pages or databases found. Add the target in Notion Connections, then load again."));
    return VoiceCommandPreviewCopy::text(
        m_state.notionLookupFailed ? VoiceCommandPreviewCopy::Key::connectionFailed : VoiceCommandPreviewCopy::Key::noDestinations, language());
}

void MCPSettingsViewModel::chooseNotionInbox(const VoiceWorkflowConnectorConfig& connector, const VoiceWorkflowNotionInbox& inbox)
{
    if (isUnifiedSaveMode()) {
        m_state.editorNotionInbox = inbox;
        if (presentation() == Presentation::studio)
            m_state.studioStatus.reset();
        else if (presentation() == Presentation::embedded)
            setStatus(QStringLiteral("Inbox 已选择；点击「保存设置」完成保存。"), QStringLiteral("Inbox selected. Click Save settings to finish."));
    } else {
        m_operations.setNotionInbox(inbox, connector.id);
    }
    m_state.showsNotionInboxChoices = false;
    stateChanged();
}

} // namespace venkal
