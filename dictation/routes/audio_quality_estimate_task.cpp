#include "dictation/routes/audio_quality_estimate_task.h"

#include "audio/analysis/audio_quality_analyzer.h"
#include "dictation/pipeline/voice_pipeline_measures.h"
#include "platform/system/tasks/program_pool.h"

#include <QFuture>
#include <QPromise>
#include <QThread>
#include <QThreadPool>

#include <qcoro/qcorofuture.h>

namespace venkal {

struct AudioQualityEstimateTask::State {
    CancellationToken token;
    QFuture<std::optional<Estimate>> future;
};

AudioQualityEstimateTask::AudioQualityEstimateTask(std::shared_ptr<State> state)
    : m_state(std::move(state))
{
}

std::optional<AudioQualityEstimateTask::Estimate> AudioQualityEstimateTask::analyze(
    const QString& filePath, const CancellationToken& token)
{
    auto analysed = AudioQualityAnalyzer::analyze(filePath, [token] { return token.isCancelled(); });
    if (!analysed)
        return std::nullopt; // an unreadable file gives no estimate
    return *analysed;
}

AudioQualityEstimateTask AudioQualityEstimateTask::start(const QString& filePath, Analysis analysis, QThreadPool* pool)
{
    auto state = std::make_shared<State>();
    auto promise = std::make_shared<QPromise<std::optional<Estimate>>>();
    state->future = promise->future();
    promise->start();
    if (!analysis)
        analysis = &AudioQualityEstimateTask::analyze;
    (pool ? pool : programPool())->start(
        [promise, token = state->token, filePath, analysis = std::move(analysis)] {
            // Reading and measuring the file is background work: it never competes with the
            // GUI thread. The pool thread gets its usual priority back afterwards.
            QThread* thread = QThread::currentThread();
            const auto priority = thread->priority();
            thread->setPriority(QThread::LowPriority);
            std::optional<Estimate> estimate;
            if (!token.isCancelled())
                estimate = analysis(filePath, token);
            if (token.isCancelled())
                estimate.reset();
            thread->setPriority(priority == QThread::InheritPriority ? QThread::NormalPriority : priority);
            promise->addResult(estimate);
            promise->finish();
        },
        -1);
    return AudioQualityEstimateTask(std::move(state));
}

void AudioQualityEstimateTask::cancel() const
{
    m_state->token.cancel();
}

bool AudioQualityEstimateTask::isFinished() const
{
    return m_state->future.isFinished();
}

QCoro::Task<std::optional<AudioQualityEstimateTask::Estimate>> AudioQualityEstimateTask::value() const
{
    auto state = m_state;
    auto future = state->future;
    co_await future;
    co_return future.result();
}

QCoro::Task<std::optional<FirebaseExpressionPolishAudioQualityEstimate>> expressionPolishAudioQualityEstimate(
    const QString& filePath)
{
    const auto task = AudioQualityEstimateTask::start(filePath);
    auto waiting = task.value();
    co_return co_await waiting;
}

QCoro::Task<std::optional<VoiceTranscriptionEvidenceValue>> collectTranscriptionEvidence(QPointer<QObject> owner,
    QString filePath, std::shared_ptr<VoiceLocalEvidenceSnapshot> snapshot, CancellationToken cancellation,
    AudioQualityEstimateTask::Analysis analysis)
{
    if (owner.isNull())
        co_return std::nullopt;
    const auto analysisTask = AudioQualityEstimateTask::start(filePath, std::move(analysis));
    // Cancelling the collection stops the analysis early too.
    const auto stopAnalysis = cancellation.onCancel([analysisTask] { analysisTask.cancel(); });
    auto waiting = analysisTask.value();
    auto estimate = co_await waiting;
    if (!estimate) {
        estimate = VoicePipelineMeasures::expressionPolishV2DurationOnlyAudioQualityEstimate(
            VoicePipelineMeasures::expressionPolishV2AudioDurationSeconds(filePath));
    }
    std::optional<VoiceTranscriptionEvidenceValue> evidence;
    if (estimate)
        evidence = VoiceTranscriptionEvidenceValue { estimate };
    analysisTask.cancel();
    if (cancellation.isCancelled())
        co_return std::nullopt;
    if (snapshot) {
        snapshot->transcriptionEvidence = evidence;
        snapshot->audioQualityEstimate = evidence ? evidence->audioQualityEstimate : std::nullopt;
    }
    co_return evidence;
}

TranscriptionEvidenceCollection startImmediateTranscriptionEvidenceCollection(
    QPointer<QObject> owner, const QString& filePath, AudioQualityEstimateTask::Analysis analysis)
{
    TranscriptionEvidenceCollection collection;
    collection.snapshot = std::make_shared<VoiceLocalEvidenceSnapshot>();
    collection.task = std::make_shared<QCoro::Task<std::optional<VoiceTranscriptionEvidenceValue>>>(
        collectTranscriptionEvidence(std::move(owner), filePath, collection.snapshot, collection.cancellation,
            std::move(analysis)));
    return collection;
}

} // namespace venkal
