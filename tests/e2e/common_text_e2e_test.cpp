// The snippet palette with the real program on its private desktop: Alt+C over the target's
// field opens the palette (window role "venkal-common-text-palette") without taking the
// keyboard, a choice of the first row writes its body into that field and closes the palette,
// and Alt+C with the palette open closes it again. A snippet longer than the field keeps is
// never reported inserted: the program says so beside the field and offers the snippet to copy.
#include "tests/e2e/e2e_session_options.h"
#include "tests/support/desktop/target_app.h"
#include "tests/support/desktop/terminal_program.h"

namespace venkal::testing {
namespace {

const QByteArray kCommonTextPaletteRole = "venkal-common-text-palette";
const QByteArray kInsertFallbackRole = "venkal-insert-fallback-hud";

class CommonTextEndToEnd : public E2eWindowTest {
protected:
    QString fieldText()
    {
        return session->target().lastFieldState(QStringLiteral("singleLine")).value_or(QJsonObject {}).value("text").toString();
    }

    // Presses Venkal's control of this name (a palette row, a panel's button) as a screen
    // reader does.
    bool press(const QString& name, const char* what)
    {
        return E2eWindowTest::press(*venkal, [&](const QString& shown) { return shown == name; }, what);
    }
    bool chooseRow(const QString& title) { return press(title, "the palette's row"); }
    // The session with these snippets, the target's single-line field focused; empty on success.
    QString startOverTheField(QList<std::pair<QString, QString>> snippets)
    {
        DictationSession::Options options = e2eBuildSessionOptions();
        options.commonTexts = std::move(snippets);
        if (const QString started = start(std::move(options)); !started.isEmpty())
            return started;
        return session->focusTarget(QStringLiteral("singleLine"));
    }
    // Alt+C and the palette on screen.
    bool openPalette()
    {
        return session->pressKey(QStringLiteral("alt+c")) >= 0
            && waitUntil([&] { return session->windowWithRoleShown(kCommonTextPaletteRole); }, "the palette on screen");
    }
    bool logged(const QString& event)
    {
        for (const QString& line : QString::fromUtf8(session->venkal().output()).split(QLatin1Char('\n'))) {
            if (line.contains(QStringLiteral("venkal.analytics")) && line.contains(event))
                return true;
        }
        return false;
    }
};

TEST_F(CommonTextEndToEnd, AChosenSnippetIsWrittenIntoTheFieldThePaletteWasOpenedFrom)
{
    const QString started = startOverTheField({ { QStringLiteral("Greeting"), QStringLiteral("Hello from the palette.") },
        { QStringLiteral("Sign-off"), QStringLiteral("Best regards") } });
    ASSERT_TRUE(started.isEmpty()) << started.toStdString();
    ASSERT_TRUE(openPalette()) << session->venkal().output().right(4000).toStdString();
    EXPECT_FALSE(session->windowWithRoleFocused(kCommonTextPaletteRole)) << "the palette never takes the keyboard";
    ASSERT_TRUE(chooseRow(QStringLiteral("Greeting"))) << session->venkal().output().right(4000).toStdString();
    EXPECT_TRUE(session->target().waitForFieldText(QStringLiteral("singleLine"), QStringLiteral("Note: Hello from the palette.")))
        << fieldText().toStdString() << "\n"
        << session->venkal().output().right(4000).toStdString();
    EXPECT_TRUE(waitUntil([&] { return !session->windowWithRoleShown(kCommonTextPaletteRole); }, "the palette gone"));
    EXPECT_TRUE(waitUntil([&] { return logged(QStringLiteral("common_text_inserted")); }, "the insertion reported"));
    EXPECT_FALSE(logged(QStringLiteral("common_text_copied")));
    EXPECT_EQ(session->readClipboard(), std::optional<QString>(QStringLiteral("keep-me"))) << "the user's clipboard given back";
    // Written as the field's own edit at the caret: the field's undo takes back the snippet
    // alone, and what stood before stays.
    ASSERT_GE(session->pressKey(QStringLiteral("ctrl+z")), 0);
    EXPECT_TRUE(session->target().waitForFieldText(QStringLiteral("singleLine"), QStringLiteral("Note: "))) << fieldText().toStdString();

    // The shortcut closes a palette that is open.
    ASSERT_TRUE(openPalette());
    ASSERT_GE(session->pressKey(QStringLiteral("alt+c")), 0);
    EXPECT_TRUE(waitUntil([&] { return !session->windowWithRoleShown(kCommonTextPaletteRole); }, "the palette closed by the shortcut"));
    EXPECT_TRUE(session->criticalLines().isEmpty()) << session->criticalLines().join(QLatin1Char('\n')).toStdString();
}

// The target's line edit keeps 32,767 characters of what it is given and answers the write as
// done: what it kept is read back, and the snippet is offered beside the field, not reported
// inserted.
TEST_F(CommonTextEndToEnd, ASnippetTheFieldCutsIsNeverReportedInsertedAndIsOfferedToCopy)
{
    QString body;
    for (int line = 0; body.size() < 107'999; ++line)
        body += QStringLiteral("Line %1 of the long snippet. ").arg(line, 5, 10, QLatin1Char('0'));
    body.truncate(107'998);
    body += QLatin1Char('.');
    const QString started = startOverTheField({ { QStringLiteral("Long"), body } });
    ASSERT_TRUE(started.isEmpty()) << started.toStdString();
    ASSERT_TRUE(openPalette()) << session->venkal().output().right(4000).toStdString();
    ASSERT_TRUE(chooseRow(QStringLiteral("Long"))) << session->venkal().output().right(4000).toStdString();
    ASSERT_TRUE(waitUntil([&] { return session->windowWithRoleShown(kInsertFallbackRole); }, "the offer beside the field"))
        << fieldText().size() << "\n"
        << session->venkal().output().right(4000).toStdString();
    EXPECT_EQ(fieldText().size(), 32'767) << "the field kept what its limit lets in";
    EXPECT_FALSE(logged(QStringLiteral("common_text_inserted")));
    EXPECT_FALSE(logged(QStringLiteral("common_text_copied"))) << "nothing copied before the person asks";
    EXPECT_EQ(session->readClipboard(), std::optional<QString>(QStringLiteral("keep-me")));

    ASSERT_TRUE(press(QStringLiteral("Copy"), "the offer's Copy")) << session->venkal().output().right(4000).toStdString();
    EXPECT_TRUE(waitUntil([&] { return session->readClipboard() == std::optional<QString>(body); }, "the whole snippet copied"));
    EXPECT_TRUE(waitUntil([&] { return !session->windowWithRoleShown(kInsertFallbackRole); }, "the offer gone"));
    EXPECT_TRUE(waitUntil([&] { return logged(QStringLiteral("common_text_copied")); }, "the copy reported"));
    EXPECT_TRUE(session->criticalLines().isEmpty()) << session->criticalLines().join(QLatin1Char('\n')).toStdString();
}

// A terminal has no field to bind: the snippet reaches its program as a dictation's text does
// (its paste chord with the clipboard given back, or typing), once, and nothing is copied.
TEST_F(CommonTextEndToEnd, ASnippetOverATerminalReachesItsProgramAndTheClipboardStays)
{
    const QString snippet = QStringLiteral("Hello from the palette.");
    for (const TerminalProgram::Kind kind : { TerminalProgram::Kind::xterm, TerminalProgram::Kind::lxterminal }) {
        DictationSession::Options options = e2eBuildSessionOptions();
        options.commonTexts = { { QStringLiteral("Greeting"), snippet } };
        const QString started = start(std::move(options));
        ASSERT_TRUE(started.isEmpty()) << started.toStdString();
        TerminalProgram terminal(session->desktop(), kind);
        SCOPED_TRACE(terminal.programName().toStdString());
        ASSERT_TRUE(terminal.start()) << terminal.errorText().toStdString();
        DesktopWindows& windows = session->windows();
        ASSERT_TRUE(waitUntil([&] { return windows.isWithin(windows.inputFocus(), terminal.windowId()); },
            "the terminal's window has the input focus"));

        ASSERT_TRUE(openPalette()) << session->venkal().output().right(4000).toStdString();
        ASSERT_TRUE(chooseRow(QStringLiteral("Greeting"))) << session->venkal().output().right(4000).toStdString();
        EXPECT_TRUE(terminal.waitForReceived(snippet.toUtf8()))
            << "the terminal's program received: " << terminal.received().toHex(' ').toStdString() << "\nVenkal's log:\n"
            << session->venkal().output().right(4000).toStdString();
        // A terminal shows nothing to read the snippet back from: no claim either way, as for a
        // dictation there, and nothing copied.
        EXPECT_TRUE(waitUntil([&] { return session->venkal().output().contains("snippet delivery:"); }, "the delivery's end"));
        EXPECT_FALSE(logged(QStringLiteral("common_text_copied")));
        EXPECT_EQ(session->readClipboard(), std::optional<QString>(QStringLiteral("keep-me")));
        if (HasFailure())
            return;
        session.reset();
    }
}

} // namespace
} // namespace venkal::testing
