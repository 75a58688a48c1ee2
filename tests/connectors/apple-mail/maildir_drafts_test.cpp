// Drafts saved into a Maildir of the test's own and read back, through the scripts as the
// automation sends them.

#include "app/workflows/voice_workflow_connector_config.h"
#include "connectors/apple-mail/apple_mail_automation.h"
#include "connectors/apple-mail/apple_mail_script_executor.h"
#include "connectors/apple-mail/mail_script_runner.h"
#include "connectors/executor/mcp_client_manager.h"
#include "platform/linux/mail/maildir_drafts.h"
#include "platform/system/files/plain_stored_text.h"
#include "tests/support/runner/test_wait.h"
#include "voice-commands/models/confirmation/voice_command_confirmed_plan.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>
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

// The Subject field as a strict reader takes it: each line within 76 characters, each encoded
// word decoding alone to whole UTF-8 characters, the words together the subject.
void expectWholeEncodedWords(const QByteArray& message, const QString& subject)
{
    const qsizetype start = message.indexOf("\nSubject:");
    if (subject.isEmpty()) {
        EXPECT_EQ(start, -1);
        return;
    }
    ASSERT_NE(start, -1);
    QByteArray field;
    for (qsizetype at = start + 1;;) {
        const qsizetype end = message.indexOf('\n', at);
        const QByteArray line = message.mid(at, end - at);
        EXPECT_LE(line.size(), 76) << line.toStdString();
        field += line;
        at = end + 1;
        if (at >= message.size() || (message.at(at) != ' ' && message.at(at) != '\t'))
            break;
    }
    static const QRegularExpression word(QStringLiteral("=\\?UTF-8\\?Q\\?([^?]*)\\?="));
    QString joined;
    for (const QRegularExpressionMatch& match : word.globalMatch(QString::fromLatin1(field))) {
        QByteArray bytes;
        const QByteArray payload = match.captured(1).toLatin1();
        for (qsizetype i = 0; i < payload.size(); ++i) {
            if (payload.at(i) == '=') {
                bytes += QByteArray::fromHex(payload.mid(i + 1, 2));
                i += 2;
            } else {
                bytes += payload.at(i) == '_' ? ' ' : payload.at(i);
            }
        }
        auto decoder = QStringDecoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString piece = decoder(bytes);
        EXPECT_FALSE(decoder.hasError()) << "a word cuts a character: " << payload.toStdString();
        joined += piece;
    }
    EXPECT_EQ(joined, subject);
}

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
        // Everyday subjects in each script of the interface, long enough to need several
        // encoded words: a reader that joins a run of words must read them whole.
        { QStringLiteral("Встреча в понедельник в десять"), QString() },
        { QStringLiteral("会議は月曜日の10時からです。資料を準備してください"), QString() },
        { QStringLiteral("下周一上午十点开会，请提前准备好季度报告和预算表"), QString() },
        { QStringLiteral("월요일 오전 열 시 회의, 분기 보고서를 준비해 주세요"), QString() },
        { QStringLiteral("Réunion : ordre du jour — prévoir l’équipe élargie"), QString() },
        { QStringLiteral("Überprüfung der Größenänderung für Straßenschäden"), QString() },
        { QStringLiteral("Reunião às três: revisão orçamentária e ações"), QString() },
        { QStringLiteral("¿Reunión mañana? Añadir el año fiscal y la señal"), QString() },
        { QString(31, QChar(0x00e9)), QString() },
        { QStringLiteral("e\u0301").repeated(20) + QStringLiteral(" decomposed"), QString() },
        { QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466").repeated(10), QString() },
        { QStringLiteral("\U0001F44D\U0001F3FD thumbs with a modifier, \U0001F1EB\U0001F1F7 flag"), QString() },
        { QStringLiteral("_under_score_ = equals ? question"), QString() },
    };
    for (const auto& c : cases) {
        const MailDraftMessage message { QStringLiteral("id-%1@localhost").arg(qHash(c.subject)), QStringLiteral("me@example.com"),
            { QStringLiteral("a@example.com") }, { QStringLiteral("b@example.com"), QStringLiteral("c@example.com") }, {}, c.subject, c.body };
        const auto parsed = MaildirDrafts::parsed(MaildirDrafts::serialized(message).value());
        ASSERT_TRUE(parsed.hasValue()) << parsed.error().toStdString();
        EXPECT_EQ(*parsed, message) << c.subject.toStdString();
        expectWholeEncodedWords(MaildirDrafts::serialized(message).value(), c.subject);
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

// A subject in another script is saved, proved by its read-back, and found again by "Open draft"
// (which looks the draft up by its subject and body), never left unknown.
TEST_F(MaildirDraftsTest, ADraftWithASubjectInAnotherScriptIsProvedAndFoundToOpen)
{
    auto mail = automation();
    const QString subjects[] = { QStringLiteral("Встреча в понедельник в десять"),
        QStringLiteral("会議は月曜日の10時からです。資料を準備してください") };
    int key = 0;
    for (const QString& subject : subjects) {
        const AppleMailDraftRequest request { QStringLiteral("acct-1"), QStringLiteral("me@example.com"), {}, {}, {}, subject,
            QStringLiteral("Body") };
        const auto created = resultOf(mail.createDraft(request, QStringLiteral("script-%1").arg(key++)));
        ASSERT_TRUE(created.hasValue()) << subject.toStdString();
        EXPECT_TRUE(drafts->savedDraftFile({ {}, {}, {}, {}, {}, subject, QStringLiteral("Body") }).has_value()) << subject.toStdString();
    }
}

// A planned subject with blanks at its edges (spaces, no-break, ideographic, tabs) is saved as
// the one cleaned title every store keeps: the saved draft, read back by the mail parser, has it
// trimmed, and "Open draft", which looks the draft up by the plan's text cleaned the same way,
// finds it.
TEST_F(MaildirDraftsTest, APaddedSubjectIsSavedTrimmedAndFoundToOpen)
{
    MCPClientManager manager(nullptr, nullptr, {});
    manager.setAppleMailAutomation(
        std::make_shared<SystemAppleMailAutomation>(std::make_shared<SystemAppleMailScriptExecutor>(desktopMailScriptRunner(host()), 15)));
    VoiceWorkflowConnectorConfig connector;
    connector.kind = VoiceWorkflowConnectorKind::appleMail;
    connector.displayName = QStringLiteral("Drafts");
    const struct {
        QString planned;
        QString saved;
    } cases[] = {
        { QStringLiteral("  Plan for Monday  "), QStringLiteral("Plan for Monday") },
        { QStringLiteral("\u00a0R\u00e9union\u00a0: ordre du jour\u00a0"), QStringLiteral("R\u00e9union\u00a0: ordre du jour") },
        { QStringLiteral("\u3000\u4f1a\u8b70\u306e\u8cc7\u6599\u3000"), QStringLiteral("\u4f1a\u8b70\u306e\u8cc7\u6599") },
        { QStringLiteral("\tTabbed\tsubject\t\n"), QStringLiteral("Tabbed subject") },
    };
    int key = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.saved.toStdString());
        VoiceCommandConfirmedOutcome outcome;
        outcome.kind = VoiceCommandOutcomeKind::draft;
        outcome.toolName = QStringLiteral("apple_mail.create_draft");
        outcome.effectKey = QStringLiteral("padded-%1").arg(key++);
        outcome.projectedFields.insert(QStringLiteral("subject"), VoiceCommandFieldValue { VoiceCommandFieldValue::Text { c.planned } });
        outcome.projectedFields.insert(QStringLiteral("body"), VoiceCommandFieldValue { VoiceCommandFieldValue::Text { QStringLiteral("Body") } });
        const QStringList before = savedFiles();
        auto dispatching = manager.dispatchAppleMail(outcome, connector, QStringLiteral(R"({"accountID":"acct-1","sender":"me@example.com"})"),
            [] { return std::optional<ConnectorFailure>(); });
        const auto dispatched = resultOf(dispatching);
        ASSERT_TRUE(dispatched.hasValue());
        QStringList added = savedFiles();
        for (const QString& name : before)
            added.removeAll(name);
        ASSERT_EQ(added.size(), 1);
        QFile file(dir.filePath(QStringLiteral("Drafts/cur/") + added.first()));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const auto read = MaildirDrafts::parsed(file.readAll());
        ASSERT_TRUE(read.hasValue()) << read.error().toStdString();
        EXPECT_EQ(read->subject, c.saved);
        const std::optional<QString> found = drafts->savedDraftFile(
            { {}, {}, {}, {}, {}, PlainStoredText::storedTitle(c.planned), PlainStoredText::storedBody(QStringLiteral("Body")) });
        ASSERT_TRUE(found.has_value());
        EXPECT_TRUE(found->endsWith(added.first())) << found->toStdString();
    }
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

