// One title, one text: each desktop store's writer keeps the same title for the same input, so a
// hostile or unusual title reads alike in the note, the vault file and its name, the task and
// the mail draft.

#include "connectors/apple-notes/apple_notes_document.h"
#include "connectors/executor/mcp_client_manager.h"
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
    }
    // Lines of a title kept as written (a reviewed title) become one line in the vault as in Gnote.
    const QString lines = QStringLiteral("Line one\nline two\r\nline three");
    EXPECT_EQ(AppleNotesCanonicalDocument::make(lines, QStringLiteral("body")).value().title(), QStringLiteral("Line one line two line three"));
    EXPECT_EQ(frontMatterTitle(M::obsidianStandaloneNote(lines, QStringLiteral("body"), std::nullopt, std::nullopt, std::nullopt, true,
                  false, noon)),
        QStringLiteral("Line one line two line three"));
}

} // namespace
} // namespace venkal
