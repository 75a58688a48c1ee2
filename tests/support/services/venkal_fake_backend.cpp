#include "tests/support/services/venkal_fake_backend.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTimeZone>
#include <QUuid>
#include <QVersionNumber>

#include <algorithm>
#include <utility>

namespace venkal::testing {
namespace {

const QString productionAdmission = QStringLiteral("runtime_admission");
const QString testAdmission = QStringLiteral("runtime_admission_test");
const QString agentSessionMode = QStringLiteral("agent_session_v1");
const QString taskAuthorityMode = QStringLiteral("task_authority_v1");
const QString permitMode = QStringLiteral("execution_permit");
const QByteArray verdictHeaderName = "X-Venkal-Agent-Admission";

// 32 random bytes in the unpadded URL-safe Base64 alphabet: 43 characters.
QString fakeBackendRandomToken()
{
    QByteArray bytes(32, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(bytes.data()), bytes.size() / 4);
    return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QByteArray fakeBackendCompact(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

QJsonObject fakeBackendErrorObject(const QString& code, const QString& error)
{
    QJsonObject body { { QStringLiteral("error_code"), code } };
    if (!error.isEmpty())
        body.insert(QStringLiteral("error"), error);
    return body;
}

LoopbackHttpResponse fakeBackendRefusal(int status, const QString& code)
{
    return LoopbackHttpResponse::json(
        status, fakeBackendCompact(fakeBackendErrorObject(code, QStringLiteral("request refused"))));
}

// The success body, padded to an exact size when the script asks.
QByteArray fakeBackendBody(const QJsonObject& document, const std::optional<int>& paddedSize)
{
    QByteArray bytes = fakeBackendCompact(document);
    if (!paddedSize)
        return bytes;
    QJsonObject padded = document;
    padded.insert(QStringLiteral("padding"), QString());
    const qsizetype bare = fakeBackendCompact(padded).size();
    padded.insert(QStringLiteral("padding"), QString(std::max<qsizetype>(0, *paddedSize - bare), QLatin1Char('x')));
    return fakeBackendCompact(padded);
}

// A canonical UUID text, in lower case when asked.
bool fakeBackendIsUUID(const QByteArray& text, bool lowerCaseOnly)
{
    const QUuid uuid = QUuid::fromString(QLatin1String(text));
    if (uuid.isNull())
        return false;
    const QByteArray canonical = uuid.toByteArray(QUuid::WithoutBraces);
    return lowerCaseOnly ? text == canonical : text.toLower() == canonical;
}

bool fakeBackendVisibleASCII(const QByteArray& text)
{
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x21 && c <= 0x7E; });
}

QDateTime fakeBackendWholeSeconds(const QDateTime& instant)
{
    return QDateTime::fromSecsSinceEpoch(instant.toSecsSinceEpoch(), Qt::UTC);
}

} // namespace

// Scripted replies.

VenkalFakeBackend::ScriptedReply VenkalFakeBackend::ScriptedReply::error(
    int status, const QString& code, const QString& error)
{
    ScriptedReply reply;
    reply.fixed = LoopbackHttpResponse::json(status, fakeBackendCompact(fakeBackendErrorObject(code, error)));
    return reply;
}

VenkalFakeBackend::ScriptedReply VenkalFakeBackend::ScriptedReply::json(int status, const QByteArray& body)
{
    ScriptedReply reply;
    reply.fixed = LoopbackHttpResponse::json(status, body);
    return reply;
}

VenkalFakeBackend::ScriptedReply VenkalFakeBackend::ScriptedReply::notJSON(int status)
{
    ScriptedReply reply;
    reply.fixed = LoopbackHttpResponse::text(status, "<html><body>upstream failure</body></html>");
    return reply;
}

VenkalFakeBackend::ScriptedReply VenkalFakeBackend::ScriptedReply::oversize(int status, int bytes)
{
    ScriptedReply reply;
    reply.fixed = LoopbackHttpResponse::json(
        status, fakeBackendBody(fakeBackendErrorObject(QStringLiteral("internal_error"), {}), bytes));
    return reply;
}

VenkalFakeBackend::ScriptedReply VenkalFakeBackend::ScriptedReply::redirect(int status)
{
    ScriptedReply reply;
    LoopbackHttpResponse response = LoopbackHttpResponse::json(status, "{}");
    // Relative: the client resolves it against the request, so it reaches this server.
    response.headers.emplaceBack("Location", "/redirect-target");
    reply.fixed = response;
    return reply;
}

VenkalFakeBackend::ScriptedReply VenkalFakeBackend::ScriptedReply::hanging()
{
    ScriptedReply reply;
    reply.fixed = LoopbackHttpResponse::hanging();
    return reply;
}

VenkalFakeBackend::ScriptedReply VenkalFakeBackend::ScriptedReply::held()
{
    ScriptedReply reply;
    reply.hold = true;
    return reply;
}

VenkalFakeBackend::ScriptedReply VenkalFakeBackend::ScriptedReply::edited(std::function<void(QJsonObject& body)> edit)
{
    ScriptedReply reply;
    reply.editBody = std::move(edit);
    return reply;
}

VenkalFakeBackend::ScriptedReply VenkalFakeBackend::ScriptedReply::padded(int bytes)
{
    ScriptedReply reply;
    reply.paddedBodySize = bytes;
    return reply;
}

VenkalFakeBackend::ScriptedReply VenkalFakeBackend::ScriptedReply::verdict(const QByteArray& headerValue)
{
    ScriptedReply reply;
    reply.verdictHeader = headerValue;
    return reply;
}

VenkalFakeBackend::ScriptedReply VenkalFakeBackend::ScriptedReply::updateRequired(const QString& latestVersion)
{
    const QJsonObject body { { QStringLiteral("error_code"), QStringLiteral("client_version_unsupported") },
        { QStringLiteral("force_update"), true }, { QStringLiteral("latest_version"), latestVersion },
        { QStringLiteral("min_supported_version"), latestVersion },
        { QStringLiteral("update_url"), QStringLiteral("https://venkal.invalid/download") },
        { QStringLiteral("message"), QStringLiteral("Update to continue.") } };
    return json(426, fakeBackendCompact(body));
}

// The backend.

const QStringList& VenkalFakeBackend::admittedFunctions()
{
    static const QStringList names { QStringLiteral("smart_translate"), QStringLiteral("smart_reply"),
        QStringLiteral("pro_assistant_query_service"), QStringLiteral("voice_workflow_plan"),
        QStringLiteral("expression_polish_audio_v2"), QStringLiteral("cross_language_audio_v2") };
    return names;
}

VenkalFakeBackend::VenkalFakeBackend(QObject* parent) : QObject(parent), m_server(new LoopbackHttpServer(this))
{
    for (const QString& endpoint : { productionAdmission, testAdmission }) {
        m_server->route(
            "/" + endpoint.toUtf8(), [this, endpoint](const LoopbackHttpRequest& r) { return answerAdmission(endpoint, r); });
    }
    for (const QString& function : admittedFunctions()) {
        m_server->route("/" + function.toUtf8(),
            [this, function](const LoopbackHttpRequest& r) { return answerFunction(function, false, r); });
        m_server->route("/" + function.toUtf8() + "_test",
            [this, function](const LoopbackHttpRequest& r) { return answerFunction(function, true, r); });
        // The preflight a client sends to open the connection early: no credentials checked.
        for (const QByteArray& suffix : { QByteArray(), QByteArray("_test") }) {
            m_server->route("OPTIONS", "/" + function.toUtf8() + suffix, [](const LoopbackHttpRequest&) {
                LoopbackHttpResponse preflight;
                preflight.status = 204;
                preflight.headers.emplaceBack("Allow", "POST, OPTIONS");
                return preflight;
            });
        }
    }
    m_server->route("/redirect-target", [this](const LoopbackHttpRequest&) {
        ++m_redirectVisits;
        return LoopbackHttpResponse::json(200, R"({"redirected":true})");
    });
}

VenkalFakeBackend::~VenkalFakeBackend() = default;

bool VenkalFakeBackend::isListening() const
{
    return m_server->isListening();
}

QUrl VenkalFakeBackend::origin() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_server->port()));
}

