#include "account/backend/exchange/backend_request_address.h"

#include "account/backend/services/firebase_authenticated_service_error.h"
#include "account/backend/services/firebase_builtin_agent_service_error.h"
#include "platform/system/process/info_dictionary.h"

#include <QByteArrayList>

namespace venkal {
namespace {

std::optional<QUrl> parsedUrl(const QString& trimmed)
{
    // Strict parsing: a string with spaces or other characters a URL cannot hold is refused,
    // not silently repaired into a different address.
    QUrl url(trimmed, QUrl::StrictMode);
    if (!url.isValid() || url.isEmpty())
        return std::nullopt;
    return url;
}

QByteArray decodedName(const QByteArray& item)
{
    const qsizetype equals = item.indexOf('=');
    return QByteArray::fromPercentEncoding(equals < 0 ? item : item.left(equals));
}

} // namespace

std::optional<QString> firebaseTrimmedNonEmpty(const std::optional<QString>& text)
{
    if (!text)
        return std::nullopt;
    // QString::trimmed removes exactly the Unicode white space and line separators.
    QString trimmed = text->trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

std::optional<QString> venkalBackendRequestVersion(const InfoDictionary& info)
{
    if (auto version = firebaseTrimmedNonEmpty(info.string(QStringLiteral("CFBundleShortVersionString"))))
        return version;
    return firebaseTrimmedNonEmpty(info.string(QStringLiteral("CFBundleVersion")));
}

std::optional<QString> venkalBackendRequestVersion()
{
    return venkalBackendRequestVersion(InfoDictionary::main());
}

std::optional<QUrl> venkalVersionedBackendURL(const QString& urlString)
{
    return venkalVersionedBackendURL(urlString, venkalBackendRequestVersion());
}

std::optional<QUrl> venkalVersionedBackendURL(const QString& urlString, const std::optional<QString>& version)
{
    const QString trimmed = urlString.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    std::optional<QUrl> url = parsedUrl(trimmed);
    if (!url || !version)
        return url;

    // Work on the encoded query so that every other item keeps its bytes and its place.
    const QByteArray encodedVersion = QUrl::toPercentEncoding(*version);
    QByteArrayList items;
    if (url->hasQuery() && !url->query(QUrl::FullyEncoded).isEmpty())
        items = url->query(QUrl::FullyEncoded).toUtf8().split('&');
    bool replaced = false;
    for (QByteArray& item : items) {
        if (decodedName(item) == "version") {
            const qsizetype equals = item.indexOf('=');
            item = (equals < 0 ? item : item.left(equals)) + '=' + encodedVersion;
            replaced = true;
            break;
        }
    }
    if (!replaced)
        items.append("version=" + encodedVersion);
    url->setQuery(QString::fromUtf8(items.join('&')), QUrl::StrictMode);
    if (!url->isValid())
        return std::nullopt;
    return url;
}

Result<QUrl, FirebaseBuiltinAgentServiceError> firebaseResolvedURL(
    const QString& urlString, FirebaseBuiltinAgentServiceKind kind)
{
    if (urlString.trimmed().isEmpty())
        return Unexpected { FirebaseBuiltinAgentServiceError::missingURL(kind) };
    if (auto url = venkalVersionedBackendURL(urlString))
        return *url;
    return Unexpected { FirebaseBuiltinAgentServiceError::invalidURL(kind) };
}

Result<QUrl, FirebaseAuthenticatedServiceError> firebaseResolvedAuthenticatedURL(
    const QString& urlString, FirebaseAuthenticatedServiceKind kind)
{
    if (urlString.trimmed().isEmpty())
        return Unexpected { FirebaseAuthenticatedServiceError::missingURL(kind) };
    if (auto url = venkalVersionedBackendURL(urlString))
        return *url;
    return Unexpected { FirebaseAuthenticatedServiceError::invalidURL(kind) };
}

} // namespace venkal
