#pragma once

#include <QHashFunctions>
#include <QString>

namespace venkal {

// The canonical text of a spelling as correction learning compares it: canonically composed
// and trimmed of white space and line breaks at both ends.
QString canonicalCorrectionText(const QString& text);

// An observed spelling and the spelling the user preferred, both canonical, so that two
// pairs typed with different Unicode forms or stray blanks compare equal.
struct CorrectionPair {
    CorrectionPair() = default;
    CorrectionPair(const QString& observedText, const QString& preferredText)
        : observed(canonicalCorrectionText(observedText))
        , preferred(canonicalCorrectionText(preferredText))
    {
    }

    QString observed;
    QString preferred;

    bool operator==(const CorrectionPair&) const = default;
};

inline size_t qHash(const CorrectionPair& pair, size_t seed = 0)
{
    return qHashMulti(seed, pair.observed, pair.preferred);
}

}  // namespace venkal
