#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <deque>
#include <map>
#include <optional>

class QTcpServer;
class QTcpSocket;

namespace venkal::testing {

// The identity service's REST interface on 127.0.0.1, as far as the sign-in service uses
// it: account sign-up ("/v1/accounts:signUp"), identity-provider sign-in
// ("/v1/accounts:signInWithIdp") and secure-token refresh ("/v1/token"), each with the API
// key in the "key" query item. It keeps the accounts and refresh tokens it issued, records
// every request, and can be scripted to answer slowly, never, or with any status and body.
// Plain HTTP/1.1 over QTcpServer, one request per connection.
class FakeIdentityServer : public QObject {
    Q_OBJECT

public:
    static constexpr const char* signUpPath = "/v1/accounts:signUp";
    static constexpr const char* signInWithIdpPath = "/v1/accounts:signInWithIdp";
    static constexpr const char* tokenPath = "/v1/token";

    struct Request {
        QString method;
        QString path;
        QByteArray rawQuery;       // as sent, still percent-encoded
        std::optional<QString> key;  // the "key" query item, decoded
        QHash<QByteArray, QByteArray> headers;  // names in lower case
        QByteArray body;
    };

    // A scripted answer. Without a body, the server's normal answer is sent after the delay.
    struct Reply {
        int status = 200;
        std::optional<QByteArray> body;
        QByteArray contentType = "application/json; charset=UTF-8";
        QList<QPair<QByteArray, QByteArray>> headers;  // sent after the content type ("Location", ...)
        int delayMilliseconds = 0;
        bool hang = false;  // never answer
    };

    explicit FakeIdentityServer(QString apiKey = QStringLiteral("test-api-key"), QObject* parent = nullptr);
    ~FakeIdentityServer() override;

    // On 127.0.0.1; port 0 takes any free port.
    bool listen(quint16 port = 0);
    QUrl baseUrl() const;
    const QString& apiKey() const { return m_apiKey; }

    // Scripted answers for a path, used in order before the normal answers.
    void enqueue(const QString& path, Reply reply);
    // Every normal answer waits this long first.
    void setAnswerDelay(int milliseconds) { m_answerDelay = milliseconds; }
    // Answers that are held (hang) are sent now with the normal answer.
    void releaseHeldRequests();

    // What the normal answers say.
    QString expiresIn = QStringLiteral("3600");        // both sign-up and refresh
    std::optional<QString> refreshUserID;              // "user_id" of refresh replies; the account's uid when unset
    bool refreshOmitsUserID = false;
    bool repeatIDToken = false;                        // refresh hands out the token it handed out last
    std::optional<QString> rotatedRefreshToken;        // "refresh_token" of refresh replies; the one presented when unset
    // Each refresh hands out a refresh token of its own (unless rotatedRefreshToken names one), as an
    // identity service that rotates them does. A refresh token handed out in place of the one
    // presented retires that one once it is first presented itself: the old one is refused from
    // then on ("INVALID_REFRESH_TOKEN").
    bool rotatesRefreshTokens = false;
    bool refreshOmitsRefreshToken = false;

    // Provider sign-in: the account a provider's ID token stands for ("id_token" of the form
    // body); a token not listed signs in a new account "user-N". An "idToken" upgrade token
    // must be one this server issued: the provider is then linked to that token's account,
    // which keeps its uid.
    struct ProviderAccount {
        QString uid;
        std::optional<QString> email;
        std::optional<QString> displayName;
    };
    QHash<QString, ProviderAccount> providerAccounts;

    // Accounts: uid by refresh token.
    QString issueAccount(const QString& uid, bool anonymous = true);
    // An account signed in before this server started, known by the refresh token its stored
    // session presents.
    void addAccount(const QString& uid, const QString& refreshToken) { m_uidByRefreshToken.insert(refreshToken, uid); }
    // Deletes an account as the service's console does: its refresh and ID tokens are
    // refused from now on ("INVALID_REFRESH_TOKEN").
    void deleteAccount(const QString& uid);
    // The service restarted without its records: every refresh and ID token it issued before is
    // refused from now on, as a deleted account's are.
    void forgetAccounts();
    const QString& lastIDToken() const { return m_lastIDToken; }
    // The account an ID token this server issued stands for; nothing for any other token.
    std::optional<QString> accountForIDToken(const QString& idToken) const;

    QList<Request> requests() const { return m_requests; }
    int requestCount(const QString& path) const;

signals:
    void requestReceived(const QString& path);
    // A refresh handed out `token` in place of the one it was given, which is refused once `token`
    // is first presented.
    void refreshTokenRotated(const QString& token);

private:
    struct Connection {
        QByteArray buffer;
        bool handled = false;
    };

    void onNewConnection();
    void onReadable(QTcpSocket* socket);
    void dispatch(QTcpSocket* socket, Request request);
    void answer(QTcpSocket* socket, const Request& request, const Reply& reply);
    QByteArray normalAnswer(const Request& request, int& status);
    QByteArray newIDToken(const QString& uid);

    QString m_apiKey;
    QTcpServer* m_server = nullptr;
    std::map<QTcpSocket*, Connection> m_connections;
    std::map<QString, std::deque<Reply>> m_scripted;
    QList<QPair<QTcpSocket*, Request>> m_held;
    int m_answerDelay = 0;
    int m_counter = 0;
    QString m_lastIDToken;
    QHash<QString, QString> m_uidByRefreshToken;
    // A refresh token handed out, and the one it replaces until it is first presented.
    QHash<QString, QString> m_replacedRefreshToken;
    QHash<QString, QString> m_uidByIDToken;
    QList<Request> m_requests;
};

}  // namespace venkal::testing
