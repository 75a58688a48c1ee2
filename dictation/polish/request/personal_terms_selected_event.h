#pragma once

#include "app/analytics/analytics_service.h"
#include "app/learning/personal_dictionary_entry.h"
#include "app/settings/expression_input_language.h"

#include <QDateTime>
#include <QList>
#include <QStringList>

#include <optional>

namespace venkal {

// A dictionary entry as the choice of protected terms saw it: its learned last use (usage
// already applied) and the latest confirmation of its correction evidence.
struct PersonalTermsSelectionEntry {
    PersonalDictionaryEntry entry;
    std::optional<QDateTime> lastUsedAt;
    std::optional<QDateTime> lastConfirmedAt;
};

// The dictionary as the choice of protected terms sees it: each entry with its last use as
// stored, the learned usage already applied by the caller, and no confirmation date (the
// correction evidence adds those).
QList<PersonalTermsSelectionEntry> personalTermsSelectionEntries(const QList<PersonalDictionaryEntry>& entriesWithUsage);

// The analytics event "personal_terms_selected" sent after every choice of protected terms:
// three buckets, never a term.
namespace PersonalTermsSelectedEvent {
// Valid, a preferred term of 1 to 80 characters, no East Asian script for a Western input
// language, and a learned entry used or confirmed within 180 days (or never dated).
bool isEligible(const PersonalTermsSelectionEntry& entry, ExpressionInputLanguage language, const QDateTime& now);
bool isEligible(const PersonalDictionaryEntry& entry, const std::optional<QDateTime>& lastUsedAt,
    const std::optional<QDateTime>& lastConfirmedAt, ExpressionInputLanguage language, const QDateTime& now);
AnalyticsParameters parameters(const QStringList& terms, const QList<PersonalTermsSelectionEntry>& entries,
    ExpressionInputLanguage language, const QDateTime& now);
// The same for entries seen without any use or confirmation date, without copying them.
AnalyticsParameters undatedParameters(const QStringList& terms, const QList<PersonalDictionaryEntry>& undatedEntries,
    ExpressionInputLanguage language, const QDateTime& now);
void log(AnalyticsService& analytics, const QStringList& terms, const QList<PersonalTermsSelectionEntry>& entries,
    ExpressionInputLanguage language, const QDateTime& now);
void logUndated(AnalyticsService& analytics, const QStringList& terms,
    const QList<PersonalDictionaryEntry>& undatedEntries, ExpressionInputLanguage language, const QDateTime& now);
} // namespace PersonalTermsSelectedEvent

} // namespace venkal
