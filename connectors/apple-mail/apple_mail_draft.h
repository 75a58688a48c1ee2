#pragma once

#include "platform/system/tasks/result.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <variant>

namespace venkal {

// One mail account as discovery reported it.
struct AppleMailAccount {
    QString id;
    QString name;
    QStringList emailAddresses;
    bool isEnabled = false;

    bool operator==(const AppleMailAccount&) const = default;
};

// What one draft is to contain. Texts are used as given, never trimmed.
struct AppleMailDraftRequest {
    QString accountID;
    QString sender;
    QStringList to;
    QStringList cc;
    QStringList bcc;
    QString subject;
    QString body;

    bool operator==(const AppleMailDraftRequest&) const = default;
};

struct AppleMailPreparedDraft {
    AppleMailAccount selectedAccount;
    AppleMailDraftRequest request;

    bool operator==(const AppleMailPreparedDraft&) const = default;
};

struct AppleMailPermissionDenied {
    bool operator==(const AppleMailPermissionDenied&) const = default;
};
// The accounts discovery found, or that the mail host may not be asked.
using AppleMailAccountDiscovery = std::variant<QList<AppleMailAccount>, AppleMailPermissionDenied>;

enum class AppleMailRecipientField { to, cc, bcc };
enum class AppleMailBoundedField { accountID, accountName, accountAddress, sender, recipient, subject, body };

// Why a request may not be issued. It carries no text: the dispatch reports every case as a
// failure before the write.
struct AppleMailPreparationError {
    enum class Case {
        automationPermissionDenied,
        blankSender,
        accountSelectionRequired,
        fieldTooLong,
        tooManyRecipients,
        blankRecipient,
        tooManyAccounts,
        tooManyAccountAddresses,
        blankAccountAddress,
        aggregatePayloadTooLarge,
        noEnabledAccounts,
        selectedAccountUnavailable,
        senderNotConfiguredForSelectedAccount,
    };
    Case errorCase = Case::blankSender;
    // `fieldTooLong`.
    AppleMailBoundedField field = AppleMailBoundedField::accountID;
    // `blankRecipient`.
    AppleMailRecipientField recipientField = AppleMailRecipientField::to;
    int index = 0;
    // The limit of the limit errors.
    int maximum = 0;

    static AppleMailPreparationError plain(Case errorCase) { return { errorCase, {}, {}, 0, 0 }; }
    static AppleMailPreparationError tooLong(AppleMailBoundedField field, int maximum)
    {
        return { Case::fieldTooLong, field, {}, 0, maximum };
    }
    static AppleMailPreparationError limit(Case errorCase, int maximum) { return { errorCase, {}, {}, 0, maximum }; }
    static AppleMailPreparationError blankRecipient(AppleMailRecipientField field, int index)
    {
        return { Case::blankRecipient, {}, field, index, 0 };
    }

    bool operator==(const AppleMailPreparationError&) const = default;
};

// Whether a request may be issued against the accounts the mail host reported; pure. Lengths
// count Unicode scalars; blank means empty after trimming.
struct AppleMailDraftPreparation {
    static Result<AppleMailPreparedDraft, AppleMailPreparationError> prepare(
        const AppleMailDraftRequest& request, const AppleMailAccountDiscovery& discovery);
    static qsizetype scalarCount(const QString& text);
    static qsizetype requestScalarCount(const AppleMailDraftRequest& request);
    // Canonically equivalent texts are equal; nothing is trimmed or folded.
    static bool sameText(const QString& a, const QString& b);
};

} // namespace venkal
