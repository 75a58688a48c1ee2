#include "learning/correction_learning_operations.h"

#include "app/analytics/analytics_service.h"
#include "app/assistants/history/expression_history_entry.h"
#include "app/hub/app_state.h"
#include "app/hub/hub_analytics_trackers.h"
#include "app/hub/hub_user_data_state.h"
#include "app/hub/venkal_runtime_features.h"
#include "app/learning/correction_pair.h"
#include "app/learning/personal_dictionary_store.h"
#include "app/localization/venkal_copy.h"
#include "app/settings/settings_model.h"
#include "app/shell/runtime_status_model.h"
#include "insertion/hud/status_hud_controller.h"
#include "insertion/injector/text_injector.h"
#include "learning/correction/correction_learning_policy_gate.h"
#include "learning/correction/correction_learning_store.h"
#include "learning/correction/correction_learning_tier_policy.h"
#include "learning/correction_learning_auto_update_eligibility.h"
#include "learning/dictionary/dictionary_learning_model.h"
#include "learning/personal_dictionary_suggestions.h"

#include <QLoggingCategory>
#include <QRegularExpression>
#include <QTimer>

#include <algorithm>
#include <limits>
#include <utility>

namespace venkal {

namespace {

using namespace correction_learning_card;

Q_LOGGING_CATEGORY(promotionLog, "venkal.correction-learning.promotion")

QString candidateClass(CorrectionCandidateKind kind)
{
    return kind == CorrectionCandidateKind::orthographicPreference ? QStringLiteral("orthographic_preference")
                                                                   : QStringLiteral("contextual_correction");
}

QString stageWord(int stage)
{
    return stage < 2 ? QStringLiteral("first") : QStringLiteral("second");
}

bool isLearned(const PersonalDictionaryEntry& entry)
{
    return entry.source == PersonalDictionaryEntrySource::correctionMemory;
}

const PersonalDictionaryEntry* findEntry(const QList<PersonalDictionaryEntry>& entries, const QUuid& id)
{
    const auto found = std::find_if(
        entries.cbegin(), entries.cend(), [&](const PersonalDictionaryEntry& entry) { return entry.id == id; });
    return found == entries.cend() ? nullptr : &*found;
}

QStringList splitWords(const QString& text, bool atHyphensAndUnderscores)
{
    QStringList words;
    QString word;
    for (const QChar c : text) {
        const bool separator = c.isSpace() || (atHyphensAndUnderscores && (c == u'-' || c == u'_'));
        if (separator) {
            if (!word.isEmpty())
                words.append(word);
            word.clear();
        } else {
            word.append(c);
        }
    }
    if (!word.isEmpty())
        words.append(word);
    return words;
}

} // namespace

// What one call of the candidate handling committed so far.
struct CorrectionLearningOperations::Settlement {
    std::optional<CorrectionCandidate> lastCommitted;
    QList<CorrectionCandidate> promoted;
    bool committed = false;
    bool outcomeUnknown = false;
};

CorrectionLearningOperations::CorrectionLearningOperations(
    AppState& hub, CorrectionLearningStore& evidenceStore, DictionaryLearningModel& learning)
    : m_hub(hub)
    , m_evidenceStore(evidenceStore)
    , m_learning(learning)
{
}

CorrectionLearningOperations::~CorrectionLearningOperations() = default;

CorrectionLearningLocalMutationCoordinator& CorrectionLearningOperations::correctionLearningMutationCoordinator()
{
    if (!m_coordinator)
        m_coordinator = std::make_unique<CorrectionLearningLocalMutationCoordinator>(
            m_hub.personalDictionaryStore(), m_evidenceStore);
    return *m_coordinator;
}

// ---- Small helpers ------------------------------------------------------------------------

QString CorrectionLearningOperations::interfaceText(const QString& chinese, const QString& english) const
{
    return VenkalCopy(m_hub.settingsModel().value().interfaceLanguage).text(chinese, english);
}

void CorrectionLearningOperations::setStatus(const QString& message)
{
    m_hub.runtimeStatus().setStatusMessage(message);
}

void CorrectionLearningOperations::show(const CorrectionLearningHUDPresentation& presentation)
{
    if (m_presenter)
        m_presenter->show(presentation, m_hub.settingsModel().value().interfaceLanguage);
}

void CorrectionLearningOperations::hideCard()
{
    if (m_presenter)
        m_presenter->hide();
}

void CorrectionLearningOperations::logEvent(const QString& name, const std::map<QString, QString>& parameters)
{
    AnalyticsParameters values;
    for (const auto& [key, value] : parameters)
        values.emplace(key, AnalyticsValue(value));
    m_hub.analytics().logEvent(name, values);
}

void CorrectionLearningOperations::logDictionaryLearningChanged(const QString& action, const QString& source)
{
    m_hub.analyticsTrackers().logDictionaryLearningChanged(action, source);
}

void CorrectionLearningOperations::logAutoLearningFinished(const QString& result, const QString& source)
{
    m_hub.analyticsTrackers().logCorrectionAutoLearningFinished(result, source);
}

void CorrectionLearningOperations::logCandidateDecided(
    const QString& decision, CorrectionCandidateKind kind, int stage, const QString& source)
{
    logEvent(QStringLiteral("correction_candidate_decided"),
        { { QStringLiteral("decision"), decision }, { QStringLiteral("candidate_class"), candidateClass(kind) },
            { QStringLiteral("confirmation_stage"), stageWord(stage) }, { QStringLiteral("source"), source } });
}

void CorrectionLearningOperations::installMutation(
    const QList<PersonalDictionaryEntry>& entries, const CorrectionLearningSnapshot& evidence)
{
    HubUserDataState& userData = m_hub.userData();
    userData.setPersonalDictionaryEntries(entries);
    userData.setCorrectionLearningSnapshot(evidence);
    userData.setCorrectionLearningMutationOutcomeUnknown(false);
}

void CorrectionLearningOperations::installUnknownOutcome(const CorrectionLearningUnknownOutcome& outcome)
{
    HubUserDataState& userData = m_hub.userData();
    userData.setPersonalDictionaryEntries(outcome.entries);
    userData.setCorrectionLearningSnapshot(outcome.evidence);
    userData.setCorrectionLearningMutationOutcomeUnknown(true);
}

void CorrectionLearningOperations::showOutcomeUnknown()
{
    m_hub.userData().setCorrectionLearningMutationOutcomeUnknown(true);
    setStatus(VenkalCopy(m_hub.settingsModel().value().interfaceLanguage).correctionLearningOutcomeUnknown());
    openPersonalDictionaryManagerForCorrectionLearning();
}

void CorrectionLearningOperations::resetPolicyAfterEdit()
{
    CorrectionLearningPolicy policy = m_hub.userData().correctionLearningPolicy();
    policy.processedRequestKeys.clear();
    policy.reservedAutoUpdateRequests.clear();
    m_hub.userData().setCorrectionLearningPolicy(policy);
}

void CorrectionLearningOperations::deferCandidate(const CorrectionCandidate& candidate,
    const std::optional<QString>& appIdentifier, const std::optional<QUuid>& dictationID, const QDateTime& createdAt)
{
    m_learning.mutate(m_hub.currentTime(), [&](DictionaryLearningState& state) {
        state.deferCandidate(candidate, DictionaryLearningPendingSource::observation, appIdentifier, dictationID, createdAt);
    });
}

// ---- Consent ------------------------------------------------------------------------------

CorrectionLearningConsent CorrectionLearningOperations::correctionLearningConsent() const
{
    return m_hub.userData().workspace().inputPreferences.correctionLearningConsent;
}

void CorrectionLearningOperations::presentCorrectionLearningConsent(const QString& source)
{
    const bool firstOpportunity = source == QStringLiteral("first_opportunity");
    if (m_presenter)
        m_presenter->setPlacementContext(firstOpportunity ? m_hub.statusHUD().placementContext() : nullptr);
    m_hub.userData().setCorrectionLearningHUDPendingID(std::nullopt);
    QPointer<CorrectionLearningOperations> self(this);
    Consent consent;
    consent.onEnable = [self, source] {
        if (self)
            self->setCorrectionLearningConsent(CorrectionLearningConsent::enabled, source);
    };
    consent.onNotNow = [self, source, firstOpportunity] {
        if (!self)
            return;
        if (firstOpportunity)
            self->setCorrectionLearningConsent(CorrectionLearningConsent::disabled, source);
        else
            self->hideCard();
    };
    show(consent);
}

void CorrectionLearningOperations::setCorrectionLearningConsent(CorrectionLearningConsent consent, const QString& source)
{
    if (consent == CorrectionLearningConsent::notAsked)
        return;
    const bool enabled = consent == CorrectionLearningConsent::enabled;
    // The answer it already has: turning off again still ends what runs, but nothing is
    // saved and no change is logged.
    if (consent == correctionLearningConsent()) {
        if (enabled)
            hideCard();
        else
            turnOffCorrectionLearning();
        return;
    }
    if (!enabled)
        turnOffCorrectionLearning();
    HubUserDataState& userData = m_hub.userData();
    ExpressionWorkspace workspace = userData.workspace();
    workspace.inputPreferences.correctionLearningConsent = consent;
    userData.setWorkspace(workspace);
    if (enabled)
        hideCard();
    logEvent(QStringLiteral("correction_learning_consent_changed"),
        { { QStringLiteral("status"), enabled ? QStringLiteral("enabled") : QStringLiteral("disabled") },
            { QStringLiteral("source"), source } });
}

void CorrectionLearningOperations::turnOffCorrectionLearning()
{
    // Withdrawing consent ends every permission to read a written field back at once, even
    // before the running observation hears of it, and every paste still watched for one.
    m_hub.correctionObservationAuthorizationRegistry()->revokeAll();
    if (TextInjector* injector = m_hub.textInjector())
        injector->discardAllPassivePasteWitnesses();
    cancelCorrectionLearningRuntime(CorrectionObservationCancellationReason::featureDisabled, true);
    // The questions put aside for later go too: nothing learned while it was off is offered.
    m_learning.mutate(m_hub.currentTime(), [](DictionaryLearningState& state) { state.pending.clear(); });
}

void CorrectionLearningOperations::cancelCorrectionLearningRuntime(
    CorrectionObservationCancellationReason reason, bool clearsCandidate)
{
    if (m_cancelObservation)
        m_cancelObservation(reason);
    m_hub.userData().setActiveCorrectionLearningDeliveryContext(std::nullopt);
    m_hub.userData().setCorrectionLearningPolicy(CorrectionLearningPolicy::empty());
    if (!clearsCandidate)
        return;
    clearPendingCorrectionLearningCandidate();
    m_hub.userData().setCorrectionLearningHUDPendingID(std::nullopt);
    hideCard();
}

// ---- The waiting question -----------------------------------------------------------------

void CorrectionLearningOperations::clearPendingCorrectionLearningCandidate()
{
    HubUserDataState& userData = m_hub.userData();
    if (const auto& task = userData.pendingCorrectionLearningCandidateExpirationTask())
        task->cancel();
    userData.setPendingCorrectionLearningCandidateExpirationTask(std::nullopt);
    const std::optional<PendingCorrectionLearningCandidate> pending = userData.pendingCorrectionLearningCandidate();
    if (!pending)
        return;
    userData.setPendingCorrectionLearningCandidate(std::nullopt);
    // Only the card of this question goes; a card that shows something else stays.
    if (userData.correctionLearningHUDPendingID() == pending->id) {
        userData.setCorrectionLearningHUDPendingID(std::nullopt);
        hideCard();
    }
}

void CorrectionLearningOperations::deferPendingCorrectionLearningCandidate(const QUuid& id)
{
    const std::optional<PendingCorrectionLearningCandidate> pending = m_hub.userData().pendingCorrectionLearningCandidate();
    if (!pending || pending->id != id)
        return;
    deferCandidate(pending->candidate, pending->deliveryContext.appIdentifier, pending->identity.requestKey.sessionID,
        m_hub.currentTime());
    logCandidateDecided(
        QStringLiteral("deferred"), pending->candidate.kind, pending->confirmationStage, QStringLiteral("observation"));
    clearPendingCorrectionLearningCandidate();
    if (m_hub.userData().correctionLearningHUDPendingID() == id) {
        m_hub.userData().setCorrectionLearningHUDPendingID(std::nullopt);
        hideCard();
    }
}

void CorrectionLearningOperations::scheduleCorrectionLearningCandidateExpiration(
    const PendingCorrectionLearningCandidate& pending)
{
    HubUserDataState& userData = m_hub.userData();
    if (const auto& previous = userData.pendingCorrectionLearningCandidateExpirationTask())
        previous->cancel();
    const HubTaskHandle task = HubTaskHandle::start();
    userData.setPendingCorrectionLearningCandidateExpirationTask(task);
    QPointer<CorrectionLearningOperations> self(this);
    const QUuid id = pending.id;
    QTimer::singleShot(m_candidateExpiryDelay, this, [self, task, id] {
        if (self && !task.isCancelled())
            self->deferPendingCorrectionLearningCandidate(id);
    });
}

void CorrectionLearningOperations::rememberPendingCorrectionLearningCandidate(const QUuid& id)
{
    const std::optional<PendingCorrectionLearningCandidate> pending = m_hub.userData().pendingCorrectionLearningCandidate();
    if (!pending || pending->id != id)
        return;
    clearPendingCorrectionLearningCandidate();
    m_hub.userData().setCorrectionLearningHUDPendingID(std::nullopt);
    logCandidateDecided(
        QStringLiteral("accepted"), pending->candidate.kind, pending->confirmationStage, QStringLiteral("observation"));
    applyCorrectionLearningCandidate(pending->candidate, { pending->identity.requestKey, pending->candidateIndex },
        pending->deliveryContext.appIdentifier, QStringLiteral("observation"), true);
}

void CorrectionLearningOperations::rejectPendingCorrectionLearningCandidate(const QUuid& id)
{
    const std::optional<PendingCorrectionLearningCandidate> pending = m_hub.userData().pendingCorrectionLearningCandidate();
    if (!pending || pending->id != id)
        return;
    m_learning.mutate(m_hub.currentTime(), [&](DictionaryLearningState& state) {
        state.suppress(DictionaryLearningSuppressionKind::rejected, pending->candidate.observed,
            pending->candidate.preferred, m_hub.currentTime());
    });
    logCandidateDecided(
        QStringLiteral("rejected"), pending->candidate.kind, pending->confirmationStage, QStringLiteral("observation"));
    clearPendingCorrectionLearningCandidate();
    m_hub.userData().setCorrectionLearningHUDPendingID(std::nullopt);
    hideCard();
}

void CorrectionLearningOperations::disableCorrectionLearningFromCandidate(const QUuid& id)
{
    const std::optional<PendingCorrectionLearningCandidate> pending = m_hub.userData().pendingCorrectionLearningCandidate();
    if (!pending || pending->id != id)
        return;
    logCandidateDecided(
        QStringLiteral("disabled"), pending->candidate.kind, pending->confirmationStage, QStringLiteral("observation"));
    setCorrectionLearningConsent(CorrectionLearningConsent::disabled, QStringLiteral("candidate"));
}

// ---- Commits, promotions and undos -----------------------------------------------------------

CorrectionLearningHUDPresentation CorrectionLearningOperations::updatedCard(
    const CorrectionCandidate& candidate, const DictionaryLearningMutationReceipt& receipt, const QString& source)
{
    QPointer<CorrectionLearningOperations> self(this);
    return Updated { candidate, [self, receipt, source] {
                        if (self)
                            self->undoCorrectionLearningMutation(receipt, source);
                    } };
}

CorrectionLearningLocalMutationResult CorrectionLearningOperations::commitToStores(const CorrectionCandidate& candidate,
    const CorrectionLearningConfirmationKey& key, const std::optional<QString>& appIdentifier)
{
    HubUserDataState& userData = m_hub.userData();
    CorrectionLearningPolicy policy = userData.correctionLearningPolicy();
    const CorrectionLearningLocalMutationResult result = correctionLearningMutationCoordinator().commit(candidate, key,
        appIdentifier, m_hub.currentTime(), userData.personalDictionaryEntries(), userData.correctionLearningSnapshot(),
        policy, [this, &candidate](const QList<PersonalDictionaryEntry>& entries, const CorrectionLearningSnapshot& evidence) {
            return earnedPromotion(candidate, entries, evidence);
        });
    // The gate keeps what the commit recorded in it, whatever the commit's outcome.
    userData.setCorrectionLearningPolicy(policy);
    return result;
}

bool CorrectionLearningOperations::applyCorrectionLearningCandidate(const CorrectionCandidate& candidate,
    const CorrectionLearningConfirmationKey& key, const std::optional<QString>& appIdentifier, const QString& source,
    bool presentsHUD)
{
    HubUserDataState& userData = m_hub.userData();
    const CorrectionLearningLocalMutationResult result = commitToStores(candidate, key, appIdentifier);
    if (const auto* committed = std::get_if<CorrectionLearningCommittedMutation>(&result)) {
        installMutation(committed->entries, committed->evidence);
        m_learning.mutate(m_hub.currentTime(),
            [&](DictionaryLearningState& state) { state.clearSuggestionSuppressions(candidate.preferred); });
        if (presentsHUD) {
            userData.setCorrectionLearningHUDPendingID(std::nullopt);
            show(updatedCard(candidate, committed->receipt, source));
        }
        if (committed->promoted)
            presentPromotion(candidate, source, presentsHUD);
        return true;
    }
    if (const auto* conflict = std::get_if<PersonalDictionaryMergeConflict>(&result)) {
        presentPersonalDictionaryMergeConflict(*conflict);
    } else if (const auto* unknown = std::get_if<CorrectionLearningUnknownOutcome>(&result)) {
        installUnknownOutcome(*unknown);
        userData.setCorrectionLearningHUDPendingID(std::nullopt);
        hideCard();
        showOutcomeUnknown();
    } else {
        setStatus(VenkalCopy(m_hub.settingsModel().value().interfaceLanguage).correctionLearningSaveFailed());
    }
    return false;
}

bool CorrectionLearningOperations::commitPromotionChange(const DictionaryPromotionChange& change)
{
    return savePromotionChange(change) == SaveOutcome::saved;
}

CorrectionLearningOperations::SaveOutcome CorrectionLearningOperations::savePromotionChange(
    const DictionaryPromotionChange& change)
{
    HubUserDataState& userData = m_hub.userData();
    const CorrectionLearningPromotionCommit result
        = correctionLearningMutationCoordinator().applyPromotionChange(change, userData.personalDictionaryEntries());
    if (const auto* committed = std::get_if<CorrectionLearningPromotionCommitted>(&result)) {
        installMutation(committed->entries, committed->evidence);
        return SaveOutcome::saved;
    }
    const VenkalCopy copy(m_hub.settingsModel().value().interfaceLanguage);
    if (const auto* unknown = std::get_if<CorrectionLearningUnknownOutcome>(&result)) {
        installUnknownOutcome(*unknown);
        userData.setCorrectionLearningHUDPendingID(std::nullopt);
        hideCard();
        setStatus(copy.correctionLearningOutcomeUnknown());
        return SaveOutcome::unknown;
    }
    setStatus(copy.correctionLearningSaveFailed());
    return SaveOutcome::failed;
}

CorrectionLearningOperations::SaveOutcome CorrectionLearningOperations::demoteBlocking(
    const QList<CorrectionPair>& pairs, const std::function<SaveOutcome()>& save, bool noteDemotion)
{
    if (pairs.isEmpty())
        return save();
    const DictionaryLearningState before = m_learning.state();
    const QDateTime now = m_hub.currentTime();
    m_learning.mutate(now, [&](DictionaryLearningState& state) {
        for (const CorrectionPair& pair : pairs) {
            state.suppress(DictionaryLearningSuppressionKind::promotionBlocked, pair.observed, pair.preferred, now);
            if (noteDemotion)
                state.notePendingDemotion(pair);
        }
    });
    const SaveOutcome outcome = save();
    // Only the block was written: it stands unless nothing was saved.
    if (!noteDemotion && outcome != SaveOutcome::failed)
        return outcome;
    const HubUserDataState& userData = m_hub.userData();
    m_learning.mutate(now, [&](DictionaryLearningState& state) {
        if (outcome == SaveOutcome::failed) {
            // Nothing was demoted: nothing is blocked or left to finish for it either.
            state.suppressions = before.suppressions;
            state.pendingDemotions = before.pendingDemotions;
            return;
        }
        for (const CorrectionPair& pair : pairs) {
            if (outcome == SaveOutcome::saved
                || !DictionaryPromotionPolicy::demote(
                    pair, userData.personalDictionaryEntries(), userData.correctionLearningSnapshot()))
                state.settlePendingDemotion(pair);
        }
    });
    return outcome;
}

void CorrectionLearningOperations::finishPendingDemotions()
{
    const QList<CorrectionPair> pending = m_learning.state().pendingDemotions;
    if (pending.isEmpty())
        return;
    const HubUserDataState& userData = m_hub.userData();
    QList<CorrectionPair> settled;
    for (const CorrectionPair& pair : pending) {
        const std::optional<DictionaryPromotionChange> change = DictionaryPromotionPolicy::demote(
            pair, userData.personalDictionaryEntries(), userData.correctionLearningSnapshot());
        if (!change) {
            settled.append(pair);
            continue;
        }
        // One not saved now stays noted for the next load.
        if (savePromotionChange(*change) == SaveOutcome::saved) {
            settled.append(pair);
            qCInfo(promotionLog) << "A demotion asked before the program ended is saved now";
        }
    }
    m_learning.mutate(m_hub.currentTime(), [&](DictionaryLearningState& state) {
        for (const CorrectionPair& pair : settled)
            state.settlePendingDemotion(pair);
    });
}

std::optional<bool> CorrectionLearningOperations::demoteReversedPromotion(
    const CorrectionCandidate& candidate, const QString& source)
{
    HubUserDataState& userData = m_hub.userData();
    const std::optional<CorrectionPair> reversed
        = DictionaryPromotionPolicy::reversedPromotion(candidate, userData.personalDictionaryEntries());
    if (!reversed)
        return std::nullopt;
    const std::optional<DictionaryPromotionChange> change
        = DictionaryPromotionPolicy::demote(*reversed, userData.personalDictionaryEntries(), userData.correctionLearningSnapshot());
    if (!change)
        return std::nullopt;
    if (demoteBlocking({ *reversed }, [&] { return savePromotionChange(*change); }) != SaveOutcome::saved)
        return false;
    logDictionaryLearningChanged(QStringLiteral("demoted"), source);
    return true;
}

std::optional<DictionaryPromotionChange> CorrectionLearningOperations::earnedPromotion(
    const CorrectionCandidate& candidate, const QList<PersonalDictionaryEntry>& entries,
    const CorrectionLearningSnapshot& evidence) const
{
    // Only a contextual correction becomes a protected term; a spelling preference stays one.
    if (candidate.kind != CorrectionCandidateKind::contextualCorrection)
        return std::nullopt;
    const CorrectionPair pair(candidate.observed, candidate.preferred);
    const bool enabled = VenkalRuntimeFeatures::boolOverride(
        QStringLiteral("VenkalDictionaryAutoPromotion"), QStringLiteral("VENKAL_DICTIONARY_AUTO_PROMOTION"), true);
    if (DictionaryPromotionPolicy::decision(pair, entries, evidence, m_hub.userData().dictionaryLearning(), enabled)
        != DictionaryPromotionDecision::promote)
        return std::nullopt;
    return DictionaryPromotionPolicy::promote(pair, entries, evidence);
}

void CorrectionLearningOperations::presentPromotion(
    const CorrectionCandidate& candidate, const QString& source, bool presentsHUD)
{
    HubUserDataState& userData = m_hub.userData();
    const CorrectionPair pair(candidate.observed, candidate.preferred);
    logDictionaryLearningChanged(QStringLiteral("promoted"), source);
    if (presentsHUD) {
        userData.setCorrectionLearningHUDPendingID(std::nullopt);
        QPointer<CorrectionLearningOperations> self(this);
        show(Promoted { candidate, [self, pair, source] {
                           if (!self)
                               return;
                           HubUserDataState& data = self->m_hub.userData();
                           const std::optional<DictionaryPromotionChange> demotion = DictionaryPromotionPolicy::demote(
                               pair, data.personalDictionaryEntries(), data.correctionLearningSnapshot());
                           // The entry changed since: there is nothing to take back.
                           if (!demotion
                               || self->demoteBlocking({ pair }, [&] { return self->savePromotionChange(*demotion); })
                                   != SaveOutcome::saved)
                               return;
                           self->logDictionaryLearningChanged(QStringLiteral("undone"), source);
                           data.setCorrectionLearningHUDPendingID(std::nullopt);
                           self->hideCard();
                       } });
    }
}

void CorrectionLearningOperations::presentPersonalDictionaryMergeConflict(PersonalDictionaryMergeConflict conflict)
{
    if (conflict == PersonalDictionaryMergeConflict::directCorrectionCycle)
        setStatus(interfaceText(QStringLiteral("这条纠错会形成循环，未保存。请先在纠错记忆中检查。"),
            QStringLiteral("This correction would create a loop and was not saved. Review Correction Memory first.")));
    else
        setStatus(interfaceText(QStringLiteral("这条纠错与已有记忆冲突，请先在纠错记忆中检查后再保存。"),
            QStringLiteral("This correction conflicts with an existing memory. Review Correction Memory before saving.")));
}

void CorrectionLearningOperations::presentCorrectionLearningSettlementUndo(const CorrectionCandidate& candidate,
    const QList<CorrectionCandidate>& promoted, const QList<PersonalDictionaryEntry>& beforeEntries,
    const CorrectionLearningSnapshot& beforeEvidence, const QString& source)
{
    const HubUserDataState& userData = m_hub.userData();
    const DictionaryLearningSettlementReceipt receipt { beforeEntries, beforeEvidence,
        userData.personalDictionaryEntries(), userData.correctionLearningSnapshot().revision,
        m_hub.currentTime().addSecs(DictionaryLearningUndoPolicy::windowSeconds) };
    QPointer<CorrectionLearningOperations> self(this);
    auto undo = [self, receipt, promoted, source] {
        if (self)
            self->undoCorrectionLearningSettlement(receipt, promoted, source);
    };
    m_hub.userData().setCorrectionLearningHUDPendingID(std::nullopt);
    if (!promoted.isEmpty())
        show(Promoted { promoted.last(), undo });
    else
        show(Updated { candidate, undo });
}

void CorrectionLearningOperations::undoCorrectionLearningMutation(
    const DictionaryLearningMutationReceipt& receipt, const QString& source)
{
    HubUserDataState& userData = m_hub.userData();
    const QList<PersonalDictionaryEntry> currentEntries = userData.personalDictionaryEntries();
    const CorrectionLearningSnapshot currentEvidence = userData.correctionLearningSnapshot();
    const DictionaryLearningUndoResult undo
        = DictionaryLearningUndoPolicy::undo(receipt, currentEntries, currentEvidence, m_hub.currentTime());
    if (undo.kind != DictionaryLearningUndoResult::Kind::restored) {
        reportUndoUnavailable();
        return;
    }
    restoreForUndo(CorrectionLearningLocalMutationCoordinator::sorted(undo.entries), undo.evidence, source);
}

void CorrectionLearningOperations::undoCorrectionLearningSettlement(const DictionaryLearningSettlementReceipt& receipt,
    const QList<CorrectionCandidate>& blockingPromotionOf, const QString& source)
{
    HubUserDataState& userData = m_hub.userData();
    const QList<PersonalDictionaryEntry> currentEntries = userData.personalDictionaryEntries();
    const CorrectionLearningSnapshot currentEvidence = userData.correctionLearningSnapshot();
    // Only the state the settlement left behind, within its window, can be put back whole; a
    // revision at its largest value has no next one to write the restored evidence under.
    if (m_hub.currentTime() > receipt.expiresAt || currentEntries != receipt.afterEntries
        || currentEvidence.revision != receipt.afterRevision
        || currentEvidence.revision == std::numeric_limits<quint64>::max()) {
        reportUndoUnavailable();
        return;
    }
    // The evidence goes back to its earlier records under a new revision, so that anything
    // prepared against the settlement's revision is refused.
    const CorrectionLearningSnapshot restoredEvidence { receipt.beforeEvidence.records, currentEvidence.revision + 1 };
    const auto restore = [&] {
        return restoreForUndo(CorrectionLearningLocalMutationCoordinator::sorted(receipt.beforeEntries), restoredEvidence, source);
    };
    if (blockingPromotionOf.isEmpty()) {
        restore();
        return;
    }
    QList<CorrectionPair> promoted;
    for (const CorrectionCandidate& candidate : blockingPromotionOf)
        promoted.append(CorrectionPair(candidate.observed, candidate.preferred));
    demoteBlocking(promoted, restore);
}

CorrectionLearningOperations::SaveOutcome CorrectionLearningOperations::restoreForUndo(
    const QList<PersonalDictionaryEntry>& entries, const CorrectionLearningSnapshot& evidence, const QString& source)
{
    HubUserDataState& userData = m_hub.userData();
    const QList<PersonalDictionaryEntry> currentEntries = userData.personalDictionaryEntries();
    const CorrectionLearningSnapshot currentEvidence = userData.correctionLearningSnapshot();
    const CorrectionLearningPromotionCommit saved
        = correctionLearningMutationCoordinator().saveTogether(entries, evidence, currentEntries);
    if (const auto* unknown = std::get_if<CorrectionLearningUnknownOutcome>(&saved)) {
        installUnknownOutcome(*unknown);
        hideCard();
        logAutoLearningFinished(QStringLiteral("outcome_unknown"), QStringLiteral("undo"));
        showOutcomeUnknown();
        return SaveOutcome::unknown;
    }
    if (std::holds_alternative<CorrectionLearningFailed>(saved)) {
        setStatus(VenkalCopy(m_hub.settingsModel().value().interfaceLanguage).correctionLearningSaveFailed());
        logAutoLearningFinished(QStringLiteral("failed"), QStringLiteral("undo"));
        return SaveOutcome::failed;
    }
    installMutation(entries, evidence);
    // Dictations whose confirmations the undo took back may confirm the pair again.
    CorrectionLearningPolicy policy = userData.correctionLearningPolicy();
    CorrectionLearningPolicyGate::forgetConfirmations(
        policy, CorrectionLearningLocalMutationCoordinator::withdrawnConfirmations(currentEvidence.records, evidence.records));
    userData.setCorrectionLearningPolicy(policy);
    hideCard();
    logAutoLearningFinished(QStringLiteral("undone"), QStringLiteral("undo"));
    logDictionaryLearningChanged(QStringLiteral("undone"), source);
    return SaveOutcome::saved;
}

void CorrectionLearningOperations::reportUndoUnavailable()
{
    setStatus(VenkalCopy(m_hub.settingsModel().value().interfaceLanguage).correctionLearningUndoUnavailable());
    logAutoLearningFinished(QStringLiteral("skipped"), QStringLiteral("undo"));
    openPersonalDictionaryManagerForCorrectionLearning();
}

void CorrectionLearningOperations::openPersonalDictionaryManagerForCorrectionLearning()
{
    if (m_presenter)
        m_presenter->openPersonalDictionaryManager(m_hub.settingsModel().value().interfaceLanguage);
}

// ---- One observation's candidates ----------------------------------------------------------

void CorrectionLearningOperations::commitAutomatically(Settlement& settlement, const CorrectionCandidate& candidate,
    const CorrectionLearningConfirmationKey& key, const std::optional<QString>& appIdentifier,
    const QString& changedAction)
{
    const CorrectionLearningLocalMutationResult result = commitToStores(candidate, key, appIdentifier);
    if (const auto* committed = std::get_if<CorrectionLearningCommittedMutation>(&result)) {
        installMutation(committed->entries, committed->evidence);
        logAutoLearningFinished(QStringLiteral("applied"));
        if (!changedAction.isEmpty())
            logDictionaryLearningChanged(changedAction, QStringLiteral("observation"));
        if (committed->promoted) {
            presentPromotion(candidate, QStringLiteral("observation"), false);
            settlement.promoted.append(candidate);
        }
        settlement.lastCommitted = candidate;
        if (!changedAction.isEmpty())
            settlement.committed = true;
    } else if (const auto* conflict = std::get_if<PersonalDictionaryMergeConflict>(&result)) {
        presentPersonalDictionaryMergeConflict(*conflict);
        logAutoLearningFinished(QStringLiteral("conflict"));
    } else if (const auto* unknown = std::get_if<CorrectionLearningUnknownOutcome>(&result)) {
        installUnknownOutcome(*unknown);
        hideCard();
        setStatus(VenkalCopy(m_hub.settingsModel().value().interfaceLanguage).correctionLearningOutcomeUnknown());
        logAutoLearningFinished(QStringLiteral("outcome_unknown"));
        openPersonalDictionaryManagerForCorrectionLearning();
        settlement.outcomeUnknown = true;
    } else if (std::holds_alternative<CorrectionLearningRejected>(result)) {
        logAutoLearningFinished(QStringLiteral("skipped"));
    } else {
        logAutoLearningFinished(QStringLiteral("failed"));
    }
}

void CorrectionLearningOperations::askAbout(Settlement& settlement, const CorrectionObservationIdentity& identity,
    int index, const CorrectionCandidate& candidate, int stage, int additionalPendingCount, const QDateTime& deferredAt)
{
    HubUserDataState& userData = m_hub.userData();
    const CorrectionLearningDeliveryContext context = userData.activeCorrectionLearningDeliveryContext().value_or(
        CorrectionLearningDeliveryContext {});
    if (settlement.committed) {
        // Something was learned automatically from this observation: no question now.
        deferCandidate(candidate, context.appIdentifier, identity.requestKey.sessionID, deferredAt);
        logCandidateDecided(QStringLiteral("deferred"), candidate.kind, stage, QStringLiteral("observation"));
        return;
    }
    if (const auto& previous = userData.pendingCorrectionLearningCandidate())
        deferPendingCorrectionLearningCandidate(previous->id);
    PendingCorrectionLearningCandidate pending;
    pending.id = QUuid::createUuid();
    pending.identity = identity;
    pending.candidateIndex = index;
    pending.candidate = candidate;
    pending.confirmationStage = stage;
    pending.deliveryContext = context;
    pending.expiresAt = m_hub.currentTime().addSecs(10);
    userData.setPendingCorrectionLearningCandidate(pending);
    scheduleCorrectionLearningCandidateExpiration(pending);
    if (m_presenter)
        m_presenter->setPlacementContext(m_hub.statusHUD().placementContext());
    QPointer<CorrectionLearningOperations> self(this);
    const QUuid id = pending.id;
    Candidate card;
    card.candidate = candidate;
    card.stage = stage;
    card.destinationAppDisplayName = context.appDisplayName;
    card.additionalPendingCount = additionalPendingCount;
    card.onRemember = [self, id] {
        if (self)
            self->rememberPendingCorrectionLearningCandidate(id);
    };
    card.onReject = [self, id] {
        if (self)
            self->rejectPendingCorrectionLearningCandidate(id);
    };
    card.onDisable = [self, id] {
        if (self)
            self->disableCorrectionLearningFromCandidate(id);
    };
    show(card);
    userData.setCorrectionLearningHUDPendingID(id);
}

void CorrectionLearningOperations::handleCorrectionLearningCandidates(
    const CorrectionObservationIdentity& identity, const QList<CorrectionCandidate>& candidates)
{
    HubUserDataState& userData = m_hub.userData();
    if (correctionLearningConsent() != CorrectionLearningConsent::enabled)
        return;
    const std::optional<CorrectionLearningDeliveryContext> context = userData.activeCorrectionLearningDeliveryContext();
    if (!context)
        return;

    // A candidate that writes a promoted term's alias back is a reversal: it demotes the term.
    QList<CorrectionCandidate> kept;
    for (const CorrectionCandidate& candidate : candidates) {
        // A reversal is used up whether or not its demotion could be saved.
        if (!demoteReversedPromotion(candidate, QStringLiteral("observation")))
            kept.append(candidate);
    }

    const CorrectionLearningSettlementRoute route = CorrectionLearningSettlementRouter::route(
        kept, userData.personalDictionaryEntries(), userData.dictionaryLearning());
    const QList<PersonalDictionaryEntry> beforeEntries = userData.personalDictionaryEntries();
    const CorrectionLearningSnapshot beforeEvidence = userData.correctionLearningSnapshot();
    Settlement settlement;

    for (const RoutedCorrectionCandidate& routed : route.automatic) {
        commitAutomatically(settlement, routed.candidate, { identity.requestKey, routed.index }, context->appIdentifier,
            routed.tier == CorrectionLearningTier::autoSave ? QStringLiteral("auto_saved") : QStringLiteral("alias_added"));
    }

    const QDateTime deferredAt = m_hub.currentTime();
    for (const CorrectionCandidate& candidate : route.deferred) {
        deferCandidate(candidate, context->appIdentifier, identity.requestKey.sessionID, deferredAt);
        logCandidateDecided(QStringLiteral("deferred"), candidate.kind, 1, QStringLiteral("observation"));
    }

    if (route.prompt) {
        const RoutedCorrectionCandidate& prompt = *route.prompt;
        const CorrectionPair pair(prompt.candidate.observed, prompt.candidate.preferred);
        const CorrectionLearningConfirmationKey key { identity.requestKey, prompt.index };
        QList<CorrectionLearningRecord> strong;
        for (const CorrectionLearningRecord& record : userData.correctionLearningSnapshot().records) {
            if (record.pair == pair && record.confirmationCount >= 2)
                strong.append(record);
        }
        const int additional = int(route.deferred.size());
        if (strong.size() == 1
            && !CorrectionLearningAutoUpdateEligibility::canApply(
                prompt.candidate, strong.first(), userData.personalDictionaryEntries())) {
            askAbout(settlement, identity, prompt.index, prompt.candidate, 1, additional, deferredAt);
        } else {
            CorrectionLearningPolicy policy = userData.correctionLearningPolicy();
            const CorrectionLearningDecision decision
                = CorrectionLearningPolicyGate::decision(policy, pair, key, userData.correctionLearningSnapshot());
            userData.setCorrectionLearningPolicy(policy);
            switch (decision.kind) {
            case CorrectionLearningDecision::Kind::prompt:
                askAbout(settlement, identity, prompt.index, prompt.candidate, int(decision.stage), additional, deferredAt);
                break;
            case CorrectionLearningDecision::Kind::autoUpdate:
                commitAutomatically(settlement, prompt.candidate, key, context->appIdentifier, QString());
                break;
            case CorrectionLearningDecision::Kind::alreadyHandled:
                logAutoLearningFinished(QStringLiteral("skipped"));
                break;
            case CorrectionLearningDecision::Kind::evidenceFull:
                logAutoLearningFinished(QStringLiteral("skipped"));
                openPersonalDictionaryManagerForCorrectionLearning();
                break;
            }
        }
    }

    if (settlement.lastCommitted && !settlement.outcomeUnknown)
        presentCorrectionLearningSettlementUndo(
            *settlement.lastCommitted, settlement.promoted, beforeEntries, beforeEvidence, QStringLiteral("observation"));
}

void CorrectionLearningOperations::reloadCorrectionLearningEvidence(const QList<PersonalDictionaryEntry>& entries)
{
    HubUserDataState& userData = m_hub.userData();
    const CorrectionLearningSnapshot loaded = m_evidenceStore.load();
    QSet<QUuid> ids;
    for (const PersonalDictionaryEntry& entry : entries)
        ids.insert(entry.id);
    CorrectionLearningSnapshot kept { {}, loaded.revision };
    for (const CorrectionLearningRecord& record : loaded.records) {
        if (ids.contains(record.entryID))
            kept.records.append(record);
    }
    if (kept.records.size() == loaded.records.size()) {
        userData.setCorrectionLearningSnapshot(loaded);
        userData.setCorrectionLearningMutationOutcomeUnknown(false);
        return;
    }
    if (loaded.revision == std::numeric_limits<quint64>::max()) {
        userData.setCorrectionLearningSnapshot(loaded);
        userData.setCorrectionLearningMutationOutcomeUnknown(true);
        return;
    }
    kept.revision = loaded.revision + 1;
    if (m_evidenceStore.save(kept)) {
        userData.setCorrectionLearningSnapshot(kept);
        userData.setCorrectionLearningMutationOutcomeUnknown(false);
    } else {
        userData.setCorrectionLearningSnapshot(loaded);
        userData.setCorrectionLearningMutationOutcomeUnknown(true);
    }
}

// ---- The dictionary manager's changes ------------------------------------------------------------

QStringList CorrectionLearningOperations::parsedAliases(const QString& text)
{
    static const QRegularExpression separators(QStringLiteral("[,\uFF0C\u3001;\n]"));
    QStringList aliases;
    for (const QString& piece : text.split(separators)) {
        const QString trimmed = piece.trimmed();
        if (!trimmed.isEmpty())
            aliases.append(trimmed);
    }
    return aliases;
}

QStringList CorrectionLearningOperations::explicitTermWords(const QString& text)
{
    return splitWords(text, false);
}

QStringList CorrectionLearningOperations::aliasCandidateWords(const QString& text)
{
    return splitWords(text, true);
}

bool CorrectionLearningOperations::addPersonalDictionaryEntry(const QString& preferred, const QString& aliasesText,
    const QString& domain, const QString& surface, const QString& entrySource)
{
    HubUserDataState& userData = m_hub.userData();
    const PersonalDictionaryEntry entry = PersonalDictionaryEntry::make(QUuid::createUuid(), preferred,
        parsedAliases(aliasesText), domain, PersonalDictionaryEntrySource::manual, PersonalDictionaryApplicationMode::protectedTerm);
    const QString invalid = interfaceText(QStringLiteral("无法保存这条词典记录，请检查输入后重试。"),
        QStringLiteral("Unable to save this dictionary entry. Check the input and try again."));
    if (!entry.isValid()) {
        setStatus(invalid);
        return false;
    }
    const PersonalDictionaryMergeResult merged = PersonalDictionaryMergePolicy::upsert(entry, userData.personalDictionaryEntries());
    if (merged.disposition.kind != PersonalDictionaryMergeDispositionKind::inserted
        && merged.disposition.kind != PersonalDictionaryMergeDispositionKind::updated) {
        setStatus(invalid);
        return false;
    }
    const QList<PersonalDictionaryEntry> sorted
        = CorrectionLearningLocalMutationCoordinator::sorted(PersonalDictionaryMergePolicy::normalized(merged.entries));
    if (!m_hub.personalDictionaryStore().saveReportingFailure(sorted)) {
        setStatus(invalid);
        return false;
    }
    userData.setPersonalDictionaryEntries(sorted);
    m_learning.mutate(m_hub.currentTime(),
        [&](DictionaryLearningState& state) { state.clearSuggestionSuppressions(entry.preferred); });
    m_hub.analyticsTrackers().trackDictionaryEntryAdded(entry, surface, entrySource);
    setStatus(VenkalCopy(m_hub.settingsModel().value().interfaceLanguage)
                  .templateText(QStringLiteral("已保存词典词条：{0}。"),
                      QStringLiteral("Saved personal dictionary entry for {0}."), { entry.preferred }));
    return true;
}

bool CorrectionLearningOperations::updatePersonalDictionaryEntry(const QUuid& id, const QString& preferred,
    const QString& aliasesText, const QString& domain, PersonalDictionaryApplicationMode applicationMode,
    const QString& surface)
{
    HubUserDataState& userData = m_hub.userData();
    const VenkalCopy copy(m_hub.settingsModel().value().interfaceLanguage);
    const QString invalid = copy.text(QStringLiteral("无法保存这条词典记录，请检查输入后重试。"),
        QStringLiteral("Unable to save this dictionary entry. Check the input and try again."));
    const QList<PersonalDictionaryEntry> current = userData.personalDictionaryEntries();
    const PersonalDictionaryEntry* stored = findEntry(current, id);
    const PersonalDictionaryEntry entry = PersonalDictionaryEntry::make(id, preferred, parsedAliases(aliasesText), domain,
        stored ? stored->source : PersonalDictionaryEntrySource::manual, applicationMode, stored ? stored->usageCount : 0,
        stored ? stored->lastUsedAt : std::nullopt);
    if (!entry.isValid()) {
        setStatus(invalid);
        return false;
    }
    auto reportConflict = [&](PersonalDictionaryMergeConflict conflict) {
        if (applicationMode == PersonalDictionaryApplicationMode::contextualCandidate)
            presentPersonalDictionaryMergeConflict(conflict);
        else
            setStatus(invalid);
    };
    PersonalDictionaryEntry savedEntry;
    if (entry.source == PersonalDictionaryEntrySource::manual) {
        const PersonalDictionaryMergeResult merged = PersonalDictionaryMergePolicy::upsert(entry, current);
        if (merged.disposition.kind == PersonalDictionaryMergeDispositionKind::conflict && merged.disposition.conflict) {
            reportConflict(*merged.disposition.conflict);
            return false;
        }
        if ((merged.disposition.kind != PersonalDictionaryMergeDispositionKind::inserted
                && merged.disposition.kind != PersonalDictionaryMergeDispositionKind::updated)
            || !merged.resolvedEntry) {
            setStatus(invalid);
            return false;
        }
        const QList<PersonalDictionaryEntry> sorted
            = CorrectionLearningLocalMutationCoordinator::sorted(PersonalDictionaryMergePolicy::normalized(merged.entries));
        if (!m_hub.personalDictionaryStore().saveReportingFailure(sorted)) {
            setStatus(invalid);
            return false;
        }
        userData.setPersonalDictionaryEntries(sorted);
        savedEntry = *merged.resolvedEntry;
    } else {
        // A promoted term turned back by hand is blocked before the edit is saved: a kill
        // between the two stores' writes must not leave it unblocked, to be promoted again. An
        // edit that certainly changed nothing blocks nothing either.
        QList<CorrectionPair> turnedBack;
        if (stored && stored->applicationMode == PersonalDictionaryApplicationMode::protectedTerm
            && applicationMode == PersonalDictionaryApplicationMode::contextualCandidate) {
            const QString formerKey = PersonalDictionaryEntry::termKey(stored->preferred);
            for (const QString& alias : stored->aliases) {
                if (PersonalDictionaryEntry::termKey(alias) != formerKey)
                    turnedBack.append(CorrectionPair(alias, stored->preferred));
            }
        }
        std::optional<CorrectionLearningDictionaryEditResult> edit;
        demoteBlocking(turnedBack, [&] {
            edit = correctionLearningMutationCoordinator().editDictionaryEntry(entry, current, userData.correctionLearningSnapshot());
            if (std::holds_alternative<CorrectionLearningUnknownOutcome>(*edit))
                return SaveOutcome::unknown;
            return std::holds_alternative<CorrectionLearningEditedEntry>(*edit) ? SaveOutcome::saved : SaveOutcome::failed;
        }, false);
        const CorrectionLearningDictionaryEditResult& result = *edit;
        if (const auto* conflict = std::get_if<PersonalDictionaryMergeConflict>(&result)) {
            reportConflict(*conflict);
            return false;
        }
        if (std::holds_alternative<CorrectionLearningRejected>(result)) {
            setStatus(invalid);
            return false;
        }
        if (std::holds_alternative<CorrectionLearningFailed>(result)) {
            setStatus(copy.correctionLearningSaveFailed());
            return false;
        }
        if (const auto* unknown = std::get_if<CorrectionLearningUnknownOutcome>(&result)) {
            installUnknownOutcome(*unknown);
            resetPolicyAfterEdit();
            showOutcomeUnknown();
            return false;
        }
        const auto& edited = std::get<CorrectionLearningEditedEntry>(result);
        installMutation(edited.entries, edited.evidence);
        resetPolicyAfterEdit();
        savedEntry = edited.resolvedEntry;
    }
    m_hub.analyticsTrackers().trackDictionaryEntryUpdated(savedEntry, surface);
    setStatus(copy.templateText(QStringLiteral("已更新词典词条：{0}。"),
        QStringLiteral("Updated personal dictionary entry for {0}."), { savedEntry.preferred }));
    return true;
}

bool CorrectionLearningOperations::deletePersonalDictionaryEntriesAndEvidence(const QSet<QUuid>& ids)
{
    HubUserDataState& userData = m_hub.userData();
    const QList<PersonalDictionaryEntry> current = userData.personalDictionaryEntries();
    const CorrectionLearningSnapshot evidence = userData.correctionLearningSnapshot();
    QList<PersonalDictionaryEntry> entries;
    for (const PersonalDictionaryEntry& entry : current) {
        if (!ids.contains(entry.id))
            entries.append(entry);
    }
    entries = CorrectionLearningLocalMutationCoordinator::sorted(PersonalDictionaryMergePolicy::normalized(entries));
    CorrectionLearningSnapshot kept { {}, evidence.revision };
    for (const CorrectionLearningRecord& record : evidence.records) {
        if (!ids.contains(record.entryID))
            kept.records.append(record);
    }
    return saveEntriesAndEvidence(entries, std::move(kept), evidence, current);
}

bool CorrectionLearningOperations::saveEntriesAndEvidence(const QList<PersonalDictionaryEntry>& entries,
    CorrectionLearningSnapshot kept, const CorrectionLearningSnapshot& before, const QList<PersonalDictionaryEntry>& current)
{
    // Changed evidence is a new revision of it; one past the last the store can count leaves
    // the outcome unknown.
    if (kept.records != before.records) {
        if (before.revision == std::numeric_limits<quint64>::max()) {
            showOutcomeUnknown();
            return false;
        }
        kept.revision = before.revision + 1;
    }
    const CorrectionLearningPromotionCommit saved = correctionLearningMutationCoordinator().saveTogether(entries, kept, current);
    if (const auto* unknown = std::get_if<CorrectionLearningUnknownOutcome>(&saved)) {
        installUnknownOutcome(*unknown);
        showOutcomeUnknown();
        return false;
    }
    if (std::holds_alternative<CorrectionLearningFailed>(saved)) {
        setStatus(VenkalCopy(m_hub.settingsModel().value().interfaceLanguage).correctionLearningSaveFailed());
        return false;
    }
    installMutation(entries, kept);
    return true;
}

void CorrectionLearningOperations::suppressDeletedLearnedTerms(const QList<PersonalDictionaryEntry>& deleted)
{
    QList<PersonalDictionaryEntry> learned;
    for (const PersonalDictionaryEntry& entry : deleted) {
        if (isLearned(entry))
            learned.append(entry);
    }
    if (learned.isEmpty())
        return;
    m_learning.mutate(m_hub.currentTime(), [&](DictionaryLearningState& state) {
        for (const PersonalDictionaryEntry& entry : learned)
            state.suppress(DictionaryLearningSuppressionKind::neverSuggest, std::nullopt, entry.preferred, m_hub.currentTime());
    });
}

void CorrectionLearningOperations::removePersonalDictionaryEntry(const QUuid& id, const QString& surface)
{
    const QList<PersonalDictionaryEntry> current = m_hub.userData().personalDictionaryEntries();
    const PersonalDictionaryEntry* found = findEntry(current, id);
    if (!found)
        return;
    const PersonalDictionaryEntry removed = *found;
    if (!deletePersonalDictionaryEntriesAndEvidence({ id }))
        return;
    suppressDeletedLearnedTerms({ removed });
    m_hub.analyticsTrackers().trackDictionaryEntryDeleted(
        isLearned(removed) ? QStringLiteral("correction_rule") : QStringLiteral("preferred_term"), surface, 1);
    setStatus(interfaceText(QStringLiteral("个性化词典词条已删除。"), QStringLiteral("Personal dictionary entry removed.")));
}

bool CorrectionLearningOperations::restorePersonalDictionaryEntries(
    const QList<PersonalDictionaryEntry>& deleted, const QList<CorrectionLearningRecord>& evidence, const QString&)
{
    HubUserDataState& userData = m_hub.userData();
    const QList<PersonalDictionaryEntry> current = userData.personalDictionaryEntries();
    QSet<QUuid> listedIDs;
    QSet<QString> listedTerms;
    for (const PersonalDictionaryEntry& listed : current) {
        listedIDs.insert(listed.id);
        listedTerms.insert(PersonalDictionaryEntry::termKey(listed.preferred));
    }
    // Back as they were stored, not merged anew: only a term listed again since stands in an
    // entry's way, and that entry alone stays out.
    QList<PersonalDictionaryEntry> back;
    QSet<QUuid> backIDs;
    for (const PersonalDictionaryEntry& entry : deleted) {
        const QString term = PersonalDictionaryEntry::termKey(entry.preferred);
        if (listedIDs.contains(entry.id) || listedTerms.contains(term) || backIDs.contains(entry.id))
            continue;
        listedTerms.insert(term);
        backIDs.insert(entry.id);
        back.append(entry);
    }
    const bool whole = back.size() == deleted.size();
    if (back.isEmpty()) {
        if (!deleted.isEmpty())
            setStatus(interfaceText(QStringLiteral("无法恢复这条词典记录。"), QStringLiteral("The dictionary entry could not be restored.")));
        return false;
    }
    QList<PersonalDictionaryEntry> entries = current;
    entries.append(back);
    entries = CorrectionLearningLocalMutationCoordinator::sorted(entries);
    const CorrectionLearningSnapshot before = userData.correctionLearningSnapshot();
    CorrectionLearningSnapshot kept = before;
    for (const CorrectionLearningRecord& record : evidence) {
        if (backIDs.contains(record.entryID))
            kept.records.append(record);
    }
    if (!saveEntriesAndEvidence(entries, std::move(kept), before, current))
        return false;
    // Their deletion told the suggestions never to offer a learned term again: taken back too.
    m_learning.mutate(m_hub.currentTime(), [&](DictionaryLearningState& state) {
        for (const PersonalDictionaryEntry& entry : back)
            state.clearSuggestionSuppressions(entry.preferred);
    });
    const VenkalCopy copy(m_hub.settingsModel().value().interfaceLanguage);
    if (deleted.size() == 1)
        setStatus(interfaceText(QStringLiteral("个性化词典词条已恢复。"), QStringLiteral("Personal dictionary entry restored.")));
    else if (whole)
        setStatus(copy.templateText(QStringLiteral("已恢复 {0} 个个性化词典词条。"),
            QStringLiteral("Restored {0} personal dictionary entries."), { QString::number(back.size()) }));
    else
        setStatus(copy.templateText(QStringLiteral("已恢复 {0} 个个性化词典词条；{1} 个因同一词语已重新添加而未恢复。"),
            QStringLiteral("Restored {0} personal dictionary entries; {1} were not, as the same term was added again."),
            { QString::number(back.size()), QString::number(deleted.size() - back.size()) }));
    return true;
}

void CorrectionLearningOperations::removePersonalDictionaryEntries(const QSet<QUuid>& ids, const QString& surface)
{
    QList<PersonalDictionaryEntry> removed;
    for (const PersonalDictionaryEntry& entry : m_hub.userData().personalDictionaryEntries()) {
        if (ids.contains(entry.id))
            removed.append(entry);
    }
    if (removed.isEmpty())
        return;
    if (!deletePersonalDictionaryEntriesAndEvidence(ids))
        return;
    suppressDeletedLearnedTerms(removed);
    const bool anyLearned = std::any_of(removed.cbegin(), removed.cend(), isLearned);
    const bool anyManual = !std::all_of(removed.cbegin(), removed.cend(), isLearned);
    const QString entryType = anyLearned && anyManual ? QStringLiteral("mixed")
        : anyLearned                                   ? QStringLiteral("correction_rule")
                                                       : QStringLiteral("preferred_term");
    m_hub.analyticsTrackers().trackDictionaryEntryDeleted(entryType, surface, removed.size());
    setStatus(VenkalCopy(m_hub.settingsModel().value().interfaceLanguage)
                  .templateText(QStringLiteral("已删除 {0} 个个性化词典词条。"),
                      QStringLiteral("Removed {0} personal dictionary entries."), { QString::number(removed.size()) }));
}

void CorrectionLearningOperations::resetCorrectionLearningEvidence()
{
    HubUserDataState& userData = m_hub.userData();
    const VenkalCopy copy(m_hub.settingsModel().value().interfaceLanguage);
    const CorrectionLearningSnapshot evidence = userData.correctionLearningSnapshot();
    if (!evidence.records.isEmpty()) {
        if (evidence.revision == std::numeric_limits<quint64>::max()) {
            showOutcomeUnknown();
            return;
        }
        const CorrectionLearningSnapshot emptied { {}, evidence.revision + 1 };
        if (!m_evidenceStore.save(emptied)) {
            setStatus(copy.correctionLearningSaveFailed());
            return;
        }
        userData.setCorrectionLearningSnapshot(emptied);
        userData.setCorrectionLearningMutationOutcomeUnknown(false);
    }
    setStatus(copy.correctionLearningEvidenceResetDone());
}

void CorrectionLearningOperations::rememberPendingDictionaryItem(const QUuid& id)
{
    std::optional<DictionaryLearningPendingItem> item;
    m_learning.mutate(m_hub.currentTime(), [&](DictionaryLearningState& state) { item = state.removePending(id); });
    if (!item)
        return;
    HubUserDataState& userData = m_hub.userData();
    if (item->dictationID
        && CorrectionLearningEvidence::containsConfirmation(
            userData.correctionLearningSnapshot(), item->observed, item->preferred, *item->dictationID))
        return;
    const CorrectionCandidate candidate { item->observed, item->preferred, item->kind };
    logCandidateDecided(QStringLiteral("accepted"), item->kind, 1, QStringLiteral("pending_list"));
    // A review item belongs to no write-back of this run: its key is the item's own.
    const CorrectionLearningConfirmationKey key { { item->dictationID.value_or(item->id), 0 }, 0 };
    if (applyCorrectionLearningCandidate(candidate, key, item->appIdentifier, QStringLiteral("pending_list"), true))
        return;
    m_learning.mutate(m_hub.currentTime(), [&](DictionaryLearningState& state) {
        state.deferCandidate(candidate, item->source, item->appIdentifier, item->dictationID, m_hub.currentTime());
    });
}

void CorrectionLearningOperations::removePendingDictionaryItem(const QUuid& id)
{
    std::optional<DictionaryLearningPendingItem> item;
    m_learning.mutate(m_hub.currentTime(), [&](DictionaryLearningState& state) {
        item = state.removePending(id);
        if (item)
            state.suppress(DictionaryLearningSuppressionKind::rejected, item->observed, item->preferred, m_hub.currentTime());
    });
    if (item)
        logCandidateDecided(QStringLiteral("rejected"), item->kind, 1, QStringLiteral("pending_list"));
}

void CorrectionLearningOperations::rememberAllPendingDictionaryItems()
{
    const QList<DictionaryLearningPendingItem> visible = m_learning.state().visiblePending(m_hub.currentTime());
    for (const DictionaryLearningPendingItem& item : visible)
        rememberPendingDictionaryItem(item.id);
}

int CorrectionLearningOperations::correctionLearningConfirmationCount(const QUuid& entryID) const
{
    const HubUserDataState& userData = m_hub.userData();
    const PersonalDictionaryEntry* entry = findEntry(userData.personalDictionaryEntries(), entryID);
    if (!entry)
        return 0;
    qint64 count = 0;
    for (const CorrectionLearningRecord& record : userData.correctionLearningSnapshot().records) {
        if (record.confirmationCount > 0 && CorrectionLearningEvidenceCompatibility::isCompatible(record, *entry))
            count += record.confirmationCount;
    }
    return int(std::min<qint64>(count, std::numeric_limits<int>::max()));
}

// ---- Glossary suggestions ------------------------------------------------------------------------

Result<QList<SuggestedDictionaryEntry>, AzureRewriteError> CorrectionLearningOperations::generatePersonalDictionarySuggestions(
    const QString& contextDescription, const QString& namedTerms, const QString& sampleText)
{
    const PersonalDictionarySuggestions::Texts texts { contextDescription.trimmed(), namedTerms.trimmed(), sampleText.trimmed() };
    if (texts.contextDescription.isEmpty() && texts.namedTerms.isEmpty() && texts.sampleText.isEmpty())
        return Unexpected { AzureRewriteError::emptyResponse };
    HubAnalyticsTrackers& trackers = m_hub.analyticsTrackers();
    trackers.trackDictionaryBootstrapStarted(texts.contextDescription, texts.namedTerms, texts.sampleText);
    const VenkalCopy copy(m_hub.settingsModel().value().interfaceLanguage);
    setStatus(copy.text(QStringLiteral("正在整理词库候选..."), QStringLiteral("Preparing dictionary suggestions...")));
    const QList<SuggestedDictionaryEntry> suggestions = PersonalDictionarySuggestions::filtered(
        PersonalDictionarySuggestions::generateLocal(texts, m_hub.userData().personalDictionaryEntries(),
            copy.text(QStringLiteral("根据你提供的术语别名整理。"), QStringLiteral("Prepared from the term variants you provided.")),
            copy.text(QStringLiteral("根据你提供的名称与示例整理。"),
                QStringLiteral("Prepared from the names and examples you provided."))),
        m_hub.userData().personalDictionaryEntries());
    trackers.trackDictionaryBootstrapCompleted(suggestions.size(), QStringLiteral("success"));
    if (suggestions.isEmpty())
        setStatus(copy.text(QStringLiteral("没有整理出新的候选词条。"), QStringLiteral("No new dictionary suggestions were prepared.")));
    else
        setStatus(copy.templateText(QStringLiteral("已整理 {0} 个候选词条。"), QStringLiteral("Prepared {0} dictionary suggestions."),
            { QString::number(suggestions.size()) }));
    return suggestions;
}

// ---- History word fix -----------------------------------------------------------------------------

HistoryWordCorrectionResult CorrectionLearningOperations::saveHistoryWordCorrection(
    const QUuid& entryID, const QString& observed, const QString& preferred)
{
    using Result = HistoryWordCorrectionResult;
    const QList<ExpressionHistoryEntry>& history = m_hub.recentExpressions();
    const auto found = std::find_if(
        history.cbegin(), history.cend(), [&](const ExpressionHistoryEntry& entry) { return entry.id == entryID; });
    if (found == history.cend() || !m_validateHistoryWordCorrection)
        return { Result::Kind::failed, {} };
    const HistoryWordCorrectionValidation validation
        = m_validateHistoryWordCorrection(found->outputText, observed, preferred);
    if (validation.kind != HistoryWordCorrectionValidation::Kind::ready)
        return { Result::Kind::invalid, validation };
    if (validation.candidates.isEmpty())
        return { Result::Kind::failed, {} };

    const HubUserDataState& userData = m_hub.userData();
    Result::Kind result = Result::Kind::saved;
    for (int index = 0; index < validation.candidates.size(); ++index) {
        const CorrectionCandidate& candidate = validation.candidates.at(index);
        if (const std::optional<bool> demoted = demoteReversedPromotion(candidate, QStringLiteral("history"))) {
            if (!*demoted)
                result = Result::Kind::failed;
            continue;
        }
        if (CorrectionLearningEvidence::containsConfirmation(
                userData.correctionLearningSnapshot(), candidate.observed, candidate.preferred, entryID))
            continue;
        logCandidateDecided(QStringLiteral("accepted"), candidate.kind, 1, QStringLiteral("history"));
        // A conflict is named in the status line; the sheet shows one hint for every failure.
        if (!applyCorrectionLearningCandidate(candidate, { { entryID, 0 }, index }, std::nullopt, QStringLiteral("history"), true))
            result = Result::Kind::failed;
    }
    return { result, {} };
}

} // namespace venkal

#include "moc_correction_learning_operations.cpp"
