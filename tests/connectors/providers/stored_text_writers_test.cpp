// One title, one text: each desktop store's writer keeps the same title for the same input, so a
// hostile or unusual title reads alike in the note, the vault file and its name, the task and
// the mail draft.

#include "connectors/apple-notes/apple_notes_document.h"
#include "connectors/executor/mcp_client_manager.h"
#include "platform/linux/mail/maildir_drafts.h"
#include "platform/system/files/plain_stored_text.h"
#include "voice-workflows/payloads/voice_workflow_content_sanitizer.h"
#include "voice-workflows/plan/voice_workflow_candidate.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace venkal {
namespace {

using M = MCPClientManager;

// The value of the vault note's front-matter `title`, read as the JSON string it is written as.
QString frontMatterTitle(const QString& note)
{
    for (const QString& line : note.split(QLatin1Char('\n'))) {
        if (line.startsWith(QStringLiteral("title: "))) {
            const QJsonDocument array = QJsonDocument::fromJson((QLatin1Char('[') + line.mid(7) + QLatin1Char(']')).toUtf8());
            return array.array().at(0).toString();
        }
    }
    return QStringLiteral("<no title>");
}

// The subject of a draft saved with the title as the mail writer keeps it, read back by the mail
// parser.
QString savedSubject(const QString& title)
{
    const MailDraftMessage draft { QStringLiteral("id@localhost"), QStringLiteral("me@example.com"), {}, {}, {},
        PlainStoredText::storedTitle(title), QStringLiteral("body") };
    const auto read = MaildirDrafts::parsed(MaildirDrafts::serialized(draft).value());
    return read.hasValue() ? read->subject : QStringLiteral("<unreadable>");
}

// The title part of a vault file name: after the stamp and the short id, before ".md".
QString fileNamePart(const QString& name)
{
    return name.section(QLatin1Char('-'), 5).chopped(3);
}

TEST(StoredTextWriters, EveryWriterKeepsTheSameOneLineTitle)
{
    const struct {
        const char* name;
        QString title;
        QString stored;
        // A file name holds no path or wildcard characters besides: they are spaces there.
        QString fileName;
    } cases[] = {
        { "a tab", QStringLiteral("Tabbed\ttitle"), QStringLiteral("Tabbed title"), QStringLiteral("Tabbed title") },
        { "byte order marks at the edges", QStringLiteral("\uFEFFBudget review \uFEFF "), QStringLiteral("Budget review"),
            QStringLiteral("Budget review") },
        { "line separator, override, noncharacters", QStringLiteral("Plan\u2028B \u202Eevil\u202C x\uFFFE\uFFFF"),
            QStringLiteral("Plan B evil x"), QStringLiteral("Plan B evil x") },
        { "isolates around right-to-left text", QStringLiteral("\u2067\u05E9\u05DC\u05D5\u05DD\u2069 meeting"),
            QStringLiteral("\u05E9\u05DC\u05D5\u05DD meeting"), QStringLiteral("\u05E9\u05DC\u05D5\u05DD meeting") },
        { "a no-break space stays", QStringLiteral("R\u00e9union\u00a0: ordre du jour"), QStringLiteral("R\u00e9union\u00a0: ordre du jour"),
            QStringLiteral("R\u00e9union\u00a0  ordre du jour") },
        // A file name can hold every character but the path's: the marks that keep a mixed-direction
        // title readable, joiners, a soft hyphen and a word joiner stay in the name as in the title.
        { "direction marks and invisible joiners", QStringLiteral("\u05E9\u05DC\u05D5\u05DD\u200F 2\u200E \u0645\u061C x \u00ADy\u2060z\u200Bw"),
            QStringLiteral("\u05E9\u05DC\u05D5\u05DD\u200F 2\u200E \u0645\u061C x \u00ADy\u2060z\u200Bw"),
            QStringLiteral("\u05E9\u05DC\u05D5\u05DD\u200F 2\u200E \u0645\u061C x \u00ADy\u2060z\u200Bw") },
        { "path separators", QStringLiteral("a/b\\c"), QStringLiteral("a/b\\c"), QStringLiteral("a b c") },
        { "decomposed accents are composed", QStringLiteral("Cafe\u0301 cre\u0300me"), QStringLiteral("Caf\u00e9 cr\u00e8me"),
            QStringLiteral("Caf\u00e9 cr\u00e8me") },
        { "invisible edges go, a byte order mark inside stays", QStringLiteral("\u200B\u2060Budget\uFEFFreview\u00AD\u200B"),
            QStringLiteral("Budget\uFEFFreview"), QStringLiteral("Budget\uFEFFreview") },
        { "an emoji's joiners and selector at the end stay", QStringLiteral("Trip \U0001F468\u200D\U0001F469\u200D\U0001F467 \u2708\uFE0F"),
            QStringLiteral("Trip \U0001F468\u200D\U0001F469\u200D\U0001F467 \u2708\uFE0F"),
            QStringLiteral("Trip \U0001F468\u200D\U0001F469\u200D\U0001F467 \u2708\uFE0F") },
    };
    const QDateTime noon(QDate(2026, 1, 2), QTime(12, 0), Qt::LocalTime);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AppleNotesCanonicalDocument::make(c.title, QStringLiteral("body")).value().title(), c.stored);
        EXPECT_EQ(frontMatterTitle(M::obsidianStandaloneNote(c.title, QStringLiteral("body"), std::nullopt, std::nullopt,
                      std::nullopt, true, false, noon)),
            c.stored);
        EXPECT_EQ(fileNamePart(M::obsidianNoteFileName(c.title, noon)), c.fileName);
        VoiceWorkflowCandidate candidate;
        candidate.toolName = QStringLiteral("apple_reminders.create_reminder");
        candidate.arguments = { { QStringLiteral("title"), c.title } };
        EXPECT_EQ(M::prepareAppleReminder(QStringLiteral("list"), candidate, QStringLiteral("Venkal"), std::nullopt).title, c.stored);
        EXPECT_EQ(savedSubject(c.title), c.stored);
    }
    // Lines of a title kept as written (a reviewed title) become one line in the vault as in Gnote.
    const QString lines = QStringLiteral("Line one\nline two\r\nline three");
    EXPECT_EQ(AppleNotesCanonicalDocument::make(lines, QStringLiteral("body")).value().title(), QStringLiteral("Line one line two line three"));
    EXPECT_EQ(frontMatterTitle(M::obsidianStandaloneNote(lines, QStringLiteral("body"), std::nullopt, std::nullopt, std::nullopt, true,
                  false, noon)),
        QStringLiteral("Line one line two line three"));
}

