// The internal test pages of the real program on its private desktop, both switches on, driven
// through the accessibility bus as a screen reader drives them: the voice lab's single run of
// "English minimal pair" read by espeak-ng and scored against the test backend's transcript;
// a corpus take recorded, accepted and found on disk with its manifest; and the Diagnostics page
// showing a failed dictation's entry and the pipeline's staged figures.
#include "tests/e2e/e2e_session_options.h"
#include "tests/support/desktop/test_desktop.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>
#include <vector>

namespace venkal::testing {
namespace {

class VoiceLabEndToEnd : public E2eWindowTest {
protected:
    bool act(const QString& name)
    {
        return waitUntil(
            [&] {
                for (const AccessibleTree::Node& node : tree->findNamed(*venkal, name)) {
                    if (tree->doAction(node, { QStringLiteral("Press"), QStringLiteral("press"), QStringLiteral("click") }))
                        return true;
                }
                return false;
            },
            name.toStdString());
    }
    bool shows(const QString& name) { return tree->firstNamed(*venkal, name).has_value(); }
    bool startWithPages(const QString& transcript = QStringLiteral("Hello from Venkal."))
    {
        DictationSession::Options options = e2eBuildSessionOptions();
        options.internalTestPages = true;
        options.transcript = transcript;
        if (const QString started = start(options); !started.isEmpty()) {
            std::fprintf(stdout, "e2e: %s\n", qPrintable(started));
            return false;
        }
        return true;
    }
    ::testing::AssertionResult openPage(const QString& sidebarName, const QString& landmark)
    {
        if (const QString activated = session->activateVenkalWindow(); !activated.isEmpty())
            return ::testing::AssertionFailure() << activated.toStdString();
        return pressUntil(sidebarName, [&] { return shows(landmark); }, landmark.toStdString());
    }
    // The clip into the microphone while a recording of the page runs.
    bool speak(const SpokenClip& clip)
    {
        // A tail of silence behind the words, played at the device's pace: once it went in too, the
        // recording has heard the last word.
        session->microphone().play(clip.samples);
        session->microphone().play(std::vector<float>(48000 * 2 * 3 / 10, 0.0f));
        return waitUntil([&] { return session->microphone().idle(); }, "the spoken clip and its tail went into the microphone");
    }
};

TEST_F(VoiceLabEndToEnd, TheSingleRunScoresTheMinimalPair)
{
    ASSERT_TRUE(startWithPages(QStringLiteral("What can I see? You are my best friend.")));
    const SpokenClip clip = SpokenClip::make(QStringLiteral("What can I say? You are my best friend."), session->logDirectory());
    ASSERT_TRUE(clip.error.isEmpty()) << clip.error.toStdString();
    ASSERT_TRUE(openPage(QStringLiteral("Voice Lab"), QStringLiteral("Voice testing workspace")));
    ASSERT_TRUE(act(QStringLiteral("Single Run")));
    ASSERT_TRUE(waitUntil([&] { return shows(QStringLiteral("Single pipeline run")); }, "the single-run page"));
    // A menu is a popup window outside the application's objects: the eighth offered script is
    // chosen with the keys (the menu opens on the current script; Home goes to the first).
    const auto shownWindows = [&] {
        const DesktopToolRun found = session->desktop().xdotool({ QStringLiteral("search"), QStringLiteral("--onlyvisible"),
            QStringLiteral("--pid"), QString::number(session->venkal().pid()), QStringLiteral("--name"), QStringLiteral("") });
        return found.standardOutput.trimmed().isEmpty() ? 0 : int(found.standardOutput.trimmed().count('\n') + 1);
    };
    const int before = shownWindows();
    ASSERT_TRUE(act(QStringLiteral("Read-aloud script")));
    ASSERT_TRUE(waitUntil([&] { return shownWindows() > before; }, "the script menu's popup"));
    QStringList keys { QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("120"), QStringLiteral("Home") };
    for (int step = 0; step < 7; ++step)
        keys << QStringLiteral("Down");
    keys << QStringLiteral("Return");
    ASSERT_TRUE(session->desktop().xdotool(keys).succeeded());
    ASSERT_TRUE(waitUntil([&] { return shows(QStringLiteral("English minimal pair")); }, "the minimal pair chosen"));

    ASSERT_TRUE(act(QStringLiteral("Start recording")));
    ASSERT_TRUE(waitUntil([&] { return shows(QStringLiteral("Recording...")); }, "the benchmark recording"))
        << session->venkal().output().right(3000).toStdString();
    ASSERT_TRUE(speak(clip)) << session->microphone().status().toStdString();
    ASSERT_TRUE(act(QStringLiteral("Stop and test")));
    session->microphone().release();
    // "say" for "see": one word of nine.
    EXPECT_TRUE(waitUntil([&] { return shows(QStringLiteral("11.1%")); }, "the scored run"))
        << session->venkal().output().right(4000).toStdString() << session->backend().output().right(2000).toStdString();
    EXPECT_TRUE(shows(QStringLiteral("What can I see? You are my best friend.")));
    EXPECT_TRUE(session->criticalLines().isEmpty()) << session->criticalLines().join(QLatin1Char('\n')).toStdString();
}

TEST_F(VoiceLabEndToEnd, ACorpusTakeIsAcceptedOntoTheDisk)
{
    ASSERT_TRUE(startWithPages());
    const SpokenClip clip = SpokenClip::make(QStringLiteral("this is a corpus take"), session->logDirectory());
    ASSERT_TRUE(clip.error.isEmpty()) << clip.error.toStdString();
    ASSERT_TRUE(openPage(QStringLiteral("Voice Lab"), QStringLiteral("Local corpus capture")));
    ASSERT_TRUE(act(QStringLiteral("Start recording")));
    ASSERT_TRUE(waitUntil([&] { return shows(QStringLiteral("Stop recording")); }, "the corpus recording"))
        << session->venkal().output().right(3000).toStdString();
    ASSERT_TRUE(speak(clip)) << session->microphone().status().toStdString();
    ASSERT_TRUE(act(QStringLiteral("Stop recording")));
    session->microphone().release();
    ASSERT_TRUE(act(QStringLiteral("Accept and save")));

    const QString dataset = session->venkalDataFolder() + QStringLiteral("/InternalTest/VoiceCorpus/datasets/zh-en-core-v1");
    QJsonArray takes;
    ASSERT_TRUE(waitUntil(
        [&] {
            QFile manifest(dataset + QStringLiteral("/manifest.json"));
            if (!manifest.open(QIODevice::ReadOnly))
                return false;
            takes = QJsonDocument::fromJson(manifest.readAll()).object().value(QStringLiteral("takes")).toArray();
            return takes.size() == 1;
        },
        "the manifest with one take"))
        << session->venkal().output().right(3000).toStdString();
    const QString audio = takes.first().toObject().value(QStringLiteral("relative_audio_path")).toString();
    ASSERT_FALSE(audio.isEmpty());
    EXPECT_GT(QFileInfo(dataset + QLatin1Char('/') + audio).size(), 44);
    EXPECT_TRUE(QFile::exists(dataset + QStringLiteral("/script-pack.json")));
}

TEST_F(VoiceLabEndToEnd, TheDiagnosticsPageShowsAFailedDictationAndTheStagedFigures)
{
    ASSERT_TRUE(startWithPages());
    const SpokenClip clip = SpokenClip::make(QStringLiteral("hello from venkal"), session->logDirectory());
    ASSERT_TRUE(clip.error.isEmpty()) << clip.error.toStdString();
    ASSERT_TRUE(session->focusTarget(QStringLiteral("singleLine")).isEmpty());
    const QString dictated = session->dictate(clip);
    ASSERT_TRUE(dictated.isEmpty()) << dictated.toStdString();
    // The first run ends before the backend starts failing.
    ASSERT_TRUE(waitUntil([&] { return session->venkal().output().count("venkal.pipeline debug: voice run") >= 1; }, "the first run ended"))
        << session->venkal().output().right(3000).toStdString();
    ASSERT_TRUE(session->setBackendScenario(QStringLiteral("error_json")));
    ASSERT_TRUE(session->focusTarget(QStringLiteral("singleLine")).isEmpty());
    const QString failed = session->dictate(clip);
    ASSERT_TRUE(failed.isEmpty()) << failed.toStdString();

    ASSERT_TRUE(openPage(QStringLiteral("Diagnostics"), QStringLiteral("Test diagnostics")));
    EXPECT_TRUE(waitUntil([&] { return shows(QStringLiteral("HTTP 500")); }, "the failed dictation's entry"))
        << session->venkal().output().right(3000).toStdString();
    // The dictations went the audio route: its section holds the three stages.
    EXPECT_TRUE(waitUntil([&] { return shows(QStringLiteral("Firebase route")) && shows(QStringLiteral("Server ASR")); },
        "the pipeline's staged figures"))
        << session->venkal().output().right(3000).toStdString();
    EXPECT_TRUE(shows(QStringLiteral("UI preview lab")));
}

} // namespace
} // namespace venkal::testing
