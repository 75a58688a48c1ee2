#pragma once

#include "app/learning/personal_dictionary_entry.h"

#include <QList>

#include <optional>

namespace venkal {

enum class PersonalDictionaryMergeConflict {
    // A learned alias is already an alias of another learned entry with another preferred term.
    observedPhraseAlreadyMapped,
    // The entry maps A to B while another maps B to A.
    directCorrectionCycle,
};

enum class PersonalDictionaryMergeDispositionKind { conflict, inserted, updated, rejectedInvalid };

struct PersonalDictionaryMergeDisposition {
    PersonalDictionaryMergeDispositionKind kind = PersonalDictionaryMergeDispositionKind::rejectedInvalid;
    // Set only for `conflict`.
    std::optional<PersonalDictionaryMergeConflict> conflict;

    bool operator==(const PersonalDictionaryMergeDisposition&) const = default;
};

struct PersonalDictionaryMergeResult {
    QList<PersonalDictionaryEntry> entries;
    PersonalDictionaryMergeDisposition disposition;
    // The entry as it now stands in `entries`; only for inserted and updated.
    std::optional<PersonalDictionaryEntry> resolvedEntry;
};

// The one rule by which entries enter the dictionary: duplicates of a term fold into one
// entry, contradictions are refused. Pure; callable from any thread.
namespace PersonalDictionaryMergePolicy {
PersonalDictionaryMergeResult upsert(const PersonalDictionaryEntry& incoming, const QList<PersonalDictionaryEntry>& entries);
// Invalid entries dropped, duplicates folded, entries that conflict kept as they are at the end.
QList<PersonalDictionaryEntry> normalized(const QList<PersonalDictionaryEntry>& entries);
} // namespace PersonalDictionaryMergePolicy

}  // namespace venkal
