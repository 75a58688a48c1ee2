#pragma once

#include "app/assistants/workspace/expression_input_preferences.h"
#include "app/learning/correction_candidate.h"
#include "app/learning/correction_learning_policy.h"
#include "insertion/observation/correction_observation_cancellation_reason.h"
#include "app/learning/correction_observation_identity.h"
#include "app/learning/history_word_correction.h"
#include "app/learning/pending_correction_learning_candidate.h"
#include "app/learning/personal_dictionary_entry.h"
#include "app/learning/personal_dictionary_merge_policy.h"
#include "app/learning/suggested_dictionary_entry.h"
#include "app/settings/text_rewrite_config.h"
#include "platform/system/tasks/result.h"
#include "learning/correction/correction_learning_local_mutation_coordinator.h"
#include "learning/correction_learning_presenter.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QUuid>

#include <chrono>
#include <functional>
#include <memory>

namespace venkal {

class AppState;
class CorrectionLearningStore;
class DictionaryLearningModel;

// Correction learning and the personal dictionary's changes as the hub's operations: the
// consent, the handling of one observation's candidates, the question waiting for an answer,
// commits and promotions with their 10-second undo, the dictionary manager's changes, and the
// history word fix. Reads and writes the hub's user data; every dictionary change that touches
// the evidence goes through the local mutation coordinator. GUI thread only.
class CorrectionLearningOperations final : public QObject {
    Q_OBJECT
public:
    // Checks a history word fix against the entry's output (the history planner; the program
    // hands it over, the home feature owns it).
    using HistoryWordCorrectionValidator = std::function<HistoryWordCorrectionValidation(
        const QString& outputText, const QString& observed, const QString& preferred)>;

    CorrectionLearningOperations(AppState& hub, CorrectionLearningStore& evidenceStore, DictionaryLearningModel& learning);
    ~CorrectionLearningOperations() override;

    // Without a presenter nothing is shown or opened.
    void setPresenter(CorrectionLearningPresenter* presenter) { m_presenter = presenter; }
    void setHistoryWordCorrectionValidator(HistoryWordCorrectionValidator validator)
    {
        m_validateHistoryWordCorrection = std::move(validator);
    }
    // Ends a running observation of a written field; the first step of ending the runtime.
    void setObservationCanceller(std::function<void(CorrectionObservationCancellationReason)> cancel)
    {
        m_cancelObservation = std::move(cancel);
    }
    // How long a question waits for its answer (10 seconds; tests shorten it).
    void setCandidateExpiryDelay(std::chrono::milliseconds delay) { m_candidateExpiryDelay = delay; }

    // Made on first use over the hub's dictionary store and the evidence store, then kept.
    CorrectionLearningLocalMutationCoordinator& correctionLearningMutationCoordinator();

    // ---- Consent ----------------------------------------------------------------------------
    CorrectionLearningConsent correctionLearningConsent() const;
    // "first_opportunity" (right after a confirmed delivery) places the card like the status
    // HUD and takes "Not now" for a refusal; any other source only hides on "Not now".
    void presentCorrectionLearningConsent(const QString& source);
    void setCorrectionLearningConsent(CorrectionLearningConsent consent, const QString& source);

    // ---- One observation's candidates ---------------------------------------------------------
    void handleCorrectionLearningCandidates(
        const CorrectionObservationIdentity& identity, const QList<CorrectionCandidate>& candidates);
    // After an account change: the evidence of entries no longer in the dictionary is purged.
    void reloadCorrectionLearningEvidence(const QList<PersonalDictionaryEntry>& entries);
    // Ends correction learning for the given reason: the confirmation gate starts afresh, and
    // with `clearsCandidate` the waiting question goes and the card is hidden.
    void cancelCorrectionLearningRuntime(CorrectionObservationCancellationReason reason, bool clearsCandidate);

    // ---- The waiting question -----------------------------------------------------------------
    // Forgets the waiting question and its expiry, and hides its card; logs nothing.
    void clearPendingCorrectionLearningCandidate();
    void deferPendingCorrectionLearningCandidate(const QUuid& id);
    void scheduleCorrectionLearningCandidateExpiration(const PendingCorrectionLearningCandidate& pending);
    void rememberPendingCorrectionLearningCandidate(const QUuid& id);
    void rejectPendingCorrectionLearningCandidate(const QUuid& id);
    void disableCorrectionLearningFromCandidate(const QUuid& id);

