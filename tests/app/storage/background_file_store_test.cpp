#include "app/storage/background_file_store.h"

#include "platform/system/files/app_folders.h"
#include "platform/system/files/change_record.h"
#include "platform/system/process/after_first_window.h"
#include "platform/fake/in_memory_user_defaults.h"
#include "platform/system/process/info_dictionary.h"
#include "platform/system/files/user_defaults.h"
#include "tests/app/storage/held_writer.h"
#include "tests/support/files/file_permissions.h"
#include "tests/support/runner/test_wait.h"
#include "tests/support/runner/warning_log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <future>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace venkal {
namespace {

using namespace std::chrono_literals;

// A timer that fires only when the test says so, so the coalescing rules can be checked
// without depending on how fast the machine is.
class ManualTimer {
public:
    BackgroundFileStore::TimerRequest request()
    {
        return [this](BackgroundFileStore::Clock::duration delay, std::function<void()> fire) {
            std::lock_guard guard(m_mutex);
            m_delays.push_back(delay);
            m_fires.push_back(std::move(fire));
        };
    }
    std::size_t requestCount()
    {
        std::lock_guard guard(m_mutex);
        return m_fires.size();
    }
    BackgroundFileStore::Clock::duration delay(std::size_t index)
    {
        std::lock_guard guard(m_mutex);
        return m_delays.at(index);
    }
    void fire(std::size_t index)
    {
        std::function<void()> fire;
        {
            std::lock_guard guard(m_mutex);
            fire = m_fires.at(index);
        }
        fire();
    }

private:
    std::mutex m_mutex;
    std::vector<BackgroundFileStore::Clock::duration> m_delays;
    std::vector<std::function<void()>> m_fires;
};

// An encode operation that counts how often the store runs it.
EncodeOperation counted(QByteArray bytes, std::shared_ptr<std::atomic<int>> runs)
{
    return [bytes = std::move(bytes), runs = std::move(runs)]() -> Result<QByteArray, QString> {
        ++*runs;
        return bytes;
    };
}

class BackgroundFileStoreTest : public ::testing::Test {
protected:
    std::unique_ptr<BackgroundFileStore> makeStore(QString directory = {})
    {
        if (directory.isEmpty())
            directory = m_root.path() + QStringLiteral("/Store");
        return std::make_unique<BackgroundFileStore>(directory, BackgroundFileStore::standardCoalescingDelay,
            BackgroundFileStore::standardQueueLabel(), m_timer.request());
    }
    // Waits until the store's queue has run everything handed to it so far (the queue is
    // serial, and a read of an unrelated key writes nothing else).
    static void drain(BackgroundFileStore& store) { store.data(QStringLiteral("drain.barrier")); }

