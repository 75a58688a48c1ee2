#include "connector-errors/mcp_client_manager_error.h"

#include "connector-errors/connector_failure.h"

#include <QLocale>
#include <QRegularExpression>

#include <algorithm>
#include <utility>

namespace venkal {

namespace {

using Row = std::array<const char*, 8>;

QString inRow(InterfaceLanguage language, const Row& row)
{
    return interface_language::textInRow(language, row);
}

// The name goes in as written: a name holding "{0}" or "%1" stays as it is.
QString inRowNamed(InterfaceLanguage language, const Row& row, const QString& name)
{
    // Every place of the name, and only the row's: a name that holds "{0}" is not read again.
    return interface_language::textInRow(language, row).split(QStringLiteral("{0}")).join(name);
}

QString trimmedOrNone(const QString& text, std::optional<QString>& out)
{
    const QString trimmed = text.trimmed();
    if (!trimmed.isEmpty())
        out = trimmed;
    return trimmed;
}

const Row kInvalidResponse { "The connector returned an unreadable response. Check that app's connection settings.",
    "El conector devolvió una respuesta ilegible. Revisa la configuración de conexión de esa app.",
    "Der Connector hat eine unlesbare Antwort zurückgegeben. Prüfe die Verbindungseinstellungen dieser App.",
    "Le connecteur a renvoyé une réponse illisible. Vérifiez les paramètres de connexion de cette app.",
    "O conector retornou uma resposta ilegível. Verifique as configurações de conexão desse app.",
    "连接返回的数据无法识别，请检查该 App 的连接设置。",
    "接続先から読み取れない応答が返りました。そのアプリの接続設定を確認してください。",
    "연결에서 읽을 수 없는 응답이 돌아왔습니다. 해당 앱의 연결 설정을 확인하세요." };

QString httpMessage(int status, InterfaceLanguage language, std::optional<VoiceWorkflowConnectorKind> kind)
{
    using Kind = VoiceWorkflowConnectorKind;
    if (status == 400 && kind == Kind::notionAPI)
        return inRow(language,
            { "Reason: Notion rejected the write, usually because the target page/database is not authorized or lacks "
              "Insert Content.",
                "Motivo: Notion rechazó la escritura, normalmente porque el destino no está autorizado o falta Insert "
                "Content.",
                "Grund: Notion hat das Schreiben abgelehnt, meist weil das Ziel nicht autorisiert ist oder Insert "
                "Content fehlt.",
                "Cause : Notion a refusé l'écriture, souvent parce que la cible n'est pas autorisée ou manque Insert "
                "Content.",
                "Motivo: o Notion recusou a escrita, geralmente porque o destino não foi autorizado ou falta Insert "
                "Content.",
                "原因：Notion 拒绝写入，通常是目标页面/数据库未授权或缺少 Insert Content 权限。",
                "原因: Notion が書き込みを拒否しました。通常は対象ページ/DB の認可不足、または Insert Content 権限不足です。",
                "원인: Notion이 쓰기를 거부했습니다. 보통 대상 페이지/DB가 승인되지 않았거나 Insert Content 권한이 없기 "
                "때문입니다." });
    if ((status == 401 || status == 403) && kind == Kind::notionAPI)
        return inRow(language,
            { "The Notion token is invalid, expired, or missing Notion API capability. Copy a token with Notion API "
              "capability from the Notion Developer Portal.",
                "El token de Notion no es válido, caducó o no tiene capacidad de Notion API. Copia un token con Notion "
                "API capability desde el Developer Portal.",
                "Das Notion-Token ist ungültig, abgelaufen oder hat keine Notion-API-Berechtigung. Kopiere im Developer "
                "Portal ein Token mit Notion API Capability.",
                "Le token Notion est invalide, expiré ou sans capacité Notion API. Copiez un token avec la capacité "
                "Notion API depuis le Developer Portal.",
                "O token do Notion é inválido, expirou ou não tem capacidade Notion API. Copie um token com Notion API "
                "capability no Developer Portal.",
                "Notion Token 无效、已过期，或缺少 Notion API 权限。请在 Notion Developer Portal 重新复制带 Notion API "
                "capability 的 Token。",
                "Notion Token が無効、期限切れ、または Notion API 権限不足です。Notion Developer Portal で Notion API "
                "capability 付きの Token をコピーしてください。",
                "Notion 토큰이 잘못되었거나 만료되었거나 Notion API 권한이 없습니다. Notion Developer Portal에서 Notion "
                "API capability가 있는 토큰을 다시 복사하세요." });
    if ((status == 401 || status == 403) && kind == Kind::flomoMCP)
        return inRow(language,
            { "The Flomo MCP token is invalid, revoked, or lacks Max access. Create a new personal token in Flomo's MCP "
              "Connection settings.",
                "El token de Flomo MCP no es válido, fue revocado o no tiene acceso Max. Crea un token personal nuevo "
                "en los ajustes de conexión MCP de Flomo.",
                "Das Flomo-MCP-Token ist ungültig, widerrufen oder hat keinen Max-Zugriff. Erstelle in den "
                "MCP-Verbindungseinstellungen von Flomo ein neues persönliches Token.",
                "Le token Flomo MCP est invalide, révoqué ou sans accès Max. Créez un nouveau token personnel dans les "
                "réglages de connexion MCP de Flomo.",
                "O token do Flomo MCP é inválido, foi revogado ou não tem acesso Max. Crie um novo token pessoal nas "
                "configurações de conexão MCP do Flomo.",
                "Flomo MCP Token 无效、已撤销或缺少 Max 权限。请在 Flomo 的 MCP 连接设置中创建新的个人 Token。",
                "Flomo MCP Token が無効、失効、または Max 権限がありません。Flomo の MCP 接続設定で新しい個人 Token "
                "を作成してください。",
                "Flomo MCP Token이 잘못되었거나 취소되었거나 Max 권한이 없습니다. Flomo MCP 연결 설정에서 새 개인 "
                "Token을 만드세요." });
    if (status == 401 || status == 403)
        return inRow(language,
            { "Connector authentication failed. Update the token or check app permissions.",
                "Falló la autenticación del conector. Actualiza el token o revisa los permisos de la app.",
                "Die Connector-Authentifizierung ist fehlgeschlagen. Aktualisiere das Token oder prüfe die "
                "App-Berechtigungen.",
                "L'authentification du connecteur a échoué. Mettez à jour le token ou vérifiez les autorisations de "
                "l'app.",
                "A autenticação do conector falhou. Atualize o token ou verifique as permissões do app.",
                "连接认证失败，请更新 Token 或检查 App 权限。",
                "接続認証に失敗しました。トークンを更新するか、アプリ権限を確認してください。",
                "연결 인증에 실패했습니다. 토큰을 업데이트하거나 앱 권한을 확인하세요." });
    if (status == 404)
        return inRow(language,
            { "The connector endpoint was not found. Check the endpoint URL.",
                "No se encontró el endpoint del conector. Revisa la URL.",
                "Der Connector-Endpunkt wurde nicht gefunden. Prüfe die Endpoint-URL.",
                "L'endpoint du connecteur est introuvable. Vérifiez l'URL.",
                "O endpoint do conector não foi encontrado. Verifique a URL.", "连接地址没有找到，请检查端点。",
                "接続先エンドポイントが見つかりません。エンドポイントを確認してください。",
                "연결 엔드포인트를 찾을 수 없습니다. 엔드포인트 URL을 확인하세요." });
    if (status == 429)
        return inRow(language,
            { "The third-party app is rate limiting requests. Try again later.",
                "La app de terceros está limitando las solicitudes. Inténtalo más tarde.",
                "Die Drittanbieter-App begrenzt Anfragen vorübergehend. Versuche es später erneut.",
                "L'app tierce limite temporairement les requêtes. Réessayez plus tard.",
                "O app de terceiros está limitando solicitações. Tente novamente mais tarde.",
                "第三方 App 暂时限流，请稍后再试。", "サードパーティアプリが一時的に制限中です。後でもう一度お試しください。",
                "타사 앱에서 요청을 일시적으로 제한하고 있습니다. 잠시 후 다시 시도하세요." });
    if (status >= 500 && status <= 599)
        return inRow(language,
            { "The third-party app is temporarily unavailable. Try again later.",
                "La app de terceros no está disponible temporalmente. Inténtalo más tarde.",
                "Die Drittanbieter-App ist vorübergehend nicht verfügbar. Versuche es später erneut.",
                "L'app tierce est temporairement indisponible. Réessayez plus tard.",
                "O app de terceiros está temporariamente indisponível. Tente novamente mais tarde.",
                "第三方 App 暂时不可用，请稍后再试。", "サードパーティアプリは一時的に利用できません。後でもう一度お試しください。",
                "타사 앱을 일시적으로 사용할 수 없습니다. 잠시 후 다시 시도하세요." });
    return inRowNamed(language,
        { "Connector request failed ({0}). Check the connection settings.",
            "Falló la solicitud del conector ({0}). Revisa la configuración.",
            "Connector-Anfrage fehlgeschlagen ({0}). Prüfe die Verbindungseinstellungen.",
            "La requête du connecteur a échoué ({0}). Vérifiez les paramètres.",
            "A solicitação do conector falhou ({0}). Verifique as configurações.", "连接请求失败（{0}），请检查连接设置。",
            "接続リクエストに失敗しました（{0}）。接続設定を確認してください。",
            "연결 요청이 실패했습니다({0}). 연결 설정을 확인하세요." },
        QString::number(status));
}

} // namespace

const QString& MCPClientManagerError::frozenFormattingCapability()
{
    static const QString name = QStringLiteral("apple_notes_frozen_formatting_context");
    return name;
}

MCPClientManagerError MCPClientManagerError::preflightFailure(ConnectorFailure wrapped)
{
    MCPClientManagerError error(Case::preflightFailure);
    error.m_wrapped = std::make_shared<const ConnectorFailure>(std::move(wrapped));
    return error;
}

MCPClientManagerError MCPClientManagerError::outcomeUnknownWithReference(QString reference, ConnectorFailure cause)
{
    MCPClientManagerError error(Case::outcomeUnknownWithReference);
    error.m_text = std::move(reference);
    error.m_wrapped = std::make_shared<const ConnectorFailure>(std::move(cause));
    return error;
}

MCPClientManagerError MCPClientManagerError::missingCredential(QString displayName)
{
    MCPClientManagerError error(Case::missingCredential);
    error.m_text = std::move(displayName);
    return error;
}

MCPClientManagerError MCPClientManagerError::invalidEndpoint(QString detail, std::optional<VoiceWorkflowConnectorKind> kind)
{
    MCPClientManagerError error(Case::invalidEndpoint);
    error.m_text = std::move(detail);
    error.m_connectorKind = kind;
    return error;
}

MCPClientManagerError MCPClientManagerError::invalidResponse(QString detail)
{
    MCPClientManagerError error(Case::invalidResponse);
    error.m_text = std::move(detail);
    return error;
}

const QString& MCPClientManagerError::calendarServiceName()
{
    // As the words for a service that cannot be reached name it.
    static const QString name = QStringLiteral("Evolution Data Server");
    return name;
}

MCPClientManagerError MCPClientManagerError::appDidNotAnswer(QString appName)
{
    MCPClientManagerError error(Case::appDidNotAnswer);
    error.m_text = std::move(appName);
    return error;
}

MCPClientManagerError MCPClientManagerError::sentRequestUnanswered(QString appName)
{
    MCPClientManagerError error(Case::sentRequestUnanswered);
    error.m_text = std::move(appName);
    return error;
}

MCPClientManagerError MCPClientManagerError::remoteMCPNoTools(QString displayName, int listedToolCount)
{
    MCPClientManagerError error(Case::remoteMCPNoTools);
    error.m_text = std::move(displayName);
    error.m_listedToolCount = std::max(listedToolCount, 0);
    return error;
}

MCPClientManagerError MCPClientManagerError::unsupportedWorkflowCapability(QString name)
{
    MCPClientManagerError error(Case::unsupportedWorkflowCapability);
    error.m_text = std::move(name);
    return error;
}

MCPClientManagerError MCPClientManagerError::httpError(int status, QString body)
{
    MCPClientManagerError error(Case::httpError);
    error.m_status = status;
    error.m_body = std::move(body);
    return error;
}

MCPClientManagerError MCPClientManagerError::connectorHTTPError(int status, QString body, VoiceWorkflowConnectorKind kind)
{
    MCPClientManagerError error(Case::connectorHTTPError);
    error.m_status = status;
    error.m_body = std::move(body);
    error.m_connectorKind = kind;
    return error;
}

MCPClientManagerError MCPClientManagerError::refusedBeforeWrite(Refusal refusal, QString detail, int limit)
{
    MCPClientManagerError error(Case::refusedBeforeWrite);
    error.m_refusal = refusal;
    error.m_text = std::move(detail);
    error.m_listedToolCount = limit;
    return error;
}

MCPClientManagerError MCPClientManagerError::calendarNotAvailable()
{
    return preflightFailure(ConnectorFailure(refusedBeforeWrite(Refusal::calendarNotAvailable)));
}

MCPClientManagerError MCPClientManagerError::taskListNotAvailable()
{
    return preflightFailure(ConnectorFailure(refusedBeforeWrite(Refusal::taskListNotAvailable)));
}

MCPClientManagerError MCPClientManagerError::plain(Case errorCase)
{
    return MCPClientManagerError(errorCase);
}

bool MCPClientManagerError::operator==(const MCPClientManagerError& other) const
{
    if (m_case != other.m_case || m_text != other.m_text || m_status != other.m_status || m_body != other.m_body
        || m_connectorKind != other.m_connectorKind || m_listedToolCount != other.m_listedToolCount
        || m_refusal != other.m_refusal)
        return false;
    if (!m_wrapped || !other.m_wrapped)
        return !m_wrapped && !other.m_wrapped;
    return *m_wrapped == *other.m_wrapped;
}

QString MCPClientManagerError::message(InterfaceLanguage language) const
{
    switch (m_case) {
    case Case::preflightFailure:
    case Case::outcomeUnknownWithReference:
        if (const auto* inner = m_wrapped ? m_wrapped->as<MCPClientManagerError>() : nullptr)
            return inner->message(language);
        return inRow(language, kInvalidResponse);
    case Case::missingCredential:
        return inRowNamed(language,
            { "{0} is missing its saved credential. Reconnect it.", "Falta la credencial guardada de {0}. Vuelve a conectarlo.",
                "{0} hat keine gespeicherten Zugangsdaten. Verbinde es erneut.",
                "L'identifiant enregistré de {0} est manquant. Reconnectez-le.",
                "A credencial salva de {0} está ausente. Reconecte-o.", "{0} 缺少已保存的凭证，请重新连接。",
                "{0} の保存済み資格情報がありません。再接続してください。", "{0}에 저장된 자격 증명이 없습니다. 다시 연결하세요." },
            m_text);
    case Case::invalidEndpoint:
        if (m_connectorKind == VoiceWorkflowConnectorKind::obsidianVault)
            return inRow(language,
                { "Choose a valid Obsidian vault folder.", "Elige una carpeta de vault de Obsidian válida.",
                    "Wähle einen gültigen Obsidian-Vault-Ordner.", "Choisissez un dossier de vault Obsidian valide.",
                    "Escolha uma pasta de vault do Obsidian válida.", "请选择有效的 Obsidian Vault 文件夹。",
                    "有効な Obsidian Vault フォルダを選んでください。", "유효한 Obsidian Vault 폴더를 선택하세요." });
        return inRow(language,
            { "The connector endpoint is not allowed. Use a public HTTPS URL; local testing only supports localhost.",
                "El endpoint del conector no está permitido. Usa una URL HTTPS pública; las pruebas locales solo "
                "admiten localhost.",
                "Der Connector-Endpunkt ist nicht erlaubt. Verwende eine öffentliche HTTPS-URL; lokale Tests "
                "unterstützen nur localhost.",
                "L'endpoint du connecteur n'est pas autorisé. Utilisez une URL HTTPS publique ; les tests locaux ne "
                "prennent en charge que localhost.",
                "O endpoint do conector não é permitido. Use uma URL HTTPS pública; testes locais aceitam apenas "
                "localhost.",
                "连接地址不可用。请使用 HTTPS 公网地址；本地调试仅支持 localhost。",
                "接続先 URL は許可されていません。公開 HTTPS URL を使ってください。ローカルテストは localhost のみ対応します。",
                "연결 주소가 허용되지 않습니다. 공개 HTTPS URL을 사용하세요. 로컬 테스트는 localhost만 지원합니다." });
    case Case::invalidResponse:
        return inRow(language, kInvalidResponse);
    case Case::remoteMCPNoTools:
        // A server that lists tools the create-only rules all refuse is not an empty server.
        if (m_listedToolCount > 0)
            return inRowNamed(language,
                { "{0} lists tools, but none of them can create items. Venkal only uses MCP tools that create new "
                  "items.",
                    "{0} ofrece herramientas, pero ninguna puede crear elementos. Venkal solo usa herramientas MCP que "
                    "crean elementos nuevos.",
                    "{0} bietet Tools an, aber keines davon kann Einträge erstellen. Venkal nutzt nur MCP-Tools, die "
                    "neue Einträge erstellen.",
                    "{0} propose des outils, mais aucun ne peut créer d'éléments. Venkal n'utilise que les outils MCP "
                    "qui créent de nouveaux éléments.",
                    "{0} oferece ferramentas, mas nenhuma pode criar itens. O Venkal só usa ferramentas MCP que criam "
                    "novos itens.",
                    "{0} 列出了工具，但没有一个能创建内容。Venkal 只使用能创建新内容的 MCP 工具。",
                    "{0} はツールを公開していますが、項目を作成できるものがありません。Venkal は新しい項目を作成する "
                    "MCP ツールだけを使います。",
                    "{0}에 도구가 있지만 항목을 만들 수 있는 도구가 없습니다. Venkal은 새 항목을 만드는 MCP 도구만 "
                    "사용합니다." },
                m_text);
        return inRowNamed(language,
            { "{0} is reachable, but it did not return any available tools. Check that this MCP server is authorized "
              "and exposes tools.",
                "{0} está accesible, pero no devolvió ninguna herramienta disponible. Comprueba que este servidor MCP "
                "esté autorizado y exponga herramientas.",
                "{0} ist erreichbar, hat aber keine verfügbaren Tools zurückgegeben. Prüfe, ob dieser MCP Server "
                "autorisiert ist und Tools bereitstellt.",
                "Le serveur {0} est joignable, mais n'a renvoyé aucun outil disponible. Vérifiez que ce serveur MCP "
                "est autorisé et expose des outils.",
                "{0} está acessível, mas não retornou nenhuma ferramenta disponível. Verifique se este MCP Server está "
                "autorizado e expõe ferramentas.",
                "{0} 服务器已连通，但没有返回任何可用工具。请确认该 MCP Server 已授权并暴露了工具。",
                "{0} サーバーには接続できましたが、利用可能なツールが返されませんでした。この MCP Server "
                "が認可され、ツールを公開しているか確認してください。",
                "{0} 서버에 연결되었지만 사용 가능한 도구를 반환하지 않았습니다. 이 MCP Server가 승인되어 있고 도구를 "
                "노출하는지 확인하세요." },
            m_text);
    case Case::unsupportedWorkflowCapability:
        if (m_text == frozenFormattingCapability())
            return inRow(language,
                { "This confirmed Gnote action is missing required formatting information and cannot be resumed "
                  "safely. Create it again.",
                    "A esta acción confirmada de Gnote le falta información de formato necesaria y no puede reanudarse "
                    "de forma segura. Créala de nuevo.",
                    "Für diese bestätigte Gnote-Aktion fehlen erforderliche Formatinformationen. Sie kann nicht sicher "
                    "fortgesetzt werden. Erstelle sie erneut.",
                    "Cette action Gnote confirmée ne contient pas les informations de format requises et ne peut pas "
                    "reprendre en toute sécurité. Créez-la à nouveau.",
                    "Esta ação confirmada do Gnote não tem as informações de formatação necessárias e não pode ser "
                    "retomada com segurança. Crie-a novamente.",
                    "这个已确认的 Gnote 操作缺少必要的格式信息，无法安全恢复。请重新创建。",
                    "この確認済みの Gnote 操作には必要な形式情報がないため、安全に再開できません。もう一度作成してください。",
                    "확인된 Gnote 작업에 필요한 서식 정보가 없어 안전하게 재개할 수 없습니다. 다시 만들어 주세요." });
        // A reviewed action that no longer fits what it was reviewed for: the person reads why,
        // never the review's internal name.
        if (m_text == QLatin1String("content_action_review") || m_text == QLatin1String("content_action_calendar_review"))
            return inRow(language,
                { "Nothing was written: this action no longer matches what was reviewed (its connection was changed or "
                  "turned off since, or there is nothing to write). Run the action again, then try again.",
                    "No se escribió nada: esta acción ya no coincide con lo revisado (su conexión se cambió o se desactivó "
                    "desde entonces, o no hay nada que escribir). Vuelve a ejecutar la acción e inténtalo de nuevo.",
                    "Nichts wurde geschrieben: Diese Aktion passt nicht mehr zu dem, was geprüft wurde (ihre Verbindung "
                    "wurde seitdem geändert oder ausgeschaltet, oder es gibt nichts zu schreiben). Führe die Aktion erneut "
                    "aus und versuche es dann noch einmal.",
                    "Rien n'a été écrit : cette action ne correspond plus à ce qui a été vérifié (sa connexion a été "
                    "modifiée ou désactivée depuis, ou il n'y a rien à écrire). Relancez l'action, puis réessayez.",
                    "Nada foi gravado: esta ação já não corresponde ao que foi revisto (a conexão foi alterada ou "
                    "desativada desde então, ou não há nada para gravar). Execute a ação novamente e tente outra vez.",
                    "未写入任何内容：此操作已与审阅时不一致（其连接在此后被更改或关闭，或没有可写入的内容）。请重新运行此操作后重试。",
                    "何も書き込まれていません。この操作は確認した内容と一致しなくなりました（接続がその後変更またはオフにされたか、書き込む内容がありません）。操作をもう一度実行してから、お試しください。",
                    "아무것도 쓰지 않았습니다. 이 작업이 검토한 내용과 더 이상 맞지 않습니다(연결이 그 뒤 변경되었거나 꺼졌거나, 쓸 내용이 없습니다). 작업을 다시 실행한 뒤 다시 시도하세요." });
        return inRowNamed(language,
            { "{0} is outside Venkal's current create-only capabilities, so it was not run.",
                "{0} está fuera de las capacidades de solo creación de Venkal y no se ejecutó.",
                "{0} liegt außerhalb der Nur-Erstellen-Funktionen von Venkal und wurde nicht ausgeführt.",
                "{0} dépasse les capacités de création uniquement de Venkal et n’a pas été exécuté.",
                "{0} está fora dos recursos somente de criação do Venkal e não foi executado.",
                "{0} 不属于 Venkal 当前允许的仅创建能力，因此没有执行。", "{0} は Venkal の作成専用範囲外のため、実行されませんでした。",
                "{0}은 Venkal의 생성 전용 범위를 벗어나 실행되지 않았습니다." },
            m_text);
    case Case::httpError:
        return httpMessage(m_status.value_or(0), language, std::nullopt);
    case Case::connectorHTTPError:
        return httpMessage(m_status.value_or(0), language, m_connectorKind);
    case Case::missingConnector:
        return inRow(language,
            { "The selected connector is no longer available. Choose the app again.",
                "El conector seleccionado ya no está disponible. Elige la app de nuevo.",
                "Der ausgewählte Connector ist nicht mehr verfügbar. Wähle die App erneut aus.",
                "Le connecteur sélectionné n'est plus disponible. Choisissez à nouveau l'app.",
                "O conector selecionado não está mais disponível. Escolha o app novamente.",
                "选中的连接已不可用，请重新选择写入 App。", "選択した接続は利用できません。保存先アプリを選び直してください。",
                "선택한 연결을 더 이상 사용할 수 없습니다. 쓸 앱을 다시 선택하세요." });
    case Case::localCalendarPermissionDenied:
        return inRow(language,
            { "Venkal could not reach your calendars. Check that Evolution Data Server is installed and running (GNOME "
              "Calendar and Evolution use it), then try again.",
                "Venkal no pudo acceder a tus calendarios. Comprueba que Evolution Data Server (lo usan GNOME "
                "Calendario y Evolution) esté instalado y en ejecución, e inténtalo de nuevo.",
                "Venkal konnte deine Kalender nicht erreichen. Prüfe, ob Evolution Data Server (von GNOME Kalender und "
                "Evolution genutzt) installiert ist und läuft, und versuche es dann erneut.",
                "Venkal n’a pas pu accéder à vos agendas. Vérifiez qu’Evolution Data Server (utilisé par GNOME Agenda "
                "et Evolution) est installé et en cours d’exécution, puis réessayez.",
                "O Venkal não conseguiu aceder aos seus calendários. Verifique se o Evolution Data Server (usado pelo "
                "GNOME Calendário e pelo Evolution) está instalado e em execução e tente novamente.",
                "Venkal 无法访问本地日历。请确认已安装并运行 Evolution Data Server（GNOME 日历和 Evolution 都使用它），然后重试。",
                "Venkal からカレンダーにアクセスできませんでした。Evolution Data Server（GNOME カレンダーや Evolution "
                "が使用）がインストールされ、動作していることを確認してから、もう一度お試しください。",
                "Venkal이 캘린더에 접근하지 못했습니다. Evolution Data Server(GNOME 캘린더와 Evolution이 사용)가 설치되어 "
                "실행 중인지 확인한 뒤 다시 시도하세요." });
    case Case::localRemindersPermissionDenied:
        return inRow(language,
            { "Venkal could not reach your task lists. Check that Evolution Data Server is installed and running (GNOME "
              "To Do and Evolution use it), then try again.",
                "Venkal no pudo acceder a tus listas de tareas. Comprueba que Evolution Data Server (lo usan GNOME To "
                "Do y Evolution) esté instalado y en ejecución, e inténtalo de nuevo.",
                "Venkal konnte deine Aufgabenlisten nicht erreichen. Prüfe, ob Evolution Data Server (von GNOME To Do "
                "und Evolution genutzt) installiert ist und läuft, und versuche es dann erneut.",
                "Venkal n’a pas pu accéder à vos listes de tâches. Vérifiez qu’Evolution Data Server (utilisé par GNOME "
                "To Do et Evolution) est installé et en cours d’exécution, puis réessayez.",
                "O Venkal não conseguiu aceder às suas listas de tarefas. Verifique se o Evolution Data Server (usado "
                "pelo GNOME To Do e pelo Evolution) está instalado e em execução e tente novamente.",
                "Venkal 无法访问本地任务列表。请确认已安装并运行 Evolution Data Server（GNOME 待办和 Evolution 都使用它），然后重试。",
                "Venkal からタスクリストにアクセスできませんでした。Evolution Data Server（GNOME To Do や Evolution "
                "が使用）がインストールされ、動作していることを確認してから、もう一度お試しください。",
                "Venkal이 할 일 목록에 접근하지 못했습니다. Evolution Data Server(GNOME To Do와 Evolution이 사용)가 "
                "설치되어 실행 중인지 확인한 뒤 다시 시도하세요." });
    case Case::localNotesAutomationDenied:
        return inRow(language,
            { "Venkal could not reach Gnote. Install Gnote and start it once, then try again.",
                "Venkal no pudo conectar con Gnote. Instala Gnote, ábrelo una vez e inténtalo de nuevo.",
                "Venkal konnte Gnote nicht erreichen. Installiere Gnote, starte es einmal und versuche es dann erneut.",
                "Venkal n’a pas pu joindre Gnote. Installez Gnote et lancez-le une fois, puis réessayez.",
                "O Venkal não conseguiu ligar-se ao Gnote. Instale o Gnote, abra-o uma vez e tente novamente.",
                "Venkal 无法连接 Gnote。请安装 Gnote 并启动一次，然后重试。",
                "Venkal から Gnote に接続できませんでした。Gnote をインストールして一度起動してから、もう一度お試しください。",
                "Venkal이 Gnote에 연결하지 못했습니다. Gnote를 설치하고 한 번 실행한 뒤 다시 시도하세요." });
    case Case::thingsNotInstalled:
        return inRow(language,
            { "Things 3 was not detected. Install Things 3 first, or choose another task app.",
                "No se detectó Things 3. Instala Things 3 primero o elige otra app de tareas.",
                "Things 3 wurde nicht erkannt. Installiere zuerst Things 3 oder wähle eine andere Aufgaben-App.",
                "Things 3 n'a pas été détecté. Installez Things 3 ou choisissez une autre app de tâches.",
                "O Things 3 não foi detectado. Instale o Things 3 primeiro ou escolha outro app de tarefas.",
                "未检测到 Things 3。请先安装 Things 3，或选择其他任务 App。",
                "Things 3 が見つかりません。先に Things 3 をインストールするか、別のタスクアプリを選んでください。",
                "Things 3을 찾을 수 없습니다. 먼저 Things 3을 설치하거나 다른 작업 앱을 선택하세요." });
    case Case::calendarTimeMissingOrAmbiguous:
        return inRow(language,
            { "The calendar event needs a clear date and time. Try again and include the exact date and time.",
                "El evento de calendario necesita una fecha y hora claras. Inténtalo de nuevo e incluye la fecha y la "
                "hora exactas.",
                "Der Kalendereintrag braucht ein klares Datum und eine klare Uhrzeit. Sprich die Anfrage erneut mit "
                "genauer Zeitangabe.",
                "L'événement de calendrier a besoin d'une date et d'une heure claires. Réessayez en les indiquant "
                "précisément.",
                "O evento de calendário precisa de data e hora claras. Tente novamente incluindo a data e a hora "
                "exatas.",
                "日历事件缺少明确日期或时间。请重新说一次，并包含具体日期和时间。",
                "カレンダー予定には明確な日付と時刻が必要です。具体的な日付と時刻を含めてもう一度話してください。",
                "캘린더 일정에는 명확한 날짜와 시간이 필요합니다. 구체적인 날짜와 시간을 포함해 다시 말해 주세요." });
    case Case::notionParentRequired:
        return inRow(language,
            { "First authorize a target page or database in Notion Connections, then return to Venkal and choose it "
              "as the Inbox.",
                "Primero autoriza una página o base de datos en Notion Connections y vuelve a Venkal para elegirla "
                "como Inbox.",
                "Autorisiere zuerst eine Zielseite oder Datenbank in Notion Connections und wähle sie dann in Venkal "
                "als Inbox.",
                "Autorisez d'abord une page ou base cible dans Notion Connections, puis revenez dans Venkal pour la "
                "choisir comme Inbox.",
                "Primeiro autorize uma página ou banco de dados no Notion Connections e volte ao Venkal para escolhê-lo "
                "como Inbox.",
                "请先在 Notion Connections 授权目标页面或数据库，然后回到 Venkal 将它选为 Inbox。",
                "まず Notion Connections で対象ページまたはデータベースを許可し、Venkal に戻って Inbox として選択してください。",
                "먼저 Notion Connections에서 대상 페이지나 데이터베이스를 승인한 뒤 Venkal으로 돌아와 Inbox로 선택하세요." });
    case Case::notionNoWritableParent:
        return inRow(language,
            { "Reason: the token works, but Notion has not authorized any writable page/database for Venkal. Share a "
              "target page/database and enable Insert Content.",
                "Motivo: el token funciona, pero Notion no autorizó ninguna página/base editable para Venkal. Comparte "
                "un destino y activa Insert Content.",
                "Grund: Das Token funktioniert, aber Notion hat keine beschreibbare Seite/Datenbank für Venkal "
                "autorisiert. Teile ein Ziel und aktiviere Insert Content.",
                "Cause : le token fonctionne, mais Notion n'a autorisé aucune page/base inscriptible pour Venkal. "
                "Partagez une cible et activez Insert Content.",
                "Motivo: o token funciona, mas o Notion não autorizou nenhuma página/base gravável para o Venkal. "
                "Compartilhe um destino e ative Insert Content.",
                "原因：Token 有效，但 Notion 未向 Venkal 授权任何可写页面/数据库。请分享目标页面/数据库并开启 Insert Content。",
                "原因: Token は有効ですが、Notion が Venkal に書き込み可能なページ/DB を認可していません。対象を共有し、"
                "Insert Content を有効にしてください。",
                "원인: Token은 유효하지만 Notion이 Venkal에 쓸 수 있는 페이지/DB를 승인하지 않았습니다. 대상을 공유하고 "
                "Insert Content를 켜세요." });
    case Case::refusedBeforeWrite:
        return refusalMessage(language);
    case Case::appDidNotAnswer:
        return inRowNamed(language,
            { "{0} did not answer in time. Check that it is running and responding, then try again.",
                "{0} no respondió a tiempo. Comprueba que esté abierto y responda, y vuelve a intentarlo.",
                "{0} hat nicht rechtzeitig geantwortet. Prüfe, ob es läuft und reagiert, und versuche es dann erneut.",
                "{0} n’a pas répondu à temps. Vérifiez qu’il est lancé et qu’il répond, puis réessayez.",
                "O {0} não respondeu a tempo. Verifique se está em execução e a responder e tente novamente.",
                "{0} 未能及时响应。请确认它正在运行且有响应，然后重试。",
                "{0} から時間内に応答がありませんでした。起動していて応答することを確認してから、もう一度お試しください。",
                "{0}이(가) 제때 응답하지 않았습니다. 실행 중이고 응답하는지 확인한 뒤 다시 시도하세요." },
            m_text);
    case Case::sentRequestUnanswered:
        return inRowNamed(language,
            { "{0} did not answer in time, so Venkal cannot tell whether it was saved. Check {0} before trying again, to "
              "avoid a duplicate.",
                "{0} no respondió a tiempo, así que Venkal no puede saber si se guardó. Revisa {0} antes de volver a "
                "intentarlo, para evitar un duplicado.",
                "{0} hat nicht rechtzeitig geantwortet, daher weiß Venkal nicht, ob es gespeichert wurde. Prüfe {0}, "
                "bevor du es erneut versuchst, um ein Duplikat zu vermeiden.",
                "{0} n’a pas répondu à temps : Venkal ne peut pas savoir si l’élément a été enregistré. Vérifiez {0} "
                "avant de réessayer, pour éviter un doublon.",
                "O {0} não respondeu a tempo, por isso o Venkal não consegue saber se foi guardado. Verifique o {0} "
                "antes de tentar novamente, para evitar um duplicado.",
                "{0} 未能及时响应，Venkal 无法确认是否已保存。请先检查 {0} 再重试，以免重复创建。",
                "{0} から時間内に応答がなかったため、保存されたかどうかを Venkal で確認できません。重複を避けるため、もう一度試す前に {0} "
                "を確認してください。",
                "{0}이(가) 제때 응답하지 않아 저장되었는지 Venkal이 확인할 수 없습니다. 중복을 피하려면 다시 시도하기 전에 {0}을(를) "
                "확인하세요." },
            m_text);
    }
    return inRow(language, kInvalidResponse);
}

QString MCPClientManagerError::refusalMessage(InterfaceLanguage language) const
{
    const QString number = QLocale(interface_language::regionDefaultLocale(language)).toString(m_listedToolCount);
    switch (m_refusal.value_or(Refusal::vaultInboxIsALink)) {
    case Refusal::vaultInboxIsALink:
        return inRow(language,
            { "Nothing was written: the vault's \"Venkal Inbox\" folder is a link to another place. Make it a folder "
              "inside the vault, then try again.",
                "No se escribió nada: la carpeta \"Venkal Inbox\" del vault es un enlace a otro lugar. Conviértela en "
                "una carpeta dentro del vault y vuelve a intentarlo.",
                "Nichts wurde geschrieben: Der Ordner „Venkal Inbox“ des Vaults ist ein Verweis auf einen anderen Ort. "
                "Mache ihn zu einem Ordner im Vault und versuche es erneut.",
                "Rien n'a été écrit : le dossier « Venkal Inbox » du coffre est un lien vers un autre endroit. Faites-en "
                "un dossier dans le coffre, puis réessayez.",
                "Nada foi gravado: a pasta \"Venkal Inbox\" do cofre é um link para outro lugar. Transforme-a em uma "
                "pasta dentro do cofre e tente novamente.",
                "未写入任何内容：库中的“Venkal Inbox”文件夹是指向其他位置的链接。请将其改为库内的文件夹后重试。",
                "何も書き込まれていません。保管庫の「Venkal Inbox」フォルダが別の場所へのリンクです。保管庫内のフォルダにしてから、もう一度お試しください。",
                "아무것도 쓰지 않았습니다. 보관함의 \"Venkal Inbox\" 폴더가 다른 위치로 연결된 링크입니다. 보관함 안의 폴더로 바꾼 뒤 다시 시도하세요." });
    case Refusal::noteTooLarge:
        return inRowNamed(language,
            { "Nothing was written: the note is larger than a vault note may be ({0} bytes at most). Shorten it, then "
              "try again.",
                "No se escribió nada: la nota es más grande de lo que puede ser una nota del vault ({0} bytes como "
                "máximo). Acórtala y vuelve a intentarlo.",
                "Nichts wurde geschrieben: Die Notiz ist größer, als eine Vault-Notiz sein darf (höchstens {0} Byte). "
                "Kürze sie und versuche es erneut.",
                "Rien n'a été écrit : la note dépasse la taille permise pour une note du coffre ({0} octets au "
                "maximum). Raccourcissez-la, puis réessayez.",
                "Nada foi gravado: a nota é maior do que uma nota do cofre pode ser (no máximo {0} bytes). Encurte-a e "
                "tente novamente.",
                "未写入任何内容：笔记超过了库笔记的大小上限（最多 {0} 字节）。请缩短后重试。",
                "何も書き込まれていません。ノートが保管庫のノートの上限（最大 {0} バイト）を超えています。短くしてから、もう一度お試しください。",
                "아무것도 쓰지 않았습니다. 노트가 보관함 노트의 최대 크기({0}바이트)를 넘습니다. 줄인 뒤 다시 시도하세요." },
            QLocale(interface_language::regionDefaultLocale(language)).toString(m_text.toLongLong()));
    case Refusal::textTooLong:
        return inRowNamed(language,
            { "Nothing was written: the text has {0} characters, more than this action takes. Select less text, then "
              "try again.",
                "No se escribió nada: el texto tiene {0} caracteres, más de los que admite esta acción. Selecciona "
                "menos texto y vuelve a intentarlo.",
                "Nichts wurde geschrieben: Der Text hat {0} Zeichen, mehr als diese Aktion annimmt. Wähle weniger Text "
                "aus und versuche es erneut.",
                "Rien n'a été écrit : le texte compte {0} caractères, plus que cette action n'en accepte. Sélectionnez "
                "moins de texte, puis réessayez.",
                "Nada foi gravado: o texto tem {0} caracteres, mais do que esta ação aceita. Selecione menos texto e "
                "tente novamente.",
                "未写入任何内容：文本有 {0} 个字符，超过了此操作可处理的长度。请少选一些文本后重试。",
                "何も書き込まれていません。テキストが {0} 文字あり、この操作で扱える長さを超えています。選択範囲を減らしてから、もう一度お試しください。",
                "아무것도 쓰지 않았습니다. 텍스트가 {0}자로 이 작업이 받을 수 있는 길이를 넘습니다. 더 적게 선택한 뒤 다시 시도하세요." },
            QLocale(interface_language::regionDefaultLocale(language)).toString(m_text.toLongLong()))
            + QLatin1Char(' ')
            + inRowNamed(language,
                { "At most {0}.", "Como máximo {0}.", "Höchstens {0}.", "{0} au maximum.", "No máximo {0}.", "最多 {0} 个。",
                    "最大 {0} 文字です。", "최대 {0}자입니다." },
                number);
    case Refusal::dateOutOfRange:
        return inRowNamed(language,
            { "Nothing was written: the calendar cannot keep an item on {0}. Choose another date, then try again.",
                "No se escribió nada: el calendario no puede guardar un elemento el {0}. Elige otra fecha y vuelve a "
                "intentarlo.",
                "Nichts wurde geschrieben: Der Kalender kann keinen Eintrag am {0} speichern. Wähle ein anderes Datum "
                "und versuche es erneut.",
                "Rien n'a été écrit : le calendrier ne peut pas garder d'élément le {0}. Choisissez une autre date, "
                "puis réessayez.",
                "Nada foi gravado: o calendário não consegue guardar um item em {0}. Escolha outra data e tente "
                "novamente.",
                "未写入任何内容：日历无法保存 {0} 的项目。请选择其他日期后重试。",
                "何も書き込まれていません。カレンダーは {0} の項目を保存できません。別の日付を選んでから、もう一度お試しください。",
                "아무것도 쓰지 않았습니다. 캘린더는 {0}의 항목을 저장할 수 없습니다. 다른 날짜를 고른 뒤 다시 시도하세요." },
            m_text);
    case Refusal::calendarNotAvailable:
        return inRow(language,
            { "Nothing was written: the calendar this event was meant for is no longer there, or can no longer be "
              "written to. Choose another calendar, then try again.",
                "No se escribió nada: el calendario al que iba este evento ya no existe o ya no admite cambios. Elige "
                "otro calendario y vuelve a intentarlo.",
                "Nichts wurde geschrieben: Den Kalender, für den dieser Termin bestimmt war, gibt es nicht mehr, oder er "
                "lässt sich nicht mehr beschreiben. Wähle einen anderen Kalender und versuche es erneut.",
                "Rien n'a été écrit : l'agenda auquel cet événement était destiné n'existe plus ou n'accepte plus "
                "d'écriture. Choisissez un autre agenda, puis réessayez.",
                "Nada foi gravado: o calendário a que este evento se destinava não existe mais ou não aceita mais "
                "gravações. Escolha outro calendário e tente novamente.",
                "未写入任何内容：此活动要写入的日历已不存在，或已无法写入。请选择其他日历后重试。",
                "何も書き込まれていません。このイベントの書き込み先のカレンダーがもう存在しないか、書き込めなくなっています。別のカレンダーを選んでから、もう一度お試しください。",
                "아무것도 쓰지 않았습니다. 이 일정을 넣으려던 캘린더가 더 이상 없거나 더 이상 쓸 수 없습니다. 다른 캘린더를 고른 뒤 다시 시도하세요." });
    case Refusal::taskListNotAvailable:
        return inRow(language,
            { "Nothing was written: the task list this reminder was meant for is no longer there, or can no longer be "
              "written to. Choose another list, then try again.",
                "No se escribió nada: la lista de tareas a la que iba este recordatorio ya no existe o ya no admite "
                "cambios. Elige otra lista y vuelve a intentarlo.",
                "Nichts wurde geschrieben: Die Aufgabenliste, für die diese Erinnerung bestimmt war, gibt es nicht mehr, "
                "oder sie lässt sich nicht mehr beschreiben. Wähle eine andere Liste und versuche es erneut.",
                "Rien n'a été écrit : la liste de tâches à laquelle ce rappel était destiné n'existe plus ou n'accepte "
                "plus d'écriture. Choisissez une autre liste, puis réessayez.",
                "Nada foi gravado: a lista de tarefas a que este lembrete se destinava não existe mais ou não aceita "
                "mais gravações. Escolha outra lista e tente novamente.",
                "未写入任何内容：此提醒要写入的任务列表已不存在，或已无法写入。请选择其他列表后重试。",
                "何も書き込まれていません。このリマインダーの書き込み先のタスクリストがもう存在しないか、書き込めなくなっています。別のリストを選んでから、もう一度お試しください。",
                "아무것도 쓰지 않았습니다. 이 미리 알림을 넣으려던 할 일 목록이 더 이상 없거나 더 이상 쓸 수 없습니다. 다른 목록을 고른 뒤 다시 시도하세요." });
    case Refusal::dueDateUnclear:
        return inRow(language,
            { "Nothing was written: the reminder's due date is not a date and time the task list can keep. Try again "
              "and include the exact date and time.",
                "No se escribió nada: la fecha de vencimiento del recordatorio no es una fecha y hora que la lista de "
                "tareas pueda guardar. Inténtalo de nuevo e incluye la fecha y la hora exactas.",
                "Nichts wurde geschrieben: Das Fälligkeitsdatum der Erinnerung ist kein Datum mit Uhrzeit, das die "
                "Aufgabenliste speichern kann. Versuche es erneut und nenne Datum und Uhrzeit genau.",
                "Rien n'a été écrit : l'échéance du rappel n'est pas une date et une heure que la liste de tâches peut "
                "garder. Réessayez en indiquant la date et l'heure exactes.",
                "Nada foi gravado: o prazo do lembrete não é uma data e hora que a lista de tarefas possa guardar. "
                "Tente novamente e inclua a data e a hora exatas.",
                "未写入任何内容：此提醒的截止时间不是任务列表能够保存的日期和时间。请重试，并包含具体日期和时间。",
                "何も書き込まれていません。このリマインダーの期限は、タスクリストが保存できる日付と時刻ではありません。正確な日付と時刻を含めて、もう一度お試しください。",
                "아무것도 쓰지 않았습니다. 이 미리 알림의 마감 날짜는 할 일 목록이 저장할 수 있는 날짜와 시간이 아닙니다. 정확한 날짜와 시간을 포함해 다시 시도하세요." });
    case Refusal::timeZoneUnknown:
        return inRow(language,
            { "Nothing was written: the event's time zone is missing or is not one the calendar knows. Try again and "
              "say the city or time zone of the event.",
                "No se escribió nada: falta la zona horaria del evento o el calendario no la conoce. Inténtalo de nuevo "
                "e indica la ciudad o la zona horaria del evento.",
                "Nichts wurde geschrieben: Die Zeitzone des Termins fehlt oder ist dem Kalender nicht bekannt. Versuche "
                "es erneut und nenne die Stadt oder Zeitzone des Termins.",
                "Rien n'a été écrit : le fuseau horaire de l'événement manque ou l'agenda ne le connaît pas. Réessayez "
                "en indiquant la ville ou le fuseau horaire de l'événement.",
                "Nada foi gravado: o fuso horário do evento está em falta ou o calendário não o conhece. Tente "
                "novamente e indique a cidade ou o fuso horário do evento.",
                "未写入任何内容：此活动缺少时区，或日历不认识该时区。请重试，并说明活动所在的城市或时区。",
                "何も書き込まれていません。このイベントのタイムゾーンがないか、カレンダーが認識できないタイムゾーンです。イベントの都市またはタイムゾーンを含めて、もう一度お試しください。",
                "아무것도 쓰지 않았습니다. 이 일정의 시간대가 없거나 캘린더가 알 수 없는 시간대입니다. 일정의 도시나 시간대를 포함해 다시 시도하세요." });
    }
    return inRow(language, kInvalidResponse);
}

namespace {

// The desktop store whose silence has words of its own on a result's line.
const QString& silentStoreName()
{
    static const QString name = QStringLiteral("Gnote");
    return name;
}

const QString& silentCalendarServiceName()
{
    static const QString name = MCPClientManagerError::calendarServiceName();
    return name;
}

} // namespace

std::optional<QString> MCPClientManagerError::refusalReason() const
{
    switch (m_case) {
    case Case::preflightFailure:
        if (const auto* inner = m_wrapped ? m_wrapped->as<MCPClientManagerError>() : nullptr)
            return inner->refusalReason();
        return std::nullopt;
    case Case::appDidNotAnswer:
        if (m_text == silentStoreName())
            return QStringLiteral("gnote_did_not_answer");
        if (m_text == silentCalendarServiceName())
            return QStringLiteral("calendar_service_did_not_answer");
        return std::nullopt;
    case Case::localRemindersPermissionDenied:
        return QStringLiteral("task_lists_not_reached");
    case Case::localCalendarPermissionDenied:
        return QStringLiteral("calendars_not_reached");
    case Case::refusedBeforeWrite:
        switch (m_refusal.value_or(Refusal::vaultInboxIsALink)) {
        case Refusal::vaultInboxIsALink:
            return QStringLiteral("vault_inbox_is_a_link");
        case Refusal::noteTooLarge:
            return QStringLiteral("note_too_large:") + m_text;
        case Refusal::dateOutOfRange:
            return QStringLiteral("date_out_of_range:") + m_text;
        case Refusal::calendarNotAvailable:
            return QStringLiteral("calendar_not_available");
        case Refusal::taskListNotAvailable:
            return QStringLiteral("task_list_not_available");
        case Refusal::dueDateUnclear:
            return QStringLiteral("due_date_unclear");
        case Refusal::timeZoneUnknown:
            return QStringLiteral("time_zone_unknown");
        case Refusal::textTooLong:
            return std::nullopt;
        }
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

std::optional<QString> MCPClientManagerError::refusalText(const QString& reason, InterfaceLanguage language)
{
    const qsizetype colon = reason.indexOf(QLatin1Char(':'));
    const QString code = colon < 0 ? reason : reason.left(colon);
    const QString detail = colon < 0 ? QString() : reason.mid(colon + 1);
    // The detail comes back from a stored file: only the shape its writer gives it is told.
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,12}$"));
    static const QRegularExpression date(QStringLiteral("^[0-9]{4,9}-[0-9]{2}-[0-9]{2}$"));
    if (colon < 0) {
        if (code == QLatin1String("gnote_did_not_answer"))
            return appDidNotAnswer(silentStoreName()).message(language);
        if (code == QLatin1String("calendar_service_did_not_answer"))
            return appDidNotAnswer(silentCalendarServiceName()).message(language);
        if (code == QLatin1String("task_lists_not_reached"))
            return plain(Case::localRemindersPermissionDenied).message(language);
        if (code == QLatin1String("calendars_not_reached"))
            return plain(Case::localCalendarPermissionDenied).message(language);
        if (code == QLatin1String("vault_inbox_is_a_link"))
            return refusedBeforeWrite(Refusal::vaultInboxIsALink).message(language);
        if (code == QLatin1String("calendar_not_available"))
            return refusedBeforeWrite(Refusal::calendarNotAvailable).message(language);
        if (code == QLatin1String("task_list_not_available"))
            return refusedBeforeWrite(Refusal::taskListNotAvailable).message(language);
        if (code == QLatin1String("due_date_unclear"))
            return refusedBeforeWrite(Refusal::dueDateUnclear).message(language);
        if (code == QLatin1String("time_zone_unknown"))
            return refusedBeforeWrite(Refusal::timeZoneUnknown).message(language);
        return std::nullopt;
    }
    if (code == QLatin1String("note_too_large") && digits.match(detail).hasMatch())
        return refusedBeforeWrite(Refusal::noteTooLarge, detail).message(language);
    if (code == QLatin1String("date_out_of_range") && date.match(detail).hasMatch())
        return refusedBeforeWrite(Refusal::dateOutOfRange, detail).message(language);
    return std::nullopt;
}

QString MCPClientManagerError::errorDescription() const
{
    switch (m_case) {
    case Case::preflightFailure:
        // A refusal in the person's words stays that, wherever only the description is carried.
        if (const auto* inner = m_wrapped ? m_wrapped->as<MCPClientManagerError>() : nullptr;
            inner && inner->errorCase() == Case::refusedBeforeWrite)
            return inner->errorDescription();
        return QStringLiteral("Connector preflight failed before creation.");
    case Case::outcomeUnknownWithReference:
        return QStringLiteral("The created object could not be verified.");
    case Case::missingCredential:
        return m_text + QStringLiteral(" is missing its saved credential.");
    case Case::invalidEndpoint:
        return QStringLiteral("Invalid endpoint: ") + m_text;
    case Case::invalidResponse:
        return QStringLiteral("Invalid MCP response: ") + m_text;
    case Case::remoteMCPNoTools:
        if (m_listedToolCount > 0)
            return m_text + QStringLiteral(" lists tools, but none of them can create items.");
        return m_text + QStringLiteral(" did not return any writable tools.");
    case Case::unsupportedWorkflowCapability:
        return QStringLiteral("The tool ") + m_text + QStringLiteral(" is outside Venkal's create-only workflow boundary.");
    case Case::httpError:
    case Case::connectorHTTPError:
        return QStringLiteral("Connector request failed (") + QString::number(m_status.value_or(0)) + QStringLiteral(").");
    case Case::missingConnector:
        return QStringLiteral("The selected connector is no longer available.");
    case Case::localCalendarPermissionDenied:
        return QStringLiteral("Calendar permission was not granted.");
    case Case::localRemindersPermissionDenied:
        return QStringLiteral("Reminders permission was not granted.");
    case Case::localNotesAutomationDenied:
        return QStringLiteral("Notes automation permission was not granted.");
    case Case::thingsNotInstalled:
        return QStringLiteral("Things 3 is not installed.");
    case Case::calendarTimeMissingOrAmbiguous:
        return QStringLiteral("Calendar event time is missing or ambiguous.");
    case Case::notionParentRequired:
        return QStringLiteral("Notion Inbox is not configured.");
    case Case::notionNoWritableParent:
        return QStringLiteral("Notion has no authorized writable page or database.");
    case Case::refusedBeforeWrite:
        return refusalMessage(InterfaceLanguage::english);
    case Case::appDidNotAnswer:
        return m_text + QStringLiteral(" did not answer in time.");
    case Case::sentRequestUnanswered:
        return m_text + QStringLiteral(" left the write's request unanswered; whether it was saved is unknown.");
    }
    return {};
}

QString MCPClientManagerError::analyticsCode() const
{
    switch (m_case) {
    case Case::preflightFailure:
        return QStringLiteral("connector_preflight_failure");
    case Case::outcomeUnknownWithReference:
        return QStringLiteral("connector_outcome_unknown");
    case Case::missingCredential:
        return QStringLiteral("connector_missing_credential");
    case Case::invalidEndpoint:
        return QStringLiteral("connector_invalid_endpoint");
    case Case::invalidResponse:
        return QStringLiteral("connector_invalid_response");
    case Case::remoteMCPNoTools:
        return QStringLiteral("connector_no_tools");
    case Case::unsupportedWorkflowCapability:
        return QStringLiteral("connector_unsupported_capability");
    case Case::httpError:
    case Case::connectorHTTPError: {
        const int status = m_status.value_or(0);
        if (status == 401)
            return QStringLiteral("connector_authentication_required");
        if (status == 403)
            return QStringLiteral("connector_access_denied");
        if (status == 429)
            return QStringLiteral("connector_rate_limited");
        if (status >= 400 && status <= 499)
            return QStringLiteral("connector_http_client_error");
        if (status >= 500 && status <= 599)
            return QStringLiteral("connector_http_server_error");
        return QStringLiteral("connector_http_error");
    }
    case Case::missingConnector:
        return QStringLiteral("connector_missing");
    case Case::localCalendarPermissionDenied:
        return QStringLiteral("connector_calendar_permission_denied");
    case Case::localRemindersPermissionDenied:
        return QStringLiteral("connector_reminders_permission_denied");
    case Case::localNotesAutomationDenied:
        return QStringLiteral("connector_notes_permission_denied");
    case Case::thingsNotInstalled:
        return QStringLiteral("connector_things_unavailable");
    case Case::calendarTimeMissingOrAmbiguous:
        return QStringLiteral("connector_calendar_time_invalid");
    case Case::notionParentRequired:
        return QStringLiteral("connector_notion_parent_required");
    case Case::notionNoWritableParent:
        return QStringLiteral("connector_notion_parent_unavailable");
    case Case::refusedBeforeWrite:
        return QStringLiteral("connector_refused_before_write");
    case Case::appDidNotAnswer:
        return QStringLiteral("connector_app_did_not_answer");
    case Case::sentRequestUnanswered:
        return QStringLiteral("connector_request_unanswered");
    }
    return {};
}

std::optional<QString> MCPClientManagerError::serverDebugDetail() const
{
    std::optional<QString> detail;
    switch (m_case) {
    case Case::preflightFailure:
    case Case::outcomeUnknownWithReference:
    case Case::missingCredential:
    case Case::missingConnector:
    case Case::notionParentRequired:
    case Case::notionNoWritableParent:
    case Case::refusedBeforeWrite:
    case Case::appDidNotAnswer:
    case Case::sentRequestUnanswered:
        return std::nullopt;
    case Case::invalidEndpoint:
    case Case::invalidResponse:
        trimmedOrNone(m_text, detail);
        return detail;
    case Case::httpError:
    case Case::connectorHTTPError:
        trimmedOrNone(m_body, detail);
        return detail;
    case Case::remoteMCPNoTools:
        if (m_listedToolCount > 0)
            return m_text + QStringLiteral(" listed %1 MCP tools; the create-only rules admitted none of them.")
                                .arg(m_listedToolCount);
        return m_text + QStringLiteral(" returned an empty MCP tools/list result.");
    case Case::unsupportedWorkflowCapability:
        return m_text + QStringLiteral(" is outside Venkal's create-only Remote MCP boundary.");
    // The desktop's store stands where the other system names its privacy settings.
    case Case::localCalendarPermissionDenied:
        return QStringLiteral("Calendar access was not granted. No calendar registry answered on the session bus "
                              "(Evolution Data Server is missing or not running) or it refused the request.");
    case Case::localRemindersPermissionDenied:
        return QStringLiteral("Reminders access was not granted. No calendar registry answered on the session bus "
                              "(Evolution Data Server is missing or not running) or it refused the request.");
    case Case::localNotesAutomationDenied:
        return QStringLiteral("Gnote could not be reached on the session bus.");
    case Case::thingsNotInstalled:
        return QStringLiteral("Things 3 is not installed or cannot handle things:/// URLs.");
    case Case::calendarTimeMissingOrAmbiguous:
        return QStringLiteral("Calendar event time is missing or ambiguous. Please include a clear date and time.");
    }
    return std::nullopt;
}

QString MCPClientManagerError::reportedTypeName() const
{
    return QStringLiteral("MCPClientManagerError");
}

} // namespace venkal
