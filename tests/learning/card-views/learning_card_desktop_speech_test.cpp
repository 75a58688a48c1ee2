// The desktop's speech service behind the card reader: without the service there are no voices
// and nothing is read (and nothing is started for us); with a private service of the test's
// own (three voices of a module that runs a command, sound into ALSA's null device), a language
// finds its voice among those listed, Swiss German its own, and a reading starts and ends; and
// the press never waits for the service, which the test holds stopped while the GUI thread asks.

#include "learning/card-views/learning_card_desktop_speech.h"

#include "tests/support/services/private_speech_service.h"
#include "tests/support/runner/test_wait.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <signal.h>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace venkal {
namespace {

// Points the speech client at `address` and keeps the service from starting one of its own
// (the user's configuration switches autospawn off); puts both back when it goes.
class SpeechServiceScope {
public:
    explicit SpeechServiceScope(const QString& address)
        : m_address(qgetenv("SPEECHD_ADDRESS")), m_config(qgetenv("XDG_CONFIG_HOME"))
    {
        QDir(m_home.path()).mkpath(QStringLiteral("speech-dispatcher"));
        QFile conf(m_home.filePath(QStringLiteral("speech-dispatcher/speechd.conf")));
        if (conf.open(QIODevice::WriteOnly))
            conf.write("DisableAutoSpawn\n");
        qputenv("SPEECHD_ADDRESS", address.toUtf8());
        qputenv("XDG_CONFIG_HOME", m_home.path().toUtf8());
    }
    ~SpeechServiceScope()
    {
        restore("SPEECHD_ADDRESS", m_address);
        restore("XDG_CONFIG_HOME", m_config);
    }

private:
    static void restore(const char* name, const QByteArray& value)
    {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }

    QTemporaryDir m_home;
    QByteArray m_address;
    QByteArray m_config;
};

TEST(LearningCardDesktopSpeech, WithoutTheServiceThereAreNoVoicesAndNothingToRead)
{
    QTemporaryDir run;
    const SpeechServiceScope scope(QStringLiteral("unix_socket:") + run.filePath(QStringLiteral("absent.sock")));
    LearningCardSpeech speech(learningCardDesktopSpeechEngine());
    EXPECT_EQ(speech.availability(TranslationTargetLanguage::english), LearningCardSpeech::Availability::loading);
    ASSERT_TRUE(testing::waitUntil([&] { return speech.voices().has_value(); }, "the empty voice list"));
    EXPECT_TRUE(speech.voices()->isEmpty());
    EXPECT_FALSE(QFileInfo::exists(run.filePath(QStringLiteral("absent.sock")))) << "no service was started for us";
    EXPECT_EQ(speech.availability(TranslationTargetLanguage::english), LearningCardSpeech::Availability::noService)
        << "the service is missing, not a voice of one language";
    EXPECT_FALSE(speech.toggle(QUuid::createUuid(), QStringLiteral("Hello"), TranslationTargetLanguage::english));
    EXPECT_FALSE(speech.activeID());

    // A voice the service never listed is taken and ends without a voice beginning.
    std::unique_ptr<LearningCardUtterance> reading
        = learningCardDesktopSpeechEngine().makeUtterance({ QStringLiteral("English (America)"), QStringLiteral("en_US") });
    ASSERT_NE(reading, nullptr);
    bool began = false;
    bool ended = false;
    QObject::connect(reading.get(), &LearningCardUtterance::started, [&] { began = true; });
    QObject::connect(reading.get(), &LearningCardUtterance::finished, [&] { ended = true; });
    EXPECT_TRUE(reading->start(QStringLiteral("Hello")));
    ASSERT_TRUE(testing::waitUntil([&] { return ended; }, "the reading's end"));
    EXPECT_FALSE(began);
}

// Holds the service stopped, so that whatever asks it waits. Should the GUI thread be the one
// waiting, the test would never get to let it go: after the test's wait the service goes on by
// itself, and `resume` tells that it had to.
class HeldSpeechService {
public:
    explicit HeldSpeechService(qint64 pid) : m_pid(pid)
    {
        ::kill(pid_t(m_pid), SIGSTOP);
        m_watchdog = std::thread([this] {
            std::unique_lock lock(m_mutex);
            if (!m_released.wait_for(lock, testing::testWaitDeadline(), [this] { return m_resumed; })) {
                m_rescued = true;
                ::kill(pid_t(m_pid), SIGCONT);
            }
        });
    }
    ~HeldSpeechService() { resume(); }
    // Lets the service go on; true when the wait had already done so.
    bool resume()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_resumed = true;
        }
        m_released.notify_all();
        if (m_watchdog.joinable())
            m_watchdog.join();
        ::kill(pid_t(m_pid), SIGCONT);
        return m_rescued;
    }

