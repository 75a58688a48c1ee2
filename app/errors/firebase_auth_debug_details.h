#pragma once

#include "account/signin/identity_operation_error.h"
#include "app/errors/app_error_details.h"

#include <QDateTime>
#include <QString>

namespace venkal {

// The multi-line diagnostic text of a failed sign-in or token operation: "time: ",
// "localized_message: ", "error_type: ", "ns_domain: ", "ns_code: " and "ns_description: "
// lines; for an error of the sign-in service, its "stage: " and detail lines; then, when the
// error carries any, "userInfo:" and one "key: value" line per entry in ascending order of
// the lines. `localizedMessage` is the user-facing message in the interface language.
// Credentials are redacted from every line.
QString firebaseAuthDebugDetails(const IdentityOperationError& error, const QString& localizedMessage,
    const QDateTime& now = QDateTime::currentDateTimeUtc());

// What a sign-in failure gives its error-center entry: type name, domain and code; for an
// error of the sign-in service, the debug details above as the server detail.
AppErrorDetails appErrorDetails(const IdentityOperationError& error, const QString& localizedMessage,
    const QDateTime& now = QDateTime::currentDateTimeUtc());

} // namespace venkal
