#include "learning/card-views/learning_card_desktop_speech.h"

#include "learning/card-views/desktop_speech_functions.h"
#include "platform/linux/loadable_module.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QPointer>

#include <dlfcn.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <utility>

namespace venkal {
namespace {

Q_LOGGING_CATEGORY(desktopSpeechLog, "venkal.desktop-speech")

constexpr auto kDesktopSpeechFileName = "libvenkal-desktop-speech.so";

QString desktopSpeechPath()
{
#ifdef VENKAL_DESKTOP_SPEECH_BUILD_PATH
    return loadableModulePath(kDesktopSpeechFileName, VENKAL_DESKTOP_SPEECH_BUILD_PATH);
#else
    return loadableModulePath(kDesktopSpeechFileName, nullptr);
#endif
}

// The module's functions, loaded by the first listing or reading and kept; null (logged once)
// when the module or Qt's speech module is missing: then there are no voices.
const DesktopSpeechFunctions* desktopSpeech()
{
    static std::once_flag once;
    static const DesktopSpeechFunctions* functions = nullptr;
    std::call_once(once, [] {
        const QString path = desktopSpeechPath();
        QString error;
        if (void* handle = openLoadableModule(path, kDesktopSpeechFileName, error)) {
            const auto entry = reinterpret_cast<VenkalDesktopSpeechEntry>(::dlsym(handle, VENKAL_DESKTOP_SPEECH_ENTRY));
            functions = entry ? entry(venkalDesktopSpeechRevision) : nullptr;
            if (!functions)
                error = entry ? QStringLiteral("%1 was built for another program").arg(path)
                              : QStringLiteral("%1 has no entry point").arg(path);
        }
        if (!functions)
            qCWarning(desktopSpeechLog).noquote() << "Cards cannot be read aloud:" << error;
    });
    return functions;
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
