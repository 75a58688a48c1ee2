// Drafts saved into a Maildir of the test's own and read back, through the scripts as the
// automation sends them.

#include "connectors/apple-mail/apple_mail_automation.h"
#include "connectors/apple-mail/apple_mail_script_executor.h"
#include "connectors/apple-mail/mail_script_runner.h"
#include "platform/linux/mail/maildir_drafts.h"
#include "tests/support/runner/test_wait.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace venkal {
namespace {

using testing::resultOf;

class MaildirDraftsTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    std::shared_ptr<MaildirDrafts> drafts = std::make_shared<MaildirDrafts>(
        dir.filePath(QStringLiteral("Drafts")), dir.filePath(QStringLiteral("state/outgoing-id")));
    QList<DesktopMailAccount> accounts { { QStringLiteral("acct-1"), QStringLiteral("Work"),
        { QStringLiteral("me@example.com"), QStringLiteral("alias@example.com") } } };
    double clock = 0;
    double perCall = 0;
    int opened = 0;

    DesktopMailHost host()
    {
        return { [this]() -> Result<QList<DesktopMailAccount>, QString> { return accounts; }, drafts,
            [this] { return clock += perCall; }, [this] { ++opened; return true; } };
    }
    SystemAppleMailAutomation automation()
    {
        return SystemAppleMailAutomation(std::make_shared<SystemAppleMailScriptExecutor>(desktopMailScriptRunner(host()), 15));
    }
    QStringList savedFiles() const
    {
        return QDir(dir.filePath(QStringLiteral("Drafts/cur"))).entryList(QDir::Files);
    }
};

TEST_F(MaildirDraftsTest, HardSubjectsAndBodiesReadBackIdentical)
{
    const QString longLine(1200, QLatin1Char('x'));
    const struct {
        QString subject;
        QString body;
    } cases[] = {
        { QStringLiteral("  outer blanks  "), QStringLiteral("line one\r\nline two\r\n") },
        { QStringLiteral("\tTabbed\tsubject\t"), longLine + QStringLiteral("\n") + longLine },
        { QStringLiteral("Caf\u00e9 \u4e2d\u6587 \U0001F600 =?UTF-8?B?x?= and a long tail that needs more than one encoded word"),
            QStringLiteral("final line feed\n") },
        { QString(), QString() },
    };
    for (const auto& c : cases) {
        const MailDraftMessage message { QStringLiteral("id-%1@localhost").arg(qHash(c.subject)), QStringLiteral("me@example.com"),
            { QStringLiteral("a@example.com") }, { QStringLiteral("b@example.com"), QStringLiteral("c@example.com") }, {}, c.subject, c.body };
        const auto parsed = MaildirDrafts::parsed(MaildirDrafts::serialized(message).value());
        ASSERT_TRUE(parsed.hasValue()) << parsed.error().toStdString();
        EXPECT_EQ(*parsed, message) << c.subject.toStdString();
    }
}

TEST_F(MaildirDraftsTest, ADraftIsSavedWithTheDraftFlagAndProved)
{
    auto mail = automation();
    const auto discovered = resultOf(mail.discoverAccounts());
    ASSERT_TRUE(discovered.hasValue());
    ASSERT_EQ(discovered->size(), 1);
    EXPECT_EQ(discovered->at(0).emailAddresses, accounts.at(0).addresses);

    const AppleMailDraftRequest request { QStringLiteral("acct-1"), QStringLiteral("alias@example.com"), {}, { QStringLiteral("cc@example.com") },
        { QStringLiteral("bcc@example.com") }, QStringLiteral(" Plan \u00e9 "), QStringLiteral("Hello\r\n\r\nBye\n") };
    const auto first = resultOf(mail.createDraft(request, QStringLiteral("effect-a")));
    ASSERT_TRUE(first.hasValue()) << int(std::get<AppleMailNativeError>(first.error()).errorCase());
    const auto second = resultOf(mail.createDraft(request, QStringLiteral("effect-b")));
    ASSERT_TRUE(second.hasValue());
    EXPECT_EQ(second->outgoingMessageID, first->outgoingMessageID + 1);
    const QStringList files = savedFiles();
    ASSERT_EQ(files.size(), 2);
    for (const QString& name : files)
        EXPECT_TRUE(name.endsWith(QStringLiteral(":2,D"))) << name.toStdString();
    EXPECT_TRUE(QDir(dir.filePath(QStringLiteral("Drafts/tmp"))).entryList(QDir::Files).isEmpty());

    // A replay of one effect key writes nothing.
    const auto replay = resultOf(mail.createDraft(request, QStringLiteral("effect-a")));
    ASSERT_FALSE(replay.hasValue());
    EXPECT_EQ(std::get<AppleMailNativeError>(replay.error()).errorCase(), AppleMailNativeError::Case::replayProhibited);
    EXPECT_EQ(savedFiles().size(), 2);
}

