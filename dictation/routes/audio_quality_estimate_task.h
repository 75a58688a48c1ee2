#pragma once

#include "account/backend/speech/transcription_evidence.h"
#include "audio/analysis/firebase_expression_polish_audio_quality_estimate.h"
#include "dictation/routes/voice_local_evidence_snapshot.h"
#include "platform/system/tasks/cancellation_token.h"

#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QThreadPool;

namespace venkal {

// The analysis of a finished recording into a quality estimate, run on a low-priority pool
// thread so the GUI thread stays free. Never fails: an unreadable file, an analyzer error or a
// cancellation give no estimate. Copies share the one analysis.
class AudioQualityEstimateTask {
public:
    using Estimate = FirebaseExpressionPolishAudioQualityEstimate;
    // The analysis itself; replaceable so tests can hold it or count its runs.
    using Analysis = std::function<std::optional<Estimate>(const QString& filePath, const CancellationToken& token)>;

    // Starts the analysis at once on `pool` (the program's pool when none). A task cancelled
    // before its turn comes never opens the file.
    static AudioQualityEstimateTask start(const QString& filePath, Analysis analysis = {}, QThreadPool* pool = nullptr);

    // The analyzer run that start() uses by default.
    static std::optional<Estimate> analyze(const QString& filePath, const CancellationToken& token);

    // Asks the analysis to stop early; a finished task keeps its value.
    void cancel() const;
    bool isFinished() const;
    // Waits for the analysis however long it takes; never fails.
    QCoro::Task<std::optional<Estimate>> value() const;

private:
    struct State;
    explicit AudioQualityEstimateTask(std::shared_ptr<State> state);
    std::shared_ptr<State> m_state;
};

using VoiceTranscriptionEvidenceValue = TranscriptionEvidence<FirebaseExpressionPolishAudioQualityEstimate>;

// The awaited form of the analysis (the voice lab benchmark waits for it).
QCoro::Task<std::optional<FirebaseExpressionPolishAudioQualityEstimate>> expressionPolishAudioQualityEstimate(
    const QString& filePath);

// Collects a recording's transcription evidence as soon as it was captured: the analysed
// estimate, else the duration-only one. Runs on the GUI thread; writes both snapshot slots
// when it ends (emptied when there is no evidence), unless it was cancelled meanwhile or
// `owner` is gone before it starts.
QCoro::Task<std::optional<VoiceTranscriptionEvidenceValue>> collectTranscriptionEvidence(QPointer<QObject> owner,
    QString filePath, std::shared_ptr<VoiceLocalEvidenceSnapshot> snapshot, CancellationToken cancellation,
    AudioQualityEstimateTask::Analysis analysis = {});

// A started evidence collection: its snapshot and the way to stop it.
struct TranscriptionEvidenceCollection {
    std::shared_ptr<VoiceLocalEvidenceSnapshot> snapshot;
    CancellationToken cancellation;
    std::shared_ptr<QCoro::Task<std::optional<VoiceTranscriptionEvidenceValue>>> task;

    void cancel() const { cancellation.cancel(); }
};

TranscriptionEvidenceCollection startImmediateTranscriptionEvidenceCollection(
    QPointer<QObject> owner, const QString& filePath, AudioQualityEstimateTask::Analysis analysis = {});

} // namespace venkal
