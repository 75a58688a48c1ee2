#include "audio/analysis/voice_activity_session.h"

#include <algorithm>
#include <cmath>

namespace venkal {

namespace {

constexpr int kVoicedStep = 2;
constexpr int kUnvoicedStep = 3;
constexpr double kWarnAfterSeconds = 10.0;
constexpr double kStopAfterSeconds = 20.0;
// 100 frames per second of analysed audio: the time rules only count audio that arrived.
constexpr int64_t kWarnMinimumFrames = 1000;
constexpr int64_t kStopMinimumFrames = 2000;

}  // namespace

VoiceActivitySession::VoiceActivitySession(const DetectorFactory& detectorFactory, FrameClassifier processFrame)
    : m_processFrame(std::move(processFrame))
{
    m_detector = detectorFactory ? detectorFactory() : nullptr;
    m_available = m_detector != nullptr && m_processFrame && fvad_set_sample_rate(m_detector, kSampleRate) == 0
                  && fvad_set_mode(m_detector, kMode) == 0;
}

VoiceActivitySession::~VoiceActivitySession()
{
    if (m_detector)
        fvad_free(m_detector);
}

void VoiceActivitySession::appendPCM(const char* bytes, size_t length)
{
    std::lock_guard guard(m_lock);
    if (m_cancelled || !m_available || !m_detector)
        return;
    for (size_t i = 0; i < length; ++i) {
        const auto byte = static_cast<uint8_t>(bytes[i]);
        if (!m_lowByte) {
            m_lowByte = byte;
            continue;
        }
        const auto raw = static_cast<uint16_t>(*m_lowByte | (static_cast<uint16_t>(byte) << 8));
        m_lowByte.reset();
        m_frame[m_frameSamples++] = static_cast<int16_t>(raw);
        if (m_frameSamples == kFrameSamples) {
            classifyFrameLocked();
            if (!m_available)
                return;
        }
    }
}

void VoiceActivitySession::classifyFrameLocked()
{
    const int32_t result = m_processFrame(m_detector, m_frame.data(), kFrameSamples);
    m_frameSamples = 0;
    if (result != 0 && result != 1) {
        // A detector error silences the session for the rest of the recording.
        m_available = false;
        return;
    }
    ++m_processedFrames;
    if (result == 1)
        m_speechEvidenceTicks = std::min(m_speechEvidenceTicks + kVoicedStep, kSpeechEvidenceCeiling);
    else
        m_speechEvidenceTicks = std::max(m_speechEvidenceTicks - kUnvoicedStep, 0);
    if (m_speechEvidenceTicks >= kSpeechEvidenceCeiling)
        m_hasSpeech = true;
}

VoiceActivityIdleAction VoiceActivitySession::idleAction(double elapsed)
{
    std::lock_guard guard(m_lock);
    const int64_t frames = m_processedFrames;
    const bool noNewAudio = m_lastPolledFrames >= frames;
    m_lastPolledFrames = frames;
    if (m_cancelled || !m_available || m_hasSpeech || m_continued || !std::isfinite(elapsed) || elapsed < 0
        || noNewAudio)
        return VoiceActivityIdleAction::continueRecording;
    if (elapsed >= kStopAfterSeconds)
        return frames >= kStopMinimumFrames ? VoiceActivityIdleAction::stop : VoiceActivityIdleAction::continueRecording;
    if (elapsed >= kWarnAfterSeconds && frames >= kWarnMinimumFrames)
        return VoiceActivityIdleAction::warn;
    return VoiceActivityIdleAction::continueRecording;
}

void VoiceActivitySession::markContinued()
{
    std::lock_guard guard(m_lock);
    m_continued = true;
}

void VoiceActivitySession::cancel()
{
    std::lock_guard guard(m_lock);
    m_cancelled = true;
    m_lowByte.reset();
    m_frameSamples = 0;
}

bool VoiceActivitySession::isAvailable() const
{
    std::lock_guard guard(m_lock);
    return m_available;
}

bool VoiceActivitySession::hasSpeech() const
{
    std::lock_guard guard(m_lock);
    return m_hasSpeech;
}

int64_t VoiceActivitySession::processedFrames() const
{
    std::lock_guard guard(m_lock);
    return m_processedFrames;
}

}  // namespace venkal
