#include "dictation/polish/personal_terms_selected_event.h"

#include "dictation/polish/grapheme_text.h"
#include "dictation/polish/personal_term_key.h"

#include <QSet>

namespace venkal {
namespace {

constexpr qint64 termsSelectedLearnedWindowSeconds = 15552000; // 180 days

bool termsSelectedWesternLanguage(ExpressionInputLanguage language)
{
    switch (language) {
    case ExpressionInputLanguage::automatic:
    case ExpressionInputLanguage::chinese:
    case ExpressionInputLanguage::japanese:
    case ExpressionInputLanguage::korean:
        return false;
    default:
        return true;
    }
}

} // namespace

bool PersonalTermsSelectedEvent::isEligible(
    const PersonalTermsSelectionEntry& e, ExpressionInputLanguage language, const QDateTime& now)
{
    const QString& preferred = e.entry.preferred;
    if (!PersonalTermKey::isValidEntry(preferred, e.entry.aliases) || preferred.isEmpty()
        || GraphemeText::count(preferred) > 80)
        return false;
    if (termsSelectedWesternLanguage(language) && PersonalTermKey::containsEastAsianScript(preferred))
        return false;
    if (e.entry.source == PersonalDictionaryEntrySource::correctionMemory) {
        std::optional<QDateTime> latest = e.lastUsedAt;
        if (e.lastConfirmedAt && (!latest || *e.lastConfirmedAt > *latest))
            latest = e.lastConfirmedAt;
        if (latest && *latest < now.addSecs(-termsSelectedLearnedWindowSeconds))
            return false;
    }
    return true;
}

AnalyticsParameters PersonalTermsSelectedEvent::parameters(const QStringList& terms,
    const QList<PersonalTermsSelectionEntry>& entries, ExpressionInputLanguage language, const QDateTime& now)
{
    QSet<QString> termKeys;
    for (const QString& term : terms)
        termKeys.insert(PersonalTermKey::of(term));
    int eligible = 0;
    bool manual = false;
    bool learned = false;
    for (const PersonalTermsSelectionEntry& e : entries) {
        if (!isEligible(e, language, now))
            continue;
        ++eligible;
        if (!termKeys.contains(PersonalTermKey::of(e.entry.preferred)))
            continue;
        (e.entry.source == PersonalDictionaryEntrySource::manual ? manual : learned) = true;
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

void PersonalTermsSelectedEvent::log(AnalyticsService& analytics, const QStringList& terms,
    const QList<PersonalTermsSelectionEntry>& entries, ExpressionInputLanguage language, const QDateTime& now)
{
    analytics.logEvent(QStringLiteral("personal_terms_selected"), parameters(terms, entries, language, now));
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
