#pragma once

#include "platform/speech/speech_recognition_service.h"

#include <QHash>

#include <condition_variable>
#include <functional>
#include <mutex>

namespace venkal {

// A speech recognizer that plays a script: which identifiers it supports, which locales are
// installed, their asset statuses, how installs go, and what each analysis answers per buffer.
// It records what it was given. Safe from any thread; tests set the script before use.
class ScriptedSpeechRecognitionService : public SpeechRecognitionService {
public:
    struct AnalysisScript {
        std::optional<SpeechRecognitionError> prepareError;
        // The updates the n-th analysed buffer produces (none beyond the list).
        QList<QList<SpeechRecognitionUpdate>> updatesPerBuffer;
        // Answered instead of updates from this buffer on.
        std::optional<int> failingBuffer;
        SpeechRecognitionError analyzeError { QStringLiteral("ScriptedSpeech"), 7 };
        QList<SpeechRecognitionUpdate> finalUpdates;
        std::optional<SpeechRecognitionError> finalizeError;
    };

    // What the analyses saw.
    struct Record {
        QStringList preparedLocales;
        QStringList contextualStrings;
        QList<int> bufferSampleCounts;
        QList<std::int16_t> firstSamples;
        int finalizeCalls = 0;
        int cancelCalls = 0;
        QStringList installRequests;
        // Every identifier asked about, in order.
        QStringList localeQueries;
    };

    ScriptedSpeechRecognitionService();

    // identifier -> the recognizer's locale for it
    void setSupportedLocales(QHash<QString, QString> locales);
    void setInstalledLocales(QStringList locales);
    void setAssetStatus(const QString& locale, SpeechAssetStatus status);
    // Runs on the thread that asks for the install; by default answers false at once.
    void setInstaller(std::function<bool(const QString& locale)> installer);
    void setBestAudioFormat(std::optional<SpeechAudioFormat> format);
    void setAnalysisScript(AnalysisScript script);
    // While held, every analysed buffer waits inside `analyze` until released.
    void holdAnalysis();
    void releaseAnalysis();

    Record record() const;

    std::optional<QString> supportedLocale(const QString& identifier) override;
    QStringList installedLocales() override;
    SpeechAssetStatus assetStatus(const QString& locale) override;
    bool installAssets(const QString& locale) override;
    std::optional<SpeechAudioFormat> bestAudioFormat(const QString& locale, const SpeechAudioFormat& offered) override;
    std::unique_ptr<SpeechAnalysis> makeAnalysis(const QString& locale, const SpeechAudioFormat& format) override;

    struct State;

private:
    std::shared_ptr<State> m_state;
};

} // namespace venkal
