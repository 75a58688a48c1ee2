// The content-action effect ledger: one reviewed write issued at most once, across restarts and
// running copies; a ledger it cannot read refuses every write and is never written over.

#include "content-actions/ledger/content_action_effect_ledger.h"

#include "tests/support/runner/build_tree.h"
#include "tests/support/files/file_lock_holder.h"
#include "tests/support/files/ledger_folder.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <memory>

namespace venkal {
namespace {

using testing::flockTool;
using testing::holdLock;
using BeginKind = ContentActionEffectBeginResultKind;
using LookupKind = ContentActionEffectLookupKind;
using Terminal = ContentActionEffectTerminal;

const ContentActionEffectBeginResult issued { BeginKind::issued, std::nullopt };
const ContentActionEffectBeginResult alreadyIssued { BeginKind::alreadyIssued, std::nullopt };
const ContentActionEffectBeginResult unavailable { BeginKind::unavailable, std::nullopt };
ContentActionEffectBeginResult terminal(Terminal outcome)
{
    return { BeginKind::terminal, outcome };
}

const QDateTime kStart(QDate(2026, 12, 1), QTime(9, 0), QTimeZone::utc());

ContentActionEffectKey keyFor(const QUuid& run, const std::optional<QString>& scope = QStringLiteral("account"))
{
    return *ContentActionEffectKey::make(scope, QStringLiteral("live"), run, QStringLiteral("connector"),
        QStringLiteral("obsidian_vault:connector"), QStringLiteral("fingerprint"));
}

ContentActionEffectMetadata metadataAt(const QDateTime& startedAt, std::optional<QUuid> agent = std::nullopt)
{
    return { QUuid::fromString(QStringLiteral("{11111111-2222-4333-8444-555555555555}")),
        VoiceWorkflowConnectorKind::obsidianVault, kStart.addDays(-2), agent, startedAt };
}

struct LedgerRig : testing::EffectLedgerRig<FileContentActionEffectLedger> {
    LedgerRig()
        : EffectLedgerRig(QStringLiteral("Venkal/content-action-effect-ledger-v1.json"))
    {
    }

    // Both files, for what must leave them as they were.
    QByteArray files() const { return bytes() + '\0' + journal(); }

