#pragma once

#include "app/errors/reportable_error.h"

#include <QString>

#include <optional>

namespace venkal {

// A failure of the mail automation: account discovery and draft creation. The user's text is
// chosen by case only: one for a refused folder, one for no usable account, one for the rest.
class AppleMailNativeError final : public ReportableError {
public:
    enum class Case {
        outcomeUnknown,
        permissionDenied,
        noEnabledAccounts,
        unavailable,
        invalidResponse,
        writeFailed,
        ambiguousSender,
        selectedAccountChanged,
        replayProhibited,
        issuanceCapacityReached,
        // The Drafts folder, or one of its own folders, is a link to another place; nothing was written.
        draftsFolderIsALink,
    };

    AppleMailNativeError() = default;
    explicit AppleMailNativeError(Case errorCase, std::optional<qint64> outgoingMessageID = std::nullopt)
        : m_case(errorCase)
        , m_outgoingMessageID(errorCase == Case::outcomeUnknown ? outgoingMessageID : std::nullopt)
    {
    }

    Case errorCase() const { return m_case; }
    // The id the draft was given, when an unknown outcome got that far.
    std::optional<qint64> outgoingMessageID() const { return m_outgoingMessageID; }

    QString message(InterfaceLanguage language) const override;
    QString analyticsCode() const override;
    std::optional<QString> serverDebugDetail() const override;
    QString reportedTypeName() const override { return QStringLiteral("AppleMailNativeError"); }
    QString errorDescription() const;
    // The code a refusal the person can act on travels under to where they acted (a result's
    // line); none for a failure whose state says all there is.
    std::optional<QString> refusalReason() const;
    // The words of a refusal's code, in the person's language; none for a code of no refusal.
    static std::optional<QString> refusalText(const QString& reason, InterfaceLanguage language);

    bool operator==(const AppleMailNativeError& other) const
    {
        return m_case == other.m_case && m_outgoingMessageID == other.m_outgoingMessageID;
    }

private:
    Case m_case = Case::unavailable;
    std::optional<qint64> m_outgoingMessageID;
};

} // namespace venkal
