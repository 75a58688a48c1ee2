#include "voice-commands/preview/voice_command_preview_store.h"

#include "voice-commands/preview/voice_command_preview_reducer.h"

namespace venkal {

namespace {

using Operation = VoiceCommandPreviewOperation;
using DraftFailure = VoiceCommandPreviewStore::DraftPersistenceFailure;

const QString executionRelationshipCode = QStringLiteral("unsupported_execution_relationship");

QString tiedOutcomeID(const VoiceCommandPreviewAttentionItem& item)
{
    return QStringLiteral("outcome_") + item.discoveryID.value_or(QString());
}

Unexpected<DraftFailure> sessionFailure(VoiceCommandPreviewUIError error)
{
    return Unexpected<DraftFailure> { DraftFailure { DraftFailure::Kind::session, error, {} } };
}

bool containsOutcome(const QList<VoiceCommandPreviewOutcome>& outcomes, const QString& outcomeID)
{
    return std::any_of(outcomes.cbegin(), outcomes.cend(), [&](const VoiceCommandPreviewOutcome& outcome) { return outcome.outcomeID == outcomeID; });
}

bool sameApp(const VoiceCommandAppCandidate& candidate, const VoiceCommandAppCandidate& selected)
{
    return candidate.connectorInstanceID == selected.connectorInstanceID && candidate.profileID == selected.profileID
        && candidate.capabilityRevision == selected.capabilityRevision && candidate.destinationRevision == selected.destinationRevision;
}

} // namespace

Result<Done, VoiceCommandPreviewUIError> VoiceCommandPreviewStore::refuse(VoiceCommandPreviewUIError published, VoiceCommandPreviewUIError thrown)
{
    setError(published);
    return Unexpected { thrown };
}

void VoiceCommandPreviewStore::renderPlan()
{
    if (!m_serverPlan)
        m_plan.reset();
    else
        m_plan = VoiceCommandPreviewReducer::reduce(*m_serverPlan, m_localMutations);
    emit changed();
}

Result<VoiceCommandPreviewMutation, VoiceCommandPreviewUIError> VoiceCommandPreviewStore::stageLocalMutation(VoiceCommandPreviewMutation mutation)
{
    using UIError = VoiceCommandPreviewUIError;
    if (!canEdit())
        return Unexpected { UIError::mutationFailed };
    const QList<VoiceCommandPreviewOutcome> scope = scopeOutcomes();
    const auto found = std::find_if(scope.cbegin(), scope.cend(), [&](const VoiceCommandPreviewOutcome& outcome) { return outcome.outcomeID == mutation.outcomeID; });
    const VoiceCommandPreviewOutcome* outcome = found == scope.cend() ? nullptr : &*found;

    if (mutation.operation == Operation::removeAttention) {
        const auto item = m_plan ? std::find_if(m_plan->attentionItems.cbegin(), m_plan->attentionItems.cend(),
                                       [&](const VoiceCommandPreviewAttentionItem& i) { return i.attentionID == mutation.outcomeID; })
                                 : decltype(m_plan->attentionItems.cend()) {};
        if (!m_plan || item == m_plan->attentionItems.cend()) {
            refuse(UIError::mutationFailed, UIError::noPlan);
            return Unexpected { UIError::noPlan };
        }
        // Such an item goes away only with its outcome.
        if (item->code == executionRelationshipCode && containsOutcome(m_plan->outcomes, tiedOutcomeID(*item)))
            return Unexpected { UIError::mutationFailed };
    } else if (!outcome) {
        refuse(UIError::mutationFailed, UIError::noPlan);
        return Unexpected { UIError::noPlan };
    }

    switch (mutation.operation) {
    case Operation::setField:
        if (!mutation.fieldName || !mutation.value || !VoiceCommandPreviewReducer::field_rules::allowedFields(outcome->kind).contains(*mutation.fieldName)) {
            refuse(UIError::mutationFailed, UIError::mutationFailed);
            return Unexpected { UIError::mutationFailed };
        }
        // A later edit of a field replaces the earlier one and moves to the end.
        m_localMutations.removeIf([&](const VoiceCommandPreviewMutation& earlier) {
            return earlier.operation == Operation::setField && earlier.outcomeID == mutation.outcomeID && earlier.fieldName == mutation.fieldName;
        });
        break;
    case Operation::setDate: {
        const auto* day = mutation.value ? std::get_if<VoiceCommandFieldValue::Text>(&mutation.value->value) : nullptr;
        if (!day || !outcome->temporalClarification || !outcome->temporalClarification->fields(day->value)) {
            refuse(UIError::mutationFailed, UIError::mutationFailed);
            return Unexpected { UIError::mutationFailed };
        }
        break;
    }
    case Operation::selectApp:
    case Operation::selectTarget: {
        QList<VoiceCommandAppCandidate> candidates;
        if (outcome->selectedApp)
            candidates.append(*outcome->selectedApp);
        candidates.append(outcome->appAlternatives);
        QList<VoiceCommandAppCandidate> matches;
        for (const VoiceCommandAppCandidate& candidate : candidates) {
            if (!mutation.connectorID || *mutation.connectorID != candidate.connectorID)
                continue;
            if (mutation.targetToken && candidate.targetToken != mutation.targetToken)
                continue;
            if (mutation.connectorInstanceID && candidate.connectorInstanceID != mutation.connectorInstanceID)
                continue;
            // A target change never changes the app.
            if (mutation.operation == Operation::selectTarget && outcome->selectedApp && !sameApp(candidate, *outcome->selectedApp))
                continue;
            matches.append(candidate);
        }
        // Naming the connector alone keeps the current target.
        if (mutation.operation == Operation::selectApp && !mutation.targetToken && outcome->selectedApp && matches.contains(*outcome->selectedApp)
            && std::all_of(matches.cbegin(), matches.cend(),
                [&](const VoiceCommandAppCandidate& m) { return m.connectorInstanceID == matches.first().connectorInstanceID; }))
            matches = { *outcome->selectedApp };
        if (matches.size() != 1) {
            refuse(UIError::mutationFailed, UIError::mutationFailed);
            return Unexpected { UIError::mutationFailed };
        }
        m_localMutations.removeIf([&](const VoiceCommandPreviewMutation& earlier) {
            return (earlier.operation == Operation::selectApp || earlier.operation == Operation::selectTarget) && earlier.outcomeID == mutation.outcomeID;
        });
        if (matches.first().targetToken)
            mutation.targetToken = matches.first().targetToken;
        if (matches.first().connectorInstanceID)
            mutation.connectorInstanceID = matches.first().connectorInstanceID;
        break;
    }
    case Operation::removeOutcome:
    case Operation::removeAttention:
        break;
    }
    m_localMutations.append(mutation);

    if (mutation.operation == Operation::removeOutcome) {
        // The exclusion is the user's own now.
        m_automaticallyExcludedOutcomeIDs.remove(mutation.outcomeID);
        m_connectionSelectionPendingOutcomeIDs.remove(mutation.outcomeID);
        // A recovery of the outcome the user removed has nothing left to recover.
        if (m_connectionRecoveryRequest && m_connectionRecoveryRequest->outcome.toString() == mutation.outcomeID)
            m_connectionRecoveryRequest.reset();
    } else if (m_automaticallyExcludedOutcomeIDs.contains(mutation.outcomeID) && m_serverPlan
        && (m_serverPlan->castContext
            || ((mutation.operation == Operation::selectApp || mutation.operation == Operation::selectTarget)
                && m_connectionSelectionPendingOutcomeIDs.contains(mutation.outcomeID)))) {
        // An edit that makes an automatically excluded outcome creatable brings it back.
        const QList<VoiceCommandPreviewOutcome> edited = scopeOutcomes();
        const auto back = std::find_if(edited.cbegin(), edited.cend(), [&](const VoiceCommandPreviewOutcome& o) { return o.outcomeID == mutation.outcomeID; });
        if (back != edited.cend() && VoiceCommandPreviewReducer::isCreatable(*back)) {
            m_localMutations.removeIf([&](const VoiceCommandPreviewMutation& m) {
                return m.operation == Operation::removeOutcome && m.outcomeID == mutation.outcomeID;
            });
            m_automaticallyExcludedOutcomeIDs.remove(mutation.outcomeID);
            m_connectionSelectionPendingOutcomeIDs.remove(mutation.outcomeID);
        }
    }
    setConfirmState(ConfirmState::idle);
    if (m_error == UIError::confirmationFailed || m_error == UIError::mutationFailed)
        m_error.reset();
    renderPlan();
    return mutation;
}

QCoro::Task<VoiceCommandPreviewStore::DraftPersistenceResult> VoiceCommandPreviewStore::saveAfterEdit()
{
    auto work = prepareDraftPersistence();
    if (!work)
        co_return Unexpected { work.error() };
    auto saving = persistDraft(std::move(work).value());
    co_return co_await saving;
}

QCoro::Task<VoiceCommandPreviewStore::DraftPersistenceResult> VoiceCommandPreviewStore::stageAndSave(VoiceCommandPreviewMutation mutation)
{
    const auto staged = stageLocalMutation(std::move(mutation));
    if (!staged)
        co_return sessionFailure(staged.error());
    auto saving = saveAfterEdit();
    co_return co_await saving;
}

Result<Done, VoiceCommandPreviewUIError> VoiceCommandPreviewStore::acceptFieldEdit(
    const QString& outcomeID, const QString& field, const VoiceCommandFieldValue& value)
{
    VoiceCommandPreviewMutation mutation;
    mutation.operation = Operation::setField;
    mutation.outcomeID = outcomeID;
    mutation.fieldName = field;
    mutation.value = value;
    const auto staged = stageLocalMutation(std::move(mutation));
    if (!staged)
        return Unexpected { staged.error() };
    auto work = prepareDraftPersistence();
    if (!work)
        return Unexpected { work.error().sessionError };
    // The save goes on in the background; its failure is recorded by the draft flags.
    persistDraft(std::move(work).value());
    return Done {};
}

QCoro::Task<VoiceCommandPreviewStore::DraftPersistenceResult> VoiceCommandPreviewStore::commitDate(QString outcomeID, QString day)
{
    VoiceCommandPreviewMutation mutation;
    mutation.operation = Operation::setDate;
    mutation.outcomeID = outcomeID;
    mutation.value = VoiceCommandFieldValue { VoiceCommandFieldValue::Text { day } };
    auto saving = stageAndSave(std::move(mutation));
    co_return co_await saving;
}

QCoro::Task<VoiceCommandPreviewStore::DraftPersistenceResult> VoiceCommandPreviewStore::selectApp(QString outcomeID, VoiceCommandAppCandidate candidate)
{
    VoiceCommandPreviewMutation mutation;
    mutation.operation = Operation::selectApp;
    mutation.outcomeID = outcomeID;
    mutation.connectorID = candidate.connectorID;
    mutation.targetToken = candidate.targetToken;
    mutation.connectorInstanceID = candidate.connectorInstanceID;
    auto saving = stageAndSave(std::move(mutation));
    co_return co_await saving;
}

QCoro::Task<VoiceCommandPreviewStore::DraftPersistenceResult> VoiceCommandPreviewStore::selectTarget(
    QString outcomeID, VoiceCommandAppCandidate candidate, QString targetToken)
{
    VoiceCommandPreviewMutation mutation;
    mutation.operation = Operation::selectTarget;
    mutation.outcomeID = outcomeID;
    mutation.connectorID = candidate.connectorID;
    mutation.targetToken = targetToken;
    mutation.connectorInstanceID = candidate.connectorInstanceID;
    auto saving = stageAndSave(std::move(mutation));
    co_return co_await saving;
}

QCoro::Task<VoiceCommandPreviewStore::DraftPersistenceResult> VoiceCommandPreviewStore::removeOutcome(RemovalDisposition, QString outcomeID)
{
    if (!canEdit())
        co_return sessionFailure(VoiceCommandPreviewUIError::mutationFailed);
    if (!m_plan || !containsOutcome(m_plan->outcomes, outcomeID))
        co_return sessionFailure(VoiceCommandPreviewUIError::noPlan);
    VoiceCommandPreviewMutation mutation;
    mutation.operation = Operation::removeOutcome;
    mutation.outcomeID = outcomeID;
    auto saving = stageAndSave(std::move(mutation));
    co_return co_await saving;
}

QCoro::Task<VoiceCommandPreviewStore::DraftPersistenceResult> VoiceCommandPreviewStore::removeAttention(RemovalDisposition, QString attentionID)
{
    if (!canEdit())
        co_return sessionFailure(VoiceCommandPreviewUIError::mutationFailed);
    if (!m_plan || std::none_of(m_plan->attentionItems.cbegin(), m_plan->attentionItems.cend(),
                       [&](const VoiceCommandPreviewAttentionItem& item) { return item.attentionID == attentionID; }))
        co_return sessionFailure(VoiceCommandPreviewUIError::noPlan);
    VoiceCommandPreviewMutation mutation;
    mutation.operation = Operation::removeAttention;
    mutation.outcomeID = attentionID;
    auto saving = stageAndSave(std::move(mutation));
    co_return co_await saving;
}

QCoro::Task<VoiceCommandPreviewStore::DraftPersistenceResult> VoiceCommandPreviewStore::restoreOutcome(QString outcomeID)
{
    if (!canEdit() || m_isRequalifying || !containsOutcome(excludedOutcomes(), outcomeID))
        co_return sessionFailure(VoiceCommandPreviewUIError::mutationFailed);
    m_localMutations.removeIf([&](const VoiceCommandPreviewMutation& m) { return m.operation == Operation::removeOutcome && m.outcomeID == outcomeID; });
    m_automaticallyExcludedOutcomeIDs.remove(outcomeID);
    m_connectionSelectionPendingOutcomeIDs.remove(outcomeID);
    renderPlan();
    auto saving = saveAfterEdit();
    co_return co_await saving;
}

QCoro::Task<VoiceCommandPreviewStore::DraftPersistenceResult> VoiceCommandPreviewStore::restoreAttention(QString attentionID)
{
    const QList<VoiceCommandPreviewAttentionItem> excluded = excludedAttentionItems();
    if (!canEdit() || std::none_of(excluded.cbegin(), excluded.cend(), [&](const VoiceCommandPreviewAttentionItem& item) { return item.attentionID == attentionID; }))
        co_return sessionFailure(VoiceCommandPreviewUIError::mutationFailed);
    m_localMutations.removeIf([&](const VoiceCommandPreviewMutation& m) { return m.operation == Operation::removeAttention && m.outcomeID == attentionID; });
    renderPlan();
    auto saving = saveAfterEdit();
    co_return co_await saving;
}

QCoro::Task<VoiceCommandPreviewStore::DraftPersistenceResult> VoiceCommandPreviewStore::selectReadyOnly()
{
    if (!canSelectReadyOnly())
        co_return sessionFailure(VoiceCommandPreviewUIError::mutationFailed);
    const QList<VoiceCommandPreviewOutcome> outcomes = m_plan->outcomes;
    for (const VoiceCommandPreviewOutcome& outcome : outcomes) {
        if (VoiceCommandPreviewReducer::isCreatable(outcome))
            continue;
        VoiceCommandPreviewMutation mutation;
        mutation.operation = Operation::removeOutcome;
        mutation.outcomeID = outcome.outcomeID;
        const auto staged = stageLocalMutation(std::move(mutation));
        if (!staged)
            co_return sessionFailure(staged.error());
    }
    auto saving = saveAfterEdit();
    co_return co_await saving;
}

bool VoiceCommandPreviewStore::canSelectReadyOnly() const
{
    if (!canEdit() || m_isRequalifying || m_requalification || !m_plan)
        return false;
    const auto ready = std::count_if(m_plan->outcomes.cbegin(), m_plan->outcomes.cend(),
        [](const VoiceCommandPreviewOutcome& outcome) { return VoiceCommandPreviewReducer::isCreatable(outcome); });
    return ready >= 1 && ready < m_plan->outcomes.size();
}

QList<VoiceCommandPreviewOutcome> VoiceCommandPreviewStore::excludedOutcomes() const
{
    QSet<QString> removed;
    for (const VoiceCommandPreviewMutation& mutation : m_localMutations) {
        if (mutation.operation == Operation::removeOutcome)
            removed.insert(mutation.outcomeID);
    }
    QList<VoiceCommandPreviewOutcome> excluded;
    for (const VoiceCommandPreviewOutcome& outcome : scopeOutcomes()) {
        if (removed.contains(outcome.outcomeID))
            excluded.append(outcome);
    }
    return excluded;
}

QList<VoiceCommandPreviewAttentionItem> VoiceCommandPreviewStore::excludedAttentionItems() const
{
    if (!m_serverPlan)
        return {};
    QSet<QString> removed;
    for (const VoiceCommandPreviewMutation& mutation : m_localMutations) {
        if (mutation.operation == Operation::removeAttention)
            removed.insert(mutation.outcomeID);
    }
    QList<VoiceCommandPreviewAttentionItem> excluded;
    for (const VoiceCommandPreviewAttentionItem& item : m_serverPlan->attentionItems) {
        if (removed.contains(item.attentionID))
            excluded.append(item);
    }
    return excluded;
}

QList<VoiceCommandPreviewAttentionItem> VoiceCommandPreviewStore::globalAttentionItems() const
{
    if (!m_plan)
        return {};
    const QList<VoiceCommandPreviewOutcome> scope = scopeOutcomes();
    QList<VoiceCommandPreviewAttentionItem> items;
    for (const VoiceCommandPreviewAttentionItem& item : m_plan->attentionItems) {
        if (item.code == executionRelationshipCode && containsOutcome(scope, tiedOutcomeID(item)))
            continue;
        items.append(item);
    }
    return items;
}

qsizetype VoiceCommandPreviewStore::displayAttentionCount() const
{
    const QList<VoiceCommandPreviewOutcome> scope = scopeOutcomes();
    const auto notReady = std::count_if(scope.cbegin(), scope.cend(),
        [](const VoiceCommandPreviewOutcome& outcome) { return !VoiceCommandPreviewReducer::isCreatable(outcome); });
    return notReady + globalAttentionItems().size();
}

} // namespace venkal
