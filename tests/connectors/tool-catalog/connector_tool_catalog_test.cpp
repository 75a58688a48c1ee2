// The planner's tool catalog: what each connector kind offers in both modes, the device-side
// targets and their bindings, the remote servers after the rest in list order, and the remote
// listing cache.

#include "connectors/apple-mail/apple_mail_dispatch.h"
#include "connectors/remote-mcp/remote_mcp_runtime_store.h"
#include "connectors/tool-catalog/built_in_tool_texts.h"
#include "connectors/tool-catalog/remote_tool_descriptor_fetch_mode.h"
#include "tests/connectors/tool-catalog/catalog_fixture.h"

#include <QCryptographicHash>
#include <QDir>
#include <QJsonDocument>
#include <QTimeZone>
#include <QRegularExpression>

namespace venkal {
namespace {

using Kind = VoiceWorkflowConnectorKind;
using Mode = RemoteMCPToolDescriptorFetchMode;
using testing::FakeMCPServer;

QStringList toolNames(const QList<VoiceWorkflowToolDescriptor>& catalog)
{
    QStringList names;
    for (const VoiceWorkflowToolDescriptor& descriptor : catalog)
        names.append(descriptor.toolName);
    return names;
}

QString lowerID(const VoiceWorkflowConnectorConfig& connector)
{
    return connector.id.toString(QUuid::WithoutBraces).toLower();
}

TEST(BuiltInToolTexts, EveryFixedTextHasItsPublishedLength)
{
    namespace tools = built_in_tools;
    struct Row {
        const BuiltInToolText& text;
        qsizetype description;
        qsizetype schema;
    };
    const Row rows[] = { { tools::flomoWebhook(), 258, 138 }, { tools::obsidian(), 299, 406 }, { tools::appleMail(), 215, 105 },
        { tools::appleNotes(), 288, 363 }, { tools::appleReminders(), 221, 558 }, { tools::appleCalendarWorkflow(), 385, 701 },
        { tools::appleCalendarVoiceCommand(), 233, 0 }, { tools::things(), 130, 286 }, { tools::todoist(), 156, 345 },
        { tools::notion(), 301, 519 } };
    for (const Row& row : rows) {
        EXPECT_EQ(row.text.description.size(), row.description) << row.text.toolName.toStdString();
        EXPECT_EQ(row.text.inputSchemaJSON.size(), row.schema) << row.text.toolName.toStdString();
        if (row.schema > 0) {
            EXPECT_TRUE(QJsonDocument::fromJson(row.text.inputSchemaJSON.toUtf8()).isObject()) << row.text.toolName.toStdString();
        }
    }
    EXPECT_EQ(tools::flomoMCPDescription().size(), 291);

    const QString single = tools::appleCalendarVoiceCommandSchema({ QStringLiteral("cal-1") });
    EXPECT_TRUE(single.startsWith(QStringLiteral(R"({"properties":{"alert_minutes":)"))) << single.toStdString();
    EXPECT_TRUE(single.contains(QStringLiteral(R"("enum":["cal-1"])")));
    EXPECT_TRUE(single.endsWith(
        QStringLiteral(R"("required":["title","calendar_target_token","start_date","end_date","time_zone"],"type":"object"})")));
}


class ConnectorToolCatalog : public testing::ConnectorCatalogTest {
protected:
    FakeMCPServer first { server, "/first" };
    FakeMCPServer second { server, "/second" };

