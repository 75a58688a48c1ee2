#include "platform/system/files/durable_ledger_file.h"

#include "platform/system/files/bounded_file_lock.h"
#include "tests/support/files/file_permissions.h"
#include "tests/support/files/recorded_journal_disk.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace venkal {
namespace {

// The smallest ledger over the file, as every effect ledger uses it: a store that must be a
// JSON object and a journal of JSON objects, one a line. One operation loads it and, when it
// does not decode, keeps it aside and starts a new, empty one.
struct JournaledLedger {
    QTemporaryDir folder;
    QDateTime now = QDateTime(QDate(2026, 12, 20), QTime(9, 30, 0), QTimeZone::utc());
    QList<DurableLedgerFile::KeptAside> told;
    DurableLedgerFile file { folder.filePath(QStringLiteral("Venkal/ledger.json")), DurableLedgerFile::Journal::beside,
        [this](const DurableLedgerFile::KeptAside& kept) { told.append(kept); } };

    struct Operation {
        std::optional<DurableLedgerFile::Failure> failure;
        std::optional<QDateTime> unknownBefore; // set when a damaged ledger was started again
        int records = 0;
    };

    Operation operate()
    {
        auto lock = file.lock(0);
        if (!lock)
            return { lock.error(), {}, 0 };
        auto store = file.readStore();
        if (!store)
            return { store.error(), {}, 0 };
        auto journal = file.readJournal();
        if (!journal)
            return { journal.error(), {}, 0 };
        QString damage;
        if (store->state == OwnedFiles::DocumentState::regular && !QJsonDocument::fromJson(store->bytes).isObject())
            damage = QStringLiteral("the file cannot be decoded");
        const DurableLedgerFile::JournalRecords records = DurableLedgerFile::journalRecords(journal->bytes);
        for (const QByteArray& record : records.records) {
            if (damage.isEmpty() && !QJsonDocument::fromJson(record).isObject())
                damage = QStringLiteral("the journal cannot be decoded");
        }
        if (damage.isEmpty())
            return { {}, {}, int(records.records.size()) };
        auto kept = file.keepAside(damage, *store, *journal, now);
        if (!kept)
            return { kept.error(), {}, 0 };
        if (auto written = file.writeStore("{}"); !written)
            return { written.error(), {}, 0 };
        if (auto cut = file.cutJournal(); !cut)
            return { cut.error(), {}, 0 };
        file.reportKeptAside();
        return { {}, *kept, 0 };
    }

