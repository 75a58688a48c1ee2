#include "app/learning/dictionary_usage_matcher.h"
#include "app/learning/personal_dictionary_merge_policy.h"
#include "app/learning/personal_dictionary_store.h"
#include "app/learning/saturating_count.h"
#include "app/learning/suggested_dictionary_entry.h"
#include "platform/fake/in_memory_user_defaults.h"
#include "platform/linux/json_user_defaults.h"

#include <QStandardPaths>

#include <gtest/gtest.h>

#include <limits>
#include <random>

namespace venkal {
namespace {

using Source = PersonalDictionaryEntrySource;
using Mode = PersonalDictionaryApplicationMode;
using MergeKind = PersonalDictionaryMergeDispositionKind;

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

    // A suggestion must correct something besides its own spelling.
    SuggestedDictionaryEntry suggestion;
    suggestion.preferred = QStringLiteral("Nimbus");
    suggestion.aliases = QStringList { QStringLiteral("nimbus") };
    EXPECT_FALSE(suggestion.isValid());
    suggestion.aliases.append(QStringLiteral("Nimbas"));
    EXPECT_TRUE(suggestion.isValid());
    suggestion.aliases.append(QStringLiteral("..."));
    EXPECT_FALSE(suggestion.isValid());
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
    EXPECT_EQ(merged.disposition.kind, MergeKind::updated);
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
    EXPECT_EQ(merged.disposition.kind, MergeKind::inserted);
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
            { MergeKind::conflict, PersonalDictionaryMergeConflict::observedPhraseAlreadyMapped } },
        { "same phrase, same term", learned("Kubernetes", "cooper netties"), learned("kubernetes", "cooper netties"),
            { MergeKind::updated, std::nullopt } },
        { "learned cycle", learned("Alpha", "Beta"), learned("Beta", "Alpha"),
            { MergeKind::conflict, PersonalDictionaryMergeConflict::directCorrectionCycle } },
        { "protected cycle", manual("Alpha", "Beta"), manual("Beta", "Alpha"),
            { MergeKind::conflict, PersonalDictionaryMergeConflict::directCorrectionCycle } },
        { "protected against learned", learned("Alpha", "Beta"), manual("Beta", "Alpha"), { MergeKind::inserted, std::nullopt } },
        { "invalid", manual("Alpha", "Beta"), manual("...", "dots"), { MergeKind::rejectedInvalid, std::nullopt } },
    };
    for (const Case& c : cases) {
        const PersonalDictionaryMergeResult result = PersonalDictionaryMergePolicy::upsert(c.incoming, { c.existing });
        EXPECT_EQ(result.disposition, c.expected) << c.name;
        if (c.expected.kind == MergeKind::conflict || c.expected.kind == MergeKind::rejectedInvalid) {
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

// Normalizing folds each entry in as upsert would, in order; dictionaries drawn from a small
// vocabulary make every fold, conflict, shared identity and dropped entry meet the others.
TEST(PersonalDictionaryMergePolicyTest, NormalizedIsUpsertFoldedOverEveryEntryInOrder)
{
    const QStringList words { "alpha", "Alpha", "beta", "gamma", "Gamma ", "delta", "-", "" };
    std::mt19937 random(168);
    const auto pick = [&](int below) { return static_cast<int>(random() % static_cast<unsigned>(below)); };
    for (int round = 0; round < 1000; ++round) {
        QList<PersonalDictionaryEntry> entries;
        QList<QUuid> ids;
        const int count = 1 + pick(12);
        for (int index = 0; index < count; ++index) {
            // One entry in three takes an identity already drawn, as an edited copy would.
            const QUuid id = !ids.isEmpty() && pick(3) == 0 ? ids.at(pick(int(ids.size()))) : QUuid::createUuid();
            ids.append(id);
            QStringList aliases;
            for (int alias = pick(3); alias > 0; --alias)
                aliases << words.at(pick(int(words.size())));
            PersonalDictionaryEntry entry = PersonalDictionaryEntry::make(id, words.at(pick(int(words.size()))), aliases,
                pick(2) ? QStringLiteral("ops") : QString(), pick(2) ? Source::manual : Source::correctionMemory,
                pick(2) ? Mode::protectedTerm : Mode::contextualCandidate, pick(4));
            // One in four as a store might hold it, not as made: blanks, repeats, no aliases.
            if (pick(4) == 0) {
                entry.aliases.clear();
                for (int alias = pick(3); alias > 0; --alias)
                    entry.aliases << words.at(pick(int(words.size()))) + (pick(2) ? QStringLiteral(" ") : QString());
                if (pick(3) == 0)
                    entry.domain = QStringLiteral(" ops");
            }
            entries.append(entry);
        }
        QList<PersonalDictionaryEntry> folded;
        for (const PersonalDictionaryEntry& entry : entries) {
            if (!entry.isValid())
                continue;
            PersonalDictionaryMergeResult merged = PersonalDictionaryMergePolicy::upsert(entry, folded);
            if (merged.disposition.kind == MergeKind::conflict)
                folded.append(entry);
            else
                folded = std::move(merged.entries);
        }
        ASSERT_EQ(PersonalDictionaryMergePolicy::normalized(entries), folded) << "round " << round;
    }
}

TEST(PersonalDictionaryMergePolicyTest, AnEditedCopyKeepsTheStoredIdentityAliasesDomainAndUsage)
{
    PersonalDictionaryEntry stored = PersonalDictionaryEntry::make(QUuid::createUuid(), QStringLiteral("figma"),
        { QStringLiteral("fig ma"), QStringLiteral("figmah") }, QStringLiteral("Design"), Source::manual,
        Mode::protectedTerm, 7);
    PersonalDictionaryEntry staleCopy = stored;
    staleCopy.aliases = QStringList { QStringLiteral("old") };
    const PersonalDictionaryEntry other = dictionaryEntry(QStringLiteral("Nimbus"), { QStringLiteral("nimbas") });
    PersonalDictionaryEntry edited = PersonalDictionaryEntry::make(
        stored.id, QStringLiteral("Figma"), { QStringLiteral("fig ma") }, {}, Source::manual, Mode::protectedTerm, 2);

    const PersonalDictionaryMergeResult result
        = PersonalDictionaryMergePolicy::upsert(edited, { stored, other, staleCopy });
    EXPECT_EQ(result.disposition.kind, MergeKind::updated);
    ASSERT_EQ(result.entries.size(), 2) << "the second entry of that identifier goes";
    EXPECT_EQ(result.entries[0], other);
    const PersonalDictionaryEntry& merged = result.entries[1];
    EXPECT_EQ(merged.id, stored.id);
    EXPECT_EQ(merged.preferred, "Figma");
    // 'fig ma' has the preferred spelling's key: only the stored 'figmah' stays.
    EXPECT_EQ(merged.aliases, QStringList { "figmah" });
    EXPECT_EQ(merged.domain, "Design");
    // The stored version of the same entry is not counted twice.
    EXPECT_EQ(merged.usageCount, 7);
    EXPECT_EQ(result.resolvedEntry, merged);
}

TEST(PersonalDictionaryMergePolicyTest, TheFoldedEntryKeepsTheLatestUseOfAllItsCopies)
{
    const QDateTime early(QDate(2026, 3, 1), QTime(9, 0), Qt::UTC);
    const QDateTime late(QDate(2026, 3, 2), QTime(9, 0), Qt::UTC);
    const auto entry = [](QUuid id, std::optional<QDateTime> lastUsed) {
        return PersonalDictionaryEntry::make(id, QStringLiteral("Figma"), { QStringLiteral("fig ma") }, {},
            Source::manual, Mode::protectedTerm, 1, lastUsed);
    };
    struct Case {
        const char* name;
        std::optional<QDateTime> incoming;
        std::optional<QDateTime> sameID;     // the stored copy of the incoming entry
        std::optional<QDateTime> compatible; // a stored entry of the same term
        std::optional<QDateTime> expected;
    };
    const Case cases[] = {
        { "incoming never used, stored copy used", std::nullopt, late, std::nullopt, late },
        { "stored copy used later", early, late, std::nullopt, late },
        { "incoming used later", late, early, std::nullopt, late },
        { "same term used later", early, std::nullopt, late, late },
        { "same term used, incoming never", std::nullopt, std::nullopt, early, early },
        { "nothing used", std::nullopt, std::nullopt, std::nullopt, std::nullopt },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QUuid id = QUuid::createUuid();
        QList<PersonalDictionaryEntry> stored;
        if (c.sameID)
            stored.append(entry(id, c.sameID));
        if (c.compatible)
            stored.append(entry(QUuid::createUuid(), c.compatible));
        const PersonalDictionaryMergeResult result = PersonalDictionaryMergePolicy::upsert(entry(id, c.incoming), stored);
        ASSERT_TRUE(result.resolvedEntry.has_value());
        EXPECT_EQ(result.resolvedEntry->lastUsedAt, c.expected);
    }
}

TEST(PersonalDictionaryStoreTest, RoundTripsAndDecodesEachEntryOnItsOwn)
{
    auto defaults = std::make_shared<InMemoryUserDefaults>();
    PersonalDictionaryStore store(defaults);
    EXPECT_TRUE(store.load().isEmpty());

    PersonalDictionaryEntry used = dictionaryEntry(QStringLiteral("Figma"), { QStringLiteral("fig ma") });
    used.usageCount = std::numeric_limits<qint64>::max();
    used.lastUsedAt = QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5, 250), Qt::UTC);
    const QList<PersonalDictionaryEntry> entries { used,
        dictionaryEntry(QStringLiteral("Alpha"), { QStringLiteral("Beta") }, Source::correctionMemory,
            Mode::contextualCandidate) };
    ASSERT_TRUE(store.saveReportingFailure(entries));
    // A count that saturated reads back as written, not as an unreadable entry.
    EXPECT_EQ(store.load(), entries);
    EXPECT_FALSE(PersonalDictionaryStore::encode({ entries[1] }).contains("lastUsedAt"));

    // Missing members take their defaults; empty aliases become the preferred term.
    const auto defaulted = PersonalDictionaryStore::decode(
        R"({"entries":[{"preferred":"GitHub","aliases":[]},{"preferred":"Nimbus","source":"correctionMemory"}]})");
    ASSERT_TRUE(defaulted.has_value());
    EXPECT_EQ((*defaulted)[0].aliases, QStringList { "GitHub" });
    EXPECT_EQ((*defaulted)[0].applicationMode, Mode::protectedTerm);
    EXPECT_EQ((*defaulted)[1].applicationMode, Mode::contextualCandidate);

    struct Case {
        const char* document;
        std::optional<QStringList> kept; // preferred terms; nothing when the document is unreadable
        int skipped;
    };
    const Case cases[] = {
        { R"({"entries":[{"preferred":"A"},{"preferred":"B","source":"imported"},{"preferred":"C"}]})",
            QStringList { "A", "C" }, 1 },
        { R"({"entries":[{"preferred":"A","usageCount":"7"},{"preferred":"B","aliases":[3]},"x",{"id":"nope"}]})",
            QStringList {}, 4 },
        { R"({"entries":[{"preferred":"A","applicationMode":null,"future":{"x":1}}]})", QStringList { "A" }, 0 },
        { R"({"entries":[]})", QStringList {}, 0 },
        { R"({"items":[]})", std::nullopt, 0 },
        { R"({"entries":{}})", std::nullopt, 0 },
        { R"([{"preferred":"A"}])", std::nullopt, 0 },
        { "{\"entries\":[", std::nullopt, 0 },
    };
    for (const Case& c : cases) {
        QStringList skipped;
        const auto decoded = PersonalDictionaryStore::decode(c.document, &skipped);
        ASSERT_EQ(decoded.has_value(), c.kept.has_value()) << c.document;
        if (decoded) {
            QStringList preferred;
            for (const PersonalDictionaryEntry& entry : *decoded)
                preferred.append(entry.preferred);
            EXPECT_EQ(preferred, *c.kept) << c.document;
        }
        EXPECT_EQ(skipped.size(), c.skipped) << c.document;
        // The reasons are logged: they name places, never the stored terms.
        for (const QString& reason : skipped)
            EXPECT_FALSE(reason.contains(QLatin1String("imported"))) << reason.toStdString();
    }
}

