// Notion rich text, body blocks, identifiers, search-result parents and page properties.

#include "connectors/executor/mcp_client_manager.h"
#include "connectors/providers/notion/notion_parent.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace venkal {
namespace {

using M = MCPClientManager;

QJsonObject object(const char* json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

// The block's type and the contents of its rich-text pieces.
struct BlockView {
    QString type;
    QStringList pieces;
    bool operator==(const BlockView&) const = default;
};

void PrintTo(const BlockView& view, std::ostream* os)
{
    *os << view.type.toStdString() << "[" << view.pieces.join(QStringLiteral("|")).toStdString() << "]";
}

QList<BlockView> viewOf(const QJsonArray& blocks)
{
    QList<BlockView> views;
    for (const QJsonValue& value : blocks) {
        const QJsonObject block = value.toObject();
        EXPECT_EQ(block.value(QStringLiteral("object")).toString(), QStringLiteral("block"));
        BlockView view { block.value(QStringLiteral("type")).toString(), {} };
        for (const QJsonValue& item : block.value(view.type).toObject().value(QStringLiteral("rich_text")).toArray()) {
            EXPECT_EQ(item.toObject().value(QStringLiteral("type")).toString(), QStringLiteral("text"));
            view.pieces << item.toObject().value(QStringLiteral("text")).toObject().value(QStringLiteral("content")).toString();
        }
        views << view;
    }
    return views;
}

TEST(NotionText, PiecesCountScalarValuesNotUtf16Units)
{
    EXPECT_EQ(M::chunkedNotionText(QString(1900, QLatin1Char('a'))).size(), 1);
    const QStringList two = M::chunkedNotionText(QString(1901, QLatin1Char('a')));
    ASSERT_EQ(two.size(), 2);
    EXPECT_EQ(two.at(0).size(), 1900);
    EXPECT_EQ(two.at(1), QStringLiteral("a"));
    EXPECT_EQ(M::chunkedNotionText(QString()), QStringList { QString() });

    // 1,900 emoji are 3,800 UTF-16 units but one piece; the pair is never cut in half.
    QString emoji;
    for (int i = 0; i < 1901; ++i)
        emoji += QString::fromUtf8("😀");
    const QStringList pieces = M::chunkedNotionText(emoji);
    ASSERT_EQ(pieces.size(), 2);
    EXPECT_EQ(pieces.at(0).size(), 3800);
    EXPECT_EQ(pieces.at(1), QString::fromUtf8("😀"));
}

QString contentOf(const QJsonValue& item)
{
    return item.toObject().value(QStringLiteral("text")).toObject().value(QStringLiteral("content")).toString();
}

TEST(NotionText, RichTextTrimsAndFallsBackUnlessExact)
{
    const QJsonArray blank = M::notionRichText(QStringLiteral("  \n "), false);
    ASSERT_EQ(blank.size(), 1);
    EXPECT_EQ(contentOf(blank.at(0)), QStringLiteral("Venkal"));
    EXPECT_EQ(contentOf(M::notionRichText(QStringLiteral(" a \n"), false).at(0)), QStringLiteral("a"));
    EXPECT_TRUE(M::notionRichText(QString(), true).isEmpty());
    const QJsonArray exact = M::notionRichText(QStringLiteral(" a\n"), true);
    ASSERT_EQ(exact.size(), 1);
    EXPECT_EQ(contentOf(exact.at(0)), QStringLiteral(" a\n"));
}

TEST(NotionBlocks, LinesBecomeTypedBlocks)
{
    struct Case {
        const char* line;
        const char* type;
        const char* text;
    };
    const Case cases[] = {
        { "# Plan", "heading_1", "Plan" },
        { "## Two", "heading_2", "Two" },
        { "### Three", "heading_3", "Three" },
        { "#### Four", "paragraph", "#### Four" },
        { "- [x] Buy milk", "to_do", "Buy milk" },
        { "* [ ] Call", "to_do", "Call" },
        { "- [X] Done", "to_do", "Done" },
        { "- []", "bulleted_list_item", "[]" },
        { "* item", "bulleted_list_item", "item" },
        { "12.  Call back", "numbered_list_item", "Call back" },
        { "1.5 kg flour", "paragraph", "1.5 kg flour" },
        { "plain words", "paragraph", "plain words" },
    };
    for (const Case& c : cases) {
        const auto typed = M::notionBlockTypeAndText(QString::fromUtf8(c.line));
        EXPECT_EQ(typed.type, QLatin1String(c.type)) << c.line;
        EXPECT_EQ(typed.text, QString::fromUtf8(c.text)) << c.line;
    }

    const auto blocks = M::notionBlocks(QStringLiteral("# Plan\r\n\r\n- [x] Buy milk\u2028last"), false);
    ASSERT_TRUE(blocks);
    EXPECT_EQ(viewOf(*blocks),
        (QList<BlockView> { { QStringLiteral("heading_1"), { QStringLiteral("Plan") } },
            { QStringLiteral("to_do"), { QStringLiteral("Buy milk") } },
            { QStringLiteral("paragraph"), { QStringLiteral("last") } } }));
    // The to-do block carries no checked state.
    EXPECT_FALSE(blocks->at(1).toObject().value(QStringLiteral("to_do")).toObject().contains(QStringLiteral("checked")));

    const auto blank = M::notionBlocks(QStringLiteral(" \n\t "), false);
    ASSERT_TRUE(blank);
    EXPECT_EQ(viewOf(*blank), (QList<BlockView> { { QStringLiteral("paragraph"), {} } }));

    const auto exact = M::notionBlocks(QStringLiteral("# kept\n- as is"), true);
    ASSERT_TRUE(exact);
    EXPECT_EQ(viewOf(*exact), (QList<BlockView> { { QStringLiteral("paragraph"), { QStringLiteral("# kept\n- as is") } } }));
}

TEST(NotionBlocks, TextPastTheEightiethBlockRunsOnInsideItNeverDropped)
{
    QStringList lines;
    for (int i = 1; i <= 100; ++i)
        lines << QStringLiteral("- line %1").arg(i);
    const auto blocks = M::notionBlocks(lines.join(QLatin1Char('\n')), false);
    ASSERT_TRUE(blocks);
    const QList<BlockView> views = viewOf(*blocks);
    ASSERT_EQ(views.size(), 80);
    EXPECT_EQ(views.at(78), (BlockView { QStringLiteral("bulleted_list_item"), { QStringLiteral("line 79") } }));
    // The 80th block keeps its own text and carries every later line, as written, after it.
    ASSERT_EQ(views.at(79).pieces.size(), 2);
    EXPECT_EQ(views.at(79).pieces.at(0), QStringLiteral("line 80"));
    QStringList rest;
    for (int i = 81; i <= 100; ++i)
        rest << QStringLiteral("\n- line %1").arg(i);
    EXPECT_EQ(views.at(79).pieces.at(1), rest.join(QString()));

    // A long line cut at the 80th block goes on where it was cut.
    const QString longLine = QString(1900 * 80, QLatin1Char('a')) + QStringLiteral("tail");
    const auto cut = M::notionBlocks(longLine + QStringLiteral("\nnext"), false);
    ASSERT_TRUE(cut);
    const QList<BlockView> cutViews = viewOf(*cut);
    ASSERT_EQ(cutViews.size(), 80);
    EXPECT_EQ(cutViews.at(79).pieces.value(1), QStringLiteral("tail\nnext"));
}

TEST(NotionBlocks, TextThatCannotFitIsRefused)
{
    // 80 blocks, then a line that fills the 80th block's 99 further pieces (its line break
    // included) exactly, then one scalar value more.
    QStringList lines;
    for (int i = 0; i < 80; ++i)
        lines << QStringLiteral("x");
    lines << QString(1900 * 99 - 1, QLatin1Char('b'));
    const auto full = M::notionBlocks(lines.join(QLatin1Char('\n')), false);
    ASSERT_TRUE(full);
    EXPECT_EQ(viewOf(*full).at(79).pieces.size(), 100);
    lines.last().append(QLatin1Char('b'));
    EXPECT_EQ(M::notionBlocks(lines.join(QLatin1Char('\n')), false), std::nullopt);

    EXPECT_TRUE(M::notionBlocks(QString(1900 * 100, QLatin1Char('c')), true));
    EXPECT_EQ(M::notionBlocks(QString(1900 * 100 + 1, QLatin1Char('c')), true), std::nullopt);
}

TEST(NotionIdentifiers, FoundInLinksAndPastedText)
{
    const QString page = QStringLiteral("0123456789abcdef0123456789abcdef");
    const QString dashed = QStringLiteral("01234567-89ab-cdef-0123-456789abcdef");
    struct Case {
        QString text;
        std::optional<QString> identifier;
    };
    const Case cases[] = {
        { QStringLiteral("https://www.notion.so/team/My-Plan-") + page + QStringLiteral("?v=fedcba9876543210fedcba9876543210"),
            dashed },
        { QStringLiteral("https://www.notion.so/team/view?v=fedcba9876543210fedcba9876543210#") + page, dashed },
        { QStringLiteral("  01234567-89AB-CDEF-0123-456789ABCDEF\n"), dashed },
        { QStringLiteral("https://example.com/x/") + page, dashed },
        { QStringLiteral("no identifier 0123"), std::nullopt },
        { QStringLiteral("0123456789abcdef0123456789abcde"), std::nullopt },
    };
    for (const Case& c : cases)
        EXPECT_EQ(M::normalizedNotionIdentifier(c.text), c.identifier) << c.text.toStdString();
}

TEST(NotionSearchResults, ParentsByObjectKind)
{
    const auto pageParent = M::notionParent(object(R"({"object":"page","id":"0123456789ABCDEF0123456789ABCDEF",
        "properties":{"Tag":{"type":"multi_select"},"Name":{"type":"title","title":[{"plain_text":" Road "},{"plain_text":"map"}]}}})"));
    ASSERT_TRUE(pageParent);
    EXPECT_EQ(*pageParent,
        (NotionParent { QStringLiteral("page_id"), QStringLiteral("01234567-89ab-cdef-0123-456789abcdef"),
            QStringLiteral("Road map"), std::nullopt }));
    EXPECT_EQ(pageParent->payload(),
        object(R"({"type":"page_id","page_id":"01234567-89ab-cdef-0123-456789abcdef"})"));

    const auto viaSource = M::notionParent(object(R"({"object":"database","id":"11111111111111111111111111111111",
        "title":[],"properties":{"Task":{"type":"title"}},
        "data_sources":[{"id":"bad"},{"id":"22222222-2222-2222-2222-222222222222","name":" Inbox "}]})"));
    ASSERT_TRUE(viaSource);
    EXPECT_EQ(*viaSource,
        (NotionParent { QStringLiteral("data_source_id"), QStringLiteral("22222222-2222-2222-2222-222222222222"),
            QStringLiteral("Inbox"), QStringLiteral("Task") }));

    const auto database = M::notionParent(object(R"({"object":"database","id":"11111111111111111111111111111111",
        "title":[{"plain_text":"Tasks"}],"properties":{"Name":{"type":"title"}}})"));
    ASSERT_TRUE(database);
    EXPECT_EQ(*database,
        (NotionParent { QStringLiteral("database_id"), QStringLiteral("11111111-1111-1111-1111-111111111111"),
            QStringLiteral("Tasks"), QStringLiteral("Name") }));

    const auto source = M::notionParent(object(R"({"object":"data_source","id":"33333333333333333333333333333333",
        "title":[{"plain_text":"Log"}],"properties":{"Entry":{"type":"title"}}})"));
    ASSERT_TRUE(source);
    EXPECT_EQ(source->type, QStringLiteral("data_source_id"));
    EXPECT_EQ(source->titlePropertyName, QStringLiteral("Entry"));

    EXPECT_EQ(M::notionParent(object(R"({"object":"user","id":"33333333333333333333333333333333"})")), std::nullopt);
    EXPECT_EQ(M::notionParent(object(R"({"object":"page","id":"not-an-id"})")), std::nullopt);
    EXPECT_EQ(M::notionParent(object(R"({"object":"page","id":12})")), std::nullopt);
}

TEST(NotionPages, ResponsePreview)
{
    EXPECT_EQ(M::notionResponsePreview(object(R"({"id":"p","url":"https://notion.so/p"})")), QStringLiteral("https://notion.so/p"));
    EXPECT_EQ(M::notionResponsePreview(object(R"({"id":"p","url":""})")), QStringLiteral("Created Notion page p"));
    EXPECT_EQ(M::notionResponsePreview(QJsonObject {}), QStringLiteral("Created Notion page."));
}

TEST(NotionPageProperties, OnlyPropertiesTheSchemaHas)
{
    const QMap<QString, QString> arguments { { QStringLiteral("tags"), QStringLiteral("#work, home") },
        { QStringLiteral("status"), QStringLiteral("Doing") }, { QStringLiteral("due_date"), QStringLiteral("2025-03-01T09:30:00+08:00") } };

    EXPECT_EQ(M::notionPageProperties(QStringLiteral(" Title "), QStringLiteral("title"), std::nullopt, arguments, false),
        object(R"({"title":{"title":[{"type":"text","text":{"content":"Title"}}]}})"));

    const QJsonObject full = M::notionPageProperties(QStringLiteral("T"), QStringLiteral("Task"),
        object(R"({"Task":{"type":"title"},"Project Tags":{"type":"multi_select"},"Status":{"type":"status"},
            "Category":{"type":"select"},"Due":{"type":"date"}})"),
        arguments, true);
    EXPECT_EQ(full, object(R"({"Task":{"title":[{"type":"text","text":{"content":"T"}}]},
        "Project Tags":{"multi_select":[{"name":"work"},{"name":"home"}]},
        "Status":{"status":{"name":"Doing"}},
        "Due":{"date":{"start":"2025-03-01T09:30:00+08:00"}}})"));

    // Without a status property the status goes to a select one.
    const QJsonObject select = M::notionPageProperties(QStringLiteral("T"), QStringLiteral("Name"),
        object(R"({"Name":{"type":"title"},"Category":{"type":"select"},"Labels":{"type":"rich_text"}})"), arguments, false);
    EXPECT_EQ(select.value(QStringLiteral("Category")).toObject(), object(R"({"select":{"name":"Doing"}})"));
    EXPECT_FALSE(select.contains(QStringLiteral("Labels")));
    EXPECT_EQ(select.size(), 2);
}

TEST(NotionPageProperties, PropertyNamesExactFirstThenContained)
{
    const QJsonObject schema = object(R"({"Project Tags":{"type":"multi_select"},"labels":{"type":"multi_select"},
        "Tags":{"type":"select"}})");
    const QStringList candidates { QStringLiteral("Tags"), QStringLiteral("Labels") };
    EXPECT_EQ(M::notionPropertyName(schema, QStringLiteral("multi_select"), candidates), QStringLiteral("labels"));
    EXPECT_EQ(M::notionPropertyName(object(R"({"Project Tags":{"type":"multi_select"}})"), QStringLiteral("multi_select"),
                  candidates),
        QStringLiteral("Project Tags"));
    EXPECT_EQ(M::notionPropertyName(schema, QStringLiteral("date"), candidates), std::nullopt);
}

} // namespace
} // namespace venkal
