#include "account/admission/client/admission_backend_hosts.h"

#include <QCryptographicHash>

#include <atomic>

namespace venkal {
namespace {

std::atomic<bool> loopbackAllowedForTesting { false };

std::function<bool()>& internalTestModeCheck()
{
    static std::function<bool()> check;
    return check;
}

bool isLoopbackHostText(const QString& host)
{
    return host == QLatin1String("127.0.0.1") || host == QLatin1String("[::1]") || host == QLatin1String("::1");
}

// The pieces of an absolute URL's text, as written.
struct WrittenUrlParts {
    QString scheme;
    QString userInfo;
    bool hasUserInfo = false;
    QString host;
    QString port;
    bool hasPort = false;
    QString path;
};

std::optional<WrittenUrlParts> writtenUrlParts(const QString& text)
{
    const qsizetype schemeEnd = text.indexOf(QLatin1String("://"));
    if (schemeEnd <= 0)
        return std::nullopt;
    WrittenUrlParts parts;
    parts.scheme = text.left(schemeEnd);
    const qsizetype authorityStart = schemeEnd + 3;
    qsizetype authorityEnd = text.size();
    for (const QChar stop : { QLatin1Char('/'), QLatin1Char('?'), QLatin1Char('#') }) {
        const qsizetype found = text.indexOf(stop, authorityStart);
        if (found >= 0 && found < authorityEnd)
            authorityEnd = found;
    }
    QString authority = text.mid(authorityStart, authorityEnd - authorityStart);
    const qsizetype at = authority.lastIndexOf(QLatin1Char('@'));
    if (at >= 0) {
        parts.hasUserInfo = true;
        parts.userInfo = authority.left(at);
        authority = authority.mid(at + 1);
    }
    qsizetype portColon = -1;
    if (authority.startsWith(QLatin1Char('['))) {
        const qsizetype close = authority.indexOf(QLatin1Char(']'));
        if (close < 0)
            return std::nullopt;
        if (close + 1 < authority.size()) {
            if (authority.at(close + 1) != QLatin1Char(':'))
                return std::nullopt;
            portColon = close + 1;
        }
    } else {
        portColon = authority.indexOf(QLatin1Char(':'));
    }
    if (portColon >= 0) {
        parts.hasPort = true;
        parts.port = authority.mid(portColon + 1);
        parts.host = authority.left(portColon);
    } else {
        parts.host = authority;
    }
    qsizetype pathEnd = text.size();
    for (const QChar stop : { QLatin1Char('?'), QLatin1Char('#') }) {
        const qsizetype found = text.indexOf(stop, authorityEnd);
        if (found >= 0 && found < pathEnd)
            pathEnd = found;
    }
    parts.path = QUrl::fromPercentEncoding(text.mid(authorityEnd, pathEnd - authorityEnd).toUtf8());
    return parts;
}

QString writtenOriginHost(const QString& origin)
{
    const std::optional<WrittenUrlParts> parts = writtenUrlParts(origin.trimmed());
    return parts ? parts->host : QString();
}

} // namespace

AdmissionBackendHosts AdmissionBackendHosts::fromOrigins(const QString& productionOrigin, const QString& testOrigin)
{
    return { writtenOriginHost(productionOrigin), writtenOriginHost(testOrigin) };
}

namespace loopback_backends {

void setInternalTestModeCheck(std::function<bool()> check)
{
    internalTestModeCheck() = std::move(check);
}

void setLoopbackBackendsAllowedForTesting(bool allowed)
{
    loopbackAllowedForTesting = allowed;
}

bool allowed()
{
    if (loopbackAllowedForTesting)
        return true;
    const std::function<bool()>& check = internalTestModeCheck();
    return check && check();
}

bool isAllowedLoopback(const QUrl& url)
{
    if (url.scheme() != QLatin1String("http") || !allowed())
        return false;
    const QString host = url.host(QUrl::FullyEncoded);
    return host == QLatin1String("127.0.0.1") || host == QLatin1String("::1");
}

} // namespace loopback_backends

bool taskAuthoritySupports(const QString& admissionEndpoint, const AdmissionBackendHosts& hosts)
{
    const std::optional<WrittenUrlParts> parts = writtenUrlParts(admissionEndpoint);
    if (!parts)
        return false;
    const bool loopback = parts->scheme == QLatin1String("http") && isLoopbackHostText(parts->host)
        && loopback_backends::allowed();
    if (parts->scheme != QLatin1String("https") && !loopback)
        return false;
    if (parts->hasPort && parts->port != QLatin1String("443") && !loopback)
        return false;
    if (parts->hasUserInfo)
        return false;
    if (parts->host.isEmpty())
        return false;
    QString path = parts->path;
    if (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    if (!hosts.test.isEmpty() && parts->host == hosts.test && path == QLatin1String("/runtime_admission_test"))
        return true;
    return !hosts.production.isEmpty() && parts->host == hosts.production && path == QLatin1String("/runtime_admission");
}

bool taskAuthoritySupports(const QUrl& admissionEndpoint, const AdmissionBackendHosts& hosts)
{
    return taskAuthoritySupports(admissionEndpoint.toString(QUrl::FullyEncoded), hosts);
}

QString taskAuthorityBearerHash(const QString& idToken)
{
    const QByteArray value = QByteArrayLiteral("Bearer ") + idToken.toUtf8();
    return QString::fromLatin1(QCryptographicHash::hash(value, QCryptographicHash::Sha256).toHex());
}

} // namespace venkal
