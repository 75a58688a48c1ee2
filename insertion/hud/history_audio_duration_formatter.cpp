#include "insertion/hud/history_audio_duration_formatter.h"

#include "audio/analysis/audio_processing_duration.h"

#include <array>

namespace venkal {

namespace {

// Prefix and suffix by interface language: English, Spanish, German, French, Portuguese,
// Chinese, Japanese, Korean.
constexpr std::array<std::array<const char*, 2>, 8> kAudioDurationAffixes { {
    { "Audio ", "s" },
    { "Audio ", " s" },
    { "Audio ", " s" },
    { "Audio ", " s" },
    { "Áudio ", " s" },
    { "音频 ", " 秒" },
    { "音声 ", "秒" },
    { "오디오 ", "초" },
} };

} // namespace

QString HistoryAudioDurationFormatter::seconds(double value)
{
    // Never the locale's separator: the label reads the same in every language. A negative
    // zero must not print its sign.
    return QString::number(value > 0 ? value : 0.0, 'f', 1);
}

QString HistoryAudioDurationFormatter::label(const AudioProcessingDuration& duration, InterfaceLanguage language)
{
    const auto index = static_cast<std::size_t>(language);
    const auto& affixes = kAudioDurationAffixes.at(index < kAudioDurationAffixes.size() ? index : 0);
    return QString::fromUtf8(affixes[0]) + seconds(duration.originalSeconds) + QChar(0x2192)
        + seconds(duration.processedSeconds) + QString::fromUtf8(affixes[1]);
}

} // namespace venkal
