#include "dictation/pipeline/hub_voice_success_sinks.h"

#include "app/home/expression_analytics_snapshot.h"
#include "app/assistants/history/expression_history_store.h"
#include "app/home/home_scoped_data.h"
#include "app/storage/firebase_local_data_scope.h"
#include "home/home_data_service.h"
#include "insertion/hud/voice_insert_fallback_hud_controller.h"
#include "app/hub/app_state.h"
#include "app/hub/hub_user_data_state.h"
#include "app/learning/personal_dictionary_entry.h"
#include "app/recording/voice_usage_stats.h"
#include "app/recording/pipeline_timing_json.h"
#include "dictation/pipeline/voice_pipeline_host.h"
#include "dictation/pipeline/voice_success_accounting.h"
#include "insertion/writeback/ledger/file_writeback_effect_ledger.h"
#include "platform/fake/in_memory_user_defaults.h"
#include "platform/system/process/heap_release.h"
#include "platform/session/lifecycle_notices.h"
#include "tests/app/hub_test_environment.h"
#include "tests/support/fakes/scripted_hub_services.h"
#include "tests/support/runner/test_wait.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>


namespace venkal {
namespace {

// How many of the pages that lie wholly inside each block are resident, and how many there are.
struct SinksResidentPages {
    std::size_t resident = 0;
    std::size_t total = 0;
};

[[maybe_unused]] SinksResidentPages sinksResidentPagesInside(const std::vector<char*>& blocks, std::size_t blockBytes)
{
    const auto page = std::uintptr_t(::sysconf(_SC_PAGESIZE));
    SinksResidentPages pages;
    for (char* block : blocks) {
        const std::uintptr_t first = (reinterpret_cast<std::uintptr_t>(block) + page - 1) / page * page;
        const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(block) + blockBytes) / page * page;
        if (end <= first)
            continue;
        std::vector<unsigned char> state((end - first) / page);
        if (::mincore(reinterpret_cast<void*>(first), end - first, state.data()) != 0)
            return { std::size_t(-1), 0 };
        pages.total += state.size();
        pages.resident += std::size_t(std::count_if(state.cbegin(), state.cend(), [](unsigned char s) { return s & 1; }));
    }
    return pages;
}

const QUuid kSinksDictationAgentID { QStringLiteral("A1E00001-4D2B-4A00-9000-000000000001") };
const QUuid kSinksSmartActionsAgentID { QStringLiteral("A1E00004-4D2B-4A00-9000-000000000004") };

// What the features behind the hub were handed.
struct SinksFeatureLog {
    QList<VoiceUsageStats> savedUsageStats;
    QList<QSet<QString>> dictionaryUsage;
    QList<QDateTime> dictionaryUsageTimes;
    QList<HomeSavingsV1::Observation> savings;
};

class SinksDiagnostics final : public testing::QuietDiagnostics {
public:
    explicit SinksDiagnostics(SinksFeatureLog& log)
        : m_log(log)
    {
    }
    void saveUsageStats(const VoiceUsageStats& stats) override { m_log.savedUsageStats << stats; }

private:
    SinksFeatureLog& m_log;
};

class SinksLearning final : public LearningHubService {
public:
    explicit SinksLearning(SinksFeatureLog& log)
        : m_log(log)
    {
    }
    void loadAtStartup(const QDateTime&) override { }
    void reloadScopedUserData(const QDateTime&) override { }
    void cancelCorrectionLearningRuntime() override { }
    void stopLearningCardSpeech() override { }
    void invalidateLearningCardRequests() override { }
    void recordDictionaryUsage(const QSet<QString>& termKeys, const QDateTime& at) override
    {
        m_log.dictionaryUsage << termKeys;
        m_log.dictionaryUsageTimes << at;
    }

private:
    SinksFeatureLog& m_log;
};

// The real Home data over the test's defaults; the savings it is handed are logged.
class SinksHome final : public HomeHubService {
public:
    SinksHome(SinksFeatureLog& log, std::shared_ptr<UserDefaults> defaults)
        : m_log(log)
        , m_data(std::move(defaults))
    {
    }
    HomeDataService& data() { return m_data; }
    HomeScopedData loadAtStartup(const QList<ExpressionHistoryEntry>& history) override
    {
        return m_data.loadAtStartup(history);
    }
    HomeScopedData reloadScopedUserData(
        const QList<ExpressionHistoryEntry>& history, const ExpressionWorkspace& workspace) override
    {
        return m_data.reloadScopedUserData(history, workspace);
    }
    void setStatisticsAndSavingsScope(const FirebaseLocalDataScope& scope) override
    {
        m_data.setStatisticsAndSavingsScope(scope);
    }
    void setWorkflowActivityScope(const FirebaseLocalDataScope& scope) override { m_data.setWorkflowActivityScope(scope); }
    void saveExpressionAnalytics(const ExpressionAnalyticsSnapshot& snapshot) override
    {
        m_data.saveExpressionAnalytics(snapshot);
    }
    HomeWorkflowActivityRecordResult recordSuccessfulRun(const QUuid& id, const QDateTime& completedAt,
        const std::optional<QUuid>& agentID, const std::optional<QString>& outcomePreview) override
    {
        return m_data.recordSuccessfulRun(id, completedAt, agentID, outcomePreview);
    }
    void recordHomeSavings(const HomeSavingsV1::Observation& observation) override { m_log.savings << observation; }

private:
    SinksFeatureLog& m_log;
    HomeDataService m_data;
};

class HubVoiceSuccessSinksTest : public ::testing::Test {
protected:
    HubVoiceSuccessSinksTest() { start(); }

