#include "learning/personal_dictionary_suggestions.h"

#include <gtest/gtest.h>

namespace venkal {
namespace {

namespace S = PersonalDictionarySuggestions;

TEST(PersonalDictionarySuggestions, ExplicitTermsAndTheirAliases)
{
    struct Case {
        QString text;
        bool explicitTerm;
        QStringList aliases;
    };
    const QList<Case> cases {
        { "API", true, {} },
        { "iPhone", true, {} },
        { "GPT4", true, { "GPT" } },
        { "GitHub", true, { "GH" } },
        { "Visual Studio Code", true, { "VSC" } },
        // Four words: no explicit term; initials, capitals and the bracketed abbreviation.
        { "Model Context Protocol (MCP)", false, { "MCP(", "MCPMCP", "MCP" } },
        { QStringLiteral("北京大学"), true, {} },
        { QStringLiteral("中华人民共和国"), false, {} },
        { "kubernetes", false, {} },
        { "Ship It Now Please", false, { "SINP" } },
        { "Really?", false, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(S::isExplicitCandidateTerm(c.text), c.explicitTerm);
        EXPECT_EQ(S::aliasCandidates(c.text), c.aliases);
    }
}

TEST(PersonalDictionarySuggestions, SlashPairsAndLabelledSegments)
{
    EXPECT_EQ(S::slashSeparatedPairs({ QStringLiteral("Kubernetes / k8s, //GitLab/gl/x；solo/") }),
        (QList<std::pair<QString, QString>> { { "Kubernetes", "k8s" }, { "GitLab", "gl/x" } }));
    EXPECT_EQ(S::explicitCandidateTerms({ QStringLiteral("常用平台：Visual Studio Code|lower case|A/B") }),
        QStringList { "Visual Studio Code" });
}

PersonalDictionaryEntry entry(const QString& preferred, const QStringList& aliases, const QString& domain = {})
{
    return PersonalDictionaryEntry::make(QUuid::createUuid(), preferred, aliases, domain,
        PersonalDictionaryEntrySource::manual, PersonalDictionaryApplicationMode::protectedTerm);
}

TEST(PersonalDictionarySuggestions, LocalGenerationMergesAndKeepsOnlyWhatAddsValue)
{
    const S::Texts texts { QString(), QStringLiteral("Kubernetes / k8s\nVisual Studio Code"), QString() };
    const QList<SuggestedDictionaryEntry> fresh = S::generateLocal(texts, {}, "pairs", "terms");
    ASSERT_EQ(fresh.size(), 2);
    EXPECT_EQ(fresh[0].preferred, QStringLiteral("Kubernetes"));
    EXPECT_EQ(fresh[0].aliases, QStringList { "k8s" });
    EXPECT_EQ(fresh[0].reason, QStringLiteral("pairs"));
    EXPECT_EQ(fresh[0].domain, texts.namedTerms);
    EXPECT_EQ(fresh[1].aliases, QStringList { "VSC" });
    EXPECT_EQ(fresh[1].reason, QStringLiteral("terms"));

    // Every key already in one entry of the same mode: dropped, unless the suggestion brings a
    // domain the entry lacks (the named terms stand in for a missing context description).
    const S::Texts pair { QStringLiteral("cloud"), QStringLiteral("Kubernetes / k8s"), QString() };
    EXPECT_EQ(S::generateLocal(pair, { entry("Kubernetes", { "K8S" }, "ops") }, "p", "t").size(), 0);
    EXPECT_EQ(S::generateLocal(pair, { entry("Kubernetes", { "K8S" }) }, "p", "t").size(), 1);

    // Two suggestions of one term become one, under the later preferred spelling.
    const QList<SuggestedDictionaryEntry> merged
        = S::normalized(S::generateLocal({ QString(), QStringLiteral("Kubernetes / k8s, kubernetes / kube"), QString() }, {}, "p", "t"));
    ASSERT_EQ(merged.size(), 1);
    EXPECT_EQ(merged[0].preferred, QStringLiteral("kubernetes"));
    EXPECT_EQ(merged[0].aliases, (QStringList { "k8s", "kube" }));
}

} // namespace
} // namespace venkal
