#pragma once

#include "voice-lab/benchmark/benchmark_live_run.h"

#include <QStringList>

#include <optional>

namespace venkal {

// Token-level scoring of a transcript against a sample's reference text. Pure and stateless;
// safe on any thread.
namespace BenchmarkQualityEvaluator {

// None when the reference is blank (nothing but white space and line breaks); else always a score.
std::optional<BenchmarkTranscriptionMetrics> transcriptionMetrics(
    const QString& reference, const QString& hypothesis, BenchmarkTokenMode mode);

// The text folded (case and diacritics), then split: at every code point that is no letter,
// mark or number in `words` mode; into characters (grapheme clusters) after dropping white
// space, punctuation and symbols in `characters` mode.
QStringList tokens(const QString& text, BenchmarkTokenMode mode);

// Insertions, deletions and substitutions from `reference` to `hypothesis`, each costing 1.
qint64 editDistance(const QStringList& reference, const QStringList& hypothesis);

} // namespace BenchmarkQualityEvaluator

} // namespace venkal
