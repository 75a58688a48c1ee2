#include "learning/card-views/learning_card_highlight.h"

#include "app/shell/tarvo_appearance_mode.h"
#include "app/shell/tarvo_palette.h"
#include "app/shell/tarvo_palette_values.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

namespace venkal {
namespace {

using HighlightRanges = QList<LearningCardTextRange>;

TEST(LearningCardHighlight, RangesFollowCharactersAndMerge)
{
    // A woman technologist: four code points joined into one character.
    const QString emoji = QString::fromUtf8("\U0001F469\u200D\U0001F4BB");
    const QString woman = QString::fromUtf8("\U0001F469");
    const QString accented = QString::fromUtf8("cafe\u0301 cafe");
    struct HighlightCase {
        const char* name;
        QStringList expressions;
        QString text;
        HighlightRanges expected;
    };
    const std::vector<HighlightCase> cases = {
        { "overlapping expressions merge", { "ab", "b" }, "abc", { { 0, 2 } } },
        { "touching occurrences merge", { "a" }, "aaa", { { 0, 3 } } },
        { "overlapping occurrences of one", { "aa" }, "aaa", { { 0, 3 } } },
        { "exact comparison", { "A" }, "abc", {} },
        { "an empty expression", { "" }, "abc", {} },
        { "an empty text", { "a" }, "", {} },
        { "duplicates count once", { "b", "b" }, "abcb", { { 1, 1 }, { 3, 1 } } },
        { "the order of the expressions does not matter", { "c", "a" }, "abc", { { 0, 1 }, { 2, 1 } } },
        { "half an emoji sequence", { woman }, emoji + " " + woman, { { emoji.size() + 1, woman.size() } } },
        { "a letter without its combining mark", { "cafe" }, accented, { { 6, 4 } } },
        { "the letter with its mark", { QString::fromUtf8("cafe\u0301") }, accented, { { 0, 5 } } },
    };
    for (const HighlightCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LearningCardHighlight::ranges(c.expressions, c.text), c.expected);
    }
}

TEST(LearningCardHighlight, TheFocusColourIsReadableOnEverySurfaceOfEachMode)
{
    EXPECT_NEAR(LearningCardHighlight::contrastRatio(Qt::black, Qt::white), 21.0, 1e-9);
    EXPECT_NEAR(LearningCardHighlight::contrastRatio(Qt::white, Qt::white), 1.0, 1e-9);
    for (const TarvoAppearanceMode mode : appearance_mode::allCases) {
        SCOPED_TRACE(appearance_mode::storedName(mode).toStdString());
        const QColor focus = LearningCardHighlight::focusColor(mode);
        EXPECT_EQ(focus.alpha(), 255);
        const std::array<QColor, 4> surfaces = LearningCardHighlight::contrastSurfaces(mode);
        const bool reaches = std::all_of(surfaces.begin(), surfaces.end(),
            [&](const QColor& surface) { return LearningCardHighlight::contrastRatio(focus, surface) >= 4.5; });
        // Either it reaches 4.5:1 everywhere, or nothing on the way did and it is the text colour.
        if (!reaches) {
            EXPECT_EQ(focus.rgb(), TarvoPalette::valuesFor(mode).textPrimary.rgb());
        }
        EXPECT_EQ(LearningCardHighlight::focusColor(mode), focus) << "the same colour again";
        for (const QColor& surface : surfaces)
            EXPECT_EQ(surface.alpha(), 255);
    }
    const QList<QTextLayout::FormatRange> formats
        = LearningCardHighlight::formats({ "b" }, "abc", TarvoAppearanceMode::light);
    ASSERT_EQ(formats.size(), 1);
    EXPECT_EQ(formats.first().start, 1);
    EXPECT_EQ(formats.first().length, 1);
    EXPECT_EQ(formats.first().format.foreground().color(), LearningCardHighlight::focusColor(TarvoAppearanceMode::light));
}

} // namespace
} // namespace venkal