    QTemporaryDir m_root;
    ManualTimer m_timer;
};

TEST_F(BackgroundFileStoreTest, WritesInOneWindowCollapseIntoOneWriteOfTheLatestValue)
{
    auto store = makeStore();
    auto firstRuns = std::make_shared<std::atomic<int>>(0);
    auto secondRuns = std::make_shared<std::atomic<int>>(0);

    store->write(counted("first", firstRuns), QStringLiteral("k"));
    ASSERT_EQ(m_timer.requestCount(), 1u);
    EXPECT_EQ(m_timer.delay(0), BackgroundFileStore::Clock::duration(300ms));

    // A later write in the same window asks for no timer of its own: the flush stays due at
    // the first write's time plus the delay.
    store->write(counted("second", secondRuns), QStringLiteral("k"));
    EXPECT_EQ(m_timer.requestCount(), 1u);
    EXPECT_FALSE(QFileInfo::exists(store->fileURL(QStringLiteral("k"))));

    m_timer.fire(0);
    drain(*store);
    EXPECT_EQ(test::readFile(store->fileURL(QStringLiteral("k"))), QByteArray("second"));
    EXPECT_EQ(*firstRuns, 0) << "a replaced value must never be encoded";
    EXPECT_EQ(*secondRuns, 1);

    // The next write after a full flush opens a new window.
    store->write(counted("third", secondRuns), QStringLiteral("k"));
    EXPECT_EQ(m_timer.requestCount(), 2u);
}

// A document read for a worker is copied out off the store's queue: while the copy is held, the
// queue answers another key's read (the GUI thread's calls) and takes a write of the same key;
// the read answers with that write, the latest document, which lands on disk after it.
TEST_F(BackgroundFileStoreTest, AReadOffTheQueueLeavesTheQueueFreeAndAnswersTheLatestDocument)
{
    auto store = makeStore();
    ASSERT_TRUE(store->writeVerified("old", QStringLiteral("big")));
    ASSERT_TRUE(store->writeVerified("other", QStringLiteral("other")));
    std::mutex mutex;
    std::condition_variable changed;
    bool reached = false;
    bool released = false;
    BackgroundFileStore::setBeforeOffQueueReadForTesting([&] {
        std::unique_lock lock(mutex);
        reached = true;
        changed.notify_all();
        changed.wait(lock, [&] { return released; });
    });
    const auto release = [&] {
        std::lock_guard lock(mutex);
        released = true;
        changed.notify_all();
    };
    std::future<BackgroundFileStore::ReadResult> big
        = std::async(std::launch::async, [&] { return store->readOffQueue(QStringLiteral("big")); });
    ASSERT_TRUE(testing::waitUntil(
        [&] {
            std::lock_guard lock(mutex);
            return reached;
        },
        "the copy held"));

    std::future<std::optional<QByteArray>> other
        = std::async(std::launch::async, [&] { return store->read(QStringLiteral("other")).bytes; });
    EXPECT_TRUE(testing::waitUntil([&] { return other.wait_for(0s) == std::future_status::ready; },
        "another key's read answered while the copy is held"));
    auto runs = std::make_shared<std::atomic<int>>(0);
    store->write(counted("new", runs), QStringLiteral("big"));
    release();
    const BackgroundFileStore::ReadResult read = big.get();
    BackgroundFileStore::setBeforeOffQueueReadForTesting({});
    EXPECT_EQ(other.get(), std::optional<QByteArray>("other"));
    EXPECT_EQ(read.bytes, std::optional<QByteArray>("new"));
    store->flushAll();
    EXPECT_EQ(test::readFile(store->fileURL(QStringLiteral("big"))), QByteArray("new"));

    // Nothing written meanwhile: the file's own bytes, and the file they came from.
    const BackgroundFileStore::ReadResult again = store->readOffQueue(QStringLiteral("big"));
    EXPECT_EQ(again.bytes, std::optional<QByteArray>("new"));
    EXPECT_EQ(again.identity, store->identity(QStringLiteral("big")));
}

TEST_F(BackgroundFileStoreTest, ReadOfAKeyWritesOnlyThatKeyFirst)
{
    auto store = makeStore();
    auto aRuns = std::make_shared<std::atomic<int>>(0);
    auto bRuns = std::make_shared<std::atomic<int>>(0);
    store->write(counted("A", aRuns), QStringLiteral("a"));
    store->write(counted("B", bRuns), QStringLiteral("b"));

    EXPECT_EQ(store->data(QStringLiteral("a")), QByteArray("A"));
    EXPECT_EQ(*aRuns, 1);
    EXPECT_EQ(*bRuns, 0);
    EXPECT_FALSE(QFileInfo::exists(store->fileURL(QStringLiteral("b"))));

    // The delayed flush that follows writes B and leaves A alone.
    m_timer.fire(0);
    drain(*store);
    EXPECT_EQ(*aRuns, 1);
    EXPECT_EQ(*bRuns, 1);
    EXPECT_EQ(test::readFile(store->fileURL(QStringLiteral("b"))), QByteArray("B"));
    EXPECT_EQ(store->data(QStringLiteral("missing")), std::nullopt);
}

// The program's start holds back what can wait for its first window; a test lets it go
// whatever it did.
struct HeldForTheFirstWindow {
    HeldForTheFirstWindow() { AfterFirstWindow::hold(); }
    ~HeldForTheFirstWindow() { AfterFirstWindow::release(); }
};

// The start saves a document and reads it back: the read answers from the waiting write, and
// the file is written once the first window is up, whatever stood in its place before.
TEST_F(BackgroundFileStoreTest, ReadOfAWaitingWriteAnswersItsBytesAndTheFileFollowsTheFirstWindow)
{
    QJsonArray large;
    for (int i = 0; i < 40000; ++i)
        large.append(QStringLiteral("entry %1").arg(i));
    const QByteArray largeBytes = QJsonDocument(large).toJson(QJsonDocument::Compact);
    enum class Before { nothing, olderDocument, link };
    const struct {
        const char* name;
        Before before;
        QJsonValue value;
        QByteArray encoded;
    } cases[] = {
        { "a first document", Before::nothing, QJsonObject { { QStringLiteral("a"), 1 } }, R"({"a":1})" },
        { "over an older document", Before::olderDocument, QJsonObject { { QStringLiteral("b"), 2 } }, R"({"b":2})" },
        { "a bare scalar", Before::olderDocument, QJsonValue(true), "true" },
        { "a document of 0.5 MB", Before::olderDocument, large, largeBytes },
        { "over a link", Before::link, QJsonArray { 3 }, "[3]" },
    };
    const QString target = m_root.path() + QStringLiteral("/elsewhere.json");
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        const QString directory = m_root.path() + QStringLiteral("/") + QString::fromUtf8(entry.name);
        ASSERT_TRUE(QDir().mkpath(directory));
        const QString path = directory + QStringLiteral("/k.json");
        if (entry.before == Before::olderDocument) {
            ASSERT_TRUE(test::writeFileWithMode(path, R"({"older":0})"));
        }
        if (entry.before == Before::link) {
            ASSERT_TRUE(test::writeFileWithMode(target, "theirs"));
            ASSERT_TRUE(QFile::link(target, path));
        }
        std::optional<QByteArray> stood = test::readFile(path);
        {
            HeldForTheFirstWindow held;
            auto store = makeStore(directory);
            store->write(entry.value, QStringLiteral("k"));
            const BackgroundFileStore::ReadResult read = store->read(QStringLiteral("k"));
            EXPECT_EQ(read.bytes, entry.encoded);
            EXPECT_FALSE(read.held);
            EXPECT_FALSE(read.problem.has_value());
            EXPECT_EQ(read.identity, std::nullopt) << "no file holds these bytes yet";
            EXPECT_EQ(store->data(QStringLiteral("k")), entry.encoded) << "a second read sees the same";
            drain(*store);
            EXPECT_EQ(test::readFile(path), stood) << "the read waited for no write";
            EXPECT_EQ(QFileInfo(path).isSymLink(), entry.before == Before::link);

            AfterFirstWindow::release();
            drain(*store);
            EXPECT_EQ(test::readFile(path), entry.encoded) << "written without the delayed flush's timer";
            EXPECT_FALSE(QFileInfo(path).isSymLink());
            const BackgroundFileStore::ReadResult fromDisk = store->read(QStringLiteral("k"));
            EXPECT_EQ(fromDisk.bytes, entry.encoded);
            EXPECT_TRUE(fromDisk.identity.has_value()) << "read from its file now";
            m_timer.fire(m_timer.requestCount() - 1);
            drain(*store);
            EXPECT_EQ(test::readFile(path), entry.encoded);
        }
        if (entry.before == Before::link) {
            EXPECT_EQ(test::readFile(target), QByteArray("theirs")) << "never written through the link";
        }
    }
}

