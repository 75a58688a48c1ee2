// The hub's side of the dictation routes: what the routes read of the workspace, the history,
// the dictionary, the token front, the admission broker and lifecycle, and where their
// decisions go.

#include "dictation/routes/app_state_routes.h"

#include "app/hub/app_state.h"

#include "account/admission/broker/admission_clock.h"
#include "account/backend/exchange/backend_request_address.h"
#include "app/account/hub_account_state.h"
#include "app/account/hub_id_token_front.h"
#include "app/account/runtime_admission_preparer.h"
#include "app/analytics/analytics_service.h"
#include "app/assistants/agents/built_in_expression_agent_kind.h"
#include "app/assistants/text/custom_voice_translation.h"
#include "app/assistants/workspace/expression_input_preferences.h"
#include "app/assistants/official/professional_assistant_availability.h"
#include "app/hub/hub_live_preview.h"
#include "app/hub/hub_recording_state.h"
#include "app/hub/hub_user_data_state.h"
#include "app/hub/venkal_runtime_features.h"
#include "dictation/routes/recording_request_context.h"
#include "app/settings/builtin_model_secrets.h"
#include "app/settings/settings_model.h"
#include "app/shell/runtime_status_model.h"
#include "app/storage/raw_value_enum.h"
#include "diagnostics/voice_asr_route_diagnostics_store.h"
#include "dictation/polish/request/expression_polish_context_policy.h"
#include "dictation/polish/request/personal_terms_selected_event.h"
#include "dictation/polish/response/speech_route_records.h"
#include "dictation/routes/captured_audio_routes.h"
#include "dictation/routes/dictation_route_tables.h"
#include "dictation/routes/dictation_routes_host.h"
#include "dictation/routes/smart_text_clients.h"

#include <QJsonObject>
#include <QLocale>
#include <QSet>

