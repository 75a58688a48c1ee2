#include "home/history/history_word_correction_planner.h"

#include <gtest/gtest.h>

namespace venkal {
namespace {

using Kind = HistoryWordCorrectionValidation::Kind;
using Range = HistoryWordCorrectionPlanner::CharacterRange;

TEST(HistoryWordCorrectionPlanner, FindsTheFirstOccurrenceOnWordBoundaries)
{
    struct Case {
        const char* name;
        QString needle;
        QString text;
        std::optional<Range> expected;
    };
    const QList<Case> cases {
        { "inside a longer word is skipped", "cat", "concat cat", Range { 7, 10 } },
        { "at both ends", "cat", "cat", Range { 0, 3 } },
        { "punctuation is a boundary", "cat", "(cat).", Range { 1, 4 } },
        { "digits are not", "cat", "cat2 cat", Range { 5, 8 } },
        { "overlapping occurrences", "aa", "aaa aa", Range { 4, 6 } },
        { "case-sensitive", "Cat", "cat", std::nullopt },
        { "unspaced script needs no boundary", QStringLiteral("北京"), QStringLiteral("去北京玩"), Range { 1, 3 } },
        { "counted in characters", "cat", QStringLiteral("e\u0301 cat"), Range { 2, 5 } },
        { "a decomposed needle finds the composed text", QStringLiteral("cafe\u0301"), QStringLiteral("un caf\u00e9 noir"),
            Range { 3, 7 } },
        { "a composed needle finds the decomposed text", QStringLiteral("caf\u00e9"), QStringLiteral("un cafe\u0301 noir"),
            Range { 3, 7 } },
        { "a base letter is not its accented character", "cafe", QStringLiteral("caf\u00e9"), std::nullopt },
        { "empty text", "cat", "", std::nullopt },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(HistoryWordCorrectionPlanner::firstBoundaryAlignedRange(c.needle, c.text), c.expected);
    }
}

TEST(HistoryWordCorrectionPlanner, TheWindowEndsAtWhiteSpaceWithinReach)
{
    const QString text = QString(300, QLatin1Char('a')) + QStringLiteral(" mid ") + QString(300, QLatin1Char('b'));
    // The word sits at 301..304; 256 back and forward land inside the runs, whose ends are
    // the text's own ends within reach.
    EXPECT_EQ(HistoryWordCorrectionPlanner::window({ 301, 304 }, text), (Range { 0, 605 }));
    // 256 steps without white space: the tentative start stands.
    const QString run = QString(600, QLatin1Char('x')) + QStringLiteral(" fix");
    EXPECT_EQ(HistoryWordCorrectionPlanner::window({ 601, 604 }, run), (Range { 345, 604 }));
    const QString spaced = QStringLiteral("one two three");
    EXPECT_EQ(HistoryWordCorrectionPlanner::window({ 4, 7 }, spaced), (Range { 0, 13 }));
    const QString longWords = QString(100, QLatin1Char('x')) + QStringLiteral(" ") + QString(200, QLatin1Char('y'))
        + QStringLiteral(" fix ") + QString(260, QLatin1Char('z')) + QStringLiteral(" tail");
    // Forward 256 from 305 is 561, inside the z-run: it widens to the space at 566.
    EXPECT_EQ(HistoryWordCorrectionPlanner::window({ 302, 305 }, longWords), (Range { 0, 566 }));
}

TEST(HistoryWordCorrectionPlanner, ValidatesTheFix)
{
    const QString output = QStringLiteral("Deploy it to kubernetis today, then call Anna at 10.");
    struct Case {
        const char* name;
        QString observed;
        QString preferred;
        HistoryWordCorrectionValidation expected;
    };
    const QList<Case> cases {
        { "a correction", " kubernetis ", "Kubernetes",
            { Kind::ready, { { "kubernetis", "Kubernetes", CorrectionCandidateKind::contextualCorrection } } } },
        { "empty", "  ", "x", { Kind::empty, {} } },
        { "unchanged", "Anna", " Anna ", { Kind::unchanged, {} } },
        { "not on a boundary", "kube", "Kube", { Kind::notInText, {} } },
        { "a digit-only change", "10", "11", { Kind::inadmissible, {} } },
        // The history fix keeps a leading case change that an observation would drop.
        { "leading case", "Deploy", "deploy",
            { Kind::ready, { { "Deploy", "deploy", CorrectionCandidateKind::orthographicPreference } } } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(HistoryWordCorrectionPlanner::validate(output, c.observed, c.preferred), c.expected);
    }
}

} // namespace
} // namespace venkal
