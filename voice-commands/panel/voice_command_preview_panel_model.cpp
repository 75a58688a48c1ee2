#include "voice-commands/panel/voice_command_preview_panel_model.h"

#include "voice-commands/flow/voice_command_preview_flow_texts.h"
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

// The title of an outcome is the first text among these fields it carries.
constexpr const char* kTitleFields[] = { "title", "subject", "item", "body" };

std::optional<QString> textField(const QMap<QString, VoiceCommandCanonicalField>& fields, const QString& name)
{
    const auto found = fields.constFind(name);
    if (found == fields.constEnd())
        return std::nullopt;
    if (const auto* text = std::get_if<VoiceCommandFieldValue::Text>(&found->value.value); text && !text->value.trimmed().isEmpty())
        return text->value;
    return std::nullopt;
}

std::optional<QString> projectedText(const QMap<QString, VoiceCommandFieldValue>& fields, const QString& name)
{
    const auto found = fields.constFind(name);
    if (found == fields.constEnd())
        return std::nullopt;
    if (const auto* text = std::get_if<VoiceCommandFieldValue::Text>(&found->value); text && !text->value.trimmed().isEmpty())
        return text->value;
    return std::nullopt;
}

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

Key receiptKey(const VoiceCommandEffectReceipt& receipt)
{
    switch (receipt.state) {
    case VoiceCommandEffectState::prepared:
        return Key::waiting;
    case VoiceCommandEffectState::dispatching:
        return Key::creating;
    case VoiceCommandEffectState::created:
        return Key::created;
    case VoiceCommandEffectState::accepted:
        return Key::completed;
    case VoiceCommandEffectState::failedBeforeWrite:
        return Key::failedBeforeWrite;
    case VoiceCommandEffectState::failed:
        return Key::creationFailed;
    case VoiceCommandEffectState::outcomeUnknown:
        return Key::outcomeUnknown;
    case VoiceCommandEffectState::cancelled:
        return receipt.evidenceKind == QLatin1String("confirmation_expired") ? Key::confirmationExpired : Key::cancelled;
    }
    return Key::waiting;
}

bool isRunning(const VoiceCommandEffectResult& result)
{
    for (const VoiceCommandEffectReceipt& receipt : result.receipts) {
        if (receipt.state == VoiceCommandEffectState::prepared || receipt.state == VoiceCommandEffectState::dispatching)
            return true;
    }
    return false;
}

// The text fields the panel lets the user rewrite, by kind; times, lists and priorities have
// editors of their own.
QList<Key> textFieldKeys(VoiceCommandOutcomeKind kind)
{
    switch (kind) {
    case VoiceCommandOutcomeKind::note:
        return { Key::title, Key::body };
    case VoiceCommandOutcomeKind::calendarEvent:
        return { Key::subject, Key::location, Key::notes };
    case VoiceCommandOutcomeKind::reminder:
    case VoiceCommandOutcomeKind::task:
        return { Key::item, Key::notes };
    case VoiceCommandOutcomeKind::draft:
        break;
    }
    return { Key::subject, Key::body };
}

// The field's text as the outcome holds it now: the reviewed value, else the projected one.
QString currentText(const VoiceCommandPreviewOutcome& outcome, const QString& name)
{
    if (const auto found = outcome.canonicalFields.constFind(name); found != outcome.canonicalFields.constEnd()) {
        if (const auto* text = std::get_if<VoiceCommandFieldValue::Text>(&found->value.value))
            return text->value;
    }
    if (const auto found = outcome.projectedFields.constFind(name); found != outcome.projectedFields.constEnd()) {
        if (const auto* text = std::get_if<VoiceCommandFieldValue::Text>(&found->value))
            return text->value;
    }
    return QString();
}

