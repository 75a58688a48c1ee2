// The polish v2 client's own work around one dictation: writing the multipart body of a 60 s
// recording (1.92 MB of 16 kHz 16-bit mono) with every field, and building the request (target
// under 8 ms); decoding a complete 31-key answer into a checked result (target under 0.3 ms).
#include "bench/bench_status.h"
#include "dictation/polish/firebase_expression_polish_v2_service.h"
#include "dictation/polish/response/firebase_expression_polish_v2_response_payload.h"
#include "dictation/polish/response/firebase_expression_polish_v2_result.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkRequest>
#include <QTemporaryDir>

namespace {

QByteArray polishBenchAnswer()
{
    const QJsonObject answer {
        { "request_id", "req-1" }, { "transcript", "Hello from Venkal, this is a dictation of moderate length." },
        { "canonical_transcript", "Hello from Venkal, this is a dictation of moderate length." },
        { "result", "Hello from Venkal, this is a dictation of moderate length." },
        { "prompt_version", "venkal_l1_expression_editor_v3" }, { "l1_model", "model" }, { "l1_outcome", "accepted" },
        { "detected_language", "en" }, { "polish_path", "l1" }, { "fast_path_used", false }, { "fast_path_reason", "none" },
        { "timing_ms", QJsonObject { { "stt", 400 }, { "l1", 300 }, { "total", 720 }, { "server_total", 730 } } },
        { "cloud_stt", QJsonObject { { "provider", "elevenlabs" }, { "model", "scribe_v3" }, { "latency_ms", 400 } } },
        { "fallback_used", false }, { "fallback_reason", "" }, { "rewrite_fallback_used", false },
        { "rewrite_fallback_error_type", "" },
        { "language_contract", QJsonObject { { "policy", "preserve_source" }, { "status", "accepted" },
                                   { "retry_used", false }, { "delivery_eligible", true },
                                   { "effective_source_language", "en" }, { "effective_output_language", "en" } } },
        { "processing_tier", "l1" }, { "delivered_tier", "l1" }, { "source_language_bucket", "en" },
        { "length_bucket", "medium" }, { "app_category", "im" }, { "mixed_language_input", false },
        { "function_revision", "rev-42" },
        { "runtime_admission", QJsonObject { { "mode", "inline" }, { "duration_ms", 4 }, { "join_wait_ms", 0 },
                                   { "completed_no_later_than_stt", true } } },
        { "dictation_mode", "enhanced" }, { "fast_layout", QJsonObject { { "capability", "none" }, { "outcome", "unchanged" } } },
        { "error_code", "" }, { "error", "" }, { "message", "" },
    };
    return QJsonDocument(answer).toJson(QJsonDocument::Compact);
}

void BM_PolishBodyAndRequest(benchmark::State& state)
{
    QTemporaryDir folder;
    const QString recording = folder.filePath(QStringLiteral("take.wav"));
    {
        QFile file(recording);
        if (!file.open(QIODevice::WriteOnly)) {
            venkal::bench::failCase("cannot write the recording");
            return;
        }
        file.write(QByteArray(1920000, '\x11'));
    }
    venkal::FirebaseExpressionPolishV2Request r;
    r.filePath = recording;
    r.dictationMode = venkal::DictationMode::enhanced;
    r.context = venkal::FirebaseExpressionPolishContext { QStringLiteral("Engineer"), QStringLiteral("Slack"),
        { QStringLiteral("one"), QStringLiteral("two") } };
    r.userProfile = venkal::FirebaseExpressionPolishUserProfile({ QStringLiteral("Venkal") }, {});
    r.audioQualityEstimate = venkal::FirebaseExpressionPolishAudioQualityEstimate { QStringLiteral("normal"), 20.5, -60,
        0.8, 0, -20, 60000, 12000, false };
    for (auto _ : state) {
        auto body = venkal::FirebaseExpressionPolishV2Service::writeMultipartBody(r, folder.path());
        if (!body) {
            venkal::bench::failCase("body not written");
            return;
        }
        QNetworkRequest request(QUrl(QStringLiteral("https://backend.invalid/expression_polish_audio_v2")));
        request.setRawHeader("Authorization", "Bearer token");
        request.setRawHeader("X-Venkal-Request-ID", "req");
        request.setRawHeader("Content-Type", body->contentType());
        benchmark::DoNotOptimize(request);
        body->cleanup();
    }
}
BENCHMARK(BM_PolishBodyAndRequest)->Unit(benchmark::kMillisecond);

void BM_PolishAnswerDecoding(benchmark::State& state)
{
    const QByteArray answer = polishBenchAnswer();
    for (auto _ : state) {
        const auto payload = venkal::FirebaseExpressionPolishV2ResponsePayload::decode(answer);
        auto result = venkal::FirebaseExpressionPolishV2Result::fromPayload(*payload, std::nullopt);
        benchmark::DoNotOptimize(result->hasCompleteSourceFidelityContract());
    }
}
BENCHMARK(BM_PolishAnswerDecoding)->Unit(benchmark::kMicrosecond);

} // namespace

VENKAL_BENCHMARK_MAIN();
