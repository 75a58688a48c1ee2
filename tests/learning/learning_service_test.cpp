// The learning feature in the hub: what it loads at start-up and for every account, what it
// records, and the protected terms it chooses, over the real stores and a real account change.

#include "learning/learning_service.h"

#include "app/hub/app_state.h"
#include "app/account/hub_account_state.h"
#include "app/assistants/history/expression_history_entry.h"
#include "app/hub/hub_user_data_state.h"
#include "app/learning/learning_card_requests.h"
#include "app/learning/personal_dictionary_store.h"
#include "app/settings/expression_input_language.h"
#include "app/storage/background_file_store.h"
#include "learning/correction/correction_learning_store.h"
#include "learning/dictionary/dictionary_learning_state_store.h"
#include "platform/linux/json_user_defaults.h"
#include "platform/system/tasks/program_pool.h"
#include "tests/account/firebase_auth_service_fixture.h"
#include "tests/app/hub_test_environment.h"
#include "tests/support/files/file_permissions.h"
#include "tests/support/runner/test_wait.h"

#include <QCoreApplication>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThreadPool>

#include <gtest/gtest.h>

namespace venkal {
namespace {

const QDateTime kServiceAt(QDate(2026, 12, 16), QTime(11, 0), Qt::UTC);

PersonalDictionaryEntry serviceTerm(const QString& preferred, const QStringList& aliases = {},
    PersonalDictionaryEntrySource source = PersonalDictionaryEntrySource::manual,
    PersonalDictionaryApplicationMode mode = PersonalDictionaryApplicationMode::protectedTerm)
{
    return PersonalDictionaryEntry::make(QUuid::createUuid(), preferred, aliases, QString(), source, mode);
}

class LearningServiceTest : public ::testing::Test {
protected:
    AppState::Environment environment()
    {
        AppState::Environment env = testing::hubTestEnvironment(defaults, storeDir.path(), lifecycle);
        env.files = files;
        return env;
    }
    std::unique_ptr<AppState> makeHub(FirebaseAuthService* auth = nullptr)
    {
        AppState::Environment env = environment();
        env.auth = auth;
        HubServices services;
        auto learning = std::make_unique<LearningService>();
        service = learning.get();
        services.learning = std::move(learning);
        return std::make_unique<AppState>(std::move(env), std::move(services));
    }
    static QString scoped(const QString& key, const std::optional<QString>& space)
    {
        return space ? key + QStringLiteral(".session.") + *space : key;
    }
    std::optional<QByteArray> learningFile(const std::optional<QString>& space) const
    {
        return test::readFile(files->fileURL(scoped(DictionaryLearningStateStore::storageKey(), space)));
    }

