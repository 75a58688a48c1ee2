#pragma once

#include "learning/card-views/learning_card_speech.h"

#include <QCoreApplication>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace venkal::testing {

// A synthesizer a test drives: what it was asked to read, whether it accepts, and its end.
struct ScriptedSpeechLog {
    QStringList started;
    QStringList voices;
    int stops = 0;
    bool refuses = false;
};

class ScriptedUtterance final : public LearningCardUtterance {
public:
    ScriptedUtterance(ScriptedSpeechLog& log, QString voice) : m_log(log), m_voice(std::move(voice)) { }
    bool start(const QString& text) override
    {
        if (m_log.refuses)
            return false;
        m_log.started.append(text);
        m_log.voices.append(m_voice);
        // A synthesizer that answers at once: its voice begins within the call.
        emit started();
        return true;
    }
    void stop() override { ++m_log.stops; }
    void finish() { emit finished(); }

private:
    ScriptedSpeechLog& m_log;
    QString m_voice;
};

// The voice list arrives when the test says so, for each load in turn.
struct ScriptedSpeechEngine {
    ScriptedSpeechLog log;
    std::vector<std::function<void(QList<LearningCardVoice>)>> loads;
    std::vector<ScriptedUtterance*> utterances;

    LearningCardSpeech::Engine engine()
    {
        LearningCardSpeech::Engine made;
        made.makeUtterance = [this](const LearningCardVoice& voice) {
            auto utterance = std::make_unique<ScriptedUtterance>(log, voice.id);
            utterances.push_back(utterance.get());
            return utterance;
        };
        made.load = [this](std::function<QList<LearningCardVoice>()>, std::function<void(QList<LearningCardVoice>)> done) {
            loads.push_back(std::move(done));
        };
        return made;
    }
    void answer(std::size_t load, QList<LearningCardVoice> voices)
    {
        loads.at(load)(std::move(voices));
        QCoreApplication::processEvents();
    }
};

} // namespace venkal::testing
