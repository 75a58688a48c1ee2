#include "dictation/polish/request/personal_terms_selected_event.h"

#include "app/learning/personal_term_key.h"
#include "app/learning/personal_term_selection_context.h"

#include <QSet>

#include <tuple>

namespace venkal {
bool PersonalTermsSelectedEvent::isEligible(const PersonalDictionaryEntry& entry,
    const std::optional<QDateTime>& lastUsedAt, const std::optional<QDateTime>& lastConfirmedAt,
    ExpressionInputLanguage language, const QDateTime& now)
{
    return isSelectablePersonalTerm(entry, lastUsedAt, lastConfirmedAt, language, now);
}

bool PersonalTermsSelectedEvent::isEligible(
    const PersonalTermsSelectionEntry& e, ExpressionInputLanguage language, const QDateTime& now)
{
    return isEligible(e.entry, e.lastUsedAt, e.lastConfirmedAt, language, now);
}

namespace {

// `dated(i)` gives entry i with its two dates. Past twenty eligible entries the count's bucket
// is settled, so from there on only entries whose key is among the terms are checked.
template <class Dated>
AnalyticsParameters termsSelectedParameters(
    const QStringList& terms, qsizetype count, Dated dated, ExpressionInputLanguage language, const QDateTime& now)
{
    QSet<QString> termKeys;
    for (const QString& term : terms)
        termKeys.insert(PersonalTermKey::of(term));
    int eligible = 0;
    bool manual = false;
    bool learned = false;
    for (qsizetype i = 0; i < count; ++i) {
        const auto [entry, lastUsedAt, lastConfirmedAt] = dated(i);
        const bool selected = termKeys.contains(PersonalTermKey::of(entry->preferred));
        if (!selected && eligible > 20)
            continue;
        if (!PersonalTermsSelectedEvent::isEligible(*entry, lastUsedAt, lastConfirmedAt, language, now))
            continue;
        ++eligible;
        if (selected)
            (entry->source == PersonalDictionaryEntrySource::manual ? manual : learned) = true;
    }
    const auto eligibleBucket = eligible == 0 ? "zero" : eligible <= 5 ? "one_five" : eligible <= 20 ? "six_twenty"
                                                                                                     : "more_than_twenty";
    const qsizetype given = terms.size();
    const auto selectedBucket = given == 0 ? "zero" : given <= 5 ? "one_five" : given <= 19 ? "six_nineteen" : "twenty";
    const auto mix = manual && learned ? "mixed" : manual ? "manual_only" : learned ? "correction_only" : "none";
    return AnalyticsParameters {
        { QStringLiteral("eligible_count_bucket"), AnalyticsValue(QString::fromLatin1(eligibleBucket)) },
        { QStringLiteral("selected_count_bucket"), AnalyticsValue(QString::fromLatin1(selectedBucket)) },
        { QStringLiteral("ranking_source_mix"), AnalyticsValue(QString::fromLatin1(mix)) },
    };
}

using TermsSelectedDated
    = std::tuple<const PersonalDictionaryEntry*, std::optional<QDateTime>, std::optional<QDateTime>>;

} // namespace

AnalyticsParameters PersonalTermsSelectedEvent::parameters(const QStringList& terms,
    const QList<PersonalTermsSelectionEntry>& entries, ExpressionInputLanguage language, const QDateTime& now)
{
    return termsSelectedParameters(
        terms, entries.size(),
        [&entries](qsizetype i) {
            const PersonalTermsSelectionEntry& e = entries[i];
            return TermsSelectedDated { &e.entry, e.lastUsedAt, e.lastConfirmedAt };
        },
        language, now);
}

AnalyticsParameters PersonalTermsSelectedEvent::undatedParameters(const QStringList& terms,
    const QList<PersonalDictionaryEntry>& undatedEntries, ExpressionInputLanguage language, const QDateTime& now)
{
    return termsSelectedParameters(
        terms, undatedEntries.size(),
        [&undatedEntries](qsizetype i) {
            return TermsSelectedDated { &undatedEntries[i], std::nullopt, std::nullopt };
        },
        language, now);
}

void PersonalTermsSelectedEvent::log(AnalyticsService& analytics, const QStringList& terms,
    const QList<PersonalTermsSelectionEntry>& entries, ExpressionInputLanguage language, const QDateTime& now)
{
    analytics.logEvent(QStringLiteral("personal_terms_selected"), parameters(terms, entries, language, now));
}

void PersonalTermsSelectedEvent::logUndated(AnalyticsService& analytics, const QStringList& terms,
    const QList<PersonalDictionaryEntry>& undatedEntries, ExpressionInputLanguage language, const QDateTime& now)
{
    analytics.logEvent(
        QStringLiteral("personal_terms_selected"), undatedParameters(terms, undatedEntries, language, now));
}

QList<PersonalTermsSelectionEntry> personalTermsSelectionEntries(const QList<PersonalDictionaryEntry>& entriesWithUsage)
{
    QList<PersonalTermsSelectionEntry> result;
    result.reserve(entriesWithUsage.size());
    for (const PersonalDictionaryEntry& entry : entriesWithUsage)
        result.append({ entry, entry.lastUsedAt, std::nullopt });
    return result;
}

} // namespace venkal