// What may happen between the read and the first window: a newer write, a write that cannot be
// encoded, the store going away.
TEST_F(BackgroundFileStoreTest, ReadOfAWaitingWriteKeepsTheLatestValueAndDropsWhatCannotBeWritten)
{
    const QString path = m_root.path() + QStringLiteral("/Store/k.json");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
    {
        HeldForTheFirstWindow held;
        auto store = makeStore();
        store->write(QJsonArray { 1 }, QStringLiteral("k"));
        EXPECT_EQ(store->data(QStringLiteral("k")), QByteArray("[1]"));
        store->write(QJsonArray { 2 }, QStringLiteral("k"));
        EXPECT_EQ(store->data(QStringLiteral("k")), QByteArray("[2]"));
        AfterFirstWindow::release();
        drain(*store);
        EXPECT_EQ(test::readFile(path), QByteArray("[2]"));
        m_timer.fire(m_timer.requestCount() - 1);
        drain(*store);
        EXPECT_EQ(test::readFile(path), QByteArray("[2]")) << "the earlier value never comes back";
    }
    {
        HeldForTheFirstWindow held;
        auto store = makeStore();
        test::WarningLog log(QStringLiteral("venkal.storage"));
        store->writeJSONObject(QVariantList { QVariant(3) }, QStringLiteral("k"));
        EXPECT_EQ(store->data(QStringLiteral("k")), QByteArray("[2]")) << "the file, as a failed write leaves it";
        EXPECT_EQ(test::WarningLog::lines().size(), 1);
        AfterFirstWindow::release();
        m_timer.fire(m_timer.requestCount() - 1);
        drain(*store);
        EXPECT_EQ(test::readFile(path), QByteArray("[2]"));
        EXPECT_EQ(test::WarningLog::lines().size(), 1) << "said once";
    }
    {
        HeldForTheFirstWindow held;
        auto store = makeStore();
        store->write(QJsonArray { 4 }, QStringLiteral("k"));
        EXPECT_EQ(store->data(QStringLiteral("k")), QByteArray("[4]"));
        store.reset();
        AfterFirstWindow::release(); // the store is gone: its write is dropped, nothing may run
        EXPECT_EQ(test::readFile(path), QByteArray("[2]"));
    }
}

TEST_F(BackgroundFileStoreTest, VerifiedWriteCancelsAnOlderWaitingWrite)
{
    auto store = makeStore();
    auto olderRuns = std::make_shared<std::atomic<int>>(0);
    store->write(counted("older", olderRuns), QStringLiteral("k"));

    EXPECT_TRUE(store->writeVerified("verified", QStringLiteral("k")));
    m_timer.fire(0);
    drain(*store);
    EXPECT_EQ(test::readFile(store->fileURL(QStringLiteral("k"))), QByteArray("verified"));
    EXPECT_EQ(*olderRuns, 0);
}

