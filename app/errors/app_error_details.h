#pragma once

#include <QMap>
#include <QString>

#include <optional>

namespace venkal {

// What a failure's error contributes to an error-center entry, as the error's kind knows
// it: its type name, the domain and code of its platform form, the HTTP status and server
// detail of a failed backend call, and a local context of the feature's own short facts
// (the backend runtime's phase and request id, a voice translation's stage) that is kept
// whole, beside the context that passes the privacy allow-list.
struct AppErrorDetails {
    std::optional<QString> errorType;
    std::optional<QString> nsDomain;
    std::optional<qint64> nsCode;
    std::optional<int> httpStatus;
    std::optional<QString> serverDetail;
    QMap<QString, QString> localContext;

    bool operator==(const AppErrorDetails&) const = default;
};

class CaughtError;
enum class InterfaceLanguage;

// What the error center keeps of a caught error: its type name, its platform form (the type's
// qualified name as the domain, its case's ordinal as the code), and for a failed backend call
// its HTTP status, its diagnostic text and the server's diagnostic pairs. A sign-in failure's
// debug text carries the message in `language` (English without one).
AppErrorDetails caughtErrorDetails(const CaughtError& error);
AppErrorDetails caughtErrorDetails(const CaughtError& error, InterfaceLanguage language);

} // namespace venkal