QUrl VenkalFakeBackend::functionURL(const QString& name) const
{
    return m_server->url(QLatin1Char('/') + name);
}

void VenkalFakeBackend::acceptIDToken(const QString& idToken, const QString& accountID)
{
    m_accountsByIDToken.insert(idToken, accountID);
}

void VenkalFakeBackend::forgetIDToken(const QString& idToken)
{
    m_accountsByIDToken.remove(idToken);
}

void VenkalFakeBackend::forgetSessions()
{
    m_accountsByIDToken.clear();
    m_sessions.clear();
    m_permits.clear();
    m_authorities.clear();
    m_consumedRecordings.clear();
}

void VenkalFakeBackend::enqueueAdmission(AdmissionMode mode, ScriptedReply reply)
{
    m_admissionScript[mode].push_back(std::move(reply));
}

void VenkalFakeBackend::enqueueFunction(const QString& function, ScriptedReply reply)
{
    m_functionScript[function].push_back(std::move(reply));
}

void VenkalFakeBackend::setFunctionAnswer(const QString& function, FunctionAnswer answer)
{
    m_functionAnswers[function] = std::move(answer);
}

int VenkalFakeBackend::heldCount() const
{
    return m_server->heldCount();
}

void VenkalFakeBackend::releaseHeld()
{
    // The server answers held requests in the order they were held, which is ours.
    m_server->releaseHeld([this](const LoopbackHttpRequest&) {
        if (m_heldAnswers.empty())
            return fakeBackendRefusal(500, QStringLiteral("internal_error"));
        auto answer = std::move(m_heldAnswers.front());
        m_heldAnswers.pop_front();
        return answer();
    });
}

LoopbackHttpResponse VenkalFakeBackend::holdFunctionAnswer(std::function<LoopbackHttpResponse()> answer)
{
    m_heldAnswers.push_back(std::move(answer));
    return LoopbackHttpResponse::held();
}

void VenkalFakeBackend::revokeSession(const QString& token)
{
    if (auto it = m_sessions.find(token); it != m_sessions.end())
        it->second.revoked = true;
}

