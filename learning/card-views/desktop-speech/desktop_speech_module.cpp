// The desktop's speech service (speech-dispatcher, through Qt's speech module) as the module the
// card reader loads with its first listing or reading (desktop_speech_functions.h).

#include "learning/card-views/desktop_speech_functions.h"
#include "platform/system/tasks/thread_name.h"

#include <QHash>
#include <QTextToSpeech>
#include <QThread>
#include <QVoice>

#include <memory>
#include <utility>

namespace venkal {
namespace {

const QString kDesktopSpeechEngine = QStringLiteral("speechd");
constexpr const char* kSpeechThreadName = "venkal.speech";
constexpr const char* kSpeechReaderThreadName = "speech-reader";

// The connection to the service and everything said over it. Lives on its own thread, which it
// never leaves: the engine is a QObject made there, and the service's begin and end notices
// reach it there. The callers only post to it (`post`) and hear back through their notices.
//
// The engine starts in its error state when the system's own language has no voice, and still
// lists the others and reads with them: that state says nothing of a reading in another
// language. Only a connection that lists no language at all is none, and the next listing tries
// again (a service started, or installed, since).
class DesktopSpeechService final : public QObject {
public:
    // The process's one service, its thread started on first use. Neither is ever destroyed:
    // a listing cannot be cut short, and the program's end does not wait for one.
    static DesktopSpeechService& instance()
    {
        static DesktopSpeechService* service = [] {
            auto* thread = new QThread;
            nameQtThreads(*thread, kSpeechThreadName);
            auto* made = new DesktopSpeechService;
            made->moveToThread(thread);
            thread->start(QThread::LowPriority);
            return made;
        }();
        return *service;
    }

    template <typename Work>
    void post(Work&& work)
    {
        QMetaObject::invokeMethod(this, std::forward<Work>(work), Qt::QueuedConnection);
    }

    // Service thread from here on.

    QList<LearningCardVoice> listVoices()
    {
        if (!m_engine && QTextToSpeech::availableEngines().contains(kDesktopSpeechEngine)) {
            // The engine opens the service's connection here, and the library starts its reader
            // thread for it, which takes the name of the thread that starts it: named for the
            // reader just while it starts, it is told apart from this thread in a thread list.
            nameThisThread(kSpeechReaderThreadName);
            m_engine = std::make_unique<QTextToSpeech>(kDesktopSpeechEngine);
            nameThisThread(kSpeechThreadName);
            connect(m_engine.get(), &QTextToSpeech::stateChanged, this, &DesktopSpeechService::stateChanged);
            connect(m_engine.get(), &QTextToSpeech::errorOccurred, this, [this] { endReading(); });
        }
        m_voices.clear();
        QList<LearningCardVoice> voices;
        if (!m_engine)
            return voices;
        for (const QLocale& locale : m_engine->availableLocales()) {
            m_engine->setLocale(locale);
            for (const QVoice& voice : m_engine->availableVoices()) {
                const QString language = voice.locale().name();
                // A voice without a locale is never offered.
                if (voice.name().isEmpty() || language.isEmpty() || language == QLatin1String("C"))
                    continue;
                const QString key = voiceKey({ voice.name(), language });
                if (m_voices.contains(key))
                    continue;
                m_voices.insert(key, voice);
                voices.append({ voice.name(), language });
            }
        }
        if (voices.isEmpty())
            m_engine.reset();
        return voices;
    }

    void say(quint64 reading, const LearningCardVoice& voice, const QString& text, std::function<void(DesktopSpeechNotice)> notice)
    {
        if (m_reading)
            endReading();
        m_reading = reading;
        m_notice = std::move(notice);
        m_spoke = false;
        const auto found = m_voices.constFind(voiceKey(voice));
        if (!m_engine || found == m_voices.constEnd()) {
            endReading();
            return;
        }
        m_engine->setLocale(found->locale());
        m_engine->setVoice(*found);
        // A refusal ends the reading from within (the error notice).
        m_engine->say(text);
    }

    void cancel(quint64 reading)
    {
        if (reading != m_reading)
            return;
        m_reading = 0;
        m_notice = nullptr;
        if (m_engine)
            m_engine->stop();
    }

private:
    DesktopSpeechService() = default;

    static QString voiceKey(const LearningCardVoice& voice) { return voice.id + QLatin1Char('\n') + voice.language; }

    void stateChanged(QTextToSpeech::State state)
    {
        if (!m_reading)
            return;
        if (state == QTextToSpeech::Speaking && !m_spoke) {
            m_spoke = true;
            if (m_notice)
                m_notice(DesktopSpeechNotice::started);
        } else if (state == QTextToSpeech::Ready && m_spoke) {
            endReading();
        }
    }

    void endReading()
    {
        if (!m_reading)
            return;
        m_reading = 0;
        m_spoke = false;
        if (auto notice = std::exchange(m_notice, nullptr))
            notice(DesktopSpeechNotice::finished);
    }

    std::unique_ptr<QTextToSpeech> m_engine;
    QHash<QString, QVoice> m_voices;
    // The reading being said (0: none), who hears of it, and whether its voice began: the end
    // of a reading cut short before it began comes as the same state as no reading at all.
    quint64 m_reading = 0;
    std::function<void(DesktopSpeechNotice)> m_notice;
    bool m_spoke = false;
};

void listVoices(std::function<void(QList<LearningCardVoice>)> done)
{
    DesktopSpeechService& service = DesktopSpeechService::instance();
    service.post([&service, done = std::move(done)] { done(service.listVoices()); });
}

void say(quint64 reading, LearningCardVoice voice, QString text, std::function<void(DesktopSpeechNotice)> notice)
{
    DesktopSpeechService& service = DesktopSpeechService::instance();
    service.post([&service, reading, voice = std::move(voice), text = std::move(text), notice = std::move(notice)] {
        service.say(reading, voice, text, notice);
    });
}

void cancel(quint64 reading)
{
    DesktopSpeechService& service = DesktopSpeechService::instance();
    service.post([&service, reading] { service.cancel(reading); });
}

} // namespace
} // namespace venkal

extern "C" __attribute__((visibility("default"))) const venkal::DesktopSpeechFunctions* venkal_desktop_speech(int revision)
{
    static const venkal::DesktopSpeechFunctions functions { &venkal::listVoices, &venkal::say, &venkal::cancel };
    return revision == venkal::DesktopSpeechFunctions::revision ? &functions : nullptr;
}
