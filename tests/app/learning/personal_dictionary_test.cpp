#include "app/learning/dictionary_usage_matcher.h"
#include "app/learning/personal_dictionary_merge_policy.h"
#include "app/learning/personal_dictionary_store.h"
#include "platform/fake/in_memory_user_defaults.h"

#include <gtest/gtest.h>

namespace venkal {
namespace {

using Source = PersonalDictionaryEntrySource;
using Mode = PersonalDictionaryApplicationMode;
using Kind = PersonalDictionaryMergeDispositionKind;

PersonalDictionaryEntry dictionaryEntry(const QString& preferred, const QStringList& aliases,
    Source source = Source::manual, Mode mode = Mode::protectedTerm, qint64 usage = 0)
{
    return PersonalDictionaryEntry::make(QUuid::createUuid(), preferred, aliases, {}, source, mode, usage);
}

TEST(PersonalDictionaryEntryTest, ConstructionNormalizesAliasesByTermKey)
{
    const PersonalDictionaryEntry entry = dictionaryEntry(QStringLiteral(" GitHub "),
        { QStringLiteral(" github "), QStringLiteral("GitHub"), QStringLiteral("git-hub"), QStringLiteral("Gift") });
    EXPECT_EQ(entry.preferred, "GitHub");
    EXPECT_EQ(entry.aliases, (QStringList { "github", "Gift" }));
    EXPECT_TRUE(entry.isValid());

    EXPECT_EQ(dictionaryEntry(QStringLiteral("Café"), {}).aliases, QStringList { "Café" });
    EXPECT_FALSE(dictionaryEntry(QString(), { QStringLiteral(""), QStringLiteral("   ") }).isValid());
    EXPECT_FALSE(dictionaryEntry(QStringLiteral("-"), { QStringLiteral("dash") }).isValid());
}

TEST(PersonalDictionaryMergePolicyTest, UpsertFoldsDuplicatesAndRefusesContradictions)
{
    // A manual term folds into the stored manual term of the same key, keeping its identity.
    const PersonalDictionaryEntry stored
        = dictionaryEntry(QStringLiteral("github"), { QStringLiteral("get hub") }, Source::manual, Mode::protectedTerm, 4);
    const PersonalDictionaryEntry other = dictionaryEntry(QStringLiteral("Figma"), { QStringLiteral("fig ma") });
    PersonalDictionaryMergeResult merged = PersonalDictionaryMergePolicy::upsert(
        dictionaryEntry(QStringLiteral("GitHub"), { QStringLiteral("git hub") }, Source::manual, Mode::protectedTerm, 3),
        { stored, other });
    EXPECT_EQ(merged.disposition.kind, Kind::updated);
    ASSERT_EQ(merged.entries.size(), 2);
    EXPECT_EQ(merged.entries[0].id, other.id);
    EXPECT_EQ(merged.entries[1].id, stored.id);
    EXPECT_EQ(merged.entries[1].preferred, "GitHub");
    EXPECT_EQ(merged.entries[1].aliases, QStringList { "get hub" });
    EXPECT_EQ(merged.entries[1].usageCount, 7);

    // A learned candidate of another source stands beside it.
    merged = PersonalDictionaryMergePolicy::upsert(
        dictionaryEntry(QStringLiteral("GitHub"), { QStringLiteral("git hub") }, Source::correctionMemory,
            Mode::contextualCandidate),
        { stored });
    EXPECT_EQ(merged.disposition.kind, Kind::inserted);
    EXPECT_EQ(merged.entries.size(), 2);

    struct Case {
        const char* name;
        PersonalDictionaryEntry existing;
        PersonalDictionaryEntry incoming;
        PersonalDictionaryMergeDisposition expected;
    };
    const auto learned = [](const char* preferred, const char* alias) {
        return dictionaryEntry(QString::fromUtf8(preferred), { QString::fromUtf8(alias) }, Source::correctionMemory,
            Mode::contextualCandidate);
    };
    const auto manual = [](const char* preferred, const char* alias) {
        return dictionaryEntry(QString::fromUtf8(preferred), { QString::fromUtf8(alias) });
    };
    const Case cases[] = {
        { "same phrase, other term", learned("Kuberneteses", "cooper netties"), learned("Kubernetes", "cooper netties"),
            { Kind::conflict, PersonalDictionaryMergeConflict::observedPhraseAlreadyMapped } },
        { "same phrase, same term", learned("Kubernetes", "cooper netties"), learned("kubernetes", "cooper netties"),
            { Kind::updated, std::nullopt } },
        { "learned cycle", learned("Alpha", "Beta"), learned("Beta", "Alpha"),
            { Kind::conflict, PersonalDictionaryMergeConflict::directCorrectionCycle } },
        { "protected cycle", manual("Alpha", "Beta"), manual("Beta", "Alpha"),
            { Kind::conflict, PersonalDictionaryMergeConflict::directCorrectionCycle } },
        { "protected against learned", learned("Alpha", "Beta"), manual("Beta", "Alpha"), { Kind::inserted, std::nullopt } },
        { "invalid", manual("Alpha", "Beta"), manual("...", "dots"), { Kind::rejectedInvalid, std::nullopt } },
    };
    for (const Case& c : cases) {
        const PersonalDictionaryMergeResult result = PersonalDictionaryMergePolicy::upsert(c.incoming, { c.existing });
        EXPECT_EQ(result.disposition, c.expected) << c.name;
        if (c.expected.kind == Kind::conflict || c.expected.kind == Kind::rejectedInvalid) {
            EXPECT_EQ(result.entries, QList<PersonalDictionaryEntry> { c.existing }) << c.name;
            EXPECT_FALSE(result.resolvedEntry.has_value()) << c.name;
        }
    }
}

TEST(PersonalDictionaryMergePolicyTest, NormalizedFoldsCaseDuplicatesAndKeepsConflictsAtTheEnd)
{
    const PersonalDictionaryEntry first = dictionaryEntry(QStringLiteral("figma"), { QStringLiteral("fig ma") });
    const PersonalDictionaryEntry second = dictionaryEntry(QStringLiteral("Figma"), { QStringLiteral("figmah") });
    const PersonalDictionaryEntry learnedA = PersonalDictionaryEntry::make(QUuid::createUuid(), QStringLiteral("Alpha"),
        { QStringLiteral("Beta") }, {}, Source::correctionMemory, Mode::contextualCandidate);
    const PersonalDictionaryEntry learnedB = PersonalDictionaryEntry::make(QUuid::createUuid(), QStringLiteral("Beta"),
        { QStringLiteral("Alpha") }, {}, Source::correctionMemory, Mode::contextualCandidate);
    const QList<PersonalDictionaryEntry> result = PersonalDictionaryMergePolicy::normalized(
        { first, learnedB, second, dictionaryEntry(QStringLiteral("..."), {}), learnedA });
    ASSERT_EQ(result.size(), 3);
    EXPECT_EQ(result[0], learnedB);
    EXPECT_EQ(result[1].id, first.id);
    EXPECT_EQ(result[1].preferred, "Figma");
    EXPECT_EQ(result[2], learnedA);
}

TEST(PersonalDictionaryStoreTest, RoundTripsAndAnUnknownSourceVoidsTheSnapshot)
{
    auto defaults = std::make_shared<InMemoryUserDefaults>();
    PersonalDictionaryStore store(defaults);
    EXPECT_TRUE(store.load().isEmpty());

    PersonalDictionaryEntry used = dictionaryEntry(QStringLiteral("Figma"), { QStringLiteral("fig ma") });
    used.usageCount = 3;
    used.lastUsedAt = QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5, 250), Qt::UTC);
    const QList<PersonalDictionaryEntry> entries { used,
        dictionaryEntry(QStringLiteral("Alpha"), { QStringLiteral("Beta") }, Source::correctionMemory,
            Mode::contextualCandidate) };
    ASSERT_TRUE(store.saveReportingFailure(entries));
    EXPECT_EQ(store.load(), entries);

