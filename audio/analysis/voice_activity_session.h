#pragma once

#include "audio/analysis/fvad.h"

#include <QByteArray>

#include <array>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>

namespace venkal {

enum class VoiceActivityIdleAction {
    continueRecording,
    warn,
    stop,
};

// Watches the live PCM stream of one recording and tells the recording controls whether
// the user has said anything yet, and if not, whether to warn or to end the recording.
//
// PCM arrives on the real-time conversion thread; the polls come from the GUI thread.
// Every operation holds one lock for its whole length, so a frame is never classified
// while its counters are being read.
class VoiceActivitySession {
public:
    using DetectorFactory = std::function<Fvad*()>;
    using FrameClassifier = std::function<int32_t(Fvad*, const int16_t*, size_t)>;

    static constexpr int kSampleRate = 16000;
    static constexpr int kMode = 0;
    static constexpr size_t kFrameSamples = 160;
    static constexpr int kSpeechEvidenceCeiling = 44;

    // The factory is called once here; a session whose detector cannot be made or set up
    // is inert and never warns or stops.
    explicit VoiceActivitySession(const DetectorFactory& detectorFactory = &fvad_new,
                                  FrameClassifier processFrame = &fvad_process);
    ~VoiceActivitySession();

    VoiceActivitySession(const VoiceActivitySession&) = delete;
    VoiceActivitySession& operator=(const VoiceActivitySession&) = delete;

    // 16 kHz mono signed 16-bit little-endian bytes, in chunks of any length.
    void appendPCM(const char* bytes, size_t length);
    void appendPCM(const QByteArray& bytes) { appendPCM(bytes.constData(), static_cast<size_t>(bytes.size())); }

    // Elapsed recording time in seconds.
    VoiceActivityIdleAction idleAction(double elapsed);

    // The user chose to keep recording after the warning.
    void markContinued();
    // The recording HUD ended: ignore all further audio.
    void cancel();

    bool isAvailable() const;
    bool hasSpeech() const;
    int64_t processedFrames() const;

private:
    void classifyFrameLocked();

    mutable std::mutex m_lock;
    Fvad* m_detector = nullptr;
    FrameClassifier m_processFrame;
    bool m_available = false;
    bool m_hasSpeech = false;
    int m_speechEvidenceTicks = 0;
    int64_t m_processedFrames = 0;
    int64_t m_lastPolledFrames = 0;
    bool m_continued = false;
    bool m_cancelled = false;
    std::array<int16_t, kFrameSamples> m_frame {};
    size_t m_frameSamples = 0;
    std::optional<uint8_t> m_lowByte;
};

}  // namespace venkal
