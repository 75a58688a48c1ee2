#include "catalog/official_catalog_service.h"

#include "account/backend/exchange/authenticated_backend_exchange.h"
#include "account/backend/exchange/backend_request_address.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QLoggingCategory>
#include <QNetworkAccessManager>

namespace venkal {
namespace {

Q_LOGGING_CATEGORY(catalogServiceLog, "venkal.catalog")

constexpr auto catalogKind = FirebaseAuthenticatedServiceKind::officialCatalog;

} // namespace

OfficialCatalogService::OfficialCatalogService(QNetworkAccessManager* session, Options options)
    : m_session(session), m_options(std::move(options))
{
    if (!m_options.endpoint)
        m_options.endpoint = [] { return BuiltinModelSecrets::officialCatalogURL(); };
}

QCoro::Task<Result<OfficialCatalog, OfficialCatalogFetchFailure>> OfficialCatalogService::fetch(
    QString idToken, CancellationToken cancellation)
{
    using Failure = OfficialCatalogFetchFailure;
    const QPointer<QNetworkAccessManager> session = m_session;
    const Options options = m_options;
    const auto url = firebaseResolvedAuthenticatedURL(options.endpoint(), catalogKind);
    if (!url)
        co_return Unexpected { Failure { url.error() } };
    if (cancellation.isCancelled())
        co_return Unexpected { Failure { BackendTransportError { BackendTransportError::Kind::cancelled, QString() } } };
    const QString token = idToken.trimmed();
    if (token.isEmpty())
        co_return Unexpected { Failure { FirebaseAuthenticatedServiceError::missingAuthToken(catalogKind) } };
    AuthenticatedBackendExchange exchange;
    exchange.request = authorizedBackendRequest(
        *url, token, options.installationIdentifier ? options.installationIdentifier() : QString());
    exchange.idleTimeout = options.idleTimeout;
    exchange.maximumResponseBytes = maximumResponseBytes;
    exchange.cancellation = cancellation;
    auto sending = sendAuthenticatedBackendExchange(session, std::move(exchange));
    auto answered = co_await sending;
    if (!answered)
        co_return Unexpected { Failure { answered.error() } };
    const int statusCode = answered->statusCode;
    const QByteArray body = answered->body;
    if (statusCode < 200 || statusCode > 299)
        co_return Unexpected { Failure { firebaseAuthenticatedServerError(catalogKind, statusCode, body) } };
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    auto catalog = parseError.error == QJsonParseError::NoError ? OfficialCatalog::decode(document.object())
                                                                : JsonResult<OfficialCatalog>(Unexpected { JsonDecodingError {} });
    if (!document.isObject() || !catalog) {
        qCInfo(catalogServiceLog).noquote() << QStringLiteral("official_catalog_unreadable reason=%1")
                                                   .arg(catalog ? QStringLiteral("not an object") : catalog.error().description());
        co_return Unexpected { Failure { FirebaseAuthenticatedServiceError::invalidResponse(catalogKind) } };
    }
    // An answer that lists nothing readable is no catalog: taking it would hide every added item
    // that lives off the catalog (the smart actions among them) until the next good answer.
    if (catalog->entries.isEmpty()) {
        qCInfo(catalogServiceLog).noquote() << QStringLiteral("official_catalog_unreadable reason=no entries");
        co_return Unexpected { Failure { FirebaseAuthenticatedServiceError::invalidResponse(catalogKind) } };
    }
    catalog->capabilitiesConfirmed = true;
    co_return std::move(*catalog);
}

} // namespace venkal
