#include "connectors/apple-mail/apple_mail_draft.h"

#include <optional>

namespace venkal {

namespace {

using DraftError = AppleMailPreparationError;
using DraftCase = AppleMailPreparationError::Case;

bool blank(const QString& text)
{
    return text.trimmed().isEmpty();
}

std::optional<DraftError> checkLength(const QString& text, AppleMailBoundedField field, int maximum)
{
    if (AppleMailDraftPreparation::scalarCount(text) > maximum)
        return DraftError::tooLong(field, maximum);
    return std::nullopt;
}

std::optional<DraftError> checkRecipients(const QStringList& list, AppleMailRecipientField field)
{
    for (int index = 0; index < list.size(); ++index) {
        if (blank(list.at(index)))
            return DraftError::blankRecipient(field, index);
        if (auto error = checkLength(list.at(index), AppleMailBoundedField::recipient, 512))
            return error;
    }
    return std::nullopt;
}

std::optional<DraftError> checkRequest(const AppleMailDraftRequest& request)
{
    if (auto error = checkLength(request.accountID, AppleMailBoundedField::accountID, 128))
        return error;
    if (auto error = checkLength(request.sender, AppleMailBoundedField::sender, 512))
        return error;
    if (auto error = checkLength(request.subject, AppleMailBoundedField::subject, 8000))
        return error;
    if (auto error = checkLength(request.body, AppleMailBoundedField::body, 8000))
        return error;
    if (request.to.size() + request.cc.size() + request.bcc.size() > 64)
        return DraftError::limit(DraftCase::tooManyRecipients, 64);
    if (auto error = checkRecipients(request.to, AppleMailRecipientField::to))
        return error;
    if (auto error = checkRecipients(request.cc, AppleMailRecipientField::cc))
        return error;
    return checkRecipients(request.bcc, AppleMailRecipientField::bcc);
}

std::optional<DraftError> checkCatalog(const QList<AppleMailAccount>& accounts)
{
    if (accounts.size() > 32)
        return DraftError::limit(DraftCase::tooManyAccounts, 32);
    for (const AppleMailAccount& account : accounts) {
        if (auto error = checkLength(account.id, AppleMailBoundedField::accountID, 128))
            return error;
        if (auto error = checkLength(account.name, AppleMailBoundedField::accountName, 512))
            return error;
        if (account.emailAddresses.size() > 64)
            return DraftError::limit(DraftCase::tooManyAccountAddresses, 64);
        for (const QString& address : account.emailAddresses) {
            if (blank(address))
                return DraftError::plain(DraftCase::blankAccountAddress);
            if (auto error = checkLength(address, AppleMailBoundedField::accountAddress, 512))
                return error;
        }
    }
    return std::nullopt;
}

} // namespace

qsizetype AppleMailDraftPreparation::scalarCount(const QString& text)
{
    qsizetype count = 0;
    for (qsizetype at = 0; at < text.size(); ++at) {
        if (text.at(at).isHighSurrogate() && at + 1 < text.size() && text.at(at + 1).isLowSurrogate())
            ++at;
        ++count;
    }
    return count;
}

qsizetype AppleMailDraftPreparation::requestScalarCount(const AppleMailDraftRequest& request)
{
    qsizetype total = scalarCount(request.accountID) + scalarCount(request.sender) + scalarCount(request.subject)
        + scalarCount(request.body);
    for (const QStringList* list : { &request.to, &request.cc, &request.bcc })
        for (const QString& entry : *list)
            total += scalarCount(entry);
    return total;
}

bool AppleMailDraftPreparation::sameText(const QString& a, const QString& b)
{
    return a == b || a.normalized(QString::NormalizationForm_D) == b.normalized(QString::NormalizationForm_D);
}

Result<AppleMailPreparedDraft, AppleMailPreparationError> AppleMailDraftPreparation::prepare(
    const AppleMailDraftRequest& request, const AppleMailAccountDiscovery& discovery)
{
    if (std::holds_alternative<AppleMailPermissionDenied>(discovery))
        return Unexpected { DraftError::plain(DraftCase::automationPermissionDenied) };
    if (blank(request.sender))
        return Unexpected { DraftError::plain(DraftCase::blankSender) };
    if (blank(request.accountID))
        return Unexpected { DraftError::plain(DraftCase::accountSelectionRequired) };
    if (auto error = checkRequest(request))
        return Unexpected { *error };
    const QList<AppleMailAccount>& accounts = std::get<QList<AppleMailAccount>>(discovery);
    if (auto error = checkCatalog(accounts))
        return Unexpected { *error };
    qsizetype aggregate = requestScalarCount(request);
    for (const AppleMailAccount& account : accounts) {
        aggregate += scalarCount(account.id) + scalarCount(account.name);
        for (const QString& address : account.emailAddresses)
            aggregate += scalarCount(address);
    }
    if (aggregate > 100000)
        return Unexpected { DraftError::limit(DraftCase::aggregatePayloadTooLarge, 100000) };
    QList<AppleMailAccount> enabled;
    for (const AppleMailAccount& account : accounts)
        if (account.isEnabled)
            enabled.append(account);
    if (enabled.isEmpty())
        return Unexpected { DraftError::plain(DraftCase::noEnabledAccounts) };
    QList<AppleMailAccount> selected;
    for (const AppleMailAccount& account : enabled)
        if (sameText(account.id, request.accountID))
            selected.append(account);
    if (selected.size() != 1)
        return Unexpected { DraftError::plain(DraftCase::selectedAccountUnavailable) };
    for (const QString& address : selected.first().emailAddresses)
        if (sameText(address, request.sender))
            return AppleMailPreparedDraft { selected.first(), request };
    return Unexpected { DraftError::plain(DraftCase::senderNotConfiguredForSelectedAccount) };
}

} // namespace venkal
