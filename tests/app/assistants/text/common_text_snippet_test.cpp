#include "app/assistants/workspace/expression_workspace.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace venkal {
namespace {

// A stored list with a key this build does not model and an entry that does not decode:
// both come back exactly as stored, and the readable snippet is modelled.
TEST(CommonTextSnippetCoding, WorkspaceRoundTripKeepsUnknownKeysAndUnreadableEntries)
{
    const QByteArray stored = R"({"agents":[],"commonTexts":[
        {"id":"0A4F1C2E-9B5D-4E61-8C7A-3D2B1A0F9E8D","title":"Sign-off","body":"Best,\nAna",
         "createdAt":800000000,"updatedAt":800000100.5,"sortOrder":3,"pinned":true},
        {"title":"no id"}]})";
    const auto decoded = ExpressionWorkspace::decode(stored);
    ASSERT_TRUE(decoded) << decoded.error().description().toStdString();
    ASSERT_EQ(decoded->commonTexts.size(), 1);
    const CommonTextSnippet& snippet = decoded->commonTexts.first();
    EXPECT_EQ(snippet.id, QUuid(QStringLiteral("0A4F1C2E-9B5D-4E61-8C7A-3D2B1A0F9E8D")));
    EXPECT_EQ(snippet.body, QStringLiteral("Best,\nAna"));
    EXPECT_EQ(snippet.sortOrder, 3);
    EXPECT_EQ(snippet.updatedAt.toMSecsSinceEpoch() - snippet.createdAt.toMSecsSinceEpoch(), 100500);
    EXPECT_TRUE(snippet.isValid());

    const QJsonArray original = QJsonDocument::fromJson(stored).object().value(QStringLiteral("commonTexts")).toArray();
    EXPECT_EQ(decoded->toJson().value(QStringLiteral("commonTexts")).toArray(), original);
    EXPECT_FALSE(decoded->otherFields.contains(QStringLiteral("commonTexts")));

    // A workspace stored without a snippet list is written with an empty one.
    const auto bare = ExpressionWorkspace::decode(QByteArrayLiteral(R"({"agents":[]})"));
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->toJson().value(QStringLiteral("commonTexts")), QJsonValue(QJsonArray {}));
}

TEST(CommonTextSnippetCoding, WrongTypesAreReadableFailures)
{
    // A list of the wrong shape fails the workspace, as any misshapen key does.
    EXPECT_FALSE(ExpressionWorkspace::decode(QByteArrayLiteral(R"({"commonTexts":{}})")));
    for (const char* record : { R"({"id":"0A4F1C2E-9B5D-4E61-8C7A-3D2B1A0F9E8D","title":1,"body":"b","createdAt":0,"updatedAt":0,"sortOrder":0})",
             R"({"id":"0A4F1C2E-9B5D-4E61-8C7A-3D2B1A0F9E8D","title":"t","body":"b","createdAt":0,"sortOrder":0})" })
        EXPECT_FALSE(CommonTextSnippet::decode(QJsonDocument::fromJson(record).object())) << record;
}

TEST(CommonTextSnippetValidity, NeedsTextInBothTitleAndBody)
{
    const struct {
        const char* title;
        const char* body;
        bool valid;
    } cases[] = { { "A", "b", true }, { " \n", "b", false }, { "A", "\t ", false }, { "", "", false } };
    for (const auto& c : cases) {
        CommonTextSnippet snippet;
        snippet.title = QString::fromUtf8(c.title);
        snippet.body = QString::fromUtf8(c.body);
        EXPECT_EQ(snippet.isValid(), c.valid) << c.title << "|" << c.body;
    }
}

TEST(CommonTextSnippetPreview, OneLineOfAtMost88CharactersAndAnEllipsis)
{
    const QString family = QString::fromUtf8("\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7"); // one character, five code points
    const struct {
        const char* what;
        QString body;
        QString preview;
    } cases[] = {
        { "lines joined by one space", QStringLiteral("  first line\n  second\t\u2003line \n"),
            QStringLiteral("first line second line") },
        { "exactly 88 stays whole", QString(88, QLatin1Char('a')), QString(88, QLatin1Char('a')) },
        { "89 is cut to 88 and the ellipsis", QString(89, QLatin1Char('a')), QString(88, QLatin1Char('a')) + QChar(0x2026) },
        { "an emoji of several code points counts once", QString(87, QLatin1Char('a')) + family,
            QString(87, QLatin1Char('a')) + family },
        { "and is never cut in half", QString(87, QLatin1Char('a')) + family + family,
            QString(87, QLatin1Char('a')) + family + QChar(0x2026) },
    };
    for (const auto& c : cases) {
        CommonTextSnippet snippet;
        snippet.body = c.body;
        EXPECT_EQ(snippet.preview(), c.preview) << c.what;
    }
}

} // namespace
} // namespace venkal
