#pragma once

#include "audio/live-preview/local_live_preview_transcript.h"

#include <QByteArray>
#include <QStringList>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

namespace venkal {

class LocalLivePreviewRecognizer;
class SpeechRecognitionService;

// The live transcript of one recording: binds the recording to one on-device recognizer and
// hands every transcript update to `present`, which shows it on the status HUD. It is purely
// informative: nothing it produces goes anywhere else, and no failure of it touches the
// recording. Once dismissed it ignores everything. GUI thread, except `appendPCM`.
class LocalLivePreviewSession : public std::enable_shared_from_this<LocalLivePreviewSession> {
public:
    // A transcript to show with the processing flag, or nothing to take the preview away.
    using Present = std::function<void(const std::optional<LocalLivePreviewTranscript>& transcript, bool isProcessing)>;
    using PCMSink = std::function<void(const QByteArray& pcm)>;

    // A session on the machine's recognizer (PocketSphinx unless `service` says otherwise),
    // whose diagnostic lines are dropped. This build always has a recognizer; a missing model
    // or language shows later as the preview going away.
    static std::shared_ptr<LocalLivePreviewSession> makeIfAvailable(
        const QUuid& recordingID, Present present, std::shared_ptr<SpeechRecognitionService> service = nullptr);
    // A session on a given recognizer, which it owns from now on.
    static std::shared_ptr<LocalLivePreviewSession> make(
        const QUuid& recordingID, std::unique_ptr<LocalLivePreviewRecognizer> recognizer, Present present);

    ~LocalLivePreviewSession();

    // Shows the empty listening card and starts recognition.
    void begin(const QStringList& localeCandidates, const QStringList& contextualStrings);
    // The user stopped speaking: recognition finalizes what it has; the card turns to its
    // finalizing state at once when there is a transcript.
    void finishSpeaking();
    // Abandons recognition and takes the card away. A second call does nothing.
    void dismiss();

    // One chunk of 16 kHz mono 16-bit PCM, from the capture's queue; never waits.
    void appendPCM(const QByteArray& pcm) const;
    // The same entry as a function that holds only the recognizer, for the capture's sink.
    PCMSink pcmSink() const { return m_appendPCM; }

    const QUuid& recordingID() const { return m_recordingID; }
    const std::optional<LocalLivePreviewTranscript>& transcript() const { return m_transcript; }
    bool isProcessing() const { return m_isProcessing; }
    bool isDismissed() const { return m_isDismissed; }

private:
    using TextHandler = std::function<void(const LocalLivePreviewTranscript&)>;

    LocalLivePreviewSession(const QUuid& recordingID, std::shared_ptr<LocalLivePreviewRecognizer> recognizer,
        Present present);

    void received(const LocalLivePreviewTranscript& transcript);
    void becameUnavailable();

    QUuid m_recordingID;
    PCMSink m_appendPCM;
    std::function<void(const QStringList&, const QStringList&, TextHandler, std::function<void()>)> m_startRecognizer;
    std::function<void()> m_finishRecognizer;
    std::function<void()> m_cancelRecognizer;
    Present m_present;
    std::optional<LocalLivePreviewTranscript> m_transcript;
    bool m_isProcessing = false;
    bool m_isDismissed = false;
};

} // namespace venkal
