// The connector error's user texts, descriptions, analytics codes and diagnostic details.

#include "app/errors/caught_error.h"
#include "app/errors/localized_error_message.h"
#include "connector-errors/apple-mail/apple_mail_native_error.h"
#include "connector-errors/connector_failure.h"
#include "connector-errors/google_workspace_connection_error.h"

#include <gtest/gtest.h>

namespace venkal {
namespace {

using Error = MCPClientManagerError;
using Case = MCPClientManagerError::Case;
using Kind = VoiceWorkflowConnectorKind;

QString english(const Error& error)
{
    return error.message(InterfaceLanguage::english);
}

QString chinese(const Error& error)
{
    return error.message(InterfaceLanguage::chinese);
}

TEST(MCPClientManagerErrorMessage, EveryCaseInEnglishAndChinese)
{
    const struct {
        const char* name;
        Error error;
        const char* english;
        const char* chinese;
    } cases[] = {
        { "missing credential", Error::missingCredential(QStringLiteral("Work Notion")),
            "Work Notion is missing its saved credential. Reconnect it.", "Work Notion 缺少已保存的凭证，请重新连接。" },
        { "invalid endpoint", Error::invalidEndpoint(QStringLiteral("whatever")),
            "The connector endpoint is not allowed. Use a public HTTPS URL; local testing only supports localhost.",
            "连接地址不可用。请使用 HTTPS 公网地址；本地调试仅支持 localhost。" },
        { "a vault that is not a folder",
            Error::invalidEndpoint(QStringLiteral("Obsidian vault"), VoiceWorkflowConnectorKind::obsidianVault),
            "Choose a valid Obsidian vault folder.", "请选择有效的 Obsidian Vault 文件夹。" },
        { "invalid response", Error::invalidResponse(QStringLiteral("x")),
            "The connector returned an unreadable response. Check that app's connection settings.",
            "连接返回的数据无法识别，请检查该 App 的连接设置。" },
        { "no tools", Error::remoteMCPNoTools(QStringLiteral("Tools")),
            "Tools is reachable, but it did not return any available tools. Check that this MCP server is authorized "
            "and exposes tools.",
            "Tools 服务器已连通，但没有返回任何可用工具。请确认该 MCP Server 已授权并暴露了工具。" },
        { "no creatable tools", Error::remoteMCPNoTools(QStringLiteral("Everything"), 13),
            "Everything lists tools, but none of them can create items. Venkal only uses MCP tools that create new items.",
            "Everything 列出了工具，但没有一个能创建内容。Venkal 只使用能创建新内容的 MCP 工具。" },
        { "unsupported", Error::unsupportedWorkflowCapability(QStringLiteral("delete_page")),
            "delete_page is outside Venkal's current create-only capabilities, so it was not run.",
            "delete_page 不属于 Venkal 当前允许的仅创建能力，因此没有执行。" },
        { "frozen formatting", Error::unsupportedWorkflowCapability(Error::frozenFormattingCapability()),
            "This confirmed Gnote action is missing required formatting information and cannot be resumed safely. "
            "Create it again.",
            "这个已确认的 Gnote 操作缺少必要的格式信息，无法安全恢复。请重新创建。" },
        { "missing connector", Error::plain(Case::missingConnector),
            "The selected connector is no longer available. Choose the app again.", "选中的连接已不可用，请重新选择写入 App。" },
        { "calendar access", Error::plain(Case::localCalendarPermissionDenied),
            "Venkal could not reach your calendars. Check that Evolution Data Server is installed and running (GNOME "
            "Calendar and Evolution use it), then try again.",
            "Venkal 无法访问本地日历。请确认已安装并运行 Evolution Data Server（GNOME 日历和 Evolution 都使用它），然后重试。" },
        { "task list access", Error::plain(Case::localRemindersPermissionDenied),
            "Venkal could not reach your task lists. Check that Evolution Data Server is installed and running (GNOME "
            "To Do and Evolution use it), then try again.",
            "Venkal 无法访问本地任务列表。请确认已安装并运行 Evolution Data Server（GNOME 待办和 Evolution 都使用它），然后重试。" },
        { "notes", Error::plain(Case::localNotesAutomationDenied),
            "Venkal could not reach Gnote. Install Gnote and start it once, then try again.",
            "Venkal 无法连接 Gnote。请安装 Gnote 并启动一次，然后重试。" },
        { "things", Error::plain(Case::thingsNotInstalled),
            "Things 3 was not detected. Install Things 3 first, or choose another task app.",
            "未检测到 Things 3。请先安装 Things 3，或选择其他任务 App。" },
        { "calendar time", Error::plain(Case::calendarTimeMissingOrAmbiguous),
            "The calendar event needs a clear date and time. Try again and include the exact date and time.",
            "日历事件缺少明确日期或时间。请重新说一次，并包含具体日期和时间。" },
        { "notion parent", Error::plain(Case::notionParentRequired),
            "First authorize a target page or database in Notion Connections, then return to Venkal and choose it as "
            "the Inbox.",
            "请先在 Notion Connections 授权目标页面或数据库，然后回到 Venkal 将它选为 Inbox。" },
        { "notion writable", Error::plain(Case::notionNoWritableParent),
            "Reason: the token works, but Notion has not authorized any writable page/database for Venkal. Share a "
            "target page/database and enable Insert Content.",
            "原因：Token 有效，但 Notion 未向 Venkal 授权任何可写页面/数据库。请分享目标页面/数据库并开启 Insert Content。" },
        { "http 401", Error::httpError(401, QStringLiteral("body")),
            "Connector authentication failed. Update the token or check app permissions.",
            "连接认证失败，请更新 Token 或检查 App 权限。" },
        { "flomo 401", Error::connectorHTTPError(401, {}, Kind::flomoMCP),
            "The Flomo MCP token is invalid, revoked, or lacks Max access. Create a new personal token in Flomo's MCP "
            "Connection settings.",
            "Flomo MCP Token 无效、已撤销或缺少 Max 权限。请在 Flomo 的 MCP 连接设置中创建新的个人 Token。" },
        { "notion 403", Error::connectorHTTPError(403, {}, Kind::notionAPI),
            "The Notion token is invalid, expired, or missing Notion API capability. Copy a token with Notion API "
            "capability from the Notion Developer Portal.",
            "Notion Token 无效、已过期，或缺少 Notion API 权限。请在 Notion Developer Portal 重新复制带 Notion API "
            "capability 的 Token。" },
        { "notion 400", Error::connectorHTTPError(400, {}, Kind::notionAPI),
            "Reason: Notion rejected the write, usually because the target page/database is not authorized or lacks "
            "Insert Content.",
            "原因：Notion 拒绝写入，通常是目标页面/数据库未授权或缺少 Insert Content 权限。" },
        { "todoist 400", Error::connectorHTTPError(400, {}, Kind::todoistAPI),
            "Connector request failed (400). Check the connection settings.", "连接请求失败（400），请检查连接设置。" },
        { "404", Error::httpError(404, {}), "The connector endpoint was not found. Check the endpoint URL.",
            "连接地址没有找到，请检查端点。" },
        { "429", Error::httpError(429, {}), "The third-party app is rate limiting requests. Try again later.",
            "第三方 App 暂时限流，请稍后再试。" },
        { "503", Error::connectorHTTPError(503, {}, Kind::gmailAPI),
            "The third-party app is temporarily unavailable. Try again later.", "第三方 App 暂时不可用，请稍后再试。" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(english(c.error), QString::fromUtf8(c.english));
        EXPECT_EQ(chinese(c.error), QString::fromUtf8(c.chinese));
    }
}

TEST(MCPClientManagerErrorMessage, HTTPStatusTable)
{
    const QString generic = QStringLiteral("Connector request failed (%1). Check the connection settings.");
    const QString unavailable = QStringLiteral("The third-party app is temporarily unavailable. Try again later.");
    const QString auth = QStringLiteral("Connector authentication failed. Update the token or check app permissions.");
    const struct {
        int status;
        QString expected;
    } cases[] = {
        { 400, generic.arg(400) }, { 401, auth }, { 402, generic.arg(402) }, { 403, auth },
        { 405, generic.arg(405) }, { 428, generic.arg(428) }, { 430, generic.arg(430) }, { 499, generic.arg(499) },
        { 500, unavailable }, { 599, unavailable }, { 600, generic.arg(600) }, { 302, generic.arg(302) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        EXPECT_EQ(english(Error::httpError(c.status, QStringLiteral("secret body"))), c.expected);
        // The body never reaches the user's text.
        EXPECT_FALSE(english(Error::httpError(c.status, QStringLiteral("secret body"))).contains(QStringLiteral("secret")));
    }
}

TEST(MCPClientManagerErrorMessage, TheOtherSixLanguagesCarryTheirOwnTexts)
{
    const Error credential = Error::missingCredential(QStringLiteral("Vault"));
    EXPECT_EQ(credential.message(InterfaceLanguage::spanish), QStringLiteral("Falta la credencial guardada de Vault. Vuelve a conectarlo."));
    EXPECT_EQ(credential.message(InterfaceLanguage::korean), QStringLiteral("Vault에 저장된 자격 증명이 없습니다. 다시 연결하세요."));
    EXPECT_EQ(Error::remoteMCPNoTools(QStringLiteral("S")).message(InterfaceLanguage::french).left(13),
        QStringLiteral("Le serveur S "));
    EXPECT_EQ(Error::httpError(418, {}).message(InterfaceLanguage::german),
        QStringLiteral("Connector-Anfrage fehlgeschlagen (418). Prüfe die Verbindungseinstellungen."));
    EXPECT_EQ(Error::httpError(418, {}).message(InterfaceLanguage::japanese),
        QStringLiteral("接続リクエストに失敗しました（418）。接続設定を確認してください。"));
    EXPECT_EQ(Error::plain(Case::missingConnector).message(InterfaceLanguage::portuguese),
        QStringLiteral("O conector selecionado não está mais disponível. Escolha o app novamente."));
}

TEST(MCPClientManagerErrorMessage, NamesShowAsPlainText)
{
    // A name is never read as a template or as markup: it shows exactly as written.
    const QString name = QStringLiteral("<b>{0} %1 {1}</b>");
    EXPECT_EQ(english(Error::missingCredential(name)), name + QStringLiteral(" is missing its saved credential. Reconnect it."));
    EXPECT_EQ(Error::missingCredential(name).message(InterfaceLanguage::spanish),
        QStringLiteral("Falta la credencial guardada de ") + name + QStringLiteral(". Vuelve a conectarlo."));
}

TEST(MCPClientManagerErrorMessage, WrappersShowTheInnerConnectorError)
{
    const Error wrapsMissing = Error::preflightFailure(Error::plain(Case::missingConnector));
    EXPECT_EQ(english(wrapsMissing), english(Error::plain(Case::missingConnector)));
    const Error nested = Error::preflightFailure(
        Error::outcomeUnknownWithReference(QStringLiteral("r-1"), Error::plain(Case::thingsNotInstalled)));
    EXPECT_EQ(english(nested), english(Error::plain(Case::thingsNotInstalled)));
    EXPECT_EQ(chinese(nested), chinese(Error::plain(Case::thingsNotInstalled)));
    const Error foreign = Error::preflightFailure(MCPExplicitProviderFailure {});
    EXPECT_EQ(english(foreign), english(Error::invalidResponse({})));
    const Error unknownForeign = Error::outcomeUnknownWithReference(QStringLiteral("r"), ConnectorTimedOut {});
    EXPECT_EQ(english(unknownForeign), english(Error::invalidResponse({})));
    for (const Error& error : { wrapsMissing, nested, foreign })
        EXPECT_EQ(error.analyticsCode(), QStringLiteral("connector_preflight_failure"));
    // The whole inner failure is kept, not its text.
    ASSERT_NE(nested.wrapped(), nullptr);
    const auto* inner = nested.wrapped()->as<MCPClientManagerError>();
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->errorCase(), Case::outcomeUnknownWithReference);
    EXPECT_EQ(inner->text(), QStringLiteral("r-1"));
}

// A desktop app that falls silent once the write was sent may still make the item when it wakes:
// the person is told that whether it was saved is unknown and to look first, never only to try
// again (that is for a silence before anything was sent), in every language, the app named
// wherever the row names it and never read as a template.
TEST(MCPClientManagerErrorMessage, ASilenceAfterTheWriteWasSentIsToldAsUnknownNotAsAFailure)
{
    const Error sent = Error::sentRequestUnanswered(QStringLiteral("Gnote"));
    EXPECT_EQ(english(sent),
        QStringLiteral("Gnote did not answer in time, so Venkal cannot tell whether it was saved. Check Gnote before trying again, "
                       "to avoid a duplicate."));
    EXPECT_EQ(english(Error::outcomeUnknownWithReference(QStringLiteral("uid-1"), sent)), english(sent));
    const Error before = Error::appDidNotAnswer(QStringLiteral("Gnote"));
    for (int language = 0; language < 8; ++language) {
        SCOPED_TRACE(language);
        const QString said = sent.message(InterfaceLanguage(language));
        EXPECT_EQ(said.count(QStringLiteral("Gnote")), 2) << said.toStdString();
        EXPECT_NE(said, before.message(InterfaceLanguage(language)));
        const QString odd = QStringLiteral("<b>{0}</b>");
        EXPECT_EQ(Error::sentRequestUnanswered(odd).message(InterfaceLanguage(language)).count(odd), 2);
    }
    EXPECT_EQ(sent.refusalReason(), std::nullopt);
    EXPECT_EQ(sent.analyticsCode(), QStringLiteral("connector_request_unanswered"));
}

TEST(MCPClientManagerErrorMessage, FrozenFormattingIsMatchedExactly)
{
    const QString generic = QStringLiteral(" is outside Venkal's current create-only capabilities, so it was not run.");
    for (const QString& name : { QStringLiteral("Apple_notes_frozen_formatting_context"),
             QStringLiteral(" apple_notes_frozen_formatting_context") })
        EXPECT_EQ(english(Error::unsupportedWorkflowCapability(name)), name + generic);
}

// A reviewed action that no longer fits its connection is told in words, never by the review's
// internal name, in every language.
TEST(MCPClientManagerErrorMessage, AReviewThatNoLongerFitsIsToldWithoutItsInternalName)
{
    for (const QString& name : { QStringLiteral("content_action_review"), QStringLiteral("content_action_calendar_review") }) {
        const Error error = Error::unsupportedWorkflowCapability(name);
        EXPECT_TRUE(english(error).startsWith(QStringLiteral("Nothing was written: this action no longer matches what was reviewed")))
            << english(error).toStdString();
        for (const InterfaceLanguage language : { InterfaceLanguage::german, InterfaceLanguage::japanese, InterfaceLanguage::chinese })
            EXPECT_FALSE(error.message(language).contains(QStringLiteral("content_action"))) << error.message(language).toStdString();
    }
}

// A refusal before the write travels to the item's line as a code, since a stored receipt keeps
// no error: the code gives back the refusal's own words in every language, and only a refusal the
// person can act on has one. A detail read back from the file that is not of its writer's shape
// gives no words.
TEST(MCPClientManagerErrorCodes, ARefusalsCodeGivesBackItsOwnWordsInEveryLanguage)
{
    const auto before = [](Error inner) { return Error::preflightFailure(ConnectorFailure(std::move(inner))); };
    const struct {
        const char* what;
        Error error;
        std::optional<QString> code;
    } rows[] = {
        { "Gnote silent", before(Error::appDidNotAnswer(QStringLiteral("Gnote"))), QStringLiteral("gnote_did_not_answer") },
        { "calendar service silent", before(Error::appDidNotAnswer(Error::calendarServiceName())),
            QStringLiteral("calendar_service_did_not_answer") },
        { "task lists", before(Error::plain(Case::localRemindersPermissionDenied)), QStringLiteral("task_lists_not_reached") },
        { "calendars", before(Error::plain(Case::localCalendarPermissionDenied)), QStringLiteral("calendars_not_reached") },
        { "linked inbox", before(Error::refusedBeforeWrite(Error::Refusal::vaultInboxIsALink)), QStringLiteral("vault_inbox_is_a_link") },
        { "large note", before(Error::refusedBeforeWrite(Error::Refusal::noteTooLarge, QStringLiteral("1048576"))),
            QStringLiteral("note_too_large:1048576") },
        { "year 10000", before(Error::refusedBeforeWrite(Error::Refusal::dateOutOfRange, QStringLiteral("10000-06-01"))),
            QStringLiteral("date_out_of_range:10000-06-01") },
        { "year 1899", before(Error::refusedBeforeWrite(Error::Refusal::dateOutOfRange, QStringLiteral("1899-12-31"))),
            QStringLiteral("date_out_of_range:1899-12-31") },
        { "calendar gone", before(Error::refusedBeforeWrite(Error::Refusal::calendarNotAvailable)), QStringLiteral("calendar_not_available") },
        { "task list gone", Error::taskListNotAvailable(), QStringLiteral("task_list_not_available") },
        { "unreadable", before(Error::invalidResponse(QStringLiteral("x"))), std::nullopt },
        { "another app silent", before(Error::appDidNotAnswer(QStringLiteral("Other"))), std::nullopt },
        { "text too long", Error::refusedBeforeWrite(Error::Refusal::textTooLong, QStringLiteral("9"), 8), std::nullopt },
        { "bare preflight", Error::preflightFailure(ConnectorFailure(ConnectorTimedOut {})), std::nullopt },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(row.error.refusalReason(), row.code);
        if (!row.code)
            continue;
        for (int language = 0; language < 8; ++language) {
            const std::optional<QString> said = Error::refusalText(*row.code, InterfaceLanguage(language));
            ASSERT_TRUE(said.has_value()) << language;
            EXPECT_EQ(*said, row.error.message(InterfaceLanguage(language))) << language;
        }
    }
    EXPECT_TRUE(Error::refusalText(QStringLiteral("date_out_of_range:10000-06-01"), InterfaceLanguage::english)->contains(QStringLiteral("10000-06-01")));
    for (const char* stored : { "date_out_of_range:<b>1</b>", "date_out_of_range:", "note_too_large:many", "gnote_did_not_answer:x",
             "task_lists_not_reached:", "nothing_of_ours", "" })
        EXPECT_FALSE(Error::refusalText(QString::fromUtf8(stored), InterfaceLanguage::english).has_value()) << stored;
}

TEST(MCPClientManagerErrorCodes, AnalyticsCodes)
{
    const struct {
        Error error;
        const char* code;
    } cases[] = {
        { Error::outcomeUnknownWithReference(QStringLiteral("r"), ConnectorCancelled {}), "connector_outcome_unknown" },
        { Error::missingCredential({}), "connector_missing_credential" },
        { Error::invalidEndpoint({}), "connector_invalid_endpoint" },
        { Error::invalidResponse({}), "connector_invalid_response" },
        { Error::remoteMCPNoTools({}), "connector_no_tools" },
        { Error::unsupportedWorkflowCapability({}), "connector_unsupported_capability" },
        { Error::httpError(401, {}), "connector_authentication_required" },
        { Error::connectorHTTPError(403, {}, Kind::notionAPI), "connector_access_denied" },
        { Error::httpError(429, {}), "connector_rate_limited" },
        { Error::httpError(404, {}), "connector_http_client_error" },
        { Error::connectorHTTPError(503, {}, Kind::todoistAPI), "connector_http_server_error" },
        { Error::httpError(302, {}), "connector_http_error" },
        { Error::plain(Case::missingConnector), "connector_missing" },
        { Error::plain(Case::localCalendarPermissionDenied), "connector_calendar_permission_denied" },
        { Error::plain(Case::localRemindersPermissionDenied), "connector_reminders_permission_denied" },
        { Error::plain(Case::localNotesAutomationDenied), "connector_notes_permission_denied" },
        { Error::plain(Case::thingsNotInstalled), "connector_things_unavailable" },
        { Error::plain(Case::calendarTimeMissingOrAmbiguous), "connector_calendar_time_invalid" },
        { Error::plain(Case::notionParentRequired), "connector_notion_parent_required" },
        { Error::plain(Case::notionNoWritableParent), "connector_notion_parent_unavailable" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.error.analyticsCode(), QLatin1String(c.code)) << c.code;
}

TEST(MCPClientManagerErrorCodes, DescriptionsAndDiagnosticDetail)
{
    EXPECT_EQ(Error::invalidEndpoint(QStringLiteral("   ")).serverDebugDetail(), std::nullopt);
    EXPECT_EQ(Error::invalidEndpoint(QStringLiteral("   ")).message(InterfaceLanguage::english),
        Error::invalidEndpoint(QStringLiteral("Obsidian vault")).message(InterfaceLanguage::english));
    EXPECT_EQ(Error::invalidResponse(QStringLiteral("  No default calendar.\n")).serverDebugDetail(),
        QStringLiteral("No default calendar."));
    EXPECT_EQ(Error::httpError(500, QStringLiteral(" {\"error\":\"x\"} ")).serverDebugDetail(),
        QStringLiteral("{\"error\":\"x\"}"));
    EXPECT_EQ(Error::httpError(500, QStringLiteral("  ")).serverDebugDetail(), std::nullopt);
    EXPECT_EQ(Error::remoteMCPNoTools(QStringLiteral("S")).serverDebugDetail(),
        QStringLiteral("S returned an empty MCP tools/list result."));
    // A server that lists tools is not an empty one, however many of them the rules refuse.
    EXPECT_EQ(Error::remoteMCPNoTools(QStringLiteral("S"), 13).serverDebugDetail(),
        QStringLiteral("S listed 13 MCP tools; the create-only rules admitted none of them."));
    EXPECT_EQ(Error::remoteMCPNoTools(QStringLiteral("S"), 13).errorDescription(),
        QStringLiteral("S lists tools, but none of them can create items."));
    EXPECT_EQ(Error::remoteMCPNoTools(QStringLiteral("S")).errorDescription(), QStringLiteral("S did not return any writable tools."));
    EXPECT_EQ(Error::remoteMCPNoTools(QStringLiteral("S"), 13).analyticsCode(), QStringLiteral("connector_no_tools"));
    EXPECT_NE(Error::remoteMCPNoTools(QStringLiteral("S"), 13), Error::remoteMCPNoTools(QStringLiteral("S")));
    for (const InterfaceLanguage language : allCases<InterfaceLanguage>()) {
        const QString listed = Error::remoteMCPNoTools(QStringLiteral("S"), 13).message(language);
        EXPECT_TRUE(listed.startsWith(QStringLiteral("S"))) << listed.toStdString();
        EXPECT_NE(listed, Error::remoteMCPNoTools(QStringLiteral("S")).message(language)) << listed.toStdString();
    }
    EXPECT_EQ(Error::unsupportedWorkflowCapability(Error::frozenFormattingCapability()).serverDebugDetail(),
        QStringLiteral("apple_notes_frozen_formatting_context is outside Venkal's create-only Remote MCP boundary."));
    for (const Error& none : { Error::preflightFailure(ConnectorCancelled {}), Error::missingCredential(QStringLiteral("a")),
             Error::plain(Case::missingConnector), Error::plain(Case::notionParentRequired),
             Error::plain(Case::notionNoWritableParent) })
        EXPECT_EQ(none.serverDebugDetail(), std::nullopt);
    EXPECT_EQ(Error::plain(Case::thingsNotInstalled).serverDebugDetail(),
        QStringLiteral("Things 3 is not installed or cannot handle things:/// URLs."));

    EXPECT_EQ(Error::invalidResponse(QStringLiteral("d")).errorDescription(), QStringLiteral("Invalid MCP response: d"));
    EXPECT_EQ(Error::invalidEndpoint(QStringLiteral("d")).errorDescription(), QStringLiteral("Invalid endpoint: d"));
    EXPECT_EQ(Error::unsupportedWorkflowCapability(QStringLiteral("t")).errorDescription(),
        QStringLiteral("The tool t is outside Venkal's create-only workflow boundary."));
    EXPECT_EQ(Error::connectorHTTPError(502, {}, Kind::notionAPI).errorDescription(),
        QStringLiteral("Connector request failed (502)."));
    EXPECT_EQ(Error::preflightFailure(ConnectorCancelled {}).errorDescription(),
        QStringLiteral("Connector preflight failed before creation."));
    EXPECT_EQ(MCPExplicitProviderFailure::description(), QStringLiteral("The connected app rejected the operation."));
}

TEST(MCPClientManagerErrorReporting, TheHubShowsItsTextAndFindsItBehindTheInterface)
{
    const CaughtError caught = Error::connectorHTTPError(401, QStringLiteral("x"), Kind::flomoMCP);
    const QString text = error_texts::localizedErrorMessage(
        caught, InterfaceLanguage::chinese, [](const CaughtError&) { return false; });
    EXPECT_EQ(text, chinese(Error::connectorHTTPError(401, {}, Kind::flomoMCP)));
    ASSERT_NE(caught.as<MCPClientManagerError>(), nullptr);
    EXPECT_EQ(caught.as<MCPClientManagerError>()->status(), 401);
    EXPECT_EQ(caught.as<GoogleWorkspaceConnectionError>(), nullptr);

    GoogleWorkspaceConnectionError google;
    google.errorCase = GoogleWorkspaceConnectionError::Case::missingRequiredScopes;
    google.scopes = { QStringLiteral("https://www.googleapis.com/auth/gmail.compose") };
    EXPECT_EQ(google.message(InterfaceLanguage::english),
        QStringLiteral("Google authorization is missing required access. Reauthorize Gmail/Calendar."));
    EXPECT_EQ(google.errorDescription(),
        QStringLiteral("Google authorization is missing required scopes: https://www.googleapis.com/auth/gmail.compose."));
    const CaughtError caughtGoogle = google;
    EXPECT_EQ(error_texts::localizedErrorMessage(caughtGoogle, InterfaceLanguage::korean, [](const CaughtError&) { return false; }),
        QStringLiteral("Google 인증 범위가 부족합니다. Gmail/Calendar를 다시 승인하세요."));
}

// A connector's failure reaches the person as the hub shows it: Mail's in its own words, its case
// name ("no_enabled_accounts") left to the description the logs keep.
TEST(MCPClientManagerErrorReporting, AMailFailureShowsItsWordsNotItsCaseName)
{
    const AppleMailNativeError mail(AppleMailNativeError::Case::noEnabledAccounts);
    const CaughtError caught = caughtConnectorFailure(ConnectorFailure(mail));
    const QString text = error_texts::localizedErrorMessage(caught, InterfaceLanguage::english, [](const CaughtError&) { return false; });
    EXPECT_EQ(text, QStringLiteral("Open Evolution and set up or enable a mail account, then check again."));
    EXPECT_FALSE(text.contains(QStringLiteral("no_enabled_accounts")));
    EXPECT_TRUE(ConnectorFailure(mail).description().contains(QStringLiteral("no_enabled_accounts")));
}

} // namespace
} // namespace venkal
