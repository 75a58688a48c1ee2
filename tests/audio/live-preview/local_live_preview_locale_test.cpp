#include "audio/live-preview/local_live_preview_language_memory.h"
#include "audio/live-preview/local_live_preview_locale_selection.h"
#include "audio/live-preview/local_live_preview_policy.h"
#include "platform/system/files/user_defaults.h"
#include "tests/support/runner/test_wait.h"

#include <QElapsedTimer>
#include <QVariantMap>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace venkal {
namespace {

using namespace std::chrono_literals;

TEST(LocalLivePreviewPolicyTest, CandidatesPutOwnLanguagesFirstAndKeepFirstOccurrences)
{
    struct Row {
        const char* name;
        QString code;
        std::optional<QString> remembered;
        QStringList preferred;
        QStringList expected;
    };
    const QList<Row> rows {
        { "own languages first", "zh", QString("en"), { "en-US", "zh", "fr-FR" }, { "zh", "en", "en-US", "fr-FR" } },
        { "system languages alone", "", std::nullopt, { "en-US" }, { "en-US" } },
        { "code trimmed", "  fr \n", std::nullopt, {}, { "fr" } },
        { "remembered trimmed, blank dropped", " ", QString("\tde "), { "de-DE" }, { "de", "de-DE" } },
        { "remembered equal to the code", "en", QString(" en"), { "en" }, { "en" } },
        { "repeated system languages", "", std::nullopt, { "ja", "ja", "en" }, { "ja", "en" } },
        { "exact, case-sensitive comparison", "en", std::nullopt, { "en-US", "EN", "en" }, { "en", "en-US", "EN" } },
        { "system languages unchanged", "", std::nullopt, { " pt-BR" }, { " pt-BR" } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(LocalLivePreviewPolicy::localeCandidates(row.code, row.remembered, row.preferred), row.expected);
    }
}

TEST(LocalLivePreviewLanguageMemoryTest, ValidatesLanguageTags)
{
    const QList<std::pair<QString, std::optional<QString>>> rows {
        { "zh-Hans", QString("zh-Hans") },
        { "  en\n", QString("en") },
        { "pt_BR", QString("pt_BR") },
        { "yue-Hant-HK", QString("yue-Hant-HK") },
        { "e", std::nullopt },
        { "en US", std::nullopt },
        { "english", std::nullopt },
        { "en-", std::nullopt },
        { "en-x", std::nullopt },
        { "1a", std::nullopt },
        { "", std::nullopt },
        // 16 characters pass, 17 do not, although both match the pattern.
        { "en-abcdef-ghijkl", QString("en-abcdef-ghijkl") },
        { "en-abcdef-ghijklm", std::nullopt },
    };
    for (const auto& [input, expected] : rows) {
        SCOPED_TRACE(input.toStdString());
        EXPECT_EQ(LocalLivePreviewLanguageMemory::validated(input), expected);
    }
}

// Counts writes, so a test can tell an unchanged value was not written again.
class LanguageMemoryDefaults : public UserDefaults {
public:
    QVariant object(const QString& key) const override { return values.value(key); }
    void set(const QString& key, const QVariant& value) override
    {
        ++writes;
        values.insert(key, value);
    }
    void remove(const QString& key) override { values.remove(key); }
    QStringList keys() const override { return values.keys(); }
    void synchronize() override { }

    QVariantMap values;
    int writes = 0;
};

TEST(LocalLivePreviewLanguageMemoryTest, RemembersValidChangesOnly)
{
    auto defaults = std::make_shared<LanguageMemoryDefaults>();
    LocalLivePreviewLanguageMemory memory(defaults);
    const QString key = QString::fromLatin1(LocalLivePreviewLanguageMemory::kDefaultsKey);
    EXPECT_EQ(memory.language(), std::nullopt);

    memory.remember(" zh-Hans ");
    EXPECT_EQ(defaults->values.value(key), QVariant(QString("zh-Hans")));
    EXPECT_EQ(memory.language(), QString("zh-Hans"));
    EXPECT_EQ(defaults->writes, 1);

    memory.remember("zh-Hans\n");
    memory.remember("two words");
    memory.remember("en-abcdef-ghijklm");
    EXPECT_EQ(defaults->writes, 1);
    EXPECT_EQ(memory.language(), QString("zh-Hans"));

    memory.remember("en");
    EXPECT_EQ(defaults->writes, 2);
    EXPECT_EQ(memory.language(), QString("en"));
}

TEST(LocalLivePreviewLanguageMemoryTest, InvalidStoredValuesReadAsNone)
{
    auto defaults = std::make_shared<LanguageMemoryDefaults>();
    const QString key = QString::fromLatin1(LocalLivePreviewLanguageMemory::kDefaultsKey);
    LocalLivePreviewLanguageMemory memory(defaults);
    for (const QVariant& stored : { QVariant(QString("e")), QVariant(42), QVariant(QStringList { "en" }) }) {
        defaults->values.insert(key, stored);
        EXPECT_EQ(memory.language(), std::nullopt) << stored.typeName();
    }
    // A stored value that is invalid counts as different: a valid one replaces it.
    defaults->values.insert(key, QString("e"));
    memory.remember("fr");
    EXPECT_EQ(memory.language(), QString("fr"));
    // Stored with stray white space, it reads trimmed and is not written again.
    defaults->values.insert(key, QString(" de "));
    const int writes = defaults->writes;
    memory.remember("de");
    EXPECT_EQ(defaults->writes, writes);
}

TEST(LocalLivePreviewLanguageMemoryTest, UsesTheStandardDefaultsWithoutAStore)
{
    auto defaults = std::make_shared<LanguageMemoryDefaults>();
    UserDefaults::setStandard(defaults);
    LocalLivePreviewLanguageMemory memory;
    memory.remember("ko");
    EXPECT_EQ(defaults->values.value(QString::fromLatin1(LocalLivePreviewLanguageMemory::kDefaultsKey)),
        QVariant(QString("ko")));
}

// An install that finishes when the test lets it.
struct HeldLocaleInstall {
    std::mutex mutex;
    std::condition_variable released;
    bool open = false;
    std::atomic<bool> finished = false;

    bool run()
    {
        std::unique_lock lock(mutex);
        released.wait(lock, [&] { return open; });
        finished = true;
        return true;
    }
    void release()
    {
        {
            std::lock_guard lock(mutex);
            open = true;
        }
        released.notify_all();
    }
};

struct SelectionRun {
    QStringList traces;
    std::atomic<int> installs = 0;
    QStringList statusAsked;
};

std::optional<QString> selectLocale(SelectionRun& run, const QStringList& candidates,
    const QHash<QString, LocalLivePreviewAssetStatus>& statuses, std::function<bool(const QString&)> install,
    std::chrono::milliseconds wait, const CancellationToken& cancellation = CancellationToken())
{
    return LocalLivePreviewLocaleSelection::first<QString>(
        candidates,
        [&](const QString& candidate) {
            run.statusAsked.append(candidate);
            return statuses.value(candidate);
        },
        [&run, install](const QString& candidate) {
            ++run.installs;
            return install(candidate);
        },
        wait, [&](const QString& candidate, const QString& outcome) { run.traces.append(candidate + " " + outcome); },
        cancellation);
}

TEST(LocalLivePreviewLocaleSelectionTest, StartsOneInstallAndStillTakesAnInstalledLaterCandidate)
{
    auto held = std::make_shared<HeldLocaleInstall>();
    SelectionRun run;
    QElapsedTimer clock;
    clock.start();
    const auto chosen = selectLocale(run, { "a", "b", "c" },
        { { "a", LocalLivePreviewAssetStatus::supported }, { "b", LocalLivePreviewAssetStatus::supported },
            { "c", LocalLivePreviewAssetStatus::installed } },
        [held](const QString&) { return held->run(); }, 300ms);
    EXPECT_GE(clock.elapsed(), 290);
    EXPECT_EQ(chosen, QString("c"));
    EXPECT_EQ(run.traces, (QStringList { "a install_pending", "b install_deferred", "c installed" }));
    // The install goes on after the wait gave up on it.
    EXPECT_FALSE(held->finished);
    held->release();
    ASSERT_TRUE(testing::waitUntil([&] { return held->finished.load(); }));
    // Counted once the install has run: on a busy machine its thread may not even have begun
    // when the wait gave up on it.
    EXPECT_EQ(run.installs, 1);
}

TEST(LocalLivePreviewLocaleSelectionTest, AnInstallThatFinishesInTimeReservesItsCandidate)
{
    SelectionRun run;
    QElapsedTimer clock;
    clock.start();
    const auto chosen = selectLocale(run, { "a", "b" },
        { { "a", LocalLivePreviewAssetStatus::supported }, { "b", LocalLivePreviewAssetStatus::installed } },
        [](const QString&) {
            std::this_thread::sleep_for(100ms);
            return true;
        },
        5s);
    EXPECT_EQ(chosen, QString("a"));
    EXPECT_EQ(run.traces, QStringList { "a reserved" });
    EXPECT_LT(clock.elapsed(), 3000);
}

TEST(LocalLivePreviewLocaleSelectionTest, UnusableStatusesAndFailedInstallsYieldNothing)
{
    SelectionRun run;
    const auto chosen = selectLocale(run, { "d", "u", "k", "s" },
        { { "d", LocalLivePreviewAssetStatus::downloading }, { "u", LocalLivePreviewAssetStatus::unsupported },
            { "k", LocalLivePreviewAssetStatus::unknown }, { "s", LocalLivePreviewAssetStatus::supported } },
        [](const QString&) { return false; }, 5s);
    EXPECT_EQ(chosen, std::nullopt);
    EXPECT_EQ(run.traces,
        (QStringList { "d downloading", "u unsupported_assets", "k unknown_status", "s install_pending" }));
}

TEST(LocalLivePreviewLocaleSelectionTest, CancellationEndsTheWalkWithoutATrace)
{
    {
        SelectionRun run;
        CancellationToken cancelled;
        cancelled.cancel();
        EXPECT_EQ(selectLocale(run, { "a" }, { { "a", LocalLivePreviewAssetStatus::installed } },
                      [](const QString&) { return true; }, 1s, cancelled),
            std::nullopt);
        EXPECT_TRUE(run.statusAsked.isEmpty());
    }
    // Cancelled during the install wait: the wait ends at once and the next candidate is not tried.
    auto held = std::make_shared<HeldLocaleInstall>();
    SelectionRun run;
    CancellationToken cancellation;
    std::thread canceller([cancellation] {
        std::this_thread::sleep_for(100ms);
        cancellation.cancel();
    });
    QElapsedTimer clock;
    clock.start();
    const auto chosen = selectLocale(run, { "a", "b" },
        { { "a", LocalLivePreviewAssetStatus::supported }, { "b", LocalLivePreviewAssetStatus::installed } },
        [held](const QString&) { return held->run(); }, 10s, cancellation);
    canceller.join();
    EXPECT_EQ(chosen, std::nullopt);
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_TRUE(run.traces.isEmpty());
    EXPECT_EQ(run.statusAsked, QStringList { "a" });
    held->release();
    EXPECT_TRUE(testing::waitUntil([&] { return held->finished.load(); }));
}

TEST(LocalLivePreviewLocaleSelectionTest, BoundedWaitAnswersTheFirstValue)
{
    EXPECT_TRUE(LocalLivePreviewLocaleSelection::boundedWait(5s, [] { return true; }));
    EXPECT_FALSE(LocalLivePreviewLocaleSelection::boundedWait(5s, [] { return false; }));
    // The time runs out first, while the operation is still held: the late true is dropped.
    // A wait that wrongly stays for the answer gets it, long after its time, from the fallback.
    auto held = std::make_shared<HeldLocaleInstall>();
    std::thread fallback([held] {
        {
            std::unique_lock lock(held->mutex);
            held->released.wait_for(lock, testing::testWaitDeadline(), [&] { return held->open; });
        }
        held->release();
    });
    EXPECT_FALSE(LocalLivePreviewLocaleSelection::boundedWait(100ms, [held] { return held->run(); }));
    EXPECT_FALSE(held->finished) << "the wait ended with the answer, not at its time";
    held->release();
    fallback.join();
    EXPECT_TRUE(testing::waitUntil([&] { return held->finished.load(); }));
}

} // namespace
} // namespace venkal
