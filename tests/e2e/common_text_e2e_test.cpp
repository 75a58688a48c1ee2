// The snippet palette with the real program on its private desktop: Alt+C over the target's
// field opens the palette (window role "venkal-common-text-palette") without taking the
// keyboard, a choice of the first row writes its body into that field and closes the palette,
// and Alt+C with the palette open closes it again. A snippet longer than the field keeps is
// never reported inserted: the program says so beside the field and offers the snippet to copy.
// In a formatted field the snippet goes in at the caret or over the selection and its
// neighbours keep their formatting.
#include "tests/e2e/e2e_session_options.h"
#include "tests/support/desktop/target_app.h"
#include "tests/support/desktop/terminal_program.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextBlock>
#include <QTextDocument>

#include <signal.h>

#include <algorithm>
#include <cctype>
#include <vector>

namespace venkal::testing {
namespace {

const QByteArray kCommonTextPaletteRole = "venkal-common-text-palette";
const QByteArray kInsertFallbackRole = "venkal-insert-fallback-hud";

// The person's key held down during a typing (xdotool's name), or none for a layout change, and
// the cause the stop is logged with.
// XF86AudioMute.
constexpr std::uint32_t kMuteKeysym = 0x1008ff12;

struct PersonsMove {
    const char* name;
    QByteArray cause;
    // Held through xdotool (the XTest keyboard); empty: another layout loaded.
    QString key;
    // Held on the server's own keyboard instead, as a person's keyboard is (0: none).
    std::uint32_t personsKeysym = 0;
    // Tapped once instead of held (a dead key or a lock), on the person's keyboard or through
    // xdotool; finished after the row's checks, by the person's space or a second tap.
    bool tapOnce = false;
    // A held key tapped again and again before it is held, as fingers resting on it do.
    bool tapsFirst = true;
};

class CommonTextEndToEnd : public E2eWindowTest {
protected:
    // A long typing into xterm, and each of the person's moves at ten moments through it.
    void sweepTheTyping(const std::vector<PersonsMove>& moves, const QStringList& layout = { QStringLiteral("us") });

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
    // The session with these snippets and xterm in front with the input focus; empty on success.
    QString startOverXterm(QList<std::pair<QString, QString>> snippets)
    {
        DictationSession::Options options = e2eBuildSessionOptions();
        options.commonTexts = std::move(snippets);
        if (const QString started = start(std::move(options)); !started.isEmpty())
            return started;
        xterm = std::make_unique<TerminalProgram>(session->desktop(), TerminalProgram::Kind::xterm);
        return startTerminalWithFocus(*xterm);
    }
    // The snippet of this title chosen from the palette over whatever has the focus.
    bool chooseSnippet(const QString& title) { return openPalette() && chooseRow(title); }
    // The snippet's writer gave up before writing, for want of time on a busy machine: its commit
    // lease or its window ran out (as a dictation's delivery lost to the clock).
    bool deliveryLostToTheClock()
    {
        const QByteArray log = session->venkal().output();
        return log.contains("snippet delivery: manualCopyReady not_issued writeback_deadline_exceeded")
            || log.contains("snippet delivery: manualCopyReady not_issued target_changed_before_commit");
    }
    // How much the log says went in of the last snippet written in part, for this cause.
    qsizetype loggedPartialUnits(const QByteArray& cause)
    {
        const QByteArray log = session->venkal().output();
        const QByteArray mark = "snippet partial: " + cause + ' ';
        const qsizetype at = log.lastIndexOf(mark);
        if (at < 0)
            return -1;
        const qsizetype from = at + mark.size();
        return log.mid(from, log.indexOf(' ', from) - from).toLongLong();
    }
    // The units the last stop of `cause` told as gone out after a change of layout.
    qsizetype loggedUncertainUnits(const QByteArray& cause)
    {
        const QByteArray log = session->venkal().output();
        const qsizetype at = log.lastIndexOf("snippet partial: " + cause + ' ');
        const QByteArray mark = " uncertain ";
        const qsizetype from = at < 0 ? -1 : log.indexOf(mark, at);
        if (from < 0)
            return -1;
        const qsizetype number = from + mark.size();
        qsizetype end = number;
        while (end < log.size() && std::isdigit(static_cast<unsigned char>(log.at(end))))
            ++end;
        return log.mid(number, end - number).toLongLong();
    }
    // A snippet of plain words that takes xterm about ten seconds to be typed.
    static QString longWords()
    {
        QString body;
        while (body.size() < 30'000)
            body += QStringLiteral("word ");
        return body.trimmed();
    }

    std::unique_ptr<TerminalProgram> xterm;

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

// The text of a formatted field's bold runs, in order, from the HTML it reported.
QString boldTextOf(const QString& html)
{
    QTextDocument document;
    document.setHtml(html);
    QString bold;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
            if (fragment.fragment().charFormat().fontWeight() >= QFont::Bold)
                bold += fragment.fragment().text();
        }
    }
    return bold;
}

// Alt+C that opens nothing is answered on the screen, where a screen reader reads it, on this
// desktop without a tray (nobody on the session bus hosts tray items): without snippets a panel
// names the Dashboard's Snippets card, and during a recording the recording's own panel says to
// finish it first.
TEST_F(CommonTextEndToEnd, AltCThatOpensNothingSaysWhyOnTheScreenWithoutATray)
{
    const QString started = startOverTheField({});
    ASSERT_TRUE(started.isEmpty()) << started.toStdString();
    // A panel is heard by its name and its description (the painted card's detail).
    const auto read = [&](const QString& words) {
        for (const AccessibleTree::Node& node : tree->findNamed(*venkal, [](const QString&) { return true; })) {
            if (tree->name(node).contains(words) || tree->description(node).contains(words))
                return true;
        }
        return false;
    };
    ASSERT_GE(session->pressKey(QStringLiteral("alt+c")), 0);
    EXPECT_TRUE(waitUntil([&] { return read(QStringLiteral("on the Dashboard\u2019s Snippets card")); }, "the empty snippets' answer read"))
        << session->venkal().output().right(3000).toStdString();
    EXPECT_FALSE(session->windowWithRoleShown(kCommonTextPaletteRole));

    ASSERT_GE(session->doubleTapControl(), 0);
    ASSERT_TRUE(waitUntil([&] { return session->statusHudShown() && session->venkal().output().contains("voice_capture_start"); },
        "the recording's panel"))
        << session->venkal().output().right(3000).toStdString();
    ASSERT_GE(session->pressKey(QStringLiteral("alt+c")), 0);
    EXPECT_TRUE(waitUntil([&] { return read(QStringLiteral("Finish the current recording")); }, "the refusal read on the recording's panel"))
        << session->venkal().output().right(3000).toStdString();
    EXPECT_FALSE(session->windowWithRoleShown(kCommonTextPaletteRole));
    ASSERT_GE(session->pressKey(QStringLiteral("Escape")), 0);
}

// Into "I saw teh cat." with "saw" bold, the snippet written at the caret, or over the selected
// word, is the field's own edit: the other text and its formatting stay, the snippet takes the
// plain formatting around it, and the field's undo takes back the snippet alone.
TEST_F(CommonTextEndToEnd, ASnippetInAFormattedFieldKeepsItsNeighboursFormattingAndUndoesAlone)
{
    const QString field = QStringLiteral("richText");
    const QString html = QStringLiteral("I <b>saw</b> teh cat.");
    const QString plain = QStringLiteral("I saw teh cat.");
    struct Case {
        const char* what;
        int start;
        int length;
        QString snippet;
        QString written;
    };
    const QList<Case> cases {
        { "at the caret", 13, 0, QStringLiteral("s and dogs"), QStringLiteral("I saw teh cats and dogs.") },
        { "over the selected word", 6, 3, QStringLiteral("the"), QStringLiteral("I saw the cat.") },
    };
    QList<std::pair<QString, QString>> snippets;
    for (const Case& each : cases)
        snippets.append({ QString::fromLatin1(each.what), each.snippet });
    DictationSession::Options options = e2eBuildSessionOptions();
    options.commonTexts = snippets;
    const QString started = start(std::move(options));
    ASSERT_TRUE(started.isEmpty()) << started.toStdString();
    TargetApp& target = session->target();
    const auto formatted = [&] { return target.lastFieldState(field).value_or(QJsonObject {}).value("html").toString(); };
    const auto insertionsReported = [&] {
        qsizetype reported = 0;
        for (const QString& line : QString::fromUtf8(session->venkal().output()).split(QLatin1Char('\n')))
            reported += line.contains(QStringLiteral("venkal.analytics")) && line.contains(QStringLiteral("common_text_inserted")) ? 1 : 0;
        return reported;
    };
    qsizetype inserted = 0;

    for (const Case& each : cases) {
        SCOPED_TRACE(each.what);
        ASSERT_TRUE(target.command({ { "command", "setHtml" }, { "field", field }, { "html", html } })) << target.errorText().toStdString();
        const QString focused = session->focusTarget(field);
        ASSERT_TRUE(focused.isEmpty()) << focused.toStdString();
        ASSERT_TRUE(target.command({ { "command", "select" }, { "field", field }, { "start", each.start }, { "length", each.length } }));
        ASSERT_TRUE(waitUntil(
            [&] {
                const QJsonObject state = target.lastFieldState(field).value_or(QJsonObject {});
                return state.value("text") == plain && state.value("selectionStart") == each.start
                    && state.value("selectionLength") == each.length;
            },
            "the caret or the selection in the formatted field"))
            << target.transcript().right(2000).toStdString();
        ASSERT_EQ(boldTextOf(formatted()), QStringLiteral("saw")) << formatted().toStdString();

        ASSERT_TRUE(openPalette()) << session->venkal().output().right(4000).toStdString();
        ASSERT_TRUE(chooseRow(QString::fromLatin1(each.what))) << session->venkal().output().right(4000).toStdString();
        EXPECT_TRUE(target.waitForFieldText(field, each.written))
            << target.transcript().right(3000).toStdString() << "\n"
            << session->venkal().output().right(4000).toStdString();
        EXPECT_EQ(boldTextOf(formatted()), QStringLiteral("saw")) << formatted().toStdString();
        // The program reads the field back before it reports the snippet in: the undo waits for that.
        ++inserted;
        ASSERT_TRUE(waitUntil([&] { return insertionsReported() == inserted; }, "the insertion reported"))
            << session->venkal().output().right(4000).toStdString();

        ASSERT_GE(session->pressKey(QStringLiteral("ctrl+z")), 0);
        EXPECT_TRUE(target.waitForFieldText(field, plain)) << target.transcript().right(3000).toStdString();
        EXPECT_EQ(boldTextOf(formatted()), QStringLiteral("saw")) << formatted().toStdString();
        if (HasFailure())
            return;
    }
    EXPECT_FALSE(logged(QStringLiteral("common_text_copied")));
    EXPECT_EQ(session->readClipboard(), std::optional<QString>(QStringLiteral("keep-me"))) << "the user's clipboard given back";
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
    // Told how much the field kept ("Note: " and the snippet's first 32,761 characters), of how much.
    EXPECT_TRUE(waitUntil([&] { return session->venkal().output().contains("snippet partial: field_kept 32761 of 107999"); },
        "the cut told with what the field kept"))
        << session->venkal().output().right(4000).toStdString();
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
        // The snippet goes by the dictation's writer, whose window for one write is the
        // dictation's too: on a machine too busy to find the terminal's window within it nothing
        // is written, and copying is all that is left, which the person is told beside the
        // terminal. Either way the writer was asked, never a bare copy.
        ASSERT_TRUE(waitUntil([&] { return session->venkal().output().contains("snippet delivery:"); }, "the delivery's end"))
            << session->venkal().output().right(4000).toStdString();
        const QByteArray log = session->venkal().output();
        if (log.contains("snippet delivery: manualCopyReady not_issued writeback_deadline_exceeded")) {
            std::fprintf(stderr, "e2e: the machine was too busy for the write's window: the snippet was copied and said so\n");
            EXPECT_TRUE(waitUntil([&] { return session->venkal().output().contains("show success title: Snippet copied."); },
                "the copy said beside the terminal"));
            EXPECT_EQ(session->readClipboard(), std::optional<QString>(snippet));
            EXPECT_TRUE(terminal.received().isEmpty()) << terminal.received().toHex(' ').toStdString();
        } else {
            EXPECT_TRUE(terminal.waitForReceived(snippet.toUtf8()))
                << "the terminal's program received: " << terminal.received().toHex(' ').toStdString() << "\nVenkal's log:\n"
                << session->venkal().output().right(4000).toStdString();
            // A terminal shows nothing to read the snippet back from: no claim either way, as for
            // a dictation there, and nothing copied.
            EXPECT_FALSE(logged(QStringLiteral("common_text_copied")));
            EXPECT_EQ(session->readClipboard(), std::optional<QString>(QStringLiteral("keep-me")));
        }
        if (HasFailure())
            return;
        session.reset();
    }
}

// In xterm only typing reaches the shell: a snippet whose text holds control characters and a
// tab arrives as its plain characters, the tab as a space (no Ctrl+C, no escape sequence, no
// completion), and one with a line break is not typed at all (each Return would run a line in
// bash) but offered beside the terminal, whose Copy puts the whole of it on the clipboard.
TEST_F(CommonTextEndToEnd, ControlCharactersATabAndLineBreaksNeverRunAnythingInATerminal)
{
    const QString controls = QStringLiteral("echo one") + QChar(0x03) + QStringLiteral("\tTWO") + QChar(0x1B) + QStringLiteral("[2J");
    const QString twoLines = QStringLiteral("echo first\necho second");
    const QString started
        = startOverXterm({ { QStringLiteral("Controls"), controls }, { QStringLiteral("Two lines"), twoLines } });
    ASSERT_TRUE(started.isEmpty()) << started.toStdString();
    TerminalProgram& terminal = *xterm;

    ASSERT_TRUE(chooseSnippet(QStringLiteral("Controls"))) << session->venkal().output().right(4000).toStdString();
    ASSERT_TRUE(waitUntil([&] { return session->venkal().output().contains("snippet delivery:"); }, "the first delivery's end"))
        << session->venkal().output().right(4000).toStdString();
    if (deliveryLostToTheClock())
        GTEST_SKIP() << "the machine was too busy for the write's window";
    // A letter typed after the receipt reaches the program after anything Venkal sent it.
    ASSERT_TRUE(session->typeText(QStringLiteral("z")));
    EXPECT_TRUE(terminal.waitForReceived(QByteArrayLiteral("echo one TWO[2Jz")))
        << "the terminal's program received: " << terminal.received().toHex(' ').toStdString();

    ASSERT_TRUE(chooseSnippet(QStringLiteral("Two lines"))) << session->venkal().output().right(4000).toStdString();
    ASSERT_TRUE(waitUntil([&] { return session->windowWithRoleShown(kInsertFallbackRole); }, "the offer beside the terminal"))
        << session->venkal().output().right(4000).toStdString();
    EXPECT_TRUE(session->venkal().output().contains("snippet delivery: manualCopyReady not_issued terminal_line_break"))
        << session->venkal().output().right(4000).toStdString();
    ASSERT_TRUE(terminal.focus()) << terminal.errorText().toStdString();
    ASSERT_TRUE(session->typeText(QStringLiteral("y")));
    EXPECT_TRUE(terminal.waitForReceived(QByteArrayLiteral("echo one TWO[2Jzy")))
        << "nothing of the two lines: " << terminal.received().toHex(' ').toStdString();
    EXPECT_EQ(session->readClipboard(), std::optional<QString>(QStringLiteral("keep-me"))) << "nothing copied unasked";
    ASSERT_TRUE(press(QStringLiteral("Copy"), "the offer's Copy")) << session->venkal().output().right(4000).toStdString();
    EXPECT_TRUE(waitUntil([&] { return session->readClipboard() == std::optional<QString>(twoLines); }, "the snippet copied"));
    EXPECT_TRUE(session->criticalLines().isEmpty()) << session->criticalLines().join(QLatin1Char('\n')).toStdString();
}

// A long snippet typed into xterm (about ten seconds of keys) while the person brings the
// target's window forward: the keys stop there, the target's field gets none of them, and the
// person is told how much reached the terminal, with the whole snippet to copy.
TEST_F(CommonTextEndToEnd, ALongTypingStopsWhenAnotherWindowComesForwardAndThatWindowGetsNothing)
{
    const QString body = longWords();
    const QString started = startOverXterm({ { QStringLiteral("Long"), body } });
    ASSERT_TRUE(started.isEmpty()) << started.toStdString();
    TerminalProgram& terminal = *xterm;

    ASSERT_TRUE(chooseSnippet(QStringLiteral("Long"))) << session->venkal().output().right(4000).toStdString();
    ASSERT_TRUE(waitUntil([&] { return terminal.received().size() >= 200 || session->venkal().output().contains("snippet delivery:"); },
        "the typing under way"))
        << session->venkal().output().right(4000).toStdString();
    if (deliveryLostToTheClock())
        GTEST_SKIP() << "the machine was too busy for the write's window";
    ASSERT_FALSE(session->venkal().output().contains("snippet delivery:")) << "typed whole before the switch";
    const QString focused = session->focusTarget(QStringLiteral("singleLine"));
    ASSERT_TRUE(focused.isEmpty()) << focused.toStdString();
    ASSERT_TRUE(waitUntil([&] { return session->venkal().output().contains("snippet partial: focus_left"); }, "the stop told"))
        << session->venkal().output().right(4000).toStdString();
    EXPECT_TRUE(waitUntil([&] { return session->windowWithRoleShown(kInsertFallbackRole); }, "the offer with the whole snippet"));
    const qsizetype reached = terminal.received().size();
    EXPECT_LT(reached, body.size());
    // A letter typed now reaches the field after anything Venkal sent it. The keyboard checks
    // the focus as the last thing before each piece's keys: once it has seen the field's window
    // with the focus, not one key more goes out. The move can still come between that look and
    // the keys (another client's request); the keys after it are told as possibly gone there,
    // and are the only ones the field may hold.
    ASSERT_TRUE(session->typeText(QStringLiteral("q")));
    ASSERT_TRUE(waitUntil([&] { return fieldText().contains(QLatin1Char('q')); }, "the person's letter in the field"))
        << "the field holds " << fieldText().left(200).toStdString();
    // "Note: " and the letter are the field's own.
    QString arrived = fieldText();
    if (arrived.startsWith(QStringLiteral("Note: ")))
        arrived.remove(0, 6);
    arrived.remove(QLatin1Char('q'));
    std::fprintf(stderr, "e2e: %lld characters reached the terminal; the field got %lld of the snippet\n", qlonglong(reached),
        qlonglong(arrived.size()));
    // Every character the program says it typed went to the terminal: none after the stop.
    const qsizetype typed = loggedPartialUnits("focus_left");
    const qsizetype uncertain = loggedUncertainUnits("focus_left");
    ASSERT_GE(uncertain, 0) << "no uncertain count told";
    EXPECT_LE(arrived.size(), uncertain) << "the field holds " << fieldText().left(200).toStdString();
    // The offer says it as a screen reader reads it (its alert's description): characters that
    // went out after the move may be in the other window, and the person is asked to look there.
    const auto offerSays = [&](const QString& words) {
        for (const AccessibleTree::Node& node : tree->findNamed(*venkal, QStringLiteral("Only part of the text went in"))) {
            if (tree->description(node).contains(words))
                return true;
        }
        return false;
    };
    EXPECT_TRUE(waitUntil([&] { return offerSays(QStringLiteral("Typing stopped when you switched windows")); }, "the offer's words"));
    EXPECT_EQ(offerSays(QStringLiteral("may have gone to the other window: check it")), uncertain > 0) << uncertain << " told uncertain";
    // The same characters; their order is the field's, whose caret the focus's move may place.
    QString arrivedSorted = arrived;
    QString toldSorted = body.mid(typed, arrived.size());
    std::sort(arrivedSorted.begin(), arrivedSorted.end());
    std::sort(toldSorted.begin(), toldSorted.end());
    EXPECT_EQ(arrivedSorted, toldSorted) << typed << " told typed; the field holds " << fieldText().left(200).toStdString();
    EXPECT_TRUE(waitUntil([&] { return terminal.received().size() == typed; }, "the typed characters accounted for"))
        << typed << " typed, " << terminal.received().size() << " in the terminal, " << arrived.size() << " in the field";
    EXPECT_TRUE(session->criticalLines().isEmpty()) << session->criticalLines().join(QLatin1Char('\n')).toStdString();
}

// The same long typing, left alone: after a moment the status HUD shows how far it got, and
// Escape (held from the terminal) stops it; the terminal has exactly what the program says was
// typed, and nothing more comes.
TEST_F(CommonTextEndToEnd, ALongTypingShowsItsProgressAndEscapeStopsIt)
{
    const QString body = longWords();
    const QString started = startOverXterm({ { QStringLiteral("Long"), body } });
    ASSERT_TRUE(started.isEmpty()) << started.toStdString();
    TerminalProgram& terminal = *xterm;

    ASSERT_TRUE(chooseSnippet(QStringLiteral("Long"))) << session->venkal().output().right(4000).toStdString();
    ASSERT_TRUE(waitUntil([&] { return session->statusHudShown() || session->venkal().output().contains("snippet delivery:"); },
        "the typing's progress on screen"))
        << session->venkal().output().right(4000).toStdString();
    if (deliveryLostToTheClock())
        GTEST_SKIP() << "the machine was too busy for the write's window";
    ASSERT_FALSE(session->venkal().output().contains("snippet delivery:")) << "typed whole before its progress showed";
    ASSERT_GE(session->pressKey(QStringLiteral("Escape")), 0);
    ASSERT_TRUE(waitUntil([&] { return session->venkal().output().contains("snippet partial: stopped"); }, "the stop told"))
        << session->venkal().output().right(4000).toStdString();
    EXPECT_TRUE(waitUntil([&] { return session->windowWithRoleShown(kInsertFallbackRole); }, "the offer with the whole snippet"));
    const qsizetype typed = loggedPartialUnits("stopped");
    EXPECT_GT(typed, 0);
    EXPECT_LT(typed, body.size());
    // A letter typed now reaches the program after anything Venkal sent it; Escape never did.
    // While Escape is down the keyboard is Venkal's (its grab) and no piece goes out, so the
    // terminal has exactly the snippet's start the program says it typed.
    ASSERT_TRUE(session->typeText(QStringLiteral("q")));
    ASSERT_TRUE(waitUntil([&] { return terminal.received().endsWith('q'); }, "the person's letter in the terminal"))
        << terminal.received().size() << " bytes, ending " << terminal.received().right(40).toStdString();
    const QByteArray received = terminal.received().chopped(1);
    EXPECT_TRUE(body.toUtf8().startsWith(received)) << "ending " << received.right(40).toStdString();
    EXPECT_EQ(received.size(), typed);
    EXPECT_TRUE(session->criticalLines().isEmpty()) << session->criticalLines().join(QLatin1Char('\n')).toStdString();
}

// What `xkbcomp` dumps of the desktop's keymap: its key symbols, its types and its indicators.
QByteArray keymapDump(const TestDesktop& desktop)
{
    const DesktopToolRun dump = desktop.run(QStringLiteral("xkbcomp"),
        { QStringLiteral("-xkb"), desktop.environment().value(QStringLiteral("DISPLAY")), QStringLiteral("-") });
    return dump.succeeded() ? dump.standardOutput : QByteArray();
}

// A long typing into xterm, and the person's move at ten moments through it: the typing stops
// before any key of Venkal's combines with the person's or goes out under the other layout, the
// person is told how much went in (exactly what the terminal's program has of the snippet, the
// person's own `q` aside, with not one control byte), and the keymap is as before.
TEST_F(CommonTextEndToEnd, ALongTypingStopsAtThePersonsHeldKeyAtEveryMoment)
{
    // Held on the person's own keyboard: a key another client posts through the XTest keyboard
    // among a piece's keys is told as making the piece uncertain (the keyboard's own tests).
    sweepTheTyping({ { .name = "q held", .cause = "keyboard_in_use", .personsKeysym = 0x71, .tapsFirst = false } });
}

// The person's modifier pressed on their own keyboard at ten moments: it waits in the server
// while a piece's keys go out, so no key of Venkal's is typed with it (no control byte, no 8-bit
// character), and the window manager, which an Alt+Space would have reached, keeps running.
TEST_F(CommonTextEndToEnd, ALongTypingStopsAtThePersonsModifierAtEveryMoment)
{
    // Two taps of Ctrl are the recording shortcut, whatever comes between them: the person's keys
    // held back under a piece are posted again after it, behind any the person types as the hold
    // ends, so a key between two taps can come after both. Ctrl is pressed once and held; its
    // taps among a piece's keys are the keyboard's own test, which has no shortcuts.
    sweepTheTyping({ { .name = "Ctrl held", .cause = "keyboard_in_use", .personsKeysym = 0xffe3, .tapsFirst = false },
        { .name = "Alt held", .cause = "keyboard_in_use", .personsKeysym = 0xffe9 },
        { .name = "Shift held", .cause = "keyboard_in_use", .personsKeysym = 0xffe1 } });
}

// Another layout loaded at ten moments: it can come among a piece's keys, which nothing but a
// grab of the server (holding every other client whenever Venkal stalls) would keep out. The
// stop tells what went in before it as typed, and the rest of that piece as possibly other
// characters: the terminal holds exactly the told start, then at most the told tail.
TEST_F(CommonTextEndToEnd, ALongTypingStopsAtAnotherLayoutAtEveryMoment)
{
    sweepTheTyping({ { "German layout loaded", "layout_changed", QString() } });
}

// A dead key or Caps Lock tapped once at ten moments, on the person's keyboard and through
// another client's XTest keys: the next key typed would finish the sequence or come out in
// capitals. The typing stops; the person's keyboard's keys wait while a piece goes out, so the
// terminal holds exactly the told start; XTest keys can come among a piece's keys, whose tail is
// then told as possibly other characters.
TEST_F(CommonTextEndToEnd, ALongTypingStopsAtThePersonsDeadKeyOrCapsLockAtEveryMoment)
{
    sweepTheTyping({ { "dead_acute tapped", "keyboard_in_use", QString(), 0xfe51, true },
                       { "Caps_Lock tapped", "keyboard_in_use", QString(), 0xffe5, true },
                       { "dead_acute through XTest", "keyboard_in_use", QStringLiteral("dead_acute"), 0, true },
                       { "Caps_Lock through XTest", "keyboard_in_use", QStringLiteral("Caps_Lock"), 0, true } },
        { QStringLiteral("-layout"), QStringLiteral("us"), QStringLiteral("-variant"), QStringLiteral("intl") });
}

void CommonTextEndToEnd::sweepTheTyping(const std::vector<PersonsMove>& moves, const QStringList& layout)
{
    // "z" and "y" change places in the German layout, and "ö" is typed through a spare key.
    QString body;
    while (body.size() < 30'000)
        body += QStringLiteral("lazy wörd ");
    body = body.trimmed();
    const QString started = startOverXterm({ { QStringLiteral("Long"), body } });
    ASSERT_TRUE(started.isEmpty()) << started.toStdString();
    TerminalProgram& terminal = *xterm;
    const TestDesktop& desktop = session->desktop();
    // The layout the rows go back to, as setxkbmap makes it.
    ASSERT_TRUE(desktop.setxkbmap(layout).succeeded());
    const QByteArray keymapBefore = keymapDump(desktop);
    ASSERT_FALSE(keymapBefore.isEmpty());
    const bool windowManagerAtStart = desktop.windowManagerRunning();
    for (const PersonsMove& row : moves) {
        for (int moment = 0; moment < 10; ++moment) {
            SCOPED_TRACE(std::string(row.name) + ", moment " + std::to_string(moment));
            const qsizetype before = terminal.received().size();
            const int stopsBefore = session->venkal().output().count("snippet partial: " + row.cause + ' ');
            ASSERT_TRUE(chooseSnippet(QStringLiteral("Long"))) << session->venkal().output().right(4000).toStdString();
            // The moment: this much more in the terminal.
            const qsizetype at = before + 100 + 250 * moment;
            ASSERT_TRUE(waitUntil([&] { return terminal.received().size() >= at || deliveryLostToTheClock(); }, "the typing under way"))
                << session->venkal().output().right(4000).toStdString();
            if (deliveryLostToTheClock())
                GTEST_SKIP() << "the machine was too busy for the write's window";
            const auto stopTold = [&] { return session->venkal().output().count("snippet partial: " + row.cause + ' ') > stopsBefore; };
            bool held = false;
            const auto tapOnce = [&] {
                if (row.personsKeysym) {
                    ASSERT_EQ(desktop.personKey(row.personsKeysym, true), QString());
                    ASSERT_EQ(desktop.personKey(row.personsKeysym, false), QString());
                } else {
                    ASSERT_TRUE(desktop.xdotool({ QStringLiteral("key"), row.key }).succeeded());
                }
            };
            if (row.tapOnce) {
                tapOnce();
            } else if (row.personsKeysym) {
                // Tapped first, as a person's fingers rest on it: taps that fall among a piece's
                // keys are what would turn them into commands. A tap of the mute key (a key, not
                // a modifier, that neither the terminal, the window manager nor Venkal takes)
                // after each keeps the taps from making a chord of modifiers with the last one.
                for (int tap = 0; row.tapsFirst && tap < 30 && !stopTold(); ++tap) {
                    ASSERT_EQ(desktop.personKey(row.personsKeysym, true), QString());
                    ASSERT_EQ(desktop.personKey(row.personsKeysym, false), QString());
                    ASSERT_EQ(desktop.personKey(kMuteKeysym, true), QString());
                    ASSERT_EQ(desktop.personKey(kMuteKeysym, false), QString());
                }
                held = !stopTold();
                if (held) {
                    ASSERT_EQ(desktop.personKey(row.personsKeysym, true), QString());
                }
            } else if (row.key.isEmpty())
                ASSERT_TRUE(desktop.setxkbmap({ QStringLiteral("de") }).succeeded());
            else
                ASSERT_TRUE(desktop.xdotool({ QStringLiteral("keydown"), row.key }).succeeded());
            const bool told = waitUntil(stopTold, "the stop told");
            if (row.tapOnce) {
            } else if (row.personsKeysym) {
                if (held) {
                    ASSERT_EQ(desktop.personKey(row.personsKeysym, false), QString());
                }
            } else if (row.key.isEmpty())
                ASSERT_TRUE(desktop.setxkbmap({ QStringLiteral("us") }).succeeded());
            else
                ASSERT_TRUE(desktop.xdotool({ QStringLiteral("keyup"), row.key }).succeeded());
            ASSERT_TRUE(told) << session->venkal().output().right(4000).toStdString();
            ASSERT_TRUE(waitUntil([&] { return session->windowWithRoleShown(kInsertFallbackRole); }, "the offer of the rest"));
            const qsizetype typed = loggedPartialUnits(row.cause);
            const qsizetype uncertain = loggedUncertainUnits(row.cause);
            ASSERT_GT(typed, 0);
            ASSERT_LT(typed, body.size());
            ASSERT_GE(uncertain, 0) << "no uncertain count told";
            // The person's dead key waits in the terminal for its next key, and the lock stays
            // locked: finished as a person would, once the row's bytes are checked.
            const auto finishTap = [&] {
                if (!row.tapOnce)
                    return;
                if (row.personsKeysym == 0xffe5 || row.key == QStringLiteral("Caps_Lock")) {
                    tapOnce();
                    return;
                }
                const qsizetype size = terminal.received().size();
                ASSERT_EQ(desktop.personKey(0x20, true), QString());
                ASSERT_EQ(desktop.personKey(0x20, false), QString());
                ASSERT_TRUE(waitUntil([&] { return terminal.received().size() > size; }, "the dead key finished"));
            };
            // Only a change of layout, or another client's keys among a piece's, can make keys
            // come out as other characters.
            if ((row.key.isEmpty() && !row.personsKeysym) || (row.tapOnce && !row.key.isEmpty())) {
                const QString start = body.left(typed);
                ASSERT_TRUE(waitUntil([&] { return QString::fromUtf8(terminal.received().mid(before)).size() >= start.size(); },
                    "the typed characters in the terminal"));
                const QString arrived = QString::fromUtf8(terminal.received().mid(before));
                qsizetype differs = 0;
                while (differs < std::min(arrived.size(), start.size()) && arrived.at(differs) == start.at(differs))
                    ++differs;
                EXPECT_EQ(arrived.left(typed), start) << typed << " told typed, " << uncertain << " uncertain; from character "
                                                      << differs << ": \"" << arrived.mid(differs, 40).toStdString() << "\" for \""
                                                      << start.mid(differs, 40).toStdString() << '"';
                EXPECT_LE(arrived.size() - typed, uncertain) << "more than the told tail: \"" << arrived.mid(typed).toStdString() << '"';
                EXPECT_TRUE(waitUntil([&] { return keymapDump(desktop) == keymapBefore; }, "the keymap as it was"));
                EXPECT_EQ(desktop.windowManagerRunning(), windowManagerAtStart) << "the window manager ended";
                ASSERT_TRUE(press(QStringLiteral("Close"), "the offer's Close"));
                ASSERT_TRUE(waitUntil([&] { return !session->windowWithRoleShown(kInsertFallbackRole); }, "the offer closed"));
                ASSERT_TRUE(xterm->focus()) << xterm->errorText().toStdString();
                finishTap();
                continue;
            }
            EXPECT_EQ(uncertain, 0);
            // The person's own letter is theirs; everything else is the snippet's start.
            const QByteArray expected = body.left(typed).toUtf8();
            ASSERT_TRUE(waitUntil([&] {
                QByteArray arrived = terminal.received().mid(before);
                arrived.replace('q', QByteArray());
                return arrived.size() >= expected.size();
            }, "the typed characters in the terminal"));
            QByteArray arrived = terminal.received().mid(before);
            arrived.replace('q', QByteArray());
            qsizetype differs = 0;
            while (differs < std::min(arrived.size(), expected.size()) && arrived.at(differs) == expected.at(differs))
                ++differs;
            EXPECT_TRUE(arrived == expected) << typed << " typed; " << arrived.size() << " bytes arrived, " << expected.size()
                                             << " expected; from byte " << differs << ": \"" << arrived.mid(differs, 40).toStdString()
                                             << "\" for \"" << expected.mid(differs, 40).toStdString() << '"';
            EXPECT_TRUE(waitUntil([&] { return keymapDump(desktop) == keymapBefore; }, "the keymap as it was"));
            EXPECT_EQ(desktop.windowManagerRunning(), windowManagerAtStart) << "the window manager ended";
            ASSERT_TRUE(press(QStringLiteral("Close"), "the offer's Close"));
            ASSERT_TRUE(waitUntil([&] { return !session->windowWithRoleShown(kInsertFallbackRole); }, "the offer closed"));
            ASSERT_TRUE(xterm->focus()) << xterm->errorText().toStdString();
            finishTap();
        }
    }
    EXPECT_TRUE(session->criticalLines().isEmpty()) << session->criticalLines().join(QLatin1Char('\n')).toStdString();
}

// Venkal stopped (SIGSTOP) at thirty moments of a long typing into xterm: every other client of
// the display is answered while it is stopped (xdpyinfo within 100 ms), since Venkal holds no
// server grab across anything that can wait, and the terminal gets only the snippet's start.
TEST_F(CommonTextEndToEnd, AStoppedVenkalNeverHoldsUpTheDesktopWhileItTypes)
{
    QString body;
    while (body.size() < 60'000)
        body += QStringLiteral("word ");
    body = body.trimmed();
    const QString started = startOverXterm({ { QStringLiteral("Long"), body } });
    ASSERT_TRUE(started.isEmpty()) << started.toStdString();
    TerminalProgram& terminal = *xterm;
    const TestDesktop& desktop = session->desktop();
    ASSERT_TRUE(chooseSnippet(QStringLiteral("Long"))) << session->venkal().output().right(4000).toStdString();
    const pid_t pid = pid_t(session->venkal().pid());
    const auto stopped = [&] {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        const QByteArray line = stat.open(QIODevice::ReadOnly) ? stat.readAll() : QByteArray();
        const qsizetype close = line.lastIndexOf(')');
        return close > 0 && line.mid(close + 2, 1) == "T";
    };
    int stops = 0;
    for (; stops < 30; ++stops) {
        SCOPED_TRACE("stop " + std::to_string(stops));
        const qsizetype at = terminal.received().size() + 50;
        if (!waitUntil([&] { return terminal.received().size() >= at || session->venkal().output().contains("snippet delivery:"); },
                "more of the snippet")
            || session->venkal().output().contains("snippet delivery:"))
            break;
        ::kill(pid, SIGSTOP);
        ASSERT_TRUE(waitUntil(stopped, "Venkal stopped"));
        QElapsedTimer answer;
        answer.start();
        const DesktopToolRun info = desktop.run(QStringLiteral("xdpyinfo"), {}, {}, std::chrono::seconds(5));
        const qint64 took = answer.elapsed();
        ::kill(pid, SIGCONT);
        EXPECT_TRUE(info.succeeded()) << info.description.toStdString();
        EXPECT_LE(took, 100) << "xdpyinfo answered after " << took << " ms";
    }
    EXPECT_GE(stops, 30) << "the typing ended before the sweep: " << session->venkal().output().right(2000).toStdString();
    EXPECT_TRUE(body.toUtf8().startsWith(terminal.received())) << "ending " << terminal.received().right(60).toStdString();
    ASSERT_GE(session->pressKey(QStringLiteral("Escape")), 0);
    EXPECT_TRUE(session->criticalLines().isEmpty()) << session->criticalLines().join(QLatin1Char('\n')).toStdString();
}

// Snippets deleted in the snippet manager, one a round, with Venkal killed (SIGKILL) across the
// workspace's write at the moments of killSweepMoments() (as the manager says it is deleted, and
// at the times after the press), over a workspace heavy enough that its write is still going at
// the early kills. Wherever the kill lands, the next start's manager lists what it listed before
// the delete or that without the deleted snippet, never anything else, and the stored workspace
// holds the same, whole; once the manager had said the snippet was deleted before the kill, it
// stays deleted. For a stored guest and for a signed-in account.
TEST_F(CommonTextEndToEnd, ASnippetDeletedAndKilledAtOnceStaysDeleted)
{
    const QList<KillMoment> moments = killSweepMoments();
    for (const bool signedIn : { false, true }) {
        SCOPED_TRACE(describeSweptAccount(signedIn));
        DictationSession::Options options = sweptAccount(signedIn);
        // One snippet to delete for each moment, and one that is never deleted.
        QStringList listed { QStringLiteral("Sign-off") };
        options.commonTexts = { { listed.first(), QStringLiteral("snippet-kept-body") } };
        for (qsizetype round = 0; round < moments.size(); ++round) {
            listed.append(QStringLiteral("Snippet %1").arg(round, 2, 10, QLatin1Char('0')));
            options.commonTexts.append({ listed.last(), QStringLiteral("snippet-%1-body").arg(round) });
        }
        const QString started = start(std::move(options));
        ASSERT_TRUE(started.isEmpty()) << started.toStdString();
        const auto [workspacePath, heavy] = startOnAHeavyWorkspace();
        ASSERT_TRUE(heavy.isEmpty()) << heavy.toStdString();
        const auto deleteOf = [](const QString& title) { return QStringLiteral("Delete \u201C%1\u201D").arg(title); };
        // The manager, once open, stays so from the restart to the round's delete. The Snippets
        // card's "Manage all" lies below the Dashboard's fold: the page is scrolled to it first.
        const auto openManager = [&] {
            const auto open = [&] { return tree->firstNamed(*venkal, deleteOf(QStringLiteral("Sign-off"))).has_value(); };
            WheelSweep sweep;
            return open()
                || (session->activateVenkalWindow().isEmpty()
                    && pressUntil(QStringLiteral("Manage all"), open, "the snippet manager", &sweep));
        };
        // The snippets the manager lists, of those the test seeded up to `last` (their titles sort
        // as seeded; entriesUpTo()).
        const auto managerLists = [&](const QString& last) {
            QStringList titles;
            for (const auto& [title, body] : session->options().commonTexts) {
                if (title <= last && tree->firstNamed(*venkal, deleteOf(title)).has_value())
                    titles.append(title);
            }
            return titles;
        };
        // The stored snippets' titles, sorted; "(torn)" unless the workspace reads whole with its
        // heavy member.
        const auto storedTitles = [path = workspacePath] {
            const std::optional<QJsonObject> document = wholeHeavyDocument(path);
            if (!document)
                return QStringList { QStringLiteral("(torn)") };
            QStringList titles;
            for (const QJsonValue& snippet : document->value(QStringLiteral("commonTexts")).toArray())
                titles.append(snippet.toObject().value(QStringLiteral("title")).toString());
            titles.sort();
            return titles;
        };
        for (qsizetype round = 0; round < moments.size(); ++round) {
            const KillMoment moment = moments.at(round);
            SCOPED_TRACE(describeKillMoment(moment));
            // The first snippet left, whatever the earlier kills kept: one of the rows shown.
            ASSERT_GT(listed.size(), 1);
            const QString title = listed.at(1);
            QStringList deleted = listed;
            deleted.removeAll(title);
            ASSERT_TRUE(openManager());
            ASSERT_EQ(managerLists(title), entriesUpTo(listed, title));
            ASSERT_TRUE(press(deleteOf(title), "the snippet's delete button"));
            QElapsedTimer sinceThePress;
            sinceThePress.start();
            bool shown = false;
            ASSERT_TRUE(killAtMoment(moment, sinceThePress,
                [&] { return tree->firstNamed(*venkal, QStringLiteral("Snippet deleted.")).has_value(); }, shown));

            ASSERT_EQ(session->restartVenkal(), QString());
            ASSERT_EQ(attachAccessibility(), QString());
            ASSERT_TRUE(openManager());
            const QStringList shownAfter = managerLists(title);
            if (shown) {
                EXPECT_EQ(shownAfter, entriesUpTo(deleted, title)) << "the deleted snippet is back after the kill";
            } else {
                EXPECT_TRUE(shownAfter == entriesUpTo(listed, title) || shownAfter == entriesUpTo(deleted, title))
                    << "listed after the kill: " << shownAfter.join(", ").toStdString();
            }
            const QStringList after = shownAfter.contains(title) ? listed : deleted;
            EXPECT_TRUE(waitUntil([&] { return storedTitles() == after; }, "the stored workspace whole, as the manager lists it"))
                << "stored: " << storedTitles().join(", ").toStdString() << "; a change record "
                << (QFile::exists(workspacePath + QStringLiteral(".changes")) ? "waits beside it" : "is not there");
            listed = after;
        }
        endSweptAccount(signedIn);
    }
}

} // namespace
} // namespace venkal::testing
