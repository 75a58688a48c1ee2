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
    // "Send {0} to Notion", "Waiting for {0}", "「{0}」を送信しています" and "{0} is ready", as their
    // fixed parts.
    const QList<QStringList> templates { { QStringLiteral("Send "), QStringLiteral(" to Notion") },
        { QStringLiteral("Waiting for "), QString() }, { QStringLiteral("「"), QStringLiteral("」を送信しています") },
        { QString(), QStringLiteral(" is ready") } };
    struct Case {
        const char* what;
        const char* kind;
        const char* object;
        QString text;
        CutTextKnown known;
        bool cut;
        // Of a whole text the kit shortened, what it showed.
        QString shown = {};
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
        { "a template's text cut inside a fixed word after its value", "elided", "card/title",
            QStringLiteral("Send Ada to Noti") + ellipsis, CutTextKnown::asShown, true },
        { "a template's text cut inside its first fixed words", "elided", "card/title", QStringLiteral("Waiting fo") + ellipsis,
            CutTextKnown::asShown, true },
        { "a template's text cut inside fixed words of another script", "elided", "card/title",
            QStringLiteral("「メモ」を送信し") + ellipsis, CutTextKnown::asShown, true },
        { "a template's value shortened", "elided", "card/title", QStringLiteral("Send Alexandra Lovelace") + ellipsis,
            CutTextKnown::asShown, false },
        { "a value shortened whose end reads as a fixed part's first letter", "elided", "card/title",
            QStringLiteral("Send Alexandra t") + ellipsis, CutTextKnown::asShown, false },
        { "a template's text stopped at a whole fixed word", "elided", "card/title", QStringLiteral("Send Ada to") + ellipsis,
            CutTextKnown::asShown, false },
        { "the last value shortened", "elided", "card/title", QStringLiteral("Waiting for Ada Lovel") + ellipsis,
            CutTextKnown::asShown, false },
        // The kit's own shortening, told with its whole text and what it showed.
        { "a template's whole text the kit cut inside a fixed word", "elided", "card/title", QStringLiteral("Send Ada to Notion"),
            CutTextKnown::whole, true, QStringLiteral("Send Ada to No") + ellipsis },
        { "a template's whole text the kit cut inside its value", "elided", "card/title",
            QStringLiteral("Send Alexandra Lovelace to Notion"), CutTextKnown::whole, false, QStringLiteral("Send Alexandra Lov") + ellipsis },
        { "a name the kit cut", "elided", "sheet/title", QStringLiteral("Another dating app"), CutTextKnown::whole, false,
            QStringLiteral("Another dating a") + ellipsis },
        { "a catalog text the kit cut, told with what it showed", "elided", "sheet/title",
            QStringLiteral("Turn one sentence into cross-app action."), CutTextKnown::whole, true,
            QStringLiteral("Turn one sentence into cr") + ellipsis },
        { "a catalog text the kit cut where the design shortens it", "elided", "onboarding-voice-loop/onboarding-loop-stage",
            QStringLiteral("Send Ada to Notion"), CutTextKnown::whole, false, QStringLiteral("Send Ada to No") + ellipsis },
        { "a template opening with its value, the kit's cut inside its fixed word", "elided", "card/title",
            QStringLiteral("The draft is ready"), CutTextKnown::whole, true, QStringLiteral("The draft is rea") + ellipsis },
        { "outside text whose head reads as a value and a fixed word's start", "elided", "card/preview",
            QStringLiteral("A message body that is really long"), CutTextKnown::whole, false,
            QStringLiteral("A message body that is re") + ellipsis },
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.what);
        EXPECT_EQ(cutAgainstTheDesign(
                      QLatin1String(each.kind), QLatin1String(each.object), each.text, each.known, catalog, templates, each.shown),
            each.cut);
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
    // Each template's parts as the language writes them, one more than its values.
    const QList<QStringList>& germanTemplates = catalogTemplatesOf(InterfaceLanguage::german);
    EXPECT_GT(germanTemplates.size(), 10);
    const QList<QStringList>& englishTemplates = catalogTemplatesOf(InterfaceLanguage::english);
    EXPECT_NE(germanTemplates, englishTemplates);
}

} // namespace
} // namespace venkal::testing
