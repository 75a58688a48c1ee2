#include "platform/system/tasks/result.h"

#include <QString>

#include <gtest/gtest.h>

#include <string>

namespace venkal {
namespace {

// Counts the objects alive, so a half destroyed twice or never shows in the count.
struct Counted {
    static inline int alive = 0;
    std::string text;
    explicit Counted(std::string t) : text(std::move(t)) { ++alive; }
    Counted(const Counted& other) : text(other.text) { ++alive; }
    Counted(Counted&& other) noexcept : text(std::move(other.text)) { ++alive; }
    Counted& operator=(const Counted&) = default;
    Counted& operator=(Counted&&) noexcept = default;
    ~Counted() { --alive; }
};

using Counting = Result<Counted, Counted>;

Counting make(bool value, const char* text)
{
    if (value)
        return Counting(Counted(text));
    return Counting(Unexpected(Counted(text)));
}

std::string held(const Counting& result) { return result ? result.value().text : "error:" + result.error().text; }

// Every switch between the halves, by copy and by move: the target ends with the source's half
// and text, and no object is left alive or destroyed twice.
TEST(ResultTest, AssignmentTakesTheOtherHalfWhicheverBothHeld)
{
    struct Case {
        bool targetValue;
        bool sourceValue;
    };
    for (const Case c : { Case { true, true }, Case { true, false }, Case { false, true }, Case { false, false } }) {
        for (const bool byMove : { false, true }) {
            SCOPED_TRACE(::testing::Message() << "target value " << c.targetValue << ", source value " << c.sourceValue
                                            << (byMove ? ", moved" : ", copied"));
            {
                Counting target = make(c.targetValue, "old");
                Counting source = make(c.sourceValue, "new");
                if (byMove)
                    target = std::move(source);
                else
                    target = source;
                EXPECT_EQ(target.hasValue(), c.sourceValue);
                EXPECT_EQ(held(target), c.sourceValue ? "new" : "error:new");
                if (!byMove) {
                    EXPECT_EQ(held(source), c.sourceValue ? "new" : "error:new");
                }
                EXPECT_EQ(Counted::alive, 2);
            }
            EXPECT_EQ(Counted::alive, 0);
        }
    }
}

TEST(ResultTest, CopiesAndSelfAssignmentKeepTheHalfAndItsText)
{
    {
        Counting error = make(false, "refused");
        Counting copy(error);
        Counting moved(std::move(copy));
        const Counting& same = moved;
        moved = same;
        EXPECT_FALSE(moved.hasValue());
        EXPECT_EQ(held(moved), "error:refused");
        EXPECT_EQ(held(error), "error:refused");
        EXPECT_EQ(make(false, "x").valueOr(Counted("fallback")).text, "fallback");
        EXPECT_EQ(make(true, "kept").valueOr(Counted("fallback")).text, "kept");
    }
    EXPECT_EQ(Counted::alive, 0);
}

// Reading the half that is not held never reads the other's bytes: the program stops.
TEST(ResultDeathTest, ReadingTheHalfNotHeldStopsTheProgram)
{
    const Result<QString, QString> error = Unexpected(QStringLiteral("refused"));
    const Result<QString, QString> value = QStringLiteral("written");
    EXPECT_DEATH((void)error.value().size(), "");
    EXPECT_DEATH((void)value.error().size(), "");
}

} // namespace
} // namespace venkal
