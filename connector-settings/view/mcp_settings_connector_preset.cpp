#include "connector-settings/view/mcp_settings_connector_preset.h"

#include "app/localization/interface_language.h"
#include "app/localization/venkal_copy.h"
#include "voice-command-flow/copy/voice_command_preview_copy.h"

#include <QHashFunctions>

namespace venkal {

namespace {

using Preset = MCPSettingsConnectorPreset;
using Kind = VoiceWorkflowConnectorKind;
using PresetTextRow = std::array<const char*, 8>;

constexpr std::array<Preset, 10> listedPresets { Preset::appleNotes, Preset::appleReminders, Preset::appleCalendar,
    Preset::appleMail, Preset::things, Preset::flomo, Preset::notion, Preset::obsidian, Preset::todoist, Preset::customMCP };

constexpr std::array<const char*, 14> presetRawValues { "flomo", "obsidian", "appleNotes", "appleMail", "appleReminders",
    "appleCalendar", "todoist", "things", "notion", "gmail", "googleCalendar", "slack", "linear", "customMCP" };

QString presetText(InterfaceLanguage language, const PresetTextRow& row) { return interface_language::textInRow(language, row); }

// A remote server of the person's own: the words the rest of the application uses for "Custom".
constexpr PresetTextRow customTitleRow { "Custom", "Personalizada", "Eigene", "Personnalisée", "Personalizada", "自定义", "カスタム",
    "사용자 지정" };
constexpr PresetTextRow tokenMethodRow { "Token", "Token", "Token", "Token", "Token", "令牌", "トークン", "토큰" };
constexpr PresetTextRow folderMethodRow { "Folder", "Carpeta", "Ordner", "Dossier", "Pasta", "文件夹", "フォルダ", "폴더" };
constexpr PresetTextRow localMethodRow { "Local", "Local", "Lokal", "Local", "Local", "本机", "ローカル", "로컬" };
constexpr PresetTextRow advancedMCPMethodRow { "Advanced MCP", "MCP avanzado", "Advanced MCP", "MCP avancé", "MCP avançado",
    "高级 MCP", "高度な MCP", "고급 MCP" };

constexpr PresetTextRow flomoEndpointLabelRow { "Flomo webhook URL or MCP token", "URL webhook o token MCP de Flomo",
    "Flomo-Webhook-URL oder MCP-Token", "URL webhook ou token MCP Flomo", "URL de webhook ou token MCP do Flomo",
    "Flomo Webhook URL 或 MCP 令牌", "Flomo Webhook URL または MCP トークン", "Flomo Webhook URL 또는 MCP 토큰" };
constexpr PresetTextRow obsidianEndpointLabelRow { "Obsidian Vault folder", "Carpeta Vault de Obsidian", "Obsidian-Vault-Ordner",
    "Dossier Vault Obsidian", "Pasta Vault do Obsidian", "Obsidian Vault 文件夹", "Obsidian Vault フォルダ", "Obsidian Vault 폴더" };
constexpr PresetTextRow connectionEndpointLabelRow { "Connection", "Conexión", "Verbindung", "Connexion", "Conexão", "接入方式",
    "接続", "연결" };
constexpr PresetTextRow todoistEndpointLabelRow { "Todoist API token", "Token API de Todoist", "Todoist API-Token",
    "Token API Todoist", "Token API do Todoist", "Todoist API Token", "Todoist API Token", "Todoist API Token" };
constexpr PresetTextRow notionEndpointLabelRow { "Notion API token", "Token API de Notion", "Notion API-Token", "Token API Notion",
    "Token API do Notion", "Notion API Token", "Notion API Token", "Notion API Token" };

constexpr PresetTextRow flomoPlaceholderRow { "Paste an Incoming Webhook URL (recommended) or Max MCP token",
    "Pega la URL Incoming Webhook (recomendada) o el token MCP Max",
    "Incoming-Webhook-URL (empfohlen) oder Max-MCP-Token einfügen",
    "Collez l’URL Incoming Webhook (recommandée) ou le token MCP Max",
    "Cole a URL Incoming Webhook (recomendada) ou o token MCP Max", "粘贴 Incoming Webhook URL（推荐）或 Max MCP 令牌",
    "Incoming Webhook URL（推奨）または Max MCP トークンを貼り付け", "Incoming Webhook URL(권장) 또는 Max MCP 토큰 붙여넣기" };
constexpr PresetTextRow obsidianPlaceholderRow { "Choose an Obsidian vault folder", "Elige una carpeta Vault de Obsidian",
    "Obsidian-Vault-Ordner wählen", "Choisissez un dossier Vault Obsidian", "Escolha uma pasta Vault do Obsidian",
    "选择 Obsidian Vault 文件夹", "Obsidian Vault フォルダを選択", "Obsidian Vault 폴더 선택" };
constexpr PresetTextRow notesPlaceholderRow { "Uses Gnote on this desktop", "Usa Gnote en este escritorio",
    "Verwendet Gnote auf diesem Desktop", "Utilise Gnote sur ce bureau", "Usa o Gnote nesta área de trabalho",
    "使用本机 Gnote", "このデスクトップの Gnote を使用", "이 데스크톱의 Gnote 사용" };
constexpr PresetTextRow remindersPlaceholderRow { "Uses the desktop's task lists", "Usa las listas de tareas del escritorio",
    "Verwendet die Aufgabenlisten des Desktops", "Utilise les listes de tâches du bureau", "Usa as listas de tarefas da área de trabalho",
    "使用本机任务列表", "デスクトップのタスクリストを使用", "데스크톱 작업 목록 사용" };
constexpr PresetTextRow calendarPlaceholderRow { "Uses the desktop's calendars", "Usa los calendarios del escritorio",
    "Verwendet die Kalender des Desktops", "Utilise les calendriers du bureau", "Usa os calendários da área de trabalho",
    "使用本机日历", "デスクトップのカレンダーを使用", "데스크톱 캘린더 사용" };
constexpr PresetTextRow todoistPlaceholderRow { "Paste Todoist API token", "Pega el token API de Todoist",
    "Todoist API-Token einfügen", "Collez le token API Todoist", "Cole o token API do Todoist", "粘贴 Todoist API 令牌",
    "Todoist API トークンを貼り付け", "Todoist API 토큰 붙여넣기" };
constexpr PresetTextRow notionPlaceholderRow { "Paste Notion API token", "Pega el token API de Notion", "Notion API-Token einfügen",
    "Collez le token API Notion", "Cole o token API do Notion", "粘贴 Notion API 令牌", "Notion API トークンを貼り付け",
    "Notion API 토큰 붙여넣기" };
constexpr PresetTextRow gmailPlaceholderRow { "Authorize Google to create Gmail drafts",
    "Autoriza Google para crear borradores de Gmail", "Google autorisieren, um Gmail-Entwürfe zu erstellen",
    "Autorisez Google pour créer des brouillons Gmail", "Autorize o Google para criar rascunhos do Gmail",
    "授权 Google 后创建 Gmail 草稿", "Google を認可して Gmail の下書きを作成", "Google을 승인하여 Gmail 초안 만들기" };
constexpr PresetTextRow googleCalendarPlaceholderRow { "Authorize Google to create calendar events",
    "Autoriza Google para crear eventos de calendario", "Google autorisieren, um Kalendertermine zu erstellen",
    "Autorisez Google pour créer des événements d’agenda", "Autorize o Google para criar eventos de calendário",
    "授权 Google 后创建日历事件", "Google を認可してカレンダーの予定を作成", "Google을 승인하여 캘린더 일정 만들기" };

constexpr PresetTextRow openFlomoRow { "Open Flomo", "Abrir Flomo", "Flomo öffnen", "Ouvrir Flomo", "Abrir Flomo", "打开 Flomo",
    "Flomo を開く", "Flomo 열기" };
constexpr PresetTextRow openGuideRow { "Open guide", "Abrir guía", "Anleitung öffnen", "Ouvrir le guide", "Abrir guia", "打开说明",
    "ガイドを開く", "가이드 열기" };
constexpr PresetTextRow tokenGuideRow { "View token guide", "Ver guía de token", "Token-Anleitung öffnen",
    "Voir le guide du token", "Ver guia do token", "查看令牌获取方式", "トークンの手順を見る", "토큰 안내 보기" };
constexpr PresetTextRow urlSchemeRow { "View URL scheme", "Ver URL Scheme", "URL Scheme öffnen", "Voir l'URL Scheme",
    "Ver URL Scheme", "查看 URL Scheme", "URL Scheme を見る", "URL Scheme 보기" };
constexpr PresetTextRow googleDocsRow { "View Google OAuth docs", "Ver documentación de Google OAuth", "Google-OAuth-Doku öffnen",
    "Voir la doc Google OAuth", "Ver documentação Google OAuth", "查看 Google OAuth 文档", "Google OAuth ドキュメント",
    "Google OAuth 문서 보기" };
constexpr PresetTextRow setupDocsRow { "View setup docs", "Ver documentación", "Setup-Doku öffnen", "Voir la documentation",
    "Ver documentação", "查看官方接入文档", "公式接続ドキュメント", "공식 연동 문서 보기" };

constexpr PresetTextRow flomoHintRow { "Incoming Webhook is recommended and works without Max; a successful response is shown as "
                                       "submitted. Max members may use an MCP token for create-and-readback verification.",
    "Se recomienda Incoming Webhook y no requiere Max; el éxito se muestra como enviado. Los miembros Max pueden usar un token MCP "
    "con verificación por lectura.",
    "Incoming Webhook wird empfohlen und benötigt kein Max; Erfolg wird als übermittelt angezeigt. Max-Mitglieder können per "
    "MCP-Token mit Rückleseprüfung arbeiten.",
    "Incoming Webhook est recommandé et ne nécessite pas Max ; un succès est indiqué comme envoyé. Les membres Max peuvent "
    "utiliser un token MCP avec vérification par relecture.",
    "Incoming Webhook é recomendado e não exige Max; o sucesso aparece como enviado. Membros Max podem usar token MCP com "
    "verificação por releitura.",
    "推荐使用免费可用的 Incoming Webhook；成功响应会显示为“已提交”。Max 会员也可粘贴 MCP 令牌，Venkal 会创建并读回验证记录。",
    "Max 不要の Incoming Webhook を推奨します。成功時は送信済みと表示します。Max 会員は MCP トークンで作成後の読み戻し検証も利用できます。",
    "Max 없이 사용할 수 있는 Incoming Webhook을 권장합니다. 성공 응답은 제출됨으로 표시됩니다. Max 회원은 MCP 토큰으로 생성 후 읽기 "
    "검증을 사용할 수 있습니다." };
constexpr PresetTextRow obsidianHintRow { "Best practice: choose a local vault; Venkal creates new notes in the Venkal Inbox "
                                          "folder and never changes existing notes.",
    "Recomendado: elige un vault local; Venkal crea notas nuevas en la carpeta Venkal Inbox y nunca cambia las existentes.",
    "Empfehlung: Wähle einen lokalen Vault; Venkal legt neue Notizen im Ordner Venkal Inbox an und ändert nie bestehende Notizen.",
    "Conseil : choisissez un vault local ; Venkal crée les nouvelles notes dans le dossier Venkal Inbox et ne modifie jamais les "
    "notes existantes.",
    "Recomendado: escolha um vault local; o Venkal cria notas novas na pasta Venkal Inbox e nunca altera notas existentes.",
    "最佳实践：选择本地 Vault，Venkal 会在 Venkal Inbox 文件夹中新建笔记，不修改已有笔记。",
    "おすすめ：ローカルの Vault を選択してください。Venkal は Venkal Inbox フォルダに新しいノートを作成し、既存のノートは変更しません。",
    "권장: 로컬 Vault를 선택하세요. Venkal은 Venkal Inbox 폴더에 새 노트를 만들고 기존 노트는 바꾸지 않습니다." };
constexpr PresetTextRow notesHintRow { "Best practice: save once, then Venkal writes new notes into Gnote over its D-Bus "
                                       "interface. Creates notes only.",
    "Recomendado: guarda una vez y Venkal escribirá notas nuevas en Gnote por su interfaz D-Bus. Solo crea notas.",
    "Empfehlung: Einmal speichern, dann schreibt Venkal neue Notizen über die D-Bus-Schnittstelle in Gnote. Erstellt nur Notizen.",
    "Conseil : enregistrez une fois, puis Venkal écrit les nouvelles notes dans Gnote via son interface D-Bus. Crée uniquement "
    "des notes.",
    "Recomendado: salve uma vez e o Venkal grava notas novas no Gnote pela interface D-Bus. Só cria notas.",
    "最佳实践：点击保存后，Venkal 通过 D-Bus 在 Gnote 中新建笔记，只新建笔记。",
    "おすすめ：一度保存すると、Venkal は D-Bus 経由で Gnote に新しいノートを書き込みます。ノートの作成のみです。",
    "권장: 한 번 저장하면 Venkal이 D-Bus로 Gnote에 새 노트를 씁니다. 노트만 만듭니다." };
constexpr PresetTextRow remindersHintRow { "Best practice: use the desktop's task lists (Evolution Data Server); creates tasks only.",
    "Recomendado: usa las listas de tareas del escritorio (Evolution Data Server); solo crea tareas.",
    "Empfehlung: die Aufgabenlisten des Desktops (Evolution Data Server) verwenden; erstellt nur Aufgaben.",
    "Conseil : utilisez les listes de tâches du bureau (Evolution Data Server) ; crée uniquement des tâches.",
    "Recomendado: use as listas de tarefas da área de trabalho (Evolution Data Server); só cria tarefas.",
    "最佳实践：使用本机任务列表（Evolution Data Server），默认只创建任务。",
    "おすすめ：デスクトップのタスクリスト（Evolution Data Server）を使用します。タスクの作成のみです。",
    "권장: 데스크톱 작업 목록(Evolution Data Server)을 사용하며 작업만 만듭니다." };
constexpr PresetTextRow calendarHintRow { "Best practice: use the desktop's calendars (Evolution Data Server); events need clear "
                                          "times.",
    "Recomendado: usa los calendarios del escritorio (Evolution Data Server); los eventos necesitan horas claras.",
    "Empfehlung: die Kalender des Desktops (Evolution Data Server) verwenden; Termine brauchen eindeutige Zeiten.",
    "Conseil : utilisez les calendriers du bureau (Evolution Data Server) ; les événements demandent des heures précises.",
    "Recomendado: use os calendários da área de trabalho (Evolution Data Server); eventos precisam de horários claros.",
    "最佳实践：使用本机日历（Evolution Data Server），创建日程时优先要求明确时间。",
    "おすすめ：デスクトップのカレンダー（Evolution Data Server）を使用します。予定には明確な時刻が必要です。",
    "권장: 데스크톱 캘린더(Evolution Data Server)를 사용하며 일정에는 명확한 시간이 필요합니다." };
constexpr PresetTextRow todoistHintRow { "Best practice: OAuth; for now paste a personal API token to create tasks.",
    "Recomendado: OAuth; por ahora pega un token API personal para crear tareas.",
    "Empfehlung: OAuth; vorerst ein persönliches API-Token einfügen, um Aufgaben zu erstellen.",
    "Conseil : OAuth ; pour l’instant, collez un token API personnel pour créer des tâches.",
    "Recomendado: OAuth; por enquanto cole um token API pessoal para criar tarefas.",
    "最佳实践：OAuth；当前可粘贴个人 API 令牌创建任务。", "おすすめ：OAuth。現在は個人の API トークンを貼り付けてタスクを作成できます。",
    "권장: OAuth. 지금은 개인 API 토큰을 붙여넣어 작업을 만들 수 있습니다." };
constexpr PresetTextRow thingsHintRow { "Best practice: Things URL Scheme; Venkal opens Things to create a to-do.",
    "Recomendado: Things URL Scheme; Venkal abre Things para crear una tarea.",
    "Empfehlung: Things URL Scheme; Venkal öffnet Things, um ein To-do zu erstellen.",
    "Conseil : Things URL Scheme ; Venkal ouvre Things pour créer une tâche.",
    "Recomendado: Things URL Scheme; o Venkal abre o Things para criar uma tarefa.",
    "最佳实践：Things URL Scheme，Venkal 会打开 Things 创建待办。", "おすすめ：Things URL Scheme。Venkal が Things を開いて ToDo を作成します。",
    "권장: Things URL Scheme. Venkal이 Things를 열어 할 일을 만듭니다." };
constexpr PresetTextRow notionHintRow { "Best practice: paste a Notion API token; make sure it has access to the target page or "
                                        "database before writing.",
    "Recomendado: pega un token API de Notion; asegúrate de que tenga acceso a la página o base de datos de destino antes de "
    "escribir.",
    "Empfehlung: Notion API-Token einfügen; vor dem Schreiben sicherstellen, dass es Zugriff auf die Zielseite oder Datenbank hat.",
    "Conseil : collez un token API Notion ; vérifiez qu’il a accès à la page ou à la base cible avant d’écrire.",
    "Recomendado: cole um token API do Notion; confirme que ele tem acesso à página ou base de dados de destino antes de gravar.",
    "最佳实践：粘贴 Notion API 令牌；写入特定页面或数据库前，请确保令牌有对应权限。",
    "おすすめ：Notion API トークンを貼り付けます。書き込む前に、対象のページまたはデータベースへのアクセス権があることを確認してください。",
    "권장: Notion API 토큰을 붙여넣으세요. 쓰기 전에 대상 페이지나 데이터베이스에 접근 권한이 있는지 확인하세요." };
constexpr PresetTextRow gmailHintRow { "Best practice: direct Google OAuth. Creates Gmail drafts only; never auto-sends.",
    "Recomendado: Google OAuth directo. Solo crea borradores de Gmail; nunca envía automáticamente.",
    "Empfehlung: direktes Google OAuth. Erstellt nur Gmail-Entwürfe und sendet nie automatisch.",
    "Conseil : Google OAuth direct. Crée uniquement des brouillons Gmail ; n’envoie jamais automatiquement.",
    "Recomendado: Google OAuth direto. Só cria rascunhos do Gmail; nunca envia automaticamente.",
    "最佳实践：Google OAuth 直连，只创建 Gmail 草稿，不会自动发送。",
    "おすすめ：Google OAuth で直接接続。Gmail の下書きのみを作成し、自動送信はしません。",
    "권장: Google OAuth 직접 연결. Gmail 초안만 만들며 자동으로 보내지 않습니다." };
constexpr PresetTextRow googleCalendarHintRow { "Best practice: direct Google OAuth. Creates events with clear times; ambiguous "
                                                "times ask first.",
    "Recomendado: Google OAuth directo. Crea eventos con horas claras; las horas ambiguas se consultan antes.",
    "Empfehlung: direktes Google OAuth. Erstellt Termine mit eindeutigen Zeiten; bei unklaren Zeiten wird zuerst nachgefragt.",
    "Conseil : Google OAuth direct. Crée des événements aux heures précises ; une heure ambiguë est d’abord confirmée.",
    "Recomendado: Google OAuth direto. Cria eventos com horários claros; horários ambíguos são confirmados antes.",
    "最佳实践：Google OAuth 直连。时间明确时创建日程；时间不清楚会先确认。",
    "おすすめ：Google OAuth で直接接続。時刻が明確な予定を作成し、曖昧な時刻は先に確認します。",
    "권장: Google OAuth 직접 연결. 시간이 명확한 일정을 만들고, 모호한 시간은 먼저 확인합니다." };
constexpr PresetTextRow slackHintRow { "Best practice: Slack OAuth + confirmation before posting; for now paste a Slack MCP "
                                       "endpoint.",
    "Recomendado: Slack OAuth + confirmación antes de publicar; por ahora pega un endpoint MCP de Slack.",
    "Empfehlung: Slack OAuth + Bestätigung vor dem Senden; vorerst einen Slack-MCP-Endpunkt einfügen.",
    "Conseil : Slack OAuth + confirmation avant publication ; pour l’instant, collez un endpoint MCP Slack.",
    "Recomendado: Slack OAuth + confirmação antes de publicar; por enquanto cole um endpoint MCP do Slack.",
    "最佳实践：Slack OAuth + 草稿/确认后发送；当前可粘贴 Slack MCP 端点。",
    "おすすめ：Slack OAuth と投稿前の確認。現在は Slack MCP エンドポイントを貼り付けてください。",
    "권장: Slack OAuth + 게시 전 확인. 지금은 Slack MCP 엔드포인트를 붙여넣으세요." };
constexpr PresetTextRow linearHintRow { "Best practice: Linear OAuth/API to create issues; for now paste a Linear MCP endpoint.",
    "Recomendado: Linear OAuth/API para crear issues; por ahora pega un endpoint MCP de Linear.",
    "Empfehlung: Linear OAuth/API zum Erstellen von Issues; vorerst einen Linear-MCP-Endpunkt einfügen.",
    "Conseil : Linear OAuth/API pour créer des issues ; pour l’instant, collez un endpoint MCP Linear.",
    "Recomendado: Linear OAuth/API para criar issues; por enquanto cole um endpoint MCP do Linear.",
    "最佳实践：Linear OAuth/API 创建 Issue；当前可粘贴 Linear MCP 端点。",
    "おすすめ：Linear OAuth/API で Issue を作成。現在は Linear MCP エンドポイントを貼り付けてください。",
    "권장: Linear OAuth/API로 Issue 만들기. 지금은 Linear MCP 엔드포인트를 붙여넣으세요." };
constexpr PresetTextRow customHintRow { "Paste an MCP endpoint with tools/list and tools/call.",
    "Pega un endpoint MCP con tools/list y tools/call.", "MCP-Endpunkt mit tools/list und tools/call einfügen.",
    "Collez un endpoint MCP avec tools/list et tools/call.", "Cole um endpoint MCP com tools/list e tools/call.",
    "粘贴支持 tools/list 和 tools/call 的 MCP 端点。", "tools/list と tools/call に対応した MCP エンドポイントを貼り付けてください。",
    "tools/list 및 tools/call을 지원하는 MCP 엔드포인트를 붙여넣으세요." };

QString mailHint(InterfaceLanguage language)
{
    return VoiceCommandPreviewCopy::text(VoiceCommandPreviewCopy::Key::mailConnectionHint, language);
}

QUrl setupPage(const char* origin, const char* pathAndQuery)
{
    return QUrl(QString::fromLatin1(origin) + QString::fromLatin1(pathAndQuery));
}

} // namespace

namespace mcp_settings_preset {

const std::array<Preset, 10>& allCases() { return listedPresets; }

QString id(Preset preset) { return QString::fromLatin1(presetRawValues[static_cast<size_t>(preset)]); }

std::optional<Preset> fromRawValue(const QString& text)
{
    for (size_t index = 0; index < presetRawValues.size(); ++index) {
        if (text == QLatin1String(presetRawValues[index]))
            return static_cast<Preset>(index);
    }
    return std::nullopt;
}

VoiceWorkflowConnectorKind kind(Preset preset)
{
    switch (preset) {
    case Preset::flomo: return Kind::flomoMCP;
    case Preset::obsidian: return Kind::obsidianVault;
    case Preset::appleNotes: return Kind::appleNotes;
    case Preset::appleMail: return Kind::appleMail;
    case Preset::appleReminders: return Kind::appleReminders;
    case Preset::appleCalendar: return Kind::appleCalendar;
    case Preset::todoist: return Kind::todoistAPI;
    case Preset::things: return Kind::thingsURLScheme;
    case Preset::notion: return Kind::notionAPI;
    case Preset::gmail: return Kind::gmailAPI;
    case Preset::googleCalendar: return Kind::googleCalendarAPI;
    case Preset::slack:
    case Preset::linear:
    case Preset::customMCP: return Kind::remoteMCP;
    }
    return Kind::remoteMCP;
}

std::optional<QString> officialIconResourceName(Preset preset)
{
    static constexpr std::array<const char*, 14> names { "flomo", "obsidian", "apple_notes", "apple_mail", "apple_reminders",
        "apple_calendar", "todoist", "things", "notion", "gmail", "google_calendar", "slack", "linear", nullptr };
    const char* name = names[static_cast<size_t>(preset)];
    return name ? std::optional<QString>(QString::fromLatin1(name)) : std::nullopt;
}

QColor brandColor(Preset preset)
{
    static constexpr std::array<QRgb, 14> colours { 0x35D37D, 0x8B5CF6, 0xF6C343, 0x168BEB, 0xFF6B6B, 0xF04438, 0xE44332,
        0x2E8DFF, 0x111111, 0xEA4335, 0x4285F4, 0x4A154B, 0x5E6AD2, 0x7E92FF };
    return QColor::fromRgb(colours[static_cast<size_t>(preset)]);
}

std::optional<QUrl> setupURL(Preset preset)
{
    switch (preset) {
    case Preset::flomo: return setupPage(VENKAL_SETUP_PAGE_FLOMO_ORIGIN, "/mine?source=incoming_webhook");
    case Preset::todoist: return setupPage(VENKAL_SETUP_PAGE_TODOIST_ORIGIN, "/rest/v2/#authentication");
    case Preset::things: return setupPage(VENKAL_SETUP_PAGE_THINGS_ORIGIN, "/things/help/url-scheme/");
    case Preset::notion: return setupPage(VENKAL_SETUP_PAGE_NOTION_ORIGIN, "/guides/get-started/personal-access-tokens");
    case Preset::gmail: return setupPage(VENKAL_SETUP_PAGE_GOOGLE_ORIGIN, "/gmail/api/reference/rest/v1/users.drafts/create");
    case Preset::googleCalendar:
        return setupPage(VENKAL_SETUP_PAGE_GOOGLE_ORIGIN, "/workspace/calendar/api/v3/reference/events/insert");
    case Preset::slack: return setupPage(VENKAL_SETUP_PAGE_SLACK_ORIGIN, "/reference/methods/chat.postMessage");
    case Preset::linear: return setupPage(VENKAL_SETUP_PAGE_LINEAR_ORIGIN, "/developers/oauth-2-0-authentication");
    case Preset::obsidian:
    case Preset::appleNotes:
    case Preset::appleMail:
    case Preset::appleReminders:
    case Preset::appleCalendar:
    case Preset::customMCP: return std::nullopt;
    }
    return std::nullopt;
}

Preset presetForKind(VoiceWorkflowConnectorKind connectorKind)
{
    if (connectorKind == Kind::remoteMCP)
        return Preset::customMCP;
    for (Preset preset : listedPresets) {
        if (kind(preset) == connectorKind)
            return preset;
    }
    return Preset::customMCP;
}

QString title(Preset preset, InterfaceLanguage language)
{
    switch (preset) {
    // The desktop's own programs go by the names the rest of the application gives their
    // connectors, so a connector made here is named as one made from the home page.
    case Preset::appleNotes:
    case Preset::appleMail:
    case Preset::appleReminders:
    case Preset::appleCalendar: return voiceWorkflowTitle(kind(preset), language);
    case Preset::flomo: return QStringLiteral("Flomo");
    case Preset::obsidian: return QStringLiteral("Obsidian");
    case Preset::todoist: return QStringLiteral("Todoist");
    case Preset::things: return QStringLiteral("Things 3");
    case Preset::notion: return QStringLiteral("Notion");
    case Preset::gmail: return QStringLiteral("Gmail");
    case Preset::googleCalendar: return QStringLiteral("Google Calendar");
    case Preset::slack: return QStringLiteral("Slack");
    case Preset::linear: return QStringLiteral("Linear");
    case Preset::customMCP: return presetText(language, customTitleRow);
    }
    return {};
}

QString connectionMethodLabel(Preset preset, InterfaceLanguage language)
{
    switch (preset) {
    case Preset::flomo: return QStringLiteral("Webhook / MCP");
    case Preset::obsidian: return presetText(language, folderMethodRow);
    case Preset::appleNotes:
    case Preset::appleMail:
    case Preset::appleReminders:
    case Preset::appleCalendar:
    case Preset::things: return presetText(language, localMethodRow);
    case Preset::todoist:
    case Preset::notion: return presetText(language, tokenMethodRow);
    case Preset::gmail:
    case Preset::googleCalendar: return QStringLiteral("OAuth");
    case Preset::slack:
    case Preset::linear: return presetText(language, advancedMCPMethodRow);
    case Preset::customMCP: return QStringLiteral("MCP");
    }
    return {};
}

QString endpointLabel(Preset preset, InterfaceLanguage language)
{
    switch (preset) {
    case Preset::flomo: return presetText(language, flomoEndpointLabelRow);
    case Preset::obsidian: return presetText(language, obsidianEndpointLabelRow);
    case Preset::appleNotes:
    case Preset::appleMail:
    case Preset::appleReminders:
    case Preset::appleCalendar:
    case Preset::things: return presetText(language, connectionEndpointLabelRow);
    case Preset::todoist: return presetText(language, todoistEndpointLabelRow);
    case Preset::notion: return presetText(language, notionEndpointLabelRow);
    case Preset::gmail:
    case Preset::googleCalendar: return QStringLiteral("Google OAuth");
    case Preset::slack:
    case Preset::linear:
    case Preset::customMCP: return VenkalCopy(language).text(QStringLiteral("MCP 端点 URL"), QStringLiteral("MCP Endpoint URL"));
    }
    return {};
}

QString endpointPlaceholder(Preset preset, InterfaceLanguage language)
{
    switch (preset) {
    case Preset::flomo: return presetText(language, flomoPlaceholderRow);
    case Preset::obsidian: return presetText(language, obsidianPlaceholderRow);
    case Preset::appleNotes: return presetText(language, notesPlaceholderRow);
    case Preset::appleMail: return mailHint(language);
    case Preset::appleReminders: return presetText(language, remindersPlaceholderRow);
    case Preset::appleCalendar: return presetText(language, calendarPlaceholderRow);
    case Preset::todoist: return presetText(language, todoistPlaceholderRow);
    case Preset::things: return QStringLiteral("things:///add");
    case Preset::notion: return presetText(language, notionPlaceholderRow);
    case Preset::gmail: return presetText(language, gmailPlaceholderRow);
    case Preset::googleCalendar: return presetText(language, googleCalendarPlaceholderRow);
    case Preset::slack: return QStringLiteral("http://127.0.0.1:3050/mcp");
    case Preset::linear: return QStringLiteral("http://127.0.0.1:3060/mcp");
    case Preset::customMCP: return QStringLiteral("https://mcp.example.com/mcp");
    }
    return {};
}

QString setupButtonTitle(Preset preset, InterfaceLanguage language)
{
    switch (preset) {
    case Preset::flomo: return presetText(language, openFlomoRow);
    case Preset::obsidian:
    case Preset::appleNotes:
    case Preset::appleMail:
    case Preset::appleReminders:
    case Preset::appleCalendar:
    case Preset::customMCP: return presetText(language, openGuideRow);
    case Preset::todoist:
    case Preset::notion: return presetText(language, tokenGuideRow);
    case Preset::things: return presetText(language, urlSchemeRow);
    case Preset::gmail:
    case Preset::googleCalendar: return presetText(language, googleDocsRow);
    case Preset::slack:
    case Preset::linear: return presetText(language, setupDocsRow);
    }
    return {};
}

QString setupHint(Preset preset, InterfaceLanguage language)
{
    switch (preset) {
    case Preset::flomo: return presetText(language, flomoHintRow);
    case Preset::obsidian: return presetText(language, obsidianHintRow);
    case Preset::appleNotes: return presetText(language, notesHintRow);
    case Preset::appleMail: return mailHint(language);
    case Preset::appleReminders: return presetText(language, remindersHintRow);
    case Preset::appleCalendar: return presetText(language, calendarHintRow);
    case Preset::todoist: return presetText(language, todoistHintRow);
    case Preset::things: return presetText(language, thingsHintRow);
    case Preset::notion: return presetText(language, notionHintRow);
    case Preset::gmail: return presetText(language, gmailHintRow);
    case Preset::googleCalendar: return presetText(language, googleCalendarHintRow);
    case Preset::slack: return presetText(language, slackHintRow);
    case Preset::linear: return presetText(language, linearHintRow);
    case Preset::customMCP: return presetText(language, customHintRow);
    }
    return {};
}

bool isSecretBearing(Preset preset)
{
    switch (preset) {
    case Preset::flomo:
    case Preset::todoist:
    case Preset::notion:
    case Preset::gmail:
    case Preset::googleCalendar:
    case Preset::slack:
    case Preset::linear:
    case Preset::customMCP: return true;
    default: return false;
    }
}

bool isLocalApp(Preset preset)
{
    return preset == Preset::appleNotes || preset == Preset::appleMail || preset == Preset::appleReminders
        || preset == Preset::appleCalendar || preset == Preset::things;
}

} // namespace mcp_settings_preset

bool MCPSettingsConnectorDraft::operator==(const MCPSettingsConnectorDraft& other) const
{
    return connectorID == other.connectorID && wasPresent == other.wasPresent && isPresent == other.isPresent
        && displayName == other.displayName && endpointOrWebhook == other.endpointOrWebhook && bearerToken == other.bearerToken
        && transport == other.transport && autoDispatchPersonalCapture == other.autoDispatchPersonalCapture
        && isEnabled == other.isEnabled && notionInbox == other.notionInbox && createdAt == other.createdAt
        && validatedAt == other.validatedAt && validationError == other.validationError
        && lastKnownToolCount == other.lastKnownToolCount;
}

bool MCPSettingsConnectorDraft::connectionDetailsDiffer(const MCPSettingsConnectorDraft& other) const
{
    return displayName.trimmed() != other.displayName.trimmed() || endpointOrWebhook.trimmed() != other.endpointOrWebhook.trimmed()
        || bearerToken.trimmed() != other.bearerToken.trimmed() || transport != other.transport;
}

QString connectedAppTransportRawValue(ConnectedAppTransportKind transport)
{
    static constexpr std::array<const char*, 5> names { "native_api", "local_file", "webhook", "oauth_api", "mcp" };
    return QString::fromLatin1(names[static_cast<size_t>(transport)]);
}

bool MCPSettingsConnectorEditorKey::commitsBefore(const MCPSettingsConnectorEditorKey& a, const MCPSettingsConnectorEditorKey& b)
{
    const QString presetA = mcp_settings_preset::id(a.preset);
    const QString presetB = mcp_settings_preset::id(b.preset);
    if (presetA != presetB)
        return presetA < presetB;
    const QString transportA = a.flomoTransport ? connectedAppTransportRawValue(*a.flomoTransport) : QString();
    const QString transportB = b.flomoTransport ? connectedAppTransportRawValue(*b.flomoTransport) : QString();
    return transportA < transportB;
}

size_t qHash(const MCPSettingsConnectorEditorKey& key, size_t seed)
{
    QtPrivate::QHashCombine combine;
    seed = combine(seed, mcp_settings_preset::id(key.preset));
    seed = combine(seed, key.flomoTransport ? connectedAppTransportRawValue(*key.flomoTransport) : QStringLiteral("\x01none"));
    return seed;
}

FlomoAppConnectionPresentation::FlomoAppConnectionPresentation(const QList<VoiceWorkflowConnectorConfig>& connectors)
{
    for (const VoiceWorkflowConnectorConfig& connector : connectors) {
        if (connector.kind != VoiceWorkflowConnectorKind::flomoMCP)
            continue;
        isConnected = true;
        isEnabled = isEnabled || connector.isEnabled;
    }
}

} // namespace venkal