TEST_F(BackgroundFileStoreTest, FlushAllWritesEverythingWaitingAndOtherwiseTouchesNothing)
{
    auto store = makeStore(m_root.path() + QStringLiteral("/a/b/Store"));
    store->flushAll();
    EXPECT_FALSE(QFileInfo::exists(store->directory())) << "nothing waiting: not even the folder is made";

    auto runs = std::make_shared<std::atomic<int>>(0);
    store->write(counted("one", runs), QStringLiteral("one"));
    store->write(counted("two", runs), QStringLiteral("two"));
    store->flushAll();
    EXPECT_EQ(*runs, 2);
    EXPECT_EQ(test::readFile(store->fileURL(QStringLiteral("one"))), QByteArray("one"));
    EXPECT_EQ(test::readFile(store->fileURL(QStringLiteral("two"))), QByteArray("two"));

    const QStringList before
        = QDir(store->directory()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    QFile::remove(store->fileURL(QStringLiteral("one")));
    store->flushAll();
    m_timer.fire(0); // the timer of the emptied window finds nothing either
    drain(*store);
    EXPECT_EQ(*runs, 2);
    EXPECT_FALSE(QFileInfo::exists(store->fileURL(QStringLiteral("one"))));
    EXPECT_EQ(QDir(store->directory()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(),
        before.size() - 1)
        << "an atomic write must leave no temporary file behind";
}

TEST_F(BackgroundFileStoreTest, FirstWriteCreatesTheFolderAndItsParents)
{
    const QString directory = m_root.path() + QStringLiteral("/deep/er/Store");
    auto store = makeStore(directory);
    EXPECT_FALSE(QFileInfo::exists(m_root.path() + QStringLiteral("/deep"))) << "construction touches no file";
    store->write(QJsonObject { { QStringLiteral("a"), 1 } }, QStringLiteral("k"));
    EXPECT_EQ(store->data(QStringLiteral("k")), QByteArray(R"({"a":1})"));
    drain(*store); // the write the read answered from follows on the queue
    EXPECT_TRUE(QFileInfo(directory).isDir());
}

struct Record {
    QString name;
    int count = 0;
    QJsonObject toJson() const { return { { QStringLiteral("name"), name }, { QStringLiteral("count"), count } }; }
};

struct SelfEncoding {
    QByteArray encodeJson() const { return R"({"z":1,"a":2})"; }
};

TEST_F(BackgroundFileStoreTest, EncodesValuesAtFlushTimeFromTheValueCapturedAtWriteTime)
{
    auto store = makeStore();
    QJsonObject document { { QStringLiteral("v"), 1 } };
    store->write(document, QStringLiteral("object"));
    document.insert(QStringLiteral("v"), 2); // after the write: must not reach the file

    store->write(Record { QStringLiteral("n"), 3 }, QStringLiteral("record"));
    store->write(SelfEncoding {}, QStringLiteral("self"));
    store->write(true, QStringLiteral("scalar"));
    store->write(QJsonArray { 1, QStringLiteral("x") }, QStringLiteral("array"));

    EXPECT_EQ(store->data(QStringLiteral("object")), QByteArray(R"({"v":1})"));
    EXPECT_EQ(store->data(QStringLiteral("record")), QByteArray(R"({"count":3,"name":"n"})"));
    EXPECT_EQ(store->data(QStringLiteral("self")), QByteArray(R"({"z":1,"a":2})"));
    EXPECT_EQ(store->data(QStringLiteral("scalar")), QByteArray("true"));
    EXPECT_EQ(store->data(QStringLiteral("array")), QByteArray(R"([1,"x"])"));
}

TEST_F(BackgroundFileStoreTest, FileNamesKeepUnicodeAlphanumericsAndReplaceEverythingElse)
{
    struct Case {
        QString key;
        QString fileName;
    };
    const std::vector<Case> cases {
        { QStringLiteral("venkal.settings.v1"), QStringLiteral("venkal.settings.v1.json") },
        { QStringLiteral("a/b:c"), QStringLiteral("a_b_c.json") },
        { QStringLiteral("../../etc/passwd"), QStringLiteral(".._.._etc_passwd.json") },
        { QStringLiteral("k.session.firebase.uid-1_x.live"), QStringLiteral("k.session.firebase.uid-1_x.live.json") },
        { QStringLiteral("häßlich-日本語_٣"), QStringLiteral("häßlich-日本語_٣.json") },
        { QStringLiteral("e\u0301"), QStringLiteral("e\u0301.json") }, // a combining mark stays
        { QStringLiteral("a b\tc"), QStringLiteral("a_b_c.json") },
        { QStringLiteral("x😀y"), QStringLiteral("x_y.json") }, // one scalar, one "_"
        { QStringLiteral("a~b*c?d"), QStringLiteral("a_b_c_d.json") },
        { QString(), QStringLiteral(".json") },
    };
    auto store = makeStore();
    for (const Case& c : cases) {
        EXPECT_EQ(BackgroundFileStore::fileName(c.key), c.fileName) << c.key.toStdString();
        EXPECT_EQ(store->fileURL(c.key), store->directory() + QLatin1Char('/') + c.fileName);
    }
    // A key with a path separator still lands inside the folder.
    store->writeVerified("x", QStringLiteral("../outside"));
    EXPECT_TRUE(QFileInfo::exists(store->directory() + QStringLiteral("/.._outside.json")));
    EXPECT_FALSE(QFileInfo::exists(m_root.path() + QStringLiteral("/outside.json")));
}

TEST_F(BackgroundFileStoreTest, InvalidJsonObjectArrayIsNotWrittenAndLeavesTheFileAsItWas)
{
    auto store = makeStore();
    const QVariantList valid { QVariantMap { { QStringLiteral("a"), 1 }, { QStringLiteral("b"), QStringLiteral("x") },
        { QStringLiteral("c"), QVariantList { true, QVariant() } } } };
    store->writeJSONObject(valid, QStringLiteral("k"));
    const std::optional<QByteArray> before = store->data(QStringLiteral("k"));
    ASSERT_EQ(before, QByteArray(R"([{"a":1,"b":"x","c":[true,null]}])"));
    // The read answers from the waiting write without the disk: the file the cases must leave as
    // it was is written here, not by a flush that a case's own write could overtake.
    store->flushAll();
    ASSERT_EQ(test::readFile(store->fileURL(QStringLiteral("k"))), before);

    struct Case {
        const char* what;
        QVariantList array;
    };
    const std::vector<Case> cases {
        { "not a number", { QVariantMap { { QStringLiteral("n"), std::numeric_limits<double>::quiet_NaN() } } } },
        { "infinity", { QVariantMap { { QStringLiteral("n"), std::numeric_limits<double>::infinity() } } } },
        { "a date", { QVariantMap { { QStringLiteral("d"), QDateTime::currentDateTimeUtc() } } } },
        { "raw bytes", { QVariantMap { { QStringLiteral("b"), QByteArray("x") } } } },
        { "nested deep",
            { QVariantMap {
                { QStringLiteral("l"), QVariantList { QVariantMap { { QStringLiteral("u"), QUrl() } } } } } } },
        { "an element that is no dictionary", { QVariantMap {}, QStringLiteral("string") } },
    };
    for (const Case& c : cases) {
        test::WarningLog log(QStringLiteral("venkal.storage"));
        ::testing::internal::CaptureStdout();
        store->writeJSONObject(c.array, QStringLiteral("k"));
        store->writeJSONObject(valid, QStringLiteral("other"));
        store->flushAll();
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), "") << c.what << ": the log is the one channel";
        ASSERT_EQ(test::WarningLog::lines().size(), 1) << c.what << ": one line, one failure";
        const QString line = test::WarningLog::lines().first();
        EXPECT_TRUE(line.startsWith(QStringLiteral("venkal.storage BackgroundFileStore write failed for k: ")))
            << line.toStdString();
        EXPECT_EQ(test::readFile(store->fileURL(QStringLiteral("k"))), before) << c.what;
        EXPECT_TRUE(QFileInfo::exists(store->fileURL(QStringLiteral("other")))) << "the other writes still run";
    }
}

TEST_F(BackgroundFileStoreTest, UnwritableFolderFailsEveryWayWithoutThrowingAway)
{
    QFile blocker(m_root.path() + QStringLiteral("/not-a-folder"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    auto store = makeStore(blocker.fileName() + QStringLiteral("/Store"));

    test::WarningLog log(QStringLiteral("venkal.storage"));
    ::testing::internal::CaptureStdout();
    store->write(QJsonObject {}, QStringLiteral("k"));
    store->write(EncodeOperation([] { return Result<QByteArray, QString>(Unexpected { QStringLiteral("no codec") }); }),
        QStringLiteral("e"));
    store->flushAll();
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    const QString output = test::WarningLog::lines().join(QLatin1Char('\n')) + QLatin1Char('\n');
    EXPECT_TRUE(output.contains(QStringLiteral("BackgroundFileStore write failed for k: "))) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("BackgroundFileStore write failed for e: no codec\n")))
        << output.toStdString();

    EXPECT_FALSE(store->writeVerified("x", QStringLiteral("k")));
    EXPECT_EQ(store->data(QStringLiteral("k")), std::nullopt);
}

