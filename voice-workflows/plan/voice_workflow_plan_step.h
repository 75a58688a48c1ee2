#pragma once

#include "voice-workflows/plan/voice_workflow_candidate.h"
#include "voice-workflows/plan/voice_workflow_destination.h"
#include "voice-workflows/plan/voice_workflow_field_clarification.h"
#include "voice-workflows/plan/voice_workflow_plan_coding.h"
#include "voice-workflows/plan/voice_workflow_vocabularies.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

class QDateTime;
class QTimeZone;

namespace venkal {

enum class VoiceWorkflowPlanStepStatus { ready, needsClarification, blocked };
template <> struct RawValueTable<VoiceWorkflowPlanStepStatus> {
    static constexpr std::array<const char*, 3> names { "ready", "needs_clarification", "blocked" };
};

enum class VoiceWorkflowOutcomeDispatchPolicy { independent, barrier };
template <> struct RawValueTable<VoiceWorkflowOutcomeDispatchPolicy> {
    static constexpr std::array<const char*, 2> names { "independent", "barrier" };
};

// The planner's verdict on a step. Decoded leniently: the aliases of older planners map to
// their case, and anything unreadable is an `exception`, never an automatic write.
enum class VoiceWorkflowStepDecision {
    autoExecute,
    clarifyTranscript,
    clarifyAction,
    clarifyDestination,
    clarifyField,
    clarifyInstruction,
    exception,
    noAction,
};
template <> struct RawValueTable<VoiceWorkflowStepDecision> {
    static constexpr std::array<const char*, 8> names { "auto_execute", "clarify_transcript", "clarify_action",
        "clarify_destination", "clarify_field", "clarify_instruction", "exception", "no_action" };
};

// The tool a step writes through; all four keys are required when "target" is present.
struct VoiceWorkflowPlanStepTarget {
    QString serverID;
    QString serverName;
    QString toolName;
    QString displayName;

    bool operator==(const VoiceWorkflowPlanStepTarget&) const = default;
    static JsonResult<VoiceWorkflowPlanStepTarget> decode(const QJsonValue& value, const QString& path = QString());
    OrderedJsonObject encode() const;
};

// One planned write. Nearly every key has a default so that a sparse step still decodes; a
// step without "id" gets a fresh upper-case UUID, and "arguments" defaults to "fields".
struct VoiceWorkflowPlanStep {
    QString id;
    std::optional<QString> outcomeID;
    std::optional<QString> effectID;
    std::optional<qint64> utteranceActionOrdinal;
    qint64 index = 0;
    QString kind = QStringLiteral("none");
    VoiceWorkflowPlanStepStatus status = VoiceWorkflowPlanStepStatus::blocked;
    VoiceWorkflowPlanStepTarget target;
    QMap<QString, QString> fields;
    QMap<QString, QString> arguments;
    VoiceWorkflowActionSafetyPolicy safetyPolicy = VoiceWorkflowActionSafetyPolicy::externalUnknown;
    bool requiresConfirmation = true;
    bool needsClarification = true;
    bool isDispatchable = false;
    std::optional<VoiceWorkflowActionMode> actionMode;
    std::optional<VoiceWorkflowFormatProfile> formatProfile;
    std::optional<QString> productProfile;
    std::optional<QString> contentPreview;
    std::optional<QString> reason;
    std::optional<QString> summary;
    double score = 0;
    std::optional<QString> missingCapability;
    std::optional<QString> contentLanguage;
    QStringList confirmationReasons;
    QList<VoiceWorkflowCandidate> routeCandidates;
    std::optional<double> actionConfidence;
    std::optional<double> routeConfidence;
    std::optional<double> routeMargin;
    std::optional<VoiceWorkflowStepDecision> decision;
    std::optional<QString> decisionSource;
    QStringList resolvedFields;
    QStringList unresolvedFields;
    QStringList conflictingFields;
    QMap<QString, double> fieldConfidences;
    QMap<QString, QString> fieldSources;
    std::optional<QMap<QString, QString>> canonicalTextPayload;
    std::optional<VoiceWorkflowFieldClarification> clarification;
    QList<VoiceWorkflowDestinationEvidence> destinationEvidence;
    std::optional<VoiceWorkflowDestinationBinding> destinationBinding;
    QStringList dependencyOutcomeIDs;
    std::optional<VoiceWorkflowOutcomeDispatchPolicy> dispatchPolicy;

