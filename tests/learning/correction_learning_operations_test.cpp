// Correction learning as the hub's operations, over the real stores of a hub: one
// observation's candidates, the waiting question, undo, the dictionary manager's changes and
// the history word fix.
#include "learning/correction_learning_operations.h"

#include "app/assistants/history/expression_history_entry.h"
#include "app/hub/app_state.h"
#include "app/hub/hub_user_data_state.h"
#include "app/learning/personal_dictionary_store.h"
#include "app/localization/venkal_copy.h"
#include "app/shell/runtime_status_model.h"
#include "home/history/history_word_correction_planner.h"
#include "learning/correction/correction_learning_store.h"
#include "learning/dictionary/dictionary_learning_model.h"
#include "learning/learning_service.h"
#include "platform/fake/in_memory_user_defaults.h"
#include "platform/linux/json_user_defaults.h"
#include "tests/app/hub_test_environment.h"
#include "tests/learning/learning_hub_fixture.h"
#include "tests/learning/recording_correction_learning_presenter.h"
#include "tests/support/fakes/recording_analytics_service.h"
#include "tests/support/runner/test_wait.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <utility>

namespace venkal {
namespace {

using Kind = CorrectionCandidateKind;
using namespace correction_learning_card;

const QUuid kSession = QUuid::fromString(QStringLiteral("{5e550000-0000-0000-0000-000000000001}"));

class CorrectionLearningOperationsTest : public LearningHubTest {
protected:
    void SetUp() override
    {
        LearningHubTest::SetUp();
        operations().setHistoryWordCorrectionValidator(&HistoryWordCorrectionPlanner::validate);
    }

    CorrectionLearningOperations& operations() { return service->correctionLearning(); }
    void enableLearning(CorrectionLearningConsent consent = CorrectionLearningConsent::enabled)
    {
        setConsent(consent);
        userData().setActiveCorrectionLearningDeliveryContext(
            CorrectionLearningDeliveryContext { QStringLiteral("org.example.mail"), QStringLiteral("Mail"), QStringLiteral("email") });
        analytics->events.clear();
    }

    void observe(const QList<CorrectionCandidate>& candidates, quint64 generation = 1)
    {
        operations().handleCorrectionLearningCandidates({ QUuid::createUuid(), { kSession, generation } }, candidates);
    }

    QStringList eventValues(const QString& name, const QString& key) const
    {
        QStringList values;
        for (const auto& event : analytics->events) {
            if (event.name == name)
                values.append(event.parameters.count(key) ? event.parameters.at(key).text : QString());
        }
        return values;
    }

