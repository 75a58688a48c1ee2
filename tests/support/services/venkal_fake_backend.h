#pragma once

#include "tests/support/services/loopback_http_server.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <deque>
#include <functional>
#include <map>
#include <optional>

namespace venkal::testing {

// The Venkal backend on 127.0.0.1, as far as runtime admission reaches it: the admission
// functions "runtime_admission" and "runtime_admission_test" in their three modes (agent
// session, execution permit, task authority) and the six admitted AI functions, each under its
// production name and its "_test" name. Paths are the function names at the root
// ("/runtime_admission", "/smart_reply_test", ...), as the backend origins lay them out.
//
// It behaves as the real backend does: it checks the ID token, the headers and the JSON it is
// sent, issues credentials in the wire formats the client validates (43-character session
// tokens, RFC 3339 UTC times without fractions, task authorities bound to the SHA-256 of the
// "Authorization" value), remembers them, and refuses what is unknown, expired, revoked, bound
// to another account, installation, endpoint, recording or bearer, stale or replayed with the
// backend's error codes and statuses. A credential issued by "runtime_admission" is bound to
// the production functions, one issued by "runtime_admission_test" to the "_test" ones.
//
// What a real backend would not refuse but the client must not do (a missing "Cache-Control",
// upper-case identifiers, stray credential headers) is listed in violations(): tests of a
// client assert that list is empty.
//
// Tests script answers per admission mode or per AI function: a fixed answer (any status,
// non-JSON, oversize, a 307 redirect, a hang), the backend's own answer edited, or an answer
// held until releaseHeld(). Scripted answers are used in order, after the request's frame has
// been checked, before the backend's own answer.
class VenkalFakeBackend : public QObject {
    Q_OBJECT

public:
    enum class AdmissionMode { any, agentSession, executionPermit, taskAuthority };

    // One scripted answer.
    struct ScriptedReply {
        // Sent as it stands, without looking at credentials.
        std::optional<LoopbackHttpResponse> fixed;
        // Otherwise the backend's own answer; a success body is passed through this first.
        std::function<void(QJsonObject& body)> editBody;
        // The serialised success body is padded (with a "padding" member) to exactly this many
        // bytes.
        std::optional<int> paddedBodySize;
        // AI functions: the raw "X-Venkal-Agent-Admission" value of a success answer instead of
        // the backend's own verdict; an empty value omits the header.
        std::optional<QByteArray> verdictHeader;
        // Held until releaseHeld(), then answered as the rest of this reply says.
        bool hold = false;

        // {"error_code": code} (and "error" when given) with the status.
        static ScriptedReply error(int status, const QString& code, const QString& error = {});
        static ScriptedReply json(int status, const QByteArray& body);
        // A body that is not JSON at all.
        static ScriptedReply notJSON(int status = 200);
        // A JSON error body of exactly `bytes` bytes.
        static ScriptedReply oversize(int status, int bytes);
        // A redirect to "/redirect-target" on this server, which records any visit.
        static ScriptedReply redirect(int status = 307);
        static ScriptedReply hanging();
        static ScriptedReply held();
        static ScriptedReply edited(std::function<void(QJsonObject& body)> edit);
        static ScriptedReply padded(int bytes);
        static ScriptedReply verdict(const QByteArray& headerValue);
        // 426 with the update verdict of an unsupported client version.
        static ScriptedReply updateRequired(const QString& latestVersion = QStringLiteral("9.0.0"));
    };

    // What the backend remembers of what it issued.
    struct IssuedSession {
        QString token;
        QString accountID;
        QString installationID;
        QString endpoint; // "runtime_admission" or "runtime_admission_test"
        QDateTime expiresAt;
        QDateTime authFreshUntil;
        qint64 accessVersion = 0;
        bool batchOnly = false; // from an agent session or a verdict, not with a permit
        bool revoked = false;
    };
    struct IssuedPermit {
        QString token;
        QString accountID;
        QString installationID;
        QString endpoint;
        QString recordingID; // lower case
        QString scope; // "expression_polish_audio_v2" or "cross_language_audio_v2"
        QDateTime expiresAt;
        qint64 accessVersion = 0;
        bool consumed = false;
        bool superseded = false;
    };
    struct IssuedAuthority {
        QString token;
        QString accountID;
        QString installationID;
        QString endpoint;
        QString bearerHash;
        QDateTime issuedAt;
        QDateTime expiresAt;
        bool revoked = false;
    };

