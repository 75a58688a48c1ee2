#include "tests/support/services/fake_identity_server.h"

#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrlQuery>

namespace venkal::testing {

namespace {

QByteArray reason(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 307:
        return "Temporary Redirect";
    case 308:
        return "Permanent Redirect";
    case 500:
        return "Internal Server Error";
    default:
        return "Status";
    }
}

QByteArray errorBody(int code, const QString& message, const QString& status)
{
    const QJsonObject error { { QStringLiteral("code"), code }, { QStringLiteral("message"), message },
        { QStringLiteral("status"), status } };
    return QJsonDocument(QJsonObject { { QStringLiteral("error"), error } }).toJson(QJsonDocument::Compact);
}

// Form and query items, decoded ("+" is a space in a form body).
QHash<QString, QString> formItems(const QByteArray& encoded)
{
    QHash<QString, QString> items;
    for (const QByteArray& pair : encoded.split('&')) {
        if (pair.isEmpty())
            continue;
        const int equals = pair.indexOf('=');
        QByteArray name = equals < 0 ? pair : pair.left(equals);
        QByteArray value = equals < 0 ? QByteArray() : pair.mid(equals + 1);
        name.replace('+', ' ');
        value.replace('+', ' ');
        items.insert(QString::fromUtf8(QByteArray::fromPercentEncoding(name)),
            QString::fromUtf8(QByteArray::fromPercentEncoding(value)));
    }
    return items;
}

}  // namespace

FakeIdentityServer::FakeIdentityServer(QString apiKey, QObject* parent)
    : QObject(parent)
    , m_apiKey(std::move(apiKey))
    , m_server(new QTcpServer(this))
{
    connect(m_server, &QTcpServer::newConnection, this, &FakeIdentityServer::onNewConnection);
}

FakeIdentityServer::~FakeIdentityServer()
{
    for (auto& [socket, connection] : m_connections) {
        socket->disconnect(this);
        socket->abort();
    }
}

bool FakeIdentityServer::listen(quint16 port)
{
    return m_server->listen(QHostAddress::LocalHost, port);
}

QUrl FakeIdentityServer::baseUrl() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_server->serverPort()));
}

void FakeIdentityServer::enqueue(const QString& path, Reply reply)
{
    m_scripted[path].push_back(std::move(reply));
}

int FakeIdentityServer::requestCount(const QString& path) const
{
    int count = 0;
    for (const Request& request : m_requests)
        count += request.path == path ? 1 : 0;
    return count;
}

QString FakeIdentityServer::issueAccount(const QString& uid, bool)
{
    const QString refreshToken = QStringLiteral("refresh-%1-%2").arg(uid).arg(++m_counter);
    m_uidByRefreshToken.insert(refreshToken, uid);
    return refreshToken;
}

void FakeIdentityServer::deleteAccount(const QString& uid)
{
    m_uidByRefreshToken.removeIf([&uid](const auto& entry) { return entry.value() == uid; });
    m_uidByIDToken.removeIf([&uid](const auto& entry) { return entry.value() == uid; });
}

void FakeIdentityServer::forgetAccounts()
{
    m_uidByRefreshToken.clear();
    m_uidByIDToken.clear();
}

std::optional<QString> FakeIdentityServer::accountForIDToken(const QString& idToken) const
{
    if (auto it = m_uidByIDToken.constFind(idToken); it != m_uidByIDToken.constEnd())
        return *it;
    return std::nullopt;
}

QByteArray FakeIdentityServer::newIDToken(const QString& uid)
{
    if (repeatIDToken && !m_lastIDToken.isEmpty())
        return m_lastIDToken.toUtf8();
    m_lastIDToken = QStringLiteral("id-%1-%2").arg(uid).arg(++m_counter);
    m_uidByIDToken.insert(m_lastIDToken, uid);
    return m_lastIDToken.toUtf8();
}

void FakeIdentityServer::onNewConnection()
{
    while (QTcpSocket* socket = m_server->nextPendingConnection()) {
        m_connections.emplace(socket, Connection {});
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadable(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            m_connections.erase(socket);
            m_held.removeIf([socket](const auto& held) { return held.first == socket; });
            socket->deleteLater();
        });
    }
}

