#pragma once

#include "insertion/writeback/identity/writeback_raw_values.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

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

// The diagnostic record a receipt carries.
struct WritebackDiagnosticContext {
    WritebackDiagnosticRecord baseRecord;

    // The record completed by the pipeline with the panel route it showed and the owner result
    // of its finalization; everything else, the record time included, is kept.
    WritebackDiagnosticRecord finalRecord(const QString& hudRoute, const QString& uiOwnerResult) const
    {
        WritebackDiagnosticRecord record = baseRecord;
        record.hudRoute = hudRoute;
        record.uiOwnerResult = uiOwnerResult;
        return record;
    }

    bool operator==(const WritebackDiagnosticContext&) const = default;
};

} // namespace venkal
