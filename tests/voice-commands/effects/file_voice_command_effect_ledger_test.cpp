#include "voice-commands/effects/ledger/file_voice_command_effect_ledger.h"

#include "platform/system/files/app_folders.h"
#include "tests/support/runner/build_tree.h"
#include "tests/support/files/file_lock_holder.h"
#include "tests/support/files/file_permissions.h"
#include "tests/support/files/ledger_folder.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <sys/stat.h>

using namespace venkal;
using venkal::testing::flockTool;
using venkal::testing::holdLock;
using venkal::testing::sha256Hex;

namespace {

using Kind = VoiceCommandEffectBeginResult::Kind;
using Terminal = VoiceCommandEffectTerminal;

const VoiceCommandEffectBeginResult issued { Kind::issued, std::nullopt };
const VoiceCommandEffectBeginResult alreadyIssued { Kind::alreadyIssued, std::nullopt };
const VoiceCommandEffectBeginResult unavailable { Kind::unavailable, std::nullopt };

VoiceCommandEffectKey keyFor(const QString& outcome, const QString& run = QStringLiteral("run-1"))
{
    return *VoiceCommandEffectKey::make(QStringLiteral("account"), QStringLiteral("live"), run, outcome,
        QStringLiteral("effect"), QStringLiteral("connector"), QStringLiteral("container"), QStringLiteral("rev"));
}


struct LedgerRig : venkal::testing::EffectLedgerRig<FileVoiceCommandEffectLedger> {
    LedgerRig()
        : EffectLedgerRig(QStringLiteral("Venkal/voice-command-effect-ledger-v2.json"))
    {
    }

    QJsonObject store() const { return QJsonDocument::fromJson(bytes()).object(); }

    // The ledger's records as its files hold them: the store's, with what each whole line of the
    // journal beside it changed since (null: taken off).
    QJsonObject records() const
    {
        QJsonObject records = store().value(QStringLiteral("records")).toObject();
        const QList<QByteArray> lines = journal().split('\n');
        for (qsizetype index = 0; index + 1 < lines.size(); ++index) {
            const QJsonObject changed = QJsonDocument::fromJson(lines.at(index)).object().value(QStringLiteral("records")).toObject();
            for (auto entry = changed.constBegin(); entry != changed.constEnd(); ++entry) {
                if (entry.value().isNull())
                    records.remove(entry.key());
                else
                    records.insert(entry.key(), entry.value());
            }
        }
        return records;
    }
};

int fileMode(const QString& path)
{
    struct stat status {};
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? int(status.st_mode & 0777) : -1;
}


} // namespace

TEST(VoiceCommandEffectKeyTest, BuildsTrimmedDigestedKeysOrNone)
{
    const auto key = VoiceCommandEffectKey::make(QStringLiteral(" scope-a\n"), QStringLiteral(" live "), QStringLiteral("run"),
        QStringLiteral(" outcome "), QStringLiteral("effect"), QStringLiteral(" conn "), QStringLiteral("box"), QStringLiteral("rev "));
    ASSERT_TRUE(key);
    EXPECT_EQ(key->accountScopeDigest, sha256Hex("scope-a"));
    EXPECT_EQ(key->connectorInstanceDigest, sha256Hex("conn"));
    EXPECT_EQ(key->targetContainerDigest, sha256Hex("box"));
    EXPECT_EQ(key->outcomeID, QStringLiteral(" outcome ")); // stored untrimmed
    EXPECT_EQ(key->qualificationRevision, QStringLiteral("rev"));
    const QStringList parts = key->storageKey().split(QLatin1Char(':'));
    ASSERT_EQ(parts.size(), 8);
    EXPECT_EQ(parts.at(1), QStringLiteral("live"));
    EXPECT_EQ(parts.at(0), key->accountScopeDigest);
    EXPECT_EQ(parts.at(3), QStringLiteral(" outcome "));

    const std::optional<QString> none;
    const QString s = QStringLiteral("x");
    EXPECT_FALSE(VoiceCommandEffectKey::make(none, s, s, s, s, s, s, s));
    EXPECT_FALSE(VoiceCommandEffectKey::make(s, s, none, s, s, s, s, s));
    EXPECT_FALSE(VoiceCommandEffectKey::make(s, s, s, s, none, s, s, s));
    EXPECT_FALSE(VoiceCommandEffectKey::make(s, s, s, s, s, QStringLiteral("   "), s, s));
    EXPECT_FALSE(VoiceCommandEffectKey::make(s, s, s, QStringLiteral(" \t "), s, s, s, s));
    EXPECT_FALSE(VoiceCommandEffectKey::make(s, s, s, s, s, s, QString(), s));
    EXPECT_FALSE(VoiceCommandEffectKey::make(s, QString(), s, s, s, s, s, s));
    EXPECT_TRUE(VoiceCommandEffectKey::make(s, s, s, s, s, s, s, s));
}

