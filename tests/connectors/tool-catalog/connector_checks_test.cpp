// Validation, the permission prewarm, the read-only check and the connection test runner: what
// each kind asks, that a remote server is always asked again, and that the Mail and webhook
// checks send and write nothing.

#include "app/localization/interface_language.h"
#include "connector-errors/apple-mail/apple_mail_native_error.h"
#include "connectors/remote-mcp/remote_mcp_runtime_store.h"
#include "tests/connectors/tool-catalog/catalog_fixture.h"

#include <QDir>
#include <QFile>

namespace venkal {
namespace {

using Kind = VoiceWorkflowConnectorKind;
using Case = MCPClientManagerError::Case;
using testing::FakeMCPServer;

class ConnectorChecks : public testing::ConnectorCatalogTest {
protected:
    FakeMCPServer remoteServer { server, "/remote" };

    static bool isMailError(const ConnectorFailure& failure, AppleMailNativeError::Case expected)
    {
        const auto* native = failure.as<AppleMailNativeError>();
        return native && native->errorCase() == expected;
    }
};

TEST_F(ConnectorChecks, ValidationLooksOnlyAtWhatTheKindNeeds)
{
    // A webhook address validates by itself: nothing is sent anywhere.
    const VoiceWorkflowConnectorConfig flomo = saved(Kind::flomoMCP);
    ASSERT_TRUE(run(manager.validate(flomo, server.url(QStringLiteral("/iwh/hook/")).toString())));
    EXPECT_TRUE(server.requests().isEmpty());

    // The desktop's own applications validate always; their problems are the checks' business.
    mail->discoveryFailure = AppleMailFailure(AppleMailNativeError(AppleMailNativeError::Case::permissionDenied));
    notes->destinationFailure = ConnectorFailure(ConnectorCancelled {});
    for (const Kind kind : { Kind::appleMail, Kind::appleNotes, Kind::appleReminders, Kind::appleCalendar, Kind::thingsURLScheme })
        EXPECT_TRUE(run(manager.validate(saved(kind), std::nullopt))) << int(kind);
    EXPECT_EQ(mail->discoveries, 0);

    // A token typed as blanks is no token, whatever is stored.
    const VoiceWorkflowConnectorConfig todoist = saved(Kind::todoistAPI);
    credentials->secrets.insert(todoist.id, QStringLiteral("stored-token"));
    const auto blank = run(manager.validate(todoist, QStringLiteral("   ")));
    ASSERT_FALSE(blank);
    EXPECT_EQ(error(blank).errorCase(), Case::missingCredential);
    EXPECT_EQ(error(blank).text(), QStringLiteral("My connector"));
    EXPECT_TRUE(server.requests().isEmpty());

    // A vault must be a folder; a read-only one validates but fails the read-only check.
    QFile file(vault.filePath(QStringLiteral("note.md")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const auto notFolder = run(manager.validate(saved(Kind::obsidianVault, file.fileName()), std::nullopt));
    ASSERT_FALSE(notFolder);
    EXPECT_EQ(error(notFolder).errorCase(), Case::invalidEndpoint);
    EXPECT_EQ(error(notFolder).text(), QStringLiteral("Choose a valid Obsidian vault folder."));
    const QString readOnly = vault.filePath(QStringLiteral("read-only"));
    ASSERT_TRUE(QDir().mkdir(readOnly));
    ASSERT_TRUE(QFile::setPermissions(readOnly, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    const VoiceWorkflowConnectorConfig readOnlyVault = saved(Kind::obsidianVault, readOnly);
    EXPECT_TRUE(run(manager.validate(readOnlyVault, std::nullopt)));
    if (QFileInfo(readOnly).isWritable())
        GTEST_SKIP() << "running with rights that write into a read-only folder";
    const auto checked = run(manager.checkConnectionReadOnly(readOnlyVault, std::nullopt));
    ASSERT_FALSE(checked);
    EXPECT_EQ(error(checked).errorCase(), Case::invalidEndpoint);
    EXPECT_EQ(error(checked).text(), QStringLiteral("My connector"));
}

TEST_F(ConnectorChecks, ARemoteServerIsAlwaysAskedAgainByValidationAndTest)
{
    remoteServer.addTool(creatableTool("create_page"), noResult);
    remoteServer.addTool(creatableTool("add_task"), noResult);
    remoteServer.addTool(creatableTool("create_note"), noResult);
    remoteServer.addTool(creatableTool("delete_page"), noResult);
    const VoiceWorkflowConnectorConfig remote = saved(Kind::remoteMCP, remoteServer.endpoint().toString());
    ASSERT_EQ(catalog({ remote }).size(), 3);
    ASSERT_EQ(remoteServer.toolsListCount(), 1);
    ASSERT_EQ(remoteServer.initializeCount(), 1);

    // The cached listing and the session are dropped first: a new handshake, a new listing.
    ASSERT_TRUE(run(manager.validate(remote, QStringLiteral("typed"))));
    EXPECT_EQ(remoteServer.toolsListCount(), 2);
    EXPECT_EQ(remoteServer.initializeCount(), 2);
    EXPECT_EQ(remoteServer.requests().last().header("Authorization"), "Bearer typed");

    const auto tested = run(manager.runConnectionTest(remote, InterfaceLanguage::english));
    ASSERT_TRUE(tested) << tested.error().description().toStdString();
    EXPECT_EQ(*tested, MCPConnectionTestResult::dryRun(QStringLiteral("My connector"), 3));
    EXPECT_EQ(remoteServer.toolsListCount(), 3);
    EXPECT_TRUE(remoteServer.calls().isEmpty());

    FakeMCPServer sideEffects { server, "/side-effects" };
    sideEffects.addTool(creatableTool("send_email"), noResult);
    const auto none = run(manager.runConnectionTest(saved(Kind::remoteMCP, sideEffects.endpoint().toString()), InterfaceLanguage::english));
    ASSERT_FALSE(none);
    EXPECT_EQ(error(none).errorCase(), Case::remoteMCPNoTools);
}

TEST_F(ConnectorChecks, MailIsCheckedByItsAccountsAndNoDraftIsMade)
{
    const VoiceWorkflowConnectorConfig mailConnector = saved(Kind::appleMail);
    const auto tested = run(manager.runConnectionTest(mailConnector, InterfaceLanguage::german));
    ASSERT_TRUE(tested);
    EXPECT_EQ(*tested, MCPConnectionTestResult::dryRun(QStringLiteral("My connector"), 1));
    EXPECT_TRUE(run(manager.prewarmPermissions(Kind::appleMail)));
    EXPECT_TRUE(run(manager.checkConnectionReadOnly(mailConnector, std::nullopt)));

    // An enabled account without an address, and a disabled one with one, do not qualify.
    mail->accounts = { AppleMailAccount { QStringLiteral("a"), QStringLiteral("Bare"), {}, true },
        AppleMailAccount { QStringLiteral("b"), QStringLiteral("Off"), { QStringLiteral("off@example.test") }, false } };
    const auto untested = run(manager.runConnectionTest(mailConnector, InterfaceLanguage::german));
    ASSERT_FALSE(untested);
    EXPECT_TRUE(isMailError(untested.error(), AppleMailNativeError::Case::noEnabledAccounts));
    const auto cold = run(manager.prewarmPermissions(Kind::appleMail));
    ASSERT_FALSE(cold);
    EXPECT_TRUE(isMailError(cold.error(), AppleMailNativeError::Case::noEnabledAccounts));
    const auto unchecked = run(manager.checkConnectionReadOnly(mailConnector, std::nullopt));
    ASSERT_FALSE(unchecked);
    EXPECT_TRUE(isMailError(unchecked.error(), AppleMailNativeError::Case::noEnabledAccounts));
    EXPECT_TRUE(mail->requests.isEmpty());
    EXPECT_TRUE(mail->issuances.isEmpty());
}

TEST_F(ConnectorChecks, TheLocalChecksReportWhatIsMissing)
{
    // With access everything passes.
    for (const Kind kind : { Kind::appleNotes, Kind::appleReminders, Kind::appleCalendar }) {
        EXPECT_TRUE(run(manager.prewarmPermissions(kind))) << int(kind);
        EXPECT_TRUE(run(manager.checkConnectionReadOnly(saved(kind), std::nullopt))) << int(kind);
    }
    calendars.setAccessGranted(false);
    const auto reminders = run(manager.checkConnectionReadOnly(saved(Kind::appleReminders), std::nullopt));
    ASSERT_FALSE(reminders);
    EXPECT_EQ(error(reminders).errorCase(), Case::localRemindersPermissionDenied);
    const auto calendar = run(manager.checkConnectionReadOnly(saved(Kind::appleCalendar), std::nullopt));
    ASSERT_FALSE(calendar);
    EXPECT_EQ(error(calendar).errorCase(), Case::localCalendarPermissionDenied);
    EXPECT_FALSE(run(manager.prewarmPermissions(Kind::appleCalendar)));

    notes->destination = AppleNotesDestination {};
    const auto notesChecked = run(manager.checkConnectionReadOnly(saved(Kind::appleNotes), std::nullopt));
    ASSERT_FALSE(notesChecked);
    EXPECT_EQ(error(notesChecked).errorCase(), Case::localNotesAutomationDenied);

    CancellationToken cancel;
    cancel.cancel();
    const auto cancelled = run(manager.checkConnectionReadOnly(saved(Kind::thingsURLScheme), std::nullopt, cancel));
    ASSERT_FALSE(cancelled);
    EXPECT_TRUE(cancelled.error().as<ConnectorCancelled>());

    VoiceWorkflowConnectorConfig notion = saved(Kind::notionAPI);
    notion.isEnabled = false;
    const auto inboxes = run(manager.notionInboxCandidates(notion, QStringLiteral("secret_typed")));
    ASSERT_FALSE(inboxes);
    EXPECT_EQ(error(inboxes).errorCase(), Case::missingCredential);
}

} // namespace
} // namespace venkal