// The stores as the program has them: the defaults document in the test's own XDG folder, an
// account namespace, and a switch to another account and back.
TEST(PersonalDictionaryStoreTest, AnUnreadableEntryIsLeftOutAndTheOriginalKeptAsideOnceBeforeASave)
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/dictionary-store-test");
    const QString domain = QStringLiteral("com.example.venkal");
    const QString namespaceA = QStringLiteral("firebase.alice.live");
    const QString keyA = PersonalDictionaryStore::storageKey() + QStringLiteral(".session.") + namespaceA;
    // What a newer version might have written: an entry of a source this one does not know.
    const QByteArray stored = R"({"entries":[{"id":"0B8A6C9E-6F32-4B8E-9A51-3C2F1D0E7A10","preferred":"GitHub",)"
                              R"("aliases":["git hub"]},{"preferred":"Figma","source":"imported"}]})";
    {
        auto defaults = std::make_shared<JsonUserDefaults>(domain, folder);
        defaults->set(keyA, stored);
        defaults->synchronize();
    }

    auto defaults = std::make_shared<JsonUserDefaults>(domain, folder);
    PersonalDictionaryStore store(defaults);
    store.storage().setNamespace(namespaceA, std::nullopt, false);
    const auto asideCopies = [&] {
        QStringList copies;
        for (const QString& key : defaults->keys()) {
            if (key.startsWith(keyA + QStringLiteral(".corrupt-")))
                copies.append(key);
        }
        return copies;
    };

    QList<PersonalDictionaryEntry> loaded = store.load();
    ASSERT_EQ(loaded.size(), 1);
    EXPECT_EQ(loaded[0].preferred, "GitHub");
    EXPECT_EQ(loaded[0].id, QUuid(QStringLiteral("0B8A6C9E-6F32-4B8E-9A51-3C2F1D0E7A10")));
    ASSERT_EQ(asideCopies().size(), 1);
    EXPECT_EQ(defaults->dataValue(asideCopies().first()), stored);
    // Loaded again (the next launch, an account switch back): still one copy.
    EXPECT_EQ(store.load(), loaded);
    EXPECT_EQ(asideCopies().size(), 1);

    loaded.append(dictionaryEntry(QStringLiteral("Venkal"), { QStringLiteral("venkel") }));
    ASSERT_TRUE(store.saveReportingFailure(loaded));
    EXPECT_EQ(store.load(), loaded);
    EXPECT_EQ(defaults->dataValue(asideCopies().value(0)), stored);

    // Another account sees nothing of it; coming back finds the saved list.
    store.storage().setNamespace(QStringLiteral("firebase.bob.live"), std::nullopt, false);
    EXPECT_TRUE(store.load().isEmpty());
    store.storage().setNamespace(namespaceA, std::nullopt, false);
    EXPECT_EQ(store.load(), loaded);

    // A document that does not read at all loads as empty and goes aside too.
    defaults->set(keyA, QByteArray("{\"entries\": [ {\"preferred\""));
    EXPECT_TRUE(store.load().isEmpty());
    EXPECT_EQ(asideCopies().size(), 2);
    defaults->synchronize();
    EXPECT_EQ(JsonUserDefaults(domain, folder).keys().filter(keyA + QStringLiteral(".corrupt-")).size(), 2);
}