TEST(FileVoiceCommandEffectLedgerTest, IssuesOnceThenRecordsTheFirstOutcome)
{
    LedgerRig rig;
    auto ledger = rig.make();
    const auto key = keyFor(QStringLiteral("o1"));
    EXPECT_EQ(ledger->begin(key), issued);
    EXPECT_EQ(fileMode(rig.path()), 0600);
    EXPECT_EQ(fileMode(ledger->lockFilePath()), 0600);
    const QJsonObject store = rig.store();
    EXPECT_EQ(store.value(QStringLiteral("schemaVersion")).toInt(), 1);
    const QJsonObject records = store.value(QStringLiteral("records")).toObject();
    ASSERT_EQ(records.size(), 1);
    const QJsonObject record = records.value(key.storageKey()).toObject();
    EXPECT_EQ(record.value(QStringLiteral("state")).toString(), QStringLiteral("effect_issued"));
    EXPECT_FALSE(record.contains(QStringLiteral("terminal")));
    EXPECT_EQ(record.value(QStringLiteral("createdAt")).toDouble(), record.value(QStringLiteral("updatedAt")).toDouble());
    EXPECT_EQ(record.value(QStringLiteral("key")).toObject().value(QStringLiteral("outcomeID")).toString(), QStringLiteral("o1"));

    // A second begin changes nothing on disk.
    const QByteArray first = rig.bytes();
    const QDateTime firstWrite = QFileInfo(rig.path()).lastModified();
    rig.now = rig.now.addSecs(5);
    EXPECT_EQ(ledger->begin(key), alreadyIssued);
    EXPECT_EQ(rig.bytes(), first);
    EXPECT_EQ(QFileInfo(rig.path()).lastModified(), firstWrite);

    EXPECT_TRUE(ledger->markTerminal(Terminal::created, key));
    EXPECT_EQ(ledger->begin(key), (VoiceCommandEffectBeginResult { Kind::terminal, Terminal::created }));
    const QByteArray settled = rig.bytes();
    rig.now = rig.now.addSecs(5);
    EXPECT_FALSE(ledger->markTerminal(Terminal::unknown, key));
    EXPECT_EQ(rig.bytes(), settled);

    // A second process (a fresh ledger) reads what the first wrote.
    EXPECT_EQ(rig.make()->begin(key), (VoiceCommandEffectBeginResult { Kind::terminal, Terminal::created }));
    EXPECT_TRUE(rig.reports.isEmpty());
}

// A ledger keeps the store it last read or wrote and decodes the file again only when its text
// changed: what another copy wrote in between is seen, kept when this one writes, and a file
// spoiled in between is kept aside as it would be for a fresh one.
TEST(FileVoiceCommandEffectLedgerTest, WhatAnotherCopyWroteInBetweenIsSeenAndKept)
{
    LedgerRig rig;
    auto first = rig.make();
    auto second = rig.make();
    const auto a = keyFor(QStringLiteral("a"));
    const auto b = keyFor(QStringLiteral("b"));
    EXPECT_EQ(first->begin(a), issued);
    EXPECT_EQ(second->begin(b), issued);
    EXPECT_EQ(first->begin(b), alreadyIssued) << "the other copy's record";
    EXPECT_TRUE(first->markTerminal(Terminal::created, a));
    const QJsonObject records = rig.records();
    EXPECT_TRUE(records.contains(b.storageKey())) << "kept by the first copy's write";
    EXPECT_EQ(second->begin(a), (VoiceCommandEffectBeginResult { Kind::terminal, Terminal::created }));
    EXPECT_TRUE(second->markTerminal(Terminal::unknown, b));
    EXPECT_EQ(first->begin(b), (VoiceCommandEffectBeginResult { Kind::terminal, Terminal::unknown }));

    // The same text written again in place (same size, maybe the same time stamps) is still the
    // same store; another text of the same size is decoded.
    const QByteArray text = rig.bytes();
    rig.write(text);
    EXPECT_EQ(first->begin(a), (VoiceCommandEffectBeginResult { Kind::terminal, Terminal::created }));
    QByteArray spoiled = text;
    spoiled[spoiled.size() - 1] = 'x';
    rig.write(spoiled);
    EXPECT_EQ(first->begin(keyFor(QStringLiteral("c"))), alreadyIssued);
    EXPECT_EQ(first->begin(keyFor(QStringLiteral("d")), rig.now.addSecs(1)), issued);
    EXPECT_TRUE(first->isAvailable());
    EXPECT_EQ(rig.keptAside.size(), 1);
    EXPECT_EQ(test::readFile(rig.keptAside.value(0).asidePaths.value(0)), spoiled) << "kept aside, never lost";
    EXPECT_TRUE(rig.reports.isEmpty());
}

