#include "app/assistants/expression_workspace.h"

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

    // A workspace stored without a snippet list is written without one.
    const auto bare = ExpressionWorkspace::decode(QByteArrayLiteral(R"({"agents":[]})"));
    ASSERT_TRUE(bare);
    EXPECT_FALSE(bare->toJson().contains(QStringLiteral("commonTexts")));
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

} // namespace
} // namespace venkal
