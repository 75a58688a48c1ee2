#pragma once

#include "app/errors/reportable_error.h"

#include <QString>
#include <QStringList>

namespace venkal {

// A failure of the mail-and-calendar account connection. The payloads (the scopes not granted,
// the sign-in client's diagnostic text) are for the English description only: the user's text
// never shows them.
struct GoogleWorkspaceConnectionError final : public ReportableError {
    enum class Case {
        missingRequiredScopes,
        authorizationFailed,
        missingClientID,
        missingPresentingWindow,
        missingGoogleUser,
        missingAccessToken,
    };
    Case errorCase = Case::authorizationFailed;
    QStringList scopes;
    QString reason;

    QString message(InterfaceLanguage language) const override;
    QString errorDescription() const;
    // The connection has no analytics code of its own.
    QString analyticsCode() const override { return {}; }
    std::optional<QString> serverDebugDetail() const override { return errorDescription(); }
    QString reportedTypeName() const override { return QStringLiteral("GoogleWorkspaceConnectionError"); }

    bool operator==(const GoogleWorkspaceConnectionError& other) const
    {
        return errorCase == other.errorCase && scopes == other.scopes && reason == other.reason;
    }
};

} // namespace venkal