    QString status() const { return hub->runtimeStatus().statusMessage(); }
};

const CorrectionCandidate kIphone { QStringLiteral("iphone"), QStringLiteral("iPhone"), Kind::orthographicPreference };
const CorrectionCandidate kEmail { QStringLiteral("e-mail"), QStringLiteral("email"), Kind::orthographicPreference };
const CorrectionCandidate kReceive { QStringLiteral("recieve"), QStringLiteral("receive"), Kind::contextualCorrection };
const CorrectionCandidate kAddress { QStringLiteral("adress"), QStringLiteral("address"), Kind::contextualCorrection };

TEST_F(CorrectionLearningOperationsTest, NothingHappensWithoutConsentOrDeliveryContext)
{
    for (const CorrectionLearningConsent consent : { CorrectionLearningConsent::notAsked, CorrectionLearningConsent::disabled }) {
        enableLearning(consent);
        observe({ kIphone, kReceive });
    }
    enableLearning();
    userData().setActiveCorrectionLearningDeliveryContext(std::nullopt);
    observe({ kIphone, kReceive });
    EXPECT_TRUE(userData().personalDictionaryEntries().isEmpty());
    EXPECT_TRUE(analytics->events.isEmpty());
    EXPECT_TRUE(presenter->shown.isEmpty());
    EXPECT_TRUE(userData().dictionaryLearning().pending.isEmpty());
}

TEST_F(CorrectionLearningOperationsTest, AutomaticCommitsOfferOneUndoThatRestoresBothStores)
{
    enableLearning();
    observe({ kIphone, kEmail });
    ASSERT_EQ(userData().personalDictionaryEntries().size(), 2);
    EXPECT_EQ(eventValues("correction_auto_learning_finished", "result"), (QStringList { "applied", "applied" }));
    EXPECT_EQ(eventValues("personal_dictionary_learning_changed", "action"), (QStringList { "auto_saved", "auto_saved" }));
    EXPECT_EQ(hub->personalDictionaryStore().load(), userData().personalDictionaryEntries());
    EXPECT_EQ(service->evidenceStore().load().records.size(), 2);

    // One undo offer, naming the second candidate.
    ASSERT_EQ(presenter->shown.size(), 1);
    ASSERT_NE(presenter->last<Updated>(), nullptr);
    const Updated updated = *presenter->last<Updated>();
    EXPECT_EQ(updated.candidate, kEmail);
    updated.onUndo();
    EXPECT_TRUE(userData().personalDictionaryEntries().isEmpty());
    EXPECT_TRUE(hub->personalDictionaryStore().load().isEmpty());
    const CorrectionLearningSnapshot evidence = service->evidenceStore().load();
    EXPECT_TRUE(evidence.records.isEmpty());
    EXPECT_EQ(evidence.revision, 3u); // two commits, then the undo under a revision of its own
    EXPECT_EQ(userData().correctionLearningSnapshot(), evidence);
    EXPECT_FALSE(presenter->visible);
}

// What an undo comes to is said and counted under the source "undo": put back ("undone"); or,
// once the dictionary moved on or when no evidence revision is left to write the restored
// state under, nothing written, the notice, "skipped" and the manager opened.
TEST_F(CorrectionLearningOperationsTest, AnUndoSaysAndCountsWhatItCameTo)
{
    const auto lastFinished = [&] {
        return std::make_pair(eventValues("correction_auto_learning_finished", "result").value(
                                  eventValues("correction_auto_learning_finished", "result").size() - 1),
            eventValues("correction_auto_learning_finished", "source").value(
                eventValues("correction_auto_learning_finished", "source").size() - 1));
    };
    const QString unavailable = VenkalCopy(InterfaceLanguage::english).correctionLearningUndoUnavailable();
    enableLearning();
    observe({ kIphone });
    ASSERT_NE(presenter->last<Updated>(), nullptr);
    presenter->last<Updated>()->onUndo();
    EXPECT_TRUE(userData().personalDictionaryEntries().isEmpty());
    EXPECT_EQ(lastFinished(), std::make_pair(QStringLiteral("undone"), QStringLiteral("undo")));

    // The dictionary moved on since: the newer state stays.
    observe({ kIphone }, 2);
    const std::function<void()> stale = presenter->last<Updated>()->onUndo;
    observe({ kEmail }, 3);
    const QList<PersonalDictionaryEntry> newer = userData().personalDictionaryEntries();
    ASSERT_EQ(newer.size(), 2);
    const int opened = presenter->managerOpenCount;
    stale();
    EXPECT_EQ(userData().personalDictionaryEntries(), newer);
    EXPECT_EQ(status(), unavailable);
    EXPECT_EQ(presenter->managerOpenCount, opened + 1);
    EXPECT_EQ(lastFinished(), std::make_pair(QStringLiteral("skipped"), QStringLiteral("undo")));

    // A batch that took the evidence to its largest revision cannot be undone under a new one.
    userData().setPersonalDictionaryEntries({});
    userData().setCorrectionLearningSnapshot({ {}, std::numeric_limits<quint64>::max() - 1 });
    const CorrectionCandidate colour { QStringLiteral("colour"), QStringLiteral("color"), Kind::orthographicPreference };
    observe({ colour }, 4);
    ASSERT_EQ(userData().correctionLearningSnapshot().revision, std::numeric_limits<quint64>::max());
    presenter->last<Updated>()->onUndo();
    EXPECT_EQ(userData().personalDictionaryEntries().size(), 1) << "nothing was put back";
    EXPECT_EQ(userData().correctionLearningSnapshot().revision, std::numeric_limits<quint64>::max());
    EXPECT_FALSE(userData().correctionLearningMutationOutcomeUnknown()) << "nothing is uncertain";
    EXPECT_EQ(status(), unavailable);
    EXPECT_EQ(lastFinished(), std::make_pair(QStringLiteral("skipped"), QStringLiteral("undo")));
    EXPECT_TRUE(eventValues("personal_dictionary_learning_changed", "action").filter(QStringLiteral("promoted")).isEmpty())
        << "a spelling preference is never promoted";
}

TEST_F(CorrectionLearningOperationsTest, NoQuestionOnceSomethingWasLearnedAutomatically)
{
    enableLearning();
    observe({ kIphone, kReceive });
    EXPECT_FALSE(userData().pendingCorrectionLearningCandidate());
    ASSERT_EQ(userData().dictionaryLearning().pending.size(), 1);
    EXPECT_EQ(userData().dictionaryLearning().pending.first().observed, kReceive.observed);
    EXPECT_EQ(userData().dictionaryLearning().pending.first().dictationID, kSession);
    EXPECT_EQ(eventValues("correction_candidate_decided", "decision"), QStringList { "deferred" });
    EXPECT_EQ(eventValues("correction_candidate_decided", "confirmation_stage"), QStringList { "first" });
    ASSERT_NE(presenter->last<Updated>(), nullptr); // the settlement's undo
    EXPECT_EQ(presenter->last<Updated>()->candidate, kIphone);
}

TEST_F(CorrectionLearningOperationsTest, TheReviewListIsAnsweredInTheManager)
{
    enableLearning();
    observe({ kIphone, kReceive, kAddress });
    ASSERT_EQ(userData().dictionaryLearning().pending.size(), 2);
    auto pendingID = [&](const CorrectionCandidate& candidate) {
        for (const DictionaryLearningPendingItem& item : userData().dictionaryLearning().pending) {
            if (item.observed == candidate.observed)
                return item.id;
        }
        return QUuid();
    };
    const QUuid address = pendingID(kAddress);
    const QUuid receive = pendingID(kReceive);
    operations().removePendingDictionaryItem(address);
    EXPECT_TRUE(userData().dictionaryLearning().isSuppressed(kAddress));
    operations().rememberPendingDictionaryItem(receive);
    EXPECT_TRUE(userData().dictionaryLearning().pending.isEmpty());
    ASSERT_EQ(hub->personalDictionaryStore().load().size(), 2);
    EXPECT_EQ(eventValues("correction_candidate_decided", "source").mid(2), (QStringList { "pending_list", "pending_list" }));
    // An item whose dictation already confirmed the pair is taken off the list, not learned again.
    service->dictionaryLearning().mutate(hub->currentTime(), [&](DictionaryLearningState& state) {
        state.deferCandidate(kReceive, DictionaryLearningPendingSource::observation, std::nullopt, kSession, hub->currentTime());
    });
    const CorrectionLearningSnapshot evidence = userData().correctionLearningSnapshot();
    analytics->events.clear();
    operations().rememberAllPendingDictionaryItems();
    EXPECT_TRUE(userData().dictionaryLearning().pending.isEmpty());
    EXPECT_EQ(userData().correctionLearningSnapshot(), evidence);
    EXPECT_TRUE(eventValues("correction_candidate_decided", "decision").isEmpty());
}

TEST_F(CorrectionLearningOperationsTest, AsksAtMostOneQuestionAndMovesAnOlderOneToTheReviewList)
{
    enableLearning();
    observe({ kReceive, kAddress });
    const auto first = userData().pendingCorrectionLearningCandidate();
    ASSERT_TRUE(first);
    ASSERT_NE(presenter->last<Candidate>(), nullptr);
    // A copy: the presenter's list grows with every show.
    const Candidate firstCard = *presenter->last<Candidate>();
    const Candidate* card = &firstCard;
    EXPECT_EQ(card->candidate, kReceive);
    EXPECT_EQ(card->stage, 1);
    EXPECT_EQ(card->additionalPendingCount, 1);
    EXPECT_EQ(card->destinationAppDisplayName, QStringLiteral("Mail"));
    EXPECT_EQ(userData().correctionLearningHUDPendingID(), first->id);
    EXPECT_EQ(userData().dictionaryLearning().pending.size(), 1); // the deferred "adress"

    const CorrectionCandidate wierd { QStringLiteral("wierd"), QStringLiteral("weird"), Kind::contextualCorrection };
    observe({ wierd }, 2);
    const auto second = userData().pendingCorrectionLearningCandidate();
    ASSERT_TRUE(second);
    EXPECT_EQ(second->candidate, wierd);
    EXPECT_EQ(userData().dictionaryLearning().pending.size(), 2);
    EXPECT_EQ(userData().dictionaryLearning().pending.first().observed, kReceive.observed);

    // Remember learns it and offers its undo; the stale button of the first card does nothing.
    card->onRemember();
    EXPECT_TRUE(userData().personalDictionaryEntries().isEmpty());
    const Candidate secondCard = *presenter->last<Candidate>();
    secondCard.onRemember();
    ASSERT_EQ(userData().personalDictionaryEntries().size(), 1);
    EXPECT_EQ(userData().personalDictionaryEntries().first().preferred, QStringLiteral("weird"));
    EXPECT_FALSE(userData().pendingCorrectionLearningCandidate());
    ASSERT_NE(presenter->last<Updated>(), nullptr);
    const Updated undoCard = *presenter->last<Updated>();
    undoCard.onUndo();
    EXPECT_TRUE(userData().personalDictionaryEntries().isEmpty());
    EXPECT_TRUE(hub->personalDictionaryStore().load().isEmpty());
}

TEST_F(CorrectionLearningOperationsTest, APairConfirmedTwiceElsewhereIsLearnedWithoutAsking)
{
    enableLearning();
    const PersonalDictionaryEntry learned = PersonalDictionaryEntry::make(QUuid::createUuid(), kReceive.preferred,
        { kReceive.observed }, QString(), PersonalDictionaryEntrySource::correctionMemory,
        PersonalDictionaryApplicationMode::contextualCandidate, 2);
    const CorrectionLearningRecord record { learned.id, CorrectionPair(kReceive.observed, kReceive.preferred), 2,
        hub->currentTime(), std::nullopt, QList<QUuid> { QUuid::createUuid(), QUuid::createUuid() } };
    userData().setPersonalDictionaryEntries({ learned });
    userData().setCorrectionLearningSnapshot({ { record }, 4 });
    observe({ kReceive });
    EXPECT_FALSE(userData().pendingCorrectionLearningCandidate());
    ASSERT_EQ(userData().correctionLearningSnapshot().records.size(), 1);
    EXPECT_EQ(userData().correctionLearningSnapshot().records.first().confirmationCount, 3);
    EXPECT_EQ(userData().personalDictionaryEntries().first().usageCount, 3);
    EXPECT_EQ(eventValues("correction_auto_learning_finished", "result"), QStringList { "applied" });
    // Not logged as a new learning; its third confirmation promotes the pair, and the
    // settlement's undo names it.
    EXPECT_EQ(eventValues("personal_dictionary_learning_changed", "action"), QStringList { "promoted" });
    ASSERT_NE(presenter->last<Promoted>(), nullptr);
    EXPECT_EQ(presenter->last<Promoted>()->candidate, kReceive);

    // The same strong evidence for an entry the user wrote by hand: asked again, at stage 1.
    PersonalDictionaryEntry manual = learned;
    manual.source = PersonalDictionaryEntrySource::manual;
    userData().setPersonalDictionaryEntries({ manual });
    userData().setCorrectionLearningSnapshot({ { record }, 4 });
    observe({ kReceive }, 2);
    ASSERT_TRUE(userData().pendingCorrectionLearningCandidate());
    EXPECT_EQ(userData().pendingCorrectionLearningCandidate()->confirmationStage, 1);
}

// Defaults that keep every state the stores pass through, as a kill could leave it on disk.
class StateRecordingDefaults final : public UserDefaults {
public:
    QVariant object(const QString& key) const override { return m_values.value(key); }
    void set(const QString& key, const QVariant& value) override
    {
        if (value.isValid())
            m_values.insert(key, value);
        else
            m_values.remove(key);
        states.append(m_values);
        if (m_openChanges == 0)
            writable.append(m_values);
        if (onSet)
            onSet();
    }
    void remove(const QString& key) override { set(key, QVariant()); }
    QStringList keys() const override { return m_values.keys(); }
    void synchronize() override { }
    // The moment the real defaults record what changed since the last record, which a kill
    // keeps (the document itself is written later); inside a change, at its end.
    void writeSoon() override
    {
        if (m_openChanges > 0)
            m_writeSoonHeld = true;
        else
            recorded.append(m_values);
    }
    void beginChange() override { ++m_openChanges; }
    void endChange() override
    {
        if (--m_openChanges > 0)
            return;
        writable.append(m_values);
        if (std::exchange(m_writeSoonHeld, false))
            recorded.append(m_values);
    }

