#include "voice-lab/workspace/hub_benchmark_lab_host.h"

#include "app/hub/app_state.h"
#include "app/hub/hub_analytics_trackers.h"
#include "app/hub/hub_recording_state.h"
#include "app/settings/settings_model.h"
#include "voice-lab/benchmark/benchmark_run_flow.h"
#include "voice-lab/capture/voice_lab_capture_controller.h"

namespace venkal {

namespace {

class HubBenchmarkLabHost final : public BenchmarkLabHost {
public:
    HubBenchmarkLabHost(AppState& hub, BenchmarkRunFlow& run, std::function<std::unique_ptr<VoiceLabCaptureController>()> makeController)
        : m_hub(hub)
        , m_run(run)
        , m_makeController(std::move(makeController))
    {
    }

    InterfaceLanguage language() const override { return m_hub.settingsModel().value().interfaceLanguage; }
    bool isRecording() const override { return m_hub.isRecording(); }
    bool isBusy() const override { return m_hub.recording().isBusy(); }
    bool isBenchmarkRecording() const override { return m_hub.recording().isBenchmarkRecording(); }
    FirebaseCloudSTTProviderOverride providerOverride() const override { return m_hub.recording().debugCloudSTTProviderOverride(); }
    void setProviderOverride(FirebaseCloudSTTProviderOverride value) override { m_hub.recording().setDebugCloudSTTProviderOverride(value); }
    QCoro::Task<bool> startBenchmarkRecording() override { return m_run.startBenchmarkRecording(); }
    void cancelBenchmarkRecording() override { m_run.cancelBenchmarkRecording(); }
    QCoro::Task<BenchmarkLiveRun> stopBenchmarkRecordingAndRun(BenchmarkLiveSample sample, BenchmarkTranscriptionSource source,
        BenchmarkSpeechModelProfile speechModel, BenchmarkRewriteModelProfile rewriteModel,
        FirebaseCloudSTTProviderOverride providerOverride) override
    {
        return m_run.stopBenchmarkRecordingAndRun(std::move(sample), source, std::move(speechModel), std::move(rewriteModel), providerOverride);
    }
    void trackBenchmarkResultReviewed(const BenchmarkLiveRun& run, bool hasHistory) override
    {
        m_hub.analyticsTrackers().trackBenchmarkResultReviewed({ run.sample.id, run.totalDurationSeconds, run.errorMessage }, hasHistory);
    }
    std::unique_ptr<VoiceLabCaptureController> makeCaptureController() override { return m_makeController(); }
    void observe(QObject* context, std::function<void()> changed) override
    {
        HubRecordingState* recording = &m_hub.recording();
        QObject::connect(&m_hub, &AppState::isRecordingChanged, context, changed);
        QObject::connect(recording, &HubRecordingState::isBusyChanged, context, changed);
        QObject::connect(recording, &HubRecordingState::isBenchmarkRecordingChanged, context, changed);
        QObject::connect(recording, &HubRecordingState::debugCloudSTTProviderOverrideChanged, context, changed);
        QObject::connect(&m_hub.settingsModel(), &SettingsModel::valueChanged, context, changed);
    }

private:
    AppState& m_hub;
    BenchmarkRunFlow& m_run;
    std::function<std::unique_ptr<VoiceLabCaptureController>()> m_makeController;
};

} // namespace

std::shared_ptr<BenchmarkLabHost> makeHubBenchmarkLabHost(AppState& hub, BenchmarkRunFlow& run,
    std::function<std::unique_ptr<VoiceLabCaptureController>()> makeCaptureController)
{
    return std::make_shared<HubBenchmarkLabHost>(hub, run, std::move(makeCaptureController));
}

} // namespace venkal
