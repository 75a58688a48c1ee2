#include "voice-workflows/payloads/voice_workflow_content_sanitizer.h"

#include "voice-workflows/plan/voice_workflow_candidate.h"

#include <QCollator>
#include <QLocale>

#include <gtest/gtest.h>

namespace venkal {
namespace {

using S = VoiceWorkflowContentSanitizer;

VoiceWorkflowCandidate candidateWith(QMap<QString, QString> arguments, QMap<QString, QString> authoritative = {},
    std::optional<QString> preview = std::nullopt)
{
    VoiceWorkflowCandidate candidate;
    candidate.arguments = std::move(arguments);
    if (!authoritative.isEmpty())
        candidate.fieldSources = std::move(authoritative);
    candidate.contentPreview = std::move(preview);
    return candidate;
}

const QMap<QString, QString> kAuthoritative(std::initializer_list<const char*> keys)
{
    QMap<QString, QString> sources;
    for (const char* key : keys)
        sources.insert(key, "ai_text_authoritative");
    return sources;
}

TEST(VoiceWorkflowContentSanitizer, BodyNormalization)
{
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        { "first line  \r\nsecond\t\tline   ", "first line \nsecond line" },
        { "a\rb", "a\nb" },
        { "a\n\n\n\nb", "a\n\nb" },
        { "a\n \n \nb", "a\n \n \nb" },
        { "  \n  ", "" },
        { "a\u00a0\u00a0b", "a\u00a0\u00a0b" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(S::normalizedBody(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

TEST(VoiceWorkflowContentSanitizer, TitlesAreOneShortLine)
{
    struct Case {
        const char* in; // nullptr: absent
        const char* fallback;
        const char* out;
    };
    const Case cases[] = {
        { "## Weekly plan. Then more", "Note", "Weekly plan" },
        { "- buy milk! and eggs", "Note", "buy milk" },
        // A mark inside a word (an amount, a version, an address, a time) ends no sentence.
        { "Release 2.5 notes", "Note", "Release 2.5 notes" },
        { "Pay 12.50 EUR to Anna", "Note", "Pay 12.50 EUR to Anna" },
        { "Read v2.1 notes", "Note", "Read v2.1 notes" },
        { "Visit example.com today", "Note", "Visit example.com today" },
        { "Meet at 3.30 pm. Bring slides", "Note", "Meet at 3.30 pm" },
        { "Invoice fdp.exe", "Note", "Invoice fdp.exe" },
        { "Really?!Yes. Then", "Note", "Really?!Yes" },
        { "Done?! Then more", "Note", "Done" },
        { "Wait... then go", "Note", "Wait" },
        { "Ends here.", "Note", "Ends here" },
        { "Tab\tafter. x", "Note", "Tab after" },
        { "“「Quoted title」”", "Note", "Quoted title" },
        { "...!!!", "Note", "!!!" },
        { "..;;", "Note", "Note" },
        { "\"'`", "Note", "Note" },
        { "：，、-", "Note", "Note" },
        { "   ", "Untitled", "Untitled" },
        { nullptr, "Default", "Default" },
        { "第一句。第二句", "Note", "第一句" },
        { "First line\nsecond line", "Note", "First line" },
    };
    for (const Case& c : cases) {
        const std::optional<QString> text = c.in ? std::optional<QString>(QString::fromUtf8(c.in)) : std::nullopt;
        EXPECT_EQ(S::normalizedTitle(text, QString::fromUtf8(c.fallback)), QString::fromUtf8(c.out)) << (c.in ? c.in : "-");
    }
    EXPECT_EQ(S::normalizedTitle(QString(200, 'x'), "Note"), QString(80, 'x'));
    EXPECT_EQ(S::normalizedTitle(QString(), QString(100, 'd')), QString(80, 'd'));
    // Eighty user-perceived characters, not UTF-16 units: a family emoji is one.
    const QString family = QString::fromUtf8("👨‍👩‍👧");
    QString long_;
    for (int i = 0; i < 90; ++i)
        long_ += family;
    EXPECT_EQ(S::normalizedTitle(long_, "Note"), long_.left(80 * family.size()));
}

TEST(VoiceWorkflowContentSanitizer, NotesTakeAuthoritativeTextAsStoredAndOtherwiseTheFirstArgument)
{
    EXPECT_EQ(S::notePayload(candidateWith({ { "body", "line one  \r\nline two  " } }), "fallback", "Note"),
        (VoiceWorkflowNotePayload { "Note", "line one \nline two" }));

    const QString raw = "  indented\n\n\n\n\ttabbed";
    const auto authoritative = candidateWith({ { "content", raw }, { "title", "## T. x" } }, kAuthoritative({ "content" }), "p");
    EXPECT_EQ(S::notePayload(authoritative, "f", "Note"), (VoiceWorkflowNotePayload { "T", raw }));
    EXPECT_EQ(S::notePayload(candidateWith({ { "content", "" } }, kAuthoritative({ "content" }), "preview"), "f", "N").content, "");
    // A marked key without an argument is passed over.
    EXPECT_EQ(S::notePayload(candidateWith({ { "body", " b " } }, kAuthoritative({ "content" })), "f", "N").content, "b");
    // No content argument: the preview even when empty, else the fallback.
    EXPECT_EQ(S::notePayload(candidateWith({ { "content", "  " } }, {}, ""), "fallback", "N").content, "");
    EXPECT_EQ(S::notePayload(candidateWith({}), " fallback \t text ", "N").content, "fallback text");
    EXPECT_EQ(S::emailPayload(candidateWith({ { "title", "Hi there. More" } }, {}, " preview "), "f", "Subject"),
        (VoiceWorkflowEmailPayload { "Hi there", "preview" }));
    EXPECT_EQ(S::memoContent(candidateWith({ { "memo", " m " }, { "text", "t" } }), "f"), "m");
}

TEST(VoiceWorkflowContentSanitizer, TasksAndEventsHaveNotesOnlyWhenTheyDifferFromTheTitle)
{
    EXPECT_EQ(S::taskPayload(candidateWith({ { "content", "Call Anna. About the offer" } }), "fallback", "Task"),
        (VoiceWorkflowTaskPayload { "Call Anna", std::nullopt }));
    EXPECT_EQ(S::taskPayload(candidateWith({ { "title", "Call Anna" }, { "notes", " Call  Anna " } }), "f", "Task").notes, std::nullopt);
    EXPECT_EQ(S::taskPayload(candidateWith({}), "fallback", "Task"), (VoiceWorkflowTaskPayload { "Task", std::nullopt }));
    EXPECT_EQ(S::eventPayload(candidateWith({ { "summary", "Standup" }, { "description", "room\r\n4" } }), "f", "Event"),
        (VoiceWorkflowEventPayload { "Standup", QString("room\n4") }));
    EXPECT_EQ(S::eventPayload(candidateWith({ { "title", "X" }, { "notes", "X" } }, kAuthoritative({ "notes" })), "f", "E").notes,
        QString("X"));
}

TEST(VoiceWorkflowContentSanitizer, RemoteArgumentsDropCredentialsAndBoundTexts)
{
    const auto sanitized = S::remoteArguments(candidateWith({
                                                  { "ACCESS-TOKEN", "t" },
                                                  { "author", "me" },
                                                  { "api key", "k" },
                                                  { "Title", QString(200, 'x') },
                                                  { "project", QString(5000, 'p') },
                                                  { "markdown", QString(5000, 'm') },
                                                  { "body", " b  \r\n" },
                                                  { "name", "   " },
                                                  { "notes", "  kept  as is " },
                                              },
                                                  kAuthoritative({ "notes" })),
        "fallback");
    EXPECT_EQ(sanitized.keys(), (QStringList { "Title", "body", "markdown", "name", "notes", "project" }));
    EXPECT_EQ(sanitized.value("Title"), QString(80, 'x'));
    EXPECT_EQ(sanitized.value("project"), QString(4000, 'p'));
    EXPECT_EQ(sanitized.value("markdown").size(), 5000);
    EXPECT_EQ(sanitized.value("body"), "b");
    EXPECT_EQ(sanitized.value("name"), "   ");
    EXPECT_EQ(sanitized.value("notes"), "  kept  as is ");

    EXPECT_EQ(S::remoteArguments(candidateWith({ { "password", "x" }, { "client-secret", "y" } }, {}, "preview"), "f"),
        (QMap<QString, QString> { { "content", "preview" } }));
    EXPECT_EQ(S::remoteArguments(candidateWith({}), "  "), (QMap<QString, QString> { { "content", "" } }));
}

TEST(VoiceWorkflowContentSanitizer, RemoteArgumentsKeepTheFirst24InCollationOrder)
{
    QMap<QString, QString> arguments;
    for (int i = 0; i < 30; ++i)
        arguments.insert((i % 2 ? QStringLiteral("K%1") : QStringLiteral("k%1")).arg(i, 2, 10, QLatin1Char('0')), "v");
    QCollator collator { QLocale(QLocale::English) };
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    const auto kept = S::remoteArguments(candidateWith(arguments), "f", collator);
    ASSERT_EQ(kept.size(), 24);
    // Case-insensitively k00 ... k23 come first; a code-point order would have put K01 ... K29 first.
    for (int i = 0; i < 24; ++i)
        EXPECT_TRUE(kept.contains((i % 2 ? QStringLiteral("K%1") : QStringLiteral("k%1")).arg(i, 2, 10, QLatin1Char('0')))) << i;
}

} // namespace
} // namespace venkal
