#include "learning/card-views/learning_card_desktop_speech.h"

#include "learning/card-views/desktop_speech_functions.h"
#include "platform/linux/loadable_module.h"

#include <QCoreApplication>
#include <QPointer>

#include <atomic>
#include <memory>
#include <utility>

// Where this build made the module (cmake gives it to this file alone).
#ifndef VENKAL_DESKTOP_SPEECH_BUILD_PATH
#define VENKAL_DESKTOP_SPEECH_BUILD_PATH nullptr
#endif

namespace venkal {
namespace {

// The module's functions, opened by the first listing or reading; null when the module or Qt's
// speech module is missing: then there are no voices.
const DesktopSpeechFunctions* desktopSpeech()
{
    return loadableModule<DesktopSpeechFunctions>(VENKAL_DESKTOP_SPEECH_BUILD_PATH).functions;
}

// One reading, on the GUI thread: its text goes to the service, and the service's notices of
// it come back here (a reading stopped or replaced hears nothing more).
class DesktopSpeechUtterance final : public LearningCardUtterance {
public:
    explicit DesktopSpeechUtterance(LearningCardVoice voice) : m_voice(std::move(voice)) { }

    bool start(const QString& text) override
    {
        static std::atomic<quint64> readings { 0 };
        m_reading = ++readings;
        const QPointer<DesktopSpeechUtterance> listener(this);
        const auto notice = [listener](DesktopSpeechNotice told) {
            tell(listener, told == DesktopSpeechNotice::started ? &DesktopSpeechUtterance::started : &DesktopSpeechUtterance::finished);
        };
        if (const DesktopSpeechFunctions* speech = desktopSpeech())
            speech->say(m_reading, m_voice, text, notice);
        else
            notice(DesktopSpeechNotice::finished);
        return true;
    }

    void stop() override
    {
        if (const DesktopSpeechFunctions* speech = desktopSpeech())
            speech->cancel(m_reading);
    }

private:
    // Carries a notice of the service thread to the reading on the GUI thread, if it is still there.
    static void tell(QPointer<DesktopSpeechUtterance> listener, void (LearningCardUtterance::*notice)())
    {
        if (!listener)
            return;
        if (QCoreApplication* application = QCoreApplication::instance()) {
            QMetaObject::invokeMethod(
                application,
                [listener = std::move(listener), notice] {
                    if (listener)
                        (listener.data()->*notice)();
                },
                Qt::QueuedConnection);
        }
    }

    LearningCardVoice m_voice;
    quint64 m_reading = 0;
};

} // namespace

LearningCardSpeech::Engine learningCardDesktopSpeechEngine()
{
    LearningCardSpeech::Engine engine;
    engine.makeUtterance = [](const LearningCardVoice& voice) -> std::unique_ptr<LearningCardUtterance> {
        return std::make_unique<DesktopSpeechUtterance>(voice);
    };
    engine.load = [](std::function<QList<LearningCardVoice>()>, std::function<void(QList<LearningCardVoice>)> done) {
        if (const DesktopSpeechFunctions* speech = desktopSpeech())
            speech->listVoices(std::move(done));
        else
            done({});
    };
    return engine;
}

} // namespace venkal