    FileContentActionEffectLedger::Records records() const
    {
        auto decoded = FileContentActionEffectLedger::decodeLedger(bytes(), journal());
        return decoded ? *decoded : FileContentActionEffectLedger::Records {};
    }
};

TEST(FileContentActionEffectLedger, IssuesOnceThenRecordsTheFirstOutcome)
{
    LedgerRig rig;
    auto ledger = rig.make();
    const QUuid run = QUuid::createUuid();
    const auto key = keyFor(run);
    EXPECT_EQ(ledger->lookup(key).kind, LookupKind::missing);
    EXPECT_EQ(ledger->begin(key, metadataAt(kStart)), issued);
    EXPECT_EQ(ledger->begin(key, metadataAt(kStart)), alreadyIssued);
    EXPECT_EQ(ledger->lookup(key).kind, LookupKind::issued);
    // Another metadata for the same key is neither taken nor stored.
    EXPECT_EQ(ledger->begin(key, metadataAt(kStart.addSecs(60), QUuid::createUuid())), alreadyIssued);
    EXPECT_EQ(rig.records().value(key.storageKey()).metadata, metadataAt(kStart));

    EXPECT_TRUE(ledger->markTerminal(Terminal::created, std::nullopt, key));
    EXPECT_EQ(ledger->begin(key, metadataAt(kStart)), terminal(Terminal::created));
    EXPECT_EQ(ledger->lookup(key), (ContentActionEffectLookup { LookupKind::terminal, Terminal::created }));
    const QByteArray settled = rig.files();
    EXPECT_FALSE(ledger->markTerminal(Terminal::unknown, QStringLiteral("late"), key));
    EXPECT_EQ(rig.files(), settled);

    // A second ledger on the same file (another running copy) sees the same record.
    EXPECT_EQ(rig.make()->begin(key, metadataAt(kStart)), terminal(Terminal::created));
    EXPECT_TRUE(rig.reports.isEmpty());
}

TEST(FileContentActionEffectLedger, TheFileHoldsTheDeclaredShape)
{
    LedgerRig rig;
    auto ledger = rig.make();
    const QUuid run = QUuid::fromString(QStringLiteral("{abcdef01-2222-4ccc-8ddd-00000000000f}"));
    const QUuid agent = QUuid::fromString(QStringLiteral("{aaaaaaaa-bbbb-4ccc-8ddd-eeeeeeeeeeee}"));
    const auto key = keyFor(run);
    ASSERT_EQ(ledger->begin(key, metadataAt(kStart, agent)), issued);
    ASSERT_TRUE(ledger->markTerminal(Terminal::rejected, QStringLiteral("  provider_failed_before_write "), key));

    const QJsonObject store = QJsonDocument::fromJson(rig.bytes()).object();
    EXPECT_EQ(store.value(QStringLiteral("schemaVersion")).toInt(), 1);
    ASSERT_EQ(store.value(QStringLiteral("records")).toObject().keys(), QStringList { key.storageKey() });
    EXPECT_TRUE(key.storageKey().contains(QStringLiteral(":abcdef01-2222-4ccc-8ddd-00000000000f:")));
    // The outcome is one line of the journal, over the store it extends, its record as the store holds one.
    ASSERT_TRUE(rig.journal().endsWith('\n'));
    ASSERT_EQ(rig.journal().count('\n'), 1);
    const QJsonObject line = QJsonDocument::fromJson(rig.journal()).object();
    EXPECT_EQ(line.value(QStringLiteral("base")).toString().toLatin1(),
        QCryptographicHash::hash(rig.bytes(), QCryptographicHash::Sha256).toHex());
    const QJsonObject records = line.value(QStringLiteral("records")).toObject();
    ASSERT_EQ(records.keys(), QStringList { key.storageKey() });
    const QJsonObject record = records.value(key.storageKey()).toObject();
    EXPECT_EQ(record.value(QStringLiteral("key")).toObject().value(QStringLiteral("runID")).toString(),
        QStringLiteral("ABCDEF01-2222-4CCC-8DDD-00000000000F"));
    const QJsonObject metadata = record.value(QStringLiteral("metadata")).toObject();
    EXPECT_EQ(metadata.value(QStringLiteral("agentID")).toString(), QStringLiteral("AAAAAAAA-BBBB-4CCC-8DDD-EEEEEEEEEEEE"));
    EXPECT_EQ(metadata.value(QStringLiteral("connectorKind")).toString(), QStringLiteral("obsidian_vault"));
    EXPECT_DOUBLE_EQ(metadata.value(QStringLiteral("startedAt")).toDouble(), 817808400.0);
    EXPECT_EQ(record.value(QStringLiteral("state")).toString(), QStringLiteral("terminal"));
    EXPECT_EQ(record.value(QStringLiteral("terminal")).toString(), QStringLiteral("rejected"));
    EXPECT_EQ(record.value(QStringLiteral("originalErrorCode")).toString(), QStringLiteral("provider_failed_before_write"));
    EXPECT_FALSE(record.contains(QStringLiteral("resolutionCode")));
    EXPECT_DOUBLE_EQ(record.value(QStringLiteral("updatedAt")).toDouble(), 819374400.0);

    // Read back, the store is what was written.
    auto decoded = FileContentActionEffectLedger::decodeStore(rig.bytes());
    ASSERT_TRUE(decoded);
    EXPECT_EQ(FileContentActionEffectLedger::encodeStore(*decoded), rig.bytes());
}

TEST(FileContentActionEffectLedger, ReadingWithoutAFileMakesTheFolderAndLockButNoLedger)
{
    LedgerRig rig;
    auto ledger = rig.make();
    EXPECT_EQ(ledger->lookup(keyFor(QUuid::createUuid())).kind, LookupKind::missing);
    EXPECT_TRUE(ledger->pendingUnknown(QStringLiteral("account")).isEmpty());
    EXPECT_FALSE(ledger->markTerminal(Terminal::created, std::nullopt, keyFor(QUuid::createUuid())));
    EXPECT_FALSE(ledger->resolveUnknown(QUuid::createUuid(), QStringLiteral("account"), true));
    EXPECT_TRUE(QFileInfo(ledger->lockFilePath()).isFile());
    EXPECT_EQ(QFileInfo(ledger->lockFilePath()).permissions() & 0x0077, QFileDevice::Permissions {});
    EXPECT_FALSE(QFileInfo::exists(rig.path()));
}

TEST(FileContentActionEffectLedger, ErrorCodesAreTrimmedAndCutToOneHundredTwentyCharacters)
{
    const struct {
        std::optional<QString> given;
        std::optional<QString> stored;
    } cases[] {
        { std::nullopt, std::nullopt },
        { QStringLiteral(" \n\t "), std::nullopt },
        { QStringLiteral(" timeout\n"), QStringLiteral("timeout") },
        { QString(300, u'x'), QString(120, u'x') },
        // A flag is one character of two code points, counted once.
        { QString(130, QChar(0xE9)).prepend(QString::fromUtf8("\xF0\x9F\x87\xAF\xF0\x9F\x87\xB5")),
            QString(119, QChar(0xE9)).prepend(QString::fromUtf8("\xF0\x9F\x87\xAF\xF0\x9F\x87\xB5")) },
    };
    for (const auto& c : cases)
        EXPECT_EQ(FileContentActionEffectLedger::normalizedErrorCode(c.given), c.stored) << c.given.value_or(QStringLiteral("<none>")).left(12).toStdString();
}

TEST(FileContentActionEffectLedger, ReconcileTurnsTheScopesIssuedRecordsUnknownOldestFirstAndOnce)
{
    LedgerRig rig;
    auto ledger = rig.make();
    const QUuid late = QUuid::createUuid(), early = QUuid::createUuid(), settled = QUuid::createUuid(),
                other = QUuid::createUuid(), anonymous = QUuid::createUuid();
    ASSERT_EQ(ledger->begin(keyFor(late), metadataAt(kStart.addSecs(600))), issued);
    ASSERT_EQ(ledger->begin(keyFor(early), metadataAt(kStart)), issued);
    ASSERT_EQ(ledger->begin(keyFor(settled), metadataAt(kStart)), issued);
    ASSERT_TRUE(ledger->markTerminal(Terminal::created, std::nullopt, keyFor(settled)));
    ASSERT_EQ(ledger->begin(keyFor(other, QStringLiteral("someone else")), metadataAt(kStart)), issued);
    ASSERT_EQ(ledger->begin(keyFor(anonymous, std::nullopt), metadataAt(kStart)), issued);

    const auto reconciled = ledger->reconcileInterrupted(QStringLiteral(" account\n"), QStringLiteral("app_restarted_after_request"));
    ASSERT_EQ(reconciled.size(), 2);
    EXPECT_EQ(reconciled[0].key.runID, early);
    EXPECT_EQ(reconciled[1].key.runID, late);
    for (const ContentActionEffectSnapshot& snapshot : reconciled) {
        EXPECT_EQ(snapshot.terminal, Terminal::unknown);
        EXPECT_EQ(snapshot.originalErrorCode, QStringLiteral("app_restarted_after_request"));
        EXPECT_EQ(snapshot.updatedAt, rig.now);
    }
    EXPECT_TRUE(ledger->reconcileInterrupted(QStringLiteral("account"), QStringLiteral("again")).isEmpty());
    EXPECT_EQ(ledger->begin(keyFor(early), metadataAt(kStart)), terminal(Terminal::unknown));
    EXPECT_EQ(ledger->begin(keyFor(settled), metadataAt(kStart)), terminal(Terminal::created));
    // Another account's write in flight keeps refusing until its own account reconciles it.
    EXPECT_EQ(ledger->begin(keyFor(other, QStringLiteral("someone else")), metadataAt(kStart)), alreadyIssued);
    // A blank scope and an absent one are the same local scope.
    EXPECT_EQ(ledger->reconcileInterrupted(QStringLiteral(" \n "), QStringLiteral("x")).size(), 1);
}

TEST(FileContentActionEffectLedger, TerminalRecordsExpireAfterThirtyOneDaysIssuedOnesNever)
{
    LedgerRig rig;
    auto ledger = rig.make();
    const QUuid expiring = QUuid::createUuid(), boundary = QUuid::createUuid(), inFlight = QUuid::createUuid();
    ASSERT_EQ(ledger->begin(keyFor(inFlight), metadataAt(kStart)), issued);
    ASSERT_EQ(ledger->begin(keyFor(expiring), metadataAt(kStart)), issued);
    ASSERT_TRUE(ledger->markTerminal(Terminal::created, std::nullopt, keyFor(expiring)));
    rig.now = rig.now.addMSecs(1);
    ASSERT_EQ(ledger->begin(keyFor(boundary), metadataAt(kStart)), issued);
    ASSERT_TRUE(ledger->markTerminal(Terminal::created, std::nullopt, keyFor(boundary)));

    // 31 days after the boundary record's change: it stays, the one a millisecond older is gone.
    rig.now = rig.now.addSecs(2'678'400);
    const QByteArray before = rig.files();
    EXPECT_EQ(ledger->lookup(keyFor(expiring)).kind, LookupKind::missing);
    EXPECT_EQ(ledger->lookup(keyFor(boundary)).kind, LookupKind::terminal);
    // Pruning alone writes nothing.
    EXPECT_EQ(rig.files(), before);
    // The write in flight, a month and more later, is still refused and still owes its question.
    rig.now = rig.now.addDays(60);
    EXPECT_EQ(ledger->begin(keyFor(inFlight), metadataAt(kStart)), alreadyIssued);
    const auto reconciled = ledger->reconcileInterrupted(QStringLiteral("account"), QStringLiteral("app_restarted_after_request"));
    ASSERT_EQ(reconciled.size(), 1);
    EXPECT_EQ(reconciled[0].key.runID, inFlight);
    EXPECT_EQ(ledger->begin(keyFor(expiring), metadataAt(kStart)), issued);
}

TEST(FileContentActionEffectLedger, UnknownOutcomesAreListedAndResolvedOnceByTheirScope)
{
    LedgerRig rig;
    auto ledger = rig.make();
    const QUuid reconciledRun = QUuid::createUuid(), legacyRun = QUuid::createUuid(), markedRun = QUuid::createUuid();
    ASSERT_EQ(ledger->begin(keyFor(reconciledRun), metadataAt(kStart.addSecs(120))), issued);
    ASSERT_EQ(ledger->reconcileInterrupted(QStringLiteral("account"), QStringLiteral("app_restarted_after_request")).size(), 1);
    ASSERT_TRUE(ledger->importLegacyUnknown(keyFor(legacyRun), metadataAt(kStart), QStringLiteral("legacy_request_outcome_unknown")));
    ASSERT_EQ(ledger->begin(keyFor(markedRun), metadataAt(kStart.addSecs(60))), issued);
    ASSERT_TRUE(ledger->markTerminal(Terminal::unknown, QStringLiteral("request_outcome_unknown"), keyFor(markedRun)));

    auto pending = ledger->pendingUnknown(QStringLiteral("account"));
    ASSERT_EQ(pending.size(), 3);
    EXPECT_EQ(pending[0].key.runID, legacyRun);
    EXPECT_EQ(pending[0].resolutionCode, QStringLiteral("legacy_marker_imported"));
    EXPECT_EQ(rig.records().value(keyFor(legacyRun).storageKey()).createdAt, 817808400.0);
    EXPECT_EQ(pending[1].key.runID, markedRun);
    EXPECT_EQ(pending[2].key.runID, reconciledRun);
    EXPECT_TRUE(ledger->pendingUnknown(QStringLiteral("someone else")).isEmpty());

    // An import over any record leaves it as it was.
    const QByteArray before = rig.files();
    EXPECT_TRUE(ledger->importLegacyUnknown(keyFor(legacyRun), metadataAt(kStart.addDays(1)), QStringLiteral("other")));
    EXPECT_EQ(rig.files(), before);

    EXPECT_FALSE(ledger->resolveUnknown(legacyRun, QStringLiteral("someone else"), true));
    EXPECT_FALSE(ledger->resolveUnknown(QUuid::createUuid(), QStringLiteral("account"), true));
    EXPECT_TRUE(ledger->resolveUnknown(legacyRun, QStringLiteral("account"), false));
    EXPECT_FALSE(ledger->resolveUnknown(legacyRun, QStringLiteral("account"), true));
    EXPECT_TRUE(ledger->resolveUnknown(markedRun, QStringLiteral("account"), true));
    EXPECT_EQ(ledger->begin(keyFor(legacyRun), metadataAt(kStart)), terminal(Terminal::notCreated));
    EXPECT_EQ(ledger->begin(keyFor(markedRun), metadataAt(kStart)), terminal(Terminal::created));
    const auto records = rig.records();
    EXPECT_EQ(records.value(keyFor(legacyRun).storageKey()).resolutionCode, QStringLiteral("user_confirmed_not_created"));
    EXPECT_EQ(records.value(keyFor(markedRun).storageKey()).resolutionCode, QStringLiteral("user_confirmed_created"));
    pending = ledger->pendingUnknown(QStringLiteral("account"));
    ASSERT_EQ(pending.size(), 1);
    EXPECT_EQ(pending[0].key.runID, reconciledRun);
}

TEST(FileContentActionEffectLedger, ADamagedOrForeignLedgerIsKeptAsideOnceAndTheNewOneNeverRepeatsAnEarlierWrite)
{
    const QUuid run = QUuid::createUuid();
    QByteArray good;
    {
        LedgerRig source;
        auto ledger = source.make();
        ledger->begin(keyFor(run), metadataAt(kStart));
        good = source.bytes();
    }
    const QByteArray foreignVersion = testing::replacedIn(good, "\"schemaVersion\":1", "\"schemaVersion\":2");
    const QByteArray unknownKind = testing::replacedIn(good, "\"obsidian_vault\"", "\"carrier_pigeon\"");
    const QByteArray badUuid = testing::replacedIn(good, "\"connectorID\":\"11111111-2222-4333-8444-555555555555\"", "\"connectorID\":\"not-a-uuid\"");
    const QByteArray textDate = testing::replacedIn(good, "\"startedAt\":817808400", "\"startedAt\":\"yesterday\"");
    const QByteArray badState = testing::replacedIn(good, "\"effect_issued\"", "\"in_flight\"");
    const QByteArray terminalWithoutOutcome = testing::replacedIn(good, "\"effect_issued\"", "\"terminal\"");
    const struct {
        const char* name;
        QByteArray text;
    } cases[] {
        { "another schema version", foreignVersion },
        { "not JSON", QByteArray("{\"schemaVersion\":1,\"records\":") },
        { "an unknown connector kind", unknownKind },
        { "a malformed UUID", badUuid },
        { "a date that is not a number", textDate },
        { "an unknown state", badState },
    };
    const QString aside = QStringLiteral("content-action-effect-ledger-v1.json.corrupt-20261219T120000Z");
    for (const auto& c : cases) {
        ASSERT_NE(c.text, good) << c.name;
        LedgerRig rig;
        rig.write(c.text);
        auto ledger = rig.make();
        // A write started before the damaged file's last change may be in it: never again.
        const auto earlier = keyFor(QUuid::createUuid());
        EXPECT_EQ(ledger->begin(earlier, metadataAt(kStart)), alreadyIssued) << c.name;
        EXPECT_EQ(ledger->begin(keyFor(run), metadataAt(kStart)), alreadyIssued) << c.name;
        EXPECT_EQ(rig.copies(), QStringList { aside }) << c.name;
        QFile copy(QFileInfo(rig.path()).absolutePath() + QLatin1Char('/') + aside);
        ASSERT_TRUE(copy.open(QIODevice::ReadOnly)) << c.name;
        EXPECT_EQ(copy.readAll(), c.text) << c.name;
        ASSERT_EQ(rig.keptAside.size(), 1) << c.name;
        EXPECT_TRUE(rig.reports.isEmpty()) << c.name;
        // One started since is written once, as ever, in this run and the next.
        const auto since = keyFor(QUuid::createUuid());
        EXPECT_EQ(ledger->begin(since, metadataAt(rig.now.addSecs(1))), issued) << c.name;
        EXPECT_TRUE(ledger->markTerminal(Terminal::created, std::nullopt, since)) << c.name;
        auto restarted = rig.make();
        EXPECT_EQ(restarted->begin(since, metadataAt(rig.now.addSecs(1))), terminal(Terminal::created)) << c.name;
        EXPECT_EQ(restarted->begin(keyFor(QUuid::createUuid()), metadataAt(kStart)), alreadyIssued) << c.name;
        EXPECT_EQ(rig.copies().size(), 1) << c.name;
        EXPECT_EQ(rig.keptAside.size(), 1) << c.name;
    }

    // A terminal record without an outcome answers unavailable for its key alone.
    LedgerRig rig;
    rig.write(terminalWithoutOutcome);
    auto ledger = rig.make();
    EXPECT_EQ(ledger->begin(keyFor(run), metadataAt(kStart)), unavailable);
    EXPECT_EQ(ledger->lookup(keyFor(run)).kind, LookupKind::unavailable);
    EXPECT_TRUE(ledger->pendingUnknown(QStringLiteral("account")).isEmpty());
    EXPECT_TRUE(ledger->reconcileInterrupted(QStringLiteral("account"), QStringLiteral("x")).isEmpty());
    EXPECT_EQ(ledger->begin(keyFor(QUuid::createUuid()), metadataAt(kStart)), issued);
}

TEST(FileContentActionEffectLedger, AStoreWrittenWholeIsReadAndChangesReachTheOtherCopyThroughTheJournalAndItsFolding)
{
    using Ledger = FileContentActionEffectLedger;
    LedgerRig rig;
    // A ledger as it was kept when every change wrote the store whole: no journal beside it.
    const auto settled = keyFor(QUuid::createUuid());
    const double at = 819374400.0 - 60;
    Ledger::Records old;
    old.insert(settled.storageKey(), Ledger::Record { settled, metadataAt(kStart), Ledger::State::terminal, Terminal::created,
                                         std::nullopt, std::nullopt, at, at });
    rig.write(Ledger::encodeStore(old));
    const QByteArray store = rig.bytes();
    auto first = rig.make();
    auto second = rig.make();
    EXPECT_EQ(first->begin(settled, metadataAt(kStart)), terminal(Terminal::created));

    // A change is one line appended; the store stays as it was, and the copy that knew the
    // ledger before reads the line.
    const auto key = keyFor(QUuid::createUuid());
    ASSERT_EQ(second->begin(key, metadataAt(kStart)), issued);
    EXPECT_EQ(rig.bytes(), store);
    EXPECT_EQ(rig.journal().count('\n'), 1);
    EXPECT_EQ(first->begin(key, metadataAt(kStart)), alreadyIssued);
    ASSERT_TRUE(first->markTerminal(Terminal::created, std::nullopt, key));
    EXPECT_EQ(second->lookup(key), (ContentActionEffectLookup { LookupKind::terminal, Terminal::created }));

    // Once the journal outgrows its floor, the whole ledger goes into the store and the
    // journal is cut; the other copy reads the new store.
    QList<ContentActionEffectKey> more;
    while (rig.bytes() == store) {
        ASSERT_LT(more.size(), 1000);
        more.append(keyFor(QUuid::createUuid()));
        ASSERT_EQ(second->begin(more.last(), metadataAt(kStart)), issued);
    }
    EXPECT_TRUE(rig.journal().isEmpty());
    EXPECT_GT(more.size(), 20);
    auto stored = Ledger::decodeStore(rig.bytes());
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->size(), more.size() + 2);
    EXPECT_EQ(stored->value(key.storageKey()).terminal, Terminal::created);
    EXPECT_EQ(first->lookup(settled).kind, LookupKind::terminal);
    EXPECT_EQ(first->begin(more.last(), metadataAt(kStart)), alreadyIssued);
    EXPECT_TRUE(rig.reports.isEmpty());
    EXPECT_TRUE(rig.copies().isEmpty());
}

TEST(FileContentActionEffectLedger, AJournalLineCountsOnlyWholeAndOverItsOwnStoreAndOneThatDoesNotDecodeIsDamage)
{
    const auto key = keyFor(QUuid::createUuid());
    QByteArray store, line;
    {
        LedgerRig source;
        auto ledger = source.make();
        ASSERT_EQ(ledger->begin(key, metadataAt(kStart)), issued);
        store = source.bytes();
        ASSERT_TRUE(ledger->markTerminal(Terminal::created, std::nullopt, key));
        line = source.journal();
    }
    ASSERT_EQ(line.count('\n'), 1);
    const QByteArray base = QCryptographicHash::hash(store, QCryptographicHash::Sha256).toHex();
    const QByteArray otherStore = testing::replacedIn(line, base, QByteArray(base.size(), '0'));
    const QByteArray undecodable = testing::replacedIn(line, "\"created\"", "\"carrier_pigeon\"");
    const struct {
        const char* name;
        QByteArray journal;
        ContentActionEffectBeginResult answer;
        int copies;
    } cases[] {
        { "the line", line, terminal(Terminal::created), 0 },
        { "a line a crash cut short", line.left(line.size() - 1), alreadyIssued, 0 },
        { "a line over another store", otherStore, alreadyIssued, 0 },
        { "a whole line that does not decode, before a good one", undecodable + line, alreadyIssued, 2 },
    };
    for (const auto& c : cases) {
        ASSERT_NE(c.journal, store) << c.name;
        LedgerRig rig;
        rig.write(store);
        rig.write(c.journal, QStringLiteral(".journal"));
        auto ledger = rig.make();
        EXPECT_EQ(ledger->begin(key, metadataAt(kStart)), c.answer) << c.name;
        EXPECT_EQ(rig.copies().size(), c.copies) << c.name;
        EXPECT_EQ(rig.keptAside.size(), c.copies > 0 ? 1 : 0) << c.name;
        if (c.copies > 0)
            continue;
        // What the line left issued settles now, over whatever of the line a crash left, and stays.
        if (c.answer == alreadyIssued) {
            EXPECT_TRUE(ledger->markTerminal(Terminal::notCreated, std::nullopt, key)) << c.name;
        }
        const Terminal outcome = c.answer == alreadyIssued ? Terminal::notCreated : Terminal::created;
        EXPECT_EQ(rig.make()->begin(key, metadataAt(kStart)), terminal(outcome)) << c.name;
        EXPECT_TRUE(rig.reports.isEmpty()) << c.name;
    }
}

TEST(FileContentActionEffectLedger, ALinkInTheLedgersPlaceIsNeitherFollowedNorReplaced)
{
    LedgerRig rig;
    QDir().mkpath(QFileInfo(rig.path()).absolutePath());
    const QString target = rig.dir.filePath(QStringLiteral("elsewhere.json"));
    ASSERT_TRUE(QFile::link(target, rig.path()));
    auto ledger = rig.make();
    EXPECT_EQ(ledger->begin(keyFor(QUuid::createUuid()), metadataAt(kStart)), unavailable);
    EXPECT_FALSE(QFileInfo::exists(target));
    EXPECT_TRUE(QFileInfo(rig.path()).isSymLink());
}

TEST(FileContentActionEffectLedger, ALockHeldPastTheBoundAnswersUnavailableForThatCallAndWritesNothing)
{
    if (flockTool().isEmpty())
        GTEST_SKIP() << "flock(1) is not installed (util-linux)";
    LedgerRig rig;
    auto ledger = rig.make();
    ASSERT_EQ(ledger->begin(keyFor(QUuid::createUuid()), metadataAt(kStart)), issued);
    const QByteArray before = rig.files();
    QProcess holder;
    // cat holds the lock until the test kills it: its input stays open.
    ASSERT_TRUE(holdLock(holder, ledger->lockFilePath(), QStringLiteral("cat")));
    const auto key = keyFor(QUuid::createUuid());
    QElapsedTimer timed;
    timed.start();
    EXPECT_EQ(ledger->begin(key, metadataAt(kStart)), unavailable);
    EXPECT_GE(timed.elapsed(), FileContentActionEffectLedger::defaultLockWaitMilliseconds);
    EXPECT_EQ(rig.files(), before);
    holder.kill();
    holder.waitForFinished();
    EXPECT_EQ(ledger->begin(key, metadataAt(kStart)), issued);
}

TEST(FileContentActionEffectLedger, DefaultLocationIsApplicationSupportsVenkalFolder)
{
    EXPECT_TRUE(FileContentActionEffectLedger::defaultFilePath().endsWith(
        QStringLiteral("/Venkal/content-action-effect-ledger-v1.json")));
}

// A ledger an earlier version wrote (tests/content-actions/fixtures): the store it started in
// place of a damaged file, and a journal of three changes, the last one taking off a record that
// had expired. It reads the same, it is extended where it stands, and the same changes write
// the same bytes.
TEST(FileContentActionEffectLedger, ALedgerAnEarlierVersionWroteReadsTheSameAndTheSameChangesWriteTheSameBytes)
{
    const QString fixture = testing::checkoutPath(QStringLiteral("tests/content-actions/fixtures/content-action-effect-ledger-v1.json"));
    const QByteArray store = LedgerRig::read(fixture);
    const QByteArray journal = LedgerRig::read(fixture + QStringLiteral(".journal"));
    ASSERT_FALSE(store.isEmpty());
    ASSERT_EQ(journal.count('\n'), 3);
    const auto first = keyFor(QUuid::fromString(QStringLiteral("{aaaaaaaa-0000-4000-8000-000000000001}")));
    const auto second = keyFor(QUuid::fromString(QStringLiteral("{aaaaaaaa-0000-4000-8000-000000000002}")));
    const auto third = keyFor(QUuid::fromString(QStringLiteral("{aaaaaaaa-0000-4000-8000-000000000003}")), std::nullopt);
    const QUuid agent = QUuid::fromString(QStringLiteral("{bbbbbbbb-0000-4000-8000-000000000001}"));
    {
        LedgerRig rig;
        rig.write("not a ledger");
        auto ledger = rig.make();
        ASSERT_EQ(ledger->begin(first, metadataAt(rig.now.addSecs(5))), issued);
        rig.now = rig.now.addSecs(2);
        ASSERT_TRUE(ledger->markTerminal(Terminal::rejected, QStringLiteral("provider_failed_before_write"), first));
        ASSERT_EQ(ledger->begin(second, metadataAt(rig.now.addSecs(5), agent)), issued);
        rig.now = rig.now.addDays(32);
        ASSERT_EQ(ledger->begin(third, metadataAt(rig.now)), issued);
        EXPECT_EQ(rig.bytes(), store);
        EXPECT_EQ(rig.journal(), journal);
    }

    std::optional<double> floor;
    ASSERT_TRUE(FileContentActionEffectLedger::decodeStore(store, &floor));
    EXPECT_EQ(floor, 819374400.0);
    const auto records = FileContentActionEffectLedger::decodeLedger(store, journal);
    ASSERT_TRUE(records);
    EXPECT_EQ(records->keys(), (QStringList { third.storageKey(), second.storageKey() }));
    EXPECT_EQ(records->value(second.storageKey()).metadata.agentID, agent);

    LedgerRig rig;
    rig.now = QDateTime(QDate(2027, 1, 20), QTime(12, 0), QTimeZone::utc());
    rig.write(store);
    rig.write(journal, QStringLiteral(".journal"));
    auto ledger = rig.make();
    EXPECT_EQ(ledger->begin(second, metadataAt(kStart)), alreadyIssued);
    EXPECT_EQ(ledger->lookup(first).kind, LookupKind::missing);
    // Asked for before the damaged file it replaced was kept aside: never written.
    EXPECT_EQ(ledger->begin(keyFor(QUuid::createUuid()), metadataAt(kStart)), alreadyIssued);
    EXPECT_TRUE(ledger->markTerminal(Terminal::created, std::nullopt, third));
    EXPECT_EQ(rig.bytes(), store);
    EXPECT_TRUE(rig.journal().startsWith(journal));
    EXPECT_EQ(rig.journal().count('\n'), 4);
    EXPECT_EQ(rig.make()->begin(third, metadataAt(kStart)), terminal(Terminal::created));
    EXPECT_TRUE(rig.copies().isEmpty());
    EXPECT_TRUE(rig.reports.isEmpty());
}

} // namespace
} // namespace venkal
