// The preview contract's costs on the answers at the contract's limits.
//
// BM_PreviewPlanDecode: one plan of 512 source inputs holding 100,000 Unicode scalars of text
//   and 64 outcomes with 32 field edit baselines each, from its bytes: parse, decode, every
//   check. The budget is 25 ms.
// BM_ReceiptBindingFailure: the receipt check of a confirmed plan of 64 outcomes that binds, so
//   every step runs, every projection digest included. The budget is 2 ms.
//
// Release figures: `cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release -DVENKAL_BUILD_TESTS=OFF
// -DVENKAL_BUILD_BENCH=ON`, then build and run venkal_voice_command_contract_bench;
// docs/performance.md keeps the figures.
#include "bench/bench_status.h"
#include "voice-commands/models/confirmation/voice_command_confirmed_plan.h"
#include "voice-commands/models/preview/voice_command_preview_plan.h"

#include <benchmark/benchmark.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdlib>

namespace {

using namespace venkal;

QJsonObject benchOutcome(int index)
{
    QJsonObject baselines;
    for (int field = 0; field < 32; ++field)
        baselines.insert(QStringLiteral("field_%1").arg(field),
            QJsonObject { { "source_value", QJsonObject { { "type", "text" }, { "text", QStringLiteral("value %1").arg(field) } } } });
    QJsonObject projected;
    for (int field = 0; field < 8; ++field)
        projected.insert(QStringLiteral("field_%1").arg(field), QJsonObject { { "type", "text" }, { "text", QStringLiteral("projected %1").arg(field) } });
    const QJsonObject reference { { "segment_ids", QJsonArray { "s1" } }, { "quote", "a quote of the request" }, { "role", "title" } };
    return QJsonObject {
        { "outcome_id", QStringLiteral("outcome-%1").arg(index) },
        { "kind", "task" },
        { "source_refs", QJsonArray { reference } },
        { "canonical_fields", QJsonObject { { "title", QJsonObject { { "value", QJsonObject { { "type", "text" }, { "text", "Title" } } },
                                                        { "origin", "explicit_source" }, { "source_refs", QJsonArray { reference } } } } } },
        { "app_alternatives", QJsonArray {} },
        { "projected_fields", projected },
        { "validation", QJsonObject { { "state", "ready" }, { "missing_fields", QJsonArray {} }, { "invalid_fields", QJsonArray {} } } },
        { "availability", QJsonObject { { "state", "ready" } } },
        { "field_edit_baselines", baselines },
        { "effect_authorization", QJsonValue::Null },
    };
}

QByteArray planAtTheLimits()
{
    QJsonArray outcomes;
    for (int index = 0; index < 64; ++index)
        outcomes.append(benchOutcome(index));
    QJsonArray inputs;
    // 512 texts of 195 or 196 scalars: 100,000 in all, some of them outside the BMP.
    const QString astral = QString::fromUtf8("\xF0\x9F\x98\x80");
    for (int index = 0; index < 512; ++index) {
        const int length = index < 160 ? 196 : 195;
        inputs.append(QJsonObject { { "input_id", QStringLiteral("input-%1").arg(index) }, { "origin", "original" },
            { "text", astral.repeated(16) + QString(length - 16, QLatin1Char('t')) } });
    }
    const QJsonObject plan {
        { "contract", "venkal.voice-command.preview.v1" },
        { "run_id", "run" },
        { "plan_id", "plan" },
        { "version", 1 },
        { "state", "ready_for_confirmation" },
        { "outcomes", outcomes },
        { "summary", QJsonObject { { "active_count", 64 }, { "ready_count", 64 }, { "attention_count", 0 } } },
        { "confirmation_allowed", true },
        { "source_inputs", inputs },
    };
    return QJsonDocument(plan).toJson(QJsonDocument::Compact);
}

void BM_PreviewPlanDecode(benchmark::State& state)
{
    const QByteArray document = planAtTheLimits();
    if (!VoiceCommandPreviewPlan::decode(document))
        std::abort();
    for (auto _ : state) {
        auto plan = VoiceCommandPreviewPlan::decode(document);
        benchmark::DoNotOptimize(plan);
    }
}
BENCHMARK(BM_PreviewPlanDecode)->Unit(benchmark::kMillisecond);

void BM_ReceiptBindingFailure(benchmark::State& state)
{
    VoiceCommandConfirmedPlan plan;
    plan.planID = "plan";
    plan.previewVersion = 1;
    plan.planDigest = QString(64, QLatin1Char('a'));
    VoiceCommandConfirmationReceipt receipt;
    receipt.version = VoiceCommandConfirmationReceipt::commandVersion;
    receipt.algorithm = "HMAC-SHA256";
    receipt.keyID = "k";
    receipt.accountScopeDigest = VoiceCommandConfirmationReceipt::accountScopeDigestOf("account");
    receipt.environment = "live";
    receipt.planID = plan.planID;
    receipt.previewVersion = 1;
    receipt.planDigest = plan.planDigest;
    receipt.issuedAt = 1000;
    receipt.expiresAt = 2800;
    receipt.signature = QString(64, QLatin1Char('0'));
    for (int index = 0; index < 64; ++index) {
        VoiceCommandConfirmedOutcome outcome;
        outcome.outcomeID = QStringLiteral("outcome-%1").arg(index);
        outcome.profileID = "profile";
        outcome.connectorID = "connector";
        outcome.toolName = "create";
        outcome.effectKey = outcome.outcomeID;
        for (int field = 0; field < 8; ++field)
            outcome.projectedFields.insert(QStringLiteral("field_%1").arg(field),
                { VoiceCommandFieldValue::Text { QStringLiteral("projected value %1 with a/slash").arg(field) } });
        plan.outcomes.append(outcome);
        receipt.orderedOutcomeIDs.append(outcome.outcomeID);
        receipt.bindings.append({ outcome.outcomeID, outcome.profileID, outcome.connectorID, {}, outcome.toolName, {}, {}, {}, {},
            VoiceCommandConfirmationReceipt::projectionDigest(outcome.projectedFields).value(), outcome.effectKey });
    }
    if (receipt.bindingFailure(plan, "account", "live", 1500.0, {}))
        std::abort();
    for (auto _ : state) {
        auto failure = receipt.bindingFailure(plan, "account", "live", 1500.0, {});
        benchmark::DoNotOptimize(failure);
    }
}
BENCHMARK(BM_ReceiptBindingFailure)->Unit(benchmark::kMicrosecond);

} // namespace

VENKAL_BENCHMARK_MAIN();
