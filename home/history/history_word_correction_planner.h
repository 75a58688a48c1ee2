#pragma once

#include "app/learning/history_word_correction.h"

#include <QString>

#include <optional>
#include <utility>

namespace venkal {

// Whether a word fixed by hand in a history entry can be learned: the typed text must stand in
// the output on word boundaries, and the change around it must be a correction the extractor
// accepts. Counts user-perceived characters. Pure.
namespace HistoryWordCorrectionPlanner {

// Character offsets, half-open.
using CharacterRange = std::pair<qsizetype, qsizetype>;

HistoryWordCorrectionValidation validate(const QString& outputText, const QString& observed, const QString& preferred);

// The first occurrence of `needle` whose sides are word boundaries (a side next to a script
// written without spaces needs none); none when there is no such occurrence.
std::optional<CharacterRange> firstBoundaryAlignedRange(const QString& needle, const QString& text);
// Up to 256 characters either side of `range`, widened to the nearest white space within
// another 256.
CharacterRange window(CharacterRange range, const QString& text);

} // namespace HistoryWordCorrectionPlanner

} // namespace venkal
