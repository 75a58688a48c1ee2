#include "connectors/apple-mail/mail_script_runner.h"

#include "connectors/apple-mail/apple_mail_automation.h"
#include "platform/linux/mail/maildir_drafts.h"
#include "platform/system/files/app_folders.h"

#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QProcess>
#include <QUuid>

namespace venkal {

namespace {

Q_LOGGING_CATEGORY(lcDesktopMail, "venkal.mail-drafts")

// Reads one literal from `text` at `at`, moving `at` past it.
std::optional<QString> literalAt(const QString& text, qsizetype& at)
{
    auto quoted = [&](QString& into) -> bool {
        if (at >= text.size() || text.at(at) != QLatin1Char('"'))
            return false;
        ++at;
        while (at < text.size()) {
            const QChar c = text.at(at);
            if (c == QLatin1Char('"')) {
                ++at;
                return true;
            }
            if (c == QLatin1Char('\\')) {
                if (at + 1 >= text.size() || (text.at(at + 1) != QLatin1Char('\\') && text.at(at + 1) != QLatin1Char('"')))
                    return false;
                into.append(text.at(at + 1));
                at += 2;
                continue;
            }
            if (c.unicode() < 32 || c.unicode() == 127)
                return false;
            into.append(c);
            ++at;
        }
        return false;
    };
    if (text.mid(at, 2) == QStringLiteral("\"\"") && text.mid(at, 3) != QStringLiteral("\"\"\"")) {
        at += 2;
        return QString();
    }
    if (at >= text.size() || text.at(at) != QLatin1Char('('))
        return std::nullopt;
    ++at;
    QString value;
    const QString characterID = QStringLiteral("(character id ");
    for (;;) {
        if (text.mid(at, characterID.size()) == characterID) {
            at += characterID.size();
            const qsizetype close = text.indexOf(QLatin1Char(')'), at);
            bool ok = false;
            const uint scalar = close > at ? text.mid(at, close - at).toUInt(&ok) : 0;
            if (!ok || (scalar >= 32 && scalar != 127))
                return std::nullopt;
            const char32_t code = scalar;
            value.append(QString::fromUcs4(&code, 1));
            at = close + 1;
        } else {
            QString run;
            if (!quoted(run) || run.isEmpty())
                return std::nullopt;
            value.append(run);
        }
        if (text.mid(at, 3) == QStringLiteral(" & ")) {
            at += 3;
            continue;
        }
        if (at < text.size() && text.at(at) == QLatin1Char(')')) {
            ++at;
            return value;
        }
        return std::nullopt;
    }
}

std::optional<QString> lineValue(const QString& line, const QString& prefix)
{
    if (!line.startsWith(prefix))
        return std::nullopt;
    return parseMailStringLiteral(line.mid(prefix.size()));
}

std::optional<QStringList> lineList(const QString& line, const QString& prefix)
{
    if (!line.startsWith(prefix))
        return std::nullopt;
    return parseMailListLiteral(line.mid(prefix.size()));
}

std::optional<QString> unwrapped(const QString& wrappedScript)
{
    const QString head = QStringLiteral("with timeout of 8 seconds\n");
    const QString tail = QStringLiteral("\nend timeout");
    if (!wrappedScript.startsWith(head) || !wrappedScript.endsWith(tail) || wrappedScript.size() < head.size() + tail.size())
        return std::nullopt;
    return wrappedScript.mid(head.size(), wrappedScript.size() - head.size() - tail.size());
}

class MailRun {
public:
    explicit MailRun(const DesktopMailHost& host)
        : m_host(host)
        , m_deadline(host.now() + 8)
    {
    }

    QStringList discovery()
    {
        const auto accounts = m_host.accounts();
        if (!accounts || accounts->size() > 32)
            return { QStringLiteral("unavailable") };
        QStringList values { QStringLiteral("accounts"), QString::number(accounts->size()) };
        for (const DesktopMailAccount& account : *accounts) {
            if (account.addresses.size() > 64)
                return { QStringLiteral("unavailable") };
            values << account.uid << account.displayName << QString::number(account.addresses.size()) << account.addresses;
        }
        return values;
    }

