#include "app/assistants/text/expression_text_metrics.h"

#include <gtest/gtest.h>

namespace venkal {
namespace {

TEST(ExpressionTextMetricsTest, CountsCJKCharactersAndWords)
{
    struct Case {
        const char* text;
        qint64 cjk;
        qint64 words;
    };
    const Case cases[] = {
        { " \n ", 0, 0 },
        { "你好 world", 2, 1 },
        { "hello, world", 0, 2 },
        { "well-known it\u2019s v1.2", 0, 3 },
        { "こんにちは世界 ok 안녕하세", 11, 1 },
        { "Venkal语音输入", 4, 1 },
        { "done. a - b", 0, 3 },
        // A character outside the basic plane is one unit.
        { "\U00020000x", 1, 1 },
    };
    for (const Case& c : cases) {
        const ExpressionTextMetrics::Breakdown breakdown = ExpressionTextMetrics::breakdown(QString::fromUtf8(c.text));
        EXPECT_EQ(breakdown.cjkUnitCount, c.cjk) << c.text;
        EXPECT_EQ(breakdown.wordCount, c.words) << c.text;
    }
}

} // namespace
} // namespace venkal
