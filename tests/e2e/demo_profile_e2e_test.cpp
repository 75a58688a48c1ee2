// A profile that looks used, made by using the real program on the private desktop against the
// test backend, the way a person would: dictations into the target's fields and into a
// terminal, a misheard name mended twice and remembered from the correction card (a term of the
// dictionary then), and a voice command that creates a reminder in the desktop's task list.
// Written into the program's stores from outside are only two things a person would have done
// before: correction learning said yes to and the task list connected (below, why); the
// program's folders are kept, as it left them, in VENKAL_DEMO_PROFILE_OUT.
//
// Not part of the regular runs (it takes minutes): scripts/demo-profile runs it, and prints
// where the profile is and how to start Venkal on it; scripts/gallery --profile pictures it.
#include "tests/e2e/demo_profile_studio_steps.h"
#include "tests/e2e/e2e_session_options.h"
#include "tests/support/desktop/terminal_program.h"
#include "tests/support/desktop/test_desktop.h"

#include <QJsonArray>

namespace venkal::testing {
namespace {

constexpr char kDemoPreviewPanelRole[] = "venkal-voice-command-preview-hud";

class DemoProfileEndToEnd : public E2eWindowTest {
protected:
    bool shows(const QString& name) { return !tree->findNamed(*venkal, name).isEmpty(); }

    // One dictation of `words` into the target's `field`, the backend answering `answer`; the
    // field then reads `expected`. A delivery lost to a busy machine's clock is dictated again.
    QString dictateInto(const QString& field, const QString& words, const QString& answer, const QString& expected,
        const QString& before = {}, E2eDelivery needed = E2eDelivery::written)
    {
        if (!session->setBackendScenario(QStringLiteral("ok"), answer))
            return QStringLiteral("the backend did not take the answer");
        const SpokenClip clip = SpokenClip::make(words, session->logDirectory());
        if (!clip.error.isEmpty())
            return clip.error;
        TargetApp& target = session->target();
        const auto once = [&]() -> QString {
            if (!target.setText(field, before))
                return QStringLiteral("the field: ") + target.errorText();
            if (const QString focused = session->focusTarget(field); !focused.isEmpty())
                return focused;
            if (!target.command({ { "command", "select" }, { "field", field }, { "start", 6 }, { "length", 0 } }))
                return QStringLiteral("cannot place the caret: ") + target.errorText();
            return session->dictate(clip);
        };
        QJsonObject receipt;
        if (const QString failed = dictateAgainstTheClock(once, needed, &receipt); !failed.isEmpty())
            return failed;
        if (!target.waitForFieldText(field, expected))
            return QStringLiteral("the field never read \"%1\"").arg(expected);
        waitUntil([&] { return !session->statusHudShown(); }, "the HUD gone");
        return {};
    }
};

TEST_F(DemoProfileEndToEnd, DISABLED_AProfileFilledByUsingTheProgram)
{
    const QString out = qEnvironmentVariable("VENKAL_DEMO_PROFILE_OUT");
    ASSERT_FALSE(out.isEmpty()) << "VENKAL_DEMO_PROFILE_OUT names no folder for the profile";
    DictationSession::Options options = e2eBuildSessionOptions();
    // The desktop's task lists connected, as the program stores a connector the user added:
    // the Studio's App Connections sheet, pressed over the accessibility bus, never answers it
    // (its Manage is pressed, no sheet shows and the program's objects stop answering).
    options.remindersConnector = true;
    // Correction learning said yes to, as its card stores it: the card asks only after a write
    // that was proven where it went, and a write into a paste receiver such as the target is
    // proven only by the witness that this answer switches on.
    options.correctionLearningConsent = QStringLiteral("enabled");
    const QString started = start(options);
    ASSERT_TRUE(started.isEmpty()) << started.toStdString();
    std::fprintf(stdout, "e2e: logs in %s\n", qPrintable(session->logDirectory()));
    std::fflush(stdout);
    QStringList dictated;

    const QString lunch = QStringLiteral("Lunch with Mira moved to Thursday at noon.");
    QString failed = dictateInto(QStringLiteral("singleLine"), QStringLiteral("lunch with mira moved to thursday at noon"), lunch,
        QStringLiteral("Note: ") + lunch, QStringLiteral("Note: "));
    ASSERT_TRUE(failed.isEmpty()) << failed.toStdString();
    dictated << lunch;

    const QString update = QStringLiteral("Draft the quarterly update for the design team and share it on Friday.");
    failed = dictateInto(QStringLiteral("multiLine"), QStringLiteral("draft the quarterly update for the design team and share it on friday"),
        update, update);
    ASSERT_TRUE(failed.isEmpty()) << failed.toStdString();
    dictated << update;

    // A misheard name, mended in the field and remembered, twice: a term of the dictionary.
    const QString misheard = QStringLiteral("Send the slides to Venkul.");
    const QString mended = QStringLiteral("Note: Send the slides to Venkal. (draft)");
    TargetApp& target = session->target();
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        failed = dictateInto(QStringLiteral("singleLine"), QStringLiteral("send the slides to venkul"), misheard,
            QStringLiteral("Note: Send the slides to Venkul. (draft)"), QStringLiteral("Note:  (draft)"), E2eDelivery::readBack);
        ASSERT_TRUE(failed.isEmpty()) << failed.toStdString();
        const qsizetype at = mended.indexOf(QStringLiteral("Venkal"));
        ASSERT_TRUE(target.command({ { "command", "select" }, { "field", "singleLine" }, { "start", at }, { "length", 6 } }));
        const qsizetype typedFrom = session->venkal().output().size();
        ASSERT_TRUE(session->desktop()
                        .xdotool({ QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("60"), QStringLiteral("Venkal") })
                        .succeeded());
        ASSERT_TRUE(target.waitForFieldText(QStringLiteral("singleLine"), mended));
        // The field counts as settled once two reads a moment apart agree; a move away sooner
        // drops an edit in progress.
        ASSERT_TRUE(waitUntil([&] { return e2eFieldSettledWithACorrection(session->venkal().output().mid(typedFrom)); },
            "the correction observer sees the mended field settle"));
        ASSERT_TRUE(target.focus(QStringLiteral("multiLine")));
        ASSERT_TRUE(press(*venkal, QStringLiteral("Remember"))) << "the correction card never asked";
        ASSERT_TRUE(waitUntil([&] { return !shows(QStringLiteral("Remember")); }, "the correction card answered"));
    }
    dictated << misheard;
    EXPECT_TRUE(waitUntil([&] { return session->venkal().output().contains("personal_dictionary_learning_changed action=\"promoted\""); },
        "the name a term of the dictionary"));

