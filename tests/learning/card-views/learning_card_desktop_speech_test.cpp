// The desktop's speech service behind the card reader: without the service there are no voices
// and nothing is read (and nothing is started for us).

#include "learning/card-views/learning_card_desktop_speech.h"

#include "tests/support/test_wait.h"

#include <QDir>
#include <QFileInfo>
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

} // namespace
} // namespace venkal