// Refused in words the person can act on, not as an unavailable mail program.
void expectRefusedAsALink(const AppleMailFailure& refused)
{
    const auto* native = std::get_if<AppleMailNativeError>(&refused);
    ASSERT_NE(native, nullptr);
    EXPECT_EQ(native->errorCase(), AppleMailNativeError::Case::draftsFolderIsALink);
    EXPECT_TRUE(native->errorDescription().contains(QStringLiteral("is a link to another place"))) << native->errorDescription().toStdString();
}

// A Drafts folder linked to another place is refused the same way, and nothing lands where it points.
TEST_F(MaildirDraftsTest, ALinkedDraftsFolderIsRefusedAndNothingIsWrittenWhereItPoints)
{
    const QString outside = dir.filePath(QStringLiteral("outside"));
    ASSERT_TRUE(QDir().mkpath(outside + QStringLiteral("/cur")));
    ASSERT_TRUE(QFile::link(outside, dir.filePath(QStringLiteral("Drafts"))));
    EXPECT_FALSE(drafts->ensureWritable().hasValue());
    auto mail = automation();
    const auto refused = resultOf(mail.createDraft({ QStringLiteral("acct-1"), QStringLiteral("me@example.com"), {}, {}, {},
                                                      QStringLiteral("S"), QStringLiteral("B") },
        QStringLiteral("linked-drafts")));
    ASSERT_FALSE(refused.hasValue());
    expectRefusedAsALink(refused.error());
    EXPECT_EQ(QDir(outside).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList { QStringLiteral("cur") });
    EXPECT_TRUE(QDir(outside + QStringLiteral("/cur")).isEmpty());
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
        expectRefusedAsALink(refused.error());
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

// A "cur" or "tmp" that is a link to nowhere is refused as a link too, not as a folder that
// cannot be made, and nothing is made where it points.
TEST_F(MaildirDraftsTest, ALinkToNowhereInPlaceOfCurOrTmpIsRefusedAsALink)
{
    const AppleMailDraftRequest request { QStringLiteral("acct-1"), QStringLiteral("me@example.com"), {}, {}, {},
        QStringLiteral("S"), QStringLiteral("B") };
    for (const char* linked : { "cur", "tmp" }) {
        QTemporaryDir root;
        const QString folder = root.filePath(QStringLiteral("Drafts"));
        const QString nowhere = root.filePath(QStringLiteral("nowhere"));
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_TRUE(QFile::link(nowhere, folder + QLatin1Char('/') + QLatin1String(linked)));
        drafts = std::make_shared<MaildirDrafts>(folder, root.filePath(QStringLiteral("state/outgoing-id")));
        const auto checked = drafts->ensureWritable();
        ASSERT_FALSE(checked.hasValue()) << linked;
        EXPECT_EQ(checked.error().kind, MaildirDrafts::Unusable::Kind::linked) << linked;
        auto mail = automation();
        const auto refused = resultOf(mail.createDraft(request, QStringLiteral("dangling-") + QLatin1String(linked)));
        ASSERT_FALSE(refused.hasValue()) << linked;
        expectRefusedAsALink(refused.error());
        EXPECT_FALSE(QFileInfo::exists(nowhere)) << linked;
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