TEST_F(BackgroundFileStoreTest, ReleasedStoreDropsItsWaitingWritesAndIgnoresItsTimer)
{
    QString path;
    {
        auto store = makeStore();
        store->write(QJsonObject {}, QStringLiteral("k"));
        path = store->fileURL(QStringLiteral("k"));
    }
    ASSERT_EQ(m_timer.requestCount(), 1u);
    m_timer.fire(0); // the store is gone: nothing may run, nothing may crash
    EXPECT_FALSE(QFileInfo::exists(path));
}

TEST_F(BackgroundFileStoreTest, DelayedFlushRunsOnItsOwnWithTheQueueTimer)
{
    BackgroundFileStore store(m_root.path() + QStringLiteral("/Store"), 5ms, BackgroundFileStore::standardQueueLabel());
    store.write(QJsonObject { { QStringLiteral("k"), 1 } }, QStringLiteral("k"));
    // Waits for the store's own timer; the bound only keeps a broken build from hanging.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!QFileInfo::exists(store.fileURL(QStringLiteral("k"))) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(1ms);
    EXPECT_EQ(test::readFile(store.fileURL(QStringLiteral("k"))), QByteArray(R"({"k":1})"));
}

TEST_F(BackgroundFileStoreTest, WritesFromManyThreadsWhileFlushingKeepEachKeysLatestValue)
{
    BackgroundFileStore store(m_root.path() + QStringLiteral("/Store"), 1ms, BackgroundFileStore::standardQueueLabel());
    std::vector<std::thread> writers;
    for (int t = 0; t < 4; ++t) {
        writers.emplace_back([&store, t] {
            for (int i = 0; i < 200; ++i) {
                store.write(QJsonObject { { QStringLiteral("i"), i } }, QStringLiteral("t%1-k%2").arg(t).arg(i % 5));
                if (i % 50 == 0)
                    store.data(QStringLiteral("t%1-k0").arg(t));
            }
        });
    }
    for (std::thread& writer : writers)
        writer.join();
    store.flushAll();
    for (int t = 0; t < 4; ++t) {
        for (int k = 0; k < 5; ++k) {
            EXPECT_EQ(store.data(QStringLiteral("t%1-k%2").arg(t).arg(k)),
                QByteArray(R"({"i":)") + QByteArray::number(195 + k) + '}');
        }
    }
}

TEST_F(BackgroundFileStoreTest, ATimerFiringWhileTheStoreGoesAwayNeverRunsItsFlushAfterwards)
{
    // The fire function may run on any thread at any time, also while the store is being
    // destroyed: a flush it queued must then never run on the destroyed store.
    for (int round = 0; round < 200; ++round) {
        ManualTimer timer;
        auto store = std::make_unique<BackgroundFileStore>(m_root.path() + QStringLiteral("/Store"),
            BackgroundFileStore::standardCoalescingDelay, BackgroundFileStore::standardQueueLabel(), timer.request());
        store->write(QJsonObject { { QStringLiteral("round"), round } }, QStringLiteral("k"));
        std::atomic<bool> stop = false;
        std::vector<std::thread> firing;
        for (int thread = 0; thread < 3; ++thread) {
            firing.emplace_back([&] {
                while (!stop)
                    timer.fire(0);
            });
        }
        std::this_thread::sleep_for(200us);
        store.reset();
        stop = true;
        for (std::thread& thread : firing)
            thread.join();
    }
}

