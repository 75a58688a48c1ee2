#pragma once

#include "audio/live-preview/local_live_preview_transcript.h"

#include <QByteArray>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>

namespace venkal {

class SpeechRecognitionService;

// On-device recognition of one recording's PCM for the live preview. `appendPCM` takes the
// capture's chunks from any thread and never waits; choosing the locale, loading the model and
// decoding run on the recognizer's own worker thread, which hands every transcript update to
// the GUI thread and waits until it has been delivered. The GUI thread never waits for the
// worker: `finish`, `cancel` and destruction only flag it and return.
//
// Every failure ends in one `onUnavailable`. The trace lines say how recognition went and never
// contain transcript text.
class LocalLivePreviewRecognizer {
public:
    using Trace = std::function<void(const QString& line)>;
    using TextHandler = std::function<void(const LocalLivePreviewTranscript&)>;

    // Buffers waiting beyond this many drop the oldest.
    static constexpr int kBufferLimit = 1024;
    static constexpr std::chrono::milliseconds kInstallWait { 1500 };
    static constexpr int kSampleRate = 16000;

    LocalLivePreviewRecognizer(std::shared_ptr<SpeechRecognitionService> service, Trace trace);
    // Cancels a running recognition without waiting for it.
    ~LocalLivePreviewRecognizer();

    LocalLivePreviewRecognizer(const LocalLivePreviewRecognizer&) = delete;
    LocalLivePreviewRecognizer& operator=(const LocalLivePreviewRecognizer&) = delete;

    // 16 kHz mono signed 16-bit PCM; any thread. A chunk shorter than one sample, or any chunk
    // after finish or cancel, is ignored; an odd trailing byte is dropped.
    void appendPCM(const QByteArray& pcm);

    // GUI thread; returns at once. `onText` and `onUnavailable` run on the GUI thread. A second
    // start is ignored.
    void start(const QStringList& localeCandidates, const QStringList& contextualStrings, TextHandler onText,
        std::function<void()> onUnavailable);
    // Stops taking audio; what was taken is still recognized and finalized.
    void finish();
    // Stops taking audio and abandons recognition.
    void cancel();

    // How many appended buffers wait for the worker (for measurements and tests).
    int pendingBufferCount() const;
    // How long the locale choice waits for an install (the default for the application).
    void setInstallWait(std::chrono::milliseconds wait);

    struct Shared;

private:
    std::shared_ptr<Shared> m_shared;
    bool m_started = false;
};

} // namespace venkal
