#include "app/assistants/history/expression_history_store.h"
#include "app/hub/app_state.h"
#include "app/storage/background_file_store.h"
#include "home/history/home_history_hub_list.h"
#include "home/home_data_service.h"
#include "platform/fake/in_memory_user_defaults.h"
#include "platform/session/lifecycle_notices.h"
#include "platform/system/files/user_defaults.h"
#include "tests/app/hub/history_test_entry.h"
#include "tests/app/hub/hub_with_home_data.h"
#include "tests/app/hub_test_environment.h"
#include "tests/support/runner/test_wait.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QFile>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>

namespace venkal {
namespace {

ExpressionHistoryEntry entry(const QString& output, const QString& flowKind, int minute)
{
    return testing::historyTestEntry(std::nullopt, flowKind, output, minute);
}

QStringList outputsOf(const QList<ExpressionHistoryEntry>& entries)
{
    QStringList outputs;
    for (const ExpressionHistoryEntry& e : entries)
        outputs.append(e.outputText);
    return outputs;
}

// A hub started over a stored History whose decode the test holds on its worker, so that
// each action below is taken while the History is still being read.
class HubHistoryLoadingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::unique_ptr<AppState> first = makeHub();
        first->storeRecentExpressions(stored);
        ASSERT_TRUE(first->historyStore().writeNow());
    }

    void TearDown() override { ExpressionHistoryStore::setDecodingForTesting(ExpressionHistoryStore::decodedInPlaceBytes, {}); }

    std::unique_ptr<AppState> makeHub()
    {
        return testing::hubWithHomeData(testing::hubTestEnvironment(defaults, storeDir.path(), lifecycle)).hub;
    }

    // Every document is decoded on the worker, which waits for the gate first.
    std::unique_ptr<AppState> hubWhileHistoryDecodes()
    {
        ExpressionHistoryStore::setDecodingForTesting(0, [this] {
            decodedOffTheGUIThread = QThread::currentThread() != QCoreApplication::instance()->thread();
            gate.acquire();
        });
        std::unique_ptr<AppState> hub = makeHub();
        ExpressionHistoryStore::setDecodingForTesting(ExpressionHistoryStore::decodedInPlaceBytes, {});
        return hub;
    }

    // The History as a new run reads it from disk.
    QStringList storedOutputs()
    {
        AppState::Environment environment = testing::hubTestEnvironment(defaults, storeDir.path(), lifecycle);
        ExpressionHistoryStore reader(environment.defaults, environment.files);
        return outputsOf(reader.load());
    }

    QTemporaryDir storeDir;
    std::shared_ptr<UserDefaults> defaults = std::make_shared<InMemoryUserDefaults>();
    LifecycleNotices lifecycle;
    QSemaphore gate;
    std::atomic<bool> decodedOffTheGUIThread = false;
    const QList<ExpressionHistoryEntry> stored { entry(QStringLiteral("input one"), QStringLiteral("input"), 1),
        entry(QStringLiteral("a workflow run"), QStringLiteral("workflow"), 2),
        entry(QStringLiteral("input two"), QStringLiteral("input"), 3) };
};

