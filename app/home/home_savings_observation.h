#pragma once

#include "app/home/home_savings_v1.h"
#include "app/actions/content_action_kind.h"
#include "app/workflows/voice_command_plan_values.h"

#include <QByteArray>
#include <QJsonObject>

namespace venkal {

// The builders of the time-savings observations the features report. Pure; any thread.
namespace HomeSavingsObservation {

// The savings side of a confirmed voice command, computed at confirmation and kept with the
// preview (its draft and recovery snapshot) until execution reports.
struct PreparedWorkflow {
    QString runID;
    // One per confirmed outcome that can be priced, in plan order.
    QList<HomeSavingsV1::Result> results;
    // From the start of the recording to the preview.
    std::optional<double> observedSeconds;

    bool operator==(const PreparedWorkflow&) const = default;

    // {"runID", "results", "observedSeconds" when present}; results as {"id", "kind", "text"
    // {"words", "cjk"}, "extraFields", "destinationGroup"}.
    QJsonObject toJson() const;
    // None for anything of another shape, an unknown kind among them.
    static std::optional<PreparedWorkflow> fromJson(const QJsonObject& object);
};

// The same run and outcome give the same identifier on every machine and after a restart: the
// first 16 bytes of SHA-256 of the run id, U+0000 and the outcome id, no version bits set.
QUuid localID(const QString& runID, const QString& outcomeID);

// A smart action on text, or one that creates (without its items).
HomeSavingsV1::Observation action(const QUuid& id, const QDateTime& completedAt, ContentActionKind kind,
    const QString& source, const QString& output, std::optional<double> observedSeconds);

// The item a confirmed outcome creates, priced from its primary text fields and the groups of
// further fields the user (not a default) gave; none for a draft.
std::optional<HomeSavingsV1::Result> structuredResult(const QUuid& id, VoiceCommandOutcomeKind kind,
    const QMap<QString, VoiceCommandCanonicalField>& fields, qint64 destinationGroup);

// Every confirmed outcome with a preview outcome of its id, its destination group the index of
// its connector among the plan's distinct connectors in ascending order.
PreparedWorkflow prepareWorkflow(const VoiceCommandConfirmedPlanSummary& confirmed,
    const QList<VoiceCommandPreviewOutcomeSummary>& outcomes, std::optional<double> observedSeconds);

// The words and CJK characters of a text.
HomeSavingsV1::TextSize textSize(const QString& text);

} // namespace HomeSavingsObservation

// How many results of a finished voice workflow its "workflow_completed" event counts as
// confirmed ("success_count"): a success ("succeeded", "success", "completed") counts at least
// one, a partial or unknown outcome ("partially_succeeded", "partially_completed",
// "outcome_unknown") its steps, anything else none. Statuses compare exactly.
namespace WorkflowSuccessAccountingPolicy {
qint64 confirmedResultCountForAnalytics(const QString& completionStatus, std::optional<qint64> stepCount);
} // namespace WorkflowSuccessAccountingPolicy

} // namespace venkal
