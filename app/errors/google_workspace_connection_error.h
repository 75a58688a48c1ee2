#pragma once

#include <QString>
#include <QStringList>

namespace venkal {

// A failure of the mail-and-calendar account connection. The carried reason of
// `authorizationFailed` is for diagnostics only: it never reaches the user's text.
struct GoogleWorkspaceConnectionError {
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

    bool operator==(const GoogleWorkspaceConnectionError&) const = default;
};

} // namespace venkal
