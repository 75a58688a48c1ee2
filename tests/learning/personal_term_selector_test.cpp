#include "learning/dictionary/personal_term_selector.h"

#include <QTimeZone>

#include <gtest/gtest.h>

#include <utility>

namespace venkal {
namespace {

using Mode = PersonalDictionaryApplicationMode;
using Source = PersonalDictionaryEntrySource;

const QDateTime kSelectorNow(QDate(2026, 12, 18), QTime(12, 0), QTimeZone::utc());

PersonalDictionaryEntry selectorTerm(const QString& preferred, Source source = Source::manual, Mode mode = Mode::protectedTerm,
    qint64 usage = 0, std::optional<QDateTime> lastUsed = std::nullopt, const QString& domain = QString())
{
    return PersonalDictionaryEntry::make(QUuid::createUuid(), preferred, {}, domain, source, mode, usage, lastUsed);
}

PersonalDictionaryEntry selectorLearned(const QString& preferred, std::optional<QDateTime> lastUsed, qint64 usage = 0)
{
    return selectorTerm(preferred, Source::correctionMemory, Mode::contextualCandidate, usage, lastUsed);
}

QStringList selectTerms(const QList<PersonalDictionaryEntry>& entries, int limit = 20,
    ExpressionInputLanguage language = ExpressionInputLanguage::automatic, const CorrectionLearningSnapshot& evidence = {},
    std::optional<QString> app = std::nullopt)
{
    return PersonalTermSelector().select(entries, evidence, { language, app, kSelectorNow }, limit);
}

TEST(PersonalTermSelector, LimitsAndEmptyInputs)
{
    QList<PersonalDictionaryEntry> many;
    for (int index = 0; index < 30; ++index)
        many.append(selectorTerm(QStringLiteral("Term%1").arg(index)));
    EXPECT_TRUE(selectTerms(many, 0).isEmpty());
    EXPECT_TRUE(selectTerms(many, -3).isEmpty());
    EXPECT_EQ(selectTerms(many, 50).size(), 20);
    EXPECT_EQ(selectTerms(many, 3).size(), 3);
    CorrectionLearningSnapshot evidence;
    evidence.records.append({ QUuid::createUuid(), CorrectionPair(QStringLiteral("a"), QStringLiteral("A")), 3, kSelectorNow });
    EXPECT_TRUE(selectTerms({}, 20, ExpressionInputLanguage::automatic, evidence).isEmpty());
}

TEST(PersonalTermSelector, EntriesThatCannotGoAreLeftOut)
{
    const QString eighty = QString(79, QLatin1Char('x')) + QStringLiteral("e\u0301");
    const QString eightyOne = QString(81, QLatin1Char('y'));
    const QList<PersonalDictionaryEntry> entries { selectorTerm(eighty), selectorTerm(eightyOne), selectorTerm(QStringLiteral("東京")),
        selectorLearned(QStringLiteral("Stale"), kSelectorNow.addDays(-181)), selectorLearned(QStringLiteral("Idle"), std::nullopt) };
    const QStringList english = selectTerms(entries, 20, ExpressionInputLanguage::english);
    EXPECT_EQ(english, (QStringList { eighty, QStringLiteral("Idle") }));
    for (const ExpressionInputLanguage language : { ExpressionInputLanguage::automatic, ExpressionInputLanguage::japanese })
        EXPECT_TRUE(selectTerms(entries, 20, language).contains(QStringLiteral("東京")));
}

TEST(PersonalTermSelector, OneSpellingPerTermKeyInScoreOrder)
{
    const QList<PersonalDictionaryEntry> entries { selectorTerm(QStringLiteral("email")), selectorTerm(QStringLiteral("E-Mail"), Source::manual,
        Mode::protectedTerm, 3) };
    EXPECT_EQ(selectTerms(entries), QStringList { QStringLiteral("E-Mail") });
}

TEST(PersonalTermSelector, TiesGoByLastUseThenScalarsThenIdentifier)
{
    const QList<PersonalDictionaryEntry> entries { selectorTerm(QStringLiteral("alpha")), selectorTerm(QStringLiteral("Zulu")),
        selectorTerm(QStringLiteral("beta"), Source::manual, Mode::protectedTerm, 0, kSelectorNow.addDays(-400)) };
    EXPECT_EQ(selectTerms(entries), (QStringList { QStringLiteral("beta"), QStringLiteral("Zulu"), QStringLiteral("alpha") }));

    // Canonically equal spellings are ordered by identifier; only one of them can go.
    PersonalDictionaryEntry decomposed = selectorTerm(QStringLiteral("cafe\u0301"));
    PersonalDictionaryEntry composed = selectorTerm(QStringLiteral("caf\u00e9"));
    decomposed.id = QUuid::fromString(QStringLiteral("{BBBBBBBB-0000-0000-0000-000000000000}"));
    composed.id = QUuid::fromString(QStringLiteral("{AAAAAAAA-0000-0000-0000-000000000000}"));
    EXPECT_EQ(selectTerms({ decomposed, composed }), QStringList { composed.preferred });
    std::swap(decomposed.id, composed.id);
    EXPECT_EQ(selectTerms({ decomposed, composed }), QStringList { decomposed.preferred });
}

TEST(PersonalTermSelector, ASharedDomainCostsFifteenPointsPerChosenTerm)
{
    const QString domain = QStringLiteral("cloud");
    const QList<PersonalDictionaryEntry> entries { selectorTerm(QStringLiteral("Aaa"), Source::manual, Mode::protectedTerm, 0,
                                                       std::nullopt, domain),
        selectorTerm(QStringLiteral("Bbb"), Source::manual, Mode::protectedTerm, 0, std::nullopt, domain),
        selectorTerm(QStringLiteral("Ccc")), selectorTerm(QStringLiteral("Ddd")) };
    EXPECT_EQ(selectTerms(entries),
        (QStringList { QStringLiteral("Aaa"), QStringLiteral("Ccc"), QStringLiteral("Ddd"), QStringLiteral("Bbb") }));
}

TEST(PersonalTermSelector, ConfirmedLearnedTermsCanOvertakeManualOnes)
{
    // A learned term with two confirmations in the current application, used often and lately:
    // 60 + 40 + 20 + 20 = 140 against a plain manual term's 100.
    PersonalDictionaryEntry learned = selectorLearned(QStringLiteral("Kubernetes"), kSelectorNow.addDays(-1), 15);
    learned.aliases = { QStringLiteral("kubernetis") };
    CorrectionLearningSnapshot evidence;
    evidence.records.append({ learned.id, CorrectionPair(QStringLiteral("kubernetis"), QStringLiteral("Kubernetes")), 2,
        kSelectorNow.addDays(-2), QStringLiteral("org.example.editor"), std::nullopt });
    const QList<PersonalDictionaryEntry> entries { selectorTerm(QStringLiteral("Manual")), learned };
    EXPECT_EQ(selectTerms(entries, 20, ExpressionInputLanguage::automatic, evidence, QStringLiteral("org.example.editor")),
        (QStringList { QStringLiteral("Kubernetes"), QStringLiteral("Manual") }));
    // Without the application bonus it scores 100, level with the manual term: its later last
    // use puts it first still.
    EXPECT_EQ(selectTerms(entries, 20, ExpressionInputLanguage::automatic, evidence),
        (QStringList { QStringLiteral("Kubernetes"), QStringLiteral("Manual") }));
    // A record that no longer fits the entry counts for nothing: 0 + 20 + 20.
    evidence.records[0].pair.preferred = QStringLiteral("Kubernetez");
    EXPECT_EQ(selectTerms(entries, 20, ExpressionInputLanguage::automatic, evidence),
        (QStringList { QStringLiteral("Manual"), QStringLiteral("Kubernetes") }));
}

TEST(PersonalTermSelector, RecentLearnedTermsAreSeededButOrderedWithTheRest)
{
    QList<PersonalDictionaryEntry> entries;
    for (int index = 0; index < 25; ++index)
        entries.append(selectorTerm(QStringLiteral("Manual%1").arg(index, 2, 10, QLatin1Char('0'))));
    for (int index = 0; index < 6; ++index)
        entries.append(selectorLearned(QStringLiteral("Learned%1").arg(index), kSelectorNow.addDays(-index)));
    const QStringList terms = selectTerms(entries);
    ASSERT_EQ(terms.size(), 20);
    // Five recent learned terms have a place; the sixth competes and loses to the manual terms.
    EXPECT_EQ(terms.filter(QStringLiteral("Learned")).size(), 5);
    EXPECT_FALSE(terms.contains(QStringLiteral("Learned5")));
    // The final order is by score: the manual terms (100) before the learned ones (20 or 10).
    EXPECT_EQ(terms.first(), QStringLiteral("Manual00"));
    EXPECT_EQ(terms.at(15), QStringLiteral("Learned0"));
}

} // namespace
} // namespace venkal