// A title that shows nothing once cleaned is no title: each store gets the name its writer gives a
// blank one, never a line of invisible characters that can be neither read nor told apart.
TEST(StoredTextWriters, ATitleOfNothingVisibleTakesEachStoresDefault)
{
    const QString titles[] = {
        QStringLiteral("\u200B\u200B"),
        QStringLiteral("\u2066\u2069 \u200E\u200F\u061C"),
        QStringLiteral("\u00AD\uFE0F\uFEFF\u2060\u200C\u200D"),
        QStringLiteral("\u3164\u00A0\u3000\U000E0041"),
    };
    const QDateTime noon(QDate(2026, 1, 2), QTime(12, 0), Qt::LocalTime);
    for (const QString& title : titles) {
        SCOPED_TRACE(title.toStdString());
        // Gnote names an untitled note after its body's first line.
        const auto note = AppleNotesCanonicalDocument::make(title, QStringLiteral("Milk\nEggs")).value();
        EXPECT_EQ(note.title(), QString());
        EXPECT_EQ(note.expectedPlaintext(), QStringLiteral("Milk\nEggs"));
        EXPECT_EQ(frontMatterTitle(M::obsidianStandaloneNote(title, QStringLiteral("body"), std::nullopt, std::nullopt,
                      std::nullopt, false, false, noon)),
            QStringLiteral("Venkal"));
        EXPECT_EQ(fileNamePart(M::obsidianNoteFileName(title, noon)), QStringLiteral("voice-note"));
        EXPECT_EQ(savedSubject(title), QString());
        for (const bool authoritative : { false, true }) {
            VoiceWorkflowCandidate candidate;
            candidate.toolName = QStringLiteral("apple_reminders.create_reminder");
            candidate.arguments = { { QStringLiteral("title"), title } };
            if (authoritative)
                candidate.fieldSources = QMap<QString, QString> { { QStringLiteral("title"), QString::fromLatin1(kVoiceWorkflowAuthoritativeTextSource) } };
            EXPECT_EQ(M::prepareAppleReminder(QStringLiteral("list"), candidate, QStringLiteral("Venkal"), std::nullopt).title,
                QStringLiteral("Venkal"))
                << authoritative;
        }
        // The planner's title read the same way: the default stands in for it.
        VoiceWorkflowCandidate note2;
        note2.arguments = { { QStringLiteral("title"), title }, { QStringLiteral("content"), QStringLiteral("Milk") } };
        EXPECT_EQ(VoiceWorkflowContentSanitizer::notePayload(note2, QString(), QStringLiteral("Voice note")).title,
            QStringLiteral("Voice note"));
    }
}

} // namespace
} // namespace venkal
