#include "learning/card-views/learning_card_desktop_speech.h"

#include <QSet>
#include <QTextToSpeech>
#include <QVoice>

namespace venkal {
namespace {

const QString kDesktopSpeechEngine = QStringLiteral("speechd");

// The engine starts in its error state when the system's own language has no voice, and still
// lists the others and reads with them: that state says nothing of a reading in another
// language. Only a service that lists no language at all is none.

// One reading: an engine of its own set to the voice, which tells when it has spoken (or was
// cut short, or failed).
class DesktopSpeechUtterance final : public LearningCardUtterance {
public:
    DesktopSpeechUtterance(std::unique_ptr<QTextToSpeech> engine, const QVoice& voice)
        : m_engine(std::move(engine)), m_voice(voice)
    {
        connect(m_engine.get(), &QTextToSpeech::stateChanged, this, [this](QTextToSpeech::State state) {
            if (state == QTextToSpeech::Speaking) {
                m_spoke = true;
            } else if (state == QTextToSpeech::Ready && m_spoke) {
                m_spoke = false;
                emit finished();
            }
        });
        connect(m_engine.get(), &QTextToSpeech::errorOccurred, this, [this] {
            m_failed = true;
            m_spoke = false;
            emit finished();
        });
    }

    bool start(const QString& text) override
    {
        m_failed = false;
        m_engine->setLocale(m_voice.locale());
        m_engine->setVoice(m_voice);
        m_engine->say(text);
        return !m_failed;
    }

    void stop() override { m_engine->stop(); }

private:
    std::unique_ptr<QTextToSpeech> m_engine;
    QVoice m_voice;
    bool m_spoke = false;
    bool m_failed = false;
};

std::unique_ptr<LearningCardUtterance> makeDesktopUtterance(const LearningCardVoice& voice)
{
    auto engine = std::make_unique<QTextToSpeech>(kDesktopSpeechEngine);
    engine->setLocale(QLocale(voice.language));
    for (const QVoice& offered : engine->availableVoices()) {
        if (offered.name() == voice.id && offered.locale().name() == QLocale(voice.language).name())
            return std::make_unique<DesktopSpeechUtterance>(std::move(engine), offered);
    }
    return nullptr;
}

} // namespace

QList<LearningCardVoice> learningCardDesktopVoices()
{
    if (!QTextToSpeech::availableEngines().contains(kDesktopSpeechEngine))
        return {};
    QTextToSpeech engine(kDesktopSpeechEngine);
    QList<LearningCardVoice> voices;
    QSet<QString> seen;
    for (const QLocale& locale : engine.availableLocales()) {
        engine.setLocale(locale);
        for (const QVoice& voice : engine.availableVoices()) {
            const QString language = voice.locale().name();
            // A voice without a locale is never offered.
            if (voice.name().isEmpty() || language.isEmpty() || language == QLatin1String("C"))
                continue;
            if (seen.contains(voice.name() + QLatin1Char('\n') + language))
                continue;
            seen.insert(voice.name() + QLatin1Char('\n') + language);
            voices.append({ voice.name(), language });
        }
    }
    return voices;
}

LearningCardSpeech::Engine learningCardDesktopSpeechEngine()
{
    LearningCardSpeech::Engine engine;
    engine.voices = &learningCardDesktopVoices;
    engine.makeUtterance = &makeDesktopUtterance;
    return engine;
}

} // namespace venkal
