#include "home/savings/home_savings_store.h"

#include "app/home/home_savings_window.h"
#include "platform/system/files/user_defaults.h"
#include "tests/home/home_test_entries.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace venkal {
namespace {

using Feature = HomeTimeSavingsFeature;
using Task = HomeTimeSavingsTask;

using home_test::kBerlin;
using home_test::kMidnightGap;
const QTimeZone kTokyo("Asia/Tokyo");

QDateTime savingsUtc(const char* iso)
{
    return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate).toUTC();
}

// A dictation of `words` words measured at 10 s: `1.5 * words - 10` net seconds.
HomeSavingsV1::Observation dictation(const QDateTime& at, qint64 words = 20, QUuid id = QUuid::createUuid())
{
    HomeSavingsV1::Observation observation;
    observation.id = id;
    observation.completedAt = at;
    observation.feature = Feature::aiDictation;
    observation.task = Task::dictation;
    observation.output = { words, 0 };
    observation.observedSeconds = 10;
    return observation;
}

class HomeSavingsStoreTest : public ::testing::Test {
protected:
    HomeSavingsStore makeStore(std::optional<QTimeZone> zone = kBerlin)
    {
        return HomeSavingsStore(defaults, zone, {}, [this] { return clock; });
    }
    QByteArray stored() const { return defaults->dataValue(HomeSavingsStore::storageKey(account)).value_or(QByteArray()); }
    QJsonObject storedRoot() const { return QJsonDocument::fromJson(stored()).object(); }

    std::shared_ptr<UserDefaults> defaults = UserDefaults::standard();
    const QString account = QStringLiteral("firebase.") + QUuid::createUuid().toString(QUuid::WithoutBraces) + ".live";
    QDateTime clock = savingsUtc("2024-03-10T12:00:00Z");
};

