#include "tests/support/localization/cut_text_judgement.h"

#include <gtest/gtest.h>

namespace venkal::testing {
namespace {

// What the gallery and the picture tool count as a cut text: the program's own words shortened,
// never a name or a title the user or a server wrote, nor a text written with its "…".
TEST(CutTextJudgement, TheProgramsOwnWordsShortenedAreCutAndOutsideTextOrTextWrittenWithItsEllipsisIsNot)
{
    const QSet<QString> catalog { QStringLiteral("Another date"), QStringLiteral("Creating new content."),
        QStringLiteral("Connecting…"), QStringLiteral("Turn one sentence into cross-app action.") };
    struct Case {
        const char* what;
        const char* kind;
        const char* object;
        QString text;
        CutTextKnown known;
        bool cut;
    };
    const QString ellipsis(QChar(0x2026));
    const Case cases[] {
        { "any text drawn past its room", "clipped", "sheet/title", QStringLiteral("Ada Lovelace"), CutTextKnown::asShown, true },
        { "a catalog text the view shortened", "elided", "sheet/title", QStringLiteral("Turn one sentence into cross-app action."),
            CutTextKnown::whole, true },
        { "a name the view shortened", "elided", "sheet/title", QStringLiteral("Ada Lovelace"), CutTextKnown::whole, false },
        { "a shown text cut inside a catalog text's word", "elided", "menu/row", QStringLiteral("Another dat") + ellipsis,
            CutTextKnown::asShown, true },
        { "the same with three dots", "elided", "menu/row", QStringLiteral("Another dat..."), CutTextKnown::asShown, true },
        { "a word and its ellipsis, a catalog text's head", "elided", "card/state", QStringLiteral("Creating") + ellipsis,
            CutTextKnown::asShown, false },
        { "a catalog text written with its ellipsis", "elided", "card/state", QStringLiteral("Connecting") + ellipsis,
            CutTextKnown::asShown, false },
        { "a head too short to tell", "elided", "menu/row", QStringLiteral("Ano") + ellipsis, CutTextKnown::asShown, false },
        { "a catalog text where the design shortens it", "elided", "onboarding-voice-loop/onboarding-loop-stage",
            QStringLiteral("Turn one sentence into cross-app action."), CutTextKnown::whole, false },
        { "a widget only named like that place", "elided", "onboarding-voice-loop/onboarding-loop-stage-card",
            QStringLiteral("Turn one sentence into cross-app action."), CutTextKnown::whole, true },
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.what);
        EXPECT_EQ(cutAgainstTheDesign(QLatin1String(each.kind), QLatin1String(each.object), each.text, each.known, catalog), each.cut);
    }
}

// The places the design shortens the program's own words each say why, and the catalog the
// judgement reads holds the language's texts.
TEST(CutTextJudgement, EachPlaceThatShortensByDesignSaysWhyAndTheCatalogHoldsTheLanguage)
{
    for (const ElidedByDesign& place : elidedByDesign()) {
        EXPECT_FALSE(QString::fromUtf8(place.object).isEmpty());
        EXPECT_GT(QString::fromUtf8(place.why).size(), 20) << place.object;
    }
    const QSet<QString>& german = catalogTextsOf(InterfaceLanguage::german);
    EXPECT_TRUE(german.contains(QStringLiteral("Settings")));
    EXPECT_TRUE(german.contains(QStringLiteral("Einstellungen")));
}

} // namespace
} // namespace venkal::testing
