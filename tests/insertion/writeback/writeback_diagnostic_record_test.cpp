#include "insertion/writeback/coordinator/writeback_diagnostic_record.h"

#include <QJsonDocument>
#include <QJsonArray>
#include <QRegularExpression>
#include <QTimeZone>

#include <vector>

#include <gtest/gtest.h>

using namespace venkal;

namespace {

WritebackDiagnosticRecord diagnosticSample()
{
    WritebackDiagnosticRecord record;
    record.recordedAt = QDateTime(QDate(2026, 12, 17), QTime(12, 0, 0, 250), Qt::UTC);
    record.requestID = QUuid::fromString(QStringLiteral("{a1b2c3d4-e5f6-4a7b-8c9d-0e1f2a3b4c5d}"));
    record.sourceFlow = QStringLiteral("agent_microphone");
    record.targetApplicationProfile = QStringLiteral("other");
    record.stage = QStringLiteral("deadline");
    record.reason = QStringLiteral("writeback_deadline_exceeded");
    record.writeCount = 0;
    record.terminalRoute = QStringLiteral("manual_copy_ready");
    record.durationMilliseconds = 251;
    record.observationCount = 3;
    record.stabilizationDurationMilliseconds = 240;
    record.preEffectFallback = QStringLiteral("none");
    record.effectCommitState = QStringLiteral("not_committed");
    record.transportState = QStringLiteral("rejected_before_effect");
    record.observerPreparationState = QStringLiteral("not_requested");
    record.observerBindingState = QStringLiteral("not_requested");
    record.negativeSignals = QStringList {};
    record.foregroundState = QStringLiteral("recovery_required");
    record.clipboardSettlement = QStringLiteral("unchanged");
    return record;
}

// The sample with every optional member set.
WritebackDiagnosticRecord diagnosticFullSample()
{
    WritebackDiagnosticRecord record = diagnosticSample();
    record.capabilityClass = QStringLiteral("strong_ax_text");
    record.strategy = QStringLiteral("ax_value");
    record.dispatchMode = QStringLiteral("cghid_event_tap");
    record.confirmationPolicy = QStringLiteral("strong_expected_delta");
    record.confirmationResult = QStringLiteral("confirmed");
    record.confirmationTargetIdentity = QStringLiteral("matched");
    record.observerLossReason = QStringLiteral("revoked");
    record.negativeSignals = QStringList { QStringLiteral("focus_changed") };
    record.hudRoute = QStringLiteral("none");
    record.uiOwnerResult = QStringLiteral("consumed");
    record.firstAcquisitionRejection = QStringLiteral("target_conflict");
    record.lastAcquisitionRejection = QStringLiteral("target_conflict");
    record.exhaustedPhase = QStringLiteral("execution");
    record.deadlineExhausted = true;
    record.recordingCaptureOutcome = QStringLiteral("captured");
    record.recordingCaptureMilliseconds = 12;
    record.focusOwner = QStringLiteral("frontmost_process");
    record.pasteReceipt = QStringLiteral("x");
    record.writerRejectionPoint = QStringLiteral("x");
    record.clipboardSnapshot = QStringLiteral("x");
    record.typingFallbackReason = QStringLiteral("x");
    record.pasteReceiptLatencyMilliseconds = 4;
    record.eagerReaderObserved = false;
    record.clipboardHoldMilliseconds = 5;
    record.clipboardPublish = QStringLiteral("x");
    record.clipboardCountDelta = -1;
    record.receiverRole = QStringLiteral("x");
    return record;
}

} // namespace

TEST(WritebackDiagnosticRecordTest, EncodesKeysInFieldOrderAndRoundTrips)
{
    WritebackDiagnosticRecord record = diagnosticSample();
    const QByteArray text = record.toJsonText();
    // The empty signal list is kept, absent optionals are left out.
    EXPECT_TRUE(text.contains(R"("negative_signals":[])"));
    EXPECT_FALSE(text.contains("confirmation_result"));
    EXPECT_TRUE(text.contains(R"("deadline_exhausted":false)"));
    EXPECT_TRUE(text.contains(R"("request_id":"A1B2C3D4-E5F6-4A7B-8C9D-0E1F2A3B4C5D")"));
    // Key order follows the fields.
    const QStringList expectedOrder { "schema_version", "recorded_at", "request_id", "source_flow",
        "target_application_profile", "stage", "reason", "write_count", "terminal_route", "duration_ms",
        "observation_count", "stabilization_ms", "deadline_ms", "deadline_exhausted", "pre_effect_fallback",
        "effect_commit_state", "transport_state", "observer_preparation_state", "observer_binding_state",
        "negative_signals", "foreground_state", "clipboard_settlement" };
    QStringList keys;
    const QRegularExpression key(QStringLiteral(R"re("([a-z_]+)":)re"));
    for (auto it = key.globalMatch(QString::fromUtf8(text)); it.hasNext();)
        keys << it.next().captured(1);
    EXPECT_EQ(keys, expectedOrder);

    const auto back = WritebackDiagnosticRecord::fromJsonText(text);
    ASSERT_TRUE(back) << back.error().description.toStdString();
    EXPECT_EQ(*back, record);

    // Every optional set: all 47 keys appear, and still round-trip.
    record = diagnosticFullSample();
    const QByteArray full = record.toJsonText();
    EXPECT_EQ(QJsonDocument::fromJson(full).object().size(), WritebackDiagnosticRecord::fieldCount);
    const auto fullBack = WritebackDiagnosticRecord::fromJsonText(full);
    ASSERT_TRUE(fullBack);
    EXPECT_EQ(*fullBack, record);
}