    // A start of the application over the same files, the same defaults and the same ledger.
    void start()
    {
        log = {};
        AppState::Environment env = testing::hubTestEnvironment(defaults, storeDir.path(), lifecycle);
        if (storeTimer)
            env.files = std::make_shared<BackgroundFileStore>(
                storeDir.path(), BackgroundFileStore::standardCoalescingDelay, QStringLiteral("test-store"), storeTimer);
        files = env.files;
        if (clockAdvance != 0)
            env.now = [base = env.now, seconds = clockAdvance] { return base().addSecs(seconds); };
        clock = env.now;
        HubServices services;
        services.diagnostics = std::make_unique<SinksDiagnostics>(log);
        services.learning = std::make_unique<SinksLearning>(log);
        auto homeService = std::make_unique<SinksHome>(log, defaults);
        home = homeService.get();
        services.home = std::move(homeService);
        hub = std::make_unique<AppState>(std::move(env), std::move(services));
        hub->userData().setPersonalDictionaryEntries({ term(QStringLiteral("Venkal")), term(QStringLiteral("Qorvin")) });
    }

    static PersonalDictionaryEntry term(const QString& preferred)
    {
        return PersonalDictionaryEntry::make(QUuid::createUuid(), preferred, {}, {}, PersonalDictionaryEntrySource::manual,
            PersonalDictionaryApplicationMode::protectedTerm);
    }

    // A delivered dictation as the pipeline hands it over.
    static VoiceSuccessRecord delivered(const QUuid& agentID, const QString& insertedText)
    {
        PipelineTimingSnapshot timing;
        timing.measurementVersion = 5;
        timing.totalDurationSeconds = 1.5;
        timing.delivery = PipelineStepTiming { QStringLiteral("paste"), 0.25 };
        VoiceSuccessRecord record;
        record.completionID = QUuid::createUuid();
        record.agentID = agentID;
        record.transcript = QStringLiteral("hello venkal 你好");
        record.insertedText = insertedText;
        record.recordingDuration = 2;
        record.pipelineTiming = timing;
        record.confirmedInsertion = true;
        record.savingsDeliveryEligible = true;
        return record;
    }

    void restart()
    {
        hub->runTerminationSequence();
        files->flushAll();
        hub.reset();
        start();
    }

    // Each call builds its sinks afresh, as every pipeline run does.
    void recordSuccess(const VoiceSuccessRecord& record)
    {
        VoiceSuccessAccounting::recordSuccessfulVoiceInput(record, hubVoiceSuccessSinks(*hub, record));
    }

