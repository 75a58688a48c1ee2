#include "catalog/official_parameter_selection.h"

#include "tests/support/functions/fake_official_catalog_function.h"

#include <QJsonArray>

#include <gtest/gtest.h>

namespace venkal {
namespace {

using Parameters = QMap<QString, OfficialParameterValue>;

// The writing check's entry: "presentation" (suggestions | full_text) and three flags, all true.
OfficialCatalogEntry writingCheck()
{
    const QJsonValue entry = testing::FakeOfficialCatalogFunction::catalog().value("entries").toArray().at(0);
    auto decoded = OfficialCatalogEntry::decode(entry, QString());
    EXPECT_TRUE(decoded);
    return *decoded;
}

TEST(OfficialParameterSelection, SavedValuesAreKeptOnlyWhereTheyStillFit)
{
    // Outside the Smart Actions every value is checked against its parameter.
    OfficialCatalogEntry entry = writingCheck();
    entry.host = QStringLiteral("standalone");
    struct Row {
        const char* name;
        Parameters saved;
        Parameters expected;
    };
    const Parameters defaults { { "presentation", QStringLiteral("suggestions") }, { "check_spelling", true },
        { "check_grammar", true }, { "check_punctuation", true } };
    Parameters fullText = defaults;
    fullText.insert("presentation", QStringLiteral("full_text"));
    Parameters noGrammar = defaults;
    noGrammar.insert("check_grammar", false);
    for (const Row& row : {
             Row { "nothing saved takes every default", {}, defaults },
             Row { "a valid choice is kept", { { "presentation", QStringLiteral("full_text") } }, fullText },
             Row { "a value outside the list falls back", { { "presentation", QStringLiteral("inline") } }, defaults },
             Row { "a flag saved as text falls back", { { "check_grammar", QStringLiteral("false") } }, defaults },
             Row { "a flag is kept", { { "check_grammar", false } }, noGrammar },
             Row { "an undeclared key is dropped", { { "tone", QStringLiteral("warm") } }, defaults },
         }) {
        EXPECT_EQ(OfficialParameterSelection::validated(entry, row.saved), row.expected) << row.name;
    }
    OfficialCatalogEntry empty = entry;
    empty.parameters.clear();
    EXPECT_TRUE(OfficialParameterSelection::validated(empty, fullText).isEmpty());
}

TEST(OfficialParameterSelection, SmartActionsKeepTheirSavedValuesUncheckedAndTheFirstDeclarationWins)
{
    OfficialCatalogEntry entry = writingCheck();
    ASSERT_EQ(entry.host, QStringLiteral("smart_actions"));
    const Parameters saved { { "presentation", QStringLiteral("inline") }, { "check_grammar", QStringLiteral("false") },
        { "tone", QStringLiteral("warm") } };
    EXPECT_EQ(OfficialParameterSelection::validated(entry, saved),
        (Parameters { { "presentation", QStringLiteral("inline") }, { "check_spelling", true },
            { "check_grammar", QStringLiteral("false") }, { "check_punctuation", true } }))
        << "outdated values stay for the run to refuse, undeclared keys go, missing ones take defaults";

    // The same key twice: the first declaration decides, also for another host.
    OfficialCatalogParameter again = entry.parameters.at(0);
    again.values = { QStringLiteral("inline") };
    again.typedDefault = QStringLiteral("inline");
    entry.parameters.append(again);
    entry.host = QStringLiteral("standalone");
    EXPECT_EQ(OfficialParameterSelection::validated(entry, {}).value("presentation"),
        OfficialParameterValue(QStringLiteral("suggestions")));
    EXPECT_EQ(OfficialParameterSelection::validated(entry, { { "presentation", QStringLiteral("inline") } }).value("presentation"),
        OfficialParameterValue(QStringLiteral("suggestions")));
}

TEST(OfficialParameterSelection, VisibleParametersAndTheWritingScope)
{
    OfficialCatalogEntry entry = writingCheck();
    OfficialCatalogParameter explanation = entry.parameters.at(0);
    explanation.key = QStringLiteral("explanation_language");
    entry.parameters.prepend(explanation);
    EXPECT_EQ(OfficialParameterSelection::visibleParameters(entry), entry.parameters) << "shown for any other item";
    entry.id = QStringLiteral("official.voice_translation.learning");
    EXPECT_EQ(OfficialParameterSelection::visibleParameters(entry), entry.parameters.mid(1));

    const struct {
        const char* name;
        Parameters selection;
        bool enabled;
    } cases[] = {
        { "no check at all", {}, true },
        { "all three off", { { "check_spelling", false }, { "check_grammar", false }, { "check_punctuation", false } }, false },
        { "grammar on", { { "check_spelling", false }, { "check_grammar", true }, { "check_punctuation", false } }, true },
        { "a text is never on", { { "check_spelling", QStringLiteral("true") } }, false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(OfficialParameterSelection::hasEnabledWritingScope(c.selection), c.enabled) << c.name;
    // The typed check refuses the same selection.
    EXPECT_FALSE(writingCheck().typedParameters(cases[1].selection));
    EXPECT_TRUE(writingCheck().typedParameters(cases[2].selection));
}

} // namespace
} // namespace venkal
