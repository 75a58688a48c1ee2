#pragma once

#include "app/storage/json_decoding.h"
#include "app/storage/raw_value_enum.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QStringList>

namespace venkal {

// The open question after a write whose result is unknown: which run, plan version and
// outcomes it concerns, and which revision of the question it is.
struct VoiceWorkflowUnknownOutcomeGate {
    QString backendRunID;
    qint64 planVersion = 0;
    QStringList unknownOutcomeIDs;
    qint64 unknownGateRevision = 0;

    // A run id with text, positive version and revision, and outcome ids strictly ascending.
    bool isValid() const;

    bool operator==(const VoiceWorkflowUnknownOutcomeGate&) const = default;
    QJsonObject encode() const;
    static JsonResult<VoiceWorkflowUnknownOutcomeGate> decode(const QJsonValue& value, const QString& path = QString());
};

enum class VoiceWorkflowUnknownOutcomeDecisionKind { stopRemaining, continueUnrelated };
template <> struct RawValueTable<VoiceWorkflowUnknownOutcomeDecisionKind> {
    static constexpr std::array<const char*, 2> names { "stop_remaining", "continue_unrelated" };
};

// The user's answer to one gate.
struct VoiceWorkflowUnknownOutcomeDecisionEvent {
    QString decisionID;
    VoiceWorkflowUnknownOutcomeDecisionKind eventKind = VoiceWorkflowUnknownOutcomeDecisionKind::stopRemaining;
    QString backendRunID;
    qint64 planVersion = 0;
    QStringList unknownOutcomeIDs;
    qint64 unknownGateRevision = 0;
    QDateTime createdAt;

    // The gate answered, with the outcome ids de-duplicated and sorted.
    VoiceWorkflowUnknownOutcomeGate gate() const;
    // Only for a decision with an id, and a valid gate equal to the one answered.
    bool isBound(const VoiceWorkflowUnknownOutcomeGate& gate) const;

    bool operator==(const VoiceWorkflowUnknownOutcomeDecisionEvent&) const = default;
    QJsonObject encode() const;
    static JsonResult<VoiceWorkflowUnknownOutcomeDecisionEvent> decode(
        const QJsonValue& value, const QString& path = QString());
};

size_t qHash(const VoiceWorkflowUnknownOutcomeGate& gate, size_t seed = 0);
size_t qHash(const VoiceWorkflowUnknownOutcomeDecisionEvent& event, size_t seed = 0);

} // namespace venkal