    void SetUp() override
    {
        ConnectorCatalogTest::SetUp();
        first.addTool(creatableTool("create_page"), noResult);
        first.addTool(creatableTool("delete_page"), noResult);
        second.addTool(creatableTool("add_task"), noResult);
        second.addTool(creatableTool("create_task"), noResult);
    }
};

TEST_F(ConnectorToolCatalog, VoiceCommandModeOffersEachKindWithItsTargetsAndRemoteServersLast)
{
    VoiceWorkflowConnectorConfig remoteFirst = saved(Kind::remoteMCP, first.endpoint().toString());
    VoiceWorkflowConnectorConfig remoteSecond = saved(Kind::remoteMCP, second.endpoint().toString());
    VoiceWorkflowConnectorConfig flomo = saved(Kind::flomoMCP);
    credentials->secrets.insert(flomo.id, server.url(QStringLiteral("/iwh/hook/")).toString());
    VoiceWorkflowConnectorConfig obsidian = saved(Kind::obsidianVault, "  " + vault.path() + "/./ ");
    VoiceWorkflowConnectorConfig mailConnector = saved(Kind::appleMail);
    VoiceWorkflowConnectorConfig notesConnector = saved(Kind::appleNotes);
    VoiceWorkflowConnectorConfig reminders = saved(Kind::appleReminders);
    VoiceWorkflowConnectorConfig calendar = saved(Kind::appleCalendar);
    VoiceWorkflowConnectorConfig things = saved(Kind::thingsURLScheme);
    VoiceWorkflowConnectorConfig todoist = saved(Kind::todoistAPI);
    VoiceWorkflowConnectorConfig disabled = saved(Kind::todoistAPI);
    disabled.isEnabled = false;
    VoiceWorkflowConnectorConfig notion = saved(Kind::notionAPI);
    notion.notionInbox = VoiceWorkflowNotionInbox { QStringLiteral("page_id"), QStringLiteral("abc"), QStringLiteral("Inbox"), std::nullopt };
    credentials->secrets.insert(notion.id, QStringLiteral("secret_notion"));
    VoiceWorkflowConnectorConfig gmail = saved(Kind::gmailAPI);
    VoiceWorkflowConnectorConfig googleCalendar = saved(Kind::googleCalendarAPI);
    // The first server answers last: its place in the list still decides.
    first.setToolsListPause(std::chrono::milliseconds(15));

    const QList<VoiceWorkflowConnectorConfig> connectors { remoteFirst, flomo, obsidian, mailConnector, gmail, notesConnector,
        remoteSecond, reminders, calendar, things, disabled, todoist, notion, googleCalendar };
    const QList<VoiceWorkflowToolDescriptor> tools = catalog(connectors);
    EXPECT_EQ(toolNames(tools),
        (QStringList { "flomo.create_memo", "obsidian.create_note", "apple_mail.create_draft", "apple_notes.create_note",
            "apple_reminders.create_reminder", "apple_calendar.create_event", "todoist.create_task", "notion.create_page",
            "create_page", "add_task", "create_task" }))
        << "Things only where the desktop has an application for its addresses, as this one has not";
    ASSERT_EQ(tools.size(), 11);

    const QRegularExpression revision(QStringLiteral("^[0-9a-f]{64}$"));
    for (const VoiceWorkflowToolDescriptor& descriptor : tools) {
        ASSERT_TRUE(descriptor.localDestinationRevision);
        EXPECT_TRUE(revision.match(*descriptor.localDestinationRevision).hasMatch());
        EXPECT_EQ(descriptor.serverID, descriptor.serverID.toLower());
    }
    const auto& [flomoTool, obsidianTool, mailTool, notesTool, remindersTool, calendarTool] = std::tie(
        tools[0], tools[1], tools[2], tools[3], tools[4], tools[5]);
    EXPECT_EQ(flomoTool.serverID, lowerID(flomo));
    EXPECT_EQ(flomoTool.providerID, QStringLiteral("flomo"));
    EXPECT_EQ(flomoTool.localDestinationRevision, MCPClientManager::destinationRevision(flomo));
    EXPECT_FALSE(flomoTool.targetCatalog);

    // The vault: its cleaned path behind a token of the connector and that path.
    const QString vaultPath = QDir::cleanPath(vault.path());
    const QString obsidianToken = QStringLiteral("obsidian-target-")
        + QString::fromLatin1(QCryptographicHash::hash((lowerID(obsidian) + QChar(0x1F) + vaultPath).toUtf8(),
            QCryptographicHash::Sha256).left(16).toHex());
    ASSERT_TRUE(obsidianTool.targetCatalog);
    EXPECT_EQ(*obsidianTool.targetCatalog,
        (QList { VoiceWorkflowToolTargetDescriptor { obsidianToken, QFileInfo(vaultPath).fileName(), std::nullopt, true } }));
    EXPECT_EQ(obsidianTool.deviceDefaultTarget, obsidianToken);
    EXPECT_EQ(obsidianTool.localTargetBindings, (QList { VoiceWorkflowLocalTargetBinding { obsidianToken, vaultPath } }));

    // Mail: the binding is the account and sender as sorted-key JSON, which the dispatch reads.
    ASSERT_TRUE(mailTool.targetCatalog);
    ASSERT_EQ(mailTool.targetCatalog->size(), 1);
    EXPECT_EQ(mailTool.targetCatalog->first().displayLabel, QStringLiteral("Home"));
    EXPECT_EQ(mailTool.targetCatalog->first().detailLabel, QStringLiteral("me@home.test"));
    ASSERT_EQ(mailTool.localTargetBindings.size(), 1);
    EXPECT_EQ(mailTool.localTargetBindings.first().targetContainerID, QStringLiteral(R"({"accountID":"acct-1","sender":"me@home.test"})"));
    EXPECT_EQ(AppleMailTarget::decode(mailTool.localTargetBindings.first().targetContainerID.toUtf8()),
        (AppleMailTarget { QStringLiteral("acct-1"), QStringLiteral("me@home.test") }));
    EXPECT_EQ(mailTool.deviceDefaultTarget, mailTool.localTargetBindings.first().targetToken);
    EXPECT_TRUE(mailTool.localTargetBindings.first().targetToken.startsWith(QStringLiteral("mail-target-")));

    EXPECT_EQ(notesTool.serverID, lowerID(notesConnector));
    const QString notesToken = MCPClientManager::appleNotesTargetToken(notesConnector.id, notes->destination);
    EXPECT_EQ(notesTool.targetCatalog,
        (QList { VoiceWorkflowToolTargetDescriptor { notesToken, QStringLiteral("Unfiled Notes"), QStringLiteral("Gnote"), true } }));
    EXPECT_EQ(notesTool.localTargetBindings,
        (QList { VoiceWorkflowLocalTargetBinding { notesToken, QStringLiteral("gnote") + QChar(0x1F) + QStringLiteral("gnote-unfiled") } }));

    ASSERT_TRUE(remindersTool.targetCatalog);
    ASSERT_EQ(remindersTool.targetCatalog->size(), 1);
    EXPECT_EQ(remindersTool.targetCatalog->first().displayLabel, QStringLiteral("Inbox"));
    EXPECT_EQ(remindersTool.localTargetBindings.first().targetContainerID, QStringLiteral("inbox"));
    EXPECT_EQ(remindersTool.deviceDefaultTarget, remindersTool.targetCatalog->first().targetToken);

    // The writable calendars only, each token in the schema's enumeration; the default first.
    ASSERT_TRUE(calendarTool.targetCatalog);
    ASSERT_EQ(calendarTool.targetCatalog->size(), 2);
    QStringList calendarIDs;
    for (const VoiceWorkflowLocalTargetBinding& binding : calendarTool.localTargetBindings) {
        calendarIDs.append(binding.targetContainerID);
        EXPECT_TRUE(calendarTool.inputSchemaJSON->contains(binding.targetToken));
    }
    EXPECT_EQ(calendarIDs, (QStringList { "personal", "work" }));
    EXPECT_EQ(calendarTool.deviceDefaultTarget, calendarTool.localTargetBindings.first().targetToken);

    // Remote: the admitted tools only, each with its server's revision.
    EXPECT_EQ(tools[8].serverID, lowerID(remoteFirst));
    EXPECT_EQ(tools[8].safetyPolicy, VoiceWorkflowActionSafetyPolicy::externalUnknown);
    EXPECT_FALSE(tools[8].providerID);
    EXPECT_EQ(tools[8].localDestinationRevision, MCPClientManager::destinationRevision(remoteFirst));
    EXPECT_EQ(tools[9].serverID, lowerID(remoteSecond));

    // A new save is a new revision.
    todoist.updatedAt = todoist.updatedAt.addSecs(1);
    EXPECT_NE(catalog({ todoist }).first().localDestinationRevision, tools[6].localDestinationRevision);
    EXPECT_TRUE(catalog({}).isEmpty());
    EXPECT_TRUE(catalog({ disabled, gmail, googleCalendar }).isEmpty());
}

TEST_F(ConnectorToolCatalog, WorkflowModeDescribesWithoutLookingAtTheDesktop)
{
    VoiceWorkflowConnectorConfig missingVault = saved(Kind::obsidianVault, vault.path() + QStringLiteral("/nowhere"));
    VoiceWorkflowConnectorConfig notion = saved(Kind::notionAPI);
    VoiceWorkflowConnectorConfig things = saved(Kind::thingsURLScheme);
    const QList<VoiceWorkflowConnectorConfig> connectors { saved(Kind::appleMail), missingVault, saved(Kind::appleCalendar), notion, things };
    const QList<VoiceWorkflowToolDescriptor> workflow = catalog(connectors, false);
    EXPECT_EQ(toolNames(workflow),
        (QStringList { "obsidian.create_note", "apple_calendar.create_event", "notion.create_page", "things.add_todo" }));
    EXPECT_EQ(workflow[1].inputSchemaJSON, built_in_tools::appleCalendarWorkflow().inputSchemaJSON);
    EXPECT_FALSE(workflow[1].targetCatalog);
    EXPECT_EQ(mail->discoveries, 0);
    // Voice-command mode: a vault that is not there, a Notion connector without token and inbox,
    // and Things on a desktop without an application for its addresses offer nothing.
    EXPECT_EQ(toolNames(catalog({ missingVault, notion, things })), QStringList());
}

TEST_F(ConnectorToolCatalog, AFailedLookupTakesOnlyItsOwnConnectorAway)
{
    const VoiceWorkflowConnectorConfig mailConnector = saved(Kind::appleMail);
    const VoiceWorkflowConnectorConfig notesConnector = saved(Kind::appleNotes);
    const VoiceWorkflowConnectorConfig reminders = saved(Kind::appleReminders);
    const VoiceWorkflowConnectorConfig calendar = saved(Kind::appleCalendar);
    VoiceWorkflowConnectorConfig flomo = saved(Kind::flomoMCP);
    VoiceWorkflowConnectorConfig notion = saved(Kind::notionAPI);
    credentials->secrets.insert(notion.id, QStringLiteral("secret_notion"));
    // The inbox type is matched exactly.
    notion.notionInbox = VoiceWorkflowNotionInbox { QStringLiteral("Page_id"), QStringLiteral("abc"), QStringLiteral("Inbox"), std::nullopt };
    VoiceWorkflowConnectorConfig broken = saved(Kind::remoteMCP, first.endpoint().toString());
    first.setFailsToolsList(true);
    VoiceWorkflowConnectorConfig working = saved(Kind::remoteMCP, second.endpoint().toString());
    mail->discoveryFailure = AppleMailFailure(AppleMailNativeError(AppleMailNativeError::Case::outcomeUnknown));
    notes->destinationFailure = ConnectorFailure(ConnectorCancelled {});
    calendars.setAccessGranted(false);

    const QList<VoiceWorkflowToolDescriptor> tools
        = catalog({ broken, mailConnector, notesConnector, reminders, calendar, flomo, notion, working });
    // The task list without access is still offered, without a target.
    EXPECT_EQ(toolNames(tools), (QStringList { "apple_reminders.create_reminder", "add_task", "create_task" }));
    EXPECT_FALSE(tools.first().targetCatalog);
    EXPECT_FALSE(tools.first().deviceDefaultTarget);
    EXPECT_TRUE(tools.first().localTargetBindings.isEmpty());
}

TEST_F(ConnectorToolCatalog, MailOffersOnlyAddressesOneAccountOwnsAndAtMostThirtyTwo)
{
    const VoiceWorkflowConnectorConfig mailConnector = saved(Kind::appleMail);
    const QList<AppleMailAccount> shared { { QStringLiteral("a"), QStringLiteral("Work"), { QStringLiteral("Team@Example.test") }, true },
        { QStringLiteral("b"), QStringLiteral("Personal"), { QStringLiteral("team@example.test"), QStringLiteral("me@example.test") }, true },
        { QStringLiteral("c"), QStringLiteral("Off"), { QStringLiteral("off@example.test") }, false } };
    const VoiceWorkflowToolDescriptor one = MCPClientManager::appleMailToolDescriptor(mailConnector, shared);
    ASSERT_TRUE(one.targetCatalog);
    ASSERT_EQ(one.targetCatalog->size(), 1);
    EXPECT_EQ(one.targetCatalog->first().displayLabel, QStringLiteral("Personal"));
    EXPECT_EQ(one.targetCatalog->first().detailLabel, QStringLiteral("me@example.test"));
    EXPECT_EQ(one.deviceDefaultTarget, one.targetCatalog->first().targetToken);

    for (const int count : { 2, 32, 33 }) {
        AppleMailAccount many { QStringLiteral("m"), QStringLiteral("Many"), {}, true };
        for (int index = 0; index < count; ++index)
            many.emailAddresses.append(QStringLiteral("a%1@example.test").arg(index));
        const VoiceWorkflowToolDescriptor made = MCPClientManager::appleMailToolDescriptor(mailConnector, { many });
        EXPECT_EQ(made.targetCatalog->size(), count > 32 ? 0 : count) << count;
        EXPECT_EQ(made.localTargetBindings.size(), count > 32 ? 0 : count) << count;
        EXPECT_FALSE(made.deviceDefaultTarget) << count;
        mail->accounts = { many };
        EXPECT_EQ(catalog({ mailConnector }).size(), count > 32 ? 0 : 1) << count;
    }
}

TEST_F(ConnectorToolCatalog, RemoteListingsAreCachedAndAStaleOneIsRefreshedOnceInTheBackground)
{
    const VoiceWorkflowConnectorConfig remote = saved(Kind::remoteMCP, first.endpoint().toString());
    RemoteMCPRuntimeStore& store = *manager.remoteRuntimeStore();
    ASSERT_EQ(catalog({ remote }).size(), 1);
    ASSERT_EQ(catalog({ remote }).size(), 1);
    EXPECT_EQ(first.toolsListCount(), 1);

    // Older than the time to live: answered from memory at once, one refresh for two requests.
    const QList<VoiceWorkflowToolDescriptor> listed = *store.staleToolCatalog(remote.id);
    store.recordToolCatalog(remote.id, listed, QDateTime::currentDateTimeUtc().addSecs(-601));
    first.addTool(creatableTool("create_note"), noResult);
    EXPECT_EQ(toolNames(catalog({ remote })), QStringList { "create_page" });
    EXPECT_EQ(toolNames(catalog({ remote })), QStringList { "create_page" });
    EXPECT_TRUE(testing::waitUntil([&] { return !store.isRefreshingInBackground(remote.id); }));
    EXPECT_EQ(first.toolsListCount(), 2);
    EXPECT_EQ(toolNames(catalog({ remote })), (QStringList { "create_page", "create_note" }));
    EXPECT_EQ(first.toolsListCount(), 2);

    // A failed refresh leaves the stale listing; the next request tries again.
    store.recordToolCatalog(remote.id, listed, QDateTime::currentDateTimeUtc().addSecs(-700));
    first.setFailsToolsList(true);
    EXPECT_EQ(toolNames(catalog({ remote })), QStringList { "create_page" });
    EXPECT_TRUE(testing::waitUntil([&] { return !store.isRefreshingInBackground(remote.id); }));
    EXPECT_EQ(toolNames(catalog({ remote })), QStringList { "create_page" });
    EXPECT_TRUE(testing::waitUntil([&] { return !store.isRefreshingInBackground(remote.id); }));
    EXPECT_EQ(first.toolsListCount(), 4);
    first.setFailsToolsList(false);

    // Fresh mode, and a typed secret in either mode, always ask and record the answer.
    ASSERT_TRUE(run(manager.remoteToolDescriptors(remote, std::nullopt, Mode::fresh)));
    ASSERT_TRUE(run(manager.remoteToolDescriptors(remote, QStringLiteral("typed"), Mode::cached)));
    EXPECT_EQ(first.toolsListCount(), 6);
    EXPECT_EQ(first.requests().last().header("Authorization"), "Bearer typed");
    EXPECT_EQ(store.validToolCatalog(remote.id, 600, QDateTime::currentDateTimeUtc())->size(), 2);

    // Only side-effect names left: no tools, and nothing is recorded.
    const VoiceWorkflowConnectorConfig other = saved(Kind::remoteMCP, second.endpoint().toString());
    FakeMCPServer third { server, "/third" };
    third.addTool(creatableTool("send_email"), noResult);
    third.addTool(creatableTool("delete_page"), noResult);
    const VoiceWorkflowConnectorConfig sideEffects = saved(Kind::remoteMCP, third.endpoint().toString());
    const auto none = run(manager.remoteToolDescriptors(sideEffects, std::nullopt, Mode::cached));
    ASSERT_FALSE(none);
    EXPECT_EQ(error(none).errorCase(), MCPClientManagerError::Case::remoteMCPNoTools);
    // It lists tools, none of which can create: said so, never as an empty listing.
    EXPECT_EQ(error(none).listedToolCount(), 2);
    EXPECT_EQ(error(none).message(InterfaceLanguage::english),
        QStringLiteral("My connector lists tools, but none of them can create items. Venkal only uses MCP tools that create new items."));
    EXPECT_FALSE(error(none).serverDebugDetail()->contains(QStringLiteral("empty")));
    EXPECT_FALSE(store.staleToolCatalog(sideEffects.id));
    FakeMCPServer fourth { server, "/fourth" };
    const auto empty = run(manager.remoteToolDescriptors(saved(Kind::remoteMCP, fourth.endpoint().toString()), std::nullopt, Mode::cached));
    ASSERT_FALSE(empty);
    EXPECT_EQ(error(empty).listedToolCount(), 0);
    EXPECT_EQ(error(empty).serverDebugDetail(), QStringLiteral("My connector returned an empty MCP tools/list result."));
    EXPECT_EQ(toolNames(catalog({ sideEffects, other })), (QStringList { "add_task", "create_task" }));
}

TEST(RemoteMCPRuntimeStoreCatalog, AListingIsValidForSixHundredSecondsAndNeverEvicted)
{
    RemoteMCPRuntimeStore store;
    const QUuid id = QUuid::createUuid();
    const QDateTime fetched = QDateTime::fromSecsSinceEpoch(1'800'000'000, QTimeZone::utc());
    store.recordToolCatalog(id, { VoiceWorkflowToolDescriptor { .toolName = QStringLiteral("create_page") } }, fetched);
    EXPECT_TRUE(store.validToolCatalog(id, 600, fetched.addSecs(600)));
    EXPECT_FALSE(store.validToolCatalog(id, 600, fetched.addMSecs(600'500)));
    // A clock set back still finds it.
    EXPECT_TRUE(store.validToolCatalog(id, 600, fetched.addSecs(-60)));
    EXPECT_TRUE(store.staleToolCatalog(id));
    EXPECT_TRUE(store.markBackgroundRefresh(id));
    EXPECT_FALSE(store.markBackgroundRefresh(id));
    store.clearBackgroundRefresh(id);
    EXPECT_TRUE(store.markBackgroundRefresh(id));
    store.invalidateToolCatalog(id);
    EXPECT_FALSE(store.staleToolCatalog(id));
}

} // namespace
} // namespace venkal