    // Whether the writeback ledger still keeps the history record of a run's write.
    bool keptByTheLedger(const QUuid& completionID) const
    {
        FileWritebackEffectLedger reader(FileWritebackEffectLedger::defaultFilePath(), clock);
        const auto effects = reader.readUnclaimedEffects(clock().addYears(1));
        if (!effects)
            ADD_FAILURE() << "the writeback ledger could not be read";
        return effects && std::any_of(effects->cbegin(), effects->cend(),
            [&](const FileWritebackEffectLedger::UnclaimedEffect& effect) { return effect.key.sessionID == completionID; });
    }

    qint64 agentUsage(const QUuid& id) const
    {
        for (const ExpressionAgent& agent : hub->userData().workspace().agents) {
            if (agent.id == id)
                return agent.usageCount;
        }
        return -1;
    }

    QTemporaryDir storeDir;
    std::shared_ptr<InMemoryUserDefaults> defaults = std::make_shared<InMemoryUserDefaults>();
    LifecycleNotices lifecycle;
    // The file store's coalescing timer, when a test holds it; the store's own otherwise.
    BackgroundFileStore::TimerRequest storeTimer;
    std::shared_ptr<BackgroundFileStore> files;
    std::function<QDateTime()> clock;
    // How far a start's clock is past the first start's.
    qint64 clockAdvance = 0;
    SinksFeatureLog log;
    SinksHome* home = nullptr;
    std::unique_ptr<AppState> hub;
};

TEST_F(HubVoiceSuccessSinksTest, ADeliveredDictationReachesEveryRecordOnce)
{
    const VoiceSuccessRecord record = delivered(kSinksDictationAgentID, QStringLiteral("Hello Venkal, 你好"));
    const int savingsRevision = hub->homeSavingsRevision();
    recordSuccess(record);
    recordSuccess(record);

    // Usage statistics: one AI session, the transcript's two words and two CJK characters.
    const VoiceUsageStats& usage = hub->userData().usageStats();
    EXPECT_EQ(usage.ai.successfulSessions, 1);
    EXPECT_EQ(usage.ai.totalRecognizedCharacters, 4);
    EXPECT_DOUBLE_EQ(usage.ai.totalRecordingSeconds, 2.0);
    EXPECT_EQ(usage.local, VoiceUsageBucket {});
    EXPECT_EQ(log.savedUsageStats, QList<VoiceUsageStats> { usage });

    // Home usage statistics, in memory and in their store.
    EXPECT_EQ(hub->userData().expressionAnalytics().totalSessionCount, 1);
    EXPECT_EQ(home->data().statistics().load({}).totalSessionCount, 1);
    EXPECT_EQ(agentUsage(kSinksDictationAgentID), 1);

    // Time savings of the built-in dictation: recording plus end-to-end latency observed.
    ASSERT_EQ(log.savings.size(), 1);
    const HomeSavingsV1::Observation& saving = log.savings.first();
    EXPECT_EQ(saving.id, record.completionID);
    EXPECT_EQ(saving.feature, HomeTimeSavingsFeature::aiDictation);
    EXPECT_EQ(saving.task, HomeTimeSavingsTask::dictation);
    EXPECT_EQ(saving.input, (HomeSavingsV1::TextSize { 2, 2 }));
    EXPECT_EQ(saving.output, (HomeSavingsV1::TextSize { 2, 2 }));
    EXPECT_EQ(saving.observedSeconds, std::optional<double>(3.5));
    EXPECT_EQ(hub->homeSavingsRevision(), savingsRevision + 1);

    // The history entry keeps the run's timing, also once written to disk.
    ASSERT_EQ(hub->recentExpressions().size(), 1);
    const ExpressionHistoryEntry entry = hub->recentExpressions().first();
    EXPECT_EQ(entry.pipelineTiming, record.pipelineTiming);
    files->flushAll();
    const QList<ExpressionHistoryEntry> stored = hub->historyStore().load();
    ASSERT_EQ(stored.size(), 1);
    ASSERT_TRUE(stored.first().pipelineTiming);
    EXPECT_EQ(stored.first().pipelineTiming->totalDurationSeconds, 1.5);

    // Dictionary usage of the delivered text, at the entry's time. A later run with another
    // term shows that the repeat queued no second count of the first.
    ASSERT_TRUE(testing::waitUntil([&] { return log.dictionaryUsage.size() >= 1; }, "dictionary usage"));
    EXPECT_EQ(log.dictionaryUsageTimes.first(), entry.createdAt);
    recordSuccess(delivered(kSinksDictationAgentID, QStringLiteral("Qorvin says hi")));
    ASSERT_TRUE(testing::waitUntil([&] { return log.dictionaryUsage.size() >= 2; }, "second dictionary usage"));
    ASSERT_EQ(log.dictionaryUsage.size(), 2);
    EXPECT_EQ(log.dictionaryUsage[0].size(), 1);
    EXPECT_NE(log.dictionaryUsage[0], log.dictionaryUsage[1]);
    EXPECT_EQ(hub->userData().usageStats().ai.successfulSessions, 2);
}

TEST_F(HubVoiceSuccessSinksTest, AWorkflowRunCountsItsActivitySavingsAndAssistantOnce)
{
    VoiceSuccessRecord record = delivered(kSinksSmartActionsAgentID, QStringLiteral("Summary sent"));
    record.workflowFlow = true;
    recordSuccess(record);
    recordSuccess(record);

    const HomeWorkflowActivitySnapshot activity = home->data().activity().load();
    EXPECT_EQ(activity.successfulRunCount, 1);
    EXPECT_EQ(activity.recordedSuccessfulRunIDs, QList<QUuid> { record.completionID });
    EXPECT_EQ(hub->userData().homeWorkflowActivitySnapshot().successfulRunCount, 1);
    ASSERT_EQ(log.savings.size(), 1);
    EXPECT_EQ(log.savings.first().task, HomeTimeSavingsTask::create);
    EXPECT_EQ(agentUsage(kSinksSmartActionsAgentID), 1);
    // Workflow runs are not voice input: neither usage statistics nor Home input counts.
    EXPECT_EQ(hub->userData().usageStats(), VoiceUsageStats {});
    EXPECT_EQ(hub->userData().expressionAnalytics().totalSessionCount, 0);

    // A run whose history entry is gone but whose activity was counted counts nothing more.
    hub->setRecentExpressions({});
    recordSuccess(record);
    EXPECT_EQ(home->data().activity().load().successfulRunCount, 1);
    EXPECT_EQ(log.savings.size(), 1);
    EXPECT_EQ(agentUsage(kSinksSmartActionsAgentID), 1);
}

// A dictation killed just after its paste: the ledger holds its start (or its outcome) with
// the history record its run kept, and nothing else of the run was recorded. The next start
// makes the entry, once; later starts neither repeat it nor bring back an entry the user
// removed; a canceled write and another account's run make none here.
TEST_F(HubVoiceSuccessSinksTest, ADictationKilledAfterItsPasteGetsItsHistoryEntryOnceAtTheNextStart)
{
    const QDateTime earlier = clock().addSecs(-600);
    FileWritebackEffectLedger earlierRun(FileWritebackEffectLedger::defaultFilePath(), [earlier] { return earlier; });
    const auto written = [&](const QString& text, std::optional<DeliveryOutcome> outcome,
                             std::optional<QString> dataNamespace = std::nullopt) {
        VoiceSuccessRecord record = delivered(kSinksDictationAgentID, text);
        record.accountingScope.firebaseDataNamespace = dataNamespace;
        const WritebackEffectKey key { record.completionID, 1 };
        const QJsonObject kept = VoiceSuccessAccounting::deliveredHistoryRecord(record, earlier, QStringLiteral("AI Voice Input"));
        EXPECT_EQ(earlierRun.beginEffect(key, { earlier, kept }).kind, WritebackEffectStartResult::Kind::started);
        // The kill: nothing after the effect's start, or after its outcome.
        if (outcome) {
            EXPECT_TRUE(earlierRun.markTerminal(*outcome, key));
        }
        return record.completionID;
    };
    const QUuid pasted = written(QStringLiteral("Pasted, then killed."), std::nullopt);
    const QUuid confirmed = written(QStringLiteral("Confirmed, then killed."), DeliveryOutcome::insertedStrong());
    written(QStringLiteral("Never written."), DeliveryOutcome::canceledIgnored());
    const QUuid elsewhere = written(QStringLiteral("Another account's."), std::nullopt, QStringLiteral("firebase.other.live"));

    // A run that lived to its accounting: the user then removes its entry.
    VoiceSuccessRecord accounted = delivered(kSinksDictationAgentID, QStringLiteral("Accounted."));
    ASSERT_EQ(earlierRun
                  .beginEffect({ accounted.completionID, 1 },
                      { earlier, VoiceSuccessAccounting::deliveredHistoryRecord(accounted, earlier, QStringLiteral("x")) })
                  .kind,
        WritebackEffectStartResult::Kind::started);
    recordSuccess(accounted);
    ASSERT_EQ(historyEntryIDs(hub->recentExpressions()), QSet<QUuid> { accounted.completionID });
    ASSERT_TRUE(testing::waitUntil([&] { return !keptByTheLedger(accounted.completionID); }, "the run's claim of its record"));
    hub->storeRecentExpressions({});

    const auto entry = [&](const QUuid& id) -> std::optional<ExpressionHistoryEntry> {
        for (const ExpressionHistoryEntry& e : hub->recentExpressions()) {
            if (e.id == id)
                return e;
        }
        return std::nullopt;
    };
    restart();
    EXPECT_EQ(historyEntryIDs(hub->recentExpressions()), (QSet<QUuid> { pasted, confirmed }));
    ASSERT_EQ(hub->recentExpressions().size(), 2);
    ASSERT_TRUE(entry(pasted));
    EXPECT_EQ(entry(pasted)->createdAt, earlier);
    EXPECT_EQ(entry(pasted)->outputText, QStringLiteral("Pasted, then killed."));
    EXPECT_EQ(entry(pasted)->transcript, QStringLiteral("hello venkal 你好"));
    EXPECT_EQ(entry(pasted)->confirmedInsertion, false);
    EXPECT_EQ(entry(confirmed)->confirmedInsertion, true);
    EXPECT_TRUE(log.savings.isEmpty()) << "only the history entry is made";
    // Written to disk, not only shown.
    files->flushAll();
    EXPECT_EQ(historyEntryIDs(hub->historyStore().load()), (QSet<QUuid> { pasted, confirmed }));

    // Made once: the next start adds nothing, and the user's removal stands.
    hub->storeRecentExpressions({ *entry(confirmed) });
    restart();
    ASSERT_EQ(hub->recentExpressions().size(), 1);
    EXPECT_EQ(hub->recentExpressions().first().id, confirmed);
    restart();
    EXPECT_EQ(hub->recentExpressions().size(), 1);

    // Another account's run waits for that account; nothing of it is left for later tests.
    const auto unclaimed = earlierRun.readUnclaimedEffects(clock());
    ASSERT_TRUE(unclaimed);
    ASSERT_EQ(unclaimed->size(), 1);
    EXPECT_EQ(unclaimed->first().key.sessionID, elsewhere);
    EXPECT_TRUE(earlierRun.claimEffects(elsewhere));
}

// Until the history document holds a delivered dictation's entry on disk, the ledger's kept
// record is all a kill would leave of it: the record is claimed only after that write. Here the
// file store's coalesced write never comes due, so only the entry's own write can put it there.
TEST_F(HubVoiceSuccessSinksTest, TheLedgersRecordOfADictationIsClaimedOnlyOnceItsHistoryEntryIsOnDisk)
{
    auto heldFlushes = std::make_shared<QList<std::function<void()>>>();
    storeTimer = [heldFlushes](BackgroundFileStore::Clock::duration, std::function<void()> fire) {
        heldFlushes->append(std::move(fire));
    };
    restart();
    const QString historyFile = files->fileURL(hub->historyStore().storage().currentStorageKey(ExpressionHistoryStore::storageKey()));
    const auto onDisk = [&](const QUuid& id) {
        QFile file(historyFile);
        return file.open(QIODevice::ReadOnly)
            && file.readAll().toLower().contains(id.toString(QUuid::WithoutBraces).toLower().toUtf8());
    };

    for (const bool repeat : { false, true }) {
        const VoiceSuccessRecord record = delivered(kSinksDictationAgentID, QStringLiteral("Written, then accounted."));
        FileWritebackEffectLedger run(FileWritebackEffectLedger::defaultFilePath(), clock);
        ASSERT_EQ(run.beginEffect({ record.completionID, 1 },
                          { clock(), VoiceSuccessAccounting::deliveredHistoryRecord(record, clock(), QStringLiteral("AI Voice Input")) })
                      .kind,
            WritebackEffectStartResult::Kind::started);
        recordSuccess(record);
        if (repeat)
            recordSuccess(record);
        ASSERT_TRUE(testing::waitUntil([&] { return !keptByTheLedger(record.completionID); }, "the claim of the record"));
        EXPECT_TRUE(onDisk(record.completionID)) << "the record was claimed before the history entry was written";
    }
}

// A dictation's words outlive a kill once History's document holds them on disk, or the
// ledger's file keeps their record for the next start: only then may a kept recording of them
// go. Words a write never recorded (offered in the fallback panel) get a record of their own
// when History cannot be written, and the panel says History could not be saved. The faults:
// a folder with a file in it stands where History's document (or the ledger's file) goes.
TEST_F(HubVoiceSuccessSinksTest, WordsHistoryCannotWriteAreKeptByTheLedgerAndTheirRecordingStaysOtherwise)
{
    struct Case {
        const char* name;
        bool historyWritable;
        bool writebackRecord; // a write into a field recorded them
        bool ledgerWritable;
        bool safe;
    };
    const Case cases[] = {
        { "written to History", true, false, true, true },
        { "History failing, a write's record keeps them", false, true, true, true },
        { "History failing, offered in the panel: the ledger's own record", false, false, true, true },
        { "History and the ledger failing", false, false, false, false },
    };
    const QString historyFile
        = files->fileURL(hub->historyStore().storage().currentStorageKey(ExpressionHistoryStore::storageKey()));
    const QString ledgerFile = hub->expressionWritebackEffectLedger()->filePath();
    const auto block = [](const QString& path) {
        QFile::remove(path);
        QFile blocker(path + QStringLiteral("/blocker"));
        return QDir().mkpath(path) && blocker.open(QIODevice::WriteOnly);
    };
    const auto unblock = [&] {
        for (const QString& path : { historyFile, ledgerFile }) {
            if (QFileInfo(path).isDir())
                QDir(path).removeRecursively();
        }
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        unblock();
        QFile::remove(historyFile);
        restart();
        const VoiceSuccessRecord record = delivered(kSinksDictationAgentID, QStringLiteral("Offered in the panel."));
        if (c.writebackRecord) {
            FileWritebackEffectLedger run(FileWritebackEffectLedger::defaultFilePath(), clock);
            ASSERT_EQ(run.beginEffect({ record.completionID, 1 },
                              { clock(), VoiceSuccessAccounting::deliveredHistoryRecord(record, clock(), QStringLiteral("AI Voice Input")) })
                          .kind,
                WritebackEffectStartResult::Kind::started);
        }
        if (!c.historyWritable) {
            ASSERT_TRUE(block(historyFile));
        }
        if (!c.ledgerWritable) {
            ASSERT_TRUE(block(ledgerFile));
        }
        VoiceInsertFallbackHUDController::Presentation panel;
        panel.title = QStringLiteral("Couldn't enter text");
        panel.text = record.insertedText;
        hub->voiceInsertFallbackHUD().show(panel);

        recordSuccess(record);
        // Asked again until it answers as the case says: on a busy machine the start's own
        // settlement may still hold the ledger's lock when the first question reads it, and a
        // ledger that cannot be read answers "not kept" (the recording stays: the safe side).
        // A wrong answer never turns into the right one, so the wait still fails on it.
        const auto answers = [&] {
            auto answer = std::make_shared<std::optional<bool>>();
            QCoro::connect(historyKeepsWordsOf(*hub, record.completionID), hub.get(), [answer](bool safe) { *answer = safe; });
            return testing::waitUntil([&] { return answer->has_value(); }, "the answer") && **answer == c.safe;
        };
        EXPECT_TRUE(testing::waitUntil(answers, "History or the ledger answering as the case says"));

        const auto told = [&] {
            const auto& shown = hub->voiceInsertFallbackHUD().currentPresentation();
            return shown && shown->detail && shown->detail->contains(QStringLiteral("History could not be saved."));
        };
        if (c.historyWritable) {
            EXPECT_FALSE(told());
            continue;
        }
        EXPECT_TRUE(testing::waitUntil(told, "the panel's telling"));
        if (!c.safe)
            continue;
        // The disk freed, a kill, a start: the words are in History, once.
        unblock();
        hub.reset();
        clockAdvance += 60;
        start();
        ASSERT_TRUE(testing::waitUntil([&] { return historyEntryIDs(hub->recentExpressions()).contains(record.completionID); },
            "the words back in History"));
        EXPECT_EQ(hub->recentExpressions().size(), 1);
    }
    unblock();
}

// What a dictation made on its way and let go of lies freed in the heap below blocks kept after
// it, and the allocator gives those pages back only when asked: each dictation's passing peak
// stayed resident for the rest of the run. Once the dictation is accounted for (its History
// entry written, the ledger's record claimed), every whole free page goes back. Here the
// freed stretch is the test's own: 4 MiB of blocks below one that stays, three times over.
TEST_F(HubVoiceSuccessSinksTest, WhatADictationLetGoOfGoesBackOnceItIsAccountedFor)
{
#if !defined(VENKAL_GLIBC_ALLOCATOR)
    GTEST_SKIP() << "glibc's allocator is not this build's (the sanitizer replaces it): run this test in a build without it";
#else
    // Below the allocator's mapping threshold, so they come from the heap, not mappings of their own.
    constexpr std::size_t kBlockBytes = 64 * 1024;
    constexpr int kBlocks = 64;
    for (int dictation = 0; dictation < 3; ++dictation) {
        std::vector<char*> blocks;
        for (int i = 0; i <= kBlocks; ++i) {
            blocks.push_back(static_cast<char*>(std::malloc(kBlockBytes)));
            ASSERT_NE(blocks.back(), nullptr);
            std::memset(blocks.back(), 1, kBlockBytes);
        }
        // The highest one stays, so every freed block lies below it, none at the heap's top.
        const auto highest = std::max_element(blocks.begin(), blocks.end());
        char* const kept = *highest;
        blocks.erase(highest);
        const SinksResidentPages touched = sinksResidentPagesInside(blocks, kBlockBytes);
        ASSERT_GT(touched.total, 0u);
        ASSERT_EQ(touched.resident, touched.total) << "dictation " << dictation;
        for (char* block : blocks)
            std::free(block);
        EXPECT_EQ(sinksResidentPagesInside(blocks, kBlockBytes).resident, touched.total)
            << "dictation " << dictation << ": freeing gave pages back by itself, so this shows nothing";

        recordSuccess(delivered(kSinksDictationAgentID, QStringLiteral("Accounted for, then given back.")));
        // The hub's own work may take some of the stretch again; most of it must go back.
        EXPECT_TRUE(testing::waitUntil(
            [&] { return sinksResidentPagesInside(blocks, kBlockBytes).resident <= touched.total / 2; },
            "the freed pages given back"))
            << "dictation " << dictation;
        std::free(kept);
    }
#endif
}

} // namespace
} // namespace venkal