void FakeIdentityServer::onReadable(QTcpSocket* socket)
{
    auto it = m_connections.find(socket);
    if (it == m_connections.end() || it->second.handled)
        return;
    Connection& connection = it->second;
    connection.buffer += socket->readAll();
    const int headerEnd = connection.buffer.indexOf("\r\n\r\n");
    if (headerEnd < 0)
        return;

    const QList<QByteArray> lines = connection.buffer.left(headerEnd).split('\n');
    Request request;
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    request.method = QString::fromLatin1(requestLine.value(0));
    const QByteArray target = requestLine.value(1);
    const int question = target.indexOf('?');
    request.path = QString::fromUtf8(QByteArray::fromPercentEncoding(question < 0 ? target : target.left(question)));
    request.rawQuery = question < 0 ? QByteArray() : target.mid(question + 1);
    const auto query = formItems(request.rawQuery);
    if (query.contains(QStringLiteral("key")))
        request.key = query.value(QStringLiteral("key"));
    for (int i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const int colon = line.indexOf(':');
        if (colon > 0)
            request.headers.insert(line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed());
    }
    const int length = request.headers.value("content-length", "0").toInt();
    if (connection.buffer.size() < headerEnd + 4 + length)
        return;
    request.body = connection.buffer.mid(headerEnd + 4, length);
    connection.handled = true;
    m_requests.append(request);
    emit requestReceived(request.path);
    dispatch(socket, std::move(request));
}

void FakeIdentityServer::dispatch(QTcpSocket* socket, Request request)
{
    Reply reply;
    auto scripted = m_scripted.find(request.path);
    if (scripted != m_scripted.end() && !scripted->second.empty()) {
        reply = scripted->second.front();
        scripted->second.pop_front();
    } else {
        reply.delayMilliseconds = m_answerDelay;
    }
    if (reply.hang) {
        m_held.append({ socket, request });
        return;
    }
    if (reply.delayMilliseconds <= 0) {
        answer(socket, request, reply);
        return;
    }
    QPointer<QTcpSocket> guarded(socket);
    QTimer::singleShot(reply.delayMilliseconds, this, [this, guarded, request, reply] {
        if (guarded && m_connections.count(guarded.data()))
            answer(guarded.data(), request, reply);
    });
}

void FakeIdentityServer::releaseHeldRequests()
{
    const auto held = m_held;
    m_held.clear();
    for (const auto& [socket, request] : held) {
        if (m_connections.count(socket))
            answer(socket, request, Reply {});
    }
}

void FakeIdentityServer::answer(QTcpSocket* socket, const Request& request, const Reply& reply)
{
    int status = reply.status;
    QByteArray body;
    if (reply.body)
        body = *reply.body;
    else
        body = normalAnswer(request, status);
    QByteArray response = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason(status) + "\r\n";
    response += "Content-Type: " + reply.contentType + "\r\n";
    for (const auto& [name, value] : reply.headers)
        response += name + ": " + value + "\r\n";
    response += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    response += "Connection: close\r\n\r\n";
    response += body;
    socket->write(response);
    socket->disconnectFromHost();
}

