#include "app/account/runtime_admission_preparer.h"


#include "account/backend/exchange/backend_request_address.h"
#include "account/backend/services/firebase_agent_prompt_configuration.h"
#include "account/admission/client/firebase_runtime_admission_service.h"
#include "account/admission/client/runtime_admission_endpoint_url.h"
#include "app/assistants/agents/built_in_expression_agent_kind.h"
#include "app/settings/builtin_model_secrets.h"
#include "app/polish/expression_polish_admission.h"
#include "app/settings/translation_target_language.h"
#include "audio/diagnostics/voice_preparation_diagnostics.h"

namespace venkal {
namespace {

using Error = RuntimeAdmissionServiceError;

constexpr qsizetype kRememberedBegunRecordings = 8;

} // namespace

RuntimeAdmissionPreparer::FunctionURLs RuntimeAdmissionPreparer::FunctionURLs::catalogue()
{
    return FunctionURLs {
        .expressionPolishAudioV2 = [] { return BuiltinModelSecrets::expressionPolishAudioV2URL(); },
        .crossLanguageAudioV2 = [] { return BuiltinModelSecrets::crossLanguageAudioV2URL(); },
    };
}

RuntimeAdmissionPreparer::RuntimeAdmissionPreparer(Host& host, FunctionURLs functionURLs, QObject* parent)
    : QObject(parent), m_host(host), m_functionURLs(std::move(functionURLs))
{ }

RuntimeAdmissionPreparer::~RuntimeAdmissionPreparer() = default;

std::optional<RuntimeAdmissionEndpointScope> RuntimeAdmissionPreparer::runtimeAdmissionScope(
    const VoiceCaptureOperation& operation, const std::optional<QUuid>& agentID) const
{
    switch (operation.kind()) {
    case VoiceCaptureOperation::Kind::aiVoiceInput: {
        if (!agentID)
            return RuntimeAdmissionEndpointScope::expressionPolishAudioV2;
        const std::optional<ExpressionAgent> agent = m_host.expressionAgent(agentID);
        // An official agent runs on its own function even in polish mode: the origin decides
        // before the mode.
        if (!agent || agent->origin == ExpressionAgentOrigin::officialAgent)
            return std::nullopt;
        if (agent->mode == ExpressionAgentMode::polish)
            return RuntimeAdmissionEndpointScope::expressionPolishAudioV2;
        return std::nullopt;
    }
    case VoiceCaptureOperation::Kind::aiTranslation: {
        const std::optional<ExpressionAgent> agent = m_host.expressionAgent(agentID);
        if (!agent || !agent->isBuiltIn)
            return std::nullopt;
        if (built_in_expression_agent_kind::fromAgentID(agent->id) == BuiltInExpressionAgentKind::crossLanguage)
            return RuntimeAdmissionEndpointScope::crossLanguageAudioV2;
        return std::nullopt;
    }
    case VoiceCaptureOperation::Kind::aiSmartReply:
    case VoiceCaptureOperation::Kind::voiceWorkflow:
        return std::nullopt;
    }
    return std::nullopt;
}

bool RuntimeAdmissionPreparer::usesInlineDictationAdmission(const RecordingSession& session) const
{
    if (session.operation.kind() != VoiceCaptureOperation::Kind::aiVoiceInput)
        return false;
    std::optional<ExpressionAgent> agent;
    if (session.agentID) {
        agent = m_host.expressionAgent(session.agentID);
        if (!agent)
            return false;
    }
    // The request of an assistant that is not built in carries the assistant's prompt; any
    // custom prompt, even an empty one, needs a permit, so its text does not matter here.
    const FirebaseAgentPromptConfiguration prompt = agent && !agent->isBuiltIn
        ? FirebaseAgentPromptConfiguration::custom(QString())
        : FirebaseAgentPromptConfiguration::builtIn();
    const FirebaseExpressionPolishOutputPolicy outputPolicy = agent && agent->translationTargetLanguage
        ? FirebaseExpressionPolishOutputPolicy::explicitTarget
        : FirebaseExpressionPolishOutputPolicy::preserveSource;
    return expression_polish_admission::supportsInlineAdmission(
        prompt, FirebaseExpressionPolishResultUsage {}, outputPolicy);
}

void RuntimeAdmissionPreparer::beginRuntimeAdmissionPreparation(const RecordingSession& session)
{
    const bool inlineAdmission = usesInlineDictationAdmission(session);

    const std::optional<QString> dataNamespace = m_host.firebaseDataNamespace();
    if (!dataNamespace || dataNamespace->isEmpty())
        return;
    const std::optional<RuntimeAdmissionEndpointScope> scope
        = runtimeAdmissionScope(session.operation, session.agentID);
    if (!scope)
        return;
    const std::optional<QUrl> url = functionURL(*scope);
    if (!url)
        return;
    const Result<QUrl, Error> admissionEndpoint = runtimeAdmissionEndpointURL(*url, *scope);
    if (!admissionEndpoint)
        return;

    const RuntimeAdmissionBinding binding {
        .accountNamespace = *dataNamespace,
        .installationID = m_host.installationIdentifier(),
        .recordingID = session.id,
        .endpointScope = *scope,
        .admissionEndpointIdentity = admissionEndpoint->toString(QUrl::FullyEncoded),
    };
    const QUuid accountGeneration = m_host.agentAccountGeneration();

    if (!m_host.hasAdmissionImplementation())
        return;

    const Self self(this);
    RuntimeAdmissionLifecycle::PrepareSession prepareSession
        = [self, session, accountGeneration, url = *url](CancellationToken cancellation) {
              return runSessionPreparation(self, session, accountGeneration, url, std::move(cancellation));
          };
    RuntimeAdmissionLifecycle& lifecycle = m_host.runtimeAdmissionLifecycle();
    m_begunRecordings.append(session.id);
    if (m_begunRecordings.size() > kRememberedBegunRecordings)
        m_begunRecordings.removeFirst();
    if (inlineAdmission) {
        // The request carries the session itself: nothing per recording to prepare.
        (void)lifecycle.begin(binding, std::move(prepareSession));
        return;
    }
    RuntimeAdmissionLifecycle::Prepare prepare
        = [self, session](const RuntimeAdmissionBinding& offeredBinding,
              const std::optional<RuntimeAdmissionSessionCredential>& reusableSession, CancellationToken cancellation) {
              return runRecordingPreparation(self, offeredBinding, session, reusableSession, std::move(cancellation));
          };
    (void)lifecycle.begin(binding, std::move(prepareSession), std::move(prepare));
}

QCoro::Task<RuntimeAdmissionPreparer::PreparationResult> RuntimeAdmissionPreparer::prepareRuntimeAdmission(
    RuntimeAdmissionBinding binding, RecordingSession recordingSession,
    std::optional<RuntimeAdmissionSessionCredential> reusableSession, CancellationToken cancellation)
{
    return runRecordingPreparation(Self(this), std::move(binding), std::move(recordingSession),
        std::move(reusableSession), std::move(cancellation));
}

QCoro::Task<RuntimeAdmissionPreparer::SessionResult> RuntimeAdmissionPreparer::prepareRuntimeAdmissionSession(
    RecordingSession recordingSession, QUuid accountGeneration, QUrl functionURL, CancellationToken cancellation)
{
    return runSessionPreparation(
        Self(this), std::move(recordingSession), accountGeneration, std::move(functionURL), std::move(cancellation));
}

std::optional<QUrl> RuntimeAdmissionPreparer::functionURL(RuntimeAdmissionEndpointScope scope) const
{
    const auto& source = scope == RuntimeAdmissionEndpointScope::crossLanguageAudioV2
        ? m_functionURLs.crossLanguageAudioV2
        : m_functionURLs.expressionPolishAudioV2;
    const QString text = source ? source() : QString();
    const QUrl url(text, QUrl::StrictMode);
    if (text.isEmpty() || !url.isValid())
        return std::nullopt;
    return url;
}

QCoro::Task<RuntimeAdmissionPreparer::SessionResult> RuntimeAdmissionPreparer::runSessionPreparation(
    Self self, RecordingSession recordingSession, QUuid accountGeneration, QUrl functionURL, CancellationToken cancel)
{
    if (!self)
        co_return Unexpected { Error::cancelled() };
    const RecordingIDTokenResult token = co_await self->m_host.recordingFirebaseIDTokenResult(recordingSession);
    if (!self)
        co_return Unexpected { Error::cancelled() };
    if (!token)
        co_return Unexpected { Error::idToken(token.error()) };
    if (cancel.isCancelled() || self->m_host.agentAccountGeneration() != accountGeneration)
        co_return Unexpected { Error::cancelled() };

    const std::shared_ptr<VoicePreparationDiagnostics> diagnostics
        = self->m_host.recordingPreparationDiagnostics(recordingSession.id);
    const double start = diagnostics ? diagnostics->uptime() : 0;
    QCoro::Task<SessionResult> preparation = self->m_host.agentRuntimeAdmission().prepareSession(
        functionURL, token->token, self->m_host.sharedNetworkSession());
    SessionResult result = co_await preparation;
    if (!result && result.error().isServer(401, QStringLiteral("unauthorized")) && self) {
        // The backend no longer takes this account's token, as after a restart against a
        // backend that never knew the stored session. The recovery is the refused refresh's:
        // the refusal goes to the token front, whose forced refresh either brings a token the
        // backend may take, or is refused by the identity service, which ends the stored
        // session so that the next request signs in again. One refresh per preparation: a
        // fresh token refused as well is the answer.
        auto refreshing = self->m_host.refreshRejectedFirebaseIDToken(token->token);
        const HubIDTokenFront::TokenResult fresh = co_await std::move(refreshing);
        if (!self)
            co_return Unexpected { Error::cancelled() };
        if (fresh && fresh.value() != token->token && !cancel.isCancelled()
            && self->m_host.agentAccountGeneration() == accountGeneration) {
            QCoro::Task<SessionResult> again = self->m_host.agentRuntimeAdmission().prepareSession(
                functionURL, fresh.value(), self->m_host.sharedNetworkSession());
            result = co_await std::move(again);
        }
    }
    if (diagnostics)
        diagnostics->recordRuntimePreparationWait(start);
    co_return result;
}

QCoro::Task<RuntimeAdmissionPreparer::PreparationResult> RuntimeAdmissionPreparer::runRecordingPreparation(Self self,
    RuntimeAdmissionBinding binding, RecordingSession recordingSession,
    std::optional<RuntimeAdmissionSessionCredential> reusableSession, CancellationToken cancel)
{
    if (!self)
        co_return Unexpected { Error::cancelled() };
    const QUuid accountGeneration = self->m_host.agentAccountGeneration();
    const QUuid identityGeneration = self->m_host.agentRuntimeAdmission().identityGeneration();
    const std::optional<QUrl> functionURL = self->functionURL(binding.endpointScope);
    if (!functionURL)
        co_return Unexpected { Error::invalidEndpoint() };

    const RecordingIDTokenResult token = co_await self->m_host.recordingFirebaseIDTokenResult(recordingSession);
    if (!self)
        co_return Unexpected { Error::cancelled() };
    if (!token)
        co_return Unexpected { Error::idToken(token.error()) };
    if (cancel.isCancelled())
        co_return Unexpected { Error::cancelled() };

    // Superseded while the token was on its way: another account period, broker identity,
    // account or installation.
    Host& host = self->m_host;
    AgentRuntimeAdmission& broker = host.agentRuntimeAdmission();
    const std::optional<QString> dataNamespace = host.firebaseDataNamespace();
    if (host.agentAccountGeneration() != accountGeneration || broker.identityGeneration() != identityGeneration
        || !dataNamespace || *dataNamespace != binding.accountNamespace
        || host.installationIdentifier() != binding.installationID)
        co_return Unexpected { Error::cancelled() };

    const AgentRuntimeAdmission::ContextResult context = broker.capture(*functionURL, token->token, cancel);
    if (!context)
        co_return Unexpected { context.error() };
    const RuntimeAdmissionSessionBinding& bound = context->binding;
    if (bound.accountNamespace != binding.accountNamespace || bound.installationID != binding.installationID
        || bound.admissionEndpointIdentity != binding.admissionEndpointIdentity)
        co_return Unexpected { Error::cancelled() };

    const std::shared_ptr<VoicePreparationDiagnostics> diagnostics
        = host.recordingPreparationDiagnostics(recordingSession.id);
    const double start = diagnostics ? diagnostics->uptime() : 0;
    auto obtaining = obtainPermitOrAuthority(
        self, context.value(), std::move(binding), std::move(reusableSession), token->token, *functionURL);
    PreparationResult result = co_await std::move(obtaining);
    if (diagnostics)
        diagnostics->recordRuntimePreparationWait(start);
    co_return result;
}

QCoro::Task<RuntimeAdmissionPreparer::PreparationResult> RuntimeAdmissionPreparer::obtainPermitOrAuthority(Self self,
    AgentRuntimeAdmission::Context context, RuntimeAdmissionBinding binding,
    std::optional<RuntimeAdmissionSessionCredential> reusableSession, QString idToken, QUrl functionURL)
{
    const QUrl admissionEndpoint(binding.admissionEndpointIdentity, QUrl::StrictMode);
    if (!binding.admissionEndpointIdentity.isEmpty() && admissionEndpoint.isValid()
        && self->m_host.agentRuntimeAdmission().taskAuthoritySupports(admissionEndpoint)) {
        auto preparing = self->m_host.agentRuntimeAdmission().prepareAuthority(
            context, idToken, self->m_host.sharedNetworkSession(), nullptr, false, {}, std::nullopt, false);
        const AgentRuntimeAdmission::AuthorityResult authority = co_await std::move(preparing);
        if (!authority)
            co_return Unexpected { authority.error() };
        // The task authority admits the request: the recording needs no permit.
        if (authority->has_value())
            co_return std::optional<RuntimeAdmissionPreparation> {};
        if (!self)
            co_return Unexpected { Error::cancelled() };
    }

    // The backend may refuse the offered session; only that session is retired, and only
    // while the preparer (and so the hub and its broker) still exists.
    auto retireRejectedSession = [weak = self, reusableSession, context](RuntimeAdmissionSessionRejection rejection) {
        if (weak)
            weak->m_host.agentRuntimeAdmission().retire(reusableSession, context, rejection);
    };
    // The service takes the version by reference and may read it after it suspends: it
    // must outlive the statement that starts the task.
    const std::optional<QString> clientVersion = venkalBackendRequestVersion();
    auto preparing = self->m_host.firebaseRuntimeAdmissionService().prepare(
        functionURL, binding, reusableSession, idToken, clientVersion, std::move(retireRejectedSession));
    const FirebaseRuntimeAdmissionService::PreparationResult reply = co_await std::move(preparing);
    if (!reply)
        co_return Unexpected { reply.error() };
    co_return std::optional<RuntimeAdmissionPreparation>(reply.value());
}

} // namespace venkal

#include "moc_runtime_admission_preparer.cpp"
