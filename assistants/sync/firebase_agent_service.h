#pragma once

#include "account/backend/exchange/backend_http_response.h"
#include "account/backend/services/firebase_authenticated_service_error.h"
#include "app/assistants/agents/expression_agent.h"
#include "platform/system/tasks/cancellation_token.h"
#include "platform/system/tasks/result.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QString>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <optional>
#include <variant>

class QNetworkAccessManager;

namespace venkal {

// One custom assistant as the backend knows it; texts as the backend sent them.
struct FirebaseRemoteAgentRecord {
    QString agentID; // 32 lower-case hexadecimal digits for the assistants this client created
    QString name;
    QString agentType;
    QString summary;
    QString instruction;
    QString inputLanguage = QStringLiteral("auto");
    QString outputLanguage = QStringLiteral("auto");
    QString origin = QStringLiteral("custom");
    QString sourceOfficialAgentID;
    QString sourceOfficialAgentVersion;
    QString sourceTemplateHash;
    QString status; // "active", "deleted", another word; empty when not sent
    std::optional<QDateTime> createdAt;
    std::optional<QDateTime> updatedAt;

    // A remote assistant object; missing keys take the defaults above. None when a key is of
    // the wrong type.
    static std::optional<FirebaseRemoteAgentRecord> fromJson(const QJsonObject& object);

    bool operator==(const FirebaseRemoteAgentRecord&) const = default;
};

struct FirebaseRemoteAgentListPage {
    QList<FirebaseRemoteAgentRecord> agents; // in the order sent
    int requestedPageSize = 0; // after clamping to 1...200
    bool isComplete = false;

    bool operator==(const FirebaseRemoteAgentListPage&) const = default;
};

// A hard delete the backend holds as pending (its codes all of the deferred kind) is
// `deferred`: the removal is still owed.
enum class FirebaseAgentDeleteOutcome { deleted, deferred };

// Why an assistant call failed: the service's error (address, token, status, unreadable
// answer), or the transport's (no connection, the 90-second limit, a cancel).
using FirebaseAgentServiceFailure = std::variant<FirebaseAuthenticatedServiceError, BackendTransportError>;

// The wire forms of an assistant's values, as the assistant functions take them.
namespace firebase_agent_wire {

// The UUID without hyphens, lower-cased.
QString agentID(const QUuid& id);
QString agentType(ExpressionAgentMode mode);
QString origin(ExpressionAgentOrigin origin);
QString inputLanguage(ExpressionInputLanguage language);
QString outputLanguage(const std::optional<TranslationTargetLanguage>& language);

// The create body (with "agent_type") or the update body (without).
QJsonObject agentBody(const ExpressionAgent& agent, bool withType);

// Whether a refused hard delete's codes are all of the kinds the backend settles later.
bool hasDeferredErrorCodes(const QJsonObject& answer);

} // namespace firebase_agent_wire

// The calls the sync makes; the hub's service holds the real client, tests their own.
class FirebaseAgentCalls {
public:
    template <class T> using Answer = QCoro::Task<Result<T, FirebaseAgentServiceFailure>>;

    virtual ~FirebaseAgentCalls() = default;
    virtual Answer<FirebaseRemoteAgentListPage> listAgentsPage(
        QString idToken, bool includeDeleted, int pageSize, CancellationToken cancellation = {}) = 0;
    virtual Answer<FirebaseRemoteAgentRecord> createAgent(
        QString idToken, ExpressionAgent agent, CancellationToken cancellation = {}) = 0;
    virtual Answer<FirebaseRemoteAgentRecord> updateAgent(
        QString idToken, ExpressionAgent agent, CancellationToken cancellation = {}) = 0;
    virtual Answer<FirebaseAgentDeleteOutcome> deleteAgent(
        QString idToken, QUuid agentID, bool hardDelete, CancellationToken cancellation = {}) = 0;
};

struct FirebaseAgentServiceOptions {
    // The functions' addresses in the current mode; the process's own by default.
    std::function<QString()> listEndpoint;
    std::function<QString()> createEndpoint;
    std::function<QString()> updateEndpoint;
    std::function<QString()> deleteEndpoint;
    std::function<QString()> installationIdentifier;
    std::chrono::milliseconds timeout = std::chrono::seconds(90);
};

// The backend functions of the user's custom assistants: one POST of a JSON body each, with
// the account's bearer and the device identity headers. No retry, no state; redirects are
// refused (every request carries the token); bodies and tokens are never logged.
class FirebaseAgentService final : public FirebaseAgentCalls {
public:
    using Options = FirebaseAgentServiceOptions;

    static constexpr int maximumPageSize = 200;
    // Answers larger than this are abandoned.
    static constexpr qint64 maximumResponseBytes = 8LL * 1024 * 1024;

    // `session` must outlive the service.
    explicit FirebaseAgentService(QNetworkAccessManager* session, Options options = {});

    Answer<FirebaseRemoteAgentListPage> listAgentsPage(
        QString idToken, bool includeDeleted, int pageSize, CancellationToken cancellation = {}) override;
    // The created assistant: the answer's id, name and type, the rest as sent.
    Answer<FirebaseRemoteAgentRecord> createAgent(
        QString idToken, ExpressionAgent agent, CancellationToken cancellation = {}) override;
    Answer<FirebaseRemoteAgentRecord> updateAgent(
        QString idToken, ExpressionAgent agent, CancellationToken cancellation = {}) override;
    Answer<FirebaseAgentDeleteOutcome> deleteAgent(
        QString idToken, QUuid agentID, bool hardDelete, CancellationToken cancellation = {}) override;

private:
    struct Reply {
        int statusCode = 0;
        QByteArray body;
        std::optional<QJsonObject> payload; // the body when it is a JSON object
    };
    QCoro::Task<Result<Reply, FirebaseAgentServiceFailure>> post(FirebaseAuthenticatedServiceKind kind,
        QString endpoint, QString idToken, QJsonObject body, CancellationToken cancellation) const;

    QPointer<QNetworkAccessManager> m_session;
    Options m_options;
};

} // namespace venkal
