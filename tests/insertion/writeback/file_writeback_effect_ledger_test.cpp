#include "insertion/writeback/ledger/file_writeback_effect_ledger.h"
#include "platform/system/files/app_folders.h"
#include "tests/support/files/file_lock_holder.h"
#include "tests/support/runner/warning_log.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QProcess>
#include <QSemaphore>
#include <QThread>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>

#include <fcntl.h>
#include <sys/stat.h>

using namespace venkal;

namespace {

const QUuid ledgerSession = QUuid::fromString(QStringLiteral("{3c2b1a09-8f7e-4d6c-9b5a-493827161504}"));

struct LedgerRig {
    QTemporaryDir dir;
    QDateTime now = QDateTime(QDate(2026, 12, 17), QTime(12, 0), Qt::UTC);
    QStringList reports;

    QString path() const { return dir.filePath(QStringLiteral("Venkal/writeback-effect-ledger-v1.json")); }

    std::unique_ptr<FileWritebackEffectLedger> make()
    {
        return std::make_unique<FileWritebackEffectLedger>(
            path(), [this] { return now; }, [this](const QString& cause, const QString& file) { reports << cause + QLatin1Char('|') + file; });
    }

    QByteArray bytes() const
    {
        QFile file(path());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    void write(const QByteArray& text) const
    {
        QDir().mkpath(QFileInfo(path()).absolutePath());
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    }
};

int ledgerFileMode(const QString& path)
{
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return -1;
    return int(status.st_mode & 0777);
}

QJsonObject ledgerStoreObject(const QByteArray& text)
{
    return QJsonDocument::fromJson(text).object();
}

} // namespace

TEST(FileWritebackEffectLedgerTest, RecordsStartAndTerminalDurablyUnderTheirKeyText)
{
    LedgerRig rig;
    auto ledger = rig.make();
    const WritebackEffectKey key { ledgerSession, 5 };
    EXPECT_EQ(ledger->lookup(key).kind, WritebackEffectLedgerLookup::Kind::absent);
    // A look-up creates the folder and the lock file, not the ledger.
    EXPECT_TRUE(QFileInfo::exists(ledger->lockFilePath()));
    EXPECT_FALSE(QFileInfo::exists(rig.path()));
    EXPECT_EQ(ledgerFileMode(ledger->lockFilePath()), 0600);
    EXPECT_EQ(ledgerFileMode(QFileInfo(rig.path()).absolutePath()), 0700);

    EXPECT_EQ(ledger->beginEffect(key).kind, WritebackEffectStartResult::Kind::started);
    const QByteArray afterBegin = rig.bytes();
    const QJsonObject record = ledgerStoreObject(afterBegin).value("records").toObject().value(key.ledgerText()).toObject();
    EXPECT_EQ(key.ledgerText(), QStringLiteral("3c2b1a09-8f7e-4d6c-9b5a-493827161504:5"));
    EXPECT_EQ(record.value("key").toObject().value("sessionID").toString(), QStringLiteral("3C2B1A09-8F7E-4D6C-9B5A-493827161504"));
    EXPECT_EQ(record.value("state").toString(), QStringLiteral("effect_started"));
    EXPECT_FALSE(record.contains("terminalOutcome"));
    EXPECT_EQ(ledgerFileMode(rig.path()), 0600);

    // A second begin neither changes nor rewrites the file; a fresh object sees the record.
    EXPECT_EQ(rig.make()->beginEffect(key).kind, WritebackEffectStartResult::Kind::alreadyStarted);
    EXPECT_EQ(rig.bytes(), afterBegin);
    EXPECT_EQ(ledger->lookup(key).kind, WritebackEffectLedgerLookup::Kind::effectStarted);
    // Another generation of the same session is independent.
    EXPECT_EQ(ledger->lookup({ ledgerSession, 6 }).kind, WritebackEffectLedgerLookup::Kind::absent);

    rig.now = rig.now.addSecs(10);
    ASSERT_TRUE(ledger->markTerminal(DeliveryOutcome::insertedSoft(QStringLiteral("weak")), key));
    const auto replay = rig.make()->lookup(key);
    EXPECT_EQ(replay.kind, WritebackEffectLedgerLookup::Kind::terminal);
    EXPECT_EQ(replay.outcome, DeliveryOutcome::insertedSoft(QStringLiteral("durable_replay")));
    const FileWritebackEffectLedger::Record stored = ledger->records().value(key.ledgerText());
    EXPECT_DOUBLE_EQ(stored.updatedAt - stored.createdAt, 10.0);
    EXPECT_EQ(ledger->beginEffect(key).kind, WritebackEffectStartResult::Kind::alreadyTerminal);

    // Never started: created terminal, both dates equal; a second terminal replaces the first.
    const WritebackEffectKey other { ledgerSession, 9 };
    ASSERT_TRUE(ledger->markTerminal(DeliveryOutcome::manualCopyReady(), other));
    EXPECT_EQ(ledger->records().value(other.ledgerText()).createdAt, ledger->records().value(other.ledgerText()).updatedAt);
    const QJsonObject manual = ledgerStoreObject(rig.bytes()).value("records").toObject().value(other.ledgerText()).toObject();
    EXPECT_EQ(QJsonDocument(manual.value("terminalOutcome").toObject()).toJson(QJsonDocument::Compact),
        QByteArray(R"({"manualCopyReady":{"writeIssued":false}})"));
    EXPECT_EQ(ledger->lookup(other).outcome, DeliveryOutcome::manualCopyReady());
    const double created = ledger->records().value(other.ledgerText()).createdAt;
    rig.now = rig.now.addSecs(5);
    ASSERT_TRUE(ledger->markTerminal(DeliveryOutcome::canceledIgnored(), other));
    EXPECT_EQ(ledger->records().value(other.ledgerText()).createdAt, created);
    EXPECT_EQ(ledger->lookup(other).outcome, DeliveryOutcome::canceledIgnored());

    // The largest generation survives the file's double-precision numbers without making it unreadable.
    const WritebackEffectKey largest { ledgerSession, ~quint64(0) };
    ASSERT_EQ(ledger->beginEffect(largest).kind, WritebackEffectStartResult::Kind::started);
    EXPECT_EQ(rig.make()->lookup(largest).kind, WritebackEffectLedgerLookup::Kind::effectStarted);
    EXPECT_TRUE(FileWritebackEffectLedger::decodeStore(rig.bytes()));
    EXPECT_TRUE(rig.reports.isEmpty());
}

// What a caller keeps with an effect stays with its record, through its outcome and the next
// run's settlement, until the caller claims it; the next run asks for what an earlier one
// left unclaimed. A file without kept records (earlier versions) reads as before.
TEST(FileWritebackEffectLedgerTest, AKeptRecordStaysWithItsEffectUntilClaimed)
{
    LedgerRig rig;
    const QJsonObject kept { { QStringLiteral("entry"), QStringLiteral("text \"quoted\" and 你好") } };
    const WritebackEffectKey started { ledgerSession, 1 };
    const WritebackEffectKey inserted { QUuid::createUuid(), 1 };
    const WritebackEffectKey canceled { QUuid::createUuid(), 1 };
    const WritebackEffectKey plain { QUuid::createUuid(), 1 };
    {
        auto earlierRun = rig.make();
        ASSERT_EQ(earlierRun->beginEffect(started, { rig.now, kept }).kind, WritebackEffectStartResult::Kind::started);
        rig.now = rig.now.addSecs(1);
        ASSERT_EQ(earlierRun->beginEffect(inserted, { rig.now, kept }).kind, WritebackEffectStartResult::Kind::started);
        ASSERT_TRUE(earlierRun->markTerminal(DeliveryOutcome::insertedStrong(), inserted));
        ASSERT_EQ(earlierRun->beginEffect(canceled, { rig.now, kept }).kind, WritebackEffectStartResult::Kind::started);
        ASSERT_TRUE(earlierRun->markTerminal(DeliveryOutcome::canceledIgnored(), canceled));
        ASSERT_EQ(earlierRun->beginEffect(plain, { rig.now, {} }).kind, WritebackEffectStartResult::Kind::started);
    }
    const QJsonObject stored = ledgerStoreObject(rig.bytes()).value("records").toObject();
    EXPECT_EQ(stored.value(inserted.ledgerText()).toObject().value("keptRecord").toObject(), kept);
    EXPECT_FALSE(stored.value(plain.ledgerText()).toObject().contains("keptRecord"));

    rig.now = rig.now.addSecs(60);
    const QDateTime runStartedAt = rig.now;
    auto ledger = rig.make();
    ASSERT_EQ(ledger->settleEffectsOfEarlierRuns(runStartedAt), 2);
    // This run's own effects are never the earlier run's.
    ASSERT_EQ(ledger->beginEffect({ QUuid::createUuid(), 1 }, { rig.now, kept }).kind, WritebackEffectStartResult::Kind::started);
    const auto unclaimed = ledger->readUnclaimedEffects(runStartedAt);
    ASSERT_TRUE(unclaimed);
    ASSERT_EQ(unclaimed->size(), 2);
    EXPECT_EQ((*unclaimed)[0].key, started);
    EXPECT_EQ((*unclaimed)[0].outcome, std::optional(DeliveryOutcome::outcomeUnknown())) << "settled at this start";
    EXPECT_EQ((*unclaimed)[0].keptRecord, kept);
    EXPECT_EQ((*unclaimed)[1].key, inserted);
    EXPECT_EQ((*unclaimed)[1].outcome, std::optional(DeliveryOutcome::insertedStrong()));

    EXPECT_TRUE(ledger->claimEffects(started.sessionID));
    const auto left = rig.make()->readUnclaimedEffects(runStartedAt);
    ASSERT_TRUE(left);
    ASSERT_EQ(left->size(), 1);
    EXPECT_EQ((*left)[0].key, inserted);
    // Claimed, the record still guards its key.
    EXPECT_EQ(ledger->lookup(started).outcome, DeliveryOutcome::outcomeUnknown());
    const QByteArray before = rig.bytes();
    EXPECT_TRUE(ledger->claimEffects(started.sessionID));
    EXPECT_EQ(rig.bytes(), before) << "nothing left to claim, nothing written";
}

// Whether a session's bookkeeping would come back after a kill is the file's answer: a kept
// record there, unclaimed. A ledger that could not use its file keeps nothing of it.
TEST(FileWritebackEffectLedgerTest, OnlyAnUnclaimedKeptRecordOnDiskCountsAsKeptForALaterStart)
{
    LedgerRig rig;
    const QJsonObject kept { { QStringLiteral("entry"), QStringLiteral("words") } };
    const WritebackEffectKey withRecord { ledgerSession, 1 };
    const WritebackEffectKey withoutRecord { QUuid::createUuid(), 1 };
    const WritebackEffectKey claimed { QUuid::createUuid(), 1 };
    auto ledger = rig.make();
    ASSERT_EQ(ledger->beginEffect(withRecord, { rig.now, kept }).kind, WritebackEffectStartResult::Kind::started);
    ASSERT_EQ(ledger->beginEffect(withoutRecord, { rig.now, {} }).kind, WritebackEffectStartResult::Kind::started);
    ASSERT_EQ(ledger->beginEffect(claimed, { rig.now, kept }).kind, WritebackEffectStartResult::Kind::started);
    ASSERT_TRUE(ledger->claimEffects(claimed.sessionID));
    const QByteArray before = rig.bytes();
    EXPECT_EQ(rig.make()->keepsRecordOf(withRecord.sessionID), std::optional(true));
    EXPECT_EQ(ledger->keepsRecordOf(withoutRecord.sessionID), std::optional(false));
    EXPECT_EQ(ledger->keepsRecordOf(claimed.sessionID), std::optional(false));
    EXPECT_EQ(ledger->keepsRecordOf(QUuid::createUuid()), std::optional(false)) << "never begun";
    EXPECT_EQ(rig.bytes(), before) << "asking writes nothing";

    // Its file refused (anything but a plain file in its place): the start was not recorded,
    // and nothing is answered as kept.
    LedgerRig refused;
    QDir().mkpath(QFileInfo(refused.path()).absolutePath());
    ASSERT_TRUE(QFile::link(refused.dir.filePath(QStringLiteral("elsewhere.json")), refused.path()));
    auto unusable = refused.make();
    ASSERT_EQ(unusable->beginEffect(withRecord, { refused.now, kept }).kind, WritebackEffectStartResult::Kind::unavailable);
    EXPECT_EQ(unusable->keepsRecordOf(withRecord.sessionID), std::nullopt);
}

TEST(FileWritebackEffectLedgerTest, OnlyTerminalRecordsExpireAfterADay)
{
    LedgerRig rig;
    auto ledger = rig.make();
    const WritebackEffectKey olderTerminal { ledgerSession, 1 };
    const WritebackEffectKey expiring { ledgerSession, 2 };
    const WritebackEffectKey startedLongAgo { ledgerSession, 3 };
    ASSERT_TRUE(ledger->markTerminal(DeliveryOutcome::insertedStrong(), olderTerminal));
    ASSERT_EQ(ledger->beginEffect(startedLongAgo).kind, WritebackEffectStartResult::Kind::started);
    rig.now = rig.now.addSecs(1);
    ASSERT_TRUE(ledger->markTerminal(DeliveryOutcome::insertedStrong(), expiring));
    // Now "expiring" is exactly a day old (kept) and the first terminal a second older (removed).
    rig.now = rig.now.addSecs(86'400);
    const QByteArray before = rig.bytes();
    EXPECT_EQ(ledger->lookup(expiring).kind, WritebackEffectLedgerLookup::Kind::terminal);
    EXPECT_EQ(ledger->lookup(olderTerminal).kind, WritebackEffectLedgerLookup::Kind::absent);
    // Pruning alone rewrote the file during a look-up.
    EXPECT_NE(rig.bytes(), before);
    // A started effect keeps protecting its key however old it is.
    rig.now = rig.now.addDays(30);
    EXPECT_EQ(ledger->lookup(startedLongAgo).kind, WritebackEffectLedgerLookup::Kind::effectStarted);
    EXPECT_EQ(ledger->lookup(expiring).kind, WritebackEffectLedgerLookup::Kind::absent);

    // A record dated in the future is kept until a day after that date.
    LedgerRig future;
    auto ahead = future.make();
    future.now = future.now.addDays(2);
    ASSERT_TRUE(ahead->markTerminal(DeliveryOutcome::writeUnverified(), olderTerminal));
    future.now = future.now.addDays(-2);
    EXPECT_EQ(ahead->lookup(olderTerminal).kind, WritebackEffectLedgerLookup::Kind::terminal);
    future.now = future.now.addDays(3);
    EXPECT_EQ(ahead->lookup(olderTerminal).kind, WritebackEffectLedgerLookup::Kind::terminal);
}

// An effect an earlier run started and never finished is settled at the next start as an
// unknown outcome: it replays as it would have, and then expires like any finished attempt.
// This run's own attempts and finished ones stay as they are.
TEST(FileWritebackEffectLedgerTest, EffectsOfAnEarlierRunAreSettledAsUnknownAtTheNextStart)
{
    LedgerRig rig;
    const WritebackEffectKey killed { ledgerSession, 1 };
    const WritebackEffectKey finished { ledgerSession, 2 };
    const WritebackEffectKey current { ledgerSession, 3 };
    {
        auto earlierRun = rig.make();
        ASSERT_EQ(earlierRun->beginEffect(killed).kind, WritebackEffectStartResult::Kind::started);
        ASSERT_TRUE(earlierRun->markTerminal(DeliveryOutcome::insertedStrong(), finished));
    }
    rig.now = rig.now.addSecs(60);
    const QDateTime runStartedAt = rig.now;
    auto ledger = rig.make();
    rig.now = rig.now.addSecs(1);
    ASSERT_EQ(ledger->beginEffect(current).kind, WritebackEffectStartResult::Kind::started);
    const double killedCreated = ledger->records().value(killed.ledgerText()).createdAt;

    test::WarningLog log;
    EXPECT_EQ(ledger->settleEffectsOfEarlierRuns(runStartedAt), 1);
    EXPECT_EQ(log.lines(),
        QStringList { QStringLiteral("venkal.writeback.ledger a writeback effect of an earlier run never recorded its "
                                     "outcome; recorded as unknown: ")
            + killed.ledgerText() });
    const auto replay = rig.make()->lookup(killed);
    EXPECT_EQ(replay.kind, WritebackEffectLedgerLookup::Kind::terminal);
    EXPECT_EQ(replay.outcome, DeliveryOutcome::outcomeUnknown());
    EXPECT_EQ(ledger->records().value(killed.ledgerText()).createdAt, killedCreated);
    EXPECT_EQ(ledger->lookup(current).kind, WritebackEffectLedgerLookup::Kind::effectStarted);
    EXPECT_EQ(ledger->lookup(finished).outcome, DeliveryOutcome::insertedStrong());
    const QByteArray settled = rig.bytes();
    EXPECT_EQ(ledger->settleEffectsOfEarlierRuns(runStartedAt), 0);
    EXPECT_EQ(rig.bytes(), settled) << "nothing left to settle, nothing written";

    // A day after it was settled the record goes, like any finished attempt's.
    rig.now = rig.now.addSecs(86'401);
    EXPECT_EQ(ledger->lookup(killed).kind, WritebackEffectLedgerLookup::Kind::absent);
    EXPECT_TRUE(rig.reports.isEmpty());
}

// A ledger file that does not decode would refuse every later delivery for good: its bytes
// are kept aside once and a new ledger starts. It cannot know what the damaged one held, so
// every delivery requested before its start stays unwritten, in this run and the next.
TEST(FileWritebackEffectLedgerTest, DamagedFilesAreKeptAsideOnceAndTheNewLedgerNeverWritesEarlierDeliveries)
{
    const WritebackEffectKey key { ledgerSession, 1 };
    const QByteArray good = FileWritebackEffectLedger::encodeStore({ { key.ledgerText(),
        { key, true, PersistedDeliveryOutcome::from(DeliveryOutcome::insertedStrong()), 1e9, 1e9 } } });
    const auto replaced = [&](const char* from, const char* to) {
        QByteArray text = good;
        return text.replace(from, to);
    };
    struct Case {
        const char* name;
        QByteArray text;
    };
    const std::vector<Case> cases {
        { "truncated", good.left(good.size() / 2) },
        { "schema version 2", replaced(R"("schemaVersion":1)", R"("schemaVersion":2)") },
        { "unknown outcome key", replaced("insertedStrong", "insertedVeryStrongly") },
        { "missing updatedAt", replaced(R"("updatedAt")", R"("changedAt")") },
        { "fractional generation", replaced(R"("generation":1)", R"("generation":1.5)") },
        { "negative generation", replaced(R"("generation":1)", R"("generation":-1)") },
        { "unknown state", replaced(R"("terminal")", R"("finished")") },
        { "not an object", "[1,2,3]" },
        { "unknownBefore not a number", replaced(R"("records")", R"("unknownBefore":"soon","records")") },
    };
    for (const auto& c : cases) {
        LedgerRig rig;
        rig.write(c.text);
        QStringList kept;
        const auto make = [&] {
            return std::make_unique<FileWritebackEffectLedger>(
                rig.path(), [&rig] { return rig.now; },
                [&rig](const QString& cause, const QString& file) { rig.reports << cause + QLatin1Char('|') + file; },
                [&kept](const DurableLedgerFile::KeptAside& copy) { kept << copy.asidePaths.value(0); });
        };
        const QString aside = rig.path() + QStringLiteral(".corrupt-20261217T120000Z");
        auto ledger = make();
        ASSERT_EQ(kept, QStringList { aside }) << c.name;
        QFile copy(aside);
        ASSERT_TRUE(copy.open(QIODevice::ReadOnly)) << c.name;
        EXPECT_EQ(copy.readAll(), c.text) << c.name;
        EXPECT_EQ(ledgerFileMode(aside), 0600) << c.name;
        EXPECT_TRUE(rig.reports.isEmpty()) << c.name << ": " << rig.reports.join(QLatin1Char(' ')).toStdString();
        std::optional<double> unknownBefore;
        EXPECT_TRUE(FileWritebackEffectLedger::decodeStore(rig.bytes(), &unknownBefore)) << c.name;
        EXPECT_TRUE(unknownBefore) << c.name;

        // What the damaged ledger may have held is never written, whatever this ledger or the
        // next run's is asked; deliveries requested since it started go as before.
        const WritebackEffectFacts earlier { rig.now.addSecs(-1) };
        const WritebackEffectFacts since { rig.now.addSecs(1) };
        EXPECT_EQ(ledger->lookup(key, earlier).kind, WritebackEffectLedgerLookup::Kind::effectStarted) << c.name;
        EXPECT_EQ(ledger->beginEffect(key, earlier).kind, WritebackEffectStartResult::Kind::alreadyStarted) << c.name;
        EXPECT_EQ(ledger->beginEffect(key).kind, WritebackEffectStartResult::Kind::alreadyStarted) << c.name << ": of unknown age";
        EXPECT_EQ(make()->lookup({ ledgerSession, 2 }, earlier).kind, WritebackEffectLedgerLookup::Kind::effectStarted) << c.name;
        EXPECT_EQ(ledger->lookup({ ledgerSession, 3 }, since).kind, WritebackEffectLedgerLookup::Kind::absent) << c.name;
        EXPECT_EQ(ledger->beginEffect({ ledgerSession, 3 }, since).kind, WritebackEffectStartResult::Kind::started) << c.name;
        EXPECT_TRUE(ledger->markTerminal(DeliveryOutcome::insertedStrong(), { ledgerSession, 3 })) << c.name;
        EXPECT_EQ(make()->lookup({ ledgerSession, 3 }, since).kind, WritebackEffectLedgerLookup::Kind::terminal) << c.name;
        // The file is sound from now on: nothing more is kept aside.
        EXPECT_EQ(kept.size(), 1) << c.name;

        // The same damage again (a backup put back) is not copied a second time; other
        // damage made within the same second gets a name of its own, never the first's.
        rig.write(c.text);
        make();
        const QStringList copies = QDir(QFileInfo(rig.path()).absolutePath())
                                       .entryList({ QStringLiteral("*.corrupt-*") }, QDir::Files, QDir::Name);
        EXPECT_EQ(copies, QStringList { QFileInfo(aside).fileName() }) << c.name;
        EXPECT_EQ(kept.value(1), aside) << c.name;
        rig.write(c.text + "!");
        make();
        EXPECT_EQ(kept.value(2), aside + QStringLiteral("-2")) << c.name;
        ASSERT_TRUE(copy.seek(0));
        EXPECT_EQ(copy.readAll(), c.text) << c.name;
    }

    // A terminal record without an outcome answers unavailable for its key only.
    LedgerRig rig;
    rig.write(FileWritebackEffectLedger::encodeStore({ { key.ledgerText(), { key, true, std::nullopt, 1e9, 1e9 } } }));
    auto ledger = rig.make();
    rig.now = QDateTime::fromSecsSinceEpoch(978'307'200 + 1'000'000'000, Qt::UTC);
    EXPECT_EQ(ledger->lookup(key).kind, WritebackEffectLedgerLookup::Kind::unavailable);
    EXPECT_EQ(ledger->beginEffect(key).kind, WritebackEffectStartResult::Kind::unavailable);
    EXPECT_EQ(ledger->beginEffect({ ledgerSession, 2 }).kind, WritebackEffectStartResult::Kind::started);
}

TEST(FileWritebackEffectLedgerTest, StoredOutcomesConvertBack)
{
    using K = PersistedDeliveryOutcome::Kind;
    using R = DeliveryTargetRejection;
    struct Case {
        const char* json;
        DeliveryOutcome outcome;
    };
    const std::vector<Case> cases {
        { R"({"copiedBeforeWrite":{"_0":"protected_input"}})", DeliveryOutcome::manualCopyReady(R::protectedInput) },
        { R"({"copiedAfterUnconfirmedWrite":{}})", DeliveryOutcome::writeUnverified() },
        { R"({"manualCopyReady":{"writeIssued":true,"reason":"target_conflict"}})", DeliveryOutcome::writeUnverified() },
        { R"({"manualCopyReady":{"writeIssued":false,"reason":"target_conflict"}})", DeliveryOutcome::manualCopyReady(R::targetConflict) },
        { R"({"copyFailedBeforeWrite":{}})", DeliveryOutcome::manualCopyReady() },
        { R"({"copyFailedAfterWrite":{}})", DeliveryOutcome::writeUnverified() },
        { R"({"outcomeUnknown":{},"note":1})", DeliveryOutcome::outcomeUnknown() },
    };
    for (const auto& c : cases) {
        const auto decoded = PersistedDeliveryOutcome::fromJson(QJsonDocument::fromJson(c.json).object());
        ASSERT_TRUE(decoded) << c.json;
        EXPECT_EQ(decoded->deliveryOutcome(), c.outcome) << c.json;
    }
    for (const char* bad : { R"({"insertedStrong":{},"outcomeUnknown":{}})", R"({"manualCopyReady":{}})", R"({"copiedBeforeWrite":{}})" })
        EXPECT_FALSE(PersistedDeliveryOutcome::fromJson(QJsonDocument::fromJson(bad).object())) << bad;
    EXPECT_EQ(PersistedDeliveryOutcome::from(DeliveryOutcome::insertedSoft(QStringLiteral("x"))).kind, K::insertedSoft);
}

TEST(FileWritebackEffectLedgerTest, LockHeldByAnotherProcessMakesItUnavailableWithinABoundedWait)
{
    LedgerRig rig;
    auto ledger = rig.make();
    const WritebackEffectKey key { ledgerSession, 1 };
    ASSERT_EQ(ledger->beginEffect(key).kind, WritebackEffectStartResult::Kind::started);
    if (venkal::testing::flockTool().isEmpty())
        GTEST_SKIP() << "flock(1) is not installed (util-linux)";
    QProcess holder;
    // cat holds the lock until the test kills it: its input stays open.
    ASSERT_TRUE(venkal::testing::holdLock(holder, ledger->lockFilePath(), QStringLiteral("cat")));
    QElapsedTimer timed;
    timed.start();
    EXPECT_EQ(ledger->lookup(key).kind, WritebackEffectLedgerLookup::Kind::unavailable);
    EXPECT_LT(timed.elapsed(), 1000);
    EXPECT_GE(timed.elapsed(), FileWritebackEffectLedger::lockWaitMilliseconds);
    holder.kill();
    holder.waitForFinished();
    // Released: the record is there again.
    EXPECT_EQ(ledger->lookup(key).kind, WritebackEffectLedgerLookup::Kind::effectStarted);
    EXPECT_EQ(rig.reports.size(), 1);
}

TEST(FileWritebackEffectLedgerTest, DefaultLocationNeverFallsBackToTheSharedTemporaryFolder)
{
    EXPECT_EQ(FileWritebackEffectLedger::defaultFilePath(),
        AppFolders::applicationSupport() + QStringLiteral("/Venkal/writeback-effect-ledger-v1.json"));
    // A symlink in the ledger's place is neither followed nor replaced.
    LedgerRig rig;
    QDir().mkpath(QFileInfo(rig.path()).absolutePath());
    const QString target = rig.dir.filePath(QStringLiteral("elsewhere.json"));
    ASSERT_TRUE(QFile::link(target, rig.path()));
    auto ledger = rig.make();
    EXPECT_EQ(ledger->beginEffect({ ledgerSession, 1 }).kind, WritebackEffectStartResult::Kind::unavailable);
    EXPECT_FALSE(QFileInfo::exists(target));
    EXPECT_TRUE(QFileInfo(rig.path()).isSymLink());
}

namespace {

// A ledger keeps the records of its own last cycle; whatever another writer did to the file
// in between must still be seen.
// A start record asked for durably is written on the ledger's worker: the caller's thread goes
// on while its cycle runs (held here inside it, where it reads the clock), and once the answer
// has come, it, the record on disk and the file's bytes are those of the start record written
// on the caller's thread, in every state the key can be in, so files stay the same for every
// version that reads them. What the worker finds unavailable is told on the ledger's own thread.
TEST(FileWritebackEffectLedgerTest, AStartRecordAskedForDurablyIsWrittenOnTheWorkerAsOnTheCallersThread)
{
    using K = WritebackEffectStartResult::Kind;
    const WritebackEffectKey key { ledgerSession, 11 };
    const WritebackEffectFacts facts { QDateTime(QDate(2026, 12, 17), QTime(11, 59), Qt::UTC),
        QJsonObject { { QStringLiteral("entry"), QStringLiteral("kept") } } };
    struct Row {
        const char* name;
        std::function<void(FileWritebackEffectLedger&)> before;
        WritebackEffectStartResult answer;
    };
    const std::vector<Row> rows {
        { "no record", [](auto&) {}, { K::started, {} } },
        { "started", [&](auto& ledger) { ledger.beginEffect(key); }, { K::alreadyStarted, {} } },
        { "inserted", [&](auto& ledger) { ledger.markTerminal(DeliveryOutcome::insertedStrong(), key); },
            { K::alreadyTerminal, DeliveryOutcome::insertedStrong() } },
        { "offered for copying",
            [&](auto& ledger) { ledger.markTerminal(DeliveryOutcome::manualCopyReady(DeliveryTargetRejection::protectedInput), key); },
            { K::alreadyTerminal, DeliveryOutcome::manualCopyReady(DeliveryTargetRejection::protectedInput) } },
    };
    QThread* const caller = QThread::currentThread();
    for (const Row& row : rows) {
        LedgerRig onCaller;
        LedgerRig onWorker;
        auto direct = onCaller.make();
        row.before(*direct);
        EXPECT_EQ(direct->beginEffect(key, facts), row.answer) << row.name;

        QSemaphore entered;
        QSemaphore released;
        std::atomic<QThread*> cycleThread { nullptr };
        auto ledger = std::make_unique<FileWritebackEffectLedger>(onWorker.path(), [&] {
            if (QThread::currentThread() != caller) {
                cycleThread = QThread::currentThread();
                entered.release();
                released.acquire();
            }
            return onWorker.now;
        });
        row.before(*ledger);
        QFuture<WritebackEffectStartResult> durable = ledger->beginEffectDurably(key, facts);
        ASSERT_TRUE(entered.tryAcquire(1, 60'000)) << row.name << ": the record's cycle never ran on the worker";
        EXPECT_FALSE(durable.isFinished()) << row.name;
        released.release();
        durable.waitForFinished();
        EXPECT_EQ(durable.result(), row.answer) << row.name;
        EXPECT_NE(cycleThread.load(), caller) << row.name;
        EXPECT_EQ(onWorker.bytes(), onCaller.bytes()) << row.name;
        EXPECT_EQ(ledger->lookup(key).kind, direct->lookup(key).kind) << row.name;
    }

    // A ledger that cannot be used: the start is refused, and the cause is told on the ledger's
    // thread at its next operation (the terminal record that follows a refused start), once.
    LedgerRig rig;
    QList<QThread*> reportedOn;
    auto ledger = std::make_unique<FileWritebackEffectLedger>(
        rig.path(), [&] { return rig.now; }, [&](const QString&, const QString&) { reportedOn.append(QThread::currentThread()); });
    ASSERT_TRUE(QDir().mkpath(rig.path()));
    reportedOn.clear();
    QFuture<WritebackEffectStartResult> refused = ledger->beginEffectDurably(key, facts);
    refused.waitForFinished();
    EXPECT_EQ(refused.result().kind, K::unavailable);
    EXPECT_TRUE(reportedOn.isEmpty());
    EXPECT_FALSE(ledger->markTerminal(DeliveryOutcome::manualCopyReady(DeliveryTargetRejection::effectLedgerUnavailable), key));
    EXPECT_EQ(reportedOn, QList<QThread*> { caller });
}

TEST(FileWritebackEffectLedgerTest, AnotherWritersChangeIsSeenBetweenCycles)
{
    LedgerRig rig;
    auto first = rig.make();
    auto second = rig.make();
    const WritebackEffectKey key { ledgerSession, 7 };
    ASSERT_EQ(first->beginEffect(key).kind, WritebackEffectStartResult::Kind::started);
    ASSERT_TRUE(second->markTerminal(DeliveryOutcome::insertedStrong(), key));
    EXPECT_EQ(first->lookup(key).kind, WritebackEffectLedgerLookup::Kind::terminal);
    EXPECT_EQ(first->beginEffect(key).kind, WritebackEffectStartResult::Kind::alreadyTerminal);

    // Damaged in place after a cycle: never answered from what the ledger remembered, and
    // the key it held is never written again.
    const QByteArray damaged = rig.bytes().left(rig.bytes().size() / 2);
    rig.write(damaged);
    EXPECT_EQ(first->lookup(key).kind, WritebackEffectLedgerLookup::Kind::effectStarted);
    EXPECT_EQ(first->beginEffect(key).kind, WritebackEffectStartResult::Kind::alreadyStarted);
    EXPECT_NE(rig.bytes(), damaged);
}

} // namespace