namespace venkal {

namespace {

std::optional<QString> hubRoutesNonEmpty(const QString& text)
{
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

// The values of the added official item's saved parameters, by name; empty when the item is
// not added (or its stored record cannot be read). Parameters that are neither text nor a
// switch are dropped as unreadable; a switch cannot be sent as a text parameter.
Result<QJsonObject, VoiceRouteError> hubRoutesOfficialParameters(const DiscoverState& discover, const QString& officialID)
{
    const AddedOfficialItem* item = discover.addedItem(officialID);
    if (!item)
        return QJsonObject();
    QJsonObject values;
    for (auto it = item->parameters.cbegin(); it != item->parameters.cend(); ++it) {
        const auto* text = std::get_if<QString>(&*it);
        if (!text)
            return Unexpected { VoiceRouteError::officialParameters(
                QStringLiteral("The saved value of \"%1\" is not a text.").arg(it.key())) };
        values.insert(it.key(), *text);
    }
    return values;
}

class HubDictationRoutesHost final : public DictationRoutesHost {
public:
    explicit HubDictationRoutesHost(AppState& hub) : m_hub(hub) { }

    std::optional<ExpressionAgent> agentRecord(const QUuid& id) const { return m_hub.expressionAgent(id); }

    std::optional<RouteAgentFacts> expressionAgent(const QUuid& id) const override
    {
        const auto agent = agentRecord(id);
        if (!agent)
            return std::nullopt;
        RouteAgentFacts facts;
        facts.id = agent->id;
        facts.name = agent->name;
        facts.mode = agent->mode;
        facts.origin = agent->origin;
        facts.isBuiltIn = agent->isBuiltIn;
        facts.inputLanguage = agent->inputLanguage;
        facts.translationTargetLanguage = agent->translationTargetLanguage;
        facts.translateStyle = agent->translateStyle;
        facts.replyStyle = agent->replyStyle;
        // The catalog agent it runs as; the template it was made from is another field.
        facts.officialAgentID = ProfessionalAssistantAvailability::officialAgentID(*agent);
        return facts;
    }
    std::optional<TranslationTargetLanguage> preferredAgentOutputLanguage() const override
    {
        return outputLanguageOf(workspaceInputLanguage());
    }
    TranslationTargetLanguage workspaceTranslationTargetLanguage() const override
    {
        return m_hub.userData().workspace().inputPreferences.translationTargetLanguage;
    }
    TranslationTargetLanguage crossLanguageTargetLanguage(const RouteAgentFacts& agent) const override
    {
        return agent.translationTargetLanguage.value_or(workspaceTranslationTargetLanguage());
    }
    InterfaceLanguage interfaceLanguage() const override { return m_hub.settingsModel().value().interfaceLanguage; }
    QString processingStatusMessage(const VoiceCaptureOperation&, const std::optional<QUuid>&) const override
    {
        return localizedText(QStringLiteral("Processing…"), QStringLiteral("处理中…"));
    }
    void setStatusMessage(const QString& message) override { m_hub.runtimeStatus().setStatusMessage(message); }
    QString localizedText(const QString& english, const QString& chinese) const override
    {
        return interfaceLanguage() == InterfaceLanguage::chinese ? chinese : english;
    }
    QCoro::Task<Result<QString, VoiceRouteError>> currentIDToken() override
    {
        auto fetching = m_hub.currentFirebaseIDToken(false);
        const auto token = co_await fetching;
        if (!token)
            co_return Unexpected(VoiceRouteError::identity(token.error()));
        co_return *token;
    }
    std::optional<VoiceRouteError> professionalAssistantAvailabilityError(const RouteAgentFacts& agent) const override
    {
        const auto record = agentRecord(agent.id);
        const auto unavailable = ProfessionalAssistantAvailability::error(agent.origin, agent.mode, agent.name,
            agent.officialAgentID,
            record ? rawValue(record->remoteSyncState) : QString());
        if (!unavailable)
            return std::nullopt;
        return unavailable->errorCase() == VoiceInputPipelineError::Case::professionalAssistantPreparing
            ? VoiceRouteError::professionalAssistantPreparing(unavailable->agentName())
            : VoiceRouteError::professionalAssistantSetupFailed(unavailable->agentName());
    }
    Result<std::optional<QJsonObject>, VoiceRouteError> officialParameters(
        const QUuid&, const std::optional<QString>& officialAgentID) override
    {
        const auto official = firebaseTrimmedNonEmpty(officialAgentID);
        if (!official)
            return std::optional<QJsonObject>();
        auto values = hubRoutesOfficialParameters(m_hub.userData().workspace().discover, *official);
        if (!values)
            return Unexpected { values.error() };
        return std::optional<QJsonObject>(*values);
    }
    QString protectLeadingRewriteTermsIfNeeded(const QString& text, const QString& transcript,
        std::optional<TranslationTargetLanguage> targetLanguage) const override
    {
        return m_hub.protectLeadingRewriteTermsIfNeeded(text, transcript, targetLanguage);
    }
    std::optional<QString> customReplyPrompt(const RouteAgentFacts& agent, int maxCharacters) const override
    {
        const auto record = agentRecord(agent.id);
        return hubRoutesNonEmpty(record ? record->customReplyPromptPayload(maxCharacters) : QString());
    }
    std::optional<QString> customTranslatePrompt(const RouteAgentFacts& agent, int maxCharacters) const override
    {
        const auto record = agentRecord(agent.id);
        return hubRoutesNonEmpty(record ? record->customTranslatePromptPayload(maxCharacters) : QString());
    }
    std::optional<QString> customVoiceTranslationPrompt(const RouteAgentFacts& agent) const override
    {
        const auto record = agentRecord(agent.id);
        return CustomVoiceTranslation::prompt(record ? *record : ExpressionAgent {});
    }
    std::shared_ptr<FirebaseSmartReplyService> smartReplyService() override { return m_hub.firebaseSmartReplyService(); }
    std::shared_ptr<FirebaseSmartTranslateService> smartTranslateService() override
    {
        return m_hub.firebaseSmartTranslateService();
    }
    std::shared_ptr<FirebaseProAssistantQueryService> proAssistantQueryService() override
    {
        return m_hub.firebaseProAssistantQueryService();
    }

    bool isInternalTestMode() const override { return VenkalRuntimeFeatures::internalTestMode(); }
    FirebaseCloudSTTProviderOverride debugCloudSTTProviderOverride() const override
    {
        return m_hub.recording().debugCloudSTTProviderOverride();
    }
    ExpressionInputLanguage workspaceInputLanguage() const override
    {
        return m_hub.userData().workspace().inputPreferences.inputLanguage;
    }
    std::optional<QString> profileContextJSON() const override
    {
        return m_hub.userData().workspace().profile.profileContextJSONString();
    }
    QString customPolishPrompt(const RouteAgentFacts& agent, int maxCharacters) const override
    {
        return customReplyPrompt(agent, maxCharacters).value_or(QString());
    }
    ExpressionPolishContextInputs contextInputs() const
    {
        const auto& workspace = m_hub.userData().workspace();
        ExpressionPolishContextInputs inputs;
        inputs.profileIdentity = workspace.profile.identity;
        inputs.contextSharingEnabled = workspace.inputPreferences.contextSharingEnabled;
        for (const auto& entry : m_hub.recentExpressions())
            inputs.history.append(ExpressionPolishHistoryItem::from(entry));
        inputs.now = now();
        return inputs;
    }
    std::optional<FirebaseExpressionPolishContext> expressionPolishV2Context(const VoiceDeliveryContext& delivery,
        const std::optional<RouteAgentFacts>&, bool requiresKnownSourceContext) override
    {
        return ExpressionPolishContextBuilder::context(delivery, requiresKnownSourceContext, contextInputs());
    }
    QStringList expressionPolishV2ProtectedTerms(ExpressionInputLanguage preferredInputLanguage, int limit) override
    {
        RecordingRequestContext::ProtectedTermSources sources;
        sources.entries = m_hub.userData().personalDictionaryEntries();
        sources.now = [this] { return now(); };
        sources.applyingUsage = [this](const QList<PersonalDictionaryEntry>& entries) {
            return m_hub.applyingDictionaryUsage(entries);
        };
        sources.select = [this](const QList<PersonalDictionaryEntry>& entries, const PersonalTermSelectionContext& context,
                             int limit) { return m_hub.selectPersonalTerms(entries, context, limit); };
        sources.logSelected = [this, entries = sources.entries](
                                  const QStringList& terms, ExpressionInputLanguage language, const QDateTime& at) {
            PersonalTermsSelectedEvent::logUndated(m_hub.analytics(), terms, entries, language, at);
        };
        return RecordingRequestContext::expressionPolishV2ProtectedTerms(
            sources, preferredInputLanguage, std::nullopt, limit);
    }
    QList<PersonalDictionaryEntry> personalDictionaryEntries() const override
    {
        return m_hub.userData().personalDictionaryEntries();
    }
    bool usesInlineDictationAdmission(const RecordingSession& session) const override
    {
        return m_hub.usesInlineDictationAdmission(session);
    }
    std::shared_ptr<VoicePreparationDiagnostics> recordingPreparationDiagnostics(const QUuid& recordingID) override
    {
        const auto& preparations = m_hub.recording().recordingIDTokenTasks();
        const auto found = preparations.constFind(recordingID);
        return found == preparations.constEnd() ? nullptr : found->diagnostics;
    }
    QCoro::Task<Result<RecordingToken, VoiceRouteError>> recordingIDToken(
        const RecordingSession& session, CancellationToken cancellation) override
    {
        auto fetching = m_hub.idTokenFront().recordingFirebaseIDTokenResult(session, cancellation);
        const auto token = co_await fetching;
        if (!token)
            co_return Unexpected(VoiceRouteError::identity(token.error()));
        co_return RecordingToken { token->token, token->uptime };
    }
    QCoro::Task<Result<QString, VoiceRouteError>> refreshRejectedIDToken(QString rejected) override
    {
        auto refreshing = m_hub.idTokenFront().refreshRejectedFirebaseIDToken(std::move(rejected));
        const auto token = co_await refreshing;
        if (!token)
            co_return Unexpected(VoiceRouteError::identity(token.error()));
        co_return *token;
    }
    QUuid agentAccountGeneration() const override { return m_hub.account().agentAccountGeneration(); }
    AgentRuntimeAdmission* agentRuntimeAdmission() override
    {
        return m_hub.account().hasAdmissionImplementation() ? &m_hub.account().agentRuntimeAdmission() : nullptr;
    }
    RuntimeAdmissionLifecycle* runtimeAdmissionLifecycle(const QUuid& recordingID) override
    {
        if (!m_hub.account().hasAdmissionImplementation()
            || !m_hub.runtimeAdmissionPreparer().runtimeAdmissionBegun(recordingID))
            return nullptr;
        return &m_hub.account().runtimeAdmissionLifecycle();
    }
    std::shared_ptr<AdmissionClock> admissionClock() const override { return AdmissionClock::system(); }
    QString expressionPolishAudioV2URL() const override
    {
        const auto service = m_hub.firebaseExpressionPolishV2Service();
        return service ? service->endpointText() : QString();
    }
    QCoro::Task<FirebaseExpressionPolishV2Service::PolishResult> polishAudio(
        FirebaseExpressionPolishV2Request request) override
    {
        const auto service = m_hub.firebaseExpressionPolishV2Service();
        if (!service)
            co_return Unexpected(FirebaseExpressionPolishFailure::serviceError(
                FirebaseBuiltinAgentServiceError::missingURL(FirebaseBuiltinAgentServiceKind::expressionPolish)));
        auto polishing = service->polishAudio(std::move(request));
        co_return co_await polishing;
    }
    std::optional<VoiceProcessingCancellationSource> cancellationSource(const QUuid& recordingID) const override
    {
        RecordingControlHubService* control = m_hub.services().recordingControl.get();
        return control ? control->voiceProcessingCancellationSource(recordingID) : std::nullopt;
    }
    void publishRouteDecision(const VoiceASRRouteDecision& decision) override
    {
        SpeechRouteRecords::publish(
            decision, &m_hub.analytics(), isInternalTestMode(), &m_hub.voiceASRRouteDiagnosticsStore());
    }
    bool localLivePreviewEnabled() const override
    {
        return VenkalRuntimeFeatures::boolOverride(
            QStringLiteral("VenkalLocalLivePreview"), QStringLiteral("VENKAL_LOCAL_LIVE_PREVIEW"), true);
    }
    void rememberLivePreviewLanguage(const QString& language) override
    {
        HubLivePreview::rememberDetectedLanguage(m_hub, language);
    }
    QDateTime now() const override { return QDateTime::currentDateTimeUtc(); }

    bool reserveRouteDecision(const QUuid& recordingID) override
    {
        bool reserved = false;
        m_hub.recording().modifyRecordedBuiltinAgentASRRouteAt([&](QHash<QUuid, QDateTime>& reservations) {
            reserved = SpeechRouteRecords::reserve(reservations, recordingID, now());
        });
        return reserved;
    }
    QCoro::Task<ExpressionPolishAudioService::AudioResult> expressionPolishAudio(
        ExpressionPolishAudioRequest request) override
    {
        const auto service = m_hub.expressionPolishAudioService();
        if (!service)
            co_return Unexpected(ExpressionPolishAudioFailure {
                ExpressionPolishAudioServiceError::of(ExpressionPolishAudioServiceError::Case::missingURL), std::nullopt });
        auto transcribing = service->polishAudio(std::move(request));
        co_return co_await transcribing;
    }
    std::shared_ptr<FirebaseCrossLanguageAudioService> crossLanguageAudioService() override
    {
        return m_hub.firebaseCrossLanguageAudioService();
    }
    std::optional<FirebaseCrossLanguageContext> crossLanguageContext(const VoiceDeliveryContext& delivery) override
    {
        const auto inputs = contextInputs();
        return venkal::crossLanguageContext(
            delivery, CrossLanguageContextInputs { inputs.contextSharingEnabled, inputs.profileIdentity, inputs.history,
                          inputs.now });
    }
    std::optional<FirebaseCrossLanguageUserProfile> crossLanguageUserProfile() override
    {
        const ExpressionInputLanguage language = workspaceInputLanguage();
        const QString code = language == ExpressionInputLanguage::automatic ? QString() : rawValue(language);
        return venkal::crossLanguageUserProfile(code,
            ExpressionPolishContextBuilder::regionVariant(language, QLocale::system().name(), interfaceLanguage()),
            expressionPolishV2ProtectedTerms(language, 20));
    }

    // Without the learning feature no card is asked for: the hub then finds no request eligible.
    TranslationLearningCards* translationLearningCards() override { return &m_hub.translationLearningCards(); }

private:
    AppState& m_hub;
};

} // namespace

std::unique_ptr<DictationRoutesHost> makeHubDictationRoutesHost(AppState& hub)
{
    return std::make_unique<HubDictationRoutesHost>(hub);
}

std::optional<TranslationTargetLanguage> resolvedOutputLanguage(AppState& hub, const QUuid& agentID)
{
    const HubDictationRoutesHost host(hub);
    const std::optional<RouteAgentFacts> agent = host.expressionAgent(agentID);
    if (!agent)
        return host.preferredAgentOutputLanguage();
    return resolvedAgentOutputLanguage(*agent, host.preferredAgentOutputLanguage(),
        host.workspaceTranslationTargetLanguage(), host.crossLanguageTargetLanguage(*agent));
}

VoiceASRRouteDiagnosticsStore& AppState::voiceASRRouteDiagnosticsStore()
{
    if (!m_voiceASRRouteDiagnosticsStore)
        m_voiceASRRouteDiagnosticsStore = std::make_shared<VoiceASRRouteDiagnosticsStore>();
    return *m_voiceASRRouteDiagnosticsStore;
}

QCoro::Task<Result<ProcessedCapturedAudioResult, VoiceRouteError>> processCapturedAudio(
    AppState& hub, CapturedAudioInput input)
{
    // The host lives in this frame, for as long as the route runs.
    HubDictationRoutesHost host(hub);
    CapturedAudioRoutes routes(host);
    auto routing = routes.processCapturedAudio(std::move(input));
    co_return co_await routing;
}

} // namespace venkal
