#pragma once

#include "app/learning/correction_candidate.h"

#include <QList>
#include <QString>

#include <variant>

namespace venkal {

// The two texts of one extraction run.
struct CorrectionExtractionInput {
    // What the application wrote (the source side).
    QString insertedText;
    // What stands in the same place now, after the user's edits (the target side).
    QString currentText;

    bool operator==(const CorrectionExtractionInput&) const = default;
};

// Why a changed text yielded no candidate.
enum class CorrectionExtractionReason {
    // Only insertions or only deletions.
    incompleteReplacement,
    // Too large to be a correction: a text over 4096 characters, more than 24 token edits or
    // more than 3 separate replacements.
    rewrite,
    // One to three replacements, none of an admissible shape.
    inadmissibleShape,
};

template <> struct RawValueTable<CorrectionExtractionReason> {
    static constexpr std::array<const char*, 3> names { "incompleteReplacement", "rewrite", "inadmissibleShape" };
};

// The outcome of one run: unchanged, no candidate (with its reason), or at least one candidate
// in text order without duplicates. A value; safe to pass between threads.
class CorrectionExtractionResult {
public:
    struct Unchanged {
        bool operator==(const Unchanged&) const = default;
    };

    static CorrectionExtractionResult unchanged() { return CorrectionExtractionResult(Unchanged {}); }
    static CorrectionExtractionResult noCandidate(CorrectionExtractionReason reason)
    {
        return CorrectionExtractionResult(reason);
    }
    // `candidates` is never empty.
    static CorrectionExtractionResult withCandidates(QList<CorrectionCandidate> candidates)
    {
        return CorrectionExtractionResult(std::move(candidates));
    }

    bool isUnchanged() const { return std::holds_alternative<Unchanged>(m_value); }
    const CorrectionExtractionReason* reason() const { return std::get_if<CorrectionExtractionReason>(&m_value); }
    const QList<CorrectionCandidate>* candidates() const { return std::get_if<QList<CorrectionCandidate>>(&m_value); }

    bool operator==(const CorrectionExtractionResult&) const = default;

private:
    using Value = std::variant<Unchanged, CorrectionExtractionReason, QList<CorrectionCandidate>>;
    explicit CorrectionExtractionResult(Value value)
        : m_value(std::move(value))
    {
    }
    Value m_value;
};

// Scripts written without spaces between words.
namespace CorrectionTextScript {
// Hangul Jamo, Hiragana and Katakana with its phonetic extensions, CJK ideographs with
// extension A and the compatibility ideographs, Hangul syllables; no punctuation of those
// scripts, no fullwidth forms, no later extensions.
constexpr bool isUnspaced(char32_t scalar)
{
    return (scalar >= 0x1100 && scalar <= 0x11FF) || (scalar >= 0x3040 && scalar <= 0x30FF)
        || (scalar >= 0x31F0 && scalar <= 0x31FF) || (scalar >= 0x3400 && scalar <= 0x4DBF)
        || (scalar >= 0x4E00 && scalar <= 0x9FFF) || (scalar >= 0xAC00 && scalar <= 0xD7AF)
        || (scalar >= 0xF900 && scalar <= 0xFAFF);
}
} // namespace CorrectionTextScript

namespace CorrectionCaseShape {
// Same non-zero number of characters, first characters different but equal after case
// folding (diacritics kept), every later character identical: 'Hello' and 'hello'.
bool isLeadingCaseOnly(const QString& observed, const QString& preferred);
} // namespace CorrectionCaseShape

} // namespace venkal