void VenkalFakeBackend::revokeAuthority(const QString& token)
{
    if (auto it = m_authorities.find(token); it != m_authorities.end())
        it->second.revoked = true;
}

void VenkalFakeBackend::bumpAccessVersion(const QString& accountID)
{
    m_accessVersions.insert(accountID, accessVersion(accountID) + 1);
    // Task authorities carry no access version: the backend withdraws them outright.
    for (auto& [token, authority] : m_authorities) {
        if (authority.accountID == accountID)
            authority.revoked = true;
    }
}

qint64 VenkalFakeBackend::accessVersion(const QString& accountID) const
{
    return m_accessVersions.value(accountID, 1);
}

void VenkalFakeBackend::clearRecords()
{
    m_admissionCalls.clear();
    m_functionCalls.clear();
    m_violations.clear();
    m_redirectVisits = 0;
    m_server->clearRequests();
}

QString VenkalFakeBackend::bearerHash(const QString& idToken)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(QByteArray("Bearer ") + idToken.toUtf8(), QCryptographicHash::Sha256).toHex());
}

QString VenkalFakeBackend::wireTimestamp(const QDateTime& instant)
{
    return fakeBackendWholeSeconds(instant).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + QLatin1Char('Z');
}

QDateTime VenkalFakeBackend::now() const
{
    return (clock ? clock() : QDateTime::currentDateTimeUtc()).toUTC();
}

void VenkalFakeBackend::violation(const LoopbackHttpRequest& request, const QString& text)
{
    m_violations.append(QString::fromUtf8(request.path) + QStringLiteral(": ") + text);
}

std::optional<QString> VenkalFakeBackend::accountFor(const LoopbackHttpRequest& request) const
{
    const QList<QByteArray> values = request.headerValues("Authorization");
    if (values.size() != 1 || !values.first().startsWith("Bearer "))
        return std::nullopt;
    const QString token = QString::fromUtf8(values.first().mid(7));
    if (token.isEmpty())
        return std::nullopt;
    if (auto it = m_accountsByIDToken.constFind(token); it != m_accountsByIDToken.constEnd())
        return *it;
    if (idTokenVerifier)
        return idTokenVerifier(token);
    return std::nullopt;
}

std::optional<VenkalFakeBackend::Refusal> VenkalFakeBackend::checkSession(
    const QString& token, const QString& accountID, const QString& installationID, const QString& endpoint) const
{
    const auto it = m_sessions.find(token);
    if (it == m_sessions.end())
        return Refusal { 401, QStringLiteral("runtime_credential_invalid") };
    const IssuedSession& session = it->second;
    if (session.revoked)
        return Refusal { 401, QStringLiteral("runtime_session_revoked") };
    if (session.accountID != accountID || session.installationID != installationID || session.endpoint != endpoint)
        return Refusal { 403, QStringLiteral("runtime_credential_binding_mismatch") };
    if (now() >= session.expiresAt)
        return Refusal { 401, QStringLiteral("runtime_credential_expired") };
    if (session.accessVersion < accessVersion(accountID))
        return Refusal { 409, QStringLiteral("runtime_access_stale") };
    return std::nullopt;
}

VenkalFakeBackend::IssuedSession& VenkalFakeBackend::issueSession(
    const QString& accountID, const QString& installationID, const QString& endpoint, bool batchOnly)
{
    const QDateTime issued = fakeBackendWholeSeconds(now());
    IssuedSession session;
    session.token = fakeBackendRandomToken();
    session.accountID = accountID;
    session.installationID = installationID;
    session.endpoint = endpoint;
    session.expiresAt = issued.addSecs(sessionLifetimeSeconds);
    session.authFreshUntil = issued.addSecs(std::min(authFreshSeconds, sessionLifetimeSeconds));
    session.accessVersion = accessVersion(accountID);
    session.batchOnly = batchOnly;
    return m_sessions.insert_or_assign(session.token, session).first->second;
}

QString VenkalFakeBackend::refreshSession(IssuedSession& session)
{
    // The ID token that came with this request has just been verified: the sign-in is fresh
    // again, as far as the session's own expiry allows.
    const QDateTime current = now();
    if (session.authFreshUntil > current)
        return QStringLiteral("session_hit");
    session.authFreshUntil = std::min(fakeBackendWholeSeconds(current).addSecs(authFreshSeconds), session.expiresAt);
    return QStringLiteral("auth_refreshed");
}

// Admission functions.