    QList<QVariantMap> states;
    QList<QVariantMap> recorded;
    // The states the document's writer can take, whenever it runs: none inside a change.
    QList<QVariantMap> writable;
    // Called after each state is kept, as it is stored.
    std::function<void()> onSet;

private:
    QVariantMap m_values;
    int m_openChanges = 0;
    bool m_writeSoonHeld = false;
};

class CorrectionLearningSavedStatesTest : public CorrectionLearningOperationsTest {
protected:
    std::shared_ptr<UserDefaults> hubDefaults() override { return recording; }
    // "recieve" learned as a contextual candidate, confirmed in `confirmedBefore` dictations,
    // stored and in the hub.
    void storeLearnedReceive(int confirmedBefore)
    {
        QList<QUuid> dictations;
        for (int index = 0; index < confirmedBefore; ++index)
            dictations.append(QUuid::createUuid());
        const PersonalDictionaryEntry learned = PersonalDictionaryEntry::make(QUuid::createUuid(), kReceive.preferred,
            { kReceive.observed }, QString(), PersonalDictionaryEntrySource::correctionMemory,
            PersonalDictionaryApplicationMode::contextualCandidate, confirmedBefore);
        const CorrectionLearningRecord record { learned.id, CorrectionPair(kReceive.observed, kReceive.preferred),
            confirmedBefore, hub->currentTime(), std::nullopt, dictations };
        ASSERT_TRUE(hub->personalDictionaryStore().saveReportingFailure({ learned }));
        ASSERT_TRUE(service->evidenceStore().save({ { record }, 4 }));
        userData().setPersonalDictionaryEntries({ learned });
        userData().setCorrectionLearningSnapshot({ { record }, 4 });
    }
    std::shared_ptr<StateRecordingDefaults> recording = std::make_shared<StateRecordingDefaults>();
};

// The confirmation that earns a promotion and the promotion are one change: no state in between
// (the confirmation counted, the entry still a contextual candidate) is ever stored, since
// nothing would promote it later.
TEST_F(CorrectionLearningSavedStatesTest, AConfirmationAndThePromotionItEarnsAreStoredAsOne)
{
    struct Road {
        const char* name;
        int confirmedBefore;
        bool answered;
    };
    quint64 generation = 0;
    for (const Road& road : { Road { "the person remembers it from the card", 1, true },
             Road { "learned without asking", 2, false } }) {
        SCOPED_TRACE(road.name);
        enableLearning();
        ASSERT_NO_FATAL_FAILURE(storeLearnedReceive(road.confirmedBefore));
        recording->states.clear();
        recording->recorded.clear();
        recording->writable.clear();

        observe({ kReceive }, ++generation);
        if (road.answered) {
            const std::optional<PendingCorrectionLearningCandidate> pending = userData().pendingCorrectionLearningCandidate();
            ASSERT_TRUE(pending);
            operations().rememberPendingCorrectionLearningCandidate(pending->id);
        }

        const auto termEntries = [&](const QList<PersonalDictionaryEntry>& entries) {
            QList<PersonalDictionaryEntry> found;
            for (const PersonalDictionaryEntry& entry : entries)
                if (entry.preferred == kReceive.preferred)
                    found.append(entry);
            return found;
        };
        const QList<PersonalDictionaryEntry> after = termEntries(hub->personalDictionaryStore().load());
        ASSERT_EQ(after.size(), 1);
        EXPECT_EQ(after.first().applicationMode, PersonalDictionaryApplicationMode::protectedTerm);
        EXPECT_EQ(after.first().usageCount, road.confirmedBefore + 1);
        // What a kill keeps: the confirmation's evidence and the dictionary entry it names come
        // together (a promotion moves the entry to a new id; evidence naming the old one is an
        // orphan, purged at the next start).
        // Also what the document's writer can take whenever it runs (a kill after that write
        // keeps it, recorded or not).
        ASSERT_FALSE(recording->recorded.isEmpty());
        ASSERT_FALSE(recording->writable.isEmpty());
        for (const QVariantMap& state : recording->recorded + recording->writable) {
            const auto defaults = std::make_shared<InMemoryUserDefaults>(state);
            const QList<PersonalDictionaryEntry> stored = termEntries(PersonalDictionaryStore(defaults).load());
            const CorrectionLearningSnapshot evidence = CorrectionLearningStore(defaults).load();
            ASSERT_EQ(stored.size(), 1);
            ASSERT_EQ(evidence.records.size(), 1);
            EXPECT_EQ(evidence.records.first().entryID, stored.first().id) << "a kept state's evidence names no entry";
            EXPECT_EQ(evidence.records.first().confirmationCount, stored.first().usageCount)
                << "a kept state counts the confirmation in one store only";
        }
        ASSERT_FALSE(recording->states.isEmpty());
        for (const QVariantMap& state : recording->states) {
            const QList<PersonalDictionaryEntry> stored
                = termEntries(PersonalDictionaryStore(std::make_shared<InMemoryUserDefaults>(state)).load());
            ASSERT_EQ(stored.size(), 1);
            EXPECT_TRUE(stored.first().usageCount == road.confirmedBefore
                || stored.first().applicationMode == PersonalDictionaryApplicationMode::protectedTerm)
                << "a stored state holds the new confirmation (" << stored.first().usageCount
                << " uses) on an entry that was not promoted";
        }
    }
}

// A promotion turned back (the card's Undo, the settlement's undo, a later correction writing
// the alias back, the person's edit of the entry in the Studio) blocks the pair before the
// dictionary that demotes it is stored: no stored
// state holds the pair demoted while the learning state, as recorded at that moment, lacks its
// block (nothing would block it later, and its next confirmation would promote it again). Once
// the demotion is stored, nothing is left noted for a start to finish.
TEST_F(CorrectionLearningSavedStatesTest, APromotionTurnedBackIsBlockedBeforeTheDemotionIsStored)
{
    struct Road {
        const char* name;
        int confirmedBefore;
        bool answered;
        bool reversedByACorrection;
        bool editedInTheStudio = false;
    };
    const CorrectionPair pair(kReceive.observed, kReceive.preferred);
    const CorrectionCandidate reversal { kReceive.preferred, kReceive.observed, Kind::contextualCorrection };
    quint64 generation = 0;
    for (const Road& road : { Road { "the card's Undo of the promotion", 1, true, false },
             Road { "the undo of a settlement that promoted it", 2, false, false },
             Road { "a later correction writing the alias back", 2, false, true },
             Road { "the Studio's edit making it a contextual term", 2, false, false, true } }) {
        SCOPED_TRACE(road.name);
        service->dictionaryLearning().setState(DictionaryLearningState::empty());
        enableLearning();
        ASSERT_NO_FATAL_FAILURE(storeLearnedReceive(road.confirmedBefore));
        observe({ kReceive }, ++generation);
        if (road.answered) {
            const std::optional<PendingCorrectionLearningCandidate> pending = userData().pendingCorrectionLearningCandidate();
            ASSERT_TRUE(pending);
            operations().rememberPendingCorrectionLearningCandidate(pending->id);
        }
        ASSERT_EQ(userData().personalDictionaryEntries().size(), 1);
        ASSERT_EQ(userData().personalDictionaryEntries().first().applicationMode, PersonalDictionaryApplicationMode::protectedTerm);

        QList<std::pair<QVariantMap, DictionaryLearningState>> stored;
        recording->onSet = [&] { stored.append({ recording->states.last(), userData().dictionaryLearning() }); };
        if (road.editedInTheStudio) {
            const PersonalDictionaryEntry promoted = userData().personalDictionaryEntries().first();
            // Refused edits block nothing.
            EXPECT_FALSE(operations().updatePersonalDictionaryEntry(promoted.id, QStringLiteral("  "), promoted.aliases.join(u','),
                promoted.domain, PersonalDictionaryApplicationMode::contextualCandidate, QStringLiteral("dictionary_manager_sheet")));
            EXPECT_FALSE(userData().dictionaryLearning().isPromotionBlocked(pair)) << "a refused edit left a block";
            ASSERT_TRUE(operations().updatePersonalDictionaryEntry(promoted.id, promoted.preferred, promoted.aliases.join(u','),
                promoted.domain, PersonalDictionaryApplicationMode::contextualCandidate, QStringLiteral("dictionary_manager_sheet")));
        } else if (road.reversedByACorrection) {
            observe({ reversal }, ++generation);
        } else {
            ASSERT_NE(presenter->last<Promoted>(), nullptr);
            presenter->last<Promoted>()->onUndo();
        }
        recording->onSet = nullptr;

        const QList<PersonalDictionaryEntry> after = hub->personalDictionaryStore().load();
        ASSERT_FALSE(after.isEmpty());
        EXPECT_EQ(after.first().applicationMode, PersonalDictionaryApplicationMode::contextualCandidate);
        EXPECT_TRUE(userData().dictionaryLearning().isPromotionBlocked(pair));
        EXPECT_TRUE(userData().dictionaryLearning().pendingDemotions.isEmpty()) << "a stored demotion left noted";
        ASSERT_FALSE(stored.isEmpty());
        for (const auto& [defaultsState, learningState] : stored) {
            for (const PersonalDictionaryEntry& entry :
                PersonalDictionaryStore(std::make_shared<InMemoryUserDefaults>(defaultsState)).load()) {
                if (entry.preferred == kReceive.preferred
                    && entry.applicationMode == PersonalDictionaryApplicationMode::contextualCandidate) {
                    EXPECT_TRUE(learningState.isPromotionBlocked(pair))
                        << "the pair stored demoted while its block was not yet recorded";
                }
            }
        }
    }
}

TEST_F(CorrectionLearningOperationsTest, AnUnansweredQuestionExpiresIntoTheReviewList)
{
    enableLearning();
    operations().setCandidateExpiryDelay(std::chrono::milliseconds(20));
    observe({ kReceive });
    ASSERT_TRUE(userData().pendingCorrectionLearningCandidate());
    ASSERT_TRUE(testing::waitUntil([&] { return !userData().pendingCorrectionLearningCandidate(); }, "the question expired"));
    EXPECT_EQ(userData().dictionaryLearning().pending.size(), 1);
    EXPECT_FALSE(presenter->visible);
}

TEST_F(CorrectionLearningOperationsTest, RejectingSuppressesThePairAndDisablingWithdrawsConsent)
{
    enableLearning();
    observe({ kReceive });
    const Candidate rejected = *presenter->last<Candidate>();
    rejected.onReject();
    EXPECT_TRUE(userData().dictionaryLearning().isSuppressed(kReceive));
    observe({ kReceive }, 2);
    EXPECT_FALSE(userData().pendingCorrectionLearningCandidate());

    observe({ kAddress }, 3);
    const Candidate disabled = *presenter->last<Candidate>();
    disabled.onDisable();
    EXPECT_EQ(operations().correctionLearningConsent(), CorrectionLearningConsent::disabled);
    EXPECT_FALSE(userData().pendingCorrectionLearningCandidate());
    EXPECT_EQ(eventValues("correction_learning_consent_changed", "status"), QStringList { "disabled" });
}

TEST_F(CorrectionLearningOperationsTest, TurningOffEndsTheQuestionAndTheReviewListAndTheSameAnswerSavesNothing)
{
    enableLearning();
    observe({ kReceive, kAddress });
    ASSERT_TRUE(userData().pendingCorrectionLearningCandidate());
    ASSERT_EQ(userData().dictionaryLearning().pending.size(), 1);

    // The answer it already has: the card goes, nothing is saved or logged.
    const QJsonObject workspaceBefore = userData().workspace().toJson();
    operations().setCorrectionLearningConsent(CorrectionLearningConsent::enabled, QStringLiteral("settings"));
    EXPECT_FALSE(presenter->visible);
    EXPECT_TRUE(eventValues("correction_learning_consent_changed", "status").isEmpty());

    const QStringList decidedBefore = eventValues("correction_candidate_decided", "decision");
    operations().setCorrectionLearningConsent(CorrectionLearningConsent::disabled, QStringLiteral("settings"));
    EXPECT_EQ(eventValues("correction_learning_consent_changed", "status"), QStringList { "disabled" });
    EXPECT_FALSE(userData().pendingCorrectionLearningCandidate());
    EXPECT_TRUE(userData().dictionaryLearning().pending.isEmpty()) << "the review list goes with the consent";
    // The cleared question logs no answer of its own.
    EXPECT_EQ(eventValues("correction_candidate_decided", "decision"), decidedBefore);
    // An answer to the question is logged as coming from the observation.
    setConsent(CorrectionLearningConsent::enabled);
    userData().setActiveCorrectionLearningDeliveryContext(
        CorrectionLearningDeliveryContext { QStringLiteral("org.example.mail"), QStringLiteral("Mail"), QStringLiteral("email") });
    observe({ kReceive }, 2);
    ASSERT_NE(presenter->last<Candidate>(), nullptr);
    const Candidate asked = *presenter->last<Candidate>();
    asked.onReject();
    EXPECT_EQ(eventValues("correction_candidate_decided", "decision").last(), "rejected");
    EXPECT_EQ(eventValues("correction_candidate_decided", "source").last(), "observation");
    setConsent(CorrectionLearningConsent::disabled);

    // Off again: still ends whatever runs, logs nothing more.
    const QJsonObject disabledWorkspace = userData().workspace().toJson();
    userData().setActiveCorrectionLearningDeliveryContext(
        CorrectionLearningDeliveryContext { QStringLiteral("org.example.mail"), QStringLiteral("Mail"), QStringLiteral("email") });
    operations().setCorrectionLearningConsent(CorrectionLearningConsent::disabled, QStringLiteral("settings"));
    EXPECT_FALSE(userData().activeCorrectionLearningDeliveryContext());
    EXPECT_EQ(eventValues("correction_learning_consent_changed", "status").size(), 1);
    EXPECT_EQ(userData().workspace().toJson(), disabledWorkspace);
    EXPECT_NE(workspaceBefore, disabledWorkspace);
}

TEST_F(CorrectionLearningOperationsTest, EndingTheRuntimeClearsTheGateTheQuestionAndTheCard)
{
    enableLearning();
    observe({ kReceive });
    ASSERT_TRUE(userData().pendingCorrectionLearningCandidate());
    ASSERT_TRUE(userData().pendingCorrectionLearningCandidateExpirationTask());
    const HubTaskHandle expiry = *userData().pendingCorrectionLearningCandidateExpirationTask();
    CorrectionLearningPolicy gate;
    gate.processedRequestKeys.insert({ { { kSession, 1 }, 0 }, CorrectionPair(kReceive.observed, kReceive.preferred) });
    userData().setCorrectionLearningPolicy(gate);

    // Without clearing the candidate only the gate starts afresh.
    service->cancelCorrectionLearningRuntime(CorrectionObservationCancellationReason::newRecording, false);
    EXPECT_TRUE(userData().correctionLearningPolicy().processedRequestKeys.isEmpty());
    EXPECT_TRUE(userData().pendingCorrectionLearningCandidate());
    EXPECT_TRUE(presenter->visible);

    // At termination (the hub's call without a reason): stale, and the question goes too.
    service->cancelCorrectionLearningRuntime();
    EXPECT_FALSE(userData().pendingCorrectionLearningCandidate());
    EXPECT_FALSE(userData().correctionLearningHUDPendingID());
    EXPECT_TRUE(expiry.isCancelled());
    EXPECT_FALSE(presenter->visible);
    // Nothing went to the review list.
    EXPECT_TRUE(userData().dictionaryLearning().pending.isEmpty());
}

TEST_F(CorrectionLearningOperationsTest, TheConsentQuestionAtItsFirstOpportunity)
{
    operations().presentCorrectionLearningConsent(QStringLiteral("first_opportunity"));
    ASSERT_NE(presenter->last<Consent>(), nullptr);
    const Consent first = *presenter->last<Consent>();
    first.onNotNow();
    EXPECT_EQ(operations().correctionLearningConsent(), CorrectionLearningConsent::disabled);
    operations().presentCorrectionLearningConsent(QStringLiteral("settings"));
    const Consent second = *presenter->last<Consent>();
    second.onNotNow();
    EXPECT_EQ(operations().correctionLearningConsent(), CorrectionLearningConsent::disabled);
    second.onEnable();
    EXPECT_EQ(operations().correctionLearningConsent(), CorrectionLearningConsent::enabled);
    EXPECT_FALSE(presenter->visible);
}

TEST_F(CorrectionLearningOperationsTest, AnUncertainResultSetsTheFlagAndOpensTheManager)
{
    const PersonalDictionaryEntry learned = PersonalDictionaryEntry::make(QUuid::createUuid(), QStringLiteral("the"),
        { QStringLiteral("teh") }, QString(), PersonalDictionaryEntrySource::correctionMemory,
        PersonalDictionaryApplicationMode::contextualCandidate);
    userData().setPersonalDictionaryEntries({ learned });
    userData().setCorrectionLearningSnapshot({ { { learned.id, CorrectionPair(QStringLiteral("teh"), QStringLiteral("the")),
                                                  1, hub->currentTime(), std::nullopt, std::nullopt } },
        std::numeric_limits<quint64>::max() });
    operations().resetCorrectionLearningEvidence();
    EXPECT_TRUE(userData().correctionLearningMutationOutcomeUnknown());
    EXPECT_EQ(status(), VenkalCopy(InterfaceLanguage::english).correctionLearningOutcomeUnknown());
    EXPECT_EQ(presenter->managerOpenCount, 1);
}

TEST_F(CorrectionLearningOperationsTest, AReloadPurgesEvidenceOfEntriesNoLongerThere)
{
    const PersonalDictionaryEntry kept = PersonalDictionaryEntry::make(QUuid::createUuid(), QStringLiteral("the"),
        { QStringLiteral("teh") }, QString(), PersonalDictionaryEntrySource::correctionMemory,
        PersonalDictionaryApplicationMode::contextualCandidate);
    auto record = [&](const QUuid& entry) {
        return CorrectionLearningRecord { entry, CorrectionPair(QStringLiteral("teh"), QStringLiteral("the")), 1,
            hub->currentTime(), std::nullopt, std::nullopt };
    };
    ASSERT_TRUE(service->evidenceStore().save({ { record(kept.id) }, 7 }));
    userData().setCorrectionLearningMutationOutcomeUnknown(true);
    operations().reloadCorrectionLearningEvidence({ kept });
    EXPECT_EQ(userData().correctionLearningSnapshot().revision, 7u);
    EXPECT_FALSE(userData().correctionLearningMutationOutcomeUnknown());

    ASSERT_TRUE(service->evidenceStore().save({ { record(kept.id), record(QUuid::createUuid()) }, 7 }));
    operations().reloadCorrectionLearningEvidence({ kept });
    const CorrectionLearningSnapshot stored = service->evidenceStore().load();
    EXPECT_EQ(stored, (CorrectionLearningSnapshot { { record(kept.id) }, 8 }));
    EXPECT_EQ(userData().correctionLearningSnapshot(), stored);
}

TEST_F(CorrectionLearningOperationsTest, RemovingALearnedEntryNeverSuggestsItsTermAgain)
{
    enableLearning();
    observe({ kIphone });
    const QUuid id = userData().personalDictionaryEntries().first().id;
    analytics->events.clear();
    operations().removePersonalDictionaryEntry(QUuid::createUuid(), QStringLiteral("dictionary_manager_sheet"));
    EXPECT_TRUE(analytics->events.isEmpty());
    operations().removePersonalDictionaryEntry(id, QStringLiteral("dictionary_manager_sheet"));
    EXPECT_TRUE(hub->personalDictionaryStore().load().isEmpty());
    EXPECT_TRUE(service->evidenceStore().load().records.isEmpty());
    EXPECT_EQ(eventValues("dictionary_entry_deleted", "entry_type"), QStringList { "correction_rule" });
    EXPECT_TRUE(userData().dictionaryLearning().isSuppressed(kIphone));
    EXPECT_EQ(status(), QStringLiteral("Personal dictionary entry removed."));
}

// The manager's Undo puts a deleted learned entry back as it was, in both stores, with its
// evidence, and its term may be suggested again; a second restore of it changes nothing.
TEST_F(CorrectionLearningOperationsTest, ARestoredEntryComesBackWithItsEvidenceAndItsTermSuggestedAgain)
{
    enableLearning();
    observe({ kIphone });
    const PersonalDictionaryEntry entry = userData().personalDictionaryEntries().first();
    const CorrectionLearningSnapshot before = service->evidenceStore().load();
    const QList<PersonalDictionaryEntry> storedBefore = hub->personalDictionaryStore().load();
    const QList<PersonalDictionaryEntry> listedBefore = userData().personalDictionaryEntries();
    ASSERT_FALSE(before.records.isEmpty());
    operations().removePersonalDictionaryEntry(entry.id, QStringLiteral("dictionary_manager_sheet"));
    ASSERT_TRUE(hub->personalDictionaryStore().load().isEmpty());

    ASSERT_TRUE(operations().restorePersonalDictionaryEntries({ entry }, before.records, QStringLiteral("dictionary_manager_sheet")));
    const auto asStored = [](const QList<PersonalDictionaryEntry>& entries) {
        std::string read;
        for (const PersonalDictionaryEntry& stored : entries)
            read += QStringList { stored.id.toString(), stored.preferred, stored.aliases.join(u'|'), stored.domain,
                        QString::number(int(stored.source)), QString::number(int(stored.applicationMode)) }
                        .join(u';')
                        .toStdString()
                 + "\n";
        return read;
    };
    EXPECT_EQ(asStored(hub->personalDictionaryStore().load()), asStored(storedBefore));
    EXPECT_EQ(asStored(userData().personalDictionaryEntries()), asStored(listedBefore));
    EXPECT_EQ(service->evidenceStore().load().records, before.records);
    EXPECT_EQ(userData().correctionLearningSnapshot().records, before.records);
    EXPECT_FALSE(userData().dictionaryLearning().isSuppressed(kIphone));
    EXPECT_EQ(status(), QStringLiteral("Personal dictionary entry restored."));

    EXPECT_FALSE(operations().restorePersonalDictionaryEntries({ entry }, before.records, QStringLiteral("dictionary_manager_sheet")))
        << "it is listed already";
    EXPECT_EQ(service->evidenceStore().load().records, before.records);
}

// "Delete selected" over 5,000 entries and its Undo: every entry back as stored, with the
// evidence deleted with it, on the disk a start after a kill reads (the defaults' coalescing
// delay never comes due here); an entry whose term was added again since stays out alone.
TEST(CorrectionLearningOperationsRestore, ManyDeletedEntriesComeBackWholeOnDiskAndAReaddedTermStaysOut)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString domain = QStringLiteral("com.example.restore");
    LifecycleNotices lifecycle;
    AppState::Environment env = testing::hubTestEnvironment(
        std::make_shared<JsonUserDefaults>(domain, folder.filePath(QStringLiteral("defaults")), std::chrono::hours(1)),
        folder.filePath(QStringLiteral("store")), lifecycle);
    HubServices services;
    auto learning = std::make_unique<LearningService>();
    LearningService* service = learning.get();
    services.learning = std::move(learning);
    AppState hub(std::move(env), std::move(services));
    CorrectionLearningOperations& operations = service->correctionLearning();
    // The files as a kill leaves them, read by a start in a folder of its own: a start over the
    // live folder would write back what it read, over the store's own writes. The change record
    // is taken before the document, so a write that ends meanwhile (its document renamed in, the
    // lines it holds dropped) cannot hide a change from the copy.
    const auto afterAKill = [&] {
        QTemporaryDir after;
        const QString name = JsonUserDefaults::fileNameForDomain(domain) + QStringLiteral(".json");
        const QString live = folder.filePath(QStringLiteral("defaults/")) + name;
        QFile::copy(live + QStringLiteral(".changes"), after.filePath(name + QStringLiteral(".changes")));
        QFile::copy(live, after.filePath(name));
        return PersonalDictionaryStore(std::make_shared<JsonUserDefaults>(domain, after.path())).load();
    };

