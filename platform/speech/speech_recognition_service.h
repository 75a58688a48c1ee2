#pragma once

#include "platform/system/tasks/result.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <optional>
#include <span>

namespace venkal {

// Whether the language assets of a recognition locale are on this machine.
enum class SpeechAssetStatus { installed, supported, downloading, unsupported, other };

// The shape of the PCM an analysis takes: signed 16-bit samples, interleaved.
struct SpeechAudioFormat {
    int sampleRate = 16000;
    int channels = 1;

    bool operator==(const SpeechAudioFormat&) const = default;
};

// One update of a running recognition: the hypothesis of the current utterance, or the final
// text of an utterance that ended. A final text after an earlier one starts with its own
// separating space, so that finals join without separators.
struct SpeechRecognitionUpdate {
    QString text;
    bool isFinal = false;

    bool operator==(const SpeechRecognitionUpdate&) const = default;
};

// A failure of the recognizer, as a domain and a numeric code (never any transcript text).
struct SpeechRecognitionError {
    QString domain;
    int code = 0;
};

using SpeechUpdates = Result<QList<SpeechRecognitionUpdate>, SpeechRecognitionError>;

// One recognition over one stream of audio. Used from one thread at a time (the recognizer's
// worker); every call may take as long as decoding takes.
class SpeechAnalysis {
public:
    virtual ~SpeechAnalysis();

    // Loads the model for the analysis's locale and applies the terms that bias recognition.
    virtual Result<Done, SpeechRecognitionError> prepare(const QStringList& contextualStrings) = 0;
    // Decodes one buffer in the analysis format and answers the updates it produced, in order.
    virtual SpeechUpdates analyze(std::span<const std::int16_t> samples) = 0;
    // The audio has ended: finalizes what was heard and answers the last updates.
    virtual SpeechUpdates finalize() = 0;
    // Abandons the recognition; nothing more is decoded.
    virtual void cancel() = 0;
};

// The machine's on-device speech recognizer: its locales, their language assets and the
// analyses over them. Every operation is safe from any thread.
class SpeechRecognitionService {
public:
    virtual ~SpeechRecognitionService();

    // The recognizer's locale identifier equivalent to a language identifier, or nothing when
    // the recognizer has no such language.
    virtual std::optional<QString> supportedLocale(const QString& identifier) = 0;
    // The identifiers of the locales whose assets are on the machine.
    virtual QStringList installedLocales() = 0;
    virtual SpeechAssetStatus assetStatus(const QString& locale) = 0;
    // Asks for the locale's assets; true when they are usable once it returns. May take long.
    virtual bool installAssets(const QString& locale) = 0;
    // The format an analysis of the locale takes, chosen as close to `offered` as the
    // recognizer can; nothing when it takes no audio at all.
    virtual std::optional<SpeechAudioFormat> bestAudioFormat(const QString& locale, const SpeechAudioFormat& offered)
        = 0;
    virtual std::unique_ptr<SpeechAnalysis> makeAnalysis(const QString& locale, const SpeechAudioFormat& format) = 0;
};

} // namespace venkal