TEST(FileVoiceCommandEffectLedgerTest, MarkingAKeyThatNeverBeganCreatesNoRecordAndNoFile)
{
    LedgerRig rig;
    auto ledger = rig.make();
    EXPECT_FALSE(ledger->markTerminal(Terminal::accepted, keyFor(QStringLiteral("o1"))));
    EXPECT_FALSE(QFileInfo::exists(rig.path()));
    EXPECT_TRUE(QFileInfo::exists(ledger->lockFilePath()));
    EXPECT_EQ(ledger->begin(keyFor(QStringLiteral("o1"))), issued);
}

TEST(FileVoiceCommandEffectLedgerTest, TerminalWithoutOutcomeAndSharedStorageKeysAnswerUnavailableForThatKeyOnly)
{
    LedgerRig rig;
    auto ledger = rig.make();
    const auto broken = keyFor(QStringLiteral("o1"));
    ASSERT_EQ(ledger->begin(broken), issued);
    QJsonObject store = rig.store();
    QJsonObject records = store.value(QStringLiteral("records")).toObject();
    QJsonObject record = records.value(broken.storageKey()).toObject();
    record.insert(QStringLiteral("state"), QStringLiteral("terminal"));
    records.insert(broken.storageKey(), record);
    store.insert(QStringLiteral("records"), records);
    rig.write(QJsonDocument(store).toJson(QJsonDocument::Compact));
    EXPECT_EQ(ledger->begin(broken), unavailable);
    EXPECT_FALSE(ledger->markTerminal(Terminal::created, broken));
    EXPECT_TRUE(ledger->isAvailable());

    // Two keys whose fields join to one name: an outcome ID "a:b" with run "r" and an outcome
    // "b" with run "r:a" shift the ":" between fields.
    const auto left = keyFor(QStringLiteral("b"), QStringLiteral("r:a"));
    const auto right = *VoiceCommandEffectKey::make(QStringLiteral("account"), QStringLiteral("live"), QStringLiteral("r"),
        QStringLiteral("a:b"), QStringLiteral("effect"), QStringLiteral("connector"), QStringLiteral("container"),
        QStringLiteral("rev"));
    ASSERT_EQ(left.storageKey(), right.storageKey());
    ASSERT_NE(left, right);
    EXPECT_EQ(ledger->begin(left), issued);
    EXPECT_EQ(ledger->begin(right), unavailable);
    EXPECT_FALSE(ledger->markTerminal(Terminal::created, right));
    EXPECT_TRUE(ledger->markTerminal(Terminal::created, left));
    EXPECT_TRUE(ledger->isAvailable());
}

TEST(FileVoiceCommandEffectLedgerTest, TerminalRecordsExpireAfterThirtyOneDaysIssuedOnesNever)
{
    LedgerRig rig;
    auto ledger = rig.make();
    const QDateTime start = rig.now;
    const auto kept = keyFor(QStringLiteral("kept"));
    const auto expired = keyFor(QStringLiteral("expired"));
    const auto stuck = keyFor(QStringLiteral("stuck"));
    ASSERT_EQ(ledger->begin(stuck), issued); // a crash left it issued
    ASSERT_EQ(ledger->begin(expired), issued);
    ASSERT_TRUE(ledger->markTerminal(Terminal::accepted, expired));
    rig.now = start.addSecs(1);
    ASSERT_EQ(ledger->begin(kept), issued);
    ASSERT_TRUE(ledger->markTerminal(Terminal::created, kept));

    // 31 days after the kept record and one second more after the expired one.
    rig.now = start.addSecs(1 + 2'678'400);
    const QByteArray before = rig.bytes();
    EXPECT_EQ(ledger->begin(kept), (VoiceCommandEffectBeginResult { Kind::terminal, Terminal::created }));
    EXPECT_EQ(rig.bytes(), before); // expiry alone writes nothing
    EXPECT_EQ(ledger->begin(keyFor(QStringLiteral("new"))), issued);
    const QJsonObject records = rig.records();
    EXPECT_FALSE(records.contains(expired.storageKey()));
    EXPECT_TRUE(records.contains(kept.storageKey()));
    EXPECT_TRUE(records.contains(stuck.storageKey()));
    EXPECT_EQ(ledger->begin(expired), issued);
    // A year later (or a wall clock set forward), the unresolved write still may not be replayed.
    rig.now = start.addDays(400);
    EXPECT_EQ(ledger->begin(stuck), alreadyIssued);
}