LoopbackHttpResponse VenkalFakeBackend::answerAdmission(const QString& endpoint, const LoopbackHttpRequest& request)
{
    AdmissionCall call;
    call.endpoint = endpoint;
    call.request = request;
    const auto refuse = [&](int status, const QString& code) {
        return finishAdmission(call, fakeBackendRefusal(status, code));
    };

    if (request.method != "POST")
        return refuse(405, QStringLiteral("method_not_allowed"));
    const std::optional<QString> accountID = accountFor(request);
    if (!accountID)
        return refuse(401, QStringLiteral("unauthorized"));

    const QList<QByteArray> installations = request.headerValues("X-Venkal-Installation-ID");
    if (installations.isEmpty() || installations.first().trimmed().isEmpty())
        return refuse(400, QStringLiteral("installation_id_required"));
    if (installations.size() > 1 || !fakeBackendVisibleASCII(installations.first()))
        return refuse(400, QStringLiteral("invalid_runtime_admission_request"));
    if (!request.header("Content-Type").value_or(QByteArray()).startsWith("application/json"))
        return refuse(400, QStringLiteral("invalid_runtime_admission_request"));

    static const QRegularExpression localDate(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    if (!localDate.match(QString::fromUtf8(request.header("X-Venkal-Local-Date").value_or(QByteArray()))).hasMatch())
        violation(request, QStringLiteral("X-Venkal-Local-Date missing or not yyyy-MM-dd"));
    for (const char* name : { "X-Venkal-Time-Zone", "X-Venkal-Device-Name", "X-Venkal-Platform" }) {
        if (request.header(name).value_or(QByteArray()).isEmpty())
            violation(request, QString::fromLatin1(name) + QStringLiteral(" missing"));
    }

    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(request.body, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return refuse(400, QStringLiteral("invalid_runtime_admission_request"));
    const QJsonObject body = document.object();

    // The mode decides which keys the body may hold; every value is a string.
    QStringList allowed;
    if (!body.contains(QStringLiteral("mode"))) {
        call.mode = permitMode;
        allowed = { QStringLiteral("version"), QStringLiteral("endpoint_scope"), QStringLiteral("recording_id"),
            QStringLiteral("session_token") };
    } else {
        call.mode = body.value(QStringLiteral("mode")).toString();
        if (call.mode == agentSessionMode)
            allowed = { QStringLiteral("mode"), QStringLiteral("version"), QStringLiteral("session_token") };
        else if (call.mode == taskAuthorityMode)
            allowed = { QStringLiteral("mode"), QStringLiteral("version"), QStringLiteral("authority_token") };
        else
            return refuse(400, QStringLiteral("unsupported_runtime_admission_mode"));
    }
    for (auto it = body.constBegin(); it != body.constEnd(); ++it) {
        if (!allowed.contains(it.key()) || !it.value().isString())
            return refuse(400, QStringLiteral("invalid_runtime_admission_request"));
    }
    const QString version = body.value(QStringLiteral("version")).toString();
    if (version.trimmed().isEmpty() || version != version.trimmed())
        return refuse(400, QStringLiteral("invalid_runtime_admission_request"));
    if (request.hasQuery) {
        const QString query = QString::fromUtf8(request.query);
        if (!query.split(QLatin1Char('&')).contains(QStringLiteral("version=") + version))
            violation(request, QStringLiteral("query version differs from the body's"));
    }

    const QByteArray cacheControl = request.header("Cache-Control").value_or(QByteArray());
    if (call.mode == permitMode && !cacheControl.isEmpty())
        violation(request, QStringLiteral("Cache-Control sent with a permit request"));
    if (call.mode != permitMode && cacheControl != "no-store")
        violation(request, QStringLiteral("Cache-Control is not no-store"));

    if (minimumClientVersion) {
        const QVersionNumber minimum = QVersionNumber::fromString(*minimumClientVersion);
        if (QVersionNumber::fromString(version) < minimum) {
            return finishAdmission(call, *ScriptedReply::updateRequired(*minimumClientVersion).fixed);
        }
    }

    const AdmissionMode mode = call.mode == agentSessionMode ? AdmissionMode::agentSession
        : call.mode == taskAuthorityMode                     ? AdmissionMode::taskAuthority
                                                             : AdmissionMode::executionPermit;
    std::optional<ScriptedReply> reply;
    for (AdmissionMode queue : { mode, AdmissionMode::any }) {
        auto& scripted = m_admissionScript[queue];
        if (!scripted.empty()) {
            reply = std::move(scripted.front());
            scripted.pop_front();
            break;
        }
    }
    if (reply && reply->hold) {
        reply->hold = false;
        m_heldAnswers.push_back([this, call, body, account = *accountID, reply] {
            return admissionAnswer(call, body, account, reply);
        });
        return LoopbackHttpResponse::held();
    }
    return admissionAnswer(call, body, *accountID, reply);
}

LoopbackHttpResponse VenkalFakeBackend::admissionAnswer(
    AdmissionCall call, const QJsonObject& body, const QString& accountID, const std::optional<ScriptedReply>& reply)
{
    if (reply && reply->fixed) {
        call.scripted = true;
        return finishAdmission(call, *reply->fixed);
    }
    call.scripted = reply.has_value();
    QJsonObject document;
    int status = 200;
    std::optional<LoopbackHttpResponse> refusal;
    if (call.mode == agentSessionMode)
        refusal = agentSessionAnswer(call, body, accountID, document, status);
    else if (call.mode == taskAuthorityMode)
        refusal = authorityAnswer(call, body, accountID, document, status);
    else
        refusal = permitAnswer(call, body, accountID, document, status);
    if (refusal)
        return finishAdmission(call, *refusal);
    if (reply && reply->editBody)
        reply->editBody(document);
    return finishAdmission(
        call, LoopbackHttpResponse::json(status, fakeBackendBody(document, reply ? reply->paddedBodySize : std::nullopt)));
}

std::optional<LoopbackHttpResponse> VenkalFakeBackend::agentSessionAnswer(
    const AdmissionCall& call, const QJsonObject& body, const QString& accountID, QJsonObject& document, int& status)
{
    const QString installationID = QString::fromUtf8(call.request.header("X-Venkal-Installation-ID").value_or(""));
    status = 200;
    document.insert(QStringLiteral("schema_version"), QStringLiteral("agent-admission-v1"));

    IssuedSession* session = nullptr;
    QString admissionMode = QStringLiteral("full_revalidation");
    if (body.contains(QStringLiteral("session_token"))) {
        const QString offered = body.value(QStringLiteral("session_token")).toString();
        if (const auto refusal = checkSession(offered, accountID, installationID, call.endpoint))
            return fakeBackendRefusal(refusal->status, refusal->code);
        session = &m_sessions.at(offered);
        admissionMode = refreshSession(*session);
    }
    if (!sessionsAvailable) {
        document.insert(QStringLiteral("reusable_session_available"), false);
        document.insert(QStringLiteral("reason"), sessionUnavailableReason);
        return std::nullopt;
    }
    if (!session)
        session = &issueSession(accountID, installationID, call.endpoint, true);
    document.insert(QStringLiteral("session_token"), session->token);
    document.insert(QStringLiteral("session_expires_at"), wireTimestamp(session->expiresAt));
    document.insert(QStringLiteral("auth_fresh_until"), wireTimestamp(session->authFreshUntil));
    document.insert(QStringLiteral("access_version"), session->accessVersion);
    document.insert(QStringLiteral("admission_mode"), admissionMode);
    document.insert(QStringLiteral("reusable_session_available"), true);
    return std::nullopt;
}

std::optional<LoopbackHttpResponse> VenkalFakeBackend::permitAnswer(
    const AdmissionCall& call, const QJsonObject& body, const QString& accountID, QJsonObject& document, int& status)
{
    const QString installationID = QString::fromUtf8(call.request.header("X-Venkal-Installation-ID").value_or(""));
    const QString scope = body.value(QStringLiteral("endpoint_scope")).toString();
    const QString recordingID = body.value(QStringLiteral("recording_id")).toString();
    if ((scope != QLatin1String("expression_polish_audio_v2") && scope != QLatin1String("cross_language_audio_v2"))
        || !fakeBackendIsUUID(recordingID.toUtf8(), true))
        return fakeBackendRefusal(400, QStringLiteral("invalid_runtime_admission_request"));

    IssuedSession* session = nullptr;
    QString admissionMode = QStringLiteral("full_revalidation");
    if (body.contains(QStringLiteral("session_token"))) {
        const QString offered = body.value(QStringLiteral("session_token")).toString();
        if (const auto refusal = checkSession(offered, accountID, installationID, call.endpoint))
            return fakeBackendRefusal(refusal->status, refusal->code);
        session = &m_sessions.at(offered);
        admissionMode = refreshSession(*session);
    }
    if (m_consumedRecordings.contains(recordingID))
        return fakeBackendRefusal(409, QStringLiteral("runtime_recording_already_consumed"));
    if (!session)
        session = &issueSession(accountID, installationID, call.endpoint, false);

    // A new permit for a recording supersedes the one it had.
    for (auto& [token, permit] : m_permits) {
        if (permit.recordingID == recordingID && permit.scope == scope && !permit.consumed)
            permit.superseded = true;
    }
    IssuedPermit permit;
    permit.token = QStringLiteral("ep.") + fakeBackendRandomToken();
    permit.accountID = accountID;
    permit.installationID = installationID;
    permit.endpoint = call.endpoint;
    permit.recordingID = recordingID;
    permit.scope = scope;
    permit.expiresAt = std::min({ fakeBackendWholeSeconds(now()).addSecs(permitLifetimeSeconds), session->expiresAt,
        session->authFreshUntil });
    permit.accessVersion = session->accessVersion;
    m_permits.insert_or_assign(permit.token, permit);

    status = permitSuccessStatus;
    document = QJsonObject { { QStringLiteral("schema_version"), QStringLiteral("runtime-admission-v1") },
        { QStringLiteral("session_token"), session->token },
        { QStringLiteral("session_expires_at"), wireTimestamp(session->expiresAt) },
        { QStringLiteral("auth_fresh_until"), wireTimestamp(session->authFreshUntil) },
        { QStringLiteral("execution_permit"), permit.token },
        { QStringLiteral("permit_expires_at"), wireTimestamp(permit.expiresAt) },
        { QStringLiteral("recording_id"), recordingID }, { QStringLiteral("endpoint_scope"), scope },
        { QStringLiteral("access_version"), session->accessVersion },
        { QStringLiteral("admission_mode"), admissionMode },
        { QStringLiteral("timings"), QJsonObject { { QStringLiteral("total_ms"), admissionTotalMilliseconds } } } };
    return std::nullopt;
}

std::optional<LoopbackHttpResponse> VenkalFakeBackend::authorityAnswer(
    const AdmissionCall& call, const QJsonObject& body, const QString& accountID, QJsonObject& document, int& status)
{
    if (!taskAuthorityModeSupported)
        return fakeBackendRefusal(400, QStringLiteral("unsupported_runtime_admission_mode"));
    const QString installationID = QString::fromUtf8(call.request.header("X-Venkal-Installation-ID").value_or(""));
    status = 200;
    document.insert(QStringLiteral("schema_version"), QStringLiteral("task-authority-v1"));

    QString admissionMode = QStringLiteral("full_revalidation");
    if (body.contains(QStringLiteral("authority_token"))) {
        // A renewal: the previous authority must be ours and bound as this request is. Its
        // expiry and bearer do not matter: the bearer of this request has just been verified.
        const auto it = m_authorities.find(body.value(QStringLiteral("authority_token")).toString());
        if (it == m_authorities.end())
            return fakeBackendRefusal(401, QStringLiteral("runtime_credential_invalid"));
        if (it->second.revoked)
            return fakeBackendRefusal(401, QStringLiteral("runtime_session_revoked"));
        if (it->second.accountID != accountID || it->second.installationID != installationID
            || it->second.endpoint != call.endpoint)
            return fakeBackendRefusal(403, QStringLiteral("runtime_credential_binding_mismatch"));
        admissionMode = QStringLiteral("authority_renewed");
    }
    if (!taskAuthorityAvailable) {
        document.insert(QStringLiteral("reusable_authority_available"), false);
        document.insert(QStringLiteral("reason"), QStringLiteral("disabled"));
        return std::nullopt;
    }

    IssuedAuthority authority;
    authority.token = QStringLiteral("ta1.") + fakeBackendRandomToken();
    authority.accountID = accountID;
    authority.installationID = installationID;
    authority.endpoint = call.endpoint;
    authority.bearerHash = bearerHash(QString::fromUtf8(call.request.header("Authorization").value_or("").mid(7)));
    authority.issuedAt = fakeBackendWholeSeconds(now());
    authority.expiresAt = authority.issuedAt.addSecs(authorityLifetimeSeconds);
    m_authorities.insert_or_assign(authority.token, authority);

    document.insert(QStringLiteral("reusable_authority_available"), true);
    document.insert(QStringLiteral("authority_token"), authority.token);
    document.insert(QStringLiteral("issued_at"), wireTimestamp(authority.issuedAt));
    document.insert(QStringLiteral("security_expires_at"), wireTimestamp(authority.expiresAt));
    document.insert(QStringLiteral("refresh_after_seconds"), authorityRefreshAfterSeconds);
    document.insert(QStringLiteral("admission_mode"), admissionMode);
    return std::nullopt;
}

LoopbackHttpResponse VenkalFakeBackend::finishAdmission(AdmissionCall call, LoopbackHttpResponse response)
{
    call.status = response.hang ? 0 : response.status;
    if (response.status < 200 || response.status > 299) {
        const QJsonObject error = QJsonDocument::fromJson(response.body).object();
        call.errorCode = error.value(QStringLiteral("error_code")).toString();
    }
    m_admissionCalls.append(call);
    Q_EMIT answered(QStringLiteral("%1 /%2 %3 -> %4 %5%6")
                        .arg(QString::fromUtf8(call.request.method), call.endpoint, call.mode,
                            response.hang || response.hold ? QStringLiteral("(no answer)") : QString::number(call.status),
                            call.errorCode, call.scripted ? QStringLiteral(" [scripted]") : QString())
                        .trimmed());
    return response;
}

// Admitted AI functions.

std::optional<VenkalFakeBackend::Refusal> VenkalFakeBackend::checkPermit(const LoopbackHttpRequest& request,
    const QString& function, const QString& accountID, const QString& endpoint) const
{
    const auto it = m_permits.find(QString::fromUtf8(request.header("X-Venkal-Execution-Permit").value_or("")));
    if (it == m_permits.end())
        return Refusal { 401, QStringLiteral("runtime_credential_invalid") };
    const IssuedPermit& permit = it->second;
    if (permit.consumed)
        return Refusal { 409, QStringLiteral("runtime_permit_replay") };
    if (permit.superseded)
        return Refusal { 409, QStringLiteral("runtime_permit_superseded") };
    const std::optional<QByteArray> installation = request.header("X-Venkal-Installation-ID");
    const QByteArray recording = request.header("X-Venkal-Recording-ID").value_or(QByteArray());
    if (permit.accountID != accountID || permit.endpoint != endpoint || permit.scope != function
        || permit.recordingID.toUtf8() != recording
        || (installation && permit.installationID.toUtf8() != *installation))
        return Refusal { 403, QStringLiteral("runtime_credential_binding_mismatch") };
    if (now() >= permit.expiresAt)
        return Refusal { 401, QStringLiteral("runtime_credential_expired") };
    if (permit.accessVersion < accessVersion(accountID))
        return Refusal { 409, QStringLiteral("runtime_access_stale") };
    return std::nullopt;
}

std::optional<VenkalFakeBackend::Refusal> VenkalFakeBackend::checkAuthority(const LoopbackHttpRequest& request,
    const QString& accountID, const QString& installationID, const QString& endpoint) const
{
    const auto it = m_authorities.find(QString::fromUtf8(request.header("X-Venkal-Task-Authority").value_or("")));
    if (it == m_authorities.end())
        return Refusal { 401, QStringLiteral("runtime_credential_invalid") };
    const IssuedAuthority& authority = it->second;
    if (authority.revoked)
        return Refusal { 401, QStringLiteral("runtime_session_revoked") };
    const QString presented = bearerHash(QString::fromUtf8(request.header("Authorization").value_or("").mid(7)));
    if (authority.accountID != accountID || authority.installationID != installationID
        || authority.endpoint != endpoint || authority.bearerHash != presented)
        return Refusal { 403, QStringLiteral("runtime_credential_binding_mismatch") };
    if (now() >= authority.expiresAt)
        return Refusal { 401, QStringLiteral("runtime_credential_expired") };
    return std::nullopt;
}

LoopbackHttpResponse VenkalFakeBackend::answerFunction(
    const QString& function, bool test, const LoopbackHttpRequest& request)
{
    FunctionCall call;
    call.function = function;
    call.test = test;
    call.request = request;
    call.capability = QString::fromUtf8(request.header("X-Venkal-Runtime-Capability").value_or(QByteArray()));
    const auto refuse = [&](int status, const QString& code) {
        return finishFunction(call, fakeBackendRefusal(status, code));
    };

    if (request.method != "POST")
        return refuse(405, QStringLiteral("method_not_allowed"));
    const std::optional<QString> accountID = accountFor(request);
    if (!accountID)
        return refuse(401, QStringLiteral("unauthorized"));

    const bool authorityMode = call.capability == QLatin1String("task_authority_v1");
    const bool sessionMode = call.capability == QLatin1String("agent_admission_v1");
    const bool inlinePermit = call.capability == QLatin1String("runtime_admission_v1");
    if (!call.capability.isEmpty() && !authorityMode && !sessionMode && !inlinePermit)
        return refuse(400, QStringLiteral("invalid_runtime_admission_request"));

    if (authorityMode || sessionMode) {
        const QList<QByteArray> installations = request.headerValues("X-Venkal-Installation-ID");
        if (installations.isEmpty() || installations.first().isEmpty())
            return refuse(400, QStringLiteral("installation_id_required"));
        if (installations.size() > 1)
            return refuse(400, QStringLiteral("invalid_runtime_admission_request"));
        const QList<QByteArray> executions = request.headerValues("X-Venkal-Execution-ID");
        const QList<QByteArray> requests = request.headerValues("X-Venkal-Request-ID");
        if (executions.size() != 1 || requests.size() != 1 || !fakeBackendIsUUID(executions.first(), false)
            || !fakeBackendIsUUID(requests.first(), false))
            return refuse(400, QStringLiteral("invalid_runtime_admission_request"));
        if (!fakeBackendIsUUID(executions.first(), true))
            violation(request, QStringLiteral("X-Venkal-Execution-ID not in lower case"));
        if (authorityMode && !fakeBackendIsUUID(requests.first(), true))
            violation(request, QStringLiteral("X-Venkal-Request-ID not in lower case"));
        if (request.header("Cache-Control").value_or(QByteArray()) != "no-store")
            violation(request, QStringLiteral("Cache-Control is not no-store"));
    }
    if (authorityMode) {
        for (const char* name : { "X-Venkal-Admission-Session", "X-Venkal-Execution-Permit", "X-Venkal-Recording-ID" }) {
            if (request.header(name))
                violation(request, QString::fromLatin1(name) + QStringLiteral(" sent with a task authority"));
        }
    } else if (request.header("X-Venkal-Task-Authority")) {
        violation(request, QStringLiteral("X-Venkal-Task-Authority sent without its capability"));
    }
    if (inlinePermit && !request.header("X-Venkal-Execution-Permit"))
        return refuse(401, QStringLiteral("runtime_credential_invalid"));

    std::optional<ScriptedReply> reply;
    if (auto& scripted = m_functionScript[function]; !scripted.empty()) {
        reply = std::move(scripted.front());
        scripted.pop_front();
    }
    if (reply && reply->hold) {
        reply->hold = false;
        m_heldAnswers.push_back(
            [this, call, account = *accountID, reply] { return functionAnswer(call, account, reply); });
        return LoopbackHttpResponse::held();
    }
    return functionAnswer(call, *accountID, reply);
}

LoopbackHttpResponse VenkalFakeBackend::functionAnswer(
    FunctionCall call, const QString& accountID, const std::optional<ScriptedReply>& reply)
{
    if (reply && reply->fixed) {
        call.scripted = true;
        return finishFunction(call, *reply->fixed);
    }
    call.scripted = reply.has_value();
    const LoopbackHttpRequest& request = call.request;
    const QString endpoint = call.test ? testAdmission : productionAdmission;
    const QString installationID = QString::fromUtf8(request.header("X-Venkal-Installation-ID").value_or(""));
    const auto refuse = [&](const Refusal& refusal) {
        return finishFunction(call, fakeBackendRefusal(refusal.status, refusal.code));
    };

    Admission admission;
    admission.accountID = accountID;
    admission.mode = QStringLiteral("bearer");
    std::optional<QJsonObject> verdict;
    if (call.capability == QLatin1String("task_authority_v1")) {
        if (const auto refusal = checkAuthority(request, accountID, installationID, endpoint))
            return refuse(*refusal);
        admission.mode = QStringLiteral("task_authority");
        admission.authorityToken = QString::fromUtf8(*request.header("X-Venkal-Task-Authority"));
    }
    if (call.capability != QLatin1String("task_authority_v1") && request.header("X-Venkal-Execution-Permit")) {
        if (const auto refusal = checkPermit(request, call.function, accountID, endpoint))
            return refuse(*refusal);
        admission.mode = QStringLiteral("execution_permit");
        admission.permitToken = QString::fromUtf8(*request.header("X-Venkal-Execution-Permit"));
    }
    if (call.capability == QLatin1String("agent_admission_v1")) {
        IssuedSession* session = nullptr;
        QString admissionMode = QStringLiteral("full_revalidation");
        if (const auto offered = request.header("X-Venkal-Admission-Session")) {
            if (const auto refusal = checkSession(QString::fromUtf8(*offered), accountID, installationID, endpoint))
                return refuse(*refusal);
            session = &m_sessions.at(QString::fromUtf8(*offered));
            admissionMode = refreshSession(*session);
            admission.sessionToken = session->token;
        } else if (sessionsAvailable) {
            session = &issueSession(accountID, installationID, endpoint, true);
        }
        if (admission.mode == QLatin1String("bearer"))
            admission.mode = QStringLiteral("session");
        verdict = QJsonObject { { QStringLiteral("schema_version"), QStringLiteral("agent-admission-v1") } };
        if (session) {
            verdict->insert(QStringLiteral("session_token"), session->token);
            verdict->insert(QStringLiteral("session_expires_at"), wireTimestamp(session->expiresAt));
            verdict->insert(QStringLiteral("auth_fresh_until"), wireTimestamp(session->authFreshUntil));
            verdict->insert(QStringLiteral("access_version"), session->accessVersion);
            verdict->insert(QStringLiteral("admission_mode"), admissionMode);
            verdict->insert(QStringLiteral("reusable_session_available"), true);
        } else {
            verdict->insert(QStringLiteral("reusable_session_available"), false);
            verdict->insert(QStringLiteral("reason"), sessionUnavailableReason);
        }
    }
    // The permit is used up only once the request has been let in.
    if (admission.permitToken) {
        IssuedPermit& permit = m_permits.at(*admission.permitToken);
        permit.consumed = true;
        m_consumedRecordings.insert(permit.recordingID, permit.scope);
    }

    LoopbackHttpResponse response;
    if (const auto answer = m_functionAnswers.find(call.function); answer != m_functionAnswers.end()) {
        response = answer->second(call, admission);
    } else {
        QJsonObject body { { QStringLiteral("function"), call.function },
            { QStringLiteral("runtime_admission"),
                QJsonObject { { QStringLiteral("mode"), admission.mode },
                    { QStringLiteral("duration_ms"), admissionTotalMilliseconds },
                    { QStringLiteral("join_wait_ms"), 0 }, { QStringLiteral("completed_no_later_than_stt"), true } } } };
        if (reply && reply->editBody)
            reply->editBody(body);
        response = LoopbackHttpResponse::json(200, fakeBackendBody(body, reply ? reply->paddedBodySize : std::nullopt));
    }
    std::optional<QByteArray> header;
    if (reply && reply->verdictHeader)
        header = reply->verdictHeader->isEmpty() ? std::nullopt : reply->verdictHeader;
    else if (verdict)
        header = fakeBackendCompact(*verdict);
    if (header)
        response.headers.emplaceBack(verdictHeaderName, *header);
    return finishFunction(call, response);
}

LoopbackHttpResponse VenkalFakeBackend::finishFunction(FunctionCall call, LoopbackHttpResponse response)
{
    call.status = response.hang ? 0 : response.status;
    if (response.status < 200 || response.status > 299)
        call.errorCode = QJsonDocument::fromJson(response.body).object().value(QStringLiteral("error_code")).toString();
    for (const auto& [name, value] : response.headers) {
        if (name.compare(verdictHeaderName, Qt::CaseInsensitive) == 0)
            call.verdictHeader = value;
    }
    m_functionCalls.append(call);
    Q_EMIT answered(QStringLiteral("%1 /%2%3 %4 -> %5 %6%7")
                        .arg(QString::fromUtf8(call.request.method), call.function,
                            call.test ? QStringLiteral("_test") : QString(),
                            call.capability.isEmpty() ? QStringLiteral("(no capability)") : call.capability,
                            response.hang || response.hold ? QStringLiteral("(no answer)") : QString::number(call.status),
                            call.errorCode, call.scripted ? QStringLiteral(" [scripted]") : QString())
                        .trimmed());
    return response;
}

} // namespace venkal::testing

#include "moc_venkal_fake_backend.cpp"