    // A binding with a locked exact route that names this step's server (letter case aside),
    // tool and kind.
    bool hasValidLockedDestinationBinding() const;
    // The only reason to confirm is an ambiguous destination, and there is a choice of routes.
    bool onlyAmbiguousDestinationNeedsConfirmation() const;
    VoiceWorkflowIntentCategory intentCategory() const;
    VoiceWorkflowActionMode defaultActionMode() const;
    VoiceWorkflowFormatProfile defaultFormatProfile() const;
    // The route candidate of the settled target; none while its server or tool is blank.
    std::optional<VoiceWorkflowCandidate> legacyCandidate() const;
    // A one-line preview of at most 120 user-perceived characters, possibly empty.
    QString sanitizedContentPreview() const;

    // The step with the route of the chosen candidate: its target, arguments, safety and
    // formats, its confirmation reasons added to the step's own less "ambiguous_destination",
    // and the source ("explicit_preference", "user_selection", "user_clarification").
    VoiceWorkflowPlanStep selectingRoute(const VoiceWorkflowCandidate& candidate, const QString& source) const;

    // Answers to the step's field question, on the device (voice-workflows/answers/). Every
    // failure leaves the step as it is.
    using FieldAnswer = Result<VoiceWorkflowPlanStep, VoiceWorkflowFieldClarificationError>;
    // Whether the step waits for exactly one field that a text, date, date-time or time answer fills.
    bool hasFocusedFieldClarification() const;
    FieldAnswer resolvingFocusedField(const QString& answer, const QDateTime& now) const;
    // The first line of a text answer, at most 60 user-perceived characters.
    static QString conciseClarificationTitle(const QString& text);

    // The zone of a calendar question: its "time_zone" (a plain IANA name), else the device's
    // current one, read afresh.
    static Result<QTimeZone, VoiceWorkflowFieldClarificationError> calendarTimeZone(const VoiceWorkflowFieldClarification& clarification);
    // The event length in minutes, 15 to 1440 (30 when nothing says).
    qint64 calendarDurationMinutes(const VoiceWorkflowFieldClarification& clarification) const;
    Result<QDateTime, VoiceWorkflowFieldClarificationError> resolvedCalendarEndDate(const QDateTime& start,
        const VoiceWorkflowFieldClarification& clarification, bool preservesResolvedEndClock, const QTimeZone& zone) const;
    // The step with its start and end written as RFC 3339 date-times into itself and every
    // candidate, its calendar doubts cleared and its state derived again.
    FieldAnswer resolvingCalendarStartDate(const QDateTime& start, const VoiceWorkflowFieldClarification& clarification,
        const QStringList& resolvedFieldNames, const QDateTime& now, bool permitsOngoingEvent, bool preservesResolvedEndClock,
        const QTimeZone& zone) const;
    // Whether "today" is still a valid answer to the date question: an event starting today at
    // the known start time would not yet have ended.
    bool calendarDateClarificationAllowsToday(const QDateTime& now) const;

    bool operator==(const VoiceWorkflowPlanStep&) const = default;
    static JsonResult<VoiceWorkflowPlanStep> decode(const QJsonValue& value, const QString& path = QString());
    OrderedJsonObject encode() const;
};

size_t qHash(const VoiceWorkflowPlanStepTarget& target, size_t seed = 0);
size_t qHash(const VoiceWorkflowPlanStep& step, size_t seed = 0);

} // namespace venkal