    QList<PersonalDictionaryEntry> terms;
    for (int index = 0; index < 5000; ++index)
        terms << PersonalDictionaryEntry::make(QUuid::createUuid(), QStringLiteral("Term %1").arg(index, 4, 10, QLatin1Char('0')),
            { QStringLiteral("alias %1").arg(index) }, QString(), PersonalDictionaryEntrySource::manual,
            PersonalDictionaryApplicationMode::protectedTerm);
    ASSERT_TRUE(hub.personalDictionaryStore().saveReportingFailure(terms));
    hub.userData().setPersonalDictionaryEntries(terms);
    QList<CorrectionLearningRecord> evidence;
    for (const int index : { 0, 2500, 4999 }) {
        CorrectionLearningRecord record;
        record.entryID = terms.at(index).id;
        record.pair = CorrectionPair(QStringLiteral("observed %1").arg(index), terms.at(index).preferred);
        record.confirmationCount = 1;
        record.lastConfirmedAt = hub.currentTime();
        evidence.append(record);
    }
    ASSERT_TRUE(service->evidenceStore().save({ evidence, 1 }));
    operations.reloadCorrectionLearningEvidence(terms);
    ASSERT_EQ(afterAKill(), terms);

    QSet<QUuid> ids;
    for (const PersonalDictionaryEntry& entry : terms)
        ids.insert(entry.id);
    operations.removePersonalDictionaryEntries(ids, QStringLiteral("dictionary_manager_sheet"));
    ASSERT_TRUE(hub.userData().personalDictionaryEntries().isEmpty());
    ASSERT_TRUE(afterAKill().isEmpty()) << "a kill right after the removal brings none back";
    ASSERT_TRUE(service->evidenceStore().load().records.isEmpty());