TEST(PersonalDictionaryCountsTest, SummedCountsStopAtTheEndsOfTheRange)
{
    constexpr qint64 top = std::numeric_limits<qint64>::max();
    constexpr qint64 bottom = std::numeric_limits<qint64>::min();
    EXPECT_EQ(saturatingCountSum(top - 1, 5), top);
    EXPECT_EQ(saturatingCountSum(bottom + 1, -5), bottom);
    EXPECT_EQ(saturatingCountSum(top, -1), top - 1);
    EXPECT_EQ(saturatingCountSum(-3, 2), -1);

    // Two stored duplicates folded together.
    const PersonalDictionaryEntry first
        = dictionaryEntry(QStringLiteral("figma"), { QStringLiteral("fig ma") }, Source::manual, Mode::protectedTerm, top - 1);
    const PersonalDictionaryEntry second
        = dictionaryEntry(QStringLiteral("Figma"), { QStringLiteral("figmah") }, Source::manual, Mode::protectedTerm, 7);
    const QList<PersonalDictionaryEntry> folded = PersonalDictionaryMergePolicy::normalized({ first, second });
    ASSERT_EQ(folded.size(), 1);
    EXPECT_EQ(folded[0].usageCount, top);

    // Learned usage folded into a stored count.
    const QHash<QString, DictionaryTermUsage> usage { { QStringLiteral("figma"),
        { top, QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC) } } };
    EXPECT_EQ(DictionaryUsageMatcher::applying(usage, { second })[0].usageCount, top);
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