    QTemporaryDir storeDir;
    std::shared_ptr<JsonUserDefaults> defaults = std::make_shared<JsonUserDefaults>(QStringLiteral("com.venkal.learning-test"),
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation), std::chrono::milliseconds(0));
    LifecycleNotices lifecycle;
    std::shared_ptr<BackgroundFileStore> files
        = std::make_shared<BackgroundFileStore>(storeDir.path(), std::chrono::milliseconds(300), QStringLiteral("test-store"));
    LearningService* service = nullptr;
};

TEST_F(LearningServiceTest, StartUpLoadsTheAccountsDataAndAnAccountChangeSwitchesIt)
{
    testing::AuthServiceFixture auth;
    FirebaseAuthService& signIn = auth.start();
    const FirebaseAuthenticatedUser guest = auth.signInGuest();
    const QString space = QStringLiteral("firebase.") + guest.uid + QStringLiteral(".live");

    // The guest's stored data: a learned entry stored before a manual one, evidence, and a
    // learning state with a pending item the dictionary covers and usage of a deleted term.
    const PersonalDictionaryEntry learned = serviceTerm(QStringLiteral("Kubernetes"), { QStringLiteral("kubernetis") },
        PersonalDictionaryEntrySource::correctionMemory);
    const PersonalDictionaryEntry manual = serviceTerm(QStringLiteral("GitHub"));
    defaults->set(scoped(PersonalDictionaryStore::storageKey(), space), PersonalDictionaryStore::encode({ learned, manual }));
    CorrectionLearningSnapshot evidence;
    evidence.revision = 3;
    evidence.records.append({ learned.id, CorrectionPair(QStringLiteral("kubernetis"), QStringLiteral("Kubernetes")), 2, kServiceAt });
    defaults->set(scoped(CorrectionLearningStore::storageKey(), space), CorrectionLearningStore::encode(evidence));
    DictionaryLearningState stored;
    stored.deferCandidate({ QStringLiteral("kubernetis"), QStringLiteral("Kubernetes"), CorrectionCandidateKind::contextualCorrection },
        DictionaryLearningPendingSource::observation, std::nullopt, std::nullopt, kServiceAt);
    stored.deferCandidate({ QStringLiteral("gitlub"), QStringLiteral("GitLab"), CorrectionCandidateKind::contextualCorrection },
        DictionaryLearningPendingSource::observation, std::nullopt, std::nullopt, kServiceAt);
    stored.recordUsage({ QStringLiteral("github"), QStringLiteral("deleted") }, kServiceAt);
    ASSERT_TRUE(files->writeVerified(
        DictionaryLearningStateStore::encode(stored), scoped(DictionaryLearningStateStore::storageKey(), space)));

    const std::unique_ptr<AppState> hub = makeHub(&signIn);
    ASSERT_EQ(hub->firebaseDataNamespace(), space);
    const HubUserDataState& data = hub->userData();
    EXPECT_EQ(data.personalDictionaryEntries(), (QList<PersonalDictionaryEntry> { manual, learned }));
    // Sorting changed the stored order: saved back.
    EXPECT_EQ(hub->personalDictionaryStore().load(), (QList<PersonalDictionaryEntry> { manual, learned }));
    EXPECT_EQ(data.correctionLearningSnapshot(), evidence);
    ASSERT_EQ(data.dictionaryLearning().pending.size(), 1);
    EXPECT_EQ(data.dictionaryLearning().pending.first().observed, QStringLiteral("gitlub"));
    EXPECT_EQ(data.dictionaryLearning().usageByTermKey.keys(), QStringList { QStringLiteral("github") });

    // A use recorded just before the account changes is written under the guest's key.
    service->recordDictionaryUsage({ QStringLiteral("github") }, kServiceAt.addSecs(60));
    ASSERT_TRUE(signIn.signOut().hasValue());
    ASSERT_TRUE(testing::waitUntil([&] { return !hub->firebaseDataNamespace(); }, "the sign-out"));
    EXPECT_TRUE(data.personalDictionaryEntries().isEmpty());
    EXPECT_EQ(data.correctionLearningSnapshot(), CorrectionLearningSnapshot::empty());
    EXPECT_EQ(data.dictionaryLearning(), DictionaryLearningState::empty());

    files->flushAll();
    QStringList skipped;
    const auto written = DictionaryLearningStateStore::decode(learningFile(space).value_or(QByteArray()), skipped);
    ASSERT_TRUE(written);
    EXPECT_EQ(written->usageByTermKey.value(QStringLiteral("github")).count, 2);
    EXPECT_FALSE(learningFile(std::nullopt));
}

// An undo of a promotion stores two documents: the learning state (the pair's block and its
// demotion noted) first, then the dictionary that demotes it. A start after a kill between them,
// or before the note was taken off, finishes the demotion; a block without a note (a term the
// person made protected again by hand) is the person's and stays as it is.
TEST_F(LearningServiceTest, AStartFinishesADemotionThatAKillLeftNotedAndOnlyThat)
{
    struct Kill {
        const char* name;
        PersonalDictionaryApplicationMode stored;
        bool noted;
        PersonalDictionaryApplicationMode afterTheStart;
    };
    const CorrectionPair pair(QStringLiteral("kubernetis"), QStringLiteral("Kubernetes"));
    for (const Kill& kill : { Kill { "after the note, before the demotion was saved", PersonalDictionaryApplicationMode::protectedTerm,
                                  true, PersonalDictionaryApplicationMode::contextualCandidate },
             Kill { "after the demotion was saved, before the note went", PersonalDictionaryApplicationMode::contextualCandidate,
                 true, PersonalDictionaryApplicationMode::contextualCandidate },
             Kill { "long after, the term protected again by hand", PersonalDictionaryApplicationMode::protectedTerm, false,
                 PersonalDictionaryApplicationMode::protectedTerm } }) {
        SCOPED_TRACE(kill.name);
        const PersonalDictionaryEntry learned = serviceTerm(
            pair.preferred, { pair.observed }, PersonalDictionaryEntrySource::correctionMemory, kill.stored);
        defaults->set(PersonalDictionaryStore::storageKey(), PersonalDictionaryStore::encode({ learned }));
        const CorrectionLearningSnapshot evidence { { { learned.id, pair, 2, kServiceAt, std::nullopt,
                                                        QList<QUuid> { QUuid::createUuid(), QUuid::createUuid() } } },
            4 };
        defaults->set(CorrectionLearningStore::storageKey(), CorrectionLearningStore::encode(evidence));
        DictionaryLearningState state;
        state.suppress(DictionaryLearningSuppressionKind::promotionBlocked, pair.observed, pair.preferred, kServiceAt);
        if (kill.noted)
            state.notePendingDemotion(pair);
        ASSERT_TRUE(files->writeVerified(DictionaryLearningStateStore::encode(state), DictionaryLearningStateStore::storageKey()));

        const std::unique_ptr<AppState> hub = makeHub();
        const QList<PersonalDictionaryEntry> entries = hub->personalDictionaryStore().load();
        ASSERT_EQ(entries.size(), 1);
        EXPECT_EQ(entries.first().applicationMode, kill.afterTheStart);
        EXPECT_EQ(hub->userData().personalDictionaryEntries(), entries);
        EXPECT_TRUE(entries.first().aliases.contains(pair.observed));
        // The evidence follows the entry it now rests on.
        ASSERT_EQ(service->evidenceStore().load().records.size(), 1);
        EXPECT_EQ(service->evidenceStore().load().records.first().entryID, entries.first().id);
        files->flushAll();
        QStringList skipped;
        const auto written = DictionaryLearningStateStore::decode(learningFile(std::nullopt).value_or(QByteArray()), skipped);
        ASSERT_TRUE(written);
        EXPECT_TRUE(written->pendingDemotions.isEmpty()) << "a finished demotion is still noted";
        EXPECT_TRUE(written->isPromotionBlocked(pair));
        EXPECT_TRUE(hub->userData().dictionaryLearning().pendingDemotions.isEmpty());
    }
}

TEST_F(LearningServiceTest, UsageIsMatchedInTheBackgroundAndDroppedWhenTheAccountMovedMeanwhile)
{
    testing::AuthServiceFixture auth;
    FirebaseAuthService& signIn = auth.start();
    auth.signInGuest();
    const std::unique_ptr<AppState> hub = makeHub(&signIn);
    ASSERT_TRUE(hub->firebaseDataNamespace());
    hub->userData().setPersonalDictionaryEntries({ serviceTerm(QStringLiteral("GitHub")), serviceTerm(QStringLiteral("GitLab")) });

    hub->recordDictionaryUsageInBackground(QStringLiteral("push it to github today"), kServiceAt);
    ASSERT_TRUE(testing::waitUntil(
        [&] { return hub->userData().dictionaryLearning().usageByTermKey.contains(QStringLiteral("github")); },
        "the recorded use"));
    EXPECT_FALSE(hub->userData().dictionaryLearning().usageByTermKey.contains(QStringLiteral("gitlab")));

    // Matched for the guest, arriving after the hub moved to another account: dropped.
    hub->recordDictionaryUsageInBackground(QStringLiteral("and to GitLab"), kServiceAt);
    hub->handleFirebaseSessionChange(std::nullopt);
    ASSERT_FALSE(hub->firebaseDataNamespace());
    hub->userData().setPersonalDictionaryEntries({ serviceTerm(QStringLiteral("GitLab")) });
    programPool()->waitForDone();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_TRUE(hub->userData().dictionaryLearning().usageByTermKey.isEmpty());
}

TEST_F(LearningServiceTest, ProtectedTermsAreChosenByTheSelectorWithTheRecordedUsage)
{
    const std::unique_ptr<AppState> hub = makeHub();
    QList<PersonalDictionaryEntry> entries;
    for (int index = 0; index < 25; ++index)
        entries.append(serviceTerm(QStringLiteral("Term%1").arg(index, 2, 10, QLatin1Char('0'))));
    entries.append(serviceTerm(QStringLiteral("Zeta")));
    entries.append(serviceTerm(QStringLiteral("Candidate"), {}, PersonalDictionaryEntrySource::manual,
        PersonalDictionaryApplicationMode::contextualCandidate));
    hub->userData().setPersonalDictionaryEntries(entries);

    QStringList terms = hub->expressionPolishV2ProtectedTerms(ExpressionInputLanguage::english, std::nullopt, 50);
    ASSERT_EQ(terms.size(), 20);
    EXPECT_EQ(terms.first(), QStringLiteral("Term00"));
    EXPECT_FALSE(terms.contains(QStringLiteral("Zeta")));

    // Seven recorded uses of Zeta lift it above the unused terms.
    for (int use = 0; use < 7; ++use)
        service->recordDictionaryUsage({ QStringLiteral("zeta") }, kServiceAt);
    terms = hub->expressionPolishV2ProtectedTerms(ExpressionInputLanguage::english, std::nullopt, 3);
    EXPECT_EQ(terms, (QStringList { QStringLiteral("Zeta"), QStringLiteral("Term00"), QStringLiteral("Term01") }));
    EXPECT_TRUE(hub->expressionPolishV2ProtectedTerms(ExpressionInputLanguage::english, std::nullopt, -1).isEmpty());
}

TEST_F(LearningServiceTest, ForgettingOutcomesEndsTheEntriesCardRequests)
{
    const std::unique_ptr<AppState> hub = makeHub();
    const auto historyEntry = [](int minute) {
        return ExpressionHistoryEntry { QUuid::createUuid(), QDateTime(QDate(2026, 12, 16), QTime(9, minute), Qt::UTC), {} };
    };
    const ExpressionHistoryEntry kept = historyEntry(1);
    const ExpressionHistoryEntry dropped = historyEntry(2);
    const ExpressionHistoryEntry noOutcome = historyEntry(3);
    hub->setRecentExpressions({ kept, dropped, noOutcome });
    hub->userData().setLearningCardOutcomes({ { kept.id, {} }, { dropped.id, {} } });
    hub->userData().setLearningCardOutcomeOrder({ kept.id, dropped.id });
    LearningCardRequests& requests = hub->learningCardLifecycle();
    const QUuid configuration = requests.configurationGeneration();
    for (const ExpressionHistoryEntry& each : { kept, dropped, noOutcome }) {
        requests.storePending(
            { QUuid::createUuid(), each.id, hub->account().agentAccountGeneration(), configuration }, nullptr);
    }
    ASSERT_EQ(hub->userData().pendingLearningCardEntryIDs().size(), 3);

    // An entry with no outcome still loses its request.
    hub->setRecentExpressions({ kept });
    EXPECT_EQ(hub->userData().pendingLearningCardEntryIDs(), QSet<QUuid> { kept.id });
    EXPECT_EQ(hub->userData().learningCardOutcomes().keys(), QList<QUuid> { kept.id });
    EXPECT_EQ(hub->userData().learningCardOutcomeOrder(), QList<QUuid> { kept.id });
    EXPECT_EQ(requests.configurationGeneration(), configuration);

    // Forgetting every entry empties both collections and starts a new configuration.
    hub->forgetLearningCardOutcomes(std::nullopt);
    EXPECT_TRUE(hub->userData().learningCardOutcomes().isEmpty());
    EXPECT_TRUE(hub->userData().learningCardOutcomeOrder().isEmpty());
    EXPECT_TRUE(hub->userData().pendingLearningCardEntryIDs().isEmpty());
    EXPECT_NE(requests.configurationGeneration(), configuration);
}

} // namespace
} // namespace venkal