TEST_F(MaildirDraftsTest, TheHostRechecksTheAccountAndItsDeadline)
{
    auto mail = automation();
    const AppleMailDraftRequest request { QStringLiteral("acct-1"), QStringLiteral("me@example.com"), {}, {}, {}, QStringLiteral("S"),
        QStringLiteral("B") };
    // The account lost the sender between discovery and the creation script.
    int asked = 0;
    DesktopMailHost changing = host();
    changing.accounts = [&]() -> Result<QList<DesktopMailAccount>, QString> {
        if (++asked == 1)
            return accounts;
        return QList<DesktopMailAccount> { { QStringLiteral("acct-1"), QStringLiteral("Work"), { QStringLiteral("other@example.com") } } };
    };
    SystemAppleMailAutomation changed(std::make_shared<SystemAppleMailScriptExecutor>(desktopMailScriptRunner(changing), 15));
    const auto refused = resultOf(changed.createDraft(request, QStringLiteral("k")));
    ASSERT_FALSE(refused.hasValue());
    EXPECT_EQ(std::get<AppleMailNativeError>(refused.error()).errorCase(), AppleMailNativeError::Case::selectedAccountChanged);
    EXPECT_TRUE(savedFiles().isEmpty());

    // An unreachable registry is unavailable, never denied.
    DesktopMailHost gone = host();
    gone.accounts = []() -> Result<QList<DesktopMailAccount>, QString> { return Unexpected { QStringLiteral("no registry") }; };
    SystemAppleMailAutomation unreachable(std::make_shared<SystemAppleMailScriptExecutor>(desktopMailScriptRunner(gone), 15));
    const auto none = resultOf(unreachable.discoverAccounts());
    EXPECT_EQ(std::get<AppleMailNativeError>(none.error()).errorCase(), AppleMailNativeError::Case::unavailable);

    // The script's own 8 s run out after the draft was issued: unknown, with its id.
    perCall = 2.5;
    const auto late = resultOf(mail.createDraft(request, QStringLiteral("late")));
    ASSERT_FALSE(late.hasValue());
    EXPECT_EQ(std::get<AppleMailNativeError>(late.error()).errorCase(), AppleMailNativeError::Case::outcomeUnknown);
}

// A "cur" or "tmp" linked to another place would carry the draft out of the mail store: the
// folders are opened without following a link, and a linked one is refused before anything is
// written, wherever the link points (inside the drafts folder's parent too).
TEST_F(MaildirDraftsTest, ALinkedCurOrTmpIsRefusedAndNothingIsWrittenAnywhere)
{
    const AppleMailDraftRequest request { QStringLiteral("acct-1"), QStringLiteral("me@example.com"), {}, {}, {},
        QStringLiteral("S"), QStringLiteral("B") };
    for (const char* linked : { "cur", "tmp" }) {
        QTemporaryDir root;
        const QString folder = root.filePath(QStringLiteral("Drafts"));
        const QString outside = root.filePath(QStringLiteral("outside"));
        ASSERT_TRUE(QDir().mkpath(outside));
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_TRUE(QFile::link(outside, folder + QLatin1Char('/') + QLatin1String(linked)));
        drafts = std::make_shared<MaildirDrafts>(folder, root.filePath(QStringLiteral("state/outgoing-id")));
        EXPECT_FALSE(drafts->ensureWritable().hasValue()) << linked;
        auto mail = automation();
        const auto refused = resultOf(mail.createDraft(request, QStringLiteral("linked-") + QLatin1String(linked)));
        ASSERT_FALSE(refused.hasValue()) << linked;
        EXPECT_EQ(std::get<AppleMailNativeError>(refused.error()).errorCase(), AppleMailNativeError::Case::unavailable) << linked;
        EXPECT_TRUE(QDir(outside).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) << linked;

        // The link swapped in after the check: the write through the folders' own descriptors
        // fails rather than follow it.
        ASSERT_TRUE(QFile::remove(folder + QLatin1Char('/') + QLatin1String(linked)));
        ASSERT_TRUE(drafts->ensureWritable().hasValue()) << linked;
        const MailDraftMessage message { QStringLiteral("swap@localhost"), QStringLiteral("me@example.com"), {}, {}, {},
            QStringLiteral("S"), QStringLiteral("B") };
        std::optional<MaildirDrafts::Issued> issued;
        if (QLatin1String(linked) == QLatin1String("cur")) {
            issued = drafts->issue(message).value();
            ASSERT_TRUE(QDir(folder).rmdir(QStringLiteral("cur")));
            ASSERT_TRUE(QFile::link(outside, folder + QStringLiteral("/cur")));
            EXPECT_FALSE(drafts->save(*issued).hasValue());
        } else {
            ASSERT_TRUE(QDir(folder).rmdir(QStringLiteral("tmp")));
            ASSERT_TRUE(QFile::link(outside, folder + QStringLiteral("/tmp")));
            EXPECT_FALSE(drafts->issue(message).hasValue());
        }
        EXPECT_TRUE(QDir(outside).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) << linked;
    }
}

TEST_F(MaildirDraftsTest, TheOpenDraftsScriptOpensTheMailApplication)
{
    SystemAppleMailScriptExecutor executor(desktopMailScriptRunner(host()), 15);
    const auto answer = resultOf(executor.execute(SystemAppleMailAutomation::openDraftsScript()));
    ASSERT_TRUE(answer.hasValue());
    EXPECT_TRUE(answer->isEmpty());
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(resultOf(executor.execute(QStringLiteral("tell application id \"com.apple.mail\" to activate"))).error(),
        AppleMailScriptError::notExecuted);
    EXPECT_EQ(opened, 1);
}

} // namespace
} // namespace venkal
