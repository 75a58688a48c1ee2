#include "platform/system/named_text_table.h"

#include <gtest/gtest.h>

namespace venkal {
namespace {

using named_text_table::Row;
using named_text_table::rowsOf;

// The header names the columns as a row would; a line of too few or too many cells (a text with a
// tab of its own, a row cut short) is none; an empty cell is a language the row has no text for.
TEST(NamedTextTable, ReadsEachRowsNameAndItsEightTextsInTheLanguagesOrder)
{
    const QString table = QStringLiteral(
        "name\tenglish\tspanish\tgerman\tfrench\tportuguese\tchinese\tjapanese\tkorean\n"
        "settings.share\tShare app context\tCompartir\tTeilen\tPartager\tPartilhar\t\u5171\u4EAB\t\u5171\u6709\t\n"
        "cut.short\tOnly\tfive\tcells\there\n"
        "too.many\ta\tb\tc\td\te\tf\tg\th\ti\n"
        "\n"
        "last.line\tEnd\tFin\tEnde\tFin\tFim\t\u7ED3\u675F\t\u7D42\u4E86\t\uB05D");
    const QList<Row> rows = rowsOf(table);
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows.at(0).name, QStringLiteral("settings.share"));
    EXPECT_EQ(rows.at(0).texts.at(0), QStringLiteral("Share app context"));
    EXPECT_EQ(rows.at(0).texts.at(5), QStringLiteral("\u5171\u4EAB"));
    EXPECT_EQ(rows.at(0).texts.at(6), QStringLiteral("\u5171\u6709"));
    EXPECT_TRUE(rows.at(0).texts.at(7).isEmpty()) << "a language without its text";
    EXPECT_EQ(rows.at(1).name, QStringLiteral("last.line")) << "the last line, with no line end after it";
    EXPECT_EQ(rows.at(1).texts.at(7), QStringLiteral("\uB05D"));
    EXPECT_TRUE(rowsOf(QStringLiteral("name\tenglish\tspanish\tgerman\tfrench\tportuguese\tchinese\tjapanese\tkorean")).isEmpty())
        << "the header alone is no row";
}

} // namespace
} // namespace venkal
