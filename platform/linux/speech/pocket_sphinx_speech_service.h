#pragma once

#include "platform/speech/speech_recognition_service.h"

#include <QString>

#include <chrono>

namespace venkal {

// On-device recognition with PocketSphinx and Debian's English model. Every English language
// identifier maps to the one en-US model; its assets count as installed when the model files
// are under the model root, else as supported. Assets are never fetched: an install request
// answers false at once. Decoders stay loaded for a while after an analysis ends, so the next
// recording starts without loading the model again; once one is freed, the free pages it leaves
// in the allocator are given back. The decoder's own logging is silenced.
class PocketSphinxSpeechService : public SpeechRecognitionService {
public:
    // Where Debian's pocketsphinx-en-us puts its model.
    static QString defaultModelRoot();
    // How long an idle decoder stays loaded.
    static constexpr int kLingeringSeconds = 60;

    explicit PocketSphinxSpeechService(QString modelRoot = defaultModelRoot(),
        std::chrono::milliseconds lingering = std::chrono::seconds(kLingeringSeconds));

    std::optional<QString> supportedLocale(const QString& identifier) override;
    QStringList installedLocales() override;
    SpeechAssetStatus assetStatus(const QString& locale) override;
    bool installAssets(const QString& locale) override;
    std::optional<SpeechAudioFormat> bestAudioFormat(const QString& locale, const SpeechAudioFormat& offered) override;
    std::unique_ptr<SpeechAnalysis> makeAnalysis(const QString& locale, const SpeechAudioFormat& format) override;

    const QString& modelRoot() const { return m_modelRoot; }
    bool modelFilesPresent() const;

    // Decoders loaded in this process and not in use, waiting for their time to be up (for
    // measurements and tests).
    static int idleDecoderCount();

private:
    QString m_modelRoot;
    std::chrono::milliseconds m_lingering;
};

} // namespace venkal
