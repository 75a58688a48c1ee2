#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

class QNetworkReply;

namespace venkal {

// What the backend's edge runtime says about a failed call in its response headers. Built
// only when there is something to report; the context is never empty.
struct VenkalBackendRuntimeDiagnostics {
    QMap<QString, QString> localContext;

    bool operator==(const VenkalBackendRuntimeDiagnostics&) const = default;

    // `backendHosts` are the production and test API hosts of the endpoint catalogue: only an
    // https answer from one of them on port 443 may contribute a request id and the platform.
    static std::optional<VenkalBackendRuntimeDiagnostics> fromResponse(
        const QUrl& responseUrl, const QList<QPair<QByteArray, QByteArray>>& headers, const QStringList& backendHosts);
    static std::optional<VenkalBackendRuntimeDiagnostics> fromResponse(
        const QNetworkReply& reply, const QStringList& backendHosts);
};

} // namespace venkal
