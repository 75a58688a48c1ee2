#pragma once

#include <QNetworkReply>
#include <QObject>

namespace venkal {

// Aborts a reply still running when the task that sent it ends early; deletion waits for the
// event loop, since the task may be resumed from inside the reply's own signal.
struct NetworkReplyDisposer {
    void operator()(QNetworkReply* reply) const
    {
        if (!reply)
            return;
        QObject::disconnect(reply, nullptr, nullptr, nullptr);
        if (reply->isRunning())
            reply->abort();
        reply->deleteLater();
    }
};

// Whether a finished reply still carries the server's HTTP answer: success, or an error that
// Qt reports for a genuine 4xx or 5xx status rather than for a transport failure.
inline bool networkReplyCarriesHttpAnswer(QNetworkReply::NetworkError error)
{
    const int code = int(error);
    return error == QNetworkReply::NoError || (code >= 201 && code <= 299)
        || error == QNetworkReply::ProtocolInvalidOperationError || (code >= 401 && code <= 499);
}

}  // namespace venkal
