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

// What the error center keeps of a caught error: its type, and the HTTP status of a failed
// backend call. Server bodies stay out: they may hold the user's text.
AppErrorDetails caughtErrorDetails(const CaughtError& error);

} // namespace venkal
