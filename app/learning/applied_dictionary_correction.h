#pragma once

#include <QList>
#include <QString>
#include <QUuid>

namespace venkal {

// One correction term of an entry that the correction engine replaced in an output.
struct AppliedDictionaryCorrection {
    QUuid entryID;
    // The term whose pattern matched: an alias, or the preferred spelling itself when only its
    // case or separators differed.
    QString alias;
    // The replacement: the entry's preferred spelling at the time.
    QString preferred;
    // Matches replaced for this term; at least 1.
    qint64 replacements = 0;

    bool operator==(const AppliedDictionaryCorrection&) const = default;
};

// A text after the personal dictionary was applied, and what was applied, in order.
struct PersonalDictionaryCorrectionResult {
    QString text;
    QList<AppliedDictionaryCorrection> corrections;

    bool operator==(const PersonalDictionaryCorrectionResult&) const = default;
};

}  // namespace venkal