private:
    qint64 m_pid;
    std::mutex m_mutex;
    std::condition_variable m_released;
    bool m_resumed = false;
    bool m_rescued = false;
    std::thread m_watchdog;
};

TEST(LearningCardDesktopSpeech, APrivateServiceReadsWithTheChosenVoiceAndThePressNeverWaitsForIt)
{
    testing::PrivateSpeechService service;
    if (!QFileInfo::exists(QStandardPaths::findExecutable(QStringLiteral("speech-dispatcher"))))
        GTEST_SKIP() << "speech-dispatcher is not installed";
    ASSERT_TRUE(service.start()) << service.error().toStdString();
    const SpeechServiceScope scope(service.address());
    // The socket comes before the service's module has started: its voices come with it. The
    // test's own language (C, or whatever the machine has) has no voice of this service: the
    // engine then starts in its error state, and the other languages' voices still read.
    QList<LearningCardVoice> voices;
    {
        LearningCardSpeech probe(learningCardDesktopSpeechEngine());
        probe.availability(TranslationTargetLanguage::english);
        ASSERT_TRUE(testing::waitUntil([&] {
            if (probe.isLoading())
                return false;
            if (probe.voices() && !probe.voices()->isEmpty())
                return true;
            probe.reloadIfRequested();
            return false;
        }, "the service's voices"));
        voices = *probe.voices();
    }
    ASSERT_EQ(voices.size(), 3);
    struct Case {
        TranslationTargetLanguage language;
        std::optional<QString> voice;
    };
    const Case cases[] = {
        { TranslationTargetLanguage::english, QStringLiteral("Sample English") },
        { TranslationTargetLanguage::german, QStringLiteral("Sample German") },
        { TranslationTargetLanguage::swissGerman, QStringLiteral("Sample Swiss") },
        { TranslationTargetLanguage::japanese, std::nullopt },
    };
    for (const Case& c : cases) {
        const std::optional<LearningCardVoice> chosen = LearningCardSpeech::matchingVoice(c.language, voices);
        EXPECT_EQ(chosen ? std::optional<QString>(chosen->id) : std::nullopt, c.voice) << int(c.language);
    }

    // The press while the voices are being listed, with the service not answering: it returns,
    // parked, and the reading starts once the list comes.
    LearningCardSpeech speech(learningCardDesktopSpeechEngine());
    const QUuid reading = QUuid::createUuid();
    int started = 0;
    {
        HeldSpeechService held(service.pid());
        EXPECT_FALSE(speech.toggle(reading, QStringLiteral("Good morning"), TranslationTargetLanguage::english, [&] { ++started; }))
            << "parked while the voices load";
        EXPECT_EQ(speech.activeID(), reading);
        EXPECT_FALSE(speech.voices());
        EXPECT_FALSE(held.resume()) << "the press waited for the service";
    }
    ASSERT_TRUE(testing::waitUntil([&] { return started == 1; }, "the reading started"));
    ASSERT_TRUE(testing::waitUntil([&] { return !speech.activeID(); }, "the reading ended"));

    // Each later press hands its text over and returns; the voice begins once the service
    // answers, over the connection the list came on.
    for (const auto& [text, language] : { std::pair { "Guten Morgen", TranslationTargetLanguage::german },
             std::pair { "Grüezi", TranslationTargetLanguage::swissGerman } }) {
        SCOPED_TRACE(text);
        const QUuid next = QUuid::createUuid();
        const int before = started;
        {
            HeldSpeechService held(service.pid());
            EXPECT_TRUE(speech.toggle(next, QString::fromUtf8(text), language, [&] { ++started; }));
            EXPECT_EQ(speech.activeID(), next) << "the stop state from the press on";
            EXPECT_FALSE(held.resume()) << "the press waited for the service";
        }
        ASSERT_TRUE(testing::waitUntil([&] { return started == before + 1; }, "the reading started"));
        ASSERT_TRUE(testing::waitUntil([&] { return !speech.activeID(); }, "the reading ended"));
    }
}

} // namespace
} // namespace venkal
