// The canonical note, the read-back rule and the script literals, without a note store.

#include "connectors/apple-notes/apple_notes_automation.h"
#include "connectors/apple-notes/apple_notes_document.h"
#include "connectors/apple-notes/notes_script_runner.h"

#include <gtest/gtest.h>

namespace venkal {
namespace {

const QString pre = QStringLiteral("<div style=\"white-space: pre-wrap\">");

AppleNotesCanonicalDocument documentOf(const QString& title, const QString& content)
{
    return AppleNotesCanonicalDocument::make(title, content).value();
}

TEST(AppleNotesDocument, BodyEscapesAmpersandFirstAndKeepsWhiteSpace)
{
    const struct {
        QString title;
        QString content;
        QString body;
    } cases[] = {
        { QStringLiteral("Plan"), QStringLiteral("a < b"),
            QStringLiteral("<div>") + pre + QStringLiteral("Plan</div>") + pre + QStringLiteral("a &lt; b</div></div>") },
        { QStringLiteral("Tom & Jerry's <b>"), QString(),
            QStringLiteral("<div>") + pre + QStringLiteral("Tom &amp; Jerry&#39;s &lt;b&gt;</div></div>") },
        { QStringLiteral("&lt; \"q\""), QString(),
            QStringLiteral("<div>") + pre + QStringLiteral("&amp;lt; &quot;q&quot;</div></div>") },
        { QString(), QStringLiteral("one\n\ttwo   three"),
            QStringLiteral("<div>") + pre + QStringLiteral("one\n\ttwo   three</div></div>") },
        { QString(), QString(), QStringLiteral("<div></div>") },
        // A title of spaces is no title: Gnote would keep it as none, and name the note itself.
        { QStringLiteral("  "), QString(), QStringLiteral("<div></div>") },
    };
    for (const auto& c : cases)
        EXPECT_EQ(documentOf(c.title, c.content).htmlBody(), c.body) << c.title.toStdString();
}

TEST(AppleNotesDocument, ExpectedTextIsTheRenderedBodyWithItsWhiteSpace)
{
    const auto document = documentOf(QStringLiteral("Plan"), QStringLiteral("a < b\n\tindented  twice"));
    EXPECT_EQ(document.expectedPlaintext(), QStringLiteral("Plan\na < b\n\tindented  twice"));
    EXPECT_EQ(documentOf(QString(), QString()).expectedPlaintext(), QString());
}

TEST(AppleNotesDocument, MatchesOnlyTheSameNoteInTheSameFolderWithTheSameText)
{
    const AppleNotesDestination destination { QStringLiteral("acct"), QString(), QStringLiteral("folder"), QString() };
    const auto document = documentOf(QStringLiteral("Caf\u00e9"), QStringLiteral("line one\nline two"));
    const AppleNotesCreatedNote exact { QStringLiteral("n1"), QStringLiteral("acct"), QStringLiteral("folder"), QString(),
        QStringLiteral("Caf\u00e9\nline one\nline two"), AppleNotesReadbackDepth::body };
    EXPECT_TRUE(document.matches(exact, QStringLiteral("n1"), destination));

    const struct {
        const char* name;
        QString text;
        bool matches;
    } texts[] = {
        { "CR LF", QStringLiteral("Caf\u00e9\r\nline one\r\nline two"), true },
        { "trailing line break", QStringLiteral("Caf\u00e9\nline one\nline two\n\n"), true },
        { "decomposed accent", QStringLiteral("Cafe\u0301\nline one\nline two"), true },
        { "no-break space", QStringLiteral("Caf\u00e9\nline\u00a0one\nline two"), true },
        { "leading space", QStringLiteral(" Caf\u00e9\nline one\nline two"), false },
        { "trailing space", QStringLiteral("Caf\u00e9\nline one\nline two "), false },
        { "stale body", QStringLiteral("Caf\u00e9\nline one"), false },
    };
    for (const auto& t : texts) {
        AppleNotesCreatedNote note = exact;
        note.plaintext = t.text;
        EXPECT_EQ(document.matches(note, QStringLiteral("n1"), destination), t.matches) << t.name;
    }

    AppleNotesCreatedNote otherFolder = exact;
    otherFolder.folderID = QStringLiteral("elsewhere");
    EXPECT_FALSE(document.matches(otherFolder, QStringLiteral("n1"), destination));
    AppleNotesCreatedNote otherAccount = exact;
    otherAccount.accountID = QStringLiteral("other");
    EXPECT_FALSE(document.matches(otherAccount, QStringLiteral("n1"), destination));
    EXPECT_FALSE(document.matches(exact, QStringLiteral("n2"), destination));
    AppleNotesCreatedNote blankID = exact;
    blankID.noteID = QStringLiteral(" ");
    EXPECT_FALSE(document.matches(blankID, QStringLiteral(" "), destination));
}

// A taken title comes back with a number of its own, and the store may hand back a no-break
// space as a space or an accent composed: the note is still ours, and only a number is.
TEST(AppleNotesDocument, ANumberedTitleMatchesWhateverFormTheStoreKeepsItsSpacesAndAccentsIn)
{
    const AppleNotesDestination destination { QStringLiteral("acct"), QString(), QStringLiteral("folder"), QString() };
    const struct {
        QString title;
        QString stored;
        bool matches;
    } cases[] = {
        { QStringLiteral("R\u00e9union\u00a0: ordre du jour"), QStringLiteral("R\u00e9union\u00a0: ordre du jour (2)"), true },
        { QStringLiteral("R\u00e9union\u00a0: ordre du jour"), QStringLiteral("R\u00e9union : ordre du jour (2)"), true },
        { QStringLiteral("Re\u0301union : ordre du jour"), QStringLiteral("R\u00e9union : ordre du jour (3)"), true },
        { QStringLiteral("R\u00e9union : ordre du jour"), QStringLiteral("Re\u0301union : ordre du jour (12)"), true },
        { QStringLiteral("R\u00e9union\u00a0: ordre du jour"), QStringLiteral("R\u00e9union : ordre du jour (x)"), false },
        { QStringLiteral("R\u00e9union\u00a0: ordre du jour"), QStringLiteral("R\u00e9union : ordre du jour (1)"), false },
        { QStringLiteral("R\u00e9union\u00a0: ordre du jour"), QStringLiteral("R\u00e9union : autre (2)"), false },
        // The store keeps a title without its edges' spaces, and numbers it so.
        { QStringLiteral(" Leading space"), QStringLiteral("Leading space (2)"), true },
        { QStringLiteral("Trailing space\u00a0 "), QStringLiteral("Trailing space (2)"), true },
        { QStringLiteral("Trailing space "), QStringLiteral("Trailing space  (2)"), false },
    };
    for (const auto& c : cases) {
        const auto document = documentOf(c.title, QStringLiteral("point\u00a0un"));
        const AppleNotesCreatedNote note { QStringLiteral("n1"), QStringLiteral("acct"), QStringLiteral("folder"), c.stored,
            c.stored + QStringLiteral("\npoint un"), AppleNotesReadbackDepth::body };
        EXPECT_EQ(document.matches(note, QStringLiteral("n1"), destination), c.matches) << c.stored.toStdString();
    }
}

TEST(AppleNotesDocument, DestinationNeedsBothIdentifiersNotTheNames)
{
    EXPECT_TRUE((AppleNotesDestination { QStringLiteral("a"), QString(), QStringLiteral("f"), QString() }).isValid());
    EXPECT_FALSE((AppleNotesDestination { QStringLiteral("a"), QStringLiteral("A"), QStringLiteral(" "), QStringLiteral("F") }).isValid());
    EXPECT_FALSE((AppleNotesDestination { QStringLiteral("\n"), QStringLiteral("A"), QStringLiteral("f"), QStringLiteral("F") }).isValid());
    EXPECT_EQ((AppleNotesDestination { QStringLiteral("a"), QString(), QStringLiteral("f"), QString() }).targetContainerID(),
        QStringLiteral("a\u001Ff"));
}

TEST(AppleNotesScriptLiteral, QuotesEachLineAndReadsBackExactly)
{
    EXPECT_EQ(SystemAppleNotesAutomation::appleScriptStringLiteral(QString()), QStringLiteral("\"\""));
    EXPECT_EQ(SystemAppleNotesAutomation::appleScriptStringLiteral(QStringLiteral("a\nb")),
        QStringLiteral("\"a\" & linefeed & \"b\""));
    EXPECT_EQ(SystemAppleNotesAutomation::appleScriptStringLiteral(QStringLiteral("say \"hi\" \\ now")),
        QStringLiteral("\"say \\\"hi\\\" \\\\ now\""));
    for (const QString& text : { QString(), QStringLiteral("\n\n"), QStringLiteral("q\"uote\\back\nslash"),
             QStringLiteral("\u4e2d\u6587 \t tab"), QStringLiteral(" & linefeed & ") }) {
        EXPECT_EQ(parseAppleScriptStringLiteral(SystemAppleNotesAutomation::appleScriptStringLiteral(text)), text)
            << text.toStdString();
    }
    // CR LF and CR are line feeds in a note.
    EXPECT_EQ(parseAppleScriptStringLiteral(SystemAppleNotesAutomation::appleScriptStringLiteral(QStringLiteral("a\r\nb\rc"))),
        QStringLiteral("a\nb\nc"));
    for (const QString& broken : { QStringLiteral("a"), QStringLiteral("\"a"), QStringLiteral("\"a\" & \"b\""),
             QStringLiteral("\"a\\n\""), QStringLiteral("\"a\" ") })
        EXPECT_FALSE(parseAppleScriptStringLiteral(broken).has_value()) << broken.toStdString();
}

TEST(AppleNotesScripts, TheCreateScriptCarriesTheBodyAndTheTrailer)
{
    const AppleNotesDestination destination { QStringLiteral("acct"), QString(), QStringLiteral("folder"), QString() };
    const QString script = SystemAppleNotesAutomation::createNoteScript(QStringLiteral("<div>x\"y</div>"), destination);
    const QStringList lines = script.split(QLatin1Char('\n'));
    EXPECT_EQ(lines.at(0), QStringLiteral("set venkalWriteIssued to false"));
    EXPECT_EQ(lines.at(1), QStringLiteral("try"));
    EXPECT_EQ(lines.at(2), QStringLiteral("    set targetAccountID to \"acct\""));
    EXPECT_EQ(lines.at(4), QStringLiteral("set noteBody to \"<div>x\\\"y</div>\""));
    EXPECT_TRUE(lines.contains(QStringLiteral("    set venkalWriteIssued to true")));
    EXPECT_EQ(lines.constLast(), QStringLiteral("end try"));
    EXPECT_EQ(lines.size(), 5 + 11 + 6);
}

} // namespace
} // namespace venkal