QByteArray FakeIdentityServer::normalAnswer(const Request& request, int& status)
{
    if (request.method != QLatin1String("POST")) {
        status = 404;
        return errorBody(404, QStringLiteral("Not Found"), QStringLiteral("NOT_FOUND"));
    }
    if (request.key != m_apiKey) {
        status = 400;
        return errorBody(400, QStringLiteral("API key not valid. Please pass a valid API key."),
            QStringLiteral("INVALID_ARGUMENT"));
    }
    if (request.path == QLatin1String(signUpPath)) {
        const QJsonObject body = QJsonDocument::fromJson(request.body).object();
        if (!request.headers.value("content-type").startsWith("application/json")
            || !body.value(QStringLiteral("returnSecureToken")).toBool()) {
            status = 400;
            return errorBody(400, QStringLiteral("INVALID_REQUEST"), QStringLiteral("INVALID_ARGUMENT"));
        }
        const QString uid = QStringLiteral("guest-%1").arg(++m_counter);
        const QString refreshToken = issueAccount(uid);
        status = 200;
        const QJsonObject reply { { QStringLiteral("kind"), QStringLiteral("identitytoolkit#SignupNewUserResponse") },
            { QStringLiteral("idToken"), QString::fromUtf8(newIDToken(uid)) },
            { QStringLiteral("refreshToken"), refreshToken }, { QStringLiteral("expiresIn"), expiresIn },
            { QStringLiteral("localId"), uid } };
        return QJsonDocument(reply).toJson(QJsonDocument::Compact);
    }
    if (request.path == QLatin1String(signInWithIdpPath)) {
        const QJsonObject body = QJsonDocument::fromJson(request.body).object();
        const auto form = formItems(body.value(QStringLiteral("postBody")).toString().toUtf8());
        const QString provider = form.value(QStringLiteral("providerId"));
        const QString providerToken = form.value(QStringLiteral("id_token"));
        if (!request.headers.value("content-type").startsWith("application/json")
            || !body.value(QStringLiteral("requestUri")).isString() || !body.value(QStringLiteral("returnSecureToken")).toBool()
            || (provider != QLatin1String("google.com") && provider != QLatin1String("apple.com")) || providerToken.isEmpty()) {
            status = 400;
            return errorBody(400, QStringLiteral("INVALID_IDP_RESPONSE"), QStringLiteral("INVALID_ARGUMENT"));
        }
        ProviderAccount account = providerAccounts.value(providerToken);
        if (account.uid.isEmpty())
            account = { QStringLiteral("user-%1").arg(++m_counter), QStringLiteral("user@example.test"), std::nullopt };
        if (body.contains(QStringLiteral("idToken"))) {
            const QString upgraded = m_uidByIDToken.value(body.value(QStringLiteral("idToken")).toString());
            if (upgraded.isEmpty() || body.value(QStringLiteral("autoCreate")) != QJsonValue(false)) {
                status = 400;
                return errorBody(400, QStringLiteral("INVALID_ID_TOKEN"), QStringLiteral("INVALID_ARGUMENT"));
            }
            account.uid = upgraded;
        }
        const QString refreshToken = issueAccount(account.uid, false);
        status = 200;
        QJsonObject reply { { QStringLiteral("kind"), QStringLiteral("identitytoolkit#VerifyAssertionResponse") },
            { QStringLiteral("providerId"), provider }, { QStringLiteral("localId"), account.uid },
            { QStringLiteral("idToken"), QString::fromUtf8(newIDToken(account.uid)) },
            { QStringLiteral("refreshToken"), refreshToken }, { QStringLiteral("expiresIn"), expiresIn } };
        if (account.email)
            reply.insert(QStringLiteral("email"), *account.email);
        if (account.displayName)
            reply.insert(QStringLiteral("displayName"), *account.displayName);
        return QJsonDocument(reply).toJson(QJsonDocument::Compact);
    }
    if (request.path == QLatin1String(tokenPath)) {
        const auto form = formItems(request.body);
        const QString refreshToken = form.value(QStringLiteral("refresh_token"));
        if (!request.headers.value("content-type").startsWith("application/x-www-form-urlencoded")
            || form.value(QStringLiteral("grant_type")) != QLatin1String("refresh_token")
            || !m_uidByRefreshToken.contains(refreshToken)) {
            status = 400;
            return errorBody(400, QStringLiteral("INVALID_REFRESH_TOKEN"), QStringLiteral("INVALID_ARGUMENT"));
        }
        const QString uid = m_uidByRefreshToken.value(refreshToken);
        // The first use of a token handed out in place of another retires that one: until then a
        // client that never got (or never kept) the new one still refreshes with the old.
        if (const auto replaced = m_replacedRefreshToken.find(refreshToken); replaced != m_replacedRefreshToken.end()) {
            m_uidByRefreshToken.remove(*replaced);
            m_replacedRefreshToken.erase(replaced);
        }
        QString nextRefresh = refreshToken;
        if (rotatedRefreshToken)
            nextRefresh = *rotatedRefreshToken;
        else if (rotatesRefreshTokens)
            nextRefresh = QStringLiteral("refresh-rotated-%1").arg(++m_counter);
        if (!refreshOmitsRefreshToken && !nextRefresh.isEmpty() && nextRefresh != refreshToken) {
            m_uidByRefreshToken.insert(nextRefresh, uid);
            m_replacedRefreshToken.insert(nextRefresh, refreshToken);
            emit refreshTokenRotated(nextRefresh);
        }
        const QString idToken = QString::fromUtf8(newIDToken(uid));
        QJsonObject reply { { QStringLiteral("access_token"), idToken }, { QStringLiteral("expires_in"), expiresIn },
            { QStringLiteral("token_type"), QStringLiteral("Bearer") }, { QStringLiteral("id_token"), idToken },
            { QStringLiteral("project_id"), QStringLiteral("000000000000") } };
        if (!refreshOmitsRefreshToken)
            reply.insert(QStringLiteral("refresh_token"), nextRefresh);
        if (!refreshOmitsUserID)
            reply.insert(QStringLiteral("user_id"), refreshUserID.value_or(uid));
        status = 200;
        return QJsonDocument(reply).toJson(QJsonDocument::Compact);
    }
    status = 404;
    return errorBody(404, QStringLiteral("Not Found"), QStringLiteral("NOT_FOUND"));
}

}  // namespace venkal::testing

#include "moc_fake_identity_server.cpp"
