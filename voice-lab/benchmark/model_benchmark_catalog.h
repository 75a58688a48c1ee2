#pragma once

#include "voice-lab/benchmark/benchmark_live_run.h"

#include <QList>

namespace venkal {

// The fixed read-aloud samples and the profiles a single run is attributed to. Built once.
namespace ModelBenchmarkCatalog {

// The eighteen samples, "freeform" (unscored) first.
const QList<BenchmarkLiveSample>& liveSamples();
// The samples the single-run page offers: those with a reference text, in catalog order.
QList<BenchmarkLiveSample> scoredSamples();
const BenchmarkRewriteModelProfile& firebaseExpressionPolishRewriteModel();
// The speech profile of the audio route ("AI Dictation Audio", "Firebase").
const BenchmarkSpeechModelProfile& firebaseExpressionPolishSpeechModel();

} // namespace ModelBenchmarkCatalog

} // namespace venkal
