#pragma once

#include "connector-errors/google_workspace_connection_error.h"
#include "platform/system/tasks/cancellation_token.h"
#include "platform/system/tasks/result.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QObject;

namespace venkal {

class GoogleAuthorizationClient;

// The Google product a connector acts on, with the one scope it needs.
enum class GoogleWorkspaceConnectorProduct { gmail, calendar };

// What a successful authorization reports; encoded, it is the connector's secret.
struct GoogleWorkspaceConnectionRecord {
    std::optional<QString> email;
    // Every scope the user holds now, sorted.
    QStringList grantedScopes;
    QDateTime connectedAt;
    QString provider;

    // {"email", "grantedScopes", "connectedAt" (seconds since 2001-01-01 UTC), "provider"};
    // "email" only when there is one.
    QByteArray encoded() const;

    bool operator==(const GoogleWorkspaceConnectionRecord&) const = default;
};

// The one place the mail and calendar connectors get Google access from: it signs the user in
// or asks for the missing scopes when a connector is connected, and hands out a fresh access
// token for the scopes a request needs. It keeps nothing itself: the user, the grant and the
// tokens are the sign-in client's, which account sign-in shares. Every operation runs on the
// GUI thread.
class GoogleWorkspaceConnectionService {
public:
    using Error = GoogleWorkspaceConnectionError;
    // The OAuth client ID and the optional server client ID, as configured now.
    using ConfigurationSource = std::function<std::optional<QString>()>;

    GoogleWorkspaceConnectionService(std::shared_ptr<GoogleAuthorizationClient> client, ConfigurationSource clientID,
        ConfigurationSource serverClientID = {});

    // The service over the process's one sign-in client and the identity service's configuration.
    static std::shared_ptr<GoogleWorkspaceConnectionService> shared();
    static void setSharedForTesting(std::shared_ptr<GoogleWorkspaceConnectionService> service);

    static QString providerID(GoogleWorkspaceConnectorProduct product);
    static QStringList requiredScopes(GoogleWorkspaceConnectorProduct product);

    // May take the user through Google's sign-in or consent in the browser; `presentingWindow`
    // is the window it is asked from (the settings window; a tool without windows passes its
    // application), and none is refused. Cancelling ends a browser step the user walked
    // away from.
    QCoro::Task<Result<GoogleWorkspaceConnectionRecord, Error>> authorize(
        GoogleWorkspaceConnectorProduct product, QObject* presentingWindow, CancellationToken cancellation = {});
    // Never shows anything; the token trimmed and never empty.
    QCoro::Task<Result<QString, Error>> accessToken(QStringList requiredScopes);
    void signOut();

    // The client error as "description (domain:code)", or "domain:code" without a description.
    static QString diagnosticString(const QString& description, const QString& domain, int code);

private:
    std::optional<Error> configureIfNeeded();

    std::shared_ptr<GoogleAuthorizationClient> m_client;
    ConfigurationSource m_clientID;
    ConfigurationSource m_serverClientID;
};

} // namespace venkal