TEST(WritebackDiagnosticRecordTest, DecodingRequiresTheFixedKeysOnly)
{
    QJsonObject object = QJsonDocument::fromJson(diagnosticSample().toJsonText()).object();
    object.remove(QStringLiteral("negative_signals"));
    object.remove(QStringLiteral("foreground_state"));
    EXPECT_TRUE(WritebackDiagnosticRecord::fromJson(object));
    for (const char* required : { "terminal_route", "stage", "request_id", "deadline_exhausted" }) {
        QJsonObject missing = object;
        missing.remove(QLatin1String(required));
        EXPECT_FALSE(WritebackDiagnosticRecord::fromJson(missing)) << required;
    }
    QJsonObject wrongType = object;
    wrongType.insert(QStringLiteral("duration_ms"), QStringLiteral("251"));
    EXPECT_FALSE(WritebackDiagnosticRecord::fromJson(wrongType));
    wrongType = object;
    wrongType.insert(QStringLiteral("negative_signals"), QJsonArray { 1 });
    EXPECT_FALSE(WritebackDiagnosticRecord::fromJson(wrongType));
    EXPECT_FALSE(WritebackDiagnosticRecord::fromJsonText("{\"schema_version\":13"));
}

TEST(WritebackDiagnosticRecordTest, FinalRecordSetsOnlyTheTwoPipelineFields)
{
    const WritebackDiagnosticContext context { diagnosticSample() };
    const WritebackDiagnosticRecord final = context.finalRecord(QStringLiteral("recovery_panel"), QStringLiteral("stale_or_superseded"));
    EXPECT_EQ(final.recordedAt, context.baseRecord().recordedAt);
    WritebackDiagnosticRecord expected = context.baseRecord();
    expected.hudRoute = QStringLiteral("recovery_panel");
    expected.uiOwnerResult = QStringLiteral("stale_or_superseded");
    EXPECT_EQ(final, expected);
}

// Counts the members a record hands to its packed form.
struct DiagnosticFieldCounter {
    int count = 0;
    template <typename T> void operator()(const T&) { ++count; }
};

// A finished delivery's receipt keeps its diagnostic record packed: every reader gets back the
// record it was given, whichever members are present, and its JSON is unchanged, while the
// receipt holds a block of a few hundred bytes in place of 47 members in line.
TEST(WritebackDiagnosticRecordTest, AKeptRecordIsHeldPackedAndReadsBackWhole)
{
    DiagnosticFieldCounter counter;
    const WritebackDiagnosticRecord every = diagnosticFullSample();
    compactFields(every, counter);
    EXPECT_EQ(counter.count, WritebackDiagnosticRecord::fieldCount) << "a member the packed form leaves out reads back as its default";

    // The sample, the full record, and the full record less each optional member in turn.
    std::vector<std::pair<QString, WritebackDiagnosticRecord>> records { { QStringLiteral("sample"), diagnosticSample() },
        { QStringLiteral("full"), diagnosticFullSample() } };
    const QJsonObject full = diagnosticFullSample().toJson();
    for (auto key = full.begin(); key != full.end(); ++key) {
        QJsonObject less = full;
        less.remove(key.key());
        if (const auto decoded = WritebackDiagnosticRecord::fromJson(less))
            records.emplace_back(QStringLiteral("without ") + key.key(), *decoded);
    }
    EXPECT_GT(records.size(), size_t(30)) << "most members are optional";
    for (const auto& [name, record] : records) {
        const WritebackDiagnosticContext context(record);
        EXPECT_EQ(context.baseRecord(), record) << name.toStdString();
        EXPECT_EQ(context.baseRecord().toJsonText(), record.toJsonText()) << name.toStdString();
        EXPECT_EQ(context, WritebackDiagnosticContext(record)) << name.toStdString();
        EXPECT_LT(context.heldBytes(), qsizetype(sizeof(WritebackDiagnosticRecord) / 2)) << name.toStdString();
    }
    // The receipt's member is the block's handle; what the common record takes, its block.
    EXPECT_EQ(sizeof(WritebackDiagnosticContext), sizeof(QByteArray));
    EXPECT_LT(WritebackDiagnosticContext(diagnosticSample()).heldBytes(), 400);
    EXPECT_NE(WritebackDiagnosticContext(diagnosticSample()), WritebackDiagnosticContext(diagnosticFullSample()));
}