TEST(FileVoiceCommandEffectLedgerTest, BadFilesAreKeptAsideOnceAndTheNewLedgerNeverIssuesAnEarlierWrite)
{
    const QByteArray good = [] {
        LedgerRig rig;
        auto ledger = rig.make();
        ledger->begin(keyFor(QStringLiteral("o1")));
        return rig.bytes();
    }();
    ASSERT_FALSE(good.isEmpty());
    const QByteArray schema2 = venkal::testing::replacedIn(good, "\"schemaVersion\":1", "\"schemaVersion\":2");
    const QByteArray unknownState = venkal::testing::replacedIn(good, "effect_issued", "effect_started");
    const QByteArray unknownTerminal = venkal::testing::replacedIn(good, "\"state\":\"effect_issued\"", "\"state\":\"terminal\",\"terminal\":\"maybe\"");
    const QByteArray keyMissingField = venkal::testing::replacedIn(good, "\"environment\":", "\"environmentX\":");
    const QByteArray textDate = venkal::testing::replacedIn(good, "\"createdAt\":", "\"createdAt\":\"1\",\"x\":");
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        { "truncated", good.left(good.size() / 2) },
        { "schema 2", schema2 },
        { "unknown state", unknownState },
        { "unknown terminal", unknownTerminal },
        { "key member missing", keyMissingField },
        { "date as text", textDate },
        { "not an object", "[]" },
        { "empty", "" },
    };
    const QString aside = QStringLiteral("voice-command-effect-ledger-v2.json.corrupt-20261219T120000Z");
    const QDateTime before = QDateTime(QDate(2026, 12, 19), QTime(11, 0), Qt::UTC);
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        ASSERT_NE(entry.bytes, good);
        LedgerRig rig;
        rig.write(entry.bytes);
        auto ledger = rig.make();
        // The damaged file may have issued any write asked for before its last change.
        EXPECT_EQ(ledger->begin(keyFor(QStringLiteral("o1")), before), alreadyIssued);
        EXPECT_EQ(ledger->begin(keyFor(QStringLiteral("o2"))), alreadyIssued) << "asked for at an unknown time";
        EXPECT_TRUE(ledger->isAvailable());
        EXPECT_TRUE(rig.reports.isEmpty());
        const QString folder = QFileInfo(rig.path()).absolutePath();
        EXPECT_EQ(QDir(folder).entryList({ QStringLiteral("*.corrupt-*") }), QStringList { aside });
        QFile copy(folder + QLatin1Char('/') + aside);
        ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
        EXPECT_EQ(copy.readAll(), entry.bytes);
        ASSERT_EQ(rig.keptAside.size(), 1);
        // One asked for since is issued once, in this run and the next.
        const QDateTime since = rig.now.addSecs(1);
        EXPECT_EQ(ledger->begin(keyFor(QStringLiteral("o3")), since), issued);
        EXPECT_TRUE(ledger->markTerminal(Terminal::created, keyFor(QStringLiteral("o3"))));
        auto restarted = rig.make();
        EXPECT_EQ(restarted->begin(keyFor(QStringLiteral("o3")), since).kind, VoiceCommandEffectBeginResult::Kind::terminal);
        EXPECT_EQ(restarted->begin(keyFor(QStringLiteral("o4")), before), alreadyIssued);
        EXPECT_EQ(QDir(folder).entryList({ QStringLiteral("*.corrupt-*") }).size(), 1);
        EXPECT_EQ(rig.keptAside.size(), 1);
    }
}

