#include "voice-command-panel/cards/voice_command_outcome_card.h"

#include "app/localization/text_characters.h"
#include "voice-command-panel/cards/voice_command_outcome_card_texts.h"
#include "voice-commands/preview/voice_command_preview_reducer.h"

#include <algorithm>

namespace venkal::VoiceCommandOutcomeCard {

namespace {

using CardText = VoiceCommandOutcomeCardTexts::Text;

QString cardText(CardText text, InterfaceLanguage language) { return VoiceCommandOutcomeCardTexts::text(text, language); }

bool sameCardApp(const VoiceCommandAppCandidate& one, const VoiceCommandAppCandidate& other)
{
    return one.connectorID == other.connectorID && one.connectorInstanceID == other.connectorInstanceID;
}

std::optional<QString> localName(const Inputs& inputs, const std::optional<QString>& instance)
{
    return inputs.localDisplayName ? inputs.localDisplayName(instance) : std::nullopt;
}

bool isMissing(const VoiceCommandPreviewOutcome& outcome, const QString& name)
{
    return outcome.validation.missingFields.contains(name);
}

bool isInvalid(const VoiceCommandPreviewOutcome& outcome, const QString& name)
{
    return outcome.validation.invalidFields.contains(name);
}

// The key whose raw value is the field's name, else the name itself.
QString plainFieldLabel(const QString& name, InterfaceLanguage language)
{
    const std::optional<Key> key = VoiceCommandPreviewCopy::key(name);
    return key ? VoiceCommandPreviewCopy::text(*key, language) : name;
}

} // namespace

QString appPickerID(const VoiceCommandPreviewOutcome& outcome) { return outcome.outcomeID + QStringLiteral(":app"); }

QString targetPickerID(const VoiceCommandPreviewOutcome& outcome) { return outcome.outcomeID + QStringLiteral(":target"); }

QList<VoiceCommandAppCandidate> appChoices(
    const std::optional<VoiceCommandAppCandidate>& selected, const QList<VoiceCommandAppCandidate>& alternatives)
{
    QList<VoiceCommandAppCandidate> choices;
    for (const VoiceCommandAppCandidate& candidate : alternatives) {
        if (selected && sameCardApp(candidate, *selected))
            continue;
        if (std::none_of(choices.cbegin(), choices.cend(), [&](const VoiceCommandAppCandidate& kept) { return sameCardApp(kept, candidate); }))
            choices.append(candidate);
    }
    return choices;
}

std::optional<VoiceCommandAppCandidate> displayedApp(const VoiceCommandPreviewOutcome& outcome)
{
    if (outcome.selectedApp)
        return outcome.selectedApp;
    if (const auto& requested = outcome.requestedSelection) {
        for (const VoiceCommandAppCandidate& candidate : outcome.appAlternatives) {
            if (candidate.connectorID == requested->connectorID && candidate.profileID == requested->profileID
                && candidate.connectorInstanceID == requested->connectorInstanceID)
                return candidate;
        }
        return std::nullopt;
    }
    QList<VoiceCommandAppCandidate> asked;
    for (const VoiceCommandAppCandidate& candidate : outcome.appAlternatives) {
        if (!outcome.requestedAppID || candidate.connectorID == *outcome.requestedAppID)
            asked.append(candidate);
    }
    const QList<VoiceCommandAppCandidate> apps = appChoices(std::nullopt, asked);
    return apps.size() == 1 ? std::optional<VoiceCommandAppCandidate>(apps.first()) : std::nullopt;
}

QList<VoiceCommandAppCandidate> targetCandidates(const VoiceCommandPreviewOutcome& outcome)
{
    QList<VoiceCommandAppCandidate> targets;
    const std::optional<VoiceCommandAppCandidate> shown = displayedApp(outcome);
    if (!shown)
        return targets;
    QList<VoiceCommandAppCandidate> all;
    if (outcome.selectedApp)
        all.append(*outcome.selectedApp);
    all.append(outcome.appAlternatives);
    for (const VoiceCommandAppCandidate& candidate : all) {
        if (!sameCardApp(candidate, *shown) || candidate.profileID != shown->profileID
            || candidate.capabilityRevision != shown->capabilityRevision || candidate.destinationRevision != shown->destinationRevision
            || !candidate.targetToken)
            continue;
        if (std::any_of(targets.cbegin(), targets.cend(),
                [&](const VoiceCommandAppCandidate& kept) { return kept.targetToken == candidate.targetToken; }))
            continue;
        targets.append(candidate);
    }
    return targets;
}

bool showsTargetPicker(const VoiceCommandPreviewOutcome& outcome)
{
    const qsizetype count = targetCandidates(outcome).size();
    return count > 1 || (!outcome.selectedApp && count >= 1);
}

bool showsMailAccountSummary(const VoiceCommandPreviewOutcome& outcome)
{
    return outcome.kind == VoiceCommandOutcomeKind::draft && outcome.selectedApp
        && outcome.selectedApp->connectorID == QLatin1String("apple_mail") && targetCandidates(outcome).size() == 1;
}

bool isMailAccount(const VoiceCommandPreviewOutcome& outcome)
{
    const std::optional<VoiceCommandAppCandidate> shown = displayedApp(outcome);
    return outcome.kind == VoiceCommandOutcomeKind::draft && shown && shown->connectorID == QLatin1String("apple_mail");
}

QString targetFieldLabel(const VoiceCommandPreviewOutcome& outcome, InterfaceLanguage language)
{
    if (isMailAccount(outcome))
        return cardText(CardText::mailAccount, language);
    if (outcome.kind != VoiceCommandOutcomeKind::calendarEvent)
        return cardText(CardText::chooseLocation, language);
    return cardText(CardText::calendar, language);
}

QString targetLabel(const Inputs& inputs, const VoiceCommandAppCandidate& candidate, qsizetype index)
{
    if (candidate.targetToken) {
        const auto found = inputs.targetLabels.constFind(*candidate.targetToken);
        if (found != inputs.targetLabels.constEnd() && !found->trimmed().isEmpty())
            return *found;
    }
    return targetFieldLabel(inputs.outcome, inputs.language) + QLatin1Char(' ') + QString::number(index + 1);
}

QString selectedTargetLabel(const Inputs& inputs)
{
    const VoiceCommandPreviewOutcome& outcome = inputs.outcome;
    if (outcome.selectedApp) {
        const QList<VoiceCommandAppCandidate> targets = targetCandidates(outcome);
        const QString id = outcome.selectedApp->id();
        for (qsizetype index = 0; index < targets.size(); ++index) {
            if (targets[index].id() == id)
                return targetLabel(inputs, *outcome.selectedApp, index);
        }
    }
    return VoiceCommandPreviewCopy::text(isMailAccount(outcome) ? Key::selectMailAccount : Key::selectTarget, inputs.language);
}

QString appName(const Inputs& inputs, const VoiceCommandAppCandidate& candidate)
{
    const QString name = VoiceCommandPreviewCopy::appName(
        candidate.connectorID, candidate.displayNameKey, inputs.language, localName(inputs, candidate.connectorInstanceID));
    QList<VoiceCommandAppCandidate> known;
    const std::optional<VoiceCommandAppCandidate> shown = displayedApp(inputs.outcome);
    if (shown)
        known.append(*shown);
    known.append(appChoices(shown, inputs.outcome.appAlternatives));
    QList<std::optional<QString>> instances;
    for (const VoiceCommandAppCandidate& app : known) {
        if (app.connectorID == candidate.connectorID && !instances.contains(app.connectorInstanceID))
            instances.append(app.connectorInstanceID);
    }
    if (instances.size() < 2)
        return name;
    if (const std::optional<QString> own = localName(inputs, candidate.connectorInstanceID))
        return name + QStringLiteral(" · ") + *own;
    return name + QStringLiteral(" · ") + QString::number(std::max<qsizetype>(instances.indexOf(candidate.connectorInstanceID), 0) + 1);
}

QString selectedAppName(const Inputs& inputs)
{
    const VoiceCommandPreviewOutcome& outcome = inputs.outcome;
    if (outcome.selectedApp) {
        return VoiceCommandPreviewCopy::appName(outcome.selectedApp->connectorID, outcome.selectedApp->displayNameKey, inputs.language,
            localName(inputs, outcome.selectedApp->connectorInstanceID));
    }
    if (outcome.availability.reason == QLatin1String("app_choice_required"))
        return VoiceCommandPreviewCopy::text(Key::selectApp, inputs.language);
    if (const std::optional<Key> key = VoiceCommandPreviewCopy::availabilityStatusKey(outcome.availability.state))
        return VoiceCommandPreviewCopy::text(*key, inputs.language);
    if (const std::optional<Key> key = VoiceCommandPreviewCopy::semanticStatusKey(outcome.validation))
        return VoiceCommandPreviewCopy::text(*key, inputs.language);
    return VoiceCommandPreviewCopy::text(Key::needsReview, inputs.language);
}

Checkbox checkbox(const Inputs& inputs)
{
    Checkbox box;
    box.shown = !inputs.isReadOnly;
    box.checked = inputs.isSelected;
    // A selected outcome can always be left out; one left out comes back only when it can be
    // created as it stands.
    box.enabled = inputs.selectionEnabled && !inputs.isMutating
        && (inputs.isSelected || VoiceCommandPreviewReducer::isCreatable(inputs.outcome));
    box.accessibleName = cardText(CardText::selectForCreation, inputs.language) + QStringLiteral(": ")
        + VoiceCommandPreviewCopy::outcomeType(inputs.outcome.kind, inputs.language);
    if (const QString item = itemName(inputs.outcome); !item.isEmpty())
        box.accessibleName += QStringLiteral(", ") + item;
    return box;
}

QString kindSymbol(VoiceCommandOutcomeKind kind)
{
    switch (kind) {
    case VoiceCommandOutcomeKind::calendarEvent:
        return QStringLiteral("calendar");
    case VoiceCommandOutcomeKind::note:
        return QStringLiteral("note.text");
    case VoiceCommandOutcomeKind::reminder:
        return QStringLiteral("bell");
    case VoiceCommandOutcomeKind::task:
        return QStringLiteral("checkmark.circle");
    case VoiceCommandOutcomeKind::draft:
        return QStringLiteral("doc.text");
    }
    return QStringLiteral("doc.text");
}

Key recoveryActionKey(VoiceCommandRecoveryAction action)
{
    switch (action) {
    case VoiceCommandRecoveryAction::connectApp:
        return Key::connectApp;
    case VoiceCommandRecoveryAction::completeSetup:
        return Key::completeSetup;
    case VoiceCommandRecoveryAction::allowAccess:
        return Key::allowAccess;
    case VoiceCommandRecoveryAction::reconnect:
        return Key::reconnect;
    case VoiceCommandRecoveryAction::chooseTarget:
        return Key::selectTarget;
    case VoiceCommandRecoveryAction::retryCheck:
        return Key::retryCheck;
    case VoiceCommandRecoveryAction::refresh:
        return Key::refresh;
    case VoiceCommandRecoveryAction::remove:
        return Key::remove;
    }
    return Key::retryCheck;
}

ConnectionButton connectionButton(const Inputs& inputs)
{
    ConnectionButton button;
    const std::optional<VoiceCommandRecoveryAction> action = inputs.outcome.headerConnectionAction();
    button.shown = !inputs.isReadOnly && action.has_value();
    if (!button.shown)
        return button;
    button.open = inputs.hasConnectionContent;
    button.text = VoiceCommandPreviewCopy::text(button.open ? Key::selectApp : recoveryActionKey(*action), inputs.language);
    button.symbol = button.open ? QStringLiteral("chevron.up") : QStringLiteral("link");
    button.enabled = !inputs.isMutating;
    return button;
}

bool showsAppPicker(const Inputs& inputs)
{
    if (inputs.isReadOnly || inputs.outcome.headerConnectionAction())
        return false;
    return displayedApp(inputs.outcome) || !appChoices(std::nullopt, inputs.outcome.appAlternatives).isEmpty();
}

bool showsTargetDefaultMenu(const Inputs& inputs)
{
    return !inputs.isReadOnly && inputs.outcome.selectedApp
        && inputs.outcome.availability.state == VoiceCommandCapabilityAvailability::ready;
}

QStringList visibleNames(VoiceCommandOutcomeKind kind)
{
    switch (kind) {
    case VoiceCommandOutcomeKind::calendarEvent:
        return { "subject", "start", "end", "timezone", "location", "notes" };
    case VoiceCommandOutcomeKind::note:
        return { "title", "body", "tags" };
    case VoiceCommandOutcomeKind::reminder:
    case VoiceCommandOutcomeKind::task:
        return { "item", "due", "priority", "notes" };
    case VoiceCommandOutcomeKind::draft:
        return { "subject", "body" };
    }
    return {};
}

QStringList orderedNames(VoiceCommandOutcomeKind kind)
{
    if (kind == VoiceCommandOutcomeKind::draft)
        return { "subject", "body", "recipients", "cc", "bcc" };
    return visibleNames(kind);
}

VoiceCommandCanonicalField placeholderField(const QString& name)
{
    VoiceCommandCanonicalField field;
    field.origin = VoiceCommandFieldOrigin::userEdit;
    if (name == QLatin1String("start") || name == QLatin1String("end") || name == QLatin1String("due"))
        field.value = { VoiceCommandFieldValue::Instant {} };
    else if (name == QLatin1String("tags") || name == QLatin1String("recipients") || name == QLatin1String("cc") || name == QLatin1String("bcc"))
        field.value = { VoiceCommandFieldValue::TextList {} };
    else if (name == QLatin1String("priority"))
        field.value = { VoiceCommandFieldValue::Priority {} };
    else
        field.value = { VoiceCommandFieldValue::Text {} };
    return field;
}

QString fieldLabel(const VoiceCommandPreviewOutcome& outcome, const QString& name, InterfaceLanguage language)
{
    const QString base = plainFieldLabel(name, language);
    if (isMissing(outcome, name))
        return base + QStringLiteral(" · ") + cardText(CardText::required, language);
    if (isInvalid(outcome, name))
        return base + QStringLiteral(" · ") + cardText(CardText::needsCorrection, language);
    return base;
}

QList<VisibleField> visibleFields(const Inputs& inputs)
{
    const VoiceCommandPreviewOutcome& outcome = inputs.outcome;
    QList<VisibleField> fields;
    for (const QString& name : visibleNames(outcome.kind)) {
        VisibleField shown;
        shown.name = name;
        if (const auto found = outcome.canonicalFields.constFind(name); found != outcome.canonicalFields.constEnd())
            shown.field = *found;
        else if (outcome.kind == VoiceCommandOutcomeKind::draft || isMissing(outcome, name) || isInvalid(outcome, name))
            shown.field = placeholderField(name);
        else
            continue;
        shown.label = fieldLabel(outcome, name, inputs.language);
        shown.editActionLabel = VoiceCommandPreviewCopy::editField(plainFieldLabel(name, inputs.language), inputs.language);
        shown.isMultiline = outcome.kind == VoiceCommandOutcomeKind::draft && name == QLatin1String("body");
        fields.append(shown);
    }
    return fields;
}

std::optional<QString> timeZoneIdentifier(const Inputs& inputs)
{
    const auto found = inputs.outcome.canonicalFields.constFind(QStringLiteral("timezone"));
    if (found != inputs.outcome.canonicalFields.constEnd()) {
        if (const auto* text = std::get_if<VoiceCommandFieldValue::Text>(&found->value.value))
            return text->value;
    }
    return inputs.fallbackTimeZoneIdentifier;
}

bool showsFieldSection(const Inputs& inputs)
{
    return !visibleFields(inputs).isEmpty() || showsTargetPicker(inputs.outcome) || showsMailAccountSummary(inputs.outcome);
}

Status status(const Inputs& inputs)
{
    Status result;
    if (inputs.hasExecutionStatus) {
        result.area = StatusArea::execution;
        return result;
    }
    if (inputs.hasMutationError) {
        result.area = StatusArea::mutationError;
        return result;
    }
    if (inputs.isMutating) {
        result.area = StatusArea::saving;
        return result;
    }
    const VoiceCommandPreviewOutcome& outcome = inputs.outcome;
    const std::optional<Key> semantic = VoiceCommandPreviewCopy::semanticStatusKey(outcome.validation);
    std::optional<Key> availability;
    if (!outcome.headerConnectionAction()) {
        availability = outcome.availability.reason == QLatin1String("app_choice_required")
            ? std::optional<Key>(Key::selectApp)
            : VoiceCommandPreviewCopy::availabilityStatusKey(outcome.availability.state);
    }
    result.reserveLine = inputs.reservesStatus && !semantic && !availability;
    if (semantic)
        result.lines.append({ *semantic, *semantic != Key::reviewEmailAddresses, std::nullopt });
    if (availability) {
        result.lines.append({ *availability, outcome.availability.state == VoiceCommandCapabilityAvailability::notSupported,
            outcome.availabilityRecoveryAction() });
    }
    return result;
}

QString accessibleName(const Inputs& inputs)
{
    return VoiceCommandPreviewCopy::outcomeType(inputs.outcome.kind, inputs.language) + QStringLiteral(", ") + selectedAppName(inputs);
}

QString shortItemText(const QString& text)
{
    return TextCharacters::cutWithEllipsis(TextCharacters::oneLine(text), 60);
}

QString itemName(const VoiceCommandPreviewOutcome& outcome)
{
    // The first of the card's fields that holds words: a note without a title by its body.
    for (const QString& name : visibleNames(outcome.kind)) {
        const auto found = outcome.canonicalFields.constFind(name);
        if (found == outcome.canonicalFields.constEnd())
            continue;
        const auto* text = std::get_if<VoiceCommandFieldValue::Text>(&found->value.value);
        if (const QString item = text ? shortItemText(text->value) : QString(); !item.isEmpty())
            return item;
    }
    return {};
}

QString namedForItem(const QString& action, const QString& item)
{
    return item.isEmpty() ? action : action + QStringLiteral(": ") + item;
}

} // namespace venkal::VoiceCommandOutcomeCard