    QString path() const { return file.filePath(); }
    QStringList copies() const
    {
        return QDir(QFileInfo(path()).absolutePath()).entryList({ QStringLiteral("*.corrupt-*") }, QDir::Files, QDir::Name);
    }
    void write(const QString& at, const QByteArray& bytes, unsigned mode = 0600) const
    {
        QDir().mkpath(QFileInfo(at).absolutePath());
        ASSERT_TRUE(test::writeFileWithMode(at, bytes, mode));
    }
};

TEST(DurableLedgerFileTest, DamageIsKeptAsideOnceTornEndsAreNotAndWhatCannotBeReadIsNeverReplaced)
{
    const QByteArray store = R"({"records":{}})";
    const QByteArray journal = "{\"a\":1}\n{\"b\":2}\n{\"c\":3}\n";
    QByteArray middleOfStore = store;
    middleOfStore.replace(4, 6, "\x01\x02\x03\x04\x05\x06");
    QByteArray middleOfJournal = journal;
    middleOfJournal.replace(9, 5, "#####");
    enum class Expect { sound, keptAside, unavailable };
    struct Case {
        const char* name;
        QByteArray store;
        QByteArray journal;
        Expect expect;
        int records = 0;
    };
    const Case cases[] = {
        { "sound", store, journal, Expect::sound, 3 },
        { "a torn journal end, as a crash leaves it", store, journal + "{\"d\":", Expect::sound, 3 },
        { "a damaged journal end without its line end", store, journal + "#####", Expect::sound, 3 },
        { "the middle of the store", middleOfStore, journal, Expect::keptAside },
        { "the middle of the journal", store, middleOfJournal, Expect::keptAside },
        { "the last whole record of the journal", store, journal + "####\n", Expect::keptAside },
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        JournaledLedger ledger;
        ledger.write(ledger.path(), row.store);
        ledger.write(ledger.file.journalPath(), row.journal);
        const JournaledLedger::Operation first = ledger.operate();
        ASSERT_FALSE(first.failure) << first.failure->cause.toStdString();
        if (row.expect == Expect::sound) {
            EXPECT_EQ(first.records, row.records);
            EXPECT_FALSE(first.unknownBefore);
            EXPECT_TRUE(ledger.copies().isEmpty());
            EXPECT_TRUE(ledger.told.isEmpty());
            EXPECT_EQ(test::readFile(ledger.file.journalPath()), row.journal) << "a torn end is the ledger's to cut";
            continue;
        }
        // Both files kept whole, told once, and a new ledger in their place.
        ASSERT_TRUE(first.unknownBefore);
        const QString stamp = QStringLiteral(".corrupt-20261220T093000Z");
        EXPECT_EQ(ledger.copies(), (QStringList { "ledger.json" + stamp, "ledger.json.journal" + stamp }));
        EXPECT_EQ(test::readFile(ledger.path() + stamp), row.store);
        EXPECT_EQ(test::readFile(ledger.file.journalPath() + stamp), row.journal);
        EXPECT_EQ(test::fileMode(ledger.path() + stamp), 0600u);
        ASSERT_EQ(ledger.told.size(), 1);
        EXPECT_EQ(ledger.told[0].filePath, ledger.path());
        EXPECT_EQ(ledger.told[0].asidePaths, (QStringList { ledger.path() + stamp, ledger.file.journalPath() + stamp }));
        EXPECT_FALSE(ledger.told[0].cause.isEmpty());
        EXPECT_EQ(test::readFile(ledger.path()), QByteArray("{}"));
        EXPECT_EQ(test::readFile(ledger.file.journalPath()), QByteArray());
        // The files were written after the fake clock's time: the new ledger knows nothing
        // before it started.
        EXPECT_EQ(*first.unknownBefore, ledger.now);
        // The new ledger is sound; the same damage put back is not copied a second time.
        EXPECT_FALSE(ledger.operate().unknownBefore);
        ledger.write(ledger.path(), row.store);
        ledger.write(ledger.file.journalPath(), row.journal);
        ledger.now = ledger.now.addSecs(60);
        EXPECT_TRUE(ledger.operate().unknownBefore);
        EXPECT_EQ(ledger.copies().size(), 2);
        EXPECT_EQ(ledger.told.size(), 1) << "one copy, told once";
    }
}

TEST(DurableLedgerFileTest, WhatCannotBeReadIsNeitherFollowedNorReplacedAndABusyLockIsNoDamage)
{
    const QByteArray store = "not json";
    struct Case {
        const char* name;
        std::function<void(JournaledLedger&)> plant;
        const char* cause;
    };
    const Case cases[] = {
        { "a link in the store's place",
            [](JournaledLedger& ledger) {
                ledger.write(ledger.folder.filePath("elsewhere"), "not json");
                QDir().mkpath(QFileInfo(ledger.path()).absolutePath());
                ASSERT_TRUE(QFile::link(ledger.folder.filePath("elsewhere"), ledger.path()));
            },
            "the file cannot be read" },
        { "a folder in the journal's place",
            [](JournaledLedger& ledger) {
                ledger.write(ledger.path(), "not json");
                ASSERT_TRUE(QDir().mkpath(ledger.file.journalPath()));
            },
            "the journal cannot be read" },
        { "an unreadable store",
            [](JournaledLedger& ledger) { ledger.write(ledger.path(), "not json", 0200); },
            "the file cannot be read" },
    };
    const test::FilePermissionsApply permissions;
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        JournaledLedger ledger;
        row.plant(ledger);
        const JournaledLedger::Operation operation = ledger.operate();
        ASSERT_TRUE(operation.failure);
        EXPECT_TRUE(operation.failure->cause.startsWith(QLatin1String(row.cause))) << operation.failure->cause.toStdString();
        EXPECT_FALSE(operation.failure->lockBusy);
        EXPECT_TRUE(ledger.copies().isEmpty());
        EXPECT_TRUE(ledger.told.isEmpty());
        QFile::setPermissions(ledger.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }

    // Another holder of the lock: an unavailable answer, the files untouched.
    JournaledLedger ledger;
    ledger.write(ledger.path(), store);
    BoundedFileLock other;
    ASSERT_TRUE(other.acquire(ledger.file.lockFilePath(), 0).isEmpty());
    const JournaledLedger::Operation busy = ledger.operate();
    ASSERT_TRUE(busy.failure);
    EXPECT_TRUE(busy.failure->lockBusy);
    EXPECT_EQ(busy.failure->cause, DurableLedgerFile::lockBusyCause());
    EXPECT_EQ(test::readFile(ledger.path()), store);
    EXPECT_TRUE(ledger.copies().isEmpty());
}

TEST(DurableLedgerFileTest, TheNewLedgerKnowsNothingBeforeTheDamagedFilesLastChange)
{
    // The clock stands well after the damage: an effect asked for between the files' last
    // change and now was never in them.
    JournaledLedger ledger;
    ledger.write(ledger.path(), "not json");
    ledger.now = QDateTime::currentDateTimeUtc().addSecs(3600);
    const QDateTime changed = QFileInfo(ledger.path()).lastModified().toUTC();
    const JournaledLedger::Operation operation = ledger.operate();
    ASSERT_TRUE(operation.unknownBefore);
    EXPECT_GE(*operation.unknownBefore, changed);
    EXPECT_LT(*operation.unknownBefore, changed.addMSecs(2));
    EXPECT_EQ(ledger.told.value(0).unknownBefore, *operation.unknownBefore);

    const QDateTime floor = *operation.unknownBefore;
    EXPECT_FALSE(DurableLedgerFile::predates(std::nullopt, QDateTime()));
    EXPECT_FALSE(DurableLedgerFile::predates(std::nullopt, floor.addSecs(-1)));
    EXPECT_TRUE(DurableLedgerFile::predates(floor, floor.addMSecs(-1)));
    EXPECT_TRUE(DurableLedgerFile::predates(floor, QDateTime())) << "an unknown time may be anything";
    EXPECT_FALSE(DurableLedgerFile::predates(floor, floor));
    EXPECT_FALSE(DurableLedgerFile::predates(floor, floor.addSecs(1)));
}

// A journal record (an effect's begin) is on the disk before its append answers, so before
// the effect it records goes out: its write, then the sync of that same file, nothing after
// them. A sync that fails fails the append, and the standard sync reaches the system (a
// descriptor that cannot be synced is told as such).
TEST(DurableLedgerFileTest, AJournalRecordIsSyncedToDiskBeforeItsAppendAnswers)
{
    JournaledLedger ledger;
    ASSERT_TRUE(ledger.file.lock(0));
    {
        testing::RecordedJournalDisk disk;
        ASSERT_TRUE(ledger.file.appendJournalRecord(0, R"({"a":1})"));
        ASSERT_TRUE(ledger.file.appendJournalRecord(8, R"({"b":2})"));
        EXPECT_EQ(disk.calls, (QStringList { R"(write 0 {"a":1})", "sync", R"(write 8 {"b":2})", "sync" }));
        ASSERT_EQ(disk.descriptors.size(), 4);
        EXPECT_EQ(disk.descriptors[0], disk.descriptors[1]) << "the journal's own descriptor is synced";
        EXPECT_EQ(disk.descriptors[2], disk.descriptors[3]);
        EXPECT_EQ(test::readFile(ledger.file.journalPath()), QByteArray("{\"a\":1}\n{\"b\":2}\n"));

        disk.syncFails = true;
        disk.calls.clear();
        const auto unsynced = ledger.file.appendJournalRecord(16, R"({"c":3})");
        ASSERT_FALSE(unsynced);
        EXPECT_EQ(unsynced.error().cause, QStringLiteral("the journal cannot be written"));
        EXPECT_EQ(disk.calls, (QStringList { R"(write 16 {"c":3})", "sync" }));
    }

    const DurableLedgerFile::JournalDiskCalls standard = DurableLedgerFile::standardJournalDiskCalls();
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    EXPECT_FALSE(standard.syncData(pipeEnds[1])) << "a pipe cannot be synced: the call must reach the system";
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
    QFile regular(ledger.file.journalPath());
    ASSERT_TRUE(regular.open(QIODevice::ReadOnly));
    EXPECT_TRUE(standard.syncData(regular.handle()));
}

} // namespace
} // namespace venkal