    QStringList creation(const AppleMailDraftRequest& request)
    {
        const auto accounts = m_host.accounts();
        if (!accounts || accounts->size() > 32)
            return { QStringLiteral("unavailable") };
        int selected = 0;
        int offering = 0;
        for (const DesktopMailAccount& account : *accounts) {
            if (passed())
                return { QStringLiteral("unavailable") };
            if (account.addresses.size() > 64)
                return { QStringLiteral("unavailable") };
            if (account.uid == request.accountID && account.addresses.contains(request.sender))
                ++selected;
            if (account.addresses.contains(request.sender, Qt::CaseInsensitive))
                ++offering;
        }
        if (selected != 1)
            return { QStringLiteral("account_changed") };
        if (offering != 1)
            return { QStringLiteral("ambiguous_sender") };
        if (passed() || !m_host.drafts)
            return { QStringLiteral("unavailable") };
        if (const auto ready = m_host.drafts->ensureWritable(); !ready) {
            qCWarning(lcDesktopMail) << ready.error().detail;
            return { ready.error().kind == MaildirDrafts::Unusable::Kind::linked ? QStringLiteral("drafts_linked")
                                                                                : QStringLiteral("drafts_unwritable") };
        }

        // Issued from here on: any failure is "failed", a passed deadline "unknown".
        const auto id = m_host.drafts->nextOutgoingID();
        if (!id)
            return { QStringLiteral("failed"), QString() };
        const QString outgoingID = QString::number(*id);
        MailDraftMessage message { QUuid::createUuid().toString(QUuid::WithoutBraces) + QLatin1Char('.') + outgoingID
                + QStringLiteral("@localhost"),
            request.sender, request.to, request.cc, request.bcc, request.subject, request.body };
        if (passed())
            return { QStringLiteral("unknown"), outgoingID };
        const auto issued = m_host.drafts->issue(message);
        if (!issued)
            return { QStringLiteral("failed"), outgoingID };
        if (passed())
            return { QStringLiteral("unknown"), outgoingID };
        const auto saved = m_host.drafts->save(*issued);
        if (!saved)
            return { QStringLiteral("failed"), outgoingID };
        const auto observed = m_host.drafts->readBack(message.messageID);
        if (!observed)
            return { QStringLiteral("unknown"), outgoingID };
        QStringList values { QStringLiteral("accepted"), outgoingID, observed->sender, observed->subject, observed->body };
        for (const QStringList* list : { &observed->to, &observed->cc, &observed->bcc })
            values << QString::number(list->size()) << *list;
        return values;
    }

private:
    bool passed() const { return m_host.now() > m_deadline; }

    const DesktopMailHost& m_host;
    double m_deadline;
};

} // namespace

std::optional<QString> parseMailStringLiteral(const QString& expression)
{
    qsizetype at = 0;
    std::optional<QString> value = literalAt(expression, at);
    if (!value || at != expression.size())
        return std::nullopt;
    return value;
}

std::optional<QStringList> parseMailListLiteral(const QString& expression)
{
    if (!expression.startsWith(QLatin1Char('{')) || !expression.endsWith(QLatin1Char('}')))
        return std::nullopt;
    QStringList values;
    qsizetype at = 1;
    if (expression == QStringLiteral("{}"))
        return values;
    for (;;) {
        std::optional<QString> value = literalAt(expression, at);
        if (!value)
            return std::nullopt;
        values.append(*value);
        if (expression.mid(at, 2) == QStringLiteral(", ")) {
            at += 2;
            continue;
        }
        if (at == expression.size() - 1)
            return values;
        return std::nullopt;
    }
}

std::optional<AppleMailDraftRequest> compiledCreationRequest(const QString& script)
{
    const QStringList lines = script.split(QLatin1Char('\n'));
    if (lines.size() != 69)
        return std::nullopt;
    AppleMailDraftRequest request;
    const auto account = lineValue(lines.at(4), QStringLiteral("set selectedAccountID to "));
    const auto sender = lineValue(lines.at(5), QStringLiteral("set requestedSender to "));
    const auto subject = lineValue(lines.at(6), QStringLiteral("set requestedSubject to "));
    const auto body = lineValue(lines.at(7), QStringLiteral("set requestedBody to "));
    const auto to = lineList(lines.at(8), QStringLiteral("set requestedTo to "));
    const auto cc = lineList(lines.at(9), QStringLiteral("set requestedCc to "));
    const auto bcc = lineList(lines.at(10), QStringLiteral("set requestedBcc to "));
    if (!account || !sender || !subject || !body || !to || !cc || !bcc)
        return std::nullopt;
    request = { *account, *sender, *to, *cc, *bcc, *subject, *body };
    if (SystemAppleMailAutomation::creationScript(request) != script)
        return std::nullopt;
    return request;
}

DesktopMailHost DesktopMailHost::desktop()
{
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    return { [] { return EdsMailAccounts::enabledAccounts(); },
        std::make_shared<MaildirDrafts>(MaildirDrafts::defaultFolder(),
            AppFolders::applicationSupport() + QStringLiteral("/Venkal/Mail/outgoing-message-id")),
        [clock] { return double(clock->nsecsElapsed()) / 1e9; },
        // Evolution owns the local Drafts folder the drafts are saved in.
        [] { return QProcess::startDetached(QStringLiteral("evolution"), { QStringLiteral("--component=mail") }); } };
}

AppleMailScriptRunner desktopMailScriptRunner(DesktopMailHost host)
{
    if (!host.now) {
        auto clock = std::make_shared<QElapsedTimer>();
        clock->start();
        host.now = [clock] { return double(clock->nsecsElapsed()) / 1e9; };
    }
    return [host](const QString& wrappedScript) -> AppleMailScriptOutcome {
        const std::optional<QString> script = unwrapped(wrappedScript);
        if (!script)
            return AppleMailScriptNotCompiled {};
        MailRun run(host);
        if (*script == SystemAppleMailAutomation::discoveryScript())
            return run.discovery();
        if (*script == SystemAppleMailAutomation::openDraftsScript()) {
            if (!host.openMailApplication || !host.openMailApplication())
                return AppleMailScriptRaised { -600 };
            return QStringList {};
        }
        if (const std::optional<AppleMailDraftRequest> request = compiledCreationRequest(*script))
            return run.creation(*request);
        return AppleMailScriptNotCompiled {};
    };
}

} // namespace venkal
