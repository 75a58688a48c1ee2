#include "connectors/configuration/studio_connection_models.h"

#include "account/admission/broker/admission_clock.h"
#include "app/localization/interface_language.h"
#include "connector-errors/connector_failure.h"

#include <QSet>

#include <array>

namespace venkal {

namespace {

using StudioHealth = StudioConnectionHealth;
using StudioFailure = StudioConnectionTestFailure;

// Whether a connector of the kind keeps a stored proof of a check (its validation time).
bool keepsStoredProof(const VoiceWorkflowConnectorConfig& connector)
{
    switch (connector.kind) {
    case VoiceWorkflowConnectorKind::todoistAPI:
    case VoiceWorkflowConnectorKind::notionAPI:
    case VoiceWorkflowConnectorKind::remoteMCP:
        return true;
    case VoiceWorkflowConnectorKind::flomoMCP:
        return !connector.connectedAppTransport || *connector.connectedAppTransport == ConnectedAppTransportKind::mcp;
    default:
        return false;
    }
}

StudioFailure classifiedHTTPStatus(std::optional<int> status)
{
    if (status == 401)
        return StudioFailure::credentials;
    if (status == 403)
        return StudioFailure::permission;
    return StudioFailure::retry;
}

using TextRow = std::array<const char*, 8>;

// In the order of the keys; each row in the order of the interface languages (english,
// spanish, german, french, portuguese, chinese, japanese, korean).
const std::array<TextRow, 46> studioTexts { {
    { "App Connections", "Conexiones de apps", "App-Verbindungen", "Connexions aux apps", "Conexões de apps", "App 连接", "App 接続", "앱 연결" },
    { "Apps", "Apps", "Apps", "Apps", "Apps", "App", "アプリ", "앱" },
    { "Intent Preferences", "Preferencias de intención", "Absichtseinstellungen", "Préférences d’intention", "Preferências de intenção",
        "意图偏好", "インテントの設定", "의도 기본 설정" },
    { "Search apps", "Buscar apps", "Apps suchen", "Rechercher des apps", "Buscar apps", "搜索 App", "アプリを検索", "앱 검색" },
    { "All", "Todas", "Alle", "Toutes", "Todos", "全部", "すべて", "전체" },
    { "Notes", "Notas", "Notizen", "Notes", "Notas", "笔记", "メモ", "메모" },
    { "Tasks", "Tareas", "Aufgaben", "Tâches", "Tarefas", "任务", "タスク", "작업" },
    { "Calendar", "Calendario", "Kalender", "Calendrier", "Calendário", "日历", "カレンダー", "캘린더" },
    { "Drafts", "Borradores", "Entwürfe", "Brouillons", "Rascunhos", "草稿", "下書き", "임시 보관" },
    { "Advanced", "Avanzado", "Erweitert", "Avancé", "Avançado", "高级", "詳細", "고급" },
    { "Not connected", "Sin conectar", "Nicht verbunden", "Non connectée", "Não conectado", "未连接", "未接続", "연결 안 됨" },
    { "Configured", "Configurada", "Eingerichtet", "Configurée", "Configurado", "已配置", "設定済み", "구성됨" },
    { "Connected", "Conectada", "Verbunden", "Connectée", "Conectado", "已连接", "接続済み", "연결됨" },
    { "Disabled", "Desactivada", "Deaktiviert", "Désactivée", "Desativado", "已停用", "無効", "비활성화됨" },
    { "Check connection", "Revisar conexión", "Verbindung prüfen", "Vérifier la connexion", "Verificar conexão", "检查连接", "接続を確認",
        "연결 확인" },
    { "No apps found", "No se encontraron apps", "Keine Apps gefunden", "Aucune app trouvée", "Nenhum app encontrado", "未找到 App",
        "アプリが見つかりません", "앱을 찾을 수 없음" },
    { "Close", "Cerrar", "Schließen", "Fermer", "Fechar", "关闭", "閉じる", "닫기" },
    { "Save", "Guardar", "Sichern", "Enregistrer", "Salvar", "保存", "保存", "저장" },
    { "Discard", "Descartar", "Verwerfen", "Abandonner", "Descartar", "放弃更改", "破棄", "변경 취소" },
    { "Cancel", "Cancelar", "Abbrechen", "Annuler", "Cancelar", "取消", "キャンセル", "취소" },
    { "Save changes?", "¿Guardar cambios?", "Änderungen speichern?", "Enregistrer les modifications ?", "Salvar alterações?", "保存更改？",
        "変更を保存しますか？", "변경 사항을 저장할까요?" },
    { "Disconnect", "Desconectar", "Trennen", "Déconnecter", "Desconectar", "断开连接", "接続を解除", "연결 해제" },
    { "Choose another destination for preferences using this connection.",
        "Elige otro destino para las preferencias que usan esta conexión.",
        "Wähle für Einstellungen, die diese Verbindung nutzen, ein anderes Ziel.",
        "Choisissez une autre destination pour les préférences qui utilisent cette connexion.",
        "Escolha outro destino para as preferências que usam esta conexão.", "请为使用此连接的偏好选择其他保存位置。",
        "この接続を使う設定には別の保存先を選んでください。", "이 연결을 사용하는 기본 설정에 다른 저장 위치를 선택하세요." },
    { "Connect", "Conectar", "Verbinden", "Connecter", "Conectar", "连接", "接続", "연결" },
    { "Test connection", "Probar conexión", "Verbindung testen", "Tester la connexion", "Testar conexão", "测试连接", "接続をテスト",
        "연결 테스트" },
    { "Testing…", "Probando…", "Wird getestet…", "Test en cours…", "Testando…", "正在测试…", "テスト中…", "테스트 중…" },
    { "Check app access permissions.", "Revisa los permisos de acceso de la app.", "Prüfe die Zugriffsrechte der App.",
        "Vérifiez les autorisations d’accès de l’app.", "Verifique as permissões de acesso do app.", "请检查 App 访问权限。",
        "アプリのアクセス権を確認してください。", "앱 접근 권한을 확인하세요." },
    { "Check your token and try again.", "Revisa tu token e inténtalo de nuevo.", "Prüfe dein Token und versuche es erneut.",
        "Vérifiez votre jeton puis réessayez.", "Verifique seu token e tente novamente.", "请检查 Token 后重试。",
        "トークンを確認して再試行してください。", "토큰을 확인한 뒤 다시 시도하세요." },
    { "Check the selected account or destination.", "Revisa la cuenta o el destino seleccionados.",
        "Prüfe das gewählte Konto oder Ziel.", "Vérifiez le compte ou la destination choisis.", "Verifique a conta ou o destino selecionados.",
        "请检查所选账户或保存位置。", "選択したアカウントまたは保存先を確認してください。", "선택한 계정 또는 저장 위치를 확인하세요." },
    { "Check your connection settings.", "Revisa la configuración de la conexión.", "Prüfe die Verbindungseinstellungen.",
        "Vérifiez les réglages de connexion.", "Verifique as configurações da conexão.", "请检查连接配置。", "接続設定を確認してください。",
        "연결 설정을 확인하세요." },
    { "Install the app, then try again.", "Instala la app e inténtalo de nuevo.", "Installiere die App und versuche es erneut.",
        "Installez l’app puis réessayez.", "Instale o app e tente novamente.", "请安装 App 后重试。", "アプリをインストールしてから再試行してください。",
        "앱을 설치한 뒤 다시 시도하세요." },
    { "Check your network and try again.", "Revisa tu red e inténtalo de nuevo.", "Prüfe dein Netzwerk und versuche es erneut.",
        "Vérifiez votre réseau puis réessayez.", "Verifique sua rede e tente novamente.", "请检查网络后重试。",
        "ネットワークを確認して再試行してください。", "네트워크를 확인한 뒤 다시 시도하세요." },
    { "Couldn’t connect. Try again.", "No se pudo conectar. Inténtalo de nuevo.", "Verbindung fehlgeschlagen. Erneut versuchen.",
        "Connexion impossible. Réessayez.", "Não foi possível conectar. Tente novamente.", "暂时无法连接，请重试。",
        "接続できませんでした。再試行してください。", "연결하지 못했습니다. 다시 시도하세요." },
    { "Default Inbox", "Bandeja predeterminada", "Standard-Eingang", "Boîte de réception par défaut", "Caixa de entrada padrão", "默认收集箱",
        "デフォルトの受信箱", "기본 수신함" },
    { "Not set", "Sin definir", "Nicht festgelegt", "Non défini", "Não definido", "未设置", "未設定", "설정 안 됨" },
    { "Manage access", "Gestionar acceso", "Zugriff verwalten", "Gérer l’accès", "Gerenciar acesso", "管理访问权限", "アクセスを管理", "접근 관리" },
    { "Loading…", "Cargando…", "Wird geladen…", "Chargement…", "Carregando…", "正在加载…", "読み込み中…", "불러오는 중…" },
    { "Choose Inbox", "Elegir bandeja", "Eingang wählen", "Choisir la boîte de réception", "Escolher caixa de entrada", "选择收集箱",
        "受信箱を選択", "수신함 선택" },
    { "Page", "Página", "Seite", "Page", "Página", "页面", "ページ", "페이지" },
    { "Database", "Base de datos", "Datenbank", "Base de données", "Banco de dados", "数据库", "データベース", "데이터베이스" },
    { "App found", "App encontrada", "App gefunden", "App trouvée", "App encontrado", "已找到 App", "アプリが見つかりました", "앱을 찾음" },
    { "Configuration valid", "Configuración válida", "Konfiguration gültig", "Configuration valide", "Configuração válida", "配置检查通过",
        "設定は有効です", "구성이 유효함" },
    { "Connection successful", "Conexión correcta", "Verbindung erfolgreich", "Connexion réussie", "Conexão bem-sucedida", "连接成功",
        "接続に成功しました", "연결 성공" },
    { "Save connection", "Guardar conexión", "Verbindung sichern", "Enregistrer la connexion", "Salvar conexão", "保存连接", "接続を保存",
        "연결 저장" },
    { "Saved", "Guardada", "Gesichert", "Enregistrée", "Salvo", "已保存", "保存しました", "저장됨" },
    { "Choose destination", "Elegir destino", "Ziel wählen", "Choisir la destination", "Escolher destino", "选择位置", "保存先を選択",
        "저장 위치 선택" },
} };

} // namespace

StudioConnectionHealth resolveStudioConnectionHealth(const QList<VoiceWorkflowConnectorConfig>& connectors)
{
    if (connectors.isEmpty())
        return StudioHealth::notConnected;
    for (const VoiceWorkflowConnectorConfig& connector : connectors) {
        if (connector.validationError && !connector.validationError->isEmpty())
            return StudioHealth::needsAttention;
    }
    const qsizetype enabled = std::count_if(
        connectors.begin(), connectors.end(), [](const VoiceWorkflowConnectorConfig& connector) { return connector.isEnabled; });
    if (enabled == 0)
        return StudioHealth::disabled;
    if (enabled < connectors.size())
        return StudioHealth::needsAttention;
    for (const VoiceWorkflowConnectorConfig& connector : connectors) {
        if (!connector.validatedAt || !keepsStoredProof(connector))
            return StudioHealth::configured;
    }
    return StudioHealth::tested;
}

StudioConnectionTestFailure classifyStudioConnectionTestFailure(const ConnectorFailure& failure)
{
    if (failure.as<ConnectorTimedOut>())
        return StudioFailure::network;
    if (const auto* mail = failure.as<AppleMailNativeError>()) {
        switch (mail->errorCase()) {
        case AppleMailNativeError::Case::permissionDenied:
            return StudioFailure::permission;
        case AppleMailNativeError::Case::noEnabledAccounts:
        case AppleMailNativeError::Case::ambiguousSender:
            return StudioFailure::destination;
        default:
            return StudioFailure::retry;
        }
    }
    if (const auto* error = failure.as<MCPClientManagerError>()) {
        using Case = MCPClientManagerError::Case;
        switch (error->errorCase()) {
        case Case::preflightFailure:
            return error->wrapped() ? classifyStudioConnectionTestFailure(*error->wrapped()) : StudioFailure::retry;
        case Case::missingCredential:
            return StudioFailure::credentials;
        case Case::invalidEndpoint:
        case Case::refusedBeforeWrite:
            return StudioFailure::configuration;
        case Case::httpError:
        case Case::connectorHTTPError:
            return classifiedHTTPStatus(error->status());
        case Case::localCalendarPermissionDenied:
        case Case::localRemindersPermissionDenied:
        case Case::localNotesAutomationDenied:
            return StudioFailure::permission;
        case Case::thingsNotInstalled:
            return StudioFailure::appMissing;
        case Case::notionParentRequired:
        case Case::notionNoWritableParent:
            return StudioFailure::destination;
        case Case::outcomeUnknownWithReference:
        case Case::invalidResponse:
        case Case::appDidNotAnswer:
        case Case::sentRequestUnanswered:
        case Case::remoteMCPNoTools:
        case Case::unsupportedWorkflowCapability:
        case Case::missingConnector:
        case Case::calendarTimeMissingOrAmbiguous:
            return StudioFailure::retry;
        }
    }
    return StudioFailure::retry;
}

StudioConnectionHealth StudioConnectionTestEvidence::healthOf(
    const QList<VoiceWorkflowConnectorConfig>& connections, const QHash<QUuid, StudioConnectionTestEvidence>& evidence)
{
    if (connections.isEmpty())
        return StudioHealth::notConnected;
    int disabled = 0;
    int tested = 0;
    for (const VoiceWorkflowConnectorConfig& connector : connections) {
        const auto found = evidence.constFind(connector.id);
        const StudioHealth health = found != evidence.constEnd() && found->configuration == connector
            ? found->health
            : resolveStudioConnectionHealth({ connector });
        if (health == StudioHealth::needsAttention)
            return StudioHealth::needsAttention;
        disabled += health == StudioHealth::disabled;
        tested += health == StudioHealth::tested;
    }
    if (disabled == connections.size())
        return StudioHealth::disabled;
    if (disabled > 0)
        return StudioHealth::needsAttention;
    return tested == connections.size() ? StudioHealth::tested : StudioHealth::configured;
}

StudioConnectionSummary::StudioConnectionSummary(const QList<VoiceWorkflowConnectorConfig>& connectors)
{
    QSet<int> kinds;
    for (const VoiceWorkflowConnectorConfig& connector : connectors)
        kinds.insert(static_cast<int>(connector.kind));
    connectedAppCount = int(kinds.size());
}

StudioAppCategory studioAppCategory(VoiceWorkflowConnectorKind kind)
{
    switch (kind) {
    case VoiceWorkflowConnectorKind::flomoMCP:
    case VoiceWorkflowConnectorKind::obsidianVault:
    case VoiceWorkflowConnectorKind::appleNotes:
    case VoiceWorkflowConnectorKind::notionAPI:
        return StudioAppCategory::notes;
    case VoiceWorkflowConnectorKind::appleReminders:
    case VoiceWorkflowConnectorKind::todoistAPI:
    case VoiceWorkflowConnectorKind::thingsURLScheme:
        return StudioAppCategory::tasks;
    case VoiceWorkflowConnectorKind::appleCalendar:
    case VoiceWorkflowConnectorKind::googleCalendarAPI:
        return StudioAppCategory::calendar;
    case VoiceWorkflowConnectorKind::appleMail:
    case VoiceWorkflowConnectorKind::gmailAPI:
        return StudioAppCategory::drafts;
    case VoiceWorkflowConnectorKind::remoteMCP:
        return StudioAppCategory::advanced;
    }
    return StudioAppCategory::advanced;
}

QString StudioConnectionCopy::text(Key key, InterfaceLanguage language)
{
    return interface_language::textInRow(language, studioTexts[static_cast<std::size_t>(key)]);
}

StudioConnectionCopy::Key StudioConnectionCopy::key(StudioConnectionHealth health)
{
    // Every health value has the key of its name.
    return *fromRawValue<Key>(rawValue(health));
}

StudioConnectionCopy::Key StudioConnectionCopy::key(StudioAppCategory category)
{
    return *fromRawValue<Key>(rawValue(category));
}

StudioConnectionCopy::Key StudioConnectionCopy::checkResult(
    const VoiceWorkflowConnectorConfig& connector, std::optional<StudioConnectionTestFailure> failure)
{
    if (failure) {
        switch (*failure) {
        case StudioFailure::permission:
            return Key::checkPermissions;
        case StudioFailure::credentials:
            return Key::checkCredentials;
        case StudioFailure::destination:
            return Key::checkDestination;
        case StudioFailure::configuration:
            return Key::checkSettings;
        case StudioFailure::appMissing:
            return Key::installApp;
        case StudioFailure::network:
            return Key::checkNetwork;
        case StudioFailure::retry:
            return Key::testFailed;
        }
    }
    if (connector.kind == VoiceWorkflowConnectorKind::flomoMCP && connector.connectedAppTransport == ConnectedAppTransportKind::webhook)
        return Key::webhookChecked;
    if (connector.kind == VoiceWorkflowConnectorKind::thingsURLScheme)
        return Key::appFound;
    return Key::accessChecked;
}

double StudioConnectionTestPresentation::now(const std::shared_ptr<AdmissionClock>& clock)
{
    return (clock ? clock : AdmissionClock::system())->continuousNow();
}

QCoro::Task<bool> StudioConnectionTestPresentation::waitForResult(
    double since, CancellationToken cancellation, std::shared_ptr<AdmissionClock> clock)
{
    if (cancellation.isCancelled())
        co_return false;
    const std::shared_ptr<AdmissionClock> source = clock ? clock : AdmissionClock::system();
    auto sleeping = admissionSleepUntil(source, since + minimumVisibleSeconds, cancellation);
    const bool slept = co_await std::move(sleeping);
    co_return slept && !cancellation.isCancelled();
}

} // namespace venkal