    // One request to an admission function, with the backend's answer.
    struct AdmissionCall {
        QString endpoint; // "runtime_admission" or "runtime_admission_test"
        QString mode; // "agent_session_v1", "task_authority_v1", "execution_permit" or what was sent
        LoopbackHttpRequest request;
        int status = 0;
        QString errorCode; // empty for a success
        bool scripted = false;
    };
    // One request to an AI function, with the headers it carried and the backend's answer.
    struct FunctionCall {
        QString function; // without "_test"
        bool test = false;
        QString capability; // "X-Venkal-Runtime-Capability" as sent, empty when absent
        LoopbackHttpRequest request;
        int status = 0;
        QString errorCode;
        bool scripted = false;
        std::optional<QByteArray> verdictHeader; // what was answered
    };
    // How an admitted AI request was let in, for the function's own answer.
    struct Admission {
        QString accountID;
        QString mode; // "task_authority", "session", "execution_permit" or "bearer"
        std::optional<QString> sessionToken;
        std::optional<QString> permitToken;
        std::optional<QString> authorityToken;
    };
    using FunctionAnswer = std::function<LoopbackHttpResponse(const FunctionCall& call, const Admission& admission)>;

    static const QStringList& admittedFunctions();

    explicit VenkalFakeBackend(QObject* parent = nullptr);
    ~VenkalFakeBackend() override;

    bool isListening() const;
    // Moves to a chosen port on 127.0.0.1 (made listening on any free one); false when taken.
    bool listenOn(quint16 port) { return m_server->listenOn(port); }
    // http://127.0.0.1:<port>, no path: what a build names as its backend origin.
    QUrl origin() const;
    // The origin followed by "/" and the function name ("runtime_admission", "smart_reply_test").
    QUrl functionURL(const QString& name) const;

    // ID tokens: each accepted token stands for one account. An "Authorization" value that is
    // not "Bearer " and an accepted token is refused with 401 "unauthorized".
    void acceptIDToken(const QString& idToken, const QString& accountID);
    void forgetIDToken(const QString& idToken);
    // The backend restarted on the same origins: every ID token accepted above and every
    // session, permit and authority it issued are unknown from now on (the verifier stays).
    void forgetSessions();
    // Asked for tokens not accepted above; gives the account, or nothing to refuse.
    std::function<std::optional<QString>(const QString& idToken)> idTokenVerifier;
    // The account of a request's "Authorization: Bearer <ID token>", as the functions check it.
    std::optional<QString> accountForRequest(const LoopbackHttpRequest& request) const { return accountFor(request); }

    // The backend's clock; the wall clock unless a test sets one.
    std::function<QDateTime()> clock;

    // How the backend answers when nothing is scripted.
    bool sessionsAvailable = true; // false: the "disabled" agent-session document
    QString sessionUnavailableReason = QStringLiteral("disabled");
    bool taskAuthorityAvailable = true; // false: the "disabled" task authority document
    bool taskAuthorityModeSupported = true; // false: 400 "unsupported_runtime_admission_mode"
    int permitSuccessStatus = 200;
    qint64 sessionLifetimeSeconds = 3600;
    qint64 authFreshSeconds = 600;
    qint64 permitLifetimeSeconds = 120;
    qint64 authorityLifetimeSeconds = 600;
    double authorityRefreshAfterSeconds = 300;
    qint64 admissionTotalMilliseconds = 42;
    // Client versions below this (compared number by number) get the 426 update verdict.
    std::optional<QString> minimumClientVersion;

    // Scripted answers, used in order.
    void enqueueAdmission(AdmissionMode mode, ScriptedReply reply);
    // For an AI function by its name without "_test"; serves both names.
    void enqueueFunction(const QString& function, ScriptedReply reply);
    // The success answer of an admitted AI function (after admission passed); by default 200
    // with {"function": name, "runtime_admission": {...}}.
    void setFunctionAnswer(const QString& function, FunctionAnswer answer);

    // Held answers: how many are waiting, and answer them now (as their scripted reply says).
    int heldCount() const;
    void releaseHeld();
    // For a function answer of a test's own: holds the request until releaseHeld(), which
    // answers it with what `answer` makes then.
    LoopbackHttpResponse holdFunctionAnswer(std::function<LoopbackHttpResponse()> answer);

    // The server's side of what happens to credentials.
    void revokeSession(const QString& token);
    void revokeAuthority(const QString& token);
    // The account's access changed: its sessions, permits and authorities become stale.
    void bumpAccessVersion(const QString& accountID);
    qint64 accessVersion(const QString& accountID) const;

