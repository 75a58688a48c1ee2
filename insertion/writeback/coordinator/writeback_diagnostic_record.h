#pragma once

#include "insertion/writeback/identity/writeback_raw_values.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <concepts>
#include <optional>
#include <type_traits>

namespace venkal {

// A flat record of one writeback attempt for diagnostics: where it ended and why, what was
// known about target, capability, write, confirmation, transport and pasteboard, and which
// budget ran out. JSON with snake-case keys in field order; optional fields are omitted when
// absent. It never carries the result text.
struct WritebackDiagnosticRecord {
    static constexpr int currentSchemaVersion = 13;
    static constexpr int fieldCount = 47;

    int schemaVersion = currentSchemaVersion;
    QDateTime recordedAt;
    QUuid requestID;
    QString sourceFlow;
    std::optional<QString> targetApplicationProfile;
    QString stage;
    QString reason;
    std::optional<QString> capabilityClass;
    std::optional<QString> strategy;
    std::optional<QString> dispatchMode;
    std::optional<int> writeCount;
    std::optional<QString> confirmationPolicy;
    std::optional<QString> confirmationResult;
    std::optional<QString> confirmationTargetIdentity;
    QString terminalRoute;
    qint64 durationMilliseconds = 0;
    qint64 observationCount = 0;
    qint64 stabilizationDurationMilliseconds = 0;
    qint64 deadlineMilliseconds = 740;
    bool deadlineExhausted = false;
    std::optional<QString> preEffectFallback;
    std::optional<QString> effectCommitState;
    std::optional<QString> transportState;
    std::optional<QString> observerPreparationState;
    std::optional<QString> observerBindingState;
    std::optional<QString> observerLossReason;
    std::optional<QStringList> negativeSignals;
    std::optional<QString> foregroundState;
    std::optional<QString> hudRoute;
    std::optional<QString> uiOwnerResult;
    std::optional<QString> clipboardSettlement;
    std::optional<QString> firstAcquisitionRejection;
    std::optional<QString> lastAcquisitionRejection;
    std::optional<QString> exhaustedPhase;
    std::optional<QString> recordingCaptureOutcome;
    std::optional<qint64> recordingCaptureMilliseconds;
    std::optional<QString> focusOwner;
    std::optional<QString> pasteReceipt;
    std::optional<QString> writerRejectionPoint;
    std::optional<QString> clipboardSnapshot;
    std::optional<QString> typingFallbackReason;
    std::optional<qint64> pasteReceiptLatencyMilliseconds;
    std::optional<bool> eagerReaderObserved;
    std::optional<qint64> clipboardHoldMilliseconds;
    std::optional<QString> clipboardPublish;
    std::optional<qint64> clipboardCountDelta;
    std::optional<QString> receiverRole;

    bool operator==(const WritebackDiagnosticRecord&) const = default;

    // The object's keys come out in field order (compact JSON text).
    QByteArray toJsonText() const;
    QJsonObject toJson() const;
    static WritebackDecoded<WritebackDiagnosticRecord> fromJson(const QJsonValue& value);
    static WritebackDecoded<WritebackDiagnosticRecord> fromJsonText(const QByteArray& text);
};

// The record's members, in field order, for its packed form (platform/system/compact_fields.h).
template <typename Record, typename Fields>
    requires std::same_as<std::remove_const_t<Record>, WritebackDiagnosticRecord>
void compactFields(Record& r, Fields& f)
{
    f(r.schemaVersion);
    f(r.recordedAt);
    f(r.requestID);
    f(r.sourceFlow);
    f(r.targetApplicationProfile);
    f(r.stage);
    f(r.reason);
    f(r.capabilityClass);
    f(r.strategy);
    f(r.dispatchMode);
    f(r.writeCount);
    f(r.confirmationPolicy);
    f(r.confirmationResult);
    f(r.confirmationTargetIdentity);
    f(r.terminalRoute);
    f(r.durationMilliseconds);
    f(r.observationCount);
    f(r.stabilizationDurationMilliseconds);
    f(r.deadlineMilliseconds);
    f(r.deadlineExhausted);
    f(r.preEffectFallback);
    f(r.effectCommitState);
    f(r.transportState);
    f(r.observerPreparationState);
    f(r.observerBindingState);
    f(r.observerLossReason);
    f(r.negativeSignals);
    f(r.foregroundState);
    f(r.hudRoute);
    f(r.uiOwnerResult);
    f(r.clipboardSettlement);
    f(r.firstAcquisitionRejection);
    f(r.lastAcquisitionRejection);
    f(r.exhaustedPhase);
    f(r.recordingCaptureOutcome);
    f(r.recordingCaptureMilliseconds);
    f(r.focusOwner);
    f(r.pasteReceipt);
    f(r.writerRejectionPoint);
    f(r.clipboardSnapshot);
    f(r.typingFallbackReason);
    f(r.pasteReceiptLatencyMilliseconds);
    f(r.eagerReaderObserved);
    f(r.clipboardHoldMilliseconds);
    f(r.clipboardPublish);
    f(r.clipboardCountDelta);
    f(r.receiverRole);
}

// The diagnostic record a receipt carries. The coordinator keeps its last receipts (up to 128
// keys) for repeated requests, each with this record, which a person reads only in a diagnostic
// export: it is held packed, a few hundred bytes in one block, where its 47 members in line were
// 1.3 KB and a block for each text built at run time. Every reader gets the record back whole.
class WritebackDiagnosticContext {
public:
    explicit WritebackDiagnosticContext(const WritebackDiagnosticRecord& record);

    // The record as the coordinator built it.
    WritebackDiagnosticRecord baseRecord() const;

    // The record completed by the pipeline with the panel route it showed and the owner result
    // of its finalization; everything else, the record time included, is kept.
    WritebackDiagnosticRecord finalRecord(const QString& hudRoute, const QString& uiOwnerResult) const;

    // The bytes the record is held in.
    qsizetype heldBytes() const { return m_packed.size(); }

    bool operator==(const WritebackDiagnosticContext& other) const;

private:
    QByteArray m_packed;
};

} // namespace venkal
