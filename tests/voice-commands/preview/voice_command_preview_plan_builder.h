#pragma once

#include "tests/support/runner/build_tree.h"
#include "tests/voice-commands/models/voice_command_plan_fixture.h"
#include "tests/voice-commands/preview/voice_command_field_value_makers.h"
#include "voice-commands/models/confirmation/voice_command_preview_mutation.h"
#include "voice-commands/models/confirmation/voice_command_confirmed_plan.h"
#include "voice-commands/models/preview/voice_command_preview_plan.h"

#include <QFile>

namespace venkal::voice_command_test {

inline VoiceCommandAppCandidate appCandidate(const QString& connectorID, std::optional<QString> targetToken = QStringLiteral("t1"),
    const QString& profileID = QStringLiteral("notes.default"))
{
    VoiceCommandAppCandidate candidate;
    candidate.profileID = profileID;
    candidate.connectorID = connectorID;
    candidate.displayNameKey = connectorID;
    candidate.targetToken = targetToken;
    candidate.capabilityRevision = QStringLiteral("r1");
    candidate.routingSource = QStringLiteral("default");
    return candidate;
}

// A ready note with its required body, sent to one app.
inline VoiceCommandPreviewOutcome readyOutcome(const QString& id, VoiceCommandOutcomeKind kind = VoiceCommandOutcomeKind::note)
{
    VoiceCommandPreviewOutcome outcome;
    outcome.outcomeID = id;
    outcome.kind = kind;
    switch (kind) {
    case VoiceCommandOutcomeKind::calendarEvent:
        outcome.canonicalFields.insert("subject", { textValue("Standup"), VoiceCommandFieldOrigin::explicitSource, {} });
        outcome.canonicalFields.insert("start", { instantValue("2026-03-14T09:00:00Z"), VoiceCommandFieldOrigin::explicitSource, {} });
        outcome.canonicalFields.insert("end", { instantValue("2026-03-14T09:30:00Z"), VoiceCommandFieldOrigin::explicitSource, {} });
        outcome.canonicalFields.insert("timezone", { textValue("Europe/Berlin"), VoiceCommandFieldOrigin::explicitSource, {} });
        break;
    case VoiceCommandOutcomeKind::reminder:
    case VoiceCommandOutcomeKind::task:
        outcome.canonicalFields.insert("item", { textValue("Pay rent"), VoiceCommandFieldOrigin::explicitSource, {} });
        break;
    case VoiceCommandOutcomeKind::note:
    case VoiceCommandOutcomeKind::draft:
        outcome.canonicalFields.insert("body", { textValue("Body"), VoiceCommandFieldOrigin::explicitSource, {} });
        break;
    }
    outcome.selectedApp = appCandidate("notes");
    outcome.validation = { VoiceCommandValidationState::ready, {}, {}, QList<VoiceCommandValidationIssue> {} };
    return outcome;
}

inline VoiceCommandPreviewPlan planOf(const QList<VoiceCommandPreviewOutcome>& outcomes,
    const QList<VoiceCommandPreviewAttentionItem>& attention = {})
{
    VoiceCommandPreviewPlan plan;
    plan.contract = VoiceCommandPreviewPlan::contractName;
    plan.runID = "run-1";
    plan.planID = "plan-1";
    plan.version = 1;
    plan.state = "ready_for_confirmation";
    plan.outcomes = outcomes;
    plan.attentionItems = attention;
    plan.summary = { outcomes.size(), outcomes.size(), attention.size() };
    plan.confirmationAllowed = attention.isEmpty() && !outcomes.isEmpty();
    plan.sourceInputs = { { "in-1", VoiceCommandSourceInputOrigin::original, "note body" } };
    return plan;
}

inline VoiceCommandPreviewMutation setFieldMutation(const QString& outcomeID, const QString& name, const VoiceCommandFieldValue& value)
{
    VoiceCommandPreviewMutation mutation;
    mutation.operation = VoiceCommandPreviewOperation::setField;
    mutation.outcomeID = outcomeID;
    mutation.fieldName = name;
    mutation.value = value;
    return mutation;
}

inline VoiceCommandPreviewMutation mutationOf(VoiceCommandPreviewOperation operation, const QString& outcomeID)
{
    VoiceCommandPreviewMutation mutation;
    mutation.operation = operation;
    mutation.outcomeID = outcomeID;
    return mutation;
}

// A confirmed note of the reviewed notes profile, as the backend confirms outcome `id`.
inline VoiceCommandConfirmedOutcome confirmedNoteOutcome(const QString& id)
{
    VoiceCommandConfirmedOutcome outcome;
    outcome.outcomeID = id;
    outcome.profileID = "notes.default";
    outcome.connectorID = "notes";
    outcome.connectorKind = VoiceWorkflowConnectorKind::appleNotes;
    outcome.toolName = "notes.create";
    outcome.schemaFingerprint = "fp";
    outcome.destinationRevision = "d1";
    outcome.capabilityRevision = "r1";
    outcome.executionLocation = "macos";
    outcome.readToolName = "notes.read";
    outcome.objectIDPath = "id";
    outcome.readObjectIDArgument = "id";
    outcome.verifiedFields = { "body" };
    outcome.successEvidence = "readback";
    outcome.projectedFields = { { "body", { VoiceCommandFieldValue::Text { "Body" } } } };
    outcome.effectKey = "effect-" + id;
    return outcome;
}

// The fixture plan of the models' tests, decoded.
inline VoiceCommandPreviewPlan fixturePlan()
{
    auto plan = VoiceCommandPreviewPlan::decode(QJsonValue(planJson()));
    EXPECT_TRUE(plan) << failure(plan).toStdString();
    return plan ? plan.value() : VoiceCommandPreviewPlan {};
}

#ifdef VENKAL_VOICE_COMMAND_CORPUS
// The valid confirmed plan of the contract corpus.
inline VoiceCommandConfirmedPlan fixtureConfirmedPlan()
{
    QFile file(venkal::testing::checkoutPath(QStringLiteral(VENKAL_VOICE_COMMAND_CORPUS)) + "/confirmed-plan-valid.json");
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    auto plan = VoiceCommandConfirmedPlan::decode(file.readAll());
    EXPECT_TRUE(plan) << failure(plan).toStdString();
    return plan ? plan.value() : VoiceCommandConfirmedPlan {};
}
#endif

} // namespace venkal::voice_command_test
