#pragma once

#include "app/errors/reportable_error.h"

#include <QString>

namespace venkal {

// A request to a web service that never got an answer: the name or the address could not be
// reached, the connection was refused or broke, no secure connection could be made. The user's
// text names the failure in words; the network error's number is for the diagnostic text only.
struct ConnectorNetworkFailure final : public ReportableError {
    // The service as the user knows it ("Todoist").
    QString service;
    // Qt's QNetworkReply::NetworkError.
    int networkError = 0;

    QString message(InterfaceLanguage language) const override;
    QString errorDescription() const;
    QString analyticsCode() const override { return QStringLiteral("network_error"); }
    std::optional<QString> serverDebugDetail() const override;
    QString reportedTypeName() const override { return QStringLiteral("ConnectorNetworkFailure"); }

    bool operator==(const ConnectorNetworkFailure& other) const
    {
        return service == other.service && networkError == other.networkError;
    }
};

} // namespace venkal
