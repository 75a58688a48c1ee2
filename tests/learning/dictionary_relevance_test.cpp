// Which dictionary entries matter for one request text, and the protected spellings a rewrite
// must keep.

#include "learning/dictionary/dictionary_relevance.h"

#include <gtest/gtest.h>

namespace venkal {
namespace {

PersonalDictionaryEntry relevanceEntry(const char* preferred, QStringList aliases,
    PersonalDictionaryApplicationMode mode = PersonalDictionaryApplicationMode::protectedTerm, qint64 usage = 0)
{
    PersonalDictionaryEntry made;
    made.id = QUuid::createUuid();
    made.preferred = QString::fromUtf8(preferred);
    made.aliases = std::move(aliases);
    made.applicationMode = mode;
    made.usageCount = usage;
    return made;
}

TEST(DictionaryRelevanceTest, ProtectedRewriteTermsAreTheMentionedProtectedEntries)
{
    const auto protectedMode = PersonalDictionaryApplicationMode::protectedTerm;
    const QList<PersonalDictionaryEntry> entries {
        relevanceEntry("Venkal", { QStringLiteral("venkel") }, protectedMode),
        relevanceEntry("Kubernetes", { QStringLiteral("cube nets") }, protectedMode),
        relevanceEntry("Zed", { QStringLiteral("zed") }, PersonalDictionaryApplicationMode::contextualCandidate),
        relevanceEntry("Venkal", { QStringLiteral("runs on") }, protectedMode),
        relevanceEntry("Absent", { QStringLiteral("missing") }, protectedMode, 99),
        relevanceEntry("NoAlias", {}, protectedMode),
    };
    const QString transcript = QStringLiteral("venkel runs on CUBE NETS with zed");
    // Equal usage: the longer preferred spelling first; the duplicate spelling once.
    EXPECT_EQ(DictionaryRelevance::protectedRewriteTerms(entries, transcript, std::nullopt, 12),
        (QStringList { QStringLiteral("Kubernetes"), QStringLiteral("Venkal") }));
    EXPECT_EQ(DictionaryRelevance::protectedRewriteTerms(entries, transcript, std::nullopt, 1), QStringList { "Kubernetes" });
    EXPECT_TRUE(DictionaryRelevance::protectedRewriteTerms(entries, transcript, std::nullopt, 0).isEmpty());
    // The contextual entry is relevant, though no protected term.
    const QList<PersonalDictionaryEntry> relevant
        = DictionaryRelevance::relevantDictionaryEntries(entries, transcript, std::nullopt, 12);
    ASSERT_EQ(relevant.size(), 4);
    EXPECT_EQ(relevant.at(2).preferred, "Venkal");
    EXPECT_EQ(relevant.at(3).preferred, "Zed");
    EXPECT_TRUE(DictionaryRelevance::relevantDictionaryEntries(entries, QStringLiteral("  \n"), std::nullopt, 12).isEmpty());

    // Used more often comes first, whatever its length.
    QList<PersonalDictionaryEntry> used = entries;
    used[0].usageCount = 5;
    EXPECT_EQ(DictionaryRelevance::protectedRewriteTerms(used, transcript, std::nullopt, 12).first(), "Venkal");
}

TEST(DictionaryRelevanceTest, TheScriptRuleFollowsTheTargetAndTheText)
{
    const QList<PersonalDictionaryEntry> entries { relevanceEntry("微信", { QStringLiteral("weixin") }) };
    const QString chinese = QString::fromUtf8("我用微信发消息");
    EXPECT_EQ(DictionaryRelevance::protectedRewriteTerms(entries, chinese, std::nullopt, 12), QStringList { QString::fromUtf8("微信") });
    EXPECT_EQ(DictionaryRelevance::protectedRewriteTerms(entries, chinese, TranslationTargetLanguage::chinese, 12).size(), 1);
    EXPECT_TRUE(DictionaryRelevance::protectedRewriteTerms(entries, chinese, TranslationTargetLanguage::english, 12).isEmpty());
    EXPECT_TRUE(DictionaryRelevance::protectedRewriteTerms(entries, QStringLiteral("send it on weixin"), std::nullopt, 12).isEmpty());
}

} // namespace
} // namespace venkal