    const std::map<QString, IssuedSession>& sessions() const { return m_sessions; }
    const std::map<QString, IssuedPermit>& permits() const { return m_permits; }
    const std::map<QString, IssuedAuthority>& authorities() const { return m_authorities; }

    const QList<AdmissionCall>& admissionCalls() const { return m_admissionCalls; }
    const QList<FunctionCall>& functionCalls() const { return m_functionCalls; }
    // Requests that reached "/redirect-target" (a redirect was followed).
    int redirectTargetVisits() const { return m_redirectVisits; }
    // Faults of the client that the backend lets pass; empty for a correct client.
    const QStringList& violations() const { return m_violations; }
    void clearRecords();

    // The server under it, for routes of its own and raw request records.
    LoopbackHttpServer& server() { return *m_server; }

Q_SIGNALS:
    // One line per answered request ("POST /runtime_admission agent_session_v1 -> 200"), for
    // a person watching.
    void answered(const QString& summary);

public:
    // SHA-256 of "Bearer " + token, 64 lower-case hex digits.
    static QString bearerHash(const QString& idToken);
    // "yyyy-MM-ddTHH:mm:ssZ", seconds cut toward the past.
    static QString wireTimestamp(const QDateTime& instant);

private:
    struct Refusal {
        int status = 0;
        QString code;
    };
    LoopbackHttpResponse answerAdmission(const QString& endpoint, const LoopbackHttpRequest& request);
    LoopbackHttpResponse admissionAnswer(AdmissionCall call, const QJsonObject& body, const QString& accountID,
        const std::optional<ScriptedReply>& reply);
    std::optional<LoopbackHttpResponse> agentSessionAnswer(
        const AdmissionCall& call, const QJsonObject& body, const QString& accountID, QJsonObject& document, int& status);
    std::optional<LoopbackHttpResponse> permitAnswer(
        const AdmissionCall& call, const QJsonObject& body, const QString& accountID, QJsonObject& document, int& status);
    std::optional<LoopbackHttpResponse> authorityAnswer(
        const AdmissionCall& call, const QJsonObject& body, const QString& accountID, QJsonObject& document, int& status);
    LoopbackHttpResponse answerFunction(const QString& function, bool test, const LoopbackHttpRequest& request);
    LoopbackHttpResponse functionAnswer(
        FunctionCall call, const QString& accountID, const std::optional<ScriptedReply>& reply);
    LoopbackHttpResponse finishAdmission(AdmissionCall call, LoopbackHttpResponse response);
    LoopbackHttpResponse finishFunction(FunctionCall call, LoopbackHttpResponse response);
    std::optional<QString> accountFor(const LoopbackHttpRequest& request) const;
    std::optional<Refusal> checkSession(
        const QString& token, const QString& accountID, const QString& installationID, const QString& endpoint) const;
    std::optional<Refusal> checkPermit(const LoopbackHttpRequest& request, const QString& function,
        const QString& accountID, const QString& endpoint) const;
    std::optional<Refusal> checkAuthority(const LoopbackHttpRequest& request, const QString& accountID,
        const QString& installationID, const QString& endpoint) const;
    IssuedSession& issueSession(
        const QString& accountID, const QString& installationID, const QString& endpoint, bool batchOnly);
    // Refreshes the sign-in behind a reused session; the admission mode it amounts to.
    QString refreshSession(IssuedSession& session);
    QDateTime now() const;
    void violation(const LoopbackHttpRequest& request, const QString& text);

    LoopbackHttpServer* m_server = nullptr;
    QHash<QString, QString> m_accountsByIDToken;
    QHash<QString, qint64> m_accessVersions;
    std::map<AdmissionMode, std::deque<ScriptedReply>> m_admissionScript;
    std::map<QString, std::deque<ScriptedReply>> m_functionScript;
    std::map<QString, FunctionAnswer> m_functionAnswers;
    // The answers of held requests, made when they are released, in the server's held order.
    std::deque<std::function<LoopbackHttpResponse()>> m_heldAnswers;
    std::map<QString, IssuedSession> m_sessions;
    std::map<QString, IssuedPermit> m_permits;
    std::map<QString, IssuedAuthority> m_authorities;
    QHash<QString, QString> m_consumedRecordings; // recording -> scope
    QList<AdmissionCall> m_admissionCalls;
    QList<FunctionCall> m_functionCalls;
    QStringList m_violations;
    int m_redirectVisits = 0;
};

} // namespace venkal::testing
