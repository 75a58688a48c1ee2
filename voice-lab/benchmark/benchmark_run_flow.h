#pragma once

#include "account/backend/speech/firebase_cloud_stt_provider_override.h"
#include "app/errors/caught_error.h"
#include "app/learning/personal_dictionary_entry.h"
#include "app/localization/interface_language.h"
#include "audio/analysis/audio_boundary_trim_result.h"
#include "audio/devices/audio_input_device_selection.h"
#include "dictation/polish/firebase_expression_polish_v2_service.h"
#include "dictation/routes/voice_route_error.h"
#include "voice-lab/benchmark/benchmark_live_run.h"

#include <QDateTime>
#include <QObject>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace venkal {

class AppState;
class AudioRecorder;
class HubRecordingState;
struct AnalyticsBenchmarkRunFacts;

// What the single-run benchmark reads and uses of the application. The hub implements it
// (makeHubBenchmarkRunHost); tests script it.
class BenchmarkRunHost {
public:
    virtual ~BenchmarkRunHost() = default;

    // Internal test mode with the test-UI switch.
    virtual bool internalTestBuild() const = 0;
    virtual bool internalTestMode() const = 0;
    // The dictation pipeline records, is starting to, its recorder is not idle, or it is busy.
    virtual bool mainPipelineBusy() const = 0;
    // The benchmark's own recorder; none while the hub has none.
    virtual AudioRecorder* benchmarkRecorder() = 0;
    // `isBenchmarkRecording`, `benchmarkStartupID` and `audioAccountGeneration`.
    virtual HubRecordingState& recording() = 0;
    virtual std::optional<QString> dataNamespace() const = 0;
    virtual InterfaceLanguage language() const = 0;
    virtual void setStatusMessage(const QString& message) = 0;
    // Stops a learning card's read-aloud and ends a pending reply-intent step.
    virtual void quietOtherVoices() = 0;
    virtual QCoro::Task<AudioInputDeviceSelection> inputDeviceSelection() = 0;
    virtual QCoro::Task<AudioBoundaryTrimResult> prepareRecording(QString filePath) = 0;
    virtual QCoro::Task<std::optional<FirebaseExpressionPolishAudioQualityEstimate>> audioQualityEstimate(QString filePath) = 0;
    virtual QCoro::Task<Result<QString, VoiceRouteError>> currentIDToken() = 0;
    virtual QStringList protectedTerms(ExpressionInputLanguage preferredInputLanguage, int limit) = 0;
    virtual QList<PersonalDictionaryEntry> personalDictionaryEntries() const = 0;
    virtual AgentRuntimeAdmission* agentRuntimeAdmission() = 0;
    virtual QCoro::Task<FirebaseExpressionPolishV2Service::PolishResult> polishAudio(FirebaseExpressionPolishV2Request request) = 0;
    virtual QString protectLeadingRewriteTermsIfNeeded(const QString& text, const QString& transcript) const = 0;
    // The user's message of an error; an unsupported version also raises the update overlay.
    virtual QString localizedErrorMessage(const CaughtError& error) = 0;
    virtual void logEvent(const QString& name, const QVariantMap& parameters) = 0;
    virtual void trackBenchmarkCompleted(const AnalyticsBenchmarkRunFacts& run) = 0;
    virtual QDateTime now() const = 0;
};

// The hub's host: its recording state and benchmark recorder, its status line, analytics and
// error texts, and the dictation routes' token, terms and polish client.
std::unique_ptr<BenchmarkRunHost> makeHubBenchmarkRunHost(AppState& hub,
    std::function<QCoro::Task<AudioInputDeviceSelection>()> inputDeviceSelection);

// The single-run benchmark: a recording of its own, stopped and sent once through the
// dictation audio request, scored against the sample and returned as one run record. It
// inserts nothing anywhere. GUI thread; staleness is decided by the start's identity and the
// account's namespace while starting, by the namespace and the audio account generation while
// stopping.
class BenchmarkRunFlow final : public QObject {
    Q_OBJECT
public:
    explicit BenchmarkRunFlow(std::unique_ptr<BenchmarkRunHost> host, QObject* parent = nullptr);
    ~BenchmarkRunFlow() override;

    BenchmarkRunHost& host() const { return *m_host; }

    // True when the benchmark recorder records once the call ends.
    QCoro::Task<bool> startBenchmarkRecording();
    void cancelBenchmarkRecording();
    // Never fails: exactly one run, whatever happens.
    QCoro::Task<BenchmarkLiveRun> stopBenchmarkRecordingAndRun(BenchmarkLiveSample sample,
        BenchmarkTranscriptionSource source, BenchmarkSpeechModelProfile speechModel,
        BenchmarkRewriteModelProfile rewriteModel, FirebaseCloudSTTProviderOverride providerOverride);

    // "The failure happened while calling the AI Dictation endpoint." and the error's message.
    static QString failureMessage(InterfaceLanguage language, const QString& errorMessage);

private:
    QCoro::Task<BenchmarkLiveRun> runRequest(QString audioPath, BenchmarkLiveSample sample, QDateTime startedAt,
        FirebaseCloudSTTProviderOverride providerOverride);
    QString text(const QString& chinese, const QString& english) const;

    std::unique_ptr<BenchmarkRunHost> m_host;
    // Lets tasks still in flight see that the flow is gone.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace venkal
