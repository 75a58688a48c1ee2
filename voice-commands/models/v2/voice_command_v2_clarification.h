#pragma once

#include "app/storage/json_decoding.h"
#include "app/storage/ordered_json_writer.h"

#include <QList>
#include <QString>
#include <QStringList>

// The version-2 records a voice-workflow plan may carry: the questions to answer before anything
// is written, and the report of a request with more outcomes than one plan may create. They
// check nothing beyond JSON types; every key is required and written, never as null.

namespace venkal {

struct VoiceCommandV2ClarificationOption {
    QString optionID;
    QString opaqueValue;
    QString safeLabel;

    bool operator==(const VoiceCommandV2ClarificationOption&) const = default;
    static JsonResult<VoiceCommandV2ClarificationOption> decode(const QJsonValue& value, const QString& path);
    OrderedJsonObject encode() const;
};

struct VoiceCommandV2ClarificationItem {
    QString itemID;
    QStringList outcomeIDs;
    QString fieldName;
    QString reasonCode;
    qint64 observedValueCount = 0;
    qint64 candidateCount = 0;
    QStringList rejectedResolutionRules;
    QString promptKey;
    QString answerMode;
    // Absent or null on the wire reads as none.
    QList<VoiceCommandV2ClarificationOption> options;

    bool operator==(const VoiceCommandV2ClarificationItem&) const = default;
    static JsonResult<VoiceCommandV2ClarificationItem> decode(const QJsonValue& value, const QString& path);
    OrderedJsonObject encode() const;
};

struct VoiceCommandV2ClarificationBundle {
    QString bundleID;
    QString runID;
    qint64 planRevision = 0;
    QList<VoiceCommandV2ClarificationItem> items;
    QString expiresAt;

    bool operator==(const VoiceCommandV2ClarificationBundle&) const = default;
    static JsonResult<VoiceCommandV2ClarificationBundle> decode(const QJsonValue& value, const QString& path = QString());
    OrderedJsonObject encode() const;
};

struct VoiceCommandV2OverflowAction {
    qint64 ordinal = 0;
    QString actionFamily;
    QString targetKind;

    bool operator==(const VoiceCommandV2OverflowAction&) const = default;
    static JsonResult<VoiceCommandV2OverflowAction> decode(const QJsonValue& value, const QString& path);
    OrderedJsonObject encode() const;
};

struct VoiceCommandV2OverflowSummary {
    QString errorCode;
    qint64 detectedOutcomeCount = 0;
    QList<VoiceCommandV2OverflowAction> actions;
    QList<QList<qint64>> suggestedGroups;

    bool operator==(const VoiceCommandV2OverflowSummary&) const = default;
    static JsonResult<VoiceCommandV2OverflowSummary> decode(const QJsonValue& value, const QString& path = QString());
    OrderedJsonObject encode() const;
};

size_t qHash(const VoiceCommandV2ClarificationOption& option, size_t seed = 0);
size_t qHash(const VoiceCommandV2ClarificationItem& item, size_t seed = 0);
size_t qHash(const VoiceCommandV2ClarificationBundle& bundle, size_t seed = 0);
size_t qHash(const VoiceCommandV2OverflowAction& action, size_t seed = 0);
size_t qHash(const VoiceCommandV2OverflowSummary& summary, size_t seed = 0);

} // namespace venkal