    ASSERT_TRUE(operations.restorePersonalDictionaryEntries(terms, evidence, QStringLiteral("dictionary_manager_sheet")));
    EXPECT_EQ(hub.runtimeStatus().statusMessage(), QStringLiteral("Restored 5000 personal dictionary entries."));
    EXPECT_EQ(hub.userData().personalDictionaryEntries(), terms);
    EXPECT_EQ(afterAKill(), terms) << "a kill right after Undo loses none of it";
    EXPECT_EQ(service->evidenceStore().load().records, evidence);

    // Three deleted; one of their terms is added anew before Undo: the other two come back, the
    // new entry stays as it was added, and the person is told.
    const QList<PersonalDictionaryEntry> three { terms.at(0), terms.at(1), terms.at(2) };
    operations.removePersonalDictionaryEntries({ terms.at(0).id, terms.at(1).id, terms.at(2).id }, QStringLiteral("dictionary_manager_sheet"));
    ASSERT_TRUE(operations.addPersonalDictionaryEntry(
        QStringLiteral("Term 0001"), QStringLiteral("again"), QString(), QStringLiteral("dictionary_manager_sheet"), QStringLiteral("manager_header")));
    ASSERT_TRUE(operations.restorePersonalDictionaryEntries(three, evidence, QStringLiteral("dictionary_manager_sheet")));
    EXPECT_EQ(hub.runtimeStatus().statusMessage(),
        QStringLiteral("Restored 2 personal dictionary entries; 1 were not, as the same term was added again."));
    const QList<PersonalDictionaryEntry> listed = hub.userData().personalDictionaryEntries();
    ASSERT_EQ(listed.size(), 5000);
    EXPECT_EQ(listed.at(0), terms.at(0));
    EXPECT_NE(listed.at(1).id, terms.at(1).id);
    EXPECT_EQ(listed.at(1).aliases, QStringList { QStringLiteral("again") });
    EXPECT_EQ(listed.at(2), terms.at(2));
    EXPECT_EQ(afterAKill(), listed);
    EXPECT_EQ(service->evidenceStore().load().records, (QList<CorrectionLearningRecord> { evidence.at(1), evidence.at(2), evidence.at(0) }))
        << "the evidence of the two that came back, after the evidence kept";
    EXPECT_FALSE(operations.restorePersonalDictionaryEntries(three, evidence, QStringLiteral("dictionary_manager_sheet")))
        << "all listed already";
}

TEST_F(CorrectionLearningOperationsTest, UpdatingALearnedEntryDropsItsEvidence)
{
    enableLearning();
    observe({ kIphone });
    const PersonalDictionaryEntry learned = userData().personalDictionaryEntries().first();
    EXPECT_EQ(operations().correctionLearningConfirmationCount(learned.id), 1);
    EXPECT_TRUE(operations().updatePersonalDictionaryEntry(learned.id, QStringLiteral("iPhone "),
        QStringLiteral("ifone， aiphone；ai fone\n"), QString(), PersonalDictionaryApplicationMode::protectedTerm,
        QStringLiteral("dictionary_manager_sheet")));
    EXPECT_EQ(userData().personalDictionaryEntries().first().aliases,
        (QStringList { "ifone", QStringLiteral("aiphone；ai fone") }));
    EXPECT_EQ(operations().correctionLearningConfirmationCount(learned.id), 0);
    EXPECT_TRUE(service->evidenceStore().load().records.isEmpty());
    EXPECT_EQ(status(), QStringLiteral("Updated personal dictionary entry for iPhone."));

    EXPECT_FALSE(operations().updatePersonalDictionaryEntry(learned.id, QStringLiteral("  "), QString(), QString(),
        PersonalDictionaryApplicationMode::protectedTerm, QStringLiteral("dictionary_manager_sheet")));
    EXPECT_EQ(status(), QStringLiteral("Unable to save this dictionary entry. Check the input and try again."));
}

TEST_F(CorrectionLearningOperationsTest, GlossarySuggestionsAreMadeLocally)
{
    hub->runtimeStatus().setStatusMessage(QStringLiteral("before"));
    const auto blank = operations().generatePersonalDictionarySuggestions(" ", "\n", QString());
    ASSERT_FALSE(blank);
    EXPECT_EQ(blank.error(), AzureRewriteError::emptyResponse);
    EXPECT_EQ(status(), QStringLiteral("before"));
    EXPECT_TRUE(analytics->events.isEmpty());

    const auto made = operations().generatePersonalDictionarySuggestions(QString(), " Kubernetes / k8s ", QString());
    ASSERT_TRUE(made);
    ASSERT_EQ(made.value().size(), 1);
    EXPECT_EQ(made.value().first().aliases, QStringList { "k8s" });
    EXPECT_EQ(made.value().first().reason, QStringLiteral("Prepared from the term variants you provided."));
    EXPECT_EQ(status(), QStringLiteral("Prepared 1 dictionary suggestions."));
    EXPECT_EQ(eventValues("dictionary_bootstrap_completed", "result"), QStringList { "success" });
}

class HistoryWordFixTest : public CorrectionLearningOperationsTest {
protected:
    QUuid addHistoryEntry(const QString& output)
    {
        ExpressionHistoryEntry entry;
        entry.id = QUuid::createUuid();
        entry.createdAt = hub->currentTime();
        entry.outputText = output;
        hub->setRecentExpressions({ entry });
        return entry.id;
    }
    using Result = HistoryWordCorrectionResult::Kind;
};

TEST_F(HistoryWordFixTest, LearnsWhateverTheConsentAndOnlyOncePerEntry)
{
    enableLearning(CorrectionLearningConsent::disabled);
    const QUuid entry = addHistoryEntry(QStringLiteral("Please send the file to Kubernetis today."));
    EXPECT_EQ(operations().saveHistoryWordCorrection(QUuid::createUuid(), "Kubernetis", "Kubernetes").kind, Result::failed);
    EXPECT_EQ(operations().saveHistoryWordCorrection(entry, " Kubernetis ", "Kubernetes").kind, Result::saved);
    ASSERT_EQ(userData().personalDictionaryEntries().size(), 1);
    const CorrectionLearningSnapshot evidence = userData().correctionLearningSnapshot();
    ASSERT_EQ(evidence.records.size(), 1);
    EXPECT_EQ(evidence.records.first().confirmedDictationIDs, QList<QUuid> { entry });
    ASSERT_NE(presenter->last<Updated>(), nullptr);
    EXPECT_EQ(eventValues("correction_candidate_decided", "source"), QStringList { "history" });

    // The same fix again: the evidence already counts this entry.
    analytics->events.clear();
    EXPECT_EQ(operations().saveHistoryWordCorrection(entry, "Kubernetis", "Kubernetes").kind, Result::saved);
    EXPECT_EQ(userData().correctionLearningSnapshot(), evidence);
    EXPECT_TRUE(analytics->events.isEmpty());
}

TEST_F(HistoryWordFixTest, RefusalsAndConflicts)
{
    const QUuid entry = addHistoryEntry(QStringLiteral("meet teh team at 10"));
    struct Case {
        const char* observed;
        const char* preferred;
        HistoryWordCorrectionValidation::Kind expected;
    };
    for (const Case& c : { Case { " ", "the", HistoryWordCorrectionValidation::Kind::empty },
             Case { "teh", " teh ", HistoryWordCorrectionValidation::Kind::unchanged },
             Case { "te", "the", HistoryWordCorrectionValidation::Kind::notInText },
             Case { "10", "11", HistoryWordCorrectionValidation::Kind::inadmissible } }) {
        SCOPED_TRACE(c.observed);
        const HistoryWordCorrectionResult result = operations().saveHistoryWordCorrection(entry, c.observed, c.preferred);
        EXPECT_EQ(result.kind, Result::invalid);
        EXPECT_EQ(result.validation.kind, c.expected);
    }
    EXPECT_TRUE(userData().personalDictionaryEntries().isEmpty());

    // "teh" already maps to another spelling: reported in the status line, answered `failed`.
    const PersonalDictionaryEntry other = PersonalDictionaryEntry::make(QUuid::createUuid(), QStringLiteral("tech"),
        { QStringLiteral("teh") }, QString(), PersonalDictionaryEntrySource::correctionMemory,
        PersonalDictionaryApplicationMode::contextualCandidate);
    userData().setPersonalDictionaryEntries({ other });
    EXPECT_EQ(operations().saveHistoryWordCorrection(entry, "teh", "the").kind, Result::failed);
    EXPECT_EQ(status(),
        QStringLiteral("This correction conflicts with an existing memory. Review Correction Memory before saving."));
    EXPECT_EQ(userData().personalDictionaryEntries(), QList<PersonalDictionaryEntry> { other });
}

} // namespace
} // namespace venkal
