// Admitted request sending: the credential a request needs, its admission headers, one
// exchange, and the backend's verdict folded back into the broker.

#include "account/admission/broker/live_agent_runtime_admission.h"

#include "account/admission/broker/admission_clock.h"
#include "account/admission/values/agent_runtime_admission_metadata.h"
#include "account/admission/values/runtime_admission_session_rejection.h"

#include <QNetworkRequest>

namespace venkal {
namespace {

using AdmissionError = RuntimeAdmissionServiceError;

// Admitted answers are read whole by their clients; anything larger is abandoned.
constexpr qint64 kAdmittedAnswerBytes = 32LL * 1024 * 1024;

QString admittedUuidText(const QUuid& id)
{
    return id.toString(QUuid::WithoutBraces).toLower();
}

std::optional<QUuid> admittedUuid(const QNetworkRequest& request, const QByteArray& header)
{
    if (!request.hasRawHeader(header))
        return std::nullopt;
    const QUuid id = QUuid::fromString(QString::fromLatin1(request.rawHeader(header)).trimmed());
    if (id.isNull())
        return std::nullopt;
    return id;
}

void removeAdmittedHeader(QNetworkRequest& request, const QByteArray& name)
{
    // A null value removes the header.
    request.setRawHeader(name, QByteArray());
}

std::optional<QByteArray> admittedResponseHeader(const BackendHttpResponse& response, const QByteArray& name)
{
    for (const auto& [key, value] : response.headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return std::nullopt;
}

} // namespace

QCoro::Task<AgentRuntimeAdmission::ResponseResult> LiveAgentRuntimeAdmission::send(LiveAgentRuntimeAdmission* self,
    RuntimeAdmissionExchange request, QNetworkAccessManager* session, const Transport& transport,
    const std::shared_ptr<AdmittedRequestDiagnostics>& diagnostics, const CancellationToken& task)
{
    if (diagnostics && diagnostics->markUploadStarted)
        diagnostics->markUploadStarted(self->m_latestAuthorityPreparation);
    if (transport) {
        auto exchanging = transport(std::move(request), session);
        co_return co_await std::move(exchanging);
    }
    auto exchanging = RuntimeAdmissionRedirectGuard::send(session, std::move(request), kAdmittedAnswerBytes, task);
    co_return co_await std::move(exchanging);
}

QCoro::Task<AgentRuntimeAdmission::ResponseResult> LiveAgentRuntimeAdmission::perform(RuntimeAdmissionExchange request,
    QNetworkAccessManager* session, std::optional<QUuid> expectedGeneration,
    std::shared_ptr<AgentRuntimeOperationCancellation> cancellation, bool cachedOnly,
    std::optional<Deadline> preparationDeadline, Transport transport, std::shared_ptr<AdmittedRequestDiagnostics> diagnostics,
    CancellationToken task)
{
    const Alive alive = m_lifetime;
    RuntimeAdmissionExchange working = request;
    const auto stopped = [&] { return task.isCancelled() || (cancellation && cancellation->isCancelled); };
    const auto current = [&](const Context& context) { return !alive.expired() && isIdentityCurrent(context); };

    if (stopped())
        co_return Unexpected { AdmissionError::cancelled() };
    if (expectedGeneration && *expectedGeneration != m_identityGeneration)
        co_return Unexpected { AdmissionError::cancelled() };
    const QUrl url = working.request.url();
    const QByteArray authorization = working.request.rawHeader("Authorization");
    if (!url.isValid() || !authorization.startsWith("Bearer "))
        co_return Unexpected { AdmissionError::missingAuthentication() };
    std::optional<QUuid> requestedExecutionID;
    if (cachedOnly) {
        requestedExecutionID = admittedUuid(working.request, "X-Venkal-Request-ID");
        if (!requestedExecutionID)
            co_return Unexpected { AdmissionError::invalidResponse() };
    }
    // Shared with the session bootstrap, which reads it when it runs.
    const auto idToken = std::make_shared<QString>(QString::fromUtf8(authorization.mid(7)));
    const ContextResult captured = capture(url, *idToken, task);
    if (!captured)
        co_return Unexpected { captured.error() };
    const Context context = captured.value();

    enum class Mode { session, taskAuthority, passThrough };
    Mode mode = Mode::session;
    bool bearerRecheck = false;
    std::optional<TaskAuthorityCredential> authority;

    if (supportsAuthority(context.binding.admissionEndpointIdentity)) {
        if (!cachedOnly) {
            auto authorizing
                = prepareAuthority(context, *idToken, session, cancellation, false, {}, std::nullopt, false, task);
            const AuthorityResult prepared = co_await std::move(authorizing);
            if (!prepared)
                co_return Unexpected { prepared.error() };
            if (alive.expired())
                co_return Unexpected { AdmissionError::cancelled() };
            authority = prepared.value();
        } else {
            if (expectedGeneration) {
                const Deadline deadline = preparationDeadline.value_or(m_clock->continuousNow() + m_preparationTimeout);
                const QString original = *idToken;
                while (true) {
                    if (stopped() || !current(context))
                        co_return Unexpected { AdmissionError::cancelled() };
                    if (!(m_clock->continuousNow() < deadline))
                        co_return Unexpected { AdmissionError::timedOut() };
                    if (m_currentBearerHash == taskAuthorityBearerHash(*idToken))
                        break;
                    if (!m_currentIDToken)
                        co_return Unexpected { AdmissionError::cancelled() };
                    *idToken = *m_currentIDToken;
                    const double started = diagnostics && diagnostics->uptime ? diagnostics->uptime() : 0;
                    auto joining = joinPreparedAuthority(url, *idToken, cancellation, deadline, task);
                    const DoneResult joined = co_await std::move(joining);
                    if (diagnostics && diagnostics->recordRuntimePreparationWait)
                        diagnostics->recordRuntimePreparationWait(started);
                    if (alive.expired())
                        co_return Unexpected { AdmissionError::cancelled() };
                    if (joined)
                        break;
                    if (joined.error().kind() != AdmissionError::Kind::superseded)
                        co_return Unexpected { joined.error() };
                }
                // The request goes out with the token its credentials are computed for: the
                // old bearer beside the new authority would be refused.
                if (*idToken != original)
                    working.request.setRawHeader("Authorization", QByteArrayLiteral("Bearer ") + idToken->toUtf8());
            }
            authority = cachedAuthority(context, *idToken);
            if (!authority && !m_taskAuthorityUnavailable)
                co_return Unexpected { AdmissionError::unavailable() };
        }
        if (m_currentBearerHash != taskAuthorityBearerHash(*idToken))
            co_return Unexpected { AdmissionError::superseded() };
        if (authority) {
            mode = Mode::taskAuthority;
        } else {
            const QStringList pieces = url.path().split(QLatin1Char('/'), Qt::SkipEmptyParts);
            const QString last = pieces.isEmpty() ? QString() : pieces.last();
            if (working.request.hasRawHeader("X-Venkal-Execution-Permit") || last == QLatin1String("cross_language_audio_v2")
                || last == QLatin1String("cross_language_audio_v2_test"))
                mode = Mode::passThrough;
            else
                bearerRecheck = true;
        }
    }

    if (mode == Mode::passThrough) {
        co_await admissionYield();
        if (stopped() || !current(context))
            co_return Unexpected { AdmissionError::cancelled() };
        auto sending = send(this, working, session, transport, diagnostics, task);
        ResponseResult answer = co_await std::move(sending);
        if (stopped() || !current(context))
            co_return Unexpected { AdmissionError::cancelled() };
        co_return answer;
    }

    if (mode == Mode::taskAuthority) {
        co_await admissionYield();
        if (alive.expired() || stopped())
            co_return Unexpected { AdmissionError::cancelled() };
        const std::optional<TaskAuthorityCredential> held = cachedAuthority(context, *idToken);
        if (!held || held->token != authority->token)
            co_return Unexpected { AdmissionError::server(401, QStringLiteral("runtime_credential_expired")) };
        RuntimeAdmissionExchange admitted = working;
        QNetworkRequest& headers = admitted.request;
        const std::optional<QUuid> parsedRequestID = admittedUuid(working.request, "X-Venkal-Request-ID");
        const QUuid requestID = parsedRequestID.value_or(QUuid::createUuid());
        QUuid executionID = context.executionID;
        if (requestedExecutionID)
            executionID = *requestedExecutionID;
        else if (const auto parsedExecution = admittedUuid(working.request, "X-Venkal-Execution-ID"))
            executionID = *parsedExecution;
        else if (working.request.hasRawHeader("X-Venkal-Request-ID"))
            executionID = requestID;
        removeAdmittedHeader(headers, "X-Venkal-Admission-Session");
        removeAdmittedHeader(headers, "X-Venkal-Execution-Permit");
        removeAdmittedHeader(headers, "X-Venkal-Recording-ID");
        headers.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
        headers.setRawHeader("Cache-Control", "no-store");
        headers.setRawHeader("X-Venkal-Runtime-Capability", "task_authority_v1");
        headers.setRawHeader("X-Venkal-Task-Authority", held->token.toUtf8());
        headers.setRawHeader("X-Venkal-Installation-ID", context.binding.installationID.toUtf8());
        headers.setRawHeader("X-Venkal-Execution-ID", admittedUuidText(executionID).toLatin1());
        headers.setRawHeader("X-Venkal-Request-ID", admittedUuidText(requestID).toLatin1());

        co_await admissionYield();
        if (stopped() || !current(context))
            co_return Unexpected { AdmissionError::cancelled() };
        auto sending = send(this, std::move(admitted), session, transport, diagnostics, task);
        ResponseResult answer = co_await std::move(sending);
        if (!answer)
            co_return answer;
        if (stopped() || !current(context))
            co_return Unexpected { AdmissionError::cancelled() };
        if (decodeRuntimeAdmissionSessionRejection(answer->statusCode, answer->body) && m_taskAuthority
            && m_taskAuthority->token == held->token) {
            m_taskAuthority.reset();
            if (auto timer = std::exchange(m_authorityTimer, std::nullopt))
                timer->cancel();
        }
        co_return answer;
    }

    // Session mode.
    std::optional<RuntimeAdmissionSessionCredential> credential;
    if (!cachedOnly) {
        auto preparing = prepare(context, cancellation, agentSessionBootstrap(context, session, idToken), task);
        const SessionResult prepared = co_await std::move(preparing);
        if (!prepared)
            co_return Unexpected { prepared.error() };
        credential = prepared.value();
    } else {
        credential = cachedSession(context, std::nullopt, true);
    }
    if (stopped() || !current(context) || context.generation != m_generation)
        co_return Unexpected { AdmissionError::cancelled() };
    if (bearerRecheck && m_currentBearerHash != taskAuthorityBearerHash(*idToken))
        co_return Unexpected { AdmissionError::superseded() };
    if (auto retired = checkRetired(credential))
        co_return Unexpected { *retired };

    RuntimeAdmissionExchange admitted = working;
    QNetworkRequest& headers = admitted.request;
    headers.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    headers.setRawHeader("Cache-Control", "no-store");
    headers.setRawHeader("X-Venkal-Installation-ID", context.binding.installationID.toUtf8());
    headers.setRawHeader("X-Venkal-Runtime-Capability", "agent_admission_v1");
    headers.setRawHeader("X-Venkal-Execution-ID",
        admittedUuidText(requestedExecutionID.value_or(context.executionID)).toLatin1());
    if (!cachedOnly)
        headers.setRawHeader("X-Venkal-Request-ID", admittedUuidText(QUuid::createUuid()).toLatin1());
    if (credential)
        headers.setRawHeader("X-Venkal-Admission-Session", credential->token.toUtf8());
    else
        removeAdmittedHeader(headers, "X-Venkal-Admission-Session");

    auto sending = send(this, std::move(admitted), session, transport, diagnostics, task);
    ResponseResult answer = co_await std::move(sending);
    if (!answer)
        co_return answer;
    if (stopped() || !current(context))
        co_return Unexpected { AdmissionError::cancelled() };
    if (const auto rejection = decodeRuntimeAdmissionSessionRejection(answer->statusCode, answer->body)) {
        retire(credential, context, *rejection);
    } else if (const auto verdict = admittedResponseHeader(answer.value(), "X-Venkal-Agent-Admission")) {
        // A verdict that does not read is ignored; the answer still reaches the caller.
        const auto session = AgentRuntimeAdmissionMetadata::decode(*verdict, context.binding, now());
        if (session)
            (void)reconcile(session.value(), context, std::nullopt);
    }
    co_return answer;
}

} // namespace venkal
