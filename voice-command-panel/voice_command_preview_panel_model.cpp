#include "voice-command-panel/voice_command_preview_panel_model.h"

#include "voice-command-panel/cards/voice_command_app_picker.h"
#include "voice-command-panel/cards/voice_command_outcome_card_texts.h"
#include "voice-command-panel/result/voice_command_mail_open_action.h"
#include "voice-command-panel/editors/voice_command_cast_source_editor.h"
#include "platform/linux/mail/mail_draft_opening.h"
#include "platform/session/url_opener.h"
#include "platform/system/files/plain_stored_text.h"

#include "voice-command-panel/preview/voice_command_preview_footer.h"
#include "voice-command-panel/preview/voice_command_preview_status.h"
#include "voice-command-panel/result/voice_command_effect_receipt_rows.h"
#include "voice-command-panel/result/voice_command_effect_result_presentation.h"

#include "voice-command-panel/hud/voice_command_hud_execution.h"
#include "voice-commands/effects/voice_command_effect_result_store.h"

#include "voice-command-flow/voice_command_preview_flow_texts.h"
#include "voice-commands/preview/voice_command_preview_reducer.h"
#include "voice-commands/preview/voice_command_preview_store.h"

#include <QPointer>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <utility>
#include <variant>

namespace venkal {

namespace {

using Copy = VoiceCommandPreviewCopy;
using Key = Copy::Key;

std::optional<Key> recoveryKey(VoiceCommandCapabilityAvailability availability)
{
    switch (availability) {
    case VoiceCommandCapabilityAvailability::connectRequired:
        return Key::connectApp;
    case VoiceCommandCapabilityAvailability::setupRequired:
        return Key::completeSetup;
    case VoiceCommandCapabilityAvailability::permissionRequired:
        return Key::allowAccess;
    case VoiceCommandCapabilityAvailability::reconnectRequired:
        return Key::reconnect;
    case VoiceCommandCapabilityAvailability::temporarilyUnavailable:
        return Key::retryCheck;
    case VoiceCommandCapabilityAvailability::stale:
        return Key::refresh;
    case VoiceCommandCapabilityAvailability::ready:
    case VoiceCommandCapabilityAvailability::chooseTarget:
    case VoiceCommandCapabilityAvailability::notSupported:
    case VoiceCommandCapabilityAvailability::cancelled:
        break;
    }
    return std::nullopt;
}

// An outcome the run held back and will not start itself: still only prepared while another
// outcome's write ended unknown (the run starts nothing after one) and nothing is in flight.
// The retry writes it; the unknown one is never written again.
bool neverStarted(const VoiceCommandEffectReceipt& receipt, const VoiceCommandEffectResult& result)
{
    if (receipt.state != VoiceCommandEffectState::prepared)
        return false;
    const auto any = [&](VoiceCommandEffectState state) {
        return std::any_of(result.receipts.cbegin(), result.receipts.cend(),
            [&](const VoiceCommandEffectReceipt& other) { return other.state == state; });
    };
    return any(VoiceCommandEffectState::outcomeUnknown) && !any(VoiceCommandEffectState::dispatching);
}

bool isRunning(const VoiceCommandEffectResult& result)
{
    for (const VoiceCommandEffectReceipt& receipt : result.receipts) {
        if (receipt.state == VoiceCommandEffectState::dispatching
            || (receipt.state == VoiceCommandEffectState::prepared && !neverStarted(receipt, result)))
            return true;
    }
    return false;
}

namespace field_editing = voice_command_field_editing;

// What the outcome holds in the field now: the reviewed value, else the projected one.
std::optional<VoiceCommandFieldValue> heldValue(const VoiceCommandPreviewOutcome& outcome, const QString& name)
{
    if (const auto found = outcome.canonicalFields.constFind(name); found != outcome.canonicalFields.constEnd())
        return found->value;
    if (const auto found = outcome.projectedFields.constFind(name); found != outcome.projectedFields.constEnd())
        return *found;
    return std::nullopt;
}

// The field's words as its editor shows them: a text, a list's entries on one line, a priority
// or an instant's text; empty when it holds nothing of its editor's kind.
QString heldText(const VoiceCommandPreviewOutcome& outcome, const QString& name)
{
    const std::optional<VoiceCommandFieldValue> held = heldValue(outcome, name);
    if (!held)
        return QString();
    if (const auto* text = std::get_if<VoiceCommandFieldValue::Text>(&held->value))
        return text->value;
    if (const auto* list = std::get_if<VoiceCommandFieldValue::TextList>(&held->value))
        return field_editing::listText(list->values);
    if (const auto* priority = std::get_if<VoiceCommandFieldValue::Priority>(&held->value))
        return priority->value;
    if (const auto* instant = std::get_if<VoiceCommandFieldValue::Instant>(&held->value))
        return instant->value;
    return QString();
}

QString appName(const VoiceCommandAppCandidate& app) { return app.displayNameKey.isEmpty() ? app.connectorID : app.displayNameKey; }

// The destinations an outcome lists: the chosen one first, then the alternatives.
QList<VoiceCommandAppCandidate> candidatesOf(const VoiceCommandPreviewOutcome& outcome)
{
    QList<VoiceCommandAppCandidate> candidates;
    if (outcome.selectedApp)
        candidates.append(*outcome.selectedApp);
    candidates.append(outcome.appAlternatives);
    return candidates;
}

// Candidates of one app: the same connector, connection and profile.
QString appKey(const VoiceCommandAppCandidate& candidate)
{
    return candidate.connectorID + QLatin1Char('\n') + candidate.connectorInstanceID.value_or(QString()) + QLatin1Char('\n')
        + candidate.profileID;
}

// The places of the chosen app: the store takes a place change only within the same app.
bool samePlaceOwner(const VoiceCommandAppCandidate& candidate, const VoiceCommandAppCandidate& selected)
{
    return candidate.connectorID == selected.connectorID && candidate.connectorInstanceID == selected.connectorInstanceID
        && candidate.profileID == selected.profileID && candidate.capabilityRevision == selected.capabilityRevision
        && candidate.destinationRevision == selected.destinationRevision;
}

} // namespace

VoiceCommandPreviewPanelModel::VoiceCommandPreviewPanelModel(std::shared_ptr<VoiceCommandPreviewStore> store,
    InterfaceLanguage language, QMap<QString, QString> targetLabels, VoiceCommandPreviewHUDController::PreviewCallbacks callbacks,
    QObject* parent)
    : QObject(parent)
    , m_store(std::move(store))
    , m_language(language)
    , m_targetLabels(std::move(targetLabels))
    , m_callbacks(std::move(callbacks))
    , m_session(m_store ? m_store->sessionGeneration() : QUuid())
{
    if (m_store)
        connect(m_store.get(), &VoiceCommandPreviewStore::changed, this, &VoiceCommandPreviewPanelModel::changed);
}

VoiceCommandPreviewPanelModel::~VoiceCommandPreviewPanelModel() = default;

bool VoiceCommandPreviewPanelModel::isCurrentSession() const
{
    return !m_retired && m_store && m_store->sessionGeneration() == m_session;
}

QString VoiceCommandPreviewPanelModel::outcomeTitle(const VoiceCommandPreviewOutcome& outcome) const
{
    // The kind's own fields first, which hold the user's edits: the app's projection was made
    // from the plan as planned (a reminder's "item" is written as the app's "title", which keeps
    // the planned words until the plan is confirmed).
    // Shown as the stores keep it: one line, no direction control reordering the card.
    if (const std::optional<QString> headline = outcome.headline())
        return PlainStoredText::storedTitle(*headline);
    return Copy::outcomeType(outcome.kind, m_language);
}

QString VoiceCommandPreviewPanelModel::destination(const VoiceCommandPreviewOutcome& outcome) const
{
    if (!outcome.selectedApp)
        return QString();
    const VoiceCommandAppCandidate& app = *outcome.selectedApp;
    if (app.targetToken) {
        const auto label = m_targetLabels.constFind(*app.targetToken);
        if (label != m_targetLabels.constEnd() && !label->trimmed().isEmpty())
            return *label;
    }
    return appName(app);
}

std::optional<VoiceCommandEffectReceipt> VoiceCommandPreviewPanelModel::receipt(const QString& outcomeID) const
{
    if (!m_result)
        return std::nullopt;
    for (const VoiceCommandEffectReceipt& receipt : m_result->receipts) {
        if (receipt.outcomeID == outcomeID)
            return receipt;
    }
    return std::nullopt;
}

QList<VoiceCommandPreviewPanelModel::Row> VoiceCommandPreviewPanelModel::rows() const
{
    QList<Row> rows;
    if (m_phase == Phase::result) {
        for (const VoiceCommandPreviewOutcome& outcome : resultListOutcomes()) {
            Row row;
            row.outcomeID = outcome.outcomeID;
            row.title = outcomeTitle(outcome);
            row.kindText = Copy::outcomeType(outcome.kind, m_language);
            row.destinationText = destination(outcome);
            const bool leftOut = m_execution && m_execution->excludedIDs.contains(outcome.outcomeID);
            fillCard(row, outcome, !leftOut, true);
            if (leftOut) {
                // Left out at confirmation: it says so, and offers nothing.
                row.excluded = true;
                row.stateText = VoiceCommandEffectReceiptRows::inlineText(
                    VoiceCommandEffectReceiptRows::InlineText::notCreatingThisTime, m_language);
                row.stateTone = VoiceCommandEffectReceiptRows::Tone::secondary;
            } else if (const std::optional<VoiceCommandEffectReceipt> found = receipt(outcome.outcomeID)) {
                row.stateText = VoiceCommandEffectReceiptRows::statusText(*found, *m_confirmed, receiptStoreState(), m_language);
                row.stateTone = VoiceCommandEffectReceiptRows::statusTone(found->state);
                row.stateSymbol = VoiceCommandEffectReceiptRows::statusSymbol(*found, *m_confirmed);
                row.failureReason = VoiceCommandEffectReceiptRows::failureReasonText(*found, m_language);
                row.savedAs = VoiceCommandEffectReceiptRows::savedAsText(*found, m_language);
                // Handed to the mail program: finished there, from the line unless the Mail
                // footer offers it.
                const bool handedOver = found->state == VoiceCommandEffectState::accepted
                    || found->state == VoiceCommandEffectState::created || found->state == VoiceCommandEffectState::outcomeUnknown;
                if (handedOver && !showsMailFooter() && VoiceCommandEffectResultPresentation::isMailDraftReceipt(*found, *m_confirmed)) {
                    row.mailAction = true;
                    row.mailActionEnabled = !(m_mailOpen && m_mailOpen->isOpening());
                    row.mailActionText = Copy::text(m_mailOpen && m_mailOpen->failed() ? Key::openMailFailed : Key::openAppleMail, m_language);
                    row.mailFailureReason = m_mailOpen && m_mailOpen->failed() ? m_mailOpen->failureReason() : QString();
                }
                if (!m_busyOutcomes.contains(outcome.outcomeID)) {
                    const VoiceCommandEffectReceiptRows::Action offered
                        = VoiceCommandEffectReceiptRows::action(*found, *m_confirmed, receiptStoreState(), m_language);
                    if (offered.kind == VoiceCommandEffectReceiptRows::Action::Kind::answer)
                        row.answerAction = std::pair { offered.label, offered.declineLabel };
                    else if (found->state == VoiceCommandEffectState::outcomeUnknown && m_handlers.onReconcile)
                        row.resultAction = Key::verifyInApp;
                    else if ((found->retryAllowed || neverStarted(*found, *m_result)) && m_handlers.onRetry)
                        row.resultAction = Key::retry;
                }
            }
            rows.append(row);
        }
        return rows;
    }
    if (!m_store)
        return rows;
    QSet<QString> excluded;
    for (const VoiceCommandPreviewOutcome& outcome : m_store->excludedOutcomes())
        excluded.insert(outcome.outcomeID);
    const QSet<QString>& automatic = m_store->automaticallyExcludedOutcomeIDs();
    for (const VoiceCommandPreviewOutcome& outcome : m_store->scopeOutcomes()) {
        Row row;
        row.outcomeID = outcome.outcomeID;
        row.title = outcomeTitle(outcome);
        row.kindText = Copy::outcomeType(outcome.kind, m_language);
        row.destinationText = destination(outcome);
        // What the store left out itself cannot be created as it stands: it shows why, and the
        // recovery that would make it creatable, never an "include again".
        // Once the user's own edits have made it creatable, it is left out like one the user
        // removed, and can be taken back in.
        const bool blocked = !VoiceCommandPreviewReducer::isCreatable(outcome);
        const bool automaticallyOut = automatic.contains(outcome.outcomeID);
        row.excluded = excluded.contains(outcome.outcomeID) && (!automaticallyOut || !blocked);
        row.togglable = !blocked || row.excluded;
        if (!blocked && !row.excluded && m_callbacks.onPreference && outcome.selectedApp
            && outcome.selectedApp->connectorInstanceID && outcome.selectedApp->targetToken)
            row.preferenceAction = m_rememberedOutcomes.contains(outcome.outcomeID) ? Key::clearTargetDefault : Key::saveTargetDefault;
        const bool editing = m_store->canEdit() && !m_confirming && !m_store->isCorrectingRequest();
        // What the store left out itself stays editable: editing is how it becomes creatable.
        row.editable = editing && !(excluded.contains(outcome.outcomeID) && !automaticallyOut);
        row.correctable = editing && m_store->canCorrectRequests() && !outcome.sourceRefs.isEmpty();
        row.hasChoiceEditors = !targetChoicesOf(outcome).isEmpty();
        row.temporalClarification = outcome.temporalClarification;
        row.editFailed = m_store->hasMutationError(outcome.outcomeID);
        row.editRetryEnabled = row.editFailed && editing
            && VoiceCommandPreviewOutcomeList::editRetry(*m_store) != VoiceCommandPreviewOutcomeList::EditRetry::none;
        fillCard(row, outcome, !excluded.contains(outcome.outcomeID), !editing);
        if (row.excluded) {
            row.stateText = Copy::text(Key::notCreating, m_language);
        } else if (blocked) {
            row.recoveryAction = recoveryKey(outcome.availability.state);
            if (outcome.availability.state == VoiceCommandCapabilityAvailability::notSupported)
                row.stateText = Copy::text(Key::noAppForKind, m_language);
            else if (outcome.validation.state == VoiceCommandValidationState::needsInput)
                row.stateText = Copy::text(Key::requiredField, m_language);
            else if (outcome.availability.state == VoiceCommandCapabilityAvailability::chooseTarget)
                row.stateText = Copy::text(outcome.selectedApp ? Key::selectTarget : Key::selectApp, m_language);
            else if (!row.recoveryAction)
                row.stateText = Copy::text(Key::notCreating, m_language);
        }
        rows.append(row);
    }
    return rows;
}

VoiceCommandOutcomeCard::Inputs VoiceCommandPreviewPanelModel::cardInputsOf(
    const VoiceCommandPreviewOutcome& outcome, bool excluded, bool readOnly) const
{
    VoiceCommandOutcomeCard::Inputs inputs;
    inputs.outcome = outcome;
    inputs.language = m_language;
    inputs.targetLabels = m_store ? VoiceCommandPreviewMeasures::displayedTargetLabels(*m_store, listExecution(), m_targetLabels)
                                  : m_targetLabels;
    inputs.isMutating = m_store && m_store->isRequalifying();
    inputs.hasMutationError = m_store && m_store->hasMutationError(outcome.outcomeID);
    if (m_store && m_store->formattingContext())
        inputs.fallbackTimeZoneIdentifier = m_store->formattingContext()->timeZoneIdentifier;
    if (m_store) {
        // A weak hold: the card's rules may outlive this model's store only by a redraw.
        inputs.localDisplayName = [store = std::weak_ptr<VoiceCommandPreviewStore>(m_store)](const std::optional<QString>& instance) {
            const std::shared_ptr<VoiceCommandPreviewStore> held = store.lock();
            return held ? held->localAppDisplayName(instance) : std::nullopt;
        };
    }
    inputs.isSelected = !excluded;
    inputs.selectionEnabled = !readOnly && m_store && m_store->canEdit() && !m_store->isRequalifying();
    inputs.isReadOnly = readOnly;
    inputs.reservesStatus = true;
    inputs.hasConnectionContent = m_store && m_store->connectionRecoveryRequest()
        && m_store->connectionRecoveryRequest()->outcome.toString() == outcome.outcomeID;
    inputs.hasExecutionStatus = m_phase == Phase::result;
    return inputs;
}

void VoiceCommandPreviewPanelModel::fillCard(Row& row, const VoiceCommandPreviewOutcome& outcome, bool selected, bool readOnly) const
{
    const VoiceCommandOutcomeCard::Inputs inputs = cardInputsOf(outcome, !selected, readOnly);
    row.estimatedHeight = VoiceCommandPreviewHUDLayout::outcomeHeight(outcome, false, inputs.reservesStatus);
    row.checkbox = VoiceCommandOutcomeCard::checkbox(inputs);
    row.connection = VoiceCommandOutcomeCard::connectionButton(inputs);
    row.status = VoiceCommandOutcomeCard::status(inputs);
    row.offersTargetDefaults = m_callbacks.onPreference && VoiceCommandOutcomeCard::showsTargetDefaultMenu(inputs);
    row.kindSymbol = VoiceCommandOutcomeCard::kindSymbol(outcome.kind);
    row.cardName = VoiceCommandOutcomeCard::accessibleName(inputs);
    row.itemName = VoiceCommandOutcomeCard::itemName(outcome);
    Row::TargetRow& target = row.targetRow;
    row.fields = VoiceCommandOutcomeCard::visibleFields(inputs);
    row.fieldTimeZone = VoiceCommandOutcomeCard::timeZoneIdentifier(inputs);
    row.fieldsReadOnly = readOnly;
    Row::AppPicker& picker = row.appPicker;
    picker.shown = VoiceCommandOutcomeCard::showsAppPicker(inputs);
    if (picker.shown) {
        const std::optional<VoiceCommandAppCandidate> shownApp = VoiceCommandOutcomeCard::displayedApp(outcome);
        picker.interactive = !VoiceCommandAppPicker::menu(shownApp, outcome.appAlternatives, QString(), true, std::nullopt, m_language)
                                  .value_or(VoiceCommandAppPicker::Menu {})
                                  .rows.isEmpty();
        picker.label = VoiceCommandOutcomeCardTexts::text(VoiceCommandOutcomeCardTexts::Text::chooseApp, m_language);
        if (shownApp) {
            picker.text = Copy::appName(shownApp->connectorID, shownApp->displayNameKey, m_language,
                inputs.localDisplayName ? inputs.localDisplayName(shownApp->connectorInstanceID) : std::nullopt);
            picker.iconConnectorID = shownApp->connectorID;
        } else {
            picker.text = picker.interactive ? picker.label : Copy::text(Key::appUnavailable, m_language);
        }
        picker.expanded = picker.interactive && m_expandedPickerID == VoiceCommandOutcomeCard::appPickerID(outcome);
    }
    target.mailSummary = VoiceCommandOutcomeCard::showsMailAccountSummary(outcome);
    target.shown = target.mailSummary || VoiceCommandOutcomeCard::showsTargetPicker(outcome);
    if (!target.shown)
        return;
    target.label = VoiceCommandOutcomeCard::targetFieldLabel(outcome, m_language);
    target.selectedLabel = VoiceCommandOutcomeCard::selectedTargetLabel(inputs);
    target.symbol = VoiceCommandOutcomeCard::isMailAccount(outcome) ? QStringLiteral("envelope") : QStringLiteral("folder");
    const QList<VoiceCommandAppCandidate> candidates = VoiceCommandOutcomeCard::targetCandidates(outcome);
    for (qsizetype index = 0; index < candidates.size(); ++index) {
        target.options.append({ *candidates[index].targetToken, VoiceCommandOutcomeCard::targetLabel(inputs, candidates[index], index),
            outcome.selectedApp && outcome.selectedApp->id() == candidates[index].id() });
    }
    target.enabled = !readOnly && !target.mailSummary;
    target.expanded = target.enabled && m_expandedPickerID == VoiceCommandOutcomeCard::targetPickerID(outcome);
}

std::optional<QString> VoiceCommandPreviewPanelModel::expandedPickerID() const
{
    // A store that cannot be edited, or a run that started, has no chooser open.
    if (m_phase != Phase::preview || !m_store || !m_store->canEdit() || !isCurrentSession())
        return std::nullopt;
    return m_expandedPickerID;
}

int VoiceCommandPreviewPanelModel::expandedChoiceCount() const { return expandedPickerID() ? m_expandedChoiceCount : 0; }

void VoiceCommandPreviewPanelModel::togglePicker(const QString& pickerID, int choiceCount)
{
    if (!canChangeRequests() || !m_store->canEdit())
        return;
    // Every opening of a picker starts at its app list.
    m_choosingTargetsFor.reset();
    if (m_expandedPickerID == pickerID) {
        qCDebug(lcAppMenu) << "app menu: closed by its pill";
        m_expandedPickerID.reset();
        m_expandedChoiceCount = 0;
    } else {
        m_expandedPickerID = pickerID;
        m_expandedChoiceCount = choiceCount;
    }
    emit changed();
}

void VoiceCommandPreviewPanelModel::dismissPicker()
{
    if (!m_expandedPickerID)
        return;
    qCDebug(lcAppMenu) << "app menu: dismissed";
    m_expandedPickerID.reset();
    m_expandedChoiceCount = 0;
    m_choosingTargetsFor.reset();
    emit changed();
}

std::optional<VoiceCommandPreviewPanelModel::AppMenu> VoiceCommandPreviewPanelModel::appMenu() const
{
    const std::optional<QString> open = expandedPickerID();
    const QString suffix = QStringLiteral(":app");
    if (!open || !open->endsWith(suffix))
        return std::nullopt;
    const QString outcomeID = open->chopped(suffix.size());
    const std::optional<VoiceCommandPreviewOutcome> outcome = editableOutcome(outcomeID);
    if (!outcome)
        return std::nullopt;
    const VoiceCommandOutcomeCard::Inputs inputs = cardInputsOf(*outcome, false, false);
    const std::optional<VoiceCommandAppCandidate> shownApp = VoiceCommandOutcomeCard::displayedApp(*outcome);
    const std::optional<VoiceCommandAppPicker::Menu> menu = VoiceCommandAppPicker::menu(shownApp, outcome->appAlternatives,
        VoiceCommandOutcomeCardTexts::text(VoiceCommandOutcomeCardTexts::Text::chooseApp, m_language), true, m_choosingTargetsFor,
        m_language);
    if (!menu)
        return std::nullopt;
    AppMenu shown;
    shown.outcomeID = outcomeID;
    shown.identity = menu->identity;
    shown.caption = menu->header;
    shown.selectedID = menu->selectedID;
    for (const VoiceCommandAppCandidate& row : menu->rows) {
        QString title;
        if (menu->targetMode) {
            // Its place among the app's targets the plan offers.
            qsizetype index = 0;
            qsizetype position = 0;
            for (const VoiceCommandAppCandidate& other : outcome->appAlternatives) {
                if (!VoiceCommandAppPicker::sameApplication(other, row))
                    continue;
                if (other.id() == row.id()) {
                    index = position;
                    break;
                }
                ++position;
            }
            title = VoiceCommandOutcomeCard::targetLabel(inputs, row, index);
        } else {
            title = VoiceCommandOutcomeCard::appName(inputs, row);
        }
        shown.options.append({ row.id(), row.connectorID, title });
    }
    return shown;
}

std::optional<VoiceCommandPreviewPanelModel::CastSourceEditor> VoiceCommandPreviewPanelModel::castSourceEditor() const
{
    if (!m_castEditing || m_phase != Phase::preview || !isCurrentSession())
        return std::nullopt;
    return CastSourceEditor { m_castSource, m_castInstruction, m_castSubmitting,
        VoiceCommandCastSourceEditor::canReplan(m_castSource, m_castInstruction, m_castSubmitting), m_castFailure };
}

bool VoiceCommandPreviewPanelModel::isCast() const
{
    if (m_confirmed)
        return VoiceCommandEffectResultPresentation::isCast(*m_confirmed);
    return m_store && m_store->plan() && m_store->plan()->castContext.has_value();
}

bool VoiceCommandPreviewPanelModel::offersCastSourceEdit() const
{
    return m_phase == Phase::preview && m_store && m_store->plan() && m_store->plan()->castContext.has_value();
}

bool VoiceCommandPreviewPanelModel::canEditCastSource() const
{
    return offersCastSourceEdit() && m_store->canEdit() && !m_store->connectionRecoveryRequest();
}

void VoiceCommandPreviewPanelModel::openCastSourceEditor()
{
    if (!canEditCastSource())
        return;
    const CastContext& context = *m_store->plan()->castContext;
    m_expandedPickerID.reset();
    m_expandedChoiceCount = 0;
    m_choosingTargetsFor.reset();
    m_castSource = context.sourceText;
    m_castInstruction = context.userInstruction;
    m_castFailure.reset();
    m_castSubmitting = false;
    m_castEditing = true;
    emit changed();
}

void VoiceCommandPreviewPanelModel::setCastSourceTexts(const QString& source, const QString& instruction)
{
    if (!m_castEditing || (m_castSource == source && m_castInstruction == instruction))
        return;
    m_castSource = source;
    m_castInstruction = instruction;
    emit changed();
}

void VoiceCommandPreviewPanelModel::closeCastSourceEditor()
{
    if (!m_castEditing)
        return;
    // The running replan's answer is no longer this editor's.
    ++m_castTicket;
    m_castEditing = false;
    m_castSubmitting = false;
    emit changed();
}

void VoiceCommandPreviewPanelModel::replanCast()
{
    const std::optional<CastSourceEditor> editor = castSourceEditor();
    if (!editor || !editor->canReplan || !m_callbacks.onReplan)
        return;
    m_castSubmitting = true;
    const quint64 ticket = ++m_castTicket;
    emit changed();
    auto replanning = [](QPointer<VoiceCommandPreviewPanelModel> self, std::function<QCoro::Task<std::optional<CastCopy::Key>>(QString, QString)> replan,
                          QString source, QString instruction, quint64 ticket) -> QCoro::Task<void> {
        QCoro::Task<std::optional<CastCopy::Key>> answer = replan(std::move(source), std::move(instruction));
        const std::optional<CastCopy::Key> failure = co_await std::move(answer);
        if (!self || self->m_castTicket != ticket)
            co_return;
        self->m_castSubmitting = false;
        self->m_castFailure = failure;
        // Planned again: the new preview shows; else the editor stays with the failure.
        if (!failure)
            self->m_castEditing = false;
        emit self->changed();
    };
    QCoro::connect(replanning(this, m_callbacks.onReplan, m_castSource, m_castInstruction, ticket), this, [] { });
}

void VoiceCommandPreviewPanelModel::chooseAppMenuOption(const QString& candidateID)
{
    const std::optional<AppMenu> menu = appMenu();
    if (!menu)
        return;
    const std::optional<VoiceCommandPreviewOutcome> outcome = editableOutcome(menu->outcomeID);
    if (!outcome)
        return;
    const std::optional<VoiceCommandAppCandidate> shownApp = VoiceCommandOutcomeCard::displayedApp(*outcome);
    const bool targetMode = menu->identity != QLatin1String("apps");
    std::optional<VoiceCommandAppCandidate> chosen;
    QList<VoiceCommandAppCandidate> all;
    if (shownApp)
        all.append(*shownApp);
    all.append(outcome->appAlternatives);
    for (const VoiceCommandAppCandidate& candidate : all) {
        if (candidate.id() == candidateID) {
            chosen = candidate;
            break;
        }
    }
    // Only a row the menu shows.
    if (!chosen || std::none_of(menu->options.cbegin(), menu->options.cend(),
                       [&](const VoiceCommandAppPicker::MenuOption& option) { return option.id == candidateID; }))
        return;
    switch (VoiceCommandAppPicker::pick(*chosen, targetMode, shownApp, outcome->appAlternatives)) {
    case VoiceCommandAppPicker::Pick::showTargets:
        m_choosingTargetsFor = chosen;
        emit changed();
        return;
    case VoiceCommandAppPicker::Pick::dismiss:
        dismissPicker();
        return;
    case VoiceCommandAppPicker::Pick::dismissAndSelect: break;
    }
    const QString outcomeID = menu->outcomeID;
    dismissPicker();
    const QString field = QStringLiteral("app");
    accepted(outcomeID, field);
    follow(m_store->selectApp(outcomeID, *chosen), outcomeID, field, field_editing::Refusal::destinationInvalid);
}

void VoiceCommandPreviewPanelModel::chooseTargetFromRow(const QString& outcomeID, const QString& token)
{
    dismissPicker();
    chooseTarget(outcomeID, token);
}

const VoiceCommandHUDExecution* VoiceCommandPreviewPanelModel::listExecution() const
{
    return m_phase == Phase::result ? m_execution.data() : nullptr;
}

std::optional<VoiceCommandPreviewPanelModel::ScopeSummary> VoiceCommandPreviewPanelModel::scopeSummary() const
{
    if (!m_store || (m_phase == Phase::result && !(m_execution && m_execution->store())))
        return std::nullopt;
    if (!VoiceCommandPreviewMeasures::showsScopeSummary(*m_store, listExecution()))
        return std::nullopt;
    return VoiceCommandPreviewOutcomeList::scopeSummary(*m_store, listExecution(), m_language);
}

QStringList VoiceCommandPreviewPanelModel::listOrder() const
{
    QStringList order;
    if (!m_store)
        return order;
    QList<VoiceCommandPreviewContentItem> items;
    if (m_phase == Phase::result) {
        // The outcomes the run shows, and the parts of the request it left out.
        items = VoiceCommandPreviewContentItem::ordered(
            resultListOutcomes(), m_execution ? m_execution->excludedAttentionItems : QList<VoiceCommandPreviewAttentionItem> {});
    } else {
        items = VoiceCommandPreviewOutcomeList::items(*m_store, nullptr);
    }
    order.reserve(items.size());
    for (const VoiceCommandPreviewContentItem& item : items)
        order.append(item.id());
    return order;
}

QList<VoiceCommandPreviewPanelModel::RequestRow> VoiceCommandPreviewPanelModel::requestRows() const
{
    QList<RequestRow> rows;
    if (!m_store)
        return rows;
    if (m_phase == Phase::result) {
        if (!m_execution)
            return rows;
        for (const VoiceCommandPreviewAttentionItem& item : m_execution->excludedAttentionItems) {
            RequestRow row = VoiceCommandPreviewOutcomeList::requestRow(item, *m_store, nullptr);
            // Whatever the store holds now, the run has left it out.
            row.excluded = true;
            row.offersRestore = false;
            row.restoreEnabled = false;
            row.actionsEnabled = false;
            rows.append(row);
        }
        return rows;
    }
    const bool current = isCurrentSession();
    for (const VoiceCommandPreviewAttentionItem& item : VoiceCommandPreviewOutcomeList::listedAttentionItems(*m_store, nullptr)) {
        RequestRow row = VoiceCommandPreviewOutcomeList::requestRow(item, *m_store, nullptr);
        row.restoreEnabled = row.restoreEnabled && current && !m_confirming;
        row.actionsEnabled = row.actionsEnabled && current && !m_confirming;
        rows.append(row);
    }
    return rows;
}

bool VoiceCommandPreviewPanelModel::canChangeRequests() const
{
    return m_phase == Phase::preview && isCurrentSession() && !m_confirming && !(m_execution && m_execution->store());
}

bool VoiceCommandPreviewPanelModel::offersReadyOnly() const
{
    return m_phase == Phase::preview && m_store && m_store->canSelectReadyOnly();
}

void VoiceCommandPreviewPanelModel::selectReadyOnly()
{
    if (!canChangeRequests() || !m_store->canSelectReadyOnly())
        return;
    auto selecting = [](std::shared_ptr<VoiceCommandPreviewStore> store) -> QCoro::Task<void> {
        auto saving = store->selectReadyOnly();
        co_await std::move(saving);
    };
    QCoro::connect(selecting(m_store), this, [] { });
}

void VoiceCommandPreviewPanelModel::excludeRequest(const QString& attentionID)
{
    if (!canChangeRequests())
        return;
    auto removing = [](std::shared_ptr<VoiceCommandPreviewStore> store, QString id) -> QCoro::Task<void> {
        auto saving = store->removeAttention(VoiceCommandPreviewStore::RemovalDisposition::userExcluded, std::move(id));
        co_await std::move(saving);
    };
    QCoro::connect(removing(m_store, attentionID), this, [] { });
}

void VoiceCommandPreviewPanelModel::restoreRequest(const QString& attentionID)
{
    if (!canChangeRequests())
        return;
    auto restoring = [](std::shared_ptr<VoiceCommandPreviewStore> store, QString id) -> QCoro::Task<void> {
        auto saving = store->restoreAttention(std::move(id));
        co_await std::move(saving);
    };
    QCoro::connect(restoring(m_store, attentionID), this, [] { });
}

bool VoiceCommandPreviewPanelModel::canOpenRequestEditor() const
{
    return canChangeRequests() && !m_store->isCast() && m_store->canCorrectRequests() && !m_store->connectionRecoveryRequest()
        && !m_store->isRequalifying();
}

void VoiceCommandPreviewPanelModel::sendCorrection(VoiceCommandRequestCorrectionScope scope, const QString& text)
{
    auto correcting = [](std::shared_ptr<VoiceCommandPreviewStore> store, VoiceCommandRequestCorrectionScope scope,
                          QString text) -> QCoro::Task<void> {
        auto sending = store->correctRequest(std::move(scope), std::move(text));
        co_await std::move(sending);
    };
    QCoro::connect(correcting(m_store, std::move(scope), text), this, [] { });
}

std::optional<VoiceCommandPreviewPanelModel::RequestEditor> VoiceCommandPreviewPanelModel::requestEditor() const
{
    // A new session, or the run having started, closes it.
    if (!m_requestScope || m_phase != Phase::preview || !isCurrentSession())
        return std::nullopt;
    const bool busy = m_correctionSubmitting || m_store->isCorrectingRequest();
    return RequestEditor { m_requestScope->id, m_requestText, busy, canChangeRequests() && m_store->canEdit(), m_correctionFailed };
}

bool VoiceCommandPreviewPanelModel::openRequestEditor(const std::optional<QString>& outcomeID, const std::optional<QString>& attentionID)
{
    if (!canOpenRequestEditor())
        return false;
    auto scope = m_store->requestCorrectionScope(outcomeID, attentionID);
    if (!scope)
        return false;
    m_expandedPickerID.reset();
    m_expandedChoiceCount = 0;
    m_choosingTargetsFor.reset();
    m_requestText = scope->text;
    m_correctionFailed = false;
    m_correctionSubmitting = false;
    m_requestScope = std::move(scope).value();
    emit changed();
    return true;
}

void VoiceCommandPreviewPanelModel::setRequestText(const QString& text) { m_requestText = text; }

void VoiceCommandPreviewPanelModel::closeRequestEditor()
{
    if (!m_requestScope || m_correctionSubmitting || (m_store && m_store->isCorrectingRequest()))
        return;
    m_requestScope.reset();
    m_requestText.clear();
    m_correctionFailed = false;
    emit changed();
}

void VoiceCommandPreviewPanelModel::submitRequestEditor()
{
    if (!canChangeRequests() || !m_store->canEdit() || !m_requestScope || m_correctionSubmitting || m_requestText.trimmed().isEmpty())
        return;
    m_correctionSubmitting = true;
    m_correctionFailed = false;
    emit changed();
    QPointer<VoiceCommandPreviewPanelModel> self(this);
    auto correcting = [](QPointer<VoiceCommandPreviewPanelModel> self, std::shared_ptr<VoiceCommandPreviewStore> store,
                          VoiceCommandRequestCorrectionScope scope, QString text) -> QCoro::Task<void> {
        auto sending = store->correctRequest(std::move(scope), std::move(text));
        const VoiceCommandPreviewStore::RequestCorrectionResult done = co_await std::move(sending);
        if (!self)
            co_return;
        // An answer for a session, a run or an editor that moved on changes nothing here.
        const auto stillOpen = [&] { return self->canChangeRequests() && self->m_requestScope && self->m_requestScope->id == scope.id; };
        if (stillOpen()) {
            if (done) {
                self->m_correctionSubmitting = false;
                self->closeRequestEditor();
            } else {
                self->m_correctionFailed = true;
                if (store->canRetryRequestCorrection()) {
                    self->m_correctionSubmitting = false;
                    self->closeRequestEditor();
                }
            }
        }
        if (self->m_requestScope && self->m_requestScope->id == scope.id)
            self->m_correctionSubmitting = false;
        emit self->changed();
    };
    QCoro::connect(correcting(self, m_store, *m_requestScope, m_requestText), this, [] { });
}

bool VoiceCommandPreviewPanelModel::originalInputStartsExpanded() const
{
    return m_store && VoiceCommandPreviewOutcomeList::originalInputStartsExpanded(*m_store);
}

void VoiceCommandPreviewPanelModel::retryFailedEdit()
{
    if (!canChangeRequests())
        return;
    const VoiceCommandPreviewOutcomeList::EditRetry retry = VoiceCommandPreviewOutcomeList::editRetry(*m_store);
    if (retry == VoiceCommandPreviewOutcomeList::EditRetry::none)
        return;
    auto retrying = [](std::shared_ptr<VoiceCommandPreviewStore> store, VoiceCommandPreviewOutcomeList::EditRetry retry) -> QCoro::Task<void> {
        if (retry == VoiceCommandPreviewOutcomeList::EditRetry::requalification) {
            auto again = store->retryRequalification();
            co_await std::move(again);
        } else {
            auto again = store->retryDraftPersistence();
            co_await std::move(again);
        }
    };
    QCoro::connect(retrying(m_store, retry), this, [] { });
}

QString VoiceCommandPreviewPanelModel::confirmTitle() const
{
    if (m_phase == Phase::result) {
        if (m_execution && m_execution->remainingSeconds())
            return Copy::createdCountdown(*m_execution->remainingSeconds(), m_language);
        return Copy::text(Key::done, m_language);
    }
    if (!m_store || !m_store->plan())
        return Copy::text(Key::confirmCreate, m_language, 0);
    const VoiceCommandPreviewFooter::Label label = VoiceCommandPreviewFooter::label(*m_store, *m_store->plan());
    return Copy::text(label.key, m_language, label.count);
}

QString VoiceCommandPreviewPanelModel::cancelTitle() const { return Copy::text(Key::cancel, m_language); }

bool VoiceCommandPreviewPanelModel::canConfirm() const
{
    if (m_phase == Phase::result)
        return !m_result || !isRunning(*m_result);
    return !m_confirming && isCurrentSession() && VoiceCommandPreviewFooter::canConfirm(*m_store, false);
}

QString VoiceCommandPreviewPanelModel::statusText() const
{
    if (m_phase == Phase::result) {
        if (!m_result)
            return QString();
        const QString summary = isRunning(*m_result) ? Copy::text(Key::creating, m_language)
                                                     : voice_command_flow_texts::executionEnd(*m_result, m_language);
        // A write that failed says why, where its run learned it.
        if (!isRunning(*m_result) && m_resultStore) {
            for (const VoiceCommandEffectReceipt& receipt : m_result->receipts) {
                const bool failed = receipt.state == VoiceCommandEffectState::failedBeforeWrite
                    || receipt.state == VoiceCommandEffectState::failed;
                const auto reason = m_resultStore->writeFailureReasons().constFind(receipt.outcomeID);
                if (failed && reason != m_resultStore->writeFailureReasons().constEnd())
                    return voice_command_flow_texts::executionEndWithReason(summary, *reason, m_language);
            }
        }
        // A summary every row already states ("Created" beside each created outcome) is said
        // once, by the rows.
        const QList<Row> shown = rows();
        const bool repeated = !shown.isEmpty()
            && std::all_of(shown.cbegin(), shown.cend(), [&](const Row& row) { return row.stateText == summary; });
        return repeated ? QString() : summary;
    }
    if (!m_store)
        return QString();
    return VoiceCommandPreviewStatus::message(*m_store, m_language).value_or(QString());
}

VoiceCommandHUDExecution* VoiceCommandPreviewPanelModel::execution() const { return m_execution.data(); }

bool VoiceCommandPreviewPanelModel::isConfirming() const
{
    return m_confirming || (m_store && VoiceCommandPreviewFooter::isPrimaryActionBusy(*m_store));
}

bool VoiceCommandPreviewPanelModel::hasConnectionRecovery() const
{
    return m_phase == Phase::preview && m_store && m_store->connectionRecoveryRequest().has_value();
}

void VoiceCommandPreviewPanelModel::cancelConnectionRecovery()
{
    if (m_phase != Phase::preview || !isCurrentSession() || !m_store->connectionRecoveryRequest())
        return;
    const VozudiRidiConnectionRecoveryRequest request = *m_store->connectionRecoveryRequest();
    m_store->cancelConnectionRecovery(request);
}

bool VoiceCommandPreviewPanelModel::offersRetrySave() const
{
    return m_phase == Phase::preview && m_store && m_store->canRetryDraftPersistence();
}

QString VoiceCommandPreviewPanelModel::retrySaveTitle() const { return Copy::text(Key::retrySave, m_language); }

void VoiceCommandPreviewPanelModel::confirm()
{
    if (m_phase == Phase::result) {
        finish();
        return;
    }
    if (!canConfirm() || (m_execution && m_execution->store()))
        return;
    QPointer<VoiceCommandPreviewPanelModel> self(this);
    const std::shared_ptr<VoiceCommandPreviewStore> store = m_store;
    // A failed correction, requalification or draft save is retried first; the user presses
    // again to confirm once it went through.
    if (store->canRetryRequestCorrection() || store->canRetryRequalification() || store->canRetryDraftPersistence()) {
        auto retrying = [](QPointer<VoiceCommandPreviewPanelModel> self, std::shared_ptr<VoiceCommandPreviewStore> store) -> QCoro::Task<void> {
            if (store->canRetryRequestCorrection()) {
                auto again = store->retryRequestCorrection();
                co_await std::move(again);
            } else if (store->canRetryRequalification()) {
                auto again = store->retryRequalification();
                co_await std::move(again);
            } else {
                auto again = store->retryDraftPersistence();
                co_await std::move(again);
            }
            if (self)
                emit self->changed();
        };
        QCoro::connect(retrying(self, store), this, [] { });
        return;
    }
    m_confirming = true;
    emit changed();
    // What the user confirmed, as shown: the store moves on once the plan is confirmed.
    const QList<VoiceCommandPreviewOutcome> shown = store->scopeOutcomes();
    captureExecutionSnapshot();
    auto confirming = [](QPointer<VoiceCommandPreviewPanelModel> self, std::shared_ptr<VoiceCommandPreviewStore> store,
                          QList<VoiceCommandPreviewOutcome> shown) -> QCoro::Task<void> {
        auto asking = store->confirm();
        VoiceCommandPreviewStore::ConfirmationResult confirmed = co_await std::move(asking);
        if (!self)
            co_return;
        self->m_confirming = false;
        if (!confirmed || !self->isCurrentSession()) {
            emit self->changed();
            co_return;
        }
        // The result shows first; the flow then starts the execution into it.
        const VoiceCommandConfirmedPlan plan = *confirmed;
        QSet<QString> ids;
        for (const VoiceCommandConfirmedOutcome& outcome : plan.outcomes)
            ids.insert(outcome.outcomeID);
        self->m_resultOutcomes.clear();
        for (const VoiceCommandPreviewOutcome& outcome : shown) {
            if (ids.contains(outcome.outcomeID))
                self->m_resultOutcomes.append(outcome);
        }
        self->m_confirmed = plan;
        self->m_result = VoiceCommandPreviewHUDController::pendingResult(plan);
        self->m_phase = Phase::result;
        emit self->changed();
        if (self->m_callbacks.onConfirmed)
            self->m_callbacks.onConfirmed(plan);
    };
    QCoro::connect(confirming(self, store, shown), this, [] { });
}

void VoiceCommandPreviewPanelModel::captureExecutionSnapshot()
{
    // Only the first confirmation of a presentation is its snapshot: a run already shown keeps
    // the preview it came from.
    if (!m_execution || m_execution->store() || !m_store || !m_store->plan())
        return;
    VoiceCommandHUDExecution& execution = *m_execution;
    execution.previewPlan = m_store->plan();
    execution.scopeOutcomes = m_store->scopeOutcomes();
    execution.sourceInputs = m_store->serverPlan() ? m_store->serverPlan()->sourceInputs : m_store->retainedSourceInputs();
    execution.excludedIDs.clear();
    for (const VoiceCommandPreviewOutcome& outcome : m_store->excludedOutcomes())
        execution.excludedIDs.insert(outcome.outcomeID);
    execution.excludedAttentionItems = m_store->excludedAttentionItems();
    execution.attentionCount = m_store->displayAttentionCount();
    execution.showedScopeSummary = VoiceCommandPreviewMeasures::showsScopeSummary(*m_store, nullptr);
    execution.targetLabels = VoiceCommandPreviewMeasures::displayedTargetLabels(*m_store, nullptr, m_targetLabels);
    // The panel keeps the height it had when the user confirmed.
    execution.layout = VoiceCommandPreviewMeasures::layout(*m_store, nullptr, m_viewState, std::nullopt);
}

void VoiceCommandPreviewPanelModel::cancel()
{
    if (m_phase == Phase::result) {
        finish();
        return;
    }
    if (!isCurrentSession())
        return;
    const std::function<void()> onCancel = m_callbacks.onCancel;
    m_store->cancel();
    emit dismissRequested();
    if (onCancel)
        onCancel();
}

void VoiceCommandPreviewPanelModel::toggleOutcome(const QString& outcomeID)
{
    if (m_phase != Phase::preview || !isCurrentSession() || !m_store->canEdit())
        return;
    dismissPicker();
    // What the store left out itself comes back only once it can be created.
    if (m_store->automaticallyExcludedOutcomeIDs().contains(outcomeID)) {
        const QList<Row> listed = rows();
        if (std::none_of(listed.cbegin(), listed.cend(), [&](const Row& row) { return row.outcomeID == outcomeID && row.togglable; }))
            return;
    }
    bool excluded = false;
    for (const VoiceCommandPreviewOutcome& outcome : m_store->excludedOutcomes())
        excluded = excluded || outcome.outcomeID == outcomeID;
    const std::shared_ptr<VoiceCommandPreviewStore> store = m_store;
    auto saving = [](std::shared_ptr<VoiceCommandPreviewStore> store, QString id, bool restore) -> QCoro::Task<void> {
        if (restore) {
            auto restoring = store->restoreOutcome(id);
            co_await std::move(restoring);
        } else {
            auto removing = store->removeOutcome(VoiceCommandPreviewStore::RemovalDisposition::userExcluded, id);
            co_await std::move(removing);
        }
    };
    QCoro::connect(saving(store, outcomeID, excluded), this, [] { });
}

void VoiceCommandPreviewPanelModel::recover(const QString& outcomeID)
{
    if (m_phase != Phase::preview || !isCurrentSession() || !m_callbacks.onRecovery)
        return;
    for (const VoiceCommandPreviewOutcome& outcome : m_store->scopeOutcomes()) {
        if (outcome.outcomeID == outcomeID) {
            dismissPicker();
            m_callbacks.onRecovery(outcome);
            return;
        }
    }
}

void VoiceCommandPreviewPanelModel::togglePreference(const QString& outcomeID)
{
    if (m_phase != Phase::preview || !isCurrentSession() || !m_callbacks.onPreference)
        return;
    for (const VoiceCommandPreviewOutcome& outcome : m_store->scopeOutcomes()) {
        if (outcome.outcomeID != outcomeID)
            continue;
        const bool forget = m_rememberedOutcomes.contains(outcomeID);
        if (forget)
            m_rememberedOutcomes.remove(outcomeID);
        else
            m_rememberedOutcomes.insert(outcomeID);
        m_callbacks.onPreference(outcome, VoiceCommandPreferenceContext::default_, forget);
        emit changed();
        return;
    }
}

void VoiceCommandPreviewPanelModel::setPreference(const QString& outcomeID, VoiceCommandPreferenceContext context, bool forget)
{
    if (m_phase != Phase::preview || !isCurrentSession() || !m_store->canEdit() || !m_callbacks.onPreference)
        return;
    for (const VoiceCommandPreviewOutcome& outcome : m_store->scopeOutcomes()) {
        if (outcome.outcomeID != outcomeID)
            continue;
        if (context == VoiceCommandPreferenceContext::default_) {
            if (forget)
                m_rememberedOutcomes.remove(outcomeID);
            else
                m_rememberedOutcomes.insert(outcomeID);
        }
        m_callbacks.onPreference(outcome, context, forget);
        emit changed();
        return;
    }
}

void VoiceCommandPreviewPanelModel::retrySave()
{
    if (!offersRetrySave() || !isCurrentSession())
        return;
    auto saving = [](std::shared_ptr<VoiceCommandPreviewStore> store) -> QCoro::Task<void> {
        auto retrying = store->retryDraftPersistence();
        co_await std::move(retrying);
    };
    QCoro::connect(saving(m_store), this, [] { });
}

std::optional<VoiceCommandPreviewOutcome> VoiceCommandPreviewPanelModel::editableOutcome(const QString& outcomeID) const
{
    // The row's own test (`Row::editable`) without making every row: the editors ask it often.
    if (m_phase != Phase::preview || !isCurrentSession() || !m_store->canEdit() || m_confirming || m_store->isCorrectingRequest())
        return std::nullopt;
    const bool userRemoved = !m_store->automaticallyExcludedOutcomeIDs().contains(outcomeID)
        && std::any_of(m_store->localMutations().cbegin(), m_store->localMutations().cend(), [&](const VoiceCommandPreviewMutation& mutation) {
               return mutation.operation == VoiceCommandPreviewOperation::removeOutcome && mutation.outcomeID == outcomeID;
           });
    if (userRemoved)
        return std::nullopt;
    for (const VoiceCommandPreviewOutcome& outcome : m_store->scopeOutcomes()) {
        if (outcome.outcomeID == outcomeID)
            return outcome;
    }
    return std::nullopt;
}

VoiceCommandPreviewPanelModel::Editing VoiceCommandPreviewPanelModel::editing(const QString& outcomeID) const
{
    const std::optional<VoiceCommandPreviewOutcome> outcome = editableOutcome(outcomeID);
    if (!outcome)
        return {};
    return { appChoicesOf(*outcome), targetChoicesOf(*outcome), outcome->temporalClarification.has_value(),
        dayChoicesOf(*outcome) };
}

QTimeZone VoiceCommandPreviewPanelModel::editorZone(const VoiceCommandPreviewOutcome& outcome) const
{
    // An event's own zone, else the zone the request was made in, else this computer's.
    if (outcome.kind == VoiceCommandOutcomeKind::calendarEvent) {
        const QTimeZone own(heldText(outcome, QStringLiteral("timezone")).trimmed().toUtf8());
        if (own.isValid())
            return own;
    }
    if (const auto& context = m_store->formattingContext()) {
        const QTimeZone spoken(context->timeZoneIdentifier.toUtf8());
        if (spoken.isValid())
            return spoken;
    }
    return QTimeZone::systemTimeZone();
}

QList<VoiceCommandPreviewPanelModel::FieldEditor> VoiceCommandPreviewPanelModel::fieldEditors(const QString& outcomeID) const
{
    const std::optional<VoiceCommandPreviewOutcome> outcome = editableOutcome(outcomeID);
    return outcome ? fieldEditorsOf(*outcome) : QList<FieldEditor> {};
}

QList<VoiceCommandPreviewPanelModel::FieldEditor> VoiceCommandPreviewPanelModel::fieldEditorsOf(const VoiceCommandPreviewOutcome& outcome) const
{
    QList<FieldEditor> editors;
    const QTimeZone zone = editorZone(outcome);
    for (const field_editing::EditableField& field : field_editing::editableFields(outcome.kind)) {
        FieldEditor editor;
        editor.name = field.name;
        const std::optional<Key> label = Copy::key(field.name);
        editor.label = label ? Copy::text(*label, m_language) : field.name;
        editor.kind = field.kind;
        editor.text = heldText(outcome, field.name);
        if (field.kind == EditorKind::instant) {
            editor.timeZone = QString::fromUtf8(zone.id());
            if (const std::optional<QDateTime> at = field_editing::wallTime(editor.text, zone)) {
                editor.date = at->date();
                editor.time = at->time();
            }
        }
        editors.append(editor);
    }
    return editors;
}

QList<VoiceCommandPreviewPanelModel::TextField> VoiceCommandPreviewPanelModel::editableFields(const QString& outcomeID) const
{
    QList<TextField> fields;
    for (const FieldEditor& editor : fieldEditors(outcomeID)) {
        if (editor.kind == EditorKind::text)
            fields.append({ editor.name, editor.label, editor.text });
    }
    return fields;
}

QString VoiceCommandPreviewPanelModel::refusal(const QString& outcomeID, const QString& field) const
{
    return m_refusals.value({ outcomeID, field });
}

void VoiceCommandPreviewPanelModel::refuse(const QString& outcomeID, const QString& field, field_editing::Refusal refusal)
{
    m_refusals.insert({ outcomeID, field }, field_editing::refusalText(refusal, m_language));
    emit changed();
}

void VoiceCommandPreviewPanelModel::accepted(const QString& outcomeID, const QString& field)
{
    if (m_refusals.remove({ outcomeID, field }) > 0)
        emit changed();
}

bool VoiceCommandPreviewPanelModel::sendField(const QString& outcomeID, const QString& field, EditorKind kind,
    const std::function<std::optional<VoiceCommandFieldValue>(const FieldEditor&)>& value, field_editing::Refusal refusal)
{
    const std::optional<VoiceCommandPreviewOutcome> outcome = editableOutcome(outcomeID);
    if (!outcome)
        return false;
    const QList<FieldEditor> editors = fieldEditorsOf(*outcome);
    const auto editor = std::find_if(editors.cbegin(), editors.cend(),
        [&](const FieldEditor& each) { return each.name == field && each.kind == kind; });
    if (editor == editors.cend())
        return false;
    const std::optional<VoiceCommandFieldValue> edited = value(*editor);
    if (!edited) {
        refuse(outcomeID, field, refusal);
        return false;
    }
    // The same value again is no edit; nor are the words a text editor shows (an empty one too).
    const auto* words = std::get_if<VoiceCommandFieldValue::Text>(&edited->value);
    if (heldValue(*outcome, field) == *edited || (kind == EditorKind::text && words && words->value == editor->text)) {
        accepted(outcomeID, field);
        return true;
    }
    if (!VoiceCommandPreviewReducer::valid(*edited, field, outcome->kind)) {
        refuse(outcomeID, field, refusal);
        return false;
    }
    if (!m_store->acceptFieldEdit(outcomeID, field, *edited)) {
        refuse(outcomeID, field, field_editing::Refusal::notEditable);
        return false;
    }
    accepted(outcomeID, field);
    return true;
}

bool VoiceCommandPreviewPanelModel::editField(const QString& outcomeID, const QString& field, const QString& value)
{
    return sendField(outcomeID, field, EditorKind::text,
        [&](const FieldEditor&) { return VoiceCommandFieldValue { VoiceCommandFieldValue::Text { value } }; },
        field_editing::Refusal::textTooLong);
}

QCoro::Task<bool> VoiceCommandPreviewPanelModel::commitField(QString outcomeID, QString field, VoiceCommandFieldValue value)
{
    // The refusal named is the one a field of this case gives; the row itself shows none, its
    // text simply stays to be put right.
    field_editing::Refusal refusal = field_editing::Refusal::textTooLong;
    if (std::holds_alternative<VoiceCommandFieldValue::TextList>(value.value))
        refusal = field == QLatin1String("tags") ? field_editing::Refusal::listTooLong : field_editing::Refusal::recipientsTooLong;
    else if (std::holds_alternative<VoiceCommandFieldValue::Instant>(value.value))
        refusal = field_editing::Refusal::instantInvalid;
    else if (std::holds_alternative<VoiceCommandFieldValue::Priority>(value.value))
        refusal = field_editing::Refusal::priorityInvalid;
    const std::optional<VoiceCommandPreviewOutcome> outcome = editableOutcome(outcomeID);
    if (!outcome || !VoiceCommandOutcomeCard::orderedNames(outcome->kind).contains(field))
        co_return false;
    // The same value again is no edit.
    if (heldValue(*outcome, field) == value) {
        accepted(outcomeID, field);
        co_return true;
    }
    if (!VoiceCommandPreviewReducer::valid(value, field, outcome->kind)) {
        refuse(outcomeID, field, refusal);
        co_return false;
    }
    if (!m_store->acceptFieldEdit(outcomeID, field, value)) {
        refuse(outcomeID, field, field_editing::Refusal::notEditable);
        co_return false;
    }
    accepted(outcomeID, field);
    co_return true;
}

bool VoiceCommandPreviewPanelModel::editList(const QString& outcomeID, const QString& field, const QString& typed)
{
    const bool addresses = field != QLatin1String("tags");
    return sendField(outcomeID, field, EditorKind::list,
        [&](const FieldEditor&) { return VoiceCommandFieldValue { VoiceCommandFieldValue::TextList { field_editing::listEntries(typed) } }; },
        addresses ? field_editing::Refusal::recipientsTooLong : field_editing::Refusal::listTooLong);
}

bool VoiceCommandPreviewPanelModel::editPriority(const QString& outcomeID, const QString& priority)
{
    return sendField(outcomeID, QStringLiteral("priority"), EditorKind::priority,
        [&](const FieldEditor&) { return VoiceCommandFieldValue { VoiceCommandFieldValue::Priority { priority } }; },
        field_editing::Refusal::priorityInvalid);
}

bool VoiceCommandPreviewPanelModel::editInstant(const QString& outcomeID, const QString& field, const QDate& date, const QTime& time)
{
    return sendField(outcomeID, field, EditorKind::instant,
        [&](const FieldEditor& editor) -> std::optional<VoiceCommandFieldValue> {
            const std::optional<QString> instant = field_editing::instantText(date, time, QTimeZone(editor.timeZone.toUtf8()));
            if (!instant)
                return std::nullopt;
            return VoiceCommandFieldValue { VoiceCommandFieldValue::Instant { *instant } };
        },
        field_editing::Refusal::instantInvalid);
}

void VoiceCommandPreviewPanelModel::follow(QCoro::Task<VoiceCommandPreviewStore::DraftPersistenceResult> edit, QString outcomeID,
    QString field, field_editing::Refusal refusal)
{
    QPointer<VoiceCommandPreviewPanelModel> self(this);
    auto following = [](QPointer<VoiceCommandPreviewPanelModel> self, QCoro::Task<VoiceCommandPreviewStore::DraftPersistenceResult> edit,
                         QString outcomeID, QString field, field_editing::Refusal refusal) -> QCoro::Task<void> {
        const VoiceCommandPreviewStore::DraftPersistenceResult result = co_await std::move(edit);
        if (!self)
            co_return;
        using Failure = VoiceCommandPreviewStore::DraftPersistenceFailure;
        // A refusal of the edit itself; a failed save of a taken edit is the status line's.
        if (!result && result.error().kind == Failure::Kind::session
            && (result.error().sessionError == VoiceCommandPreviewUIError::mutationFailed
                || result.error().sessionError == VoiceCommandPreviewUIError::noPlan))
            self->refuse(outcomeID, field, refusal);
        else
            self->accepted(outcomeID, field);
    };
    QCoro::connect(following(self, std::move(edit), std::move(outcomeID), std::move(field), refusal), this, [] { });
}

void VoiceCommandPreviewPanelModel::sortChoices(QList<DestinationChoice>& choices)
{
    // By name: the plan lists the chosen one first, and a picker must not reorder under the user.
    std::stable_sort(choices.begin(), choices.end(), [](const DestinationChoice& a, const DestinationChoice& b) {
        const int named = a.label.localeAwareCompare(b.label);
        return named != 0 ? named < 0 : a.id < b.id;
    });
}

bool VoiceCommandPreviewPanelModel::isTimeOpen(const QString& outcomeID) const
{
    const std::optional<VoiceCommandPreviewOutcome> outcome = editableOutcome(outcomeID);
    return outcome && outcome->temporalClarification;
}

QList<VoiceCommandPreviewPanelModel::DayChoice> VoiceCommandPreviewPanelModel::dayChoices(const QString& outcomeID) const
{
    const std::optional<VoiceCommandPreviewOutcome> outcome = editableOutcome(outcomeID);
    return outcome ? dayChoicesOf(*outcome) : QList<DayChoice> {};
}

QList<VoiceCommandPreviewPanelModel::DayChoice> VoiceCommandPreviewPanelModel::dayChoicesOf(const VoiceCommandPreviewOutcome& outcome) const
{
    if (!outcome.temporalClarification)
        return {};
    QList<DayChoice> choices;
    for (const QString& day : outcome.temporalClarification->dateChoices) {
        // Only days the time can be placed on are offered.
        if (outcome.temporalClarification->fields(day))
            choices.append({ day, field_editing::dayText(day, m_language) });
    }
    return choices;
}

bool VoiceCommandPreviewPanelModel::pickDay(const QString& outcomeID, const QString& day)
{
    const std::optional<VoiceCommandPreviewOutcome> outcome = editableOutcome(outcomeID);
    if (!outcome || !outcome->temporalClarification)
        return false;
    const QString field = QStringLiteral("date");
    if (!outcome->temporalClarification->fields(day)) {
        refuse(outcomeID, field, field_editing::Refusal::dayInvalid);
        return false;
    }
    accepted(outcomeID, field);
    follow(m_store->commitDate(outcomeID, day), outcomeID, field, field_editing::Refusal::dayInvalid);
    return true;
}

QList<VoiceCommandPreviewPanelModel::DestinationChoice> VoiceCommandPreviewPanelModel::appChoices(const QString& outcomeID) const
{
    const std::optional<VoiceCommandPreviewOutcome> outcome = editableOutcome(outcomeID);
    return outcome ? appChoicesOf(*outcome) : QList<DestinationChoice> {};
}

QList<VoiceCommandPreviewPanelModel::DestinationChoice> VoiceCommandPreviewPanelModel::appChoicesOf(const VoiceCommandPreviewOutcome& outcome) const
{
    QList<DestinationChoice> choices;
    for (const VoiceCommandAppCandidate& candidate : candidatesOf(outcome)) {
        const QString key = appKey(candidate);
        if (std::any_of(choices.cbegin(), choices.cend(), [&](const DestinationChoice& choice) { return choice.id == key; }))
            continue;
        choices.append({ key, appName(candidate), outcome.selectedApp && appKey(*outcome.selectedApp) == key });
    }
    // Two connections of one app under one name: the connection tells them apart, by the
    // user's own name of it where there is one.
    const QList<DestinationChoice> named = choices;
    for (DestinationChoice& choice : choices) {
        const auto sameName = std::count_if(named.cbegin(), named.cend(), [&](const DestinationChoice& other) { return other.label == choice.label; });
        const QString instance = choice.id.section(QLatin1Char('\n'), 1, 1);
        if (sameName < 2 || instance.isEmpty())
            continue;
        const std::optional<QString> own = m_store ? m_store->localAppDisplayName(instance) : std::nullopt;
        choice.label += QStringLiteral(" · ") + (own && !own->trimmed().isEmpty() ? own->trimmed() : instance);
    }
    const bool offered = choices.size() > 1 || (!outcome.selectedApp && !choices.isEmpty());
    sortChoices(choices);
    return offered ? choices : QList<DestinationChoice> {};
}

QList<VoiceCommandPreviewPanelModel::DestinationChoice> VoiceCommandPreviewPanelModel::targetChoices(const QString& outcomeID) const
{
    const std::optional<VoiceCommandPreviewOutcome> outcome = editableOutcome(outcomeID);
    return outcome ? targetChoicesOf(*outcome) : QList<DestinationChoice> {};
}

QList<VoiceCommandPreviewPanelModel::DestinationChoice> VoiceCommandPreviewPanelModel::targetChoicesOf(const VoiceCommandPreviewOutcome& outcome) const
{
    if (!outcome.selectedApp)
        return {};
    const VoiceCommandAppCandidate& selected = *outcome.selectedApp;
    QList<DestinationChoice> choices;
    for (const VoiceCommandAppCandidate& candidate : candidatesOf(outcome)) {
        if (!candidate.targetToken || !samePlaceOwner(candidate, selected))
            continue;
        const QString token = *candidate.targetToken;
        if (std::any_of(choices.cbegin(), choices.cend(), [&](const DestinationChoice& choice) { return choice.id == token; }))
            continue;
        const QString label = m_targetLabels.value(token);
        choices.append({ token, label.trimmed().isEmpty() ? token : label, selected.targetToken == token });
    }
    sortChoices(choices);
    return choices.size() > 1 ? choices : QList<DestinationChoice> {};
}

VoiceCommandPreviewPanelModel::ChoicePick VoiceCommandPreviewPanelModel::pickChoice(
    const QList<DestinationChoice>& choices, const QString& outcomeID, const QString& choiceID, const QString& field)
{
    const auto chosen = std::find_if(choices.cbegin(), choices.cend(), [&](const DestinationChoice& choice) { return choice.id == choiceID; });
    if (chosen == choices.cend()) {
        if (editableOutcome(outcomeID))
            refuse(outcomeID, field, field_editing::Refusal::destinationInvalid);
        return ChoicePick::refused;
    }
    if (chosen->selected) {
        accepted(outcomeID, field);
        return ChoicePick::unchanged;
    }
    return ChoicePick::changed;
}

bool VoiceCommandPreviewPanelModel::chooseApp(const QString& outcomeID, const QString& choiceID)
{
    const QString field = QStringLiteral("app");
    switch (pickChoice(appChoices(outcomeID), outcomeID, choiceID, field)) {
    case ChoicePick::refused: return false;
    case ChoicePick::unchanged: return true;
    case ChoicePick::changed: break;
    }
    const std::optional<VoiceCommandPreviewOutcome> outcome = editableOutcome(outcomeID);
    // The app's first listed place; the place picker then offers its others.
    for (const VoiceCommandAppCandidate& candidate : candidatesOf(*outcome)) {
        if (appKey(candidate) == choiceID) {
            accepted(outcomeID, field);
            follow(m_store->selectApp(outcomeID, candidate), outcomeID, field, field_editing::Refusal::destinationInvalid);
            return true;
        }
    }
    return false;
}

bool VoiceCommandPreviewPanelModel::chooseTarget(const QString& outcomeID, const QString& choiceID)
{
    const QString field = QStringLiteral("target");
    switch (pickChoice(targetChoices(outcomeID), outcomeID, choiceID, field)) {
    case ChoicePick::refused: return false;
    case ChoicePick::unchanged: return true;
    case ChoicePick::changed: break;
    }
    const std::optional<VoiceCommandPreviewOutcome> outcome = editableOutcome(outcomeID);
    for (const VoiceCommandAppCandidate& candidate : candidatesOf(*outcome)) {
        if (candidate.targetToken == choiceID && samePlaceOwner(candidate, *outcome->selectedApp)) {
            accepted(outcomeID, field);
            follow(m_store->selectTarget(outcomeID, candidate, choiceID), outcomeID, field, field_editing::Refusal::destinationInvalid);
            return true;
        }
    }
    return false;
}

QString VoiceCommandPreviewPanelModel::correctionText(const QString& outcomeID) const
{
    if (m_phase != Phase::preview || !isCurrentSession())
        return QString();
    for (const Row& row : rows()) {
        if (row.outcomeID != outcomeID || !row.correctable)
            continue;
        const auto scope = m_store->requestCorrectionScope(outcomeID, std::nullopt);
        return scope ? scope->text : QString();
    }
    return QString();
}

void VoiceCommandPreviewPanelModel::correctRequest(const QString& outcomeID, const QString& text)
{
    if (text.trimmed().isEmpty() || correctionText(outcomeID).isEmpty())
        return;
    auto scope = m_store->requestCorrectionScope(outcomeID, std::nullopt);
    if (scope)
        sendCorrection(std::move(scope).value(), text);
}

bool VoiceCommandPreviewPanelModel::isCorrectingRequest() const { return m_store && m_store->isCorrectingRequest(); }

QString VoiceCommandPreviewPanelModel::editTitle() const { return Copy::text(Key::edit, m_language); }

QString VoiceCommandPreviewPanelModel::editRequestTitle() const { return Copy::text(Key::editRequest, m_language); }

QString VoiceCommandPreviewPanelModel::updatePreviewTitle() const { return Copy::text(Key::updatePreview, m_language); }

void VoiceCommandPreviewPanelModel::setExecution(VoiceCommandHUDExecution* execution)
{
    if (m_execution)
        disconnect(m_execution, nullptr, this, nullptr);
    m_execution = execution;
    if (execution)
        connect(execution, &VoiceCommandHUDExecution::changed, this, &VoiceCommandPreviewPanelModel::changed);
}

void VoiceCommandPreviewPanelModel::adoptConfirmedPlan(const VoiceCommandConfirmedPlan& plan)
{
    if (m_retired || m_confirmed)
        return;
    m_confirmed = plan;
    m_result = VoiceCommandPreviewHUDController::pendingResult(plan);
    m_phase = Phase::result;
}

bool VoiceCommandPreviewPanelModel::showResult(const VoiceCommandConfirmedPlan& plan, const VoiceCommandEffectResult& result,
    VoiceCommandPreviewHUDController::ResultContent content, VoiceCommandPreviewHUDController::ResultHandlers handlers,
    std::shared_ptr<VoiceCommandEffectResultStore> resultStore)
{
    if (m_retired || !m_confirmed || m_confirmed->runID != plan.runID || !VoiceCommandEffectResultPresentation::belongsTo(result, plan))
        return false;
    m_confirmed = plan;
    m_content = std::move(content);
    m_handlers = std::move(handlers);
    if (!m_content.canonicalOutcomes.isEmpty())
        m_resultOutcomes = m_content.canonicalOutcomes;
    m_phase = Phase::result;
    if (resultStore && resultStore != m_resultStore) {
        if (m_resultStore)
            disconnect(m_resultStore.get(), nullptr, this, nullptr);
        m_resultStore = std::move(resultStore);
        connect(m_resultStore.get(), &VoiceCommandEffectResultStore::changed, this, [this] {
            m_result = m_resultStore->result();
            emit changed();
        });
    }
    if (m_resultStore)
        m_resultStore->apply(result);
    m_result = m_resultStore ? m_resultStore->result() : result;
    emit changed();
    return true;
}

void VoiceCommandPreviewPanelModel::setResultHandlers(VoiceCommandPreviewHUDController::ResultHandlers handlers)
{
    if (m_retired)
        return;
    m_handlers = std::move(handlers);
    emit changed();
}

void VoiceCommandPreviewPanelModel::applyResult(const VoiceCommandEffectResult& result)
{
    if (m_retired || !m_confirmed || !VoiceCommandEffectResultPresentation::belongsTo(result, *m_confirmed))
        return;
    if (m_resultStore) {
        // The store keeps only what moves forward; the rows follow its change.
        m_resultStore->apply(result);
        return;
    }
    m_result = result;
    emit changed();
}

void VoiceCommandPreviewPanelModel::runReceiptAction(
    const QString& outcomeID, std::function<QCoro::Task<VoiceCommandEffectReceipt>()> action, bool check)
{
    if (m_phase != Phase::result || m_retired || m_busyOutcomes.contains(outcomeID) || !action)
        return;
    m_busyOutcomes.insert(outcomeID);
    emit changed();
    QPointer<VoiceCommandPreviewPanelModel> self(this);
    auto acting = [](QPointer<VoiceCommandPreviewPanelModel> self, QCoro::Task<VoiceCommandEffectReceipt> action,
                      QString id, bool check) -> QCoro::Task<void> {
        const VoiceCommandEffectReceipt answered = co_await std::move(action);
        if (!self)
            co_return;
        self->m_busyOutcomes.remove(id);
        if (check && answered.state == VoiceCommandEffectState::outcomeUnknown)
            self->m_checkedOutcomes.insert(id);
        if (self->m_result && !self->m_retired) {
            VoiceCommandEffectResult updated = *self->m_result;
            for (VoiceCommandEffectReceipt& receipt : updated.receipts) {
                if (receipt.outcomeID == id)
                    receipt = answered;
            }
            updated.aggregateState = voiceCommandAggregateEffectState(updated.receipts);
            if (self->m_resultStore)
                self->m_resultStore->apply(updated);
            else
                self->m_result = updated;
        }
        emit self->changed();
    };
    QCoro::connect(acting(self, action(), outcomeID, check), this, [] { });
}

QList<VoiceCommandPreviewOutcome> VoiceCommandPreviewPanelModel::resultListOutcomes() const
{
    // The run's outcomes in the order the preview showed them, with the ones left out at
    // confirmation at their places; without the preview's snapshot, the run's alone.
    if (!m_execution || m_execution->excludedIDs.isEmpty())
        return m_resultOutcomes;
    QList<VoiceCommandPreviewOutcome> listed;
    for (const VoiceCommandPreviewOutcome& outcome : m_execution->scopeOutcomes) {
        if (m_execution->excludedIDs.contains(outcome.outcomeID)) {
            listed.append(outcome);
            continue;
        }
        const auto run = std::find_if(m_resultOutcomes.cbegin(), m_resultOutcomes.cend(),
            [&](const VoiceCommandPreviewOutcome& shown) { return shown.outcomeID == outcome.outcomeID; });
        if (run != m_resultOutcomes.cend())
            listed.append(*run);
    }
    // Anything of the run the snapshot does not hold still shows.
    for (const VoiceCommandPreviewOutcome& outcome : m_resultOutcomes) {
        if (std::none_of(listed.cbegin(), listed.cend(), [&](const VoiceCommandPreviewOutcome& each) { return each.outcomeID == outcome.outcomeID; }))
            listed.append(outcome);
    }
    return listed;
}

VoiceCommandEffectReceiptRows::StoreState VoiceCommandPreviewPanelModel::receiptStoreState() const
{
    VoiceCommandEffectReceiptRows::StoreState state;
    if (m_result)
        state.receipts = m_result->receipts;
    if (m_resultStore) {
        state.isPerformingAction = m_resultStore->isPerformingAction();
        state.checkingOutcomeID = m_resultStore->checkingOutcomeID();
        state.retryUnavailable = m_resultStore->retryUnavailableReason().has_value();
        state.reconciliationMayContinue = m_resultStore->reconciliationMayContinue();
    }
    state.answerOffered = static_cast<bool>(m_handlers.onAnswer);
    state.checkedOutcomeIDs = m_checkedOutcomes;
    // A retry or check run through the flow's handlers: the unknown one is being checked.
    for (const QString& busy : m_busyOutcomes) {
        state.isPerformingAction = true;
        if (!state.checkingOutcomeID)
            state.checkingOutcomeID = busy;
    }
    return state;
}

void VoiceCommandPreviewPanelModel::retryOutcome(const QString& outcomeID)
{
    // Called through the handler the model holds: a coroutine handler's own captures live there.
    if (m_handlers.onRetry)
        runReceiptAction(outcomeID, [this, outcomeID] { return m_handlers.onRetry(outcomeID); }, false);
}

VoiceCommandMailOpenAction* VoiceCommandPreviewPanelModel::mailOpenAction() { return m_mailOpen; }

bool VoiceCommandPreviewPanelModel::showsMailFooter() const
{
    return m_phase == Phase::result && m_result && m_confirmed
        && VoiceCommandEffectResultPresentation::usesMailFooter(m_result->receipts, *m_confirmed);
}

void VoiceCommandPreviewPanelModel::openMailFromFooter()
{
    if (!showsMailFooter())
        return;
    for (const VoiceCommandEffectReceipt& receipt : m_result->receipts) {
        if (VoiceCommandEffectResultPresentation::isMailDraftReceipt(receipt, *m_confirmed)) {
            openMail(receipt.outcomeID);
            return;
        }
    }
}

void VoiceCommandPreviewPanelModel::openMail(const QString& outcomeID)
{
    if (m_phase != Phase::result || m_retired)
        return;
    const QList<VoiceCommandPreviewOutcome> listed = resultListOutcomes();
    const auto outcome = std::find_if(listed.cbegin(), listed.cend(), [&](const VoiceCommandPreviewOutcome& each) {
        return each.outcomeID == outcomeID;
    });
    if (outcome == listed.cend() || outcome->kind != VoiceCommandOutcomeKind::draft)
        return;
    // The draft as it was written: the confirmed outcome's subject and body (its card's when
    // the plan confirmed holds no such outcome). A draft is written without addresses.
    const VoiceCommandConfirmedOutcome* written = nullptr;
    if (m_confirmed) {
        for (const VoiceCommandConfirmedOutcome& each : m_confirmed->outcomes)
            if (each.outcomeID == outcomeID)
                written = &each;
    }
    const auto textOf = [&](const char* name) {
        const QString key = QString::fromLatin1(name);
        if (written) {
            const auto field = written->projectedFields.constFind(key);
            const auto* text = field == written->projectedFields.constEnd() ? nullptr : std::get_if<VoiceCommandFieldValue::Text>(&field->value);
            return text ? text->value : QString();
        }
        const auto field = outcome->canonicalFields.constFind(key);
        if (field == outcome->canonicalFields.constEnd())
            return QString();
        const auto* text = std::get_if<VoiceCommandFieldValue::Text>(&field->value.value);
        return text ? text->value : QString();
    };
    // Looked up as the writer saved it: cleaned the one way every store's text is.
    MailDraftMessage draft;
    draft.subject = PlainStoredText::storedTitle(textOf("subject"));
    draft.body = PlainStoredText::storedBody(textOf("body"));
    if (!m_mailOpen) {
        // The saved draft itself opens in the desktop's mail program (its application for mail
        // messages); there is no mailbox to show after it, so nothing navigates.
        m_mailOpen = new VoiceCommandMailOpenAction(
            [model = QPointer<VoiceCommandPreviewPanelModel>(this)]() -> QCoro::Task<bool> {
                // The frame's own copy: the lambda's capture is not the coroutine's to keep past
                // its first suspension.
                const QPointer<VoiceCommandPreviewPanelModel> self = model;
                if (!self)
                    co_return false;
                const std::shared_ptr<UrlOpener> opener = self->m_urlOpener ? self->m_urlOpener : UrlOpener::system();
                QCoro::Task<MailDraftOpening> opening = openSavedMailDraft(self->m_mailDraft, opener);
                const MailDraftOpening opened = co_await std::move(opening);
                if (!self)
                    co_return opened == MailDraftOpening::opened;
                // Said where the person pressed, not only in the log.
                if (self->m_mailOpen && opened == MailDraftOpening::noMailApplication)
                    self->m_mailOpen->setFailureReason(Copy::text(Key::openMailNoApplication, self->m_language));
                else if (self->m_mailOpen && opened == MailDraftOpening::noSavedDraft)
                    self->m_mailOpen->setFailureReason(Copy::text(Key::openMailNoSavedDraft, self->m_language));
                co_return opened == MailDraftOpening::opened;
            },
            {}, this);
        connect(m_mailOpen, &VoiceCommandMailOpenAction::changed, this, &VoiceCommandPreviewPanelModel::changed);
    }
    // One open at a time: the draft of one already running stays its own.
    if (m_mailOpen->isOpening())
        return;
    m_mailDraft = draft;
    QCoro::connect(m_mailOpen->open(), this, [this](bool opened) {
        if (opened && showsMailFooter())
            finish();
    });
}

void VoiceCommandPreviewPanelModel::dismissMailFailure()
{
    if (m_mailOpen)
        m_mailOpen->clearFailure();
}

VoiceCommandPreviewPanelModel::RetainedCard VoiceCommandPreviewPanelModel::retainedCard(const VoiceCommandPreviewOutcome& outcome) const
{
    return RetainedCard { outcomeTitle(outcome), Copy::outcomeType(outcome.kind, m_language),
        VoiceCommandOutcomeCard::kindSymbol(outcome.kind), destination(outcome) };
}

QList<VoiceCommandPreviewOutcome> VoiceCommandPreviewPanelModel::retainedOutcomes() const
{
    return m_content.canonicalOutcomes.isEmpty() ? m_content.notCreatedOutcomes : m_content.canonicalOutcomes;
}

void VoiceCommandPreviewPanelModel::checkOutcome(const QString& outcomeID)
{
    if (m_handlers.onReconcile)
        runReceiptAction(outcomeID, [this, outcomeID] { return m_handlers.onReconcile(outcomeID); }, true);
}

void VoiceCommandPreviewPanelModel::answerOutcome(const QString& outcomeID, bool created)
{
    const std::optional<VoiceCommandEffectReceipt> found = receipt(outcomeID);
    if (!found || found->state != VoiceCommandEffectState::outcomeUnknown)
        return;
    if (m_handlers.onAnswer)
        runReceiptAction(outcomeID, [this, outcomeID, created] { return m_handlers.onAnswer(outcomeID, created); }, false);
}

void VoiceCommandPreviewPanelModel::finish()
{
    if (m_phase != Phase::result || m_retired)
        return;
    QPointer<VoiceCommandPreviewPanelModel> self(this);
    emit dismissRequested();
    // Last, and once: a finished run gives up its execution generation only here. The
    // controller that closed the panel may have called it already.
    if (!self)
        return;
    if (const std::function<void()> onStop = takeStopHandler())
        onStop();
}

} // namespace venkal

#include "moc_voice_command_preview_panel_model.cpp"
