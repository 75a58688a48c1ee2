#include "catalog/official_parameter_selection.h"

#include "tests/support/fake_official_catalog_function.h"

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
    const OfficialCatalogEntry entry = writingCheck();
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
}

} // namespace
} // namespace venkal