    // ---- Commits, promotions and undos --------------------------------------------------------
    // True when the candidate was stored.
    bool applyCorrectionLearningCandidate(const CorrectionCandidate& candidate,
        const CorrectionLearningConfirmationKey& key, const std::optional<QString>& appIdentifier,
        const QString& source, bool presentsHUD);
    bool commitPromotionChange(const DictionaryPromotionChange& change);
    // At every load of an account's stores: the demotions that were asked and noted but not
    // known to be saved (a kill came between the two stores' writes) are saved now, and their
    // notes go once nothing is left to demote.
    void finishPendingDemotions();
    // The promotion to a protected term that a contextual candidate's stored state earns, if any.
    std::optional<DictionaryPromotionChange> earnedPromotion(const CorrectionCandidate& candidate,
        const QList<PersonalDictionaryEntry>& entries, const CorrectionLearningSnapshot& evidence) const;
    // Logs a promotion that was saved and, with the card, offers its undo.
    void presentPromotion(const CorrectionCandidate& candidate, const QString& source, bool presentsHUD);
    // A candidate that writes a promoted term's alias back over it turns the term back into a
    // contextual candidate, never to be promoted again: none when the candidate is no such
    // reversal, else whether the demotion was saved.
    std::optional<bool> demoteReversedPromotion(const CorrectionCandidate& candidate, const QString& source);
    void presentPersonalDictionaryMergeConflict(PersonalDictionaryMergeConflict conflict);
    void presentCorrectionLearningSettlementUndo(const CorrectionCandidate& candidate,
        const QList<CorrectionCandidate>& promoted, const QList<PersonalDictionaryEntry>& beforeEntries,
        const CorrectionLearningSnapshot& beforeEvidence, const QString& source);
    void undoCorrectionLearningMutation(const DictionaryLearningMutationReceipt& receipt, const QString& source);
    void undoCorrectionLearningSettlement(const DictionaryLearningSettlementReceipt& receipt,
        const QList<CorrectionCandidate>& blockingPromotionOf, const QString& source);
    void openPersonalDictionaryManagerForCorrectionLearning();

    // ---- The dictionary manager's changes ------------------------------------------------------
    bool addPersonalDictionaryEntry(const QString& preferred, const QString& aliasesText, const QString& domain,
        const QString& surface, const QString& entrySource);
    bool updatePersonalDictionaryEntry(const QUuid& id, const QString& preferred, const QString& aliasesText,
        const QString& domain, PersonalDictionaryApplicationMode applicationMode, const QString& surface);
    // The delete button of one entry row ("dictionary_manager_sheet").
    void removePersonalDictionaryEntry(const QUuid& id, const QString& surface);
    void removePersonalDictionaryEntries(const QSet<QUuid>& ids, const QString& surface);
    // The manager's Undo: the deleted entries back as they were (ids, sources and modes), with
    // the evidence deleted with them, and learned terms suggested again. An entry whose id or
    // term is listed again by then stays out; false when none could come back or the store
    // failed.
    bool restorePersonalDictionaryEntries(const QList<PersonalDictionaryEntry>& entries,
        const QList<CorrectionLearningRecord>& evidence, const QString& surface);
    bool deletePersonalDictionaryEntriesAndEvidence(const QSet<QUuid>& ids);
    // Stores the entries and the evidence together (the evidence a new revision when it changed
    // from `before`) and installs them; false, said, when the outcome is unknown or it failed.
    bool saveEntriesAndEvidence(const QList<PersonalDictionaryEntry>& entries, CorrectionLearningSnapshot kept,
        const CorrectionLearningSnapshot& before, const QList<PersonalDictionaryEntry>& current);
    void suppressDeletedLearnedTerms(const QList<PersonalDictionaryEntry>& deleted);
    void resetCorrectionLearningEvidence();
    void rememberPendingDictionaryItem(const QUuid& id);
    void removePendingDictionaryItem(const QUuid& id);
    void rememberAllPendingDictionaryItems();
    int correctionLearningConfirmationCount(const QUuid& entryID) const;

    // ---- Glossary suggestions -------------------------------------------------------------------
    // Made locally from the three texts (no request is sent); fails with `emptyResponse` when
    // all three are blank, leaving the status as it was.
    Result<QList<SuggestedDictionaryEntry>, AzureRewriteError> generatePersonalDictionarySuggestions(
        const QString& contextDescription, const QString& namedTerms, const QString& sampleText);