// What a person or a dictation does while the History is read, and the History on disk
// afterwards: nothing of the stored one lost, nothing doubled, nothing made twice.
TEST_F(HubHistoryLoadingTest, EachActionTakenWhileTheHistoryIsReadEndsWithTheRightHistoryOnDisk)
{
    const ExpressionHistoryEntry dictated = entry(QStringLiteral("dictated meanwhile"), QStringLiteral("input"), 0);
    struct Case {
        const char* name;
        std::function<void(AppState&)> action;
        QStringList expected;
    };
    const QList<Case> cases {
        { "open History (nothing changed)", [](AppState&) {},
            { QStringLiteral("input one"), QStringLiteral("a workflow run"), QStringLiteral("input two") } },
        { "a dictation finished",
            [&](AppState& hub) {
                hub.storeRecentExpressions(ExpressionHistoryStore::withNewEntry(dictated, hub.recentExpressions()));
            },
            { QStringLiteral("dictated meanwhile"), QStringLiteral("input one"), QStringLiteral("a workflow run"),
                QStringLiteral("input two") } },
        { "a dictation stored already recovered again",
            [&](AppState& hub) {
                hub.storeRecentExpressions(ExpressionHistoryStore::withNewEntry(stored.at(1), hub.recentExpressions()));
            },
            { QStringLiteral("input one"), QStringLiteral("a workflow run"), QStringLiteral("input two") } },
        { "a dictation finished, then its text corrected",
            [&](AppState& hub) {
                hub.storeRecentExpressions(ExpressionHistoryStore::withNewEntry(dictated, hub.recentExpressions()));
                QList<ExpressionHistoryEntry> corrected = hub.recentExpressions();
                corrected.first().outputText = QStringLiteral("corrected meanwhile");
                hub.storeRecentExpressions(corrected);
            },
            { QStringLiteral("corrected meanwhile"), QStringLiteral("input one"), QStringLiteral("a workflow run"),
                QStringLiteral("input two") } },
        { "a dictation finished, then deleted",
            [&](AppState& hub) {
                hub.storeRecentExpressions(ExpressionHistoryStore::withNewEntry(dictated, hub.recentExpressions()));
                hub.deleteExpressionHistory(dictated.id);
            },
            { QStringLiteral("input one"), QStringLiteral("a workflow run"), QStringLiteral("input two") } },
        { "the input history cleared",
            [&](AppState& hub) {
                hub.storeRecentExpressions(ExpressionHistoryStore::withNewEntry(dictated, hub.recentExpressions()));
                EXPECT_TRUE(hub.clearHomeInputHistory());
            },
            { QStringLiteral("a workflow run") } },
        { "the workflow history cleared", [](AppState& hub) { EXPECT_TRUE(hub.clearHomeWorkflowHistory()); },
            { QStringLiteral("input one"), QStringLiteral("input two") } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(SetUp());
        std::unique_ptr<AppState> hub = hubWhileHistoryDecodes();
        ASSERT_TRUE(hub->historyStore().isLoading());
        c.action(*hub);
        gate.release();
        ASSERT_TRUE(testing::waitUntil([&] { return !hub->historyStore().isLoading(); }, "the History read"));
        EXPECT_TRUE(decodedOffTheGUIThread);
        EXPECT_EQ(outputsOf(hub->recentExpressions()), c.expected);
        ASSERT_TRUE(hub->historyStore().writeNow());
        EXPECT_EQ(storedOutputs(), c.expected);
    }
}

// A quit while the History is still read waits for it: the dictation made meanwhile is on
// disk with the stored History once the quit's flush is done, with no turn of the event loop.
TEST_F(HubHistoryLoadingTest, AQuitWhileTheHistoryIsReadSavesTheChangesWaitingForIt)
{
    const ExpressionHistoryEntry dictated = entry(QStringLiteral("dictated meanwhile"), QStringLiteral("input"), 0);
    std::unique_ptr<AppState> hub = hubWhileHistoryDecodes();
    ASSERT_TRUE(hub->historyStore().isLoading());
    hub->storeRecentExpressions(ExpressionHistoryStore::withNewEntry(dictated, hub->recentExpressions()));
    gate.release();
    emit lifecycle.willTerminate();
    EXPECT_EQ(storedOutputs(),
        (QStringList { QStringLiteral("dictated meanwhile"), QStringLiteral("input one"),
            QStringLiteral("a workflow run"), QStringLiteral("input two") }));
}

// While the stored History is read, its list says so, to the eye and to a screen reader,
// rather than looking like an empty History; once it is in, its entries are shown.
TEST_F(HubHistoryLoadingTest, TheHistoryListSaysItIsLoadingUntilTheStoredHistoryIsIn)
{
    const std::unique_ptr<AppState> hub = hubWhileHistoryDecodes();
    ASSERT_TRUE(hub->historyStore().isLoading());
    QWidget window;
    HomeHistoryListWidget* list = home_history_hub_list::make(*hub, {}, &window);
    const auto toldText = [&] {
        QWidget* told = list->findChild<QWidget*>(QStringLiteral("history-empty"));
        QAccessibleInterface* reading = told ? QAccessible::queryAccessibleInterface(told) : nullptr;
        return reading ? reading->text(QAccessible::Name) : QString();
    };
    EXPECT_EQ(toldText(), QStringLiteral("Loading history…"));

    gate.release();
    ASSERT_TRUE(testing::waitUntil([&] { return !hub->historyStore().isLoading(); }, "the stored History applied"));
    ASSERT_TRUE(testing::waitUntil([&] { return toldText().isEmpty(); }, "the stored entries in place of the loading text"));
    EXPECT_EQ(list->model().rows().size(), stored.size());
}

// A History's file is read on the worker as well as decoded there: at its bound, copying it out
// of the file alone held the window a twentieth of a second and more. What the worker's read
// finds is settled as any read is: a file gone meanwhile is an empty History, and the next
// save writes the History made meanwhile.
TEST_F(HubHistoryLoadingTest, TheStoredHistoryIsReadOffTheGUIThread)
{
    const ExpressionHistoryEntry dictated = entry(QStringLiteral("dictated meanwhile"), QStringLiteral("input"), 0);
    struct Case {
        const char* name;
        bool fileRemovedBeforeTheRead;
        QStringList expected;
    };
    const QList<Case> cases {
        { "the file as stored", false,
            { QStringLiteral("dictated meanwhile"), QStringLiteral("input one"), QStringLiteral("a workflow run"),
                QStringLiteral("input two") } },
        { "the file gone before it is read", true, { QStringLiteral("dictated meanwhile") } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(SetUp());
        const QString file = storeDir.path() + QLatin1Char('/') + BackgroundFileStore::fileName(ExpressionHistoryStore::storageKey());
        ASSERT_TRUE(QFile::exists(file));
        std::atomic<bool> read = false;
        std::atomic<bool> readOffTheGUIThread = false;
        ExpressionHistoryStore::setDecodingForTesting(0, {}, [&] {
            readOffTheGUIThread = QThread::currentThread() != QCoreApplication::instance()->thread();
            gate.acquire();
            if (c.fileRemovedBeforeTheRead)
                QFile::remove(file);
            read = true;
        });
        std::unique_ptr<AppState> hub = makeHub();
        ExpressionHistoryStore::setDecodingForTesting(ExpressionHistoryStore::decodedInPlaceBytes, {});
        EXPECT_FALSE(read) << "the hub made waited for the History's read";
        ASSERT_TRUE(hub->historyStore().isLoading());
        hub->storeRecentExpressions(ExpressionHistoryStore::withNewEntry(dictated, hub->recentExpressions()));
        gate.release();
        ASSERT_TRUE(testing::waitUntil([&] { return !hub->historyStore().isLoading(); }, "the History read"));
        EXPECT_TRUE(read);
        EXPECT_TRUE(readOffTheGUIThread);
        EXPECT_EQ(outputsOf(hub->recentExpressions()), c.expected);
        ASSERT_TRUE(hub->historyStore().writeNow());
        EXPECT_EQ(storedOutputs(), c.expected);
    }
}

} // namespace
} // namespace venkal
