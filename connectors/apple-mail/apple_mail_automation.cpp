#include "connectors/apple-mail/apple_mail_automation.h"

#include "connectors/apple-mail/apple_mail_script_executor.h"
#include "connectors/apple-mail/mail_script_runner.h"

namespace venkal {

namespace {

using Native = AppleMailNativeError;
using NativeCase = AppleMailNativeError::Case;
template <class T> using MailOutcome = AppleMailAutomating::Outcome<T>;

Unexpected<AppleMailFailure> mailError(NativeCase errorCase, std::optional<qint64> id = std::nullopt)
{
    return Unexpected { AppleMailFailure(Native(errorCase, id)) };
}

QString joinedLines(std::initializer_list<const char*> lines)
{
    QStringList joined;
    for (const char* line : lines)
        joined.append(QString::fromUtf8(line));
    return joined.join(QLatin1Char('\n'));
}

bool blankText(const QString& text)
{
    return text.trimmed().isEmpty();
}

bool sameBytes(const QString& a, const QString& b)
{
    return a.toUtf8() == b.toUtf8();
}

bool exact(const QStringList& a, const QStringList& b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (!sameBytes(a.at(i), b.at(i)))
            return false;
    return true;
}

std::optional<qint64> positiveInteger(const QString& text)
{
    bool ok = false;
    const qint64 value = text.toLongLong(&ok, 10);
    if (!ok || value <= 0)
        return std::nullopt;
    for (QChar c : text)
        if (!c.isDigit() && c != QLatin1Char('+') && c != QLatin1Char('-'))
            return std::nullopt;
    return value;
}

} // namespace

Result<AppleMailReplyReader, AppleMailNativeError> AppleMailReplyReader::make(QStringList values)
{
    if (values.size() > 2200)
        return Unexpected { Native(NativeCase::invalidResponse) };
    qsizetype scalars = 0;
    for (const QString& value : values) {
        scalars += AppleMailDraftPreparation::scalarCount(value);
        if (scalars > 100000)
            return Unexpected { Native(NativeCase::invalidResponse) };
    }
    return AppleMailReplyReader(std::move(values));
}

std::optional<QString> AppleMailReplyReader::next()
{
    if (m_position >= m_values.size())
        return std::nullopt;
    return m_values.at(m_position++);
}

Result<int, AppleMailNativeError> AppleMailReplyReader::count(int maximum)
{
    const std::optional<QString> value = next();
    const Unexpected<Native> invalid { Native(NativeCase::invalidResponse) };
    if (!value || value->isEmpty())
        return invalid;
    qsizetype at = 0;
    bool negative = false;
    if (value->at(0) == QLatin1Char('+') || value->at(0) == QLatin1Char('-')) {
        negative = value->at(0) == QLatin1Char('-');
        at = 1;
    }
    if (at == value->size())
        return invalid;
    qint64 number = 0;
    for (; at < value->size(); ++at) {
        const char16_t c = value->at(at).unicode();
        if (c < u'0' || c > u'9')
            return invalid;
        number = number * 10 + (c - u'0');
        if (number > maximum)
            return invalid;
    }
    if (negative && number != 0)
        return invalid;
    return int(number);
}

SystemAppleMailAutomation::SystemAppleMailAutomation(
    std::shared_ptr<AppleMailScriptExecuting> scriptExecutor, int maximumRememberedIssuances, EffectReceiptLookup effectReceipt)
    : m_executor(std::move(scriptExecutor))
    , m_maximumRememberedIssuances(std::clamp(maximumRememberedIssuances, 1, 256))
    , m_effectReceipt(std::move(effectReceipt))
{
    if (!m_executor)
        m_executor = std::make_shared<SystemAppleMailScriptExecutor>(desktopMailScriptRunner(), 15);
}

QString SystemAppleMailAutomation::discoveryScript()
{
    return joinedLines({ "try",
        "    tell application id \"com.apple.mail\"",
        "        set enabledAccounts to get (every account whose enabled is true)",
        "        if (count of enabledAccounts) > 32 then return {\"unavailable\"}",
        "        set accountValues to {\"accounts\", (count of enabledAccounts) as text}",
        "        repeat with candidate in enabledAccounts",
        "            set accountID to get id of candidate",
        "            set accountName to get name of candidate",
        "            set addresses to get email addresses of candidate",
        "            if (count of addresses) > 64 then return {\"unavailable\"}",
        "            set accountValues to accountValues & {accountID, accountName, (count of addresses) as text} & addresses",
        "        end repeat",
        "        return accountValues",
        "    end tell",
        "on error number errorCode",
        "    if errorCode is -1743 then return {\"denied\"}",
        "    return {\"unavailable\"}",
        "end try" });
}

QString SystemAppleMailAutomation::openDraftsScript()
{
    return joinedLines({ "tell application id \"com.apple.mail\"",
        "    activate",
        "    set selected mailboxes of message viewer 1 to {drafts mailbox}",
        "end tell",
        "return {}" });
}

QString SystemAppleMailAutomation::stringLiteral(const QString& value)
{
    QStringList pieces;
    QString run;
    auto closeRun = [&] {
        if (run.isEmpty())
            return;
        run.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
        run.replace(QLatin1Char('"'), QStringLiteral("\\\""));
        pieces.append(QLatin1Char('"') + run + QLatin1Char('"'));
        run.clear();
    };
    for (const char32_t scalar : value.toUcs4()) {
        if (scalar >= 32 && scalar != 127) {
            // Not QString::fromUcs4: a lone U+FEFF is taken for a byte order mark and dropped, so a
            // title's inner one would be lost in the draft alone.
            run.append(QStringView(QChar::fromUcs4(scalar)));
            continue;
        }
        closeRun();
        pieces.append(QStringLiteral("(character id %1)").arg(uint(scalar)));
    }
    closeRun();
    if (pieces.isEmpty())
        return QStringLiteral("\"\"");
    return QLatin1Char('(') + pieces.join(QStringLiteral(" & ")) + QLatin1Char(')');
}

QString SystemAppleMailAutomation::listLiteral(const QStringList& values)
{
    QStringList literals;
    for (const QString& value : values)
        literals.append(stringLiteral(value));
    return QLatin1Char('{') + literals.join(QStringLiteral(", ")) + QLatin1Char('}');
}

QString SystemAppleMailAutomation::creationScript(const AppleMailDraftRequest& request)
{
    return QStringList {
        QStringLiteral("set didIssue to false"),
        QStringLiteral("set didSave to false"),
        QStringLiteral("set outgoingID to \"\""),
        QStringLiteral("set operationDeadline to (current date) + 8"),
        QStringLiteral("set selectedAccountID to ") + stringLiteral(request.accountID),
        QStringLiteral("set requestedSender to ") + stringLiteral(request.sender),
        QStringLiteral("set requestedSubject to ") + stringLiteral(request.subject),
        QStringLiteral("set requestedBody to ") + stringLiteral(request.body),
        QStringLiteral("set requestedTo to ") + listLiteral(request.to),
        QStringLiteral("set requestedCc to ") + listLiteral(request.cc),
        QStringLiteral("set requestedBcc to ") + listLiteral(request.bcc),
    }.join(QLatin1Char('\n')) + QLatin1Char('\n')
        + joinedLines({ "try",
            "    tell application id \"com.apple.mail\"",
            "        set enabledAccounts to get (every account whose enabled is true)",
            "        if (count of enabledAccounts) > 32 then return {\"unavailable\"}",
            "        set selectedCount to 0",
            "        set senderAccountCount to 0",
            "        repeat with candidate in enabledAccounts",
            "            if (current date) > operationDeadline then return {\"unavailable\"}",
            "            set candidateID to get id of candidate",
            "            set addresses to get email addresses of candidate",
            "            if (count of addresses) > 64 then return {\"unavailable\"}",
            "            considering case, diacriticals, hyphens, punctuation, white space",
            "                if candidateID is selectedAccountID and requestedSender is in addresses then set selectedCount to selectedCount + 1",
            "            end considering",
            "            ignoring case",
            "                if requestedSender is in addresses then set senderAccountCount to senderAccountCount + 1",
            "            end ignoring",
            "        end repeat",
            "        if selectedCount is not 1 then return {\"account_changed\"}",
            "        if senderAccountCount is not 1 then return {\"ambiguous_sender\"}",
            "        if (current date) > operationDeadline then return {\"unavailable\"}",
            "        set didIssue to true",
            "        set createdDraft to make new outgoing message with properties {sender:requestedSender, subject:requestedSubject, content:requestedBody, visible:false, message signature:missing value}",
            "        set outgoingID to (get id of createdDraft) as text",
            "        tell createdDraft",
            "            repeat with recipientAddress in requestedTo",
            "                if (current date) > operationDeadline then error number -1712",
            "                make new to recipient at end of to recipients with properties {address:(contents of recipientAddress)}",
            "            end repeat",
            "            repeat with recipientAddress in requestedCc",
            "                if (current date) > operationDeadline then error number -1712",
            "                make new cc recipient at end of cc recipients with properties {address:(contents of recipientAddress)}",
            "            end repeat",
            "            repeat with recipientAddress in requestedBcc",
            "                if (current date) > operationDeadline then error number -1712",
            "                make new bcc recipient at end of bcc recipients with properties {address:(contents of recipientAddress)}",
            "            end repeat",
            "        end tell",
            "        if (current date) > operationDeadline then error number -1712",
            "        save createdDraft",
            "        set didSave to true",
            "        set observedSender to extract address from (get sender of createdDraft)",
            "        set observedSubject to get subject of createdDraft",
            "        set observedBody to (get content of createdDraft) as text",
            "        set observedTo to get address of every to recipient of createdDraft",
            "        set observedCc to get address of every cc recipient of createdDraft",
            "        set observedBcc to get address of every bcc recipient of createdDraft",
            "        return {\"accepted\", outgoingID, observedSender, observedSubject, observedBody, (count of observedTo) as text} & observedTo & {(count of observedCc) as text} & observedCc & {(count of observedBcc) as text} & observedBcc",
            "    end tell",
            "on error number errorCode",
            "    if didSave then return {\"unknown\", outgoingID}",
            "    if didIssue then",
            "        if errorCode is -1712 then return {\"unknown\", outgoingID}",
            "        return {\"failed\", outgoingID}",
            "    end if",
            "    if errorCode is -1743 then return {\"denied\"}",
            "    return {\"unavailable\"}",
            "end try" });
}

QCoro::Task<MailOutcome<QList<AppleMailAccount>>> SystemAppleMailAutomation::discoverAccounts(CancellationToken cancellation)
{
    if (cancellation.isCancelled())
        co_return Unexpected { AppleMailFailure(ConnectorCancelled {}) };
    std::shared_ptr<AppleMailScriptExecuting> executor = m_executor;
    auto run = executor->execute(discoveryScript(), cancellation);
    const AppleMailScriptExecuting::Answer answer = co_await run;
    if (!answer) {
        if (cancellation.isCancelled())
            co_return Unexpected { AppleMailFailure(ConnectorCancelled {}) };
        co_return mailError(NativeCase::unavailable);
    }
    auto made = AppleMailReplyReader::make(answer.value());
    if (!made)
        co_return Unexpected { AppleMailFailure(made.error()) };
    AppleMailReplyReader reader = std::move(made.value());
    const std::optional<QString> status = reader.next();
    if (!status)
        co_return mailError(NativeCase::invalidResponse);
    if (*status == QStringLiteral("denied"))
        co_return mailError(NativeCase::permissionDenied);
    if (*status == QStringLiteral("unavailable"))
        co_return mailError(NativeCase::unavailable);
    if (*status != QStringLiteral("accounts"))
        co_return mailError(NativeCase::invalidResponse);
    const auto accountCount = reader.count(32);
    if (!accountCount)
        co_return mailError(NativeCase::invalidResponse);
    QList<AppleMailAccount> accounts;
    QSet<QString> ids;
    for (int index = 0; index < *accountCount; ++index) {
        const std::optional<QString> id = reader.next();
        const std::optional<QString> name = reader.next();
        if (!id || !name || blankText(*id) || AppleMailDraftPreparation::scalarCount(*id) > 128
            || AppleMailDraftPreparation::scalarCount(*name) > 512)
            co_return mailError(NativeCase::invalidResponse);
        const auto addressCount = reader.count(64);
        if (!addressCount)
            co_return mailError(NativeCase::invalidResponse);
        AppleMailAccount account { *id, *name, {}, true };
        for (int a = 0; a < *addressCount; ++a) {
            const std::optional<QString> address = reader.next();
            if (!address || blankText(*address) || AppleMailDraftPreparation::scalarCount(*address) > 512)
                co_return mailError(NativeCase::invalidResponse);
            account.emailAddresses.append(*address);
        }
        if (ids.contains(account.id))
            co_return mailError(NativeCase::invalidResponse);
        ids.insert(account.id);
        accounts.append(std::move(account));
    }
    if (!reader.atEnd())
        co_return mailError(NativeCase::invalidResponse);
    co_return accounts;
}

Result<bool, AppleMailNativeError> SystemAppleMailAutomation::isDurablyProtected(
    const QString& issuanceID, const std::optional<AppleMailEffectReceipt>& receipt)
{
    if (!receipt || receipt->effectKey != issuanceID)
        return Unexpected { Native(NativeCase::unavailable) };
    if (receipt->retryAllowed)
        return false;
    using State = AppleMailEffectReceipt::State;
    switch (receipt->state) {
    case State::created:
    case State::accepted:
    case State::failed:
    case State::outcomeUnknown:
    case State::cancelled:
        return true;
    case State::prepared:
    case State::dispatching:
    case State::failedBeforeWrite:
        break;
    }
    return false;
}

QCoro::Task<MailOutcome<AppleMailAcceptedDraft>> SystemAppleMailAutomation::createDraft(
    AppleMailDraftRequest request, QString issuanceID, CancellationToken cancellation)
{
    if (cancellation.isCancelled())
        co_return Unexpected { AppleMailFailure(ConnectorCancelled {}) };
    const qsizetype bytes = issuanceID.toUtf8().size();
    if (bytes == 0 || bytes > 256)
        co_return mailError(NativeCase::invalidResponse);
    if (m_submittedIssuances.contains(issuanceID))
        co_return mailError(NativeCase::replayProhibited);
    // The durable receipts of this issuance and of the remembered ones, read before the check:
    // the ledgers answer on their workers.
    QHash<QString, std::optional<AppleMailEffectReceipt>> receipts;
    if (m_effectReceipt) {
        QStringList keys { issuanceID };
        for (const QString& remembered : std::as_const(m_submittedIssuances))
            keys.append(remembered);
        for (const QString& key : std::as_const(keys)) {
            auto reading = m_effectReceipt(key);
            receipts.insert(key, co_await reading);
        }
        if (cancellation.isCancelled())
            co_return Unexpected { AppleMailFailure(ConnectorCancelled {}) };
    }
    // From here to the insert nothing suspends: two creations with one identifier cannot both
    // pass the check, also when one came in while the other read its receipts.
    if (m_submittedIssuances.contains(issuanceID))
        co_return mailError(NativeCase::replayProhibited);
    const auto protection = [&](const QString& key) -> Result<bool, AppleMailNativeError> {
        if (!m_effectReceipt)
            return false;
        // An issuance remembered while the receipts were read stays remembered.
        const auto found = receipts.constFind(key);
        return found == receipts.cend() ? Result<bool, AppleMailNativeError>(false) : isDurablyProtected(key, *found);
    };
    const auto protectedNow = protection(issuanceID);
    if (!protectedNow)
        co_return Unexpected { AppleMailFailure(protectedNow.error()) };
    if (*protectedNow)
        co_return mailError(NativeCase::replayProhibited);
    QSet<QString> kept;
    for (const QString& remembered : std::as_const(m_submittedIssuances)) {
        const auto protectedEarlier = protection(remembered);
        if (!protectedEarlier)
            co_return Unexpected { AppleMailFailure(protectedEarlier.error()) };
        if (!*protectedEarlier)
            kept.insert(remembered);
    }
    m_submittedIssuances = kept;
    if (m_submittedIssuances.size() >= m_maximumRememberedIssuances)
        co_return mailError(NativeCase::issuanceCapacityReached);
    m_submittedIssuances.insert(issuanceID);

    auto discovery = discoverAccounts(cancellation);
    const MailOutcome<QList<AppleMailAccount>> accounts = co_await discovery;
    if (!accounts) {
        forget(issuanceID);
        co_return Unexpected { accounts.error() };
    }
    const auto prepared = AppleMailDraftPreparation::prepare(request, AppleMailAccountDiscovery(accounts.value()));
    if (!prepared) {
        forget(issuanceID);
        co_return Unexpected { AppleMailFailure(prepared.error()) };
    }
    int offering = 0;
    for (const AppleMailAccount& account : accounts.value()) {
        const bool offers = std::any_of(account.emailAddresses.cbegin(), account.emailAddresses.cend(),
            [&](const QString& address) { return address.compare(request.sender, Qt::CaseInsensitive) == 0; });
        offering += offers ? 1 : 0;
    }
    if (offering != 1) {
        forget(issuanceID);
        co_return mailError(NativeCase::ambiguousSender);
    }
    if (cancellation.isCancelled()) {
        forget(issuanceID);
        co_return Unexpected { AppleMailFailure(ConnectorCancelled {}) };
    }

    std::shared_ptr<AppleMailScriptExecuting> executor = m_executor;
    auto run = executor->execute(creationScript(request), cancellation);
    const AppleMailScriptExecuting::Answer answer = co_await run;
    if (!answer) {
        if (answer.error() == AppleMailScriptError::notExecuted) {
            forget(issuanceID);
            if (cancellation.isCancelled())
                co_return Unexpected { AppleMailFailure(ConnectorCancelled {}) };
            co_return mailError(NativeCase::unavailable);
        }
        co_return mailError(NativeCase::outcomeUnknown);
    }
    const QStringList& values = answer.value();
    if (values.size() == 1) {
        const QString& status = values.first();
        const struct {
            const char* word;
            NativeCase errorCase;
        } refusals[] = { { "denied", NativeCase::permissionDenied }, { "unavailable", NativeCase::unavailable },
            { "account_changed", NativeCase::selectedAccountChanged }, { "ambiguous_sender", NativeCase::ambiguousSender },
            { "drafts_linked", NativeCase::draftsFolderIsALink }, { "drafts_unwritable", NativeCase::permissionDenied } };
        for (const auto& refusal : refusals) {
            if (status == QLatin1String(refusal.word)) {
                forget(issuanceID);
                co_return mailError(refusal.errorCase);
            }
        }
    }
    if (!values.isEmpty() && values.first() == QStringLiteral("failed"))
        co_return mailError(NativeCase::writeFailed);
    const std::optional<qint64> messageID = values.size() >= 2 ? positiveInteger(values.at(1)) : std::nullopt;

    // The accepted answer must read back as the request, byte for byte.
    auto verified = [&]() -> bool {
        auto made = AppleMailReplyReader::make(values);
        if (!made || values.size() < 5 || values.first() != QStringLiteral("accepted") || !messageID)
            return false;
        AppleMailReplyReader reader = std::move(made.value());
        for (int skipped = 0; skipped < 5; ++skipped)
            reader.next();
        QStringList observed[3];
        for (QStringList& list : observed) {
            const auto count = reader.count(64);
            if (!count)
                return false;
            for (int i = 0; i < *count; ++i) {
                const std::optional<QString> address = reader.next();
                if (!address)
                    return false;
                list.append(*address);
            }
        }
        return reader.atEnd() && sameBytes(values.at(2), request.sender) && sameBytes(values.at(3), request.subject)
            && sameBytes(values.at(4), request.body) && exact(observed[0], request.to) && exact(observed[1], request.cc)
            && exact(observed[2], request.bcc);
    };
    if (!verified())
        co_return mailError(NativeCase::outcomeUnknown, messageID);
    co_return AppleMailAcceptedDraft { *messageID };
}

} // namespace venkal
