// The mail accounts of a real account registry of the test's own. Each test runs in its own
// process: GLib keeps the session bus it first connected to.

#include "connectors/apple-mail/apple_mail_automation.h"
#include "connectors/apple-mail/apple_mail_script_executor.h"
#include "connectors/apple-mail/mail_script_runner.h"
#include "platform/linux/mail/eds_mail_accounts.h"
#include "platform/linux/mail/maildir_drafts.h"
#include "tests/support/services/private_evolution_data_server.h"
#include "tests/support/runner/test_wait.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace venkal {
namespace {

using Server = testing::PrivateEvolutionDataServer;

Server::Source mailAccount(QString uid, QString name, QString address, QString aliases, bool enabled = true)
{
    Server::Source source;
    source.uid = std::move(uid);
    source.displayName = std::move(name);
    source.kind = Server::SourceKind::mailAccount;
    source.parent.clear();
    source.address = std::move(address);
    source.aliases = std::move(aliases);
    source.enabled = enabled;
    return source;
}

TEST(EdsMailAccountsOwnProcess, EnabledAccountsWithTheirAddressesAndAliases)
{
    Server server({ mailAccount(QStringLiteral("work-account"), QStringLiteral("Work"), QStringLiteral("me@work.example"),
                        QStringLiteral("Me <alias@work.example>, second@work.example")),
        mailAccount(QStringLiteral("old-account"), QStringLiteral("Old"), QStringLiteral("old@example.com"), QString(), false) });
    ASSERT_TRUE(server.isRunning()) << server.errorText().toStdString();
    const auto accounts = EdsMailAccounts::enabledAccounts();
    ASSERT_TRUE(accounts.hasValue()) << accounts.error().toStdString();
    ASSERT_EQ(accounts->size(), 1);
    EXPECT_EQ(accounts->at(0), (DesktopMailAccount { QStringLiteral("work-account"), QStringLiteral("Work"),
                                   { QStringLiteral("me@work.example"), QStringLiteral("alias@work.example"),
                                       QStringLiteral("second@work.example") } }));

    // A draft of that account's alias, saved and proved.
    QTemporaryDir dir;
    DesktopMailHost host = DesktopMailHost::desktop();
    host.drafts = std::make_shared<MaildirDrafts>(dir.filePath(QStringLiteral("Drafts")), dir.filePath(QStringLiteral("id")));
    SystemAppleMailAutomation mail(std::make_shared<SystemAppleMailScriptExecutor>(desktopMailScriptRunner(host), 15));
    const auto created = testing::resultOf(mail.createDraft({ QStringLiteral("work-account"), QStringLiteral("alias@work.example"), {},
                                                                {}, {}, QStringLiteral("Hello"), QStringLiteral("Body\n") },
        QStringLiteral("effect")));
    ASSERT_TRUE(created.hasValue());
    EXPECT_EQ(created->outgoingMessageID, 1);
}

TEST(EdsMailAccountsOwnProcess, NoRegistryIsUnavailableNeverDenied)
{
    Server server({}, false);
    ASSERT_TRUE(server.isRunning()) << server.errorText().toStdString();
    EXPECT_FALSE(EdsMailAccounts::enabledAccounts().hasValue());
    SystemAppleMailAutomation mail(std::make_shared<SystemAppleMailScriptExecutor>(desktopMailScriptRunner(), 15));
    const auto accounts = testing::resultOf(mail.discoverAccounts());
    ASSERT_FALSE(accounts.hasValue());
    EXPECT_EQ(std::get<AppleMailNativeError>(accounts.error()).errorCase(), AppleMailNativeError::Case::unavailable);
}

} // namespace
} // namespace venkal