TEST_F(BackgroundFileStoreTest, ALinkInADocumentsPlaceIsMovedAsideAsItStandsAndNeverWrittenThrough)
{
    const QString target = m_root.path() + QStringLiteral("/elsewhere.json");
    const QByteArray theirs = R"({"theirs":1})";
    ASSERT_TRUE(test::writeFileWithMode(target, theirs, 0644));
    auto store = makeStore();
    ASSERT_TRUE(QDir().mkpath(store->directory()));
    ASSERT_TRUE(QFile::link(target, store->fileURL(QStringLiteral("k"))));

    test::WarningLog log(QStringLiteral("venkal.storage"));
    const BackgroundFileStore::ReadResult read = store->read(QStringLiteral("k"));
    EXPECT_EQ(read.bytes, std::nullopt) << "the link is never followed: the key reads as missing";
    EXPECT_FALSE(read.held);
    ASSERT_TRUE(read.problem.has_value());
    EXPECT_EQ(read.problem->kind, StorageProblem::Kind::movedAside);
    EXPECT_EQ(read.problem->fileName, QStringLiteral("k.json"));
    const QString aside = store->directory() + QLatin1Char('/') + read.problem->asideName;
    EXPECT_TRUE(aside.startsWith(store->fileURL(QStringLiteral("k")) + QStringLiteral(".corrupt-")))
        << aside.toStdString();
    EXPECT_EQ(QFileInfo(aside).symLinkTarget(), target) << "the link itself went aside";
    EXPECT_EQ(test::WarningLog::lines().size(), 1);

    store->write(QJsonObject { { QStringLiteral("ours"), 2 } }, QStringLiteral("k"));
    store->flushAll();
    EXPECT_EQ(test::readFile(target), theirs);
    EXPECT_EQ(test::fileMode(target), 0644u);
    EXPECT_FALSE(QFileInfo(store->fileURL(QStringLiteral("k"))).isSymLink());
    EXPECT_EQ(store->data(QStringLiteral("k")), QByteArray(R"({"ours":2})"));
    EXPECT_EQ(QDir(store->directory()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
        (QStringList { QStringLiteral("k.json"), read.problem->asideName }))
        << "no copy of the target's bytes";
}

TEST_F(BackgroundFileStoreTest, AnUnreadableDocumentIsHeldSaidOnceAndNeverWrittenOver)
{
    const QString directory = m_root.path() + QStringLiteral("/Store");
    ASSERT_TRUE(QDir().mkpath(directory));
    const QString path = directory + QStringLiteral("/k.json");
    ASSERT_TRUE(test::writeFileWithMode(path, "[1]", 0000));
    {
        test::FilePermissionsApply permissions; // the store's thread starts inside
        auto store = makeStore(directory);
        test::WarningLog log(QStringLiteral("venkal.storage"));
        const BackgroundFileStore::ReadResult first = store->read(QStringLiteral("k"));
        EXPECT_EQ(first.bytes, std::nullopt);
        EXPECT_TRUE(first.held);
        ASSERT_TRUE(first.problem.has_value());
        EXPECT_EQ(first.problem->kind, StorageProblem::Kind::unreadable);
        EXPECT_FALSE(first.problem->reason.isEmpty());

        const BackgroundFileStore::ReadResult again = store->read(QStringLiteral("k"));
        EXPECT_TRUE(again.held);
        EXPECT_FALSE(again.problem.has_value()) << "said once in a run";
        EXPECT_TRUE(store->isHeld(QStringLiteral("k")));

        store->write(QJsonObject {}, QStringLiteral("k"));
        store->flushAll();
        EXPECT_FALSE(store->writeVerified("[]", QStringLiteral("k")));
        store->writeVerified("[]", QStringLiteral("other"));
        EXPECT_EQ(store->data(QStringLiteral("other")), QByteArray("[]")) << "only that key is held";
        EXPECT_EQ(test::WarningLog::lines().size(), 1)
            << test::WarningLog::lines().join(QLatin1Char('\n')).toStdString();
    }
    EXPECT_EQ(test::readFile(path), QByteArray("[1]"));
    EXPECT_EQ(test::fileMode(path), 0000u);
    EXPECT_TRUE(QDir(directory).entryList({ QStringLiteral("*.corrupt-*") }, QDir::AllEntries).isEmpty());
}

TEST_F(BackgroundFileStoreTest, StartUpRemovesTheTemporaryFilesOfAKilledWriteButNotALiveOne)
{
    const QString directory = m_root.path() + QStringLiteral("/Store");
    ASSERT_TRUE(QDir().mkpath(directory));
    const QString killed = directory + QStringLiteral("/.k.json.tmp-Ab12Cd");
    const QString live = directory + QStringLiteral("/.j.json.tmp-Xy34Zw");
    ASSERT_TRUE(test::writeFileWithMode(killed, R"({"half":)"));
    ASSERT_TRUE(test::writeFileWithMode(live, R"({"being":)"));
    ASSERT_TRUE(test::writeFileWithMode(directory + QStringLiteral("/k.json"), R"({"whole":1})"));
    const int writer = ::open(QFile::encodeName(live).constData(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    ASSERT_EQ(::flock(writer, LOCK_EX | LOCK_NB), 0);

    auto store = makeStore(directory);
    drain(*store);
    EXPECT_FALSE(QFileInfo::exists(killed));
    EXPECT_TRUE(QFileInfo::exists(live)) << "another writer still holds it";
    EXPECT_EQ(store->data(QStringLiteral("k")), QByteArray(R"({"whole":1})"));
    ::close(writer);
}

QByteArray compact(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// Changes recorded while the writer is held on another task (a kill before their write): the
// next start reads them from the record, a line the kill cut short lost alone, and its own
// write of the key leaves no record behind.
TEST_F(BackgroundFileStoreTest, RecordedChangesTheWriterNeverWroteAreReadBackAndFoldedIntoTheDocument)
{
    const QString key = QStringLiteral("workspace");
    auto killed = makeStore();
    killed->writeRecorded(QJsonObject { { "a", 1 }, { "b", "kept" }, { "c", "dropped" } }, key);
    ASSERT_TRUE(killed->writeNow(key));
    const QString record = killed->recordURL(key);
    EXPECT_FALSE(QFileInfo::exists(record)) << "the written document holds every recorded line";

    testing::HeldWriter held(*killed);
    killed->writeRecorded(QJsonObject { { "a", 2 }, { "b", "kept" }, { "c", "dropped" } }, key);
    killed->writeRecorded(QJsonObject { { "a", 2 }, { "b", "kept" } }, key);
    {
        QFile file(record);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll().count('\n'), 2) << "each save one line, of what it changed alone";
    }
    {
        QFile torn(record);
        ASSERT_TRUE(torn.open(QIODevice::Append));
        torn.write(R"({"set":{"a":9)");
    }
    const QByteArray written = compact(QJsonObject { { "a", 1 }, { "b", "kept" }, { "c", "dropped" } });
    EXPECT_EQ(test::readFile(killed->fileURL(key)), written);

    auto next = makeStore();
    const BackgroundFileStore::ReadResult read = next->read(key);
    EXPECT_EQ(read.bytes, compact(QJsonObject { { "a", 2 }, { "b", "kept" } }));
    EXPECT_FALSE(read.identity.has_value()) << "no file holds the recorded changes yet";
    ASSERT_TRUE(next->writeNow(key));
    EXPECT_EQ(test::readFile(next->fileURL(key)), compact(QJsonObject { { "a", 2 }, { "b", "kept" } }));
    EXPECT_FALSE(QFileInfo::exists(record));

    // The next change of the run is counted against the document the record made.
    next->writeRecorded(QJsonObject { { "a", 2 }, { "b", "changed" } }, key);
    ASSERT_TRUE(next->writeNow(key));
    EXPECT_EQ(test::readFile(next->fileURL(key)), compact(QJsonObject { { "a", 2 }, { "b", "changed" } }));
}

// What a record cannot mend is left to the document's reader: a record the document holds
// already (a kill between the write and the record's removal) goes, a document that is no
// JSON object keeps its record and its bytes.
TEST_F(BackgroundFileStoreTest, AChangeRecordIsAppliedOnlyWhereTheDocumentLacksItAndCanTakeIt)
{
    const QString directory = m_root.path() + QStringLiteral("/Store");
    ASSERT_TRUE(QDir().mkpath(directory));
    struct Case {
        const char* name;
        QByteArray document;
        bool recordStays;
    };
    for (const Case& c : { Case { "held already", R"({"a":2})", false }, Case { "no object", R"([1,2])", true },
             Case { "damaged", R"({"a":)", true } }) {
        SCOPED_TRACE(c.name);
        auto store = makeStore(directory);
        const QString key = QString::fromLatin1(c.name).replace(' ', '-');
        ASSERT_TRUE(test::writeFileWithMode(store->fileURL(key), c.document));
        ASSERT_TRUE(test::writeFileWithMode(store->recordURL(key), "{\"set\":{\"a\":2},\"unset\":[]}\n"));
        const BackgroundFileStore::ReadResult read = store->read(key);
        EXPECT_EQ(read.bytes, c.document);
        EXPECT_TRUE(read.identity.has_value());
        EXPECT_EQ(QFileInfo::exists(store->recordURL(key)), c.recordStays);
    }
}

// A kill between a write's rename of the document and the drop of the record's lines it holds
// leaves those lines beside a document that may hold a later value of theirs, set by a save that
// records no line (as History's own saves are). The next start skips the lines the document
// names and applies the later ones, both for a document the store patches itself and for one
// its owner replays; a document of an older build, naming none, takes every line as before.
TEST_F(BackgroundFileStoreTest, AKillBetweenTheDocumentsWriteAndTheDropOfItsRecordKeepsWhatTheDocumentHolds)
{
    const QString directory = m_root.path() + QStringLiteral("/Store");
    ASSERT_TRUE(QDir().mkpath(directory));
    if (!test::keepsFileMarks(directory))
        GTEST_SKIP() << "the folder's file system keeps no extended attributes";
    struct Case {
        const char* name;
        // A list, as History's: its owner replays the record, the store does not patch it.
        bool replayedByItsOwner;
        bool olderBuildsDocument;
        const char* expectedA;
    };
    for (const Case& c : { Case { "patched by the store", false, false, "second" },
             Case { "replayed by its owner", true, false, "second" },
             Case { "an older builds document", false, true, "first" } }) {
        SCOPED_TRACE(c.name);
        const QString key = QString::fromLatin1(c.name).replace(' ', '-');
        // The document's value of "a" as the owner reads it back: a member, or the list's one item.
        const auto documentOf = [&c](const char* a) {
            return c.replayedByItsOwner ? QJsonDocument(QJsonArray { a }).toJson(QJsonDocument::Compact)
                                        : compact(QJsonObject { { "a", a }, { "b", "kept" } });
        };
        auto killed = makeStore(directory);
        QByteArray recordAtTheKill;
        {
            testing::HeldWriter held(*killed);
            if (c.replayedByItsOwner)
                killed->writeRecordedChange([bytes = documentOf("first")] { return Result<QByteArray, QString>(bytes); },
                    key, QJsonObject { { "a", "first" } }, {});
            else
                killed->writeRecorded(QJsonObject { { "a", "first" }, { "b", "kept" } }, key);
            recordAtTheKill = test::readFile(killed->recordURL(key)).value_or(QByteArray());
            ASSERT_EQ(recordAtTheKill.count('\n'), 1);
            // The same key saved again before the writer came to it, by a save with no line.
            killed->write(EncodeOperation([bytes = documentOf("second")] { return Result<QByteArray, QString>(bytes); }), key);
        }
        ASSERT_TRUE(killed->writeNow(key));
        ASSERT_FALSE(QFileInfo::exists(killed->recordURL(key))) << "the document holds the record's line";
        // A new file, as an older build's write makes one: it names no mark.
        if (c.olderBuildsDocument) {
            ASSERT_TRUE(QFile::remove(killed->fileURL(key))
                && test::writeFileWithMode(killed->fileURL(key), documentOf("second"), 0600));
        }
        // The record as the kill left it, and a line of a later save the writer never wrote.
        ASSERT_TRUE(test::writeFileWithMode(killed->recordURL(key), recordAtTheKill, 0600));
        ASSERT_TRUE(ChangeRecord(killed->recordURL(key)).append(QJsonObject { { "c", "later" } }, {}));
        killed.reset();

        auto next = makeStore(directory);
        const BackgroundFileStore::ReadResult read = next->read(key);
        ASSERT_TRUE(read.bytes.has_value());
        QJsonObject document;
        if (c.replayedByItsOwner) {
            ASSERT_EQ(read.bytes, documentOf("second"));
            document.insert("a", QJsonDocument::fromJson(*read.bytes).array().at(0));
            document.insert("b", "kept");
            next->replayRecord(
                key,
                [&](const QJsonObject& set, const QJsonArray&) {
                    for (auto it = set.constBegin(); it != set.constEnd(); ++it)
                        document.insert(it.key(), it.value());
                },
                read.recordHeld);
        } else {
            document = QJsonDocument::fromJson(*read.bytes).object();
        }
        EXPECT_EQ(document.value("a").toString(), QString::fromLatin1(c.expectedA));
        EXPECT_EQ(document.value("b").toString(), QStringLiteral("kept"));
        EXPECT_EQ(document.value("c").toString(), QStringLiteral("later")) << "a line after the document's is lost";
    }
}

TEST_F(BackgroundFileStoreTest, TheFolderAndTheApplicationFolderAboveItAreTheOwnersAlone)
{
    ASSERT_EQ(::chmod(QFile::encodeName(m_root.path()).constData(), 0755), 0);
    const QString application = m_root.path() + QStringLiteral("/Venkal");
    const QString directory = application + QStringLiteral("/Store");
    {
        auto store = makeStore(directory);
        ASSERT_TRUE(store->writeVerified("{}", QStringLiteral("k")));
    }
    EXPECT_EQ(test::fileMode(application), 0700u) << "made by the first write";
    EXPECT_EQ(test::fileMode(directory), 0700u);

    // Folders an earlier version made for everyone to read are tightened at start-up.
    for (const QString& folder : { application, directory })
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
    auto store = makeStore(directory);
    drain(*store);
    EXPECT_EQ(test::fileMode(application), 0700u);
    EXPECT_EQ(test::fileMode(directory), 0700u);
    EXPECT_EQ(test::fileMode(m_root.path()), 0755u) << "nothing above the application's folder";
}

// The user made the data folder read-only: it stays so, every write fails, and the failure is
// told once (with why) until a write succeeds again.
TEST_F(BackgroundFileStoreTest, AFolderTheUserMadeReadOnlyStaysSoAndItsFailedWritesAreTold)
{
    const QString application = m_root.path() + QStringLiteral("/Venkal");
    const QString directory = application + QStringLiteral("/Store");
    ASSERT_TRUE(QDir().mkpath(directory));
    ASSERT_EQ(::chmod(QFile::encodeName(directory).constData(), 0500), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(application).constData(), 0500), 0);

    std::mutex toldLock;
    std::vector<std::pair<QString, StorageProblem>> told;
    test::FilePermissionsApply permissions;
    auto store = makeStore(directory);
    store->setWriteProblemObserver([&](const QString& key, const StorageProblem& problem) {
        std::lock_guard guard(toldLock);
        told.emplace_back(key, problem);
    });
    for (int attempt = 0; attempt < 2; ++attempt) {
        store->write(QJsonObject { { QStringLiteral("n"), attempt } }, QStringLiteral("k"));
        store->flushAll();
    }
    EXPECT_EQ(test::fileMode(directory), 0500u);
    EXPECT_EQ(test::fileMode(application), 0500u);
    EXPECT_FALSE(QFileInfo::exists(store->fileURL(QStringLiteral("k"))));
    {
        std::lock_guard guard(toldLock);
        ASSERT_EQ(told.size(), 1u);
        EXPECT_EQ(told[0].first, QStringLiteral("k"));
        EXPECT_EQ(told[0].second.kind, StorageProblem::Kind::notWritten);
        EXPECT_EQ(told[0].second.fileName, QStringLiteral("k.json"));
        EXPECT_TRUE(told[0].second.description().contains(QStringLiteral("mode 0500")))
            << told[0].second.description().toStdString();
    }

    // The user gives the folder back its write right: the write goes through, and a later
    // failure is told again.
    ASSERT_EQ(::chmod(QFile::encodeName(directory).constData(), 0700), 0);
    store->write(QJsonObject {}, QStringLiteral("k"));
    store->flushAll();
    EXPECT_TRUE(QFileInfo::exists(store->fileURL(QStringLiteral("k"))));
    ASSERT_EQ(::chmod(QFile::encodeName(directory).constData(), 0500), 0);
    store->write(QJsonObject {}, QStringLiteral("k"));
    store->flushAll();
    std::lock_guard guard(toldLock);
    EXPECT_EQ(told.size(), 2u);
    ASSERT_EQ(::chmod(QFile::encodeName(directory).constData(), 0700), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(application).constData(), 0700), 0);
}

TEST(BackgroundFileStoreDomains, StoreIsSharedForTheStandardDefaultsAndOnePerOtherDefaultsObject)
{
    auto standard = std::make_shared<InMemoryUserDefaults>();
    UserDefaults::setStandard(standard);
    EXPECT_EQ(BackgroundFileStore::store(standard), BackgroundFileStore::shared());
    EXPECT_EQ(BackgroundFileStore::shared()->directory(),
        BackgroundFileStore::defaultDirectory(InfoDictionary::main().bundleIdentifier()));
    EXPECT_EQ(BackgroundFileStore::shared()->coalescingDelay(), BackgroundFileStore::Clock::duration(300ms));

    auto first = std::make_shared<InMemoryUserDefaults>();
    auto second = std::make_shared<InMemoryUserDefaults>();
    auto firstStore = BackgroundFileStore::store(first);
    EXPECT_EQ(BackgroundFileStore::store(first), firstStore);
    const auto secondStore = BackgroundFileStore::store(second);
    EXPECT_NE(secondStore, firstStore);
    EXPECT_NE(secondStore->directory(), firstStore->directory());
    for (const auto& store : { firstStore, secondStore }) {
        const QFileInfo folder(store->directory());
        EXPECT_EQ(folder.absolutePath(), QFileInfo(AppFolders::temporary()).absoluteFilePath());
        const QString name = folder.fileName();
        ASSERT_TRUE(name.startsWith(QStringLiteral("venkal-store-"))) << name.toStdString();
        const QString uuid = name.mid(13);
        EXPECT_FALSE(QUuid(uuid).isNull()) << name.toStdString();
        EXPECT_EQ(uuid, uuid.toUpper());
        EXPECT_EQ(store->coalescingDelay(), BackgroundFileStore::Clock::duration(300ms));
        EXPECT_EQ(store->queueLabel(), QStringLiteral("com.venkal.background-file-store"));
    }

    // When a defaults object goes away, its store is released too.
    std::weak_ptr<BackgroundFileStore> released = firstStore;
    first.reset();
    firstStore.reset();
    BackgroundFileStore::store(second);
    EXPECT_TRUE(released.expired());
    UserDefaults::setStandard(nullptr);
}

TEST(BackgroundFileStoreDomains, DefaultDirectoryIsStoreInsideTheBundleFolder)
{
    const QString support = AppFolders::applicationSupport();
    EXPECT_EQ(BackgroundFileStore::defaultDirectory(std::nullopt), support + QStringLiteral("/Venkal/Store"));
    EXPECT_EQ(BackgroundFileStore::defaultDirectory(QStringLiteral("com.example.app")),
        support + QStringLiteral("/com.example.app/Store"));
}

} // namespace
} // namespace venkal
