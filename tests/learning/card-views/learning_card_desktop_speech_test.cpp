// The desktop's speech service behind the card reader: without the service there are no voices
// and nothing is read (and nothing is started for us); with a private service of the test's
// own (three voices of a module that runs a command, sound into ALSA's null device), a language
// finds its voice among those listed, Swiss German its own, and a reading starts and ends.

#include "learning/card-views/learning_card_desktop_speech.h"

#include "tests/support/test_wait.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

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
    EXPECT_TRUE(learningCardDesktopVoices().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(run.filePath(QStringLiteral("absent.sock")))) << "no service was started for us";
    LearningCardSpeech::Engine engine = learningCardDesktopSpeechEngine();
    EXPECT_EQ(engine.makeUtterance({ QStringLiteral("English (America)"), QStringLiteral("en_US") }), nullptr);

    LearningCardSpeech speech(learningCardDesktopSpeechEngine());
    EXPECT_EQ(speech.availability(TranslationTargetLanguage::english), LearningCardSpeech::Availability::loading);
    ASSERT_TRUE(testing::waitUntil([&] { return speech.voices().has_value(); }, "the empty voice list"));
    EXPECT_EQ(speech.availability(TranslationTargetLanguage::english), LearningCardSpeech::Availability::unavailable);
    EXPECT_FALSE(speech.toggle(QUuid::createUuid(), QStringLiteral("Hello"), TranslationTargetLanguage::english));
    EXPECT_FALSE(speech.activeID());
}


// A speech service of the test's own with three voices; none when the service is not installed.
class PrivateSpeechService {
public:
    bool start()
    {
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("speech-dispatcher"));
        if (daemon.isEmpty())
            return false;
        QDir(m_run.path()).mkpath(QStringLiteral("conf/modules"));
        writeFile(QStringLiteral("conf/speechd.conf"),
            "AudioOutputMethod \"alsa\"\nAudioALSADevice \"null\"\n"
            "AddModule \"testvoices\" \"sd_generic\" \"testvoices.conf\"\nDefaultModule \"testvoices\"\n");
        writeFile(QStringLiteral("conf/modules/testvoices.conf"),
            "GenericExecuteSynth \"true\"\nAddVoice \"en\" \"MALE1\" \"Sample English\"\n"
            "AddVoice \"de\" \"MALE1\" \"Sample German\"\nAddVoice \"de-CH\" \"FEMALE1\" \"Sample Swiss\"\n");
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // The service finds its modules' data through the system's own folders, not the test's.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Nor the test's language: a locale the machine does not have keeps it from starting.
        for (const QString& name : environment.keys()) {
            if (name.startsWith(QLatin1String("XDG_")) || name.startsWith(QLatin1String("LC_")) || name == QLatin1String("LANG")
                || name == QLatin1String("LANGUAGE"))
                environment.remove(name);
        }
        environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
        m_process.setProcessEnvironment(environment);
        m_process.start(daemon, { QStringLiteral("--run-single"), QStringLiteral("--timeout"), QStringLiteral("0"),
                                    QStringLiteral("--communication-method"), QStringLiteral("unix_socket"),
                                    QStringLiteral("--socket-path"), socket(), QStringLiteral("--pid-file"),
                                    m_run.filePath(QStringLiteral("pid")), QStringLiteral("--log-dir"), m_run.path(),
                                    QStringLiteral("--config-dir"), m_run.filePath(QStringLiteral("conf")) });
        return m_process.waitForStarted(int(testing::testWaitDeadline().count()));
    }
    ~PrivateSpeechService()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            m_process.waitForFinished(int(testing::testWaitDeadline().count()));
        }
    }
    QString socket() const { return m_run.filePath(QStringLiteral("speechd.sock")); }
    bool running() const { return m_process.state() == QProcess::Running; }

private:
    void writeFile(const QString& name, const char* text)
    {
        QFile file(m_run.filePath(name));
        if (file.open(QIODevice::WriteOnly))
            file.write(text);
    }

    QTemporaryDir m_run;
    QProcess m_process;
};

TEST(LearningCardDesktopSpeech, APrivateServiceListsItsVoicesAndReadsWithTheChosenOne)
{
    PrivateSpeechService service;
    if (!service.start())
        GTEST_SKIP() << "speech-dispatcher is not installed";
    ASSERT_TRUE(testing::waitUntil([&] { return QFileInfo::exists(service.socket()) || !service.running(); }, "the service's socket"));
    ASSERT_TRUE(service.running()) << "the speech service ended at its start";
    const SpeechServiceScope scope(QStringLiteral("unix_socket:") + service.socket());
    // The socket comes before the service's module has started: its voices come with it. The
    // test's own language (C, or whatever the machine has) has no voice of this service: the
    // engine then starts in its error state, and the other languages' voices still read.
    QList<LearningCardVoice> voices;
    ASSERT_TRUE(testing::waitUntil([&] {
        voices = learningCardDesktopVoices();
        return !voices.isEmpty();
    }, "the service's voices"));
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

    LearningCardSpeech speech(learningCardDesktopSpeechEngine());
    const QUuid reading = QUuid::createUuid();
    int started = 0;
    EXPECT_FALSE(speech.toggle(reading, QStringLiteral("Good morning"), TranslationTargetLanguage::english, [&] { ++started; }))
        << "parked while the voices load";
    EXPECT_EQ(speech.activeID(), reading);
    ASSERT_TRUE(testing::waitUntil([&] { return started == 1; }, "the reading started"));
    ASSERT_TRUE(testing::waitUntil([&] { return !speech.activeID(); }, "the reading ended"));
}

} // namespace
} // namespace venkal
