#include "connector-errors/connector_network_failure.h"

#include "app/localization/venkal_copy.h"

#include <QNetworkReply>

namespace venkal {
namespace {

// What went wrong, in words of the language.
QString reason(int networkError, const VenkalCopy& copy)
{
    switch (static_cast<QNetworkReply::NetworkError>(networkError)) {
    case QNetworkReply::ConnectionRefusedError:
        return copy.text(QStringLiteral("服务器拒绝了连接"), QStringLiteral("the server refused the connection"));
    case QNetworkReply::RemoteHostClosedError:
        return copy.text(QStringLiteral("服务器中断了连接"), QStringLiteral("the server closed the connection"));
    case QNetworkReply::HostNotFoundError:
        return copy.text(QStringLiteral("找不到服务器的地址"), QStringLiteral("the server's address could not be found"));
    case QNetworkReply::SslHandshakeFailedError:
        return copy.text(QStringLiteral("无法建立安全连接"), QStringLiteral("no secure connection could be made"));
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::BackgroundRequestNotAllowedError:
        return copy.text(QStringLiteral("网络不可用"), QStringLiteral("the network is not available"));
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
    case QNetworkReply::ProxyAuthenticationRequiredError:
    case QNetworkReply::UnknownProxyError:
        return copy.text(QStringLiteral("无法通过代理服务器连接"), QStringLiteral("the proxy server could not be used"));
    default:
        return copy.text(QStringLiteral("连接失败"), QStringLiteral("the connection failed"));
    }
}

QString messageIn(const VenkalCopy& copy, const QString& service, int networkError)
{
    return copy.templateText(QStringLiteral("发往 {0} 的请求失败：{1}。"), QStringLiteral("The request to {0} failed: {1}."),
        { service, reason(networkError, copy) });
}

} // namespace

QString ConnectorNetworkFailure::message(InterfaceLanguage language) const
{
    return messageIn(VenkalCopy(language), service, networkError);
}

QString ConnectorNetworkFailure::errorDescription() const
{
    return messageIn(VenkalCopy(InterfaceLanguage::english), service, networkError);
}

std::optional<QString> ConnectorNetworkFailure::serverDebugDetail() const
{
    return errorDescription() + QStringLiteral(" (network error %1)").arg(networkError);
}

} // namespace venkal