    // A dictation into a terminal.
    {
        TerminalProgram terminal(session->desktop(), TerminalProgram::Kind::xterm);
        ASSERT_TRUE(terminal.start()) << terminal.errorText().toStdString();
        const QString command = QStringLiteral("Remember to water the plants.");
        ASSERT_TRUE(session->setBackendScenario(QStringLiteral("ok"), command));
        const SpokenClip clip = SpokenClip::make(QStringLiteral("remember to water the plants"), session->logDirectory());
        ASSERT_TRUE(clip.error.isEmpty()) << clip.error.toStdString();
        QJsonObject receipt;
        failed = dictateAgainstTheClock([&] { return session->dictate(clip); }, E2eDelivery::written, &receipt);
        ASSERT_TRUE(failed.isEmpty()) << failed.toStdString();
        EXPECT_TRUE(terminal.waitForReceived(command.toUtf8()));
        dictated << command;
        waitUntil([&] { return !session->statusHudShown(); }, "the HUD gone");
    }

    // A voice command that creates a reminder in the desktop's task list.
    ASSERT_TRUE(session->focusTarget(QStringLiteral("singleLine")).isEmpty());
    ASSERT_TRUE(session->setCreatedPreview(QJsonObject { { QStringLiteral("reminders"), QJsonArray { QStringLiteral("Buy milk") } } }));
    const SpokenClip command = SpokenClip::make(QStringLiteral("remind me to buy milk tomorrow"), session->logDirectory());
    ASSERT_TRUE(command.error.isEmpty()) << command.error.toStdString();
    failed = session->speakVoiceCommand(command);
    ASSERT_TRUE(failed.isEmpty()) << failed.toStdString();
    ASSERT_TRUE(waitUntil([&] { return session->windowWithRoleFocused(kDemoPreviewPanelRole); }, "the preview panel with the keyboard"))
        << session->venkal().output().right(3000).toStdString();
    ASSERT_TRUE(waitUntil([&] { return shows(QStringLiteral("Buy milk")); }, "the reminder in the preview"));
    ASSERT_GE(session->pressKey(QStringLiteral("space")), 0);
    ASSERT_TRUE(waitUntil([&] { return shows(QStringLiteral("Created")); }, "the reminder created"))
        << session->venkal().output().right(3000).toStdString();
    ASSERT_GE(session->pressKey(QStringLiteral("space")), 0);
    EXPECT_TRUE(waitUntil([&] { return !session->windowWithRoleShown(kDemoPreviewPanelRole); }, "Done to close the panel"));

    DemoProfileStudioSteps studio(*this);
    ASSERT_NO_FATAL_FAILURE(studio.run());
    EXPECT_TRUE(session->criticalLines().isEmpty()) << session->criticalLines().join('\n').toStdString();
    const QString saved = session->saveProfile(out);
    ASSERT_TRUE(saved.isEmpty()) << saved.toStdString();
    studio.expectKeptIn(out);
    for (const QString& text : dictated)
        EXPECT_FALSE(e2eHistoryFilesHolding({ out }, text).isEmpty()) << "the kept history does not hold " << text.toStdString();
    std::fprintf(stdout, "e2e: the profile: %s (%lld dictations, a remembered correction, a connected app, a voice command)\n",
        qPrintable(out), qint64(dictated.size()));
    std::fflush(stdout);
}

} // namespace
} // namespace venkal::testing