bool belongsTo(const VoiceCommandEffectResult& result, const VoiceCommandConfirmedPlan& plan)
{
    return result.runID == plan.runID && result.planID == plan.planID && result.previewVersion == plan.previewVersion;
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
    for (const char* name : kTitleFields) {
        const QString field = QString::fromLatin1(name);
        if (const std::optional<QString> text = textField(outcome.canonicalFields, field))
            return *text;
        if (const std::optional<QString> text = projectedText(outcome.projectedFields, field))
            return *text;
    }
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
    return app.displayNameKey.isEmpty() ? app.connectorID : app.displayNameKey;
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
        for (const VoiceCommandPreviewOutcome& outcome : m_resultOutcomes) {
            Row row;
            row.outcomeID = outcome.outcomeID;
            row.title = outcomeTitle(outcome);
            row.kindText = Copy::outcomeType(outcome.kind, m_language);
            row.destinationText = destination(outcome);
            if (const std::optional<VoiceCommandEffectReceipt> found = receipt(outcome.outcomeID)) {
                row.stateText = Copy::text(m_busyOutcomes.contains(outcome.outcomeID) ? Key::checking : receiptKey(*found), m_language);
                if (!m_busyOutcomes.contains(outcome.outcomeID)) {
                    if (found->state == VoiceCommandEffectState::outcomeUnknown && m_handlers.onReconcile)
                        row.resultAction = Key::verifyInApp;
                    else if (found->retryAllowed && m_handlers.onRetry)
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
        const bool blocked = automatic.contains(outcome.outcomeID) || !VoiceCommandPreviewReducer::isCreatable(outcome);
        row.excluded = excluded.contains(outcome.outcomeID) && !automatic.contains(outcome.outcomeID);
        row.togglable = !blocked || row.excluded;
        if (!blocked && !row.excluded && m_callbacks.onPreference && outcome.selectedApp
            && outcome.selectedApp->connectorInstanceID && outcome.selectedApp->targetToken)
            row.preferenceAction = m_rememberedOutcomes.contains(outcome.outcomeID) ? Key::clearTargetDefault : Key::saveTargetDefault;
        const bool editing = m_store->canEdit() && !m_confirming && !m_store->isCorrectingRequest();
        row.editable = editing && !row.excluded;
        row.correctable = editing && m_store->canCorrectRequests() && !outcome.sourceRefs.isEmpty();
        if (row.excluded) {
            row.stateText = Copy::text(Key::notCreating, m_language);
        } else if (blocked) {
            row.recoveryAction = recoveryKey(outcome.availability.state);
            if (outcome.availability.state == VoiceCommandCapabilityAvailability::notSupported)
                row.stateText = Copy::text(Key::noAppForKind, m_language);
            else if (outcome.validation.state == VoiceCommandValidationState::needsInput)
                row.stateText = Copy::text(Key::requiredField, m_language);
            else if (!row.recoveryAction)
                row.stateText = Copy::text(Key::notCreating, m_language);
        }
        rows.append(row);
    }
    return rows;
}

QString VoiceCommandPreviewPanelModel::readyText() const
{
    qint64 ready = 0;
    for (const Row& row : rows()) {
        if (m_phase == Phase::preview && row.togglable && !row.excluded)
            ++ready;
    }
    return m_phase == Phase::preview ? Copy::text(Key::readyCount, m_language, ready) : QString();
}

QString VoiceCommandPreviewPanelModel::attentionText() const
{
    if (m_phase != Phase::preview || !m_store)
        return QString();
    const qsizetype count = m_store->displayAttentionCount();
    return count > 0 ? Copy::text(Key::pendingCount, m_language, count) : QString();
}

QString VoiceCommandPreviewPanelModel::confirmTitle() const
{
    if (m_phase == Phase::result)
        return Copy::text(Key::done, m_language);
    qint64 count = 0;
    if (m_store && m_store->plan()) {
        for (const VoiceCommandPreviewOutcome& outcome : m_store->plan()->outcomes) {
            if (VoiceCommandPreviewReducer::isCreatable(outcome))
                ++count;
        }
    }
    return Copy::text(Key::confirmCreate, m_language, count);
}

QString VoiceCommandPreviewPanelModel::cancelTitle() const { return Copy::text(Key::cancel, m_language); }

bool VoiceCommandPreviewPanelModel::canConfirm() const
{
    if (m_phase == Phase::result)
        return !m_result || !isRunning(*m_result);
    return !m_confirming && isCurrentSession() && m_store->canConfirm();
}

QString VoiceCommandPreviewPanelModel::statusText() const
{
    if (m_phase == Phase::result) {
        if (!m_result)
            return QString();
        if (isRunning(*m_result))
            return Copy::text(Key::creating, m_language);
        return voice_command_flow_texts::executionEnd(*m_result, m_language);
    }
    if (!m_store)
        return QString();
    switch (m_store->confirmState()) {
    case VoiceCommandPreviewStore::ConfirmState::submitting:
        return Copy::text(Key::confirming, m_language);
    case VoiceCommandPreviewStore::ConfirmState::unknown:
        return Copy::text(Key::confirmationUnknown, m_language);
    case VoiceCommandPreviewStore::ConfirmState::persistenceFailed:
        return Copy::text(Key::confirmationSaveFailed, m_language);
    case VoiceCommandPreviewStore::ConfirmState::invalidReceipt:
        return Copy::text(Key::confirmationInvalid, m_language);
    case VoiceCommandPreviewStore::ConfirmState::stale:
        return Copy::text(Key::previewStale, m_language);
    case VoiceCommandPreviewStore::ConfirmState::failed:
        return Copy::text(Key::confirmationFailed, m_language);
    case VoiceCommandPreviewStore::ConfirmState::idle:
    case VoiceCommandPreviewStore::ConfirmState::confirmed:
        break;
    }
    if (m_confirming)
        return Copy::text(Key::confirming, m_language);
    if (m_store->hasDraftPersistenceFailure())
        return Copy::text(Key::draftSaveFailed, m_language);
    if (const std::optional<VoiceCommandPreviewUIError> error = m_store->error()) {
        switch (*error) {
        case VoiceCommandPreviewUIError::noPlan:
            return Copy::text(Key::noExplicitIntent, m_language);
        case VoiceCommandPreviewUIError::mutationFailed:
        case VoiceCommandPreviewUIError::draftPersistenceFailed:
            return Copy::text(Key::draftSaveFailed, m_language);
        case VoiceCommandPreviewUIError::confirmationFailed:
        case VoiceCommandPreviewUIError::authorizationFailed:
            return Copy::text(Key::confirmationFailed, m_language);
        case VoiceCommandPreviewUIError::recoveryFailed:
            return Copy::text(Key::recoveryFailedToOpen, m_language);
        case VoiceCommandPreviewUIError::connectionRecoveryFailed:
            return Copy::text(Key::connectionRecoveryFailed, m_language);
        }
    }
    return QString();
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
    if (!canConfirm())
        return;
    m_confirming = true;
    emit changed();
    QPointer<VoiceCommandPreviewPanelModel> self(this);
    const std::shared_ptr<VoiceCommandPreviewStore> store = m_store;
    // What the user confirmed, as shown: the store moves on once the plan is confirmed.
    const QList<VoiceCommandPreviewOutcome> shown = store->scopeOutcomes();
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
    if (m_phase != Phase::preview || !isCurrentSession() || !m_store->canEdit()
        || m_store->automaticallyExcludedOutcomeIDs().contains(outcomeID))
        return;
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

QList<VoiceCommandPreviewPanelModel::TextField> VoiceCommandPreviewPanelModel::editableFields(const QString& outcomeID) const
{
    QList<TextField> fields;
    for (const Row& row : rows()) {
        if (row.outcomeID != outcomeID || !row.editable || m_phase != Phase::preview || !isCurrentSession())
            continue;
        for (const VoiceCommandPreviewOutcome& outcome : m_store->scopeOutcomes()) {
            if (outcome.outcomeID != outcomeID)
                continue;
            for (const Key key : textFieldKeys(outcome.kind)) {
                const QString name = Copy::rawValue(key);
                fields.append({ name, Copy::text(key, m_language), currentText(outcome, name) });
            }
        }
    }
    return fields;
}

bool VoiceCommandPreviewPanelModel::editField(const QString& outcomeID, const QString& field, const QString& value)
{
    const QList<TextField> fields = editableFields(outcomeID);
    const auto found = std::find_if(fields.cbegin(), fields.cend(), [&](const TextField& each) { return each.name == field; });
    if (found == fields.cend())
        return false;
    if (found->value == value)
        return true;
    for (const VoiceCommandPreviewOutcome& outcome : m_store->scopeOutcomes()) {
        if (outcome.outcomeID != outcomeID)
            continue;
        const VoiceCommandFieldValue edited { VoiceCommandFieldValue::Text { value } };
        if (!VoiceCommandPreviewReducer::valid(edited, field, outcome.kind))
            return false;
        return m_store->acceptFieldEdit(outcomeID, field, edited).hasValue();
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
    if (!scope)
        return;
    auto correcting = [](std::shared_ptr<VoiceCommandPreviewStore> store, VoiceCommandRequestCorrectionScope scope,
                          QString text) -> QCoro::Task<void> {
        auto sending = store->correctRequest(std::move(scope), std::move(text));
        co_await std::move(sending);
    };
    QCoro::connect(correcting(m_store, std::move(scope).value(), text), this, [] { });
}

bool VoiceCommandPreviewPanelModel::isCorrectingRequest() const { return m_store && m_store->isCorrectingRequest(); }

QString VoiceCommandPreviewPanelModel::editTitle() const { return Copy::text(Key::edit, m_language); }

QString VoiceCommandPreviewPanelModel::editRequestTitle() const { return Copy::text(Key::editRequest, m_language); }

QString VoiceCommandPreviewPanelModel::updatePreviewTitle() const { return Copy::text(Key::updatePreview, m_language); }

bool VoiceCommandPreviewPanelModel::showResult(const VoiceCommandConfirmedPlan& plan, const VoiceCommandEffectResult& result,
    VoiceCommandPreviewHUDController::ResultContent content, VoiceCommandPreviewHUDController::ResultHandlers handlers)
{
    if (m_retired || !m_confirmed || m_confirmed->runID != plan.runID || !belongsTo(result, plan))
        return false;
    m_confirmed = plan;
    m_content = std::move(content);
    m_handlers = std::move(handlers);
    if (!m_content.canonicalOutcomes.isEmpty())
        m_resultOutcomes = m_content.canonicalOutcomes;
    m_result = result;
    emit changed();
    return true;
}

void VoiceCommandPreviewPanelModel::applyResult(const VoiceCommandEffectResult& result)
{
    if (m_retired || !m_confirmed || !belongsTo(result, *m_confirmed))
        return;
    m_result = result;
    emit changed();
}

void VoiceCommandPreviewPanelModel::runReceiptAction(const QString& outcomeID, bool check)
{
    if (m_phase != Phase::result || m_retired || m_busyOutcomes.contains(outcomeID))
        return;
    const auto& handler = check ? m_handlers.onReconcile : m_handlers.onRetry;
    if (!handler)
        return;
    m_busyOutcomes.insert(outcomeID);
    emit changed();
    QPointer<VoiceCommandPreviewPanelModel> self(this);
    auto acting = [](QPointer<VoiceCommandPreviewPanelModel> self, QCoro::Task<VoiceCommandEffectReceipt> action,
                      QString id) -> QCoro::Task<void> {
        const VoiceCommandEffectReceipt answered = co_await std::move(action);
        if (!self)
            co_return;
        self->m_busyOutcomes.remove(id);
        if (self->m_result && !self->m_retired) {
            for (VoiceCommandEffectReceipt& receipt : self->m_result->receipts) {
                if (receipt.outcomeID == id)
                    receipt = answered;
            }
            self->m_result->aggregateState = voiceCommandAggregateEffectState(self->m_result->receipts);
        }
        emit self->changed();
    };
    QCoro::connect(acting(self, handler(outcomeID), outcomeID), this, [] { });
}

void VoiceCommandPreviewPanelModel::retryOutcome(const QString& outcomeID) { runReceiptAction(outcomeID, false); }

void VoiceCommandPreviewPanelModel::checkOutcome(const QString& outcomeID) { runReceiptAction(outcomeID, true); }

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
