// The hub's side of a recording's runtime admission: the preparer reads the workspace, the
// account, the installation and the recording's token preparation through the hub.

#include "app/hub/app_state.h"

#include "account/signin/installation_identity_store.h"
#include "app/account/hub_account_state.h"
#include "app/account/hub_id_token_front.h"
#include "app/hub/hub_recording_state.h"
#include "app/hub/hub_user_data_state.h"
#include "app/account/runtime_admission_preparer.h"

#include <QNetworkAccessManager>

namespace venkal {

class AppState::AdmissionPreparerHost final : public RuntimeAdmissionPreparer::Host {
public:
    explicit AdmissionPreparerHost(AppState& hub)
        : m_hub(hub)
    {
    }

    std::optional<ExpressionAgent> expressionAgent(const std::optional<QUuid>& id) const override
    {
        return m_hub.expressionAgent(id);
    }
    std::optional<QString> firebaseDataNamespace() const override { return m_hub.firebaseDataNamespace(); }
    QString installationIdentifier() override { return m_hub.installationIdentityStore().installationIdentifier(); }
    QUuid agentAccountGeneration() const override { return m_hub.account().agentAccountGeneration(); }
    bool hasAdmissionImplementation() const override
    {
        return m_hub.m_services.admission && m_hub.account().hasAdmissionImplementation();
    }
    AgentRuntimeAdmission& agentRuntimeAdmission() override { return m_hub.account().agentRuntimeAdmission(); }
    RuntimeAdmissionLifecycle& runtimeAdmissionLifecycle() override
    {
        return m_hub.account().runtimeAdmissionLifecycle();
    }
    FirebaseRuntimeAdmissionService& firebaseRuntimeAdmissionService() override
    {
        return m_hub.m_services.admission->firebaseRuntimeAdmissionService();
    }
    QNetworkAccessManager* sharedNetworkSession() override { return m_hub.sharedNetworkSession(); }
    QCoro::Task<RuntimeAdmissionPreparer::RecordingIDTokenResult> recordingFirebaseIDTokenResult(
        const RecordingSession& session) override
    {
        return m_hub.idTokenFront().recordingFirebaseIDTokenResult(session);
    }
    QCoro::Task<HubIDTokenFront::TokenResult> refreshRejectedFirebaseIDToken(QString rejected) override
    {
        return m_hub.idTokenFront().refreshRejectedFirebaseIDToken(std::move(rejected));
    }
    std::shared_ptr<VoicePreparationDiagnostics> recordingPreparationDiagnostics(const QUuid& recordingID) const override
    {
        const auto& preparations = m_hub.recording().recordingIDTokenTasks();
        const auto found = preparations.constFind(recordingID);
        return found == preparations.constEnd() ? nullptr : found->diagnostics;
    }

private:
    AppState& m_hub;
};

void AppState::AdmissionPreparerHostDeleter::operator()(AdmissionPreparerHost* host) const
{
    delete host;
}

void AppState::makeAdmissionPreparer()
{
    m_admissionPreparerHost.reset(new AdmissionPreparerHost(*this));
    RuntimeAdmissionPreparer::FunctionURLs functionURLs = RuntimeAdmissionPreparer::FunctionURLs::catalogue();
    if (const auto& address = m_environment.admissionFunctionURL) {
        functionURLs.expressionPolishAudioV2
            = [address] { return address(RuntimeAdmissionEndpointScope::expressionPolishAudioV2); };
        functionURLs.crossLanguageAudioV2
            = [address] { return address(RuntimeAdmissionEndpointScope::crossLanguageAudioV2); };
    }
    m_admissionPreparer
        = std::make_unique<RuntimeAdmissionPreparer>(*m_admissionPreparerHost, std::move(functionURLs));
}

std::optional<ExpressionAgent> AppState::expressionAgent(const std::optional<QUuid>& id) const
{
    if (!id)
        return std::nullopt;
    for (const ExpressionAgent& agent : m_userData->workspace().agents) {
        if (agent.id == *id)
            return agent;
    }
    return std::nullopt;
}

QNetworkAccessManager* AppState::sharedNetworkSession()
{
    if (!m_networkSession)
        m_networkSession = std::make_unique<QNetworkAccessManager>();
    return m_networkSession.get();
}

void AppState::beginRuntimeAdmissionPreparation(const RecordingSession& session)
{
    m_admissionPreparer->beginRuntimeAdmissionPreparation(session);
}

bool AppState::usesInlineDictationAdmission(const RecordingSession& session) const
{
    return m_admissionPreparer->usesInlineDictationAdmission(session);
}

} // namespace venkal