    // Missing members take their defaults; empty aliases become the preferred term.
    const auto defaulted = PersonalDictionaryStore::decode(
        R"({"entries":[{"preferred":"GitHub","aliases":[]},{"preferred":"Nimbus","source":"correctionMemory"}]})");
    ASSERT_TRUE(defaulted.has_value());
    EXPECT_EQ((*defaulted)[0].aliases, QStringList { "GitHub" });
    EXPECT_EQ((*defaulted)[0].applicationMode, Mode::protectedTerm);
    EXPECT_EQ((*defaulted)[1].applicationMode, Mode::contextualCandidate);

    for (const char* broken : { R"({"entries":[{"preferred":"A"},{"preferred":"B","source":"imported"}]})",
             R"({"items":[]})", R"({"entries":[{"preferred":"A","usageCount":"7"}]})" })
        EXPECT_FALSE(PersonalDictionaryStore::decode(broken).has_value()) << broken;
}

TEST(DictionaryUsageMatcherTest, MatchesPreferredTermsAsWords)
{
    const PersonalDictionaryEntry cafe = dictionaryEntry(QStringLiteral("Café"), {});
    const PersonalDictionaryEntry cat = dictionaryEntry(QStringLiteral("cat"), {});
    const PersonalDictionaryEntry hanzi = dictionaryEntry(QStringLiteral("飞书"), {});
    struct Case {
        const char* text;
        QSet<QUuid> expected;
    };
    const Case cases[] = {
        { "meet at the CAFE", { cafe.id } },
        { "concatenate", {} },
        { "cat_food and (cat)", { cat.id } },
        { "打开飞书文档", { hanzi.id } },
        { "", {} },
    };
    for (const Case& c : cases)
        EXPECT_EQ(DictionaryUsageMatcher::matchedEntryIDs(QString::fromUtf8(c.text), { cafe, cat, hanzi }), c.expected)
            << c.text;
    EXPECT_EQ(DictionaryUsageMatcher::usedTermKeys(QStringLiteral("Café time"), { cafe }), QSet<QString> { "cafe" });
}

TEST(DictionaryUsageMatcherTest, LearnedUsageIsAddedByTermKey)
{
    PersonalDictionaryEntry stale = dictionaryEntry(QStringLiteral("Git Hub"), {}, Source::manual, Mode::protectedTerm, 2);
    const QDateTime early(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC);
    const QDateTime late(QDate(2026, 6, 1), QTime(0, 0), Qt::UTC);
    stale.lastUsedAt = late;
    const PersonalDictionaryEntry fresh = dictionaryEntry(QStringLiteral("Figma"), {});
    const PersonalDictionaryEntry unused = dictionaryEntry(QStringLiteral("Nimbus"), {});
    const QHash<QString, DictionaryTermUsage> usage { { QStringLiteral("github"), { 3, early } },
        { QStringLiteral("figma"), { 1, early } } };

    const QList<PersonalDictionaryEntry> applied = DictionaryUsageMatcher::applying(usage, { stale, fresh, unused });
    ASSERT_EQ(applied.size(), 3);
    EXPECT_EQ(applied[0].usageCount, 5);
    EXPECT_EQ(applied[0].lastUsedAt, late);
    EXPECT_EQ(applied[1].usageCount, 1);
    EXPECT_EQ(applied[1].lastUsedAt, early);
    EXPECT_EQ(applied[2], unused);
}

} // namespace
} // namespace venkal
