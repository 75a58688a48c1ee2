#include "voice-lab/benchmark/benchmark_run_flow.h"

#include "app/hub/app_state.h"
#include "app/hub/hub_analytics_trackers.h"
#include "app/hub/hub_panel_state.h"
#include "app/hub/hub_recording_state.h"
#include "app/hub/hub_services.h"
#include "app/hub/venkal_runtime_features.h"
#include "app/settings/settings_model.h"
#include "app/shell/runtime_status_model.h"
#include "audio/analysis/audio_boundary_trimmer.h"
#include "audio/recording/audio_recorder.h"
#include "dictation/routes/app_state_routes.h"
#include "dictation/routes/audio_quality_estimate_task.h"
#include "dictation/routes/dictation_routes_host.h"
#include "learning/card-views/learning_card_speech.h"

namespace venkal {

namespace {

class HubBenchmarkRunHost final : public BenchmarkRunHost {
public:
    HubBenchmarkRunHost(AppState& hub, std::function<QCoro::Task<AudioInputDeviceSelection>()> inputDeviceSelection)
        : m_hub(hub)
        , m_routes(makeHubDictationRoutesHost(hub))
        , m_inputDeviceSelection(std::move(inputDeviceSelection))
    {
    }

    bool internalTestBuild() const override { return VenkalRuntimeFeatures::showsInternalTestUI(); }
    bool internalTestMode() const override { return VenkalRuntimeFeatures::internalTestMode(); }
    bool mainPipelineBusy() const override
    {
        const HubRecordingState& recording = m_hub.recording();
        RecordingControlHubService* control = m_hub.services().recordingControl.get();
        AudioRecorder* recorder = control ? control->recorder() : nullptr;
        return m_hub.isRecording() || recording.recordingStartupID()
            || (recorder && recorder->lifecycleState() != AudioRecorder::LifecycleState::idle) || recording.isBusy();
    }
    AudioRecorder* benchmarkRecorder() override
    {
        RecordingControlHubService* control = m_hub.services().recordingControl.get();
        return control ? control->benchmarkRecorder() : nullptr;
    }
    HubRecordingState& recording() override { return m_hub.recording(); }
    std::optional<QString> dataNamespace() const override { return m_hub.firebaseDataNamespace(); }
    InterfaceLanguage language() const override { return m_hub.settingsModel().value().interfaceLanguage; }
    void setStatusMessage(const QString& message) override { m_hub.runtimeStatus().setStatusMessage(message); }
    void quietOtherVoices() override
    {
        LearningCardSpeech::shared().stop();
        m_hub.panels().cancelSmartReplyIntent();
    }
    QCoro::Task<AudioInputDeviceSelection> inputDeviceSelection() override
    {
        if (!m_inputDeviceSelection)
            co_return AudioInputDeviceSelection {};
        co_return co_await m_inputDeviceSelection();
    }
    QCoro::Task<AudioBoundaryTrimResult> prepareRecording(QString filePath) override
    {
        return AudioBoundaryTrimmer::prepareInBackground(std::move(filePath));
    }
    QCoro::Task<std::optional<FirebaseExpressionPolishAudioQualityEstimate>> audioQualityEstimate(QString filePath) override
    {
        return expressionPolishAudioQualityEstimate(filePath);
    }
    QCoro::Task<Result<QString, VoiceRouteError>> currentIDToken() override { return m_routes->currentIDToken(); }
    QStringList protectedTerms(ExpressionInputLanguage preferredInputLanguage, int limit) override
    {
        return m_routes->expressionPolishV2ProtectedTerms(preferredInputLanguage, limit);
    }
    QList<PersonalDictionaryEntry> personalDictionaryEntries() const override { return m_routes->personalDictionaryEntries(); }
    AgentRuntimeAdmission* agentRuntimeAdmission() override { return m_routes->agentRuntimeAdmission(); }
    QCoro::Task<FirebaseExpressionPolishV2Service::PolishResult> polishAudio(FirebaseExpressionPolishV2Request request) override
    {
        return m_routes->polishAudio(std::move(request));
    }
    QString protectLeadingRewriteTermsIfNeeded(const QString& text, const QString& transcript) const override
    {
        return m_routes->protectLeadingRewriteTermsIfNeeded(text, transcript, std::nullopt);
    }
    QString localizedErrorMessage(const CaughtError& error) override { return m_hub.localizedErrorMessage(error); }
    void logEvent(const QString& name, const QVariantMap& parameters) override
    {
        if (DiagnosticsHubService* diagnostics = m_hub.services().diagnostics.get())
            diagnostics->logEvent(name, parameters);
    }
    void trackBenchmarkCompleted(const AnalyticsBenchmarkRunFacts& run) override
    {
        m_hub.analyticsTrackers().trackBenchmarkCompleted(run);
    }
    QDateTime now() const override { return QDateTime::currentDateTimeUtc(); }

private:
    AppState& m_hub;
    std::unique_ptr<DictationRoutesHost> m_routes;
    std::function<QCoro::Task<AudioInputDeviceSelection>()> m_inputDeviceSelection;
};

} // namespace

std::unique_ptr<BenchmarkRunHost> makeHubBenchmarkRunHost(
    AppState& hub, std::function<QCoro::Task<AudioInputDeviceSelection>()> inputDeviceSelection)
{
    return std::make_unique<HubBenchmarkRunHost>(hub, std::move(inputDeviceSelection));
}

} // namespace venkal
