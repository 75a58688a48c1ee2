#include "account/backend/exchange/venkal_backend_runtime_diagnostics.h"

#include <QNetworkReply>
#include <QRegularExpression>

namespace venkal {
namespace {

struct RuntimeHeader {
    const char* suffix;
    QStringList allowed;
};

const QList<RuntimeHeader>& runtimeHeaders()
{
    static const QList<RuntimeHeader> headers {
        { "phase", { "startup", "forward", "shutdown_wait" } },
        { "reason",
            { "unknown", "proxy_export_missing", "exports_unavailable", "process_crashed", "startup_timeout",
                "instance_unavailable", "process_exited", "process_signalled", "network_lost", "process_unavailable",
                "aborted", "shutdown_timeout" } },
        { "error-kind", { "Error", "TypeError", "RangeError", "AbortError", "undefined", "other" } },
    };
    return headers;
}

std::optional<QByteArray> headerValue(const QList<QPair<QByteArray, QByteArray>>& headers, const QByteArray& name)
{
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return std::nullopt;
}

bool servedByBackend(const QUrl& url, const QStringList& backendHosts)
{
    if (!url.isValid() || url.scheme().toLower() != QLatin1String("https"))
        return false;
    if (url.port() != -1 && url.port() != 443)
        return false;
    const QString host = url.host().toLower();
    for (const QString& backendHost : backendHosts) {
        if (!backendHost.isEmpty() && host == backendHost.toLower())
            return true;
    }
    return false;
}

} // namespace

std::optional<VenkalBackendRuntimeDiagnostics> VenkalBackendRuntimeDiagnostics::fromResponse(
    const QUrl& responseUrl, const QList<QPair<QByteArray, QByteArray>>& headers, const QStringList& backendHosts)
{
    QMap<QString, QString> context;
    for (const RuntimeHeader& runtime : runtimeHeaders()) {
        const auto value = headerValue(headers, QByteArray("x-venkal-runtime-") + runtime.suffix);
        if (!value)
            continue;
        // Exact, case-sensitive, untrimmed: anything else is not the runtime's vocabulary.
        const QString text = QString::fromUtf8(*value);
        if (runtime.allowed.contains(text))
            context.insert(QStringLiteral("runtime_") + QString::fromLatin1(runtime.suffix).replace('-', '_'), text);
    }

    const bool fromBackend = servedByBackend(responseUrl, backendHosts);
    if (fromBackend) {
        static const QRegularExpression uuidPattern(QStringLiteral(
            "^[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[1-5][0-9a-fA-F]{3}-[89abAB][0-9a-fA-F]{3}-[0-9a-fA-F]{12}$"));
        const auto requestID = headerValue(headers, "X-Venkal-Request-ID");
        if (requestID && requestID->size() == 36 && uuidPattern.match(QString::fromUtf8(*requestID)).hasMatch())
            context.insert(QStringLiteral("backend_request_id"), QString::fromUtf8(*requestID).toLower());
    }

    if (context.isEmpty())
        return std::nullopt;
    if (fromBackend)
        context.insert(QStringLiteral("backend_platform"), QStringLiteral("cloudflare"));
    return VenkalBackendRuntimeDiagnostics { context };
}

std::optional<VenkalBackendRuntimeDiagnostics> VenkalBackendRuntimeDiagnostics::fromResponse(
    const QNetworkReply& reply, const QStringList& backendHosts)
{
    return fromResponse(reply.url(), reply.rawHeaderPairs(), backendHosts);
}

} // namespace venkal
