#include "voice-commands/preview/voice_command_preview_reducer.h"

#include "voice-commands/effects/voice_command_preview_dispatch_projection.h"
#include "platform/system/time/time_zone_names.h"

#include <QSet>
#include <QTimeZone>

#include <algorithm>

namespace venkal::VoiceCommandPreviewReducer {

namespace {

using Availability = VoiceCommandCapabilityAvailability;
using Issue = VoiceCommandValidationIssue;
using IssueSource = VoiceCommandValidationIssueSource;
using Operation = VoiceCommandPreviewOperation;

const QString obsidianNoteProfile = QStringLiteral("obsidian.create_note.v1");
const QString executionRelationshipCode = QStringLiteral("unsupported_execution_relationship");
const QString chooseTargetAction = QStringLiteral("choose_target");

// The outcome an attention item of an execution relationship is tied to.
QString tiedOutcomeID(const VoiceCommandPreviewAttentionItem& item)
{
    return QStringLiteral("outcome_") + item.discoveryID.value_or(QString());
}

bool isExecutionRelationship(const VoiceCommandPreviewAttentionItem& item)
{
    return item.code == executionRelationshipCode;
}

VoiceCommandOutcomeAvailability chooseTarget(const char* reason)
{
    return { Availability::chooseTarget, chooseTargetAction, QString::fromLatin1(reason), {} };
}

VoiceCommandCanonicalField userEdit(const VoiceCommandFieldValue& value)
{
    return { value, VoiceCommandFieldOrigin::userEdit, {} };
}

bool hasOutcome(const VoiceCommandPreviewPlan& plan, const QString& outcomeID)
{
    return std::any_of(plan.outcomes.cbegin(), plan.outcomes.cend(),
        [&](const VoiceCommandPreviewOutcome& outcome) { return outcome.outcomeID == outcomeID; });
}

void removeAttention(VoiceCommandPreviewPlan& plan, const QString& attentionID)
{
    plan.attentionItems.removeIf([&](const VoiceCommandPreviewAttentionItem& item) {
        if (item.attentionID != attentionID)
            return false;
        // The relationship stays while the outcome it concerns stays.
        return !(isExecutionRelationship(item) && hasOutcome(plan, tiedOutcomeID(item)));
    });
}

void setField(VoiceCommandPreviewOutcome& outcome, const VoiceCommandPreviewMutation& mutation, QSet<QString>& edited)
{
    if (!mutation.fieldName || !mutation.value)
        return;
    const QString& name = *mutation.fieldName;
    edited.insert(name);
    if (field_rules::requiredFields(outcome.kind).contains(name) || !field_rules::isEmpty(*mutation.value))
        outcome.canonicalFields.insert(name, userEdit(*mutation.value));
    else
        outcome.canonicalFields.remove(name);
}

void setDate(VoiceCommandPreviewOutcome& outcome, const VoiceCommandPreviewMutation& mutation, QSet<QString>& edited)
{
    const auto* day = mutation.value ? std::get_if<VoiceCommandFieldValue::Text>(&mutation.value->value) : nullptr;
    if (!day || !outcome.temporalClarification)
        return;
    const auto fields = outcome.temporalClarification->fields(day->value);
    if (!fields)
        return;
    for (auto field = fields->cbegin(); field != fields->cend(); ++field) {
        // A value the outcome already has wins over the chosen day's.
        if (outcome.canonicalFields.contains(field.key()))
            continue;
        outcome.canonicalFields.insert(field.key(), userEdit(field.value()));
        edited.insert(field.key());
    }
    outcome.temporalClarification.reset();
}

bool matches(const VoiceCommandAppCandidate& candidate, const VoiceCommandPreviewMutation& mutation)
{
    if (!mutation.connectorID || *mutation.connectorID != candidate.connectorID)
        return false;
    if (mutation.targetToken && candidate.targetToken != mutation.targetToken)
        return false;
    if (mutation.connectorInstanceID && candidate.connectorInstanceID != mutation.connectorInstanceID)
        return false;
    return true;
}

void selectApp(VoiceCommandPreviewOutcome& outcome, const VoiceCommandPreviewMutation& mutation)
{
    QList<VoiceCommandAppCandidate> candidates;
    if (outcome.selectedApp)
        candidates.append(*outcome.selectedApp);
    candidates.append(outcome.appAlternatives);
    qsizetype chosenIndex = -1;
    qsizetype matchCount = 0;
    for (qsizetype index = 0; index < candidates.size(); ++index) {
        if (matches(candidates[index], mutation)) {
            chosenIndex = index;
            ++matchCount;
        }
    }
    if (matchCount != 1) {
        outcome.selectedApp.reset();
        outcome.appAlternatives = candidates;
        outcome.availability = chooseTarget("stale_app_choice");
        return;
    }
    VoiceCommandAppCandidate chosen = candidates[chosenIndex];
    chosen.routingSource = QStringLiteral("explicit_eligible_app");
    const bool hadSelection = outcome.selectedApp.has_value();
    const QString chosenID = chosen.id();
    const bool wasAlternative = std::any_of(outcome.appAlternatives.cbegin(), outcome.appAlternatives.cend(),
        [&](const VoiceCommandAppCandidate& candidate) { return candidate.id() == chosenID; });
    const VoiceCommandOutcomeAvailability before = outcome.availability;

    outcome.selectedApp = chosen;
    outcome.requestedAppID = chosen.connectorID;
    if (chosen.targetToken)
        outcome.requestedSelection = VoiceCommandRequestedSelection { chosen.profileID, chosen.connectorID, chosen.connectorInstanceID, *chosen.targetToken };
    else
        outcome.requestedSelection.reset();
    candidates.removeIf([&](const VoiceCommandAppCandidate& candidate) { return candidate.id() == chosenID; });
    outcome.appAlternatives = candidates;

    const bool clearsBlocking = !hadSelection && wasAlternative;
    bool becomesReady = false;
    switch (before.state) {
    case Availability::ready:
    case Availability::chooseTarget:
        becomesReady = true;
        break;
    case Availability::connectRequired:
    case Availability::stale:
        becomesReady = clearsBlocking;
        break;
    default:
        becomesReady = before.reason == QStringLiteral("explicit_app_unavailable") && clearsBlocking;
        break;
    }
    if (becomesReady)
        outcome.availability = { Availability::ready, std::nullopt, std::nullopt, {} };
}

void removeOutcome(VoiceCommandPreviewPlan& plan, qsizetype index)
{
    const QString removedID = plan.outcomes[index].outcomeID;
    plan.outcomes.removeAt(index);
    plan.attentionItems.removeIf([&](const VoiceCommandPreviewAttentionItem& item) {
        return isExecutionRelationship(item) && tiedOutcomeID(item) == removedID;
    });
}

bool isObsidianNoteWithTags(const VoiceCommandPreviewOutcome& outcome)
{
    return outcome.selectedApp && outcome.selectedApp->profileID == obsidianNoteProfile
        && outcome.canonicalFields.contains(QStringLiteral("tags"));
}

bool issueSurvives(const Issue& issue, const VoiceCommandPreviewOutcome& outcome, const QSet<QString>& edited)
{
    switch (issue.source) {
    case IssueSource::profileConstraint:
        return false;
    case IssueSource::configuration:
        return true;
    case IssueSource::calendarInterval:
        return outcome.kind != VoiceCommandOutcomeKind::calendarEvent && !edited.contains(issue.field);
    case IssueSource::fieldValue:
        return !edited.contains(issue.field) && !(issue.field == u"tags" && isObsidianNoteWithTags(outcome));
    case IssueSource::upstream:
        break;
    }
    return !edited.contains(issue.field);
}

bool isFilled(const VoiceCommandPreviewOutcome& outcome, const QString& name)
{
    const auto field = outcome.canonicalFields.constFind(name);
    if (field == outcome.canonicalFields.cend())
        return false;
    return !field_rules::isEmpty(field->value);
}

void recompute(VoiceCommandPreviewOutcome& outcome, const QSet<QString>& edited)
{
    if (outcome.validation.state == VoiceCommandValidationState::cancelled)
        return;

    QStringList candidates = field_rules::requiredFields(outcome.kind);
    for (const QString& name : outcome.validation.missingFields) {
        if (!field_rules::requiredFields(outcome.kind).contains(name))
            candidates.append(name);
    }
    QStringList missing;
    for (const QString& name : candidates) {
        if (!isFilled(outcome, name))
            missing.append(name);
    }

    QSet<Issue> issues;
    for (const Issue& issue : outcome.validation.effectiveIssues()) {
        if (issueSurvives(issue, outcome, edited))
            issues.insert(issue);
    }
    for (const VoiceCommandSourceReference& reference : outcome.sourceRefs) {
        if (reference.role == u"execution_condition" || reference.role == u"execution_dependency") {
            issues.insert({ QStringLiteral("execution_relationship"), IssueSource::upstream });
            break;
        }
    }
    for (auto field = outcome.canonicalFields.cbegin(); field != outcome.canonicalFields.cend(); ++field) {
        if (!valid(field->value, field.key(), outcome.kind))
            issues.insert({ field.key(), IssueSource::fieldValue });
    }
    const auto tags = outcome.canonicalFields.constFind(QStringLiteral("tags"));
    if (outcome.selectedApp && outcome.selectedApp->profileID == obsidianNoteProfile && tags != outcome.canonicalFields.cend()
        && !VoiceCommandPreviewDispatchProjection::supportsObsidianTags(tags->value))
        issues.insert({ QStringLiteral("tags"), IssueSource::profileConstraint });
    if (outcome.kind == VoiceCommandOutcomeKind::calendarEvent) {
        const auto zone = outcome.canonicalFields.constFind(QStringLiteral("timezone"));
        if (zone != outcome.canonicalFields.cend()) {
            const auto* text = std::get_if<VoiceCommandFieldValue::Text>(&zone->value.value);
            if (text && !isTimeZoneDatabaseName(text->value))
                issues.insert({ QStringLiteral("timezone"), IssueSource::fieldValue });
        }
        const auto valueOf = [&](const char* name) -> std::optional<VoiceCommandFieldValue> {
            const auto field = outcome.canonicalFields.constFind(QString::fromLatin1(name));
            if (field == outcome.canonicalFields.cend())
                return std::nullopt;
            return field->value;
        };
        const auto start = field_rules::date(valueOf("start"));
        const auto end = field_rules::date(valueOf("end"));
        if (start && end && !(*end > *start))
            issues.insert({ QStringLiteral("end"), IssueSource::calendarInterval });
    }

    QSet<QString> invalid;
    for (const Issue& issue : issues)
        invalid.insert(issue.field);
    const bool needsInput = !missing.isEmpty() || !invalid.isEmpty();
    const VoiceCommandValidationState state = needsInput ? VoiceCommandValidationState::needsInput : VoiceCommandValidationState::ready;
    const VoiceCommandOutcomeValidation& current = outcome.validation;
    const QList<Issue> currentIssues = current.effectiveIssues();
    // An equivalent verdict is kept as it stands, so that an untouched plan reduces to itself.
    const bool equivalent = current.state == state && current.missingFields == missing
        && QSet<QString>(current.invalidFields.cbegin(), current.invalidFields.cend()) == invalid
        && QSet<Issue>(currentIssues.cbegin(), currentIssues.cend()) == issues;
    if (!equivalent) {
        QStringList invalidFields(invalid.cbegin(), invalid.cend());
        std::sort(invalidFields.begin(), invalidFields.end());
        QList<Issue> sortedIssues(issues.cbegin(), issues.cend());
        std::sort(sortedIssues.begin(), sortedIssues.end(), [](const Issue& left, const Issue& right) {
            if (left.field != right.field)
                return left.field < right.field;
            return rawValue(left.source) < rawValue(right.source);
        });
        outcome.validation = { state, missing, invalidFields, sortedIssues };
    }

    if (outcome.availability.state == Availability::ready
        && (!outcome.selectedApp || (outcome.selectedApp->targetProviderArgument && !outcome.selectedApp->targetToken)))
        outcome.availability = chooseTarget("target_required");
}

void summarise(VoiceCommandPreviewPlan& plan)
{
    const qsizetype outcomes = plan.outcomes.size();
    const qsizetype attention = plan.attentionItems.size();
    qsizetype creatable = 0;
    qsizetype unsupported = 0;
    for (const VoiceCommandPreviewOutcome& outcome : plan.outcomes) {
        if (isCreatable(outcome))
            ++creatable;
        if (outcome.availability.state == Availability::notSupported || outcome.availability.state == Availability::cancelled)
            ++unsupported;
    }
    if (outcomes == 0)
        plan.state = attention == 0 ? QStringLiteral("cancelled") : QStringLiteral("needs_input");
    else if (outcomes > maximumConfirmableOutcomes)
        plan.state = QStringLiteral("over_limit");
    else if (outcomes - creatable - unsupported > 0 || attention > 0)
        plan.state = QStringLiteral("needs_input");
    else if (creatable == 0)
        plan.state = QStringLiteral("unsupported");
    else if (unsupported > 0)
        plan.state = QStringLiteral("partially_supported");
    else
        plan.state = QStringLiteral("ready_for_confirmation");
    plan.confirmationAllowed = creatable > 0 && creatable == outcomes && attention == 0 && creatable <= maximumConfirmableOutcomes;
    plan.summary = { outcomes, creatable, (outcomes - creatable) + attention };
}

} // namespace

VoiceCommandPreviewPlan reduce(const VoiceCommandPreviewPlan& plan, const QList<VoiceCommandPreviewMutation>& mutations)
{
    VoiceCommandPreviewPlan working = plan;
    QHash<QString, QSet<QString>> edited;
    for (const VoiceCommandPreviewMutation& mutation : mutations) {
        if (mutation.operation == Operation::removeAttention) {
            removeAttention(working, mutation.outcomeID);
            continue;
        }
        const auto target = std::find_if(working.outcomes.begin(), working.outcomes.end(),
            [&](const VoiceCommandPreviewOutcome& outcome) { return outcome.outcomeID == mutation.outcomeID; });
        if (target == working.outcomes.end())
            continue;
        switch (mutation.operation) {
        case Operation::setField:
            setField(*target, mutation, edited[mutation.outcomeID]);
            break;
        case Operation::setDate:
            setDate(*target, mutation, edited[mutation.outcomeID]);
            break;
        case Operation::selectApp:
        case Operation::selectTarget:
            selectApp(*target, mutation);
            break;
        case Operation::removeOutcome:
            removeOutcome(working, target - working.outcomes.begin());
            break;
        case Operation::removeAttention:
            break;
        }
    }
    for (VoiceCommandPreviewOutcome& outcome : working.outcomes)
        recompute(outcome, edited.value(outcome.outcomeID));
    summarise(working);
    return working;
}

QList<VoiceCommandPreviewMutation> confirmationMutations(const QList<VoiceCommandPreviewMutation>& mutations)
{
    QSet<QString> removed;
    for (const VoiceCommandPreviewMutation& mutation : mutations) {
        if (mutation.operation == Operation::removeOutcome)
            removed.insert(mutation.outcomeID);
    }
    QList<VoiceCommandPreviewMutation> kept;
    for (const VoiceCommandPreviewMutation& mutation : mutations) {
        if (mutation.operation == Operation::removeOutcome || !removed.contains(mutation.outcomeID))
            kept.append(mutation);
    }
    return kept;
}

bool isCreatable(const VoiceCommandPreviewOutcome& outcome)
{
    return outcome.validation.state == VoiceCommandValidationState::ready
        && outcome.availability.state == Availability::ready && outcome.selectedApp.has_value();
}

} // namespace venkal::VoiceCommandPreviewReducer