TEST(FileVoiceCommandEffectLedgerTest, ALinkInTheLedgersPlaceIsNeitherFollowedNorReplaced)
{
    LedgerRig rig;
    QDir().mkpath(QFileInfo(rig.path()).absolutePath());
    const QString target = rig.dir.filePath(QStringLiteral("elsewhere.json"));
    ASSERT_TRUE(QFile::link(target, rig.path()));
    EXPECT_EQ(rig.make()->begin(keyFor(QStringLiteral("o1"))), unavailable);
    EXPECT_FALSE(QFileInfo::exists(target));
    EXPECT_TRUE(QFileInfo(rig.path()).isSymLink());

    LedgerRig lockRig;
    QDir().mkpath(QFileInfo(lockRig.path()).absolutePath());
    const QString lockTarget = lockRig.dir.filePath(QStringLiteral("lock-target"));
    ASSERT_TRUE(QFile::link(lockTarget, lockRig.path() + QStringLiteral(".lock")));
    EXPECT_EQ(lockRig.make()->begin(keyFor(QStringLiteral("o1"))), unavailable);
    EXPECT_FALSE(QFileInfo::exists(lockTarget));
    EXPECT_FALSE(QFileInfo::exists(lockRig.path()));
}

TEST(FileVoiceCommandEffectLedgerTest, ALockHeldPastTheBoundAnswersUnavailableForThatCallAndWritesNothing)
{
    if (flockTool().isEmpty())
        GTEST_SKIP() << "flock(1) is not installed (util-linux)";
    LedgerRig rig;
    auto ledger = rig.make();
    ASSERT_EQ(ledger->begin(keyFor(QStringLiteral("o1"))), issued);
    const QByteArray before = rig.bytes();
    QProcess holder;
    ASSERT_TRUE(holdLock(holder, ledger->lockFilePath(), QStringLiteral("cat")));
    QElapsedTimer timed;
    timed.start();
    EXPECT_EQ(ledger->begin(keyFor(QStringLiteral("o2"))), unavailable);
    EXPECT_GE(timed.elapsed(), FileVoiceCommandEffectLedger::defaultLockWaitMilliseconds);
    EXPECT_LT(timed.elapsed(), 2000);
    EXPECT_EQ(rig.bytes(), before);
    holder.kill();
    holder.waitForFinished();
    // The time-out cost that call only.
    EXPECT_TRUE(ledger->isAvailable());
    EXPECT_EQ(ledger->begin(keyFor(QStringLiteral("o2"))), issued);
    EXPECT_EQ(rig.reports, QStringList { QStringLiteral("the lock is held by another process") });
}