    // ---- History word fix ------------------------------------------------------------------------
    // Learned whatever the consent; keyed (entry id, generation 0, candidate index).
    HistoryWordCorrectionResult saveHistoryWordCorrection(
        const QUuid& entryID, const QString& observed, const QString& preferred);

    // The aliases typed into the entry editor: cut at ",", "，", "、", ";" and line feeds,
    // trimmed, blanks dropped.
    static QStringList parsedAliases(const QString& text);
    // Words of a text for the local dictionary suggestions: cut at white space (explicit terms)
    // or at white space, "-" and "_" (alias candidates), without empty words.
    static QStringList explicitTermWords(const QString& text);
    static QStringList aliasCandidateWords(const QString& text);

private:
    struct Settlement;
    enum class SaveOutcome { saved, failed, unknown };
    SaveOutcome savePromotionChange(const DictionaryPromotionChange& change);
    // Blocks the pairs' promotion and notes their demotion in the learning state before `save`
    // stores the dictionary that demotes them, so that no kill leaves a demoted pair unblocked;
    // a failed save takes both back, an unknown one keeps the note of a pair still promoted.
    // Without `noteDemotion` only the block is kept: the person's own edit of an entry is no
    // demotion a start could finish for them (it may change more than the entry's mode).
    SaveOutcome demoteBlocking(
        const QList<CorrectionPair>& pairs, const std::function<SaveOutcome()>& save, bool noteDemotion = true);
    // The coordinator's commit over the hub's current dictionary, evidence and gate.
    CorrectionLearningLocalMutationResult commitToStores(const CorrectionCandidate& candidate,
        const CorrectionLearningConfirmationKey& key, const std::optional<QString>& appIdentifier);
    // Saves and installs what an undo restores; with its status shown when it could not.
    SaveOutcome restoreForUndo(
        const QList<PersonalDictionaryEntry>& entries, const CorrectionLearningSnapshot& evidence, const QString& source);
    void installMutation(const QList<PersonalDictionaryEntry>& entries, const CorrectionLearningSnapshot& evidence);
    void installUnknownOutcome(const CorrectionLearningUnknownOutcome& outcome);
    void resetPolicyAfterEdit();
    // Consent withdrawn: observation rights, watched pastes, the running observation with its
    // question, and the review items all end.
    void turnOffCorrectionLearning();
    void showOutcomeUnknown();
    void show(const CorrectionLearningHUDPresentation& presentation);
    void hideCard();
    void setStatus(const QString& message);
    void logEvent(const QString& name, const std::map<QString, QString>& parameters);
    void logDictionaryLearningChanged(const QString& action, const QString& source);
    // "correction_auto_learning_finished": the automatic flows' results, and an undo's under
    // the source "undo".
    void logAutoLearningFinished(const QString& result, const QString& source = QStringLiteral("automatic"));
    // An undo that can no longer put the state back: the notice, its event and the manager.
    void reportUndoUnavailable();
    void logCandidateDecided(const QString& decision, CorrectionCandidateKind kind, int stage, const QString& source);
    void deferCandidate(const CorrectionCandidate& candidate, const std::optional<QString>& appIdentifier,
        const std::optional<QUuid>& dictationID, const QDateTime& createdAt);
    void commitAutomatically(Settlement& settlement, const CorrectionCandidate& candidate,
        const CorrectionLearningConfirmationKey& key, const std::optional<QString>& appIdentifier,
        const QString& changedAction);
    void askAbout(Settlement& settlement, const CorrectionObservationIdentity& identity, int index,
        const CorrectionCandidate& candidate, int stage, int additionalPendingCount, const QDateTime& deferredAt);
    CorrectionLearningHUDPresentation updatedCard(
        const CorrectionCandidate& candidate, const DictionaryLearningMutationReceipt& receipt, const QString& source);
    QString interfaceText(const QString& chinese, const QString& english) const;

    AppState& m_hub;
    CorrectionLearningStore& m_evidenceStore;
    DictionaryLearningModel& m_learning;
    CorrectionLearningPresenter* m_presenter = nullptr;
    std::unique_ptr<CorrectionLearningLocalMutationCoordinator> m_coordinator;
    HistoryWordCorrectionValidator m_validateHistoryWordCorrection;
    std::function<void(CorrectionObservationCancellationReason)> m_cancelObservation;
    std::chrono::milliseconds m_candidateExpiryDelay { 10'000 };
};

} // namespace venkal