TEST_F(HomeSavingsStoreTest, EachNamespaceHasItsOwnLedgerUnderTheDigestOfItsName)
{
    EXPECT_EQ(HomeSavingsStore::storageKey(QStringLiteral("abc")),
        QStringLiteral("home_savings_v1.ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));

    HomeSavingsStore store = makeStore();
    for (const std::optional<QString>& none : { std::optional<QString>(), std::optional<QString>(QString())}) {
        store.setNamespace(none);
        EXPECT_FALSE(store.storageAvailable());
        store.record(dictation(clock));
        EXPECT_EQ(store.summary(std::nullopt, clock), HomeSavingsSummary::empty());
    }

    store.setNamespace(account);
    ASSERT_TRUE(store.storageAvailable());
    const QJsonObject fresh = storedRoot();
    EXPECT_EQ(fresh.value("version").toInteger(), 1);
    EXPECT_EQ(fresh.value("coverageStart").toDouble(), clock.toSecsSinceEpoch() - 978307200.0);
    EXPECT_TRUE(fresh.value("runs").toArray().isEmpty());
    EXPECT_FALSE(fresh.contains("retainedInputImportCompleted"));
    EXPECT_FALSE(fresh.contains("closedBefore"));

    store.record(dictation(clock));
    const QByteArray booked = stored();
    // Run and item identities are kept only as digests.
    EXPECT_EQ(storedRoot().value("runs").toArray().at(0).toObject().value("idHash").toString().size(), 64);

    const QString other = account + QStringLiteral(".other");
    store.setNamespace(other);
    EXPECT_EQ(store.summary(std::nullopt, clock.addDays(1)).coveredRuns, 0);
    clock = clock.addSecs(3600);
    store.setNamespace(account);
    EXPECT_EQ(stored(), booked);
    EXPECT_EQ(store.summary(std::nullopt, clock.addDays(1)).coveredRuns, 1);
    defaults->remove(HomeSavingsStore::storageKey(other));
}

// The data of an earlier account taken over brings its ledger: a run the field cut counts what
// arrived, as in its own run, not the whole text History holds and a fresh import would book.
// A ledger of its own wins, and a source without one gives a fresh ledger.
TEST_F(HomeSavingsStoreTest, ALedgerTakenOverKeepsWhatArrivedOfEachRun)
{
    const QString predecessor = account + QStringLiteral(".earlier-guest");
    const QUuid cutRun = QUuid::createUuid();
    HomeSavingsStore store = makeStore();
    store.setNamespace(predecessor);
    store.importRetainedInputs({});
    store.record(dictation(clock.addSecs(60), 40, cutRun));
    const HomeSavingsSummary before = store.summary(std::nullopt, clock.addDays(1));
    ASSERT_EQ(before.coveredRuns, 1);

    store.setNamespace(account, predecessor);
    store.importRetainedInputs({ dictation(clock.addSecs(60), 4000, cutRun) });
    EXPECT_EQ(store.summary(std::nullopt, clock.addDays(1)), before) << "History's whole text is not booked again";
    const QByteArray taken = stored();

    // Its own ledger from now on: taking over again changes nothing.
    store.record(dictation(clock, 20));
    const QByteArray own = stored();
    ASSERT_NE(own, taken);
    store.setNamespace(account, predecessor);
    EXPECT_EQ(stored(), own);

    // Nothing to take over: a fresh ledger.
    const QString second = account + QStringLiteral(".second");
    store.setNamespace(second, account + QStringLiteral(".nobody"));
    EXPECT_TRUE(store.storageAvailable());
    EXPECT_EQ(store.summary(std::nullopt, clock.addDays(1)).coveredRuns, 0);
    for (const QString& name : { predecessor, second })
        defaults->remove(HomeSavingsStore::storageKey(name));
}

// A stored ledger this build cannot trust is neither repaired nor overwritten: the account's
// estimate is unavailable and the entry stays byte for byte.
TEST_F(HomeSavingsStoreTest, AnUnreadableOrInvalidLedgerLeavesStorageUnavailableAndTheEntryUntouched)
{
    HomeSavingsStore store = makeStore();
    store.setNamespace(account);
    store.record(dictation(clock.addSecs(60)));
    const QJsonObject good = storedRoot();
    const QJsonObject run = good.value("runs").toArray().at(0).toObject();
    const QJsonObject day = good.value("days").toArray().at(0).toObject();

    const auto withRuns = [&](const QJsonArray& runs) {
        QJsonObject root = good;
        root.insert("runs", runs);
        return root;
    };
    const auto withRun = [&](const char* key, const QJsonValue& value) {
        QJsonObject changed = run;
        changed.insert(QLatin1String(key), value);
        return withRuns({ changed });
    };
    const auto withDays = [&](const QJsonArray& days) {
        QJsonObject root = good;
        root.insert("days", days);
        return root;
    };
    const auto withDayKey = [&](const char* key) {
        QJsonObject changed = day;
        changed.insert("dayKey", QLatin1String(key));
        return withDays({ changed });
    };
    QJsonArray tooMany;
    for (int i = 0; i < 257; ++i) {
        QJsonObject copy = run;
        copy.insert("idHash", QString(QStringLiteral("%1")).arg(i, 64, 10, QLatin1Char('0')));
        tooMany.append(copy);
    }
    QJsonObject version2 = good;
    version2.insert("version", 2);
    QJsonObject dictationKey = day;
    dictationKey.insert("contributions", QJsonObject { { "dictation", 5 } });
    QJsonObject unknownFeature = run;
    unknownFeature.insert("feature", "typing");

    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        { "version 2", QJsonDocument(version2).toJson() },
        { "malformed JSON", QByteArray(R"({"version":1,"runs":[)") },
        { "257 runs", QJsonDocument(withRuns(tooMany)).toJson() },
        { "63-character digest", QJsonDocument(withRun("idHash", QString(63, QLatin1Char('a')))).toJson() },
        { "run before the coverage start",
            QJsonDocument(withRun("completedAt", good.value("coverageStart").toDouble() - 1)).toJson() },
        { "unknown feature", QJsonDocument(withRuns({ unknownFeature })).toJson() },
        { "30 February", QJsonDocument(withDayKey("2024-02-30")).toJson() },
        { "month without its zero", QJsonDocument(withDayKey("2024-2-01")).toJson() },
        { "two days with one key", QJsonDocument(withDays({ day, day })).toJson() },
        { "a contribution under a task's name", QJsonDocument(withDays({ dictationKey })).toJson() },
        { "a count of the wrong type", QJsonDocument(withRun("observedSeconds", "10")).toJson() },
    };
    for (const auto& c : cases) {
        defaults->set(HomeSavingsStore::storageKey(account), c.bytes);
        store.setNamespace(account);
        EXPECT_FALSE(store.storageAvailable()) << c.name;
        EXPECT_FALSE(store.summary(std::nullopt, clock).storageAvailable) << c.name;
        store.record(dictation(clock.addSecs(120)));
        store.importRetainedInputs({ dictation(clock.addSecs(-60)) });
        EXPECT_EQ(stored(), c.bytes) << c.name;
    }

    // Without the optional members a ledger loads with both absent.
    QJsonObject bare = good;
    bare.remove("retainedInputImportCompleted");
    bare.remove("closedBefore");
    defaults->set(HomeSavingsStore::storageKey(account), QJsonDocument(bare).toJson());
    store.setNamespace(account);
    ASSERT_TRUE(store.storageAvailable());
    EXPECT_FALSE(store.snapshot()->retainedInputImportCompleted);
    EXPECT_FALSE(store.snapshot()->closedBefore);
}

TEST(HomeSavingsStoreCodec, TheWrittenLedgerReadsBackAsItWas)
{
    HomeSavingsStore::Snapshot ledger;
    ledger.coverageStart = savingsUtc("2024-03-01T08:00:00.125Z");
    ledger.retainedInputImportCompleted = false;
    ledger.closedBefore = savingsUtc("2024-03-02T08:00:00Z");
    HomeSavingsStore::Run run;
    // Any text a stored value brought along is written back escaped.
    run.idHash = QStringLiteral("\"quoted\\é\n") + QString(54, QLatin1Char('a'));
    ASSERT_EQ(run.idHash.size(), 64);
    run.completedAt = savingsUtc("2024-03-03T08:00:00.5Z");
    run.dayKey = QStringLiteral("2024-03-03");
    run.feature = Feature::vozudiRidi;
    run.task = Task::create;
    run.input = { 3, 4 };
    run.results = { { HomeSavingsStore::idHash(QUuid::createUuid()), Task::calendar, { 5, 6 }, 2, 1 },
        { HomeSavingsStore::idHash(QUuid::createUuid()), Task::note, { 0, 1 }, 0, 0 } };
    run.observedSeconds = 0.1;
    run.requiresConfirmation = true;
    run.netSeconds = -12.375;
    HomeSavingsStore::Run uncovered = run;
    uncovered.idHash = HomeSavingsStore::idHash(QUuid::createUuid());
    uncovered.results.clear();
    uncovered.observedSeconds.reset();
    uncovered.netSeconds.reset();
    ledger.runs = { run, uncovered };
    ledger.days = { { QStringLiteral("2024-03-03"), { { Feature::vozudiRidi, -12.375 }, { Feature::aiDictation, 1e-3 } }, 1, 1 },
        { QStringLiteral("2024-03-04"), {}, 0, 2 } };

    const QByteArray bytes = HomeSavingsStore::encode(ledger);
    QJsonParseError error;
    QJsonDocument::fromJson(bytes, &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << bytes.toStdString();
    EXPECT_EQ(HomeSavingsStore::decode(bytes), ledger);
    ledger.retainedInputImportCompleted.reset();
    ledger.closedBefore.reset();
    EXPECT_EQ(HomeSavingsStore::decode(HomeSavingsStore::encode(ledger)), ledger);

    // The bytes are stored as they come, so they hold no room beyond themselves, whatever the
    // number of runs.
    for (const qsizetype runs : { 0, 1, 40, 256 }) {
        ledger.runs.clear();
        for (qsizetype index = 0; index < runs; ++index) {
            uncovered.idHash = HomeSavingsStore::idHash(QUuid::createUuid());
            ledger.runs.append(uncovered);
        }
        const QByteArray written = HomeSavingsStore::encode(ledger);
        EXPECT_EQ(written.capacity(), written.size()) << runs << " runs";
    }
}

TEST_F(HomeSavingsStoreTest, RecordingBooksRunsOnTheirLocalDayAndRevisionsOnlyAdd)
{
    HomeSavingsStore store = makeStore();
    store.setNamespace(account);

    store.record(dictation(clock.addSecs(-1)));
    store.record(dictation(clock.addSecs(300), 20));
    store.record(dictation(clock.addSecs(301), 20));
    EXPECT_EQ(store.snapshot()->runs.size(), 1) << "before the coverage start, 300 s and 301 s ahead";

    // Reported again unchanged: nothing moves and nothing is written.
    const QByteArray before = stored();
    HomeSavingsV1::Observation base = dictation(clock.addSecs(10), 40);
    store.record(base);
    const QByteArray once = stored();
    store.record(base);
    EXPECT_EQ(stored(), once);
    EXPECT_NE(once, before);

    const auto today = [&] { return store.summary(clock.addSecs(-3600), clock.addDays(1)); };
    EXPECT_EQ(today().coveredRuns, 2);
    EXPECT_EQ(today().contributions.value(Feature::aiDictation), 20.0 + 50.0);

    struct Revision {
        const char* name;
        std::function<void(HomeSavingsV1::Observation&)> change;
        bool taken;
    };
    const Revision revisions[] = {
        { "a smaller measured time", [](auto& o) { o.observedSeconds = 9; }, false },
        { "no measured time", [](auto& o) { o.observedSeconds.reset(); }, false },
        { "another input", [](auto& o) { o.input = { 1, 0 }; }, false },
        { "another instant", [](auto& o) { o.completedAt = o.completedAt.addSecs(1); }, false },
        { "confirmation", [](auto& o) { o.requiresConfirmation = true; }, false },
        { "a larger measured time", [](auto& o) { o.observedSeconds = 25; }, true },
    };
    for (const Revision& revision : revisions) {
        HomeSavingsV1::Observation changed = base;
        revision.change(changed);
        store.record(changed);
        EXPECT_EQ(today().coveredRuns, 2) << revision.name;
        EXPECT_EQ(today().contributions.value(Feature::aiDictation), revision.taken ? 20.0 + 35.0 : 70.0)
            << revision.name;
    }

    // An item run: results may be added, never taken away or changed.
    HomeSavingsV1::Observation items;
    items.id = QUuid::createUuid();
    items.completedAt = clock.addSecs(20);
    items.feature = Feature::vozudiRidi;
    items.task = Task::create;
    const HomeSavingsV1::Result note { QUuid::createUuid(), Task::note, { 40, 0 }, 0, 0 };
    const HomeSavingsV1::Result reminder { QUuid::createUuid(), Task::reminder, { 10, 0 }, 2, 1 };
    items.results = { note };
    items.observedSeconds = 5;
    items.requiresConfirmation = true;
    store.record(items); // 85 - 5 - 5
    const auto riddles = [&] { return today().contributions.value(Feature::vozudiRidi); };
    EXPECT_EQ(riddles(), 75);
    HomeSavingsV1::Observation grown = items;
    grown.results.append(reminder);
    grown.observedSeconds = 8; // 85 + 33 + 15 - 8 - 5
    store.record(grown);
    EXPECT_EQ(riddles(), 120);
    HomeSavingsV1::Observation dropped = grown;
    dropped.results = { reminder };
    dropped.observedSeconds = 9;
    store.record(dropped);
    HomeSavingsV1::Observation edited = grown;
    edited.results[0].text = { 41, 0 };
    edited.observedSeconds = 9;
    store.record(edited);
    EXPECT_EQ(riddles(), 120);
    EXPECT_EQ(today().coveredRuns, 3);
}

TEST_F(HomeSavingsStoreTest, ARevisionStaysOnTheDayOfItsFirstRecording)
{
    QTimeZone zone = kBerlin;
    HomeSavingsStore store(defaults, std::nullopt, [&zone] { return zone; }, [this] { return clock; });
    store.setNamespace(account);
    // 23:30 in Berlin is already the next morning in Tokyo.
    const QDateTime lateEvening = savingsUtc("2024-03-10T22:30:00Z");
    clock = lateEvening;
    HomeSavingsV1::Observation run = dictation(lateEvening);
    store.record(run);
    EXPECT_EQ(store.snapshot()->runs.at(0).dayKey, QStringLiteral("2024-03-10"));

    zone = kTokyo;
    run.observedSeconds = 12;
    store.record(run);
    EXPECT_EQ(store.snapshot()->runs.at(0).dayKey, QStringLiteral("2024-03-10"));
    ASSERT_EQ(store.snapshot()->days.size(), 1);
    EXPECT_EQ(store.snapshot()->days.at(0).dayKey, QStringLiteral("2024-03-10"));
    store.record(dictation(lateEvening.addSecs(60)));
    EXPECT_EQ(store.snapshot()->runs.at(1).dayKey, QStringLiteral("2024-03-11"));
    EXPECT_EQ(HomeSavingsStore::dayKey(savingsUtc("0999-01-02T12:00:00Z"), QTimeZone::utc()), QStringLiteral("0999-01-02"));
}

// Only the newest 256 runs are kept to match reports against; the older ones stay counted on
// their days and can never be booked again.
TEST_F(HomeSavingsStoreTest, The257thRunEvictsTheOldestAndTiedInstantsLeaveTogether)
{
    HomeSavingsStore store = makeStore();
    store.setNamespace(account);
    const QDateTime start = clock.addSecs(1);
    const HomeSavingsV1::Observation oldest = dictation(start);
    store.record(oldest);
    // The second and third share one instant.
    const HomeSavingsV1::Observation tiedA = dictation(start.addSecs(1));
    const HomeSavingsV1::Observation tiedB = dictation(start.addSecs(1));
    store.record(tiedA);
    store.record(tiedB);
    for (int i = 3; i < 256; ++i)
        store.record(dictation(start.addSecs(i)));
    ASSERT_EQ(store.snapshot()->runs.size(), 256);
    EXPECT_FALSE(store.snapshot()->closedBefore);

    store.record(dictation(start.addSecs(256)));
    EXPECT_EQ(store.snapshot()->runs.size(), 256);
    EXPECT_EQ(store.snapshot()->closedBefore, start);
    EXPECT_EQ(store.summary(std::nullopt, clock.addDays(1)).coveredRuns, 257);

    HomeSavingsV1::Observation revised = oldest;
    revised.observedSeconds = 11;
    store.record(revised);
    store.record(dictation(start));
    EXPECT_EQ(store.summary(std::nullopt, clock.addDays(1)).coveredRuns, 257) << "at or before the closed instant";

    // The next eviction reaches the tie: both leave, so one run fewer remains.
    store.record(dictation(start.addSecs(257)));
    EXPECT_EQ(store.snapshot()->runs.size(), 255);
    EXPECT_EQ(store.snapshot()->closedBefore, start.addSecs(1));
    store.record(tiedB);
    EXPECT_EQ(store.summary(std::nullopt, clock.addDays(1)).coveredRuns, 258);
    // The ledger as written reads back as valid.
    HomeSavingsStore reread = makeStore();
    reread.setNamespace(account);
    EXPECT_TRUE(reread.storageAvailable());
}

TEST_F(HomeSavingsStoreTest, SummariesAddUpTheDaysOfTheirWindow)
{
    HomeSavingsStore store = makeStore();
    store.setNamespace(account);
    clock = savingsUtc("2024-03-10T12:00:00Z");
    HomeSavingsV1::Observation unmeasured = dictation(clock.addSecs(1));
    unmeasured.observedSeconds.reset();
    store.record(unmeasured);
    const auto window = [&](TarvoTrendWindow w) {
        const HomeSavingsWindowBounds bounds = homeSavingsWindowBounds(w, clock, kBerlin);
        return store.summary(bounds.start, bounds.end);
    };
    HomeSavingsSummary onlyUncovered = window(TarvoTrendWindow::today);
    EXPECT_FALSE(onlyUncovered.totalSeconds);
    EXPECT_EQ(onlyUncovered.uncoveredRuns, 1);
    EXPECT_TRUE(onlyUncovered.storageAvailable);

    // A run that took longer than typing: the feature's sum is negative, the total is 0.
    HomeSavingsV1::Observation slow = dictation(clock.addSecs(2), 2);
    slow.observedSeconds = 40;
    store.record(slow);
    const HomeSavingsSummary negative = window(TarvoTrendWindow::today);
    EXPECT_EQ(negative.totalSeconds, 0.0);
    EXPECT_EQ(negative.contributions.value(Feature::aiDictation), -37.0);

    clock = savingsUtc("2024-03-17T12:00:00Z");
    store.record(dictation(clock, 100));
    EXPECT_EQ(window(TarvoTrendWindow::today).totalSeconds, 140.0);
    EXPECT_EQ(window(TarvoTrendWindow::sevenDays).coveredRuns, 1) << "10 March is the eighth day back";
    EXPECT_EQ(window(TarvoTrendWindow::all).coveredRuns, 2);
    EXPECT_EQ(window(TarvoTrendWindow::all).totalSeconds, 103.0);
    EXPECT_EQ(store.summary(std::nullopt, savingsUtc("2024-03-17T00:00:00Z")).coveredRuns, 1) << "every day before the end's";

    const HomeSavingsSummary none = store.summary(clock, clock);
    EXPECT_FALSE(none.totalSeconds);
    EXPECT_EQ(none.coveredRuns + none.uncoveredRuns, 0);
    EXPECT_EQ(none.coverageStart, savingsUtc("2024-03-10T12:00:00Z"));
    EXPECT_TRUE(none.storageAvailable);
}

// Dictations booked while the stop request was marked on another clock than the pipeline's: half
// a second measured as 2153 s, 2150 s lost each. Those runs leave the estimate when the ledger
// loads, which is saved in its own form; the rest is the estimate, and such a run booked now is
// uncovered.
TEST_F(HomeSavingsStoreTest, RunsMeasuredLongerThanADictationLivesLeaveTheEstimate)
{
    const auto booked = [](const char* at, qint64 words, double observed) {
        HomeSavingsStore::Run run;
        run.idHash = HomeSavingsStore::idHash(QUuid::createUuid());
        run.completedAt = savingsUtc(at);
        run.dayKey = QStringLiteral("2024-03-10");
        run.output = { words, 0 };
        run.observedSeconds = observed;
        run.netSeconds = 1.5 * double(words) - observed;
        return run;
    };
    HomeSavingsStore::Snapshot ledger;
    ledger.coverageStart = savingsUtc("2024-03-01T08:00:00Z");
    ledger.runs = { booked("2024-03-10T09:00:00Z", 20, 10), booked("2024-03-10T09:10:00Z", 2, 2153.38),
        booked("2024-03-10T09:11:00Z", 2, 2153.38) };
    ledger.days = { { QStringLiteral("2024-03-10"), { { Feature::aiDictation, 20 - 2150.38 - 2150.38 } }, 3, 0 } };
    defaults->set(HomeSavingsStore::storageKey(account), HomeSavingsStore::encode(ledger));

    HomeSavingsStore store = makeStore();
    store.setNamespace(account);
    ASSERT_TRUE(store.storageAvailable());
    const HomeSavingsSummary summary = store.summary(std::nullopt, clock.addDays(1));
    EXPECT_EQ(summary.coveredRuns, 1);
    EXPECT_EQ(summary.uncoveredRuns, 2);
    EXPECT_NEAR(summary.contributions.value(Feature::aiDictation), 20, 1e-9);
    ASSERT_TRUE(summary.totalSeconds);
    EXPECT_NEAR(*summary.totalSeconds, 20, 1e-9);

    const std::optional<HomeSavingsStore::Snapshot> saved = HomeSavingsStore::decode(stored());
    ASSERT_TRUE(saved);
    ASSERT_EQ(saved->runs.size(), 3);
    EXPECT_EQ(saved->runs[0], ledger.runs[0]);
    for (const qsizetype i : { 1, 2 }) {
        HomeSavingsStore::Run uncovered = ledger.runs[i];
        uncovered.netSeconds.reset();
        EXPECT_EQ(saved->runs[i], uncovered) << "the measured time stays";
    }
    ASSERT_EQ(saved->days.size(), 1);
    EXPECT_EQ(saved->days[0].coveredRuns, 1);
    EXPECT_EQ(saved->days[0].uncoveredRuns, 2);
    const QByteArray repaired = stored();
    store.setNamespace(account);
    EXPECT_EQ(stored(), repaired) << "a second load finds nothing to leave out";

    HomeSavingsV1::Observation late = dictation(clock, 2);
    late.observedSeconds = 2153.38;
    store.record(late);
    const HomeSavingsSummary after = store.summary(std::nullopt, clock.addDays(1));
    EXPECT_EQ(after.coveredRuns, 1);
    EXPECT_EQ(after.uncoveredRuns, 3);
    EXPECT_NEAR(*after.totalSeconds, 20, 1e-9);
}

// Windows are calendar days in the zone: a summer-time change gives a 23- or 25-hour day, and
// a day without a midnight starts when its clocks do.
TEST(HomeSavingsWindow, WindowsAreLocalCalendarDays)
{
    const struct {
        const char* name;
        QTimeZone zone;
        QDateTime now;
        TarvoTrendWindow window;
        std::optional<QDateTime> start;
        QDateTime end;
    } cases[] = {
        { "today", kBerlin, savingsUtc("2024-03-10T12:00:00Z"), TarvoTrendWindow::today, savingsUtc("2024-03-09T23:00:00Z"),
            savingsUtc("2024-03-10T23:00:00Z") },
        { "seven days on 10 March", kBerlin, savingsUtc("2024-03-10T12:00:00Z"), TarvoTrendWindow::sevenDays,
            savingsUtc("2024-03-03T23:00:00Z"), savingsUtc("2024-03-10T23:00:00Z") },
        { "all time", kBerlin, savingsUtc("2024-03-10T12:00:00Z"), TarvoTrendWindow::all, std::nullopt,
            savingsUtc("2024-03-10T23:00:00Z") },
        { "the 23-hour day", kBerlin, savingsUtc("2024-03-31T12:00:00Z"), TarvoTrendWindow::today, savingsUtc("2024-03-30T23:00:00Z"),
            savingsUtc("2024-03-31T22:00:00Z") },
        { "seven days over the 25-hour day", kBerlin, savingsUtc("2024-10-30T12:00:00Z"), TarvoTrendWindow::sevenDays,
            savingsUtc("2024-10-23T22:00:00Z"), savingsUtc("2024-10-30T23:00:00Z") },
        { "the day without a midnight", kMidnightGap, savingsUtc("2018-11-04T12:00:00Z"), TarvoTrendWindow::today,
            savingsUtc("2018-11-04T03:00:00Z"), savingsUtc("2018-11-05T02:00:00Z") },
    };
    for (const auto& c : cases) {
        const HomeSavingsWindowBounds bounds = homeSavingsWindowBounds(c.window, c.now, c.zone);
        EXPECT_EQ(bounds.start, c.start) << c.name;
        EXPECT_EQ(bounds.end, c.end) << c.name;
        if (bounds.start) {
            EXPECT_EQ(HomeSavingsStore::dayKey(*bounds.start, c.zone), c.start->toTimeZone(c.zone).date().toString(Qt::ISODate))
                << c.name;
        }
    }
}

TEST_F(HomeSavingsStoreTest, TheRetainedInputsAreImportedOncePerNamespace)
{
    HomeSavingsStore store = makeStore();
    store.setNamespace(account);
    const HomeSavingsV1::Observation alreadyBooked = dictation(clock.addSecs(5));
    store.record(alreadyBooked);

    HomeSavingsV1::Observation unmeasured = dictation(clock.addDays(-3));
    unmeasured.observedSeconds.reset();
    HomeSavingsV1::Observation smartAction = dictation(clock.addDays(-3));
    smartAction.feature = Feature::smartActions;
    smartAction.task = Task::custom;
    HomeSavingsV1::Observation translation = dictation(clock.addDays(-2));
    translation.feature = Feature::voiceTranslation;
    translation.task = Task::translation;
    translation.input = { 10, 0 };
    const HomeSavingsV1::Observation oldest = dictation(clock.addDays(-5));
    store.importRetainedInputs(
        { translation, unmeasured, smartAction, alreadyBooked, oldest, dictation(clock.addSecs(60)) });

    EXPECT_EQ(store.snapshot()->coverageStart, oldest.completedAt);
    EXPECT_EQ(store.snapshot()->retainedInputImportCompleted, true);
    const HomeSavingsSummary all = store.summary(std::nullopt, clock.addDays(1));
    EXPECT_EQ(all.coveredRuns, 3) << "the booked run, the translation and the oldest dictation";
    EXPECT_EQ(all.uncoveredRuns, 0);
    EXPECT_EQ(all.contributions.value(Feature::voiceTranslation), 20.0);

    const QByteArray after = stored();
    store.importRetainedInputs({ dictation(clock.addDays(-9)) });
    EXPECT_EQ(stored(), after);

    // The flag survives a switch away and back.
    store.setNamespace(account + QStringLiteral(".elsewhere"));
    defaults->remove(HomeSavingsStore::storageKey(account + QStringLiteral(".elsewhere")));
    store.setNamespace(account);
    store.importRetainedInputs({ dictation(clock.addDays(-9)) });
    EXPECT_EQ(stored(), after);

    // An empty import still completes.
    HomeSavingsStore fresh = makeStore();
    const QString second = account + QStringLiteral(".second");
    fresh.setNamespace(second);
    fresh.importRetainedInputs({});
    EXPECT_EQ(fresh.snapshot()->retainedInputImportCompleted, true);
    defaults->remove(HomeSavingsStore::storageKey(second));
}

// Each start offers the import again; its observations are made from every retained entry's
// texts, so they are made only for the import that books them.
TEST_F(HomeSavingsStoreTest, TheRetainedInputsAreMadeOnlyForTheImportThatBooksThem)
{
    int made = 0;
    const auto make = [&] {
        ++made;
        return QList<HomeSavingsV1::Observation> { dictation(clock.addDays(-2)) };
    };
    HomeSavingsStore store = makeStore();
    store.importRetainedInputsIfDue(make);
    EXPECT_EQ(made, 0) << "no namespace: nothing would book them";

    store.setNamespace(account);
    store.importRetainedInputsIfDue(make);
    EXPECT_EQ(made, 1);
    EXPECT_EQ(store.summary(std::nullopt, clock.addDays(1)).coveredRuns, 1) << "what was made is booked";
    store.importRetainedInputsIfDue(make);
    EXPECT_EQ(made, 1) << "again in the same run";

    HomeSavingsStore restarted = makeStore();
    restarted.setNamespace(account);
    restarted.importRetainedInputsIfDue(make);
    EXPECT_EQ(made, 1) << "at the next start";
    EXPECT_EQ(restarted.summary(std::nullopt, clock.addDays(1)).coveredRuns, 1);

    const QString second = account + QStringLiteral(".second");
    restarted.setNamespace(second);
    restarted.importRetainedInputsIfDue(make);
    EXPECT_EQ(made, 2) << "another account's ledger takes its own import";
    defaults->remove(HomeSavingsStore::storageKey(second));
    defaults->remove(HomeSavingsStore::storageKey(account));
}

} // namespace
} // namespace venkal