TEST(FileVoiceCommandEffectLedgerTest, BeginWaitsForAnotherProcessAndSeesItsRecord)
{
    if (flockTool().isEmpty())
        GTEST_SKIP() << "flock(1) is not installed (util-linux)";
    LedgerRig rig;
    const auto key = keyFor(QStringLiteral("o1"));
    // What the other process will have written by the time it lets go.
    QByteArray theirs;
    {
        LedgerRig other;
        ASSERT_EQ(other.make()->begin(key), issued);
        theirs = other.bytes();
    }
    const QString staged = rig.dir.filePath(QStringLiteral("theirs.json"));
    {
        QFile file(staged);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(theirs);
    }
    QDir().mkpath(QFileInfo(rig.path()).absolutePath());
    // A generous bound: this test is about seeing the other's record, not about the bound.
    auto ledger = rig.make(10'000);
    QProcess holder;
    ASSERT_TRUE(holdLock(holder, ledger->lockFilePath(),
        QStringLiteral("sleep 0.3; cp '%1' '%2'").arg(staged, rig.path())));
    EXPECT_EQ(ledger->begin(key), alreadyIssued);
    holder.waitForFinished();
}

TEST(FileVoiceCommandEffectLedgerTest, DefaultLocationIsApplicationSupportNeverTheSharedTemporaryFolder)
{
    EXPECT_EQ(FileVoiceCommandEffectLedger::defaultFilePath(),
        AppFolders::applicationSupport() + QStringLiteral("/Venkal/voice-command-effect-ledger-v2.json"));
    // No location at all: unavailable, nothing written anywhere.
    FileVoiceCommandEffectLedger nowhere { QString() };
    EXPECT_EQ(nowhere.begin(keyFor(QStringLiteral("o1"))), unavailable);
    EXPECT_FALSE(nowhere.isAvailable());
}

TEST(FileVoiceCommandEffectLedgerTest, StoreRoundTripsAndReadsNullTerminalAsNone)
{
    FileVoiceCommandEffectLedger::Records records;
    const auto key = keyFor(QStringLiteral("o1"));
    records.insert(key.storageKey(), { key, FileVoiceCommandEffectLedger::State::terminal, Terminal::notCreated, 1.25, 812345678.5 });
    const auto other = keyFor(QStringLiteral("o2"));
    records.insert(other.storageKey(), { other, FileVoiceCommandEffectLedger::State::effectIssued, std::nullopt, 3, 3 });
    const QByteArray text = FileVoiceCommandEffectLedger::encodeStore(records);
    EXPECT_FALSE(text.contains('\n'));
    auto decoded = FileVoiceCommandEffectLedger::decodeStore(text);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(*decoded, records);

    const QByteArray withNull = venkal::testing::replacedIn(text, "\"state\":\"effect_issued\"", "\"state\":\"effect_issued\",\"terminal\":null,\"extra\":[1]");
    decoded = FileVoiceCommandEffectLedger::decodeStore(withNull);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(*decoded, records);
}

// A ledger an earlier version wrote (tests/voice-commands/effects/fixtures): the store it started
// in place of a damaged file, and a journal of three changes, the last one taking off a record
// that had expired. It reads the same, it is extended where it stands, and the same changes
// write the same bytes.
TEST(FileVoiceCommandEffectLedgerTest, ALedgerAnEarlierVersionWroteReadsTheSameAndTheSameChangesWriteTheSameBytes)
{
    const QString fixture
        = venkal::testing::checkoutPath(QStringLiteral("tests/voice-commands/effects/fixtures/voice-command-effect-ledger-v2.json"));
    const QByteArray store = LedgerRig::read(fixture);
    const QByteArray journal = LedgerRig::read(fixture + QStringLiteral(".journal"));
    ASSERT_FALSE(store.isEmpty());
    ASSERT_EQ(journal.count('\n'), 3);
    const auto first = keyFor(QStringLiteral("o1"));
    const auto second = keyFor(QStringLiteral("o2"));
    const auto third = keyFor(QStringLiteral("o3"), QStringLiteral("run-2"));
    {
        LedgerRig rig;
        rig.write("not a ledger");
        auto ledger = rig.make();
        ASSERT_EQ(ledger->begin(first, rig.now.addSecs(5)), issued);
        rig.now = rig.now.addSecs(2);
        ASSERT_TRUE(ledger->markTerminal(Terminal::created, first));
        ASSERT_EQ(ledger->begin(second, rig.now.addSecs(5)), issued);
        rig.now = rig.now.addDays(32);
        ASSERT_EQ(ledger->begin(third, rig.now), issued);
        EXPECT_EQ(rig.bytes(), store);
        EXPECT_EQ(rig.journal(), journal);
    }

    std::optional<double> floor;
    const auto stored = FileVoiceCommandEffectLedger::decodeStore(store, &floor);
    ASSERT_TRUE(stored);
    EXPECT_EQ(floor, 819374400.0);
    EXPECT_EQ(stored->keys(), QStringList { first.storageKey() });

    LedgerRig rig;
    rig.now = QDateTime(QDate(2027, 1, 20), QTime(12, 0), Qt::UTC);
    rig.write(store);
    rig.write(journal, QStringLiteral(".journal"));
    const QJsonObject records = rig.records();
    EXPECT_EQ(records.keys(), (QStringList { second.storageKey(), third.storageKey() }));
    auto ledger = rig.make();
    EXPECT_EQ(ledger->begin(second, rig.now), alreadyIssued);
    // Taken off once it expired, so it may go again.
    EXPECT_EQ(ledger->begin(first, rig.now), issued);
    // Asked for before the damaged file it replaced was kept aside: never written.
    EXPECT_EQ(ledger->begin(keyFor(QStringLiteral("o4")), QDateTime(QDate(2026, 12, 19), QTime(11, 0), Qt::UTC)), alreadyIssued);
    EXPECT_TRUE(ledger->markTerminal(Terminal::created, third));
    EXPECT_EQ(rig.bytes(), store);
    EXPECT_TRUE(rig.journal().startsWith(journal));
    EXPECT_EQ(rig.make()->begin(third), (VoiceCommandEffectBeginResult { Kind::terminal, Terminal::created }));
    EXPECT_TRUE(rig.reports.isEmpty());
    EXPECT_TRUE(rig.keptAside.isEmpty());
}
