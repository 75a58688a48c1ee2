#include "voice-commands/effects/file_voice_command_preview_effect_ledger.h"

#include "tests/support/runner/build_tree.h"
#include "tests/support/files/file_lock_holder.h"
#include "tests/support/files/file_permissions.h"
#include "tests/support/files/ledger_folder.h"
#include "tests/support/files/recorded_journal_disk.h"
#include "tests/support/runner/test_wait.h"
#include "voice-commands/recovery/voice_command_preview_cipher_envelope.h"
#include "voice-commands/recovery/voice_command_preview_recovery_key_provider.h"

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

#include <unistd.h>

#include <atomic>
#include <future>
#include <memory>
#include <thread>

namespace venkal {
namespace {

using PreviewLedger = FileVoiceCommandPreviewEffectLedger;
using PreviewBegin = VoiceCommandPreviewEffectBeginResult;
using EffectState = VoiceCommandEffectState;
using testing::resultOf;

// A key held in memory, counting how often it was asked for; `failing` answers as a locked
// keyring does.
class PreviewLedgerKeys final : public VoiceCommandPreviewRecoveryKeyProviding {
public:
    explicit PreviewLedgerKeys(QByteArray key = QByteArray(32, 'l'))
        : key(std::move(key))
    {
    }
    QCoro::Task<KeyResult> loadOrCreateKey() override
    {
        ++calls;
        if (failing)
            co_return Unexpected { VoiceCommandPreviewRecoveryError::keychain(KeychainVoiceCommandPreviewRecoveryKeyProvider::deniedStatus) };
        co_return QByteArray(key);
    }
    QByteArray key;
    bool failing = false;
    std::atomic<int> calls = 0;
};

struct PreviewLedgerRig {
    QTemporaryDir folder;
    std::shared_ptr<PreviewLedgerKeys> keys = std::make_shared<PreviewLedgerKeys>();
    QDateTime now = QDateTime(QDate(2026, 12, 19), QTime(12, 0, 0, 250), QTimeZone::utc());
    QStringList reports;
    QList<DurableLedgerFile::KeptAside> keptAside;

    QString path() const { return folder.filePath(QStringLiteral("Venkal/voice-command-preview-v1-effect-ledger.json")); }
    std::unique_ptr<PreviewLedger> make(int lockWait = PreviewLedger::defaultLockWaitMilliseconds)
    {
        return std::make_unique<PreviewLedger>(
            path(), keys, [this] { return now; },
            [this](const QString& cause, const QString& file) {
                EXPECT_EQ(file, path());
                reports.append(cause);
            },
            lockWait, [this](const DurableLedgerFile::KeptAside& kept) { keptAside.append(kept); });
    }
    QStringList copies() const
    {
        return QDir(QFileInfo(path()).absolutePath()).entryList({ QStringLiteral("*.corrupt-*") }, QDir::Files, QDir::Name);
    }
    QString journalPath() const { return path() + QStringLiteral(".journal"); }
    QByteArray journal() const { return test::readFile(journalPath()).value_or(QByteArray()); }
    // Everything the ledger keeps on disk: the file and its journal.
    QByteArray bytes() const { return test::readFile(path()).value_or(QByteArray()) + journal(); }
    PreviewLedger::Receipts stored() const
    {
        return PreviewLedger::openStore(test::readFile(path()).value_or(QByteArray()), journal(), keys->key)
            .value_or(PreviewLedger::Receipts {});
    }
    void writeStore(const PreviewLedger::Receipts& receipts) const
    {
        QDir().mkpath(QFileInfo(path()).absolutePath());
        ASSERT_TRUE(test::writeFileWithMode(path(), *VoiceCommandPreviewCipherEnvelope::seal(PreviewLedger::encodeStore(receipts), keys->key), 0600));
    }
};

VoiceCommandEffectReceipt previewReceipt(const QString& key, EffectState state, qint64 attempt = 1,
    std::optional<QString> reference = std::nullopt, VoiceCommandAdapterFactCode fact = VoiceCommandAdapterFactCode::notIssued)
{
    return { key, QStringLiteral("outcome-") + key, state, fact, reference, QStringLiteral("evidence"), attempt, false,
        QStringLiteral("2026-12-19T11:00:00Z") };
}

TEST(FileVoiceCommandPreviewEffectLedgerTest, AnEffectIsIssuedOnceAndCompletesOnlyFromDispatching)
{
    PreviewLedgerRig rig;
    auto ledger = rig.make();
    // A read makes the folder and the private lock file, never the ledger.
    EXPECT_FALSE(resultOf(ledger->receipt("k1")));
    EXPECT_FALSE(QFileInfo::exists(rig.path()));
    EXPECT_EQ(test::fileMode(ledger->lockFilePath()), 0600u);

    const auto prepared = resultOf(ledger->prepare("k1", "o1"));
    ASSERT_TRUE(prepared);
    EXPECT_EQ(*prepared, (VoiceCommandEffectReceipt { "k1", "o1", EffectState::prepared, VoiceCommandAdapterFactCode::notIssued,
                             std::nullopt, "not_issued", 1, false, "2026-12-19T12:00:00Z" }));
    // Sealed: the file is an envelope, never the store in the clear.
    EXPECT_FALSE(rig.bytes().contains("not_issued"));
    EXPECT_EQ(rig.stored().value("k1"), *prepared);
    const QString sealed = testing::sha256Hex(rig.bytes());
    EXPECT_EQ(resultOf(ledger->prepare("k1", "another")), prepared);
    EXPECT_EQ(testing::sha256Hex(rig.bytes()), sealed) << "an unchanged ledger is not written";

    EXPECT_EQ(resultOf(ledger->begin("k1", false)), PreviewBegin::issued(1));
    auto dispatching = *prepared;
    dispatching.state = EffectState::dispatching;
    EXPECT_EQ(resultOf(ledger->begin("k1", true)), PreviewBegin::existing(dispatching));
    EXPECT_EQ(resultOf(ledger->begin("never-prepared", false)), PreviewBegin::unavailable());
    EXPECT_EQ(resultOf(ledger->begin("  ", false)), PreviewBegin::unavailable());

    auto created = previewReceipt("k1", EffectState::created, 1, "ref-1", VoiceCommandAdapterFactCode::verified);
    created.outcomeID = "o1";
    auto otherAttempt = created;
    otherAttempt.attempt = 2;
    EXPECT_FALSE(resultOf(ledger->complete(otherAttempt)));
    // Back to prepared would let `begin` issue the write a second time.
    auto backToPrepared = created;
    backToPrepared.state = EffectState::prepared;
    EXPECT_FALSE(resultOf(ledger->complete(backToPrepared)));
    EXPECT_TRUE(resultOf(ledger->complete(created)));
    EXPECT_EQ(resultOf(ledger->receipt("k1")), created);
    EXPECT_EQ(resultOf(ledger->begin("k1", true)), PreviewBegin::existing(created));
    EXPECT_FALSE(resultOf(ledger->complete(created))) << "only a dispatching receipt completes";

    // A prepared receipt may only be cancelled.
    ASSERT_TRUE(resultOf(ledger->prepare("k2", "o2")));
    auto createdTwo = previewReceipt("k2", EffectState::created);
    createdTwo.outcomeID = "o2";
    EXPECT_FALSE(resultOf(ledger->complete(createdTwo)));
    createdTwo.state = EffectState::cancelled;
    EXPECT_TRUE(resultOf(ledger->complete(createdTwo)));
    EXPECT_EQ(resultOf(ledger->begin("k2", true)), PreviewBegin::existing(createdTwo));
    EXPECT_TRUE(ledger->isAvailable());
    EXPECT_TRUE(rig.reports.isEmpty());
}

// The title the app gave a created item (it numbered a taken one) is on disk with its receipt: a
// ledger opened after a restart reads it back.
TEST(FileVoiceCommandPreviewEffectLedgerTest, ACreatedItemsTitleIsReadBackAfterARestart)
{
    PreviewLedgerRig rig;
    auto ledger = rig.make();
    ASSERT_TRUE(resultOf(ledger->prepare("k1", "o1")));
    ASSERT_EQ(resultOf(ledger->begin("k1", false)), PreviewBegin::issued(1));
    auto created = previewReceipt("k1", EffectState::created, 1, "ref-1", VoiceCommandAdapterFactCode::verified);
    created.outcomeID = "o1";
    created.providerTitle = QStringLiteral("Réunion : ordre du jour (2)");
    ASSERT_TRUE(resultOf(ledger->complete(created)));
    ledger.reset();
    EXPECT_EQ(rig.stored().value("k1"), created);
    EXPECT_EQ(resultOf(rig.make()->receipt("k1")), created);
}

// A ledger let go while a transaction is sealing and writing it (as at a quit, when the program
// ends next) waits for that transaction: once it is gone, the file holds what the transaction
// wrote, and no cipher work is left on its thread.
TEST(FileVoiceCommandPreviewEffectLedgerTest, ALedgerLetGoMidTransactionIsGoneOnlyOnceTheTransactionIsWritten)
{
    PreviewLedgerRig rig;
    std::promise<void> release;
    const std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> held = false;
    const QDateTime now = rig.now;
    auto ledger = std::make_unique<PreviewLedger>(rig.path(), rig.keys, [&held, released, now] {
        // The transaction's clock is read on the ledger's thread, before it seals.
        held = true;
        released.wait();
        return now;
    });
    auto preparing = ledger->prepare("k1", "o1");
    ASSERT_TRUE(testing::waitUntil([&] { return held.load(); }, "the transaction holding the ledger's thread"));

    // The transaction goes on once this thread sleeps in letting the ledger go: a ledger that
    // waits for it sleeps there, and one that does not finds its file unwritten.
    const pid_t letter = pid_t(::gettid());
    const auto asleep = [letter] {
        QFile stat(QStringLiteral("/proc/self/task/%1/stat").arg(letter));
        if (!stat.open(QIODevice::ReadOnly))
            return false;
        const QByteArray text = stat.readAll();
        const qsizetype name = text.lastIndexOf(')');
        return name > 0 && text.mid(name + 2, 1) == "S";
    };
    std::atomic<bool> lettingGo = false;
    std::thread releaser([&] {
        while (!(lettingGo.load() && asleep()))
            std::this_thread::yield();
        release.set_value();
    });
    lettingGo = true;
    ledger.reset();
    const bool written = rig.stored().contains("k1");
    // A ledger that did not wait is told so here, once this thread sleeps in the join.
    releaser.join();
    EXPECT_TRUE(written) << "the ledger was gone before its transaction was written";
    const std::optional<VoiceCommandEffectReceipt> prepared = resultOf(std::move(preparing));
    ASSERT_TRUE(prepared);
    EXPECT_EQ(prepared->state, EffectState::prepared);
}

TEST(FileVoiceCommandPreviewEffectLedgerTest, AFailedBeforeWriteEffectIsIssuedAgainOnlyWhenAsked)
{
    PreviewLedgerRig rig;
    auto failed = previewReceipt("k1", EffectState::failedBeforeWrite, 1, "ref-old", VoiceCommandAdapterFactCode::rejected);
    failed.retryAllowed = true;
    rig.writeStore({ { "k1", failed } });
    auto ledger = rig.make();
    EXPECT_EQ(resultOf(ledger->begin("k1", false)), PreviewBegin::existing(failed));
    EXPECT_EQ(resultOf(ledger->begin("k1", true)), PreviewBegin::issued(2));
    const auto retried = resultOf(ledger->receipt("k1"));
    ASSERT_TRUE(retried);
    EXPECT_EQ(*retried, (VoiceCommandEffectReceipt { "k1", failed.outcomeID, EffectState::dispatching, VoiceCommandAdapterFactCode::notIssued,
                            QStringLiteral("ref-old"), "not_issued", 2, false, "2026-12-19T12:00:00Z" }));
}

// An effect goes out only once its begin is on the disk: the begin's journal record is synced
// before the begin answers, and a begin whose sync fails is never issued.
TEST(FileVoiceCommandPreviewEffectLedgerTest, AnEffectIsIssuedOnlyOnceItsBeginIsSyncedToDisk)
{
    for (const bool syncFails : { false, true }) {
        PreviewLedgerRig rig;
        auto ledger = rig.make();
        ASSERT_TRUE(resultOf(ledger->prepare("k1", "o1")));
        testing::RecordedJournalDisk disk;
        disk.syncFails = syncFails;
        if (syncFails) {
            EXPECT_EQ(resultOf(ledger->begin("k1", false)), PreviewBegin::unavailable());
            EXPECT_TRUE(disk.calls.contains(QStringLiteral("sync"))) << disk.calls.join(QStringLiteral("; ")).toStdString();
            continue;
        }
        EXPECT_EQ(resultOf(ledger->begin("k1", false)), PreviewBegin::issued(1));
        ASSERT_GE(disk.calls.size(), 2) << "the begin is appended to the journal";
        EXPECT_TRUE(disk.calls[disk.calls.size() - 2].startsWith(QStringLiteral("write "))) << disk.calls.join(QStringLiteral("; ")).toStdString();
        EXPECT_EQ(disk.calls.last(), QStringLiteral("sync")) << "nothing of the begin is left unsynced when it answers";
        EXPECT_EQ(disk.descriptors.last(), disk.descriptors[disk.descriptors.size() - 2]);
    }
}

TEST(FileVoiceCommandPreviewEffectLedgerTest, AnInterruptedDispatchBecomesUnknownAtTheFirstLoadAndCannotBeReconciled)
{
    PreviewLedgerRig rig;
    rig.writeStore({ { "k1", previewReceipt("k1", EffectState::dispatching, 3, "ref-1") },
        { "k2", previewReceipt("k2", EffectState::outcomeUnknown, 1, "ref-2", VoiceCommandAdapterFactCode::outcomeUnknown) },
        { "k3", previewReceipt("k3", EffectState::dispatching, 1) } });
    auto ledger = rig.make();
    const auto recovered = resultOf(ledger->receipt("k1"));
    ASSERT_TRUE(recovered);
    const VoiceCommandEffectReceipt expected { "k1", "outcome-k1", EffectState::outcomeUnknown, VoiceCommandAdapterFactCode::outcomeUnknown,
        std::nullopt, "recovered_interrupted_dispatch", 3, false, "2026-12-19T12:00:00Z" };
    EXPECT_EQ(*recovered, expected);
    EXPECT_EQ(rig.stored().value("k1"), expected) << "written before the answer";
    auto reconciled = expected;
    reconciled.state = EffectState::created;
    EXPECT_FALSE(resultOf(ledger->reconcile(reconciled)));

    // One that named nothing settles only as created under the object found for it, once.
    auto cutOff = *resultOf(ledger->receipt("k3"));
    ASSERT_FALSE(cutOff.providerObjectReference);
    cutOff.providerObjectReference = QStringLiteral("/vault/Venkal Inbox/k3.md");
    EXPECT_FALSE(resultOf(ledger->reconcile(cutOff))) << "still unknown";
    auto found = cutOff;
    found.state = EffectState::created;
    found.adapterFact = VoiceCommandAdapterFactCode::verified;
    auto blank = found;
    blank.providerObjectReference = QStringLiteral(" ");
    EXPECT_FALSE(resultOf(ledger->reconcile(blank)));
    EXPECT_TRUE(resultOf(ledger->reconcile(found)));
    EXPECT_FALSE(resultOf(ledger->reconcile(found)));
    EXPECT_EQ(resultOf(ledger->receipt("k3")), found);

    // An unknown outcome that named its object settles once, on that object only.
    auto settled = previewReceipt("k2", EffectState::created, 1, "ref-2", VoiceCommandAdapterFactCode::verified);
    auto elsewhere = settled;
    elsewhere.providerObjectReference = "ref-9";
    EXPECT_FALSE(resultOf(ledger->reconcile(elsewhere)));
    auto failedState = settled;
    failedState.state = EffectState::failed;
    EXPECT_FALSE(resultOf(ledger->reconcile(failedState)));
    EXPECT_TRUE(resultOf(ledger->reconcile(settled)));
    EXPECT_FALSE(resultOf(ledger->reconcile(settled)));

    // A later instance finds nothing left to recover: the stamp stays the first one.
    rig.now = rig.now.addSecs(3600);
    auto later = rig.make();
    EXPECT_EQ(resultOf(later->receipt("k1")), expected);
}

// Input the ledger did not write itself: refused whole, never touched, reported once, and
// the key and the file are not asked again.
TEST(FileVoiceCommandPreviewEffectLedgerTest, BadInputIsKeptAsideOnceAndANewLedgerAnswersWhatItHeldAsUnknown)
{
    const QByteArray key(32, 'l');
    const auto sealedText = [&](const QByteArray& plaintext) { return *VoiceCommandPreviewCipherEnvelope::seal(plaintext, key); };
    const QByteArray validStore = PreviewLedger::encodeStore({ { "k1", previewReceipt("k1", EffectState::prepared) } });
    const QByteArray otherSchema = testing::replacedIn(validStore, "\"schemaVersion\":1", "\"schemaVersion\":2");
    const QByteArray unknownState = testing::replacedIn(validStore, "\"prepared\"", "\"launched\"");
    QJsonObject envelopeTwo = QJsonDocument::fromJson(sealedText(validStore)).object();
    envelopeTwo.insert("version", 2);
    const QByteArray misfiled = testing::replacedIn(validStore, "{\"k1\":", "{\"k9\":");
    const QByteArray badFloor = testing::replacedIn(validStore, "\"receipts\"", "\"unknownBefore\":\"soon\",\"receipts\"");
    const struct {
        const char* what;
        QByteArray file;
    } cases[] = {
        { "truncated", sealedText(validStore).left(40) },
        { "schema 2", sealedText(otherSchema) },
        { "unknown state", sealedText(unknownState) },
        { "envelope version 2", QJsonDocument(envelopeTwo).toJson(QJsonDocument::Compact) },
        { "sealed under another key", *VoiceCommandPreviewCipherEnvelope::seal(validStore, QByteArray(32, 'x')) },
        // Whoever can write the file must not be able to plant receipts without the key.
        { "an unsealed store", validStore },
        { "a receipt filed under another key", sealedText(misfiled) },
        { "a floor that is no timestamp", sealedText(badFloor) },
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.what);
        PreviewLedgerRig rig;
        QDir().mkpath(QFileInfo(rig.path()).absolutePath());
        ASSERT_TRUE(test::writeFileWithMode(rig.path(), row.file, 0600));
        auto ledger = rig.make();
        // An effect the damaged file may hold is never issued: unknown, whatever it held.
        const auto earlier = resultOf(ledger->prepare("k1", "o1", {}, "2026-12-19T11:00:00Z"));
        ASSERT_TRUE(earlier);
        EXPECT_EQ(earlier->state, EffectState::outcomeUnknown);
        EXPECT_EQ(earlier->evidenceKind, "recovered_damaged_ledger");
        EXPECT_EQ(resultOf(ledger->begin("k1", true)), PreviewBegin::existing(*earlier));
        EXPECT_EQ(resultOf(ledger->prepare("k3", "o3"))->state, EffectState::outcomeUnknown) << "of unknown age";
        // One confirmed after the damage is written as ever.
        EXPECT_EQ(resultOf(ledger->prepare("k2", "o2", {}, "2026-12-19T12:00:01Z"))->state, EffectState::prepared);
        EXPECT_EQ(resultOf(ledger->begin("k2", false)), PreviewBegin::issued(1));
        EXPECT_TRUE(ledger->isAvailable());
        EXPECT_TRUE(rig.reports.isEmpty()) << rig.reports.join(' ').toStdString();
        ASSERT_EQ(rig.copies(), QStringList { "voice-command-preview-v1-effect-ledger.json.corrupt-20261219T120000Z" });
        EXPECT_EQ(test::readFile(rig.path() + ".corrupt-20261219T120000Z"), row.file);
        ASSERT_EQ(rig.keptAside.size(), 1);
        EXPECT_EQ(rig.keptAside[0].asidePaths, QStringList { rig.path() + ".corrupt-20261219T120000Z" });
        // The floor is stored: the next run answers the same, and keeps nothing aside again.
        auto restarted = rig.make();
        EXPECT_EQ(resultOf(restarted->prepare("k4", "o4", {}, "2026-12-19T11:59:00Z"))->state, EffectState::outcomeUnknown);
        EXPECT_EQ(resultOf(restarted->receipt("k2"))->state, EffectState::outcomeUnknown) << "its dispatch was never completed";
        EXPECT_EQ(rig.copies().size(), 1);
        EXPECT_EQ(rig.keptAside.size(), 1);
    }
    // The plaintext decoder refuses the same inputs.
    EXPECT_TRUE(PreviewLedger::decodeStore(validStore));
    for (const QByteArray& text : { otherSchema, unknownState, misfiled, badFloor, validStore.left(validStore.size() - 1) })
        EXPECT_FALSE(PreviewLedger::decodeStore(text)) << text.constData();
}

// Bytes overwritten in the middle of the journal: the store and its journal are kept aside
// once, the next confirmed command is written, and what the damaged ledger held stays unknown.
TEST(FileVoiceCommandPreviewEffectLedgerTest, ADamagedJournalIsKeptAsideOnceAndTheNextEffectIsIssued)
{
    PreviewLedgerRig rig;
    {
        auto ledger = rig.make();
        ASSERT_TRUE(resultOf(ledger->prepare("k1", "o1", {}, "2026-12-19T11:00:00Z")));
        for (const char* key : { "k2", "k3", "k4" })
            ASSERT_TRUE(resultOf(ledger->prepare(key, QStringLiteral("o-") + key, {}, "2026-12-19T11:00:00Z")));
        ASSERT_EQ(resultOf(ledger->begin("k1", false)), PreviewBegin::issued(1));
    }
    const QByteArray store = test::readFile(rig.path()).value_or(QByteArray());
    QByteArray journal = rig.journal();
    ASSERT_GE(journal.count('\n'), 3);
    const qsizetype middle = journal.indexOf('\n') + 20;
    journal.replace(middle, 40, QByteArray(40, 'x'));
    ASSERT_TRUE(test::writeFileWithMode(rig.journalPath(), journal, 0600));

    auto ledger = rig.make();
    // The dispatched one and those after the damage alike: unknown, never issued again.
    for (const char* key : { "k1", "k4" }) {
        const auto found = resultOf(ledger->prepare(key, QStringLiteral("o-") + key, {}, "2026-12-19T11:00:00Z"));
        ASSERT_TRUE(found) << key;
        EXPECT_EQ(found->state, EffectState::outcomeUnknown) << key;
        EXPECT_EQ(resultOf(ledger->begin(key, true)), PreviewBegin::existing(*found)) << key;
    }
    // A backend's instant with microseconds is read too.
    const auto next = resultOf(ledger->prepare("k9", "o9", {}, "2026-12-19T12:00:05.123456Z"));
    ASSERT_TRUE(next);
    EXPECT_EQ(resultOf(ledger->begin("k9", false)), PreviewBegin::issued(1));
    auto created = *next;
    created.state = EffectState::created;
    created.adapterFact = VoiceCommandAdapterFactCode::verified;
    EXPECT_TRUE(resultOf(ledger->complete(created)));
    EXPECT_TRUE(ledger->isAvailable());
    EXPECT_TRUE(rig.reports.isEmpty()) << rig.reports.join(' ').toStdString();

    const QString stamp = ".corrupt-20261219T120000Z";
    EXPECT_EQ(rig.copies(), (QStringList { QFileInfo(rig.path()).fileName() + stamp, QFileInfo(rig.journalPath()).fileName() + stamp }));
    EXPECT_EQ(test::readFile(rig.path() + stamp), store);
    EXPECT_EQ(test::readFile(rig.journalPath() + stamp), journal);
    ASSERT_EQ(rig.keptAside.size(), 1);
    EXPECT_EQ(rig.keptAside[0].filePath, rig.path());
    EXPECT_EQ(rig.keptAside[0].cause, "the journal is not sealed under this key");

    // A restart finds a sound ledger: the created item stays, nothing is kept aside again.
    auto restarted = rig.make();
    EXPECT_EQ(resultOf(restarted->receipt("k9")), created);
    EXPECT_EQ(resultOf(restarted->prepare("k2", "o-k2", {}, "2026-12-19T11:00:00Z"))->state, EffectState::outcomeUnknown);
    EXPECT_EQ(rig.copies().size(), 2);
    EXPECT_EQ(rig.keptAside.size(), 1);
}

TEST(FileVoiceCommandPreviewEffectLedgerTest, AKeyThatCannotBeHadStopsTheLedgerAndIsReportedOnce)
{
    PreviewLedgerRig rig;
    rig.keys->failing = true;
    auto ledger = rig.make();
    EXPECT_FALSE(resultOf(ledger->prepare("k1", "o1")));
    EXPECT_EQ(resultOf(ledger->begin("k1", false)), PreviewBegin::unavailable());
    EXPECT_FALSE(ledger->isAvailable());
    EXPECT_EQ(rig.keys->calls, 1);
    EXPECT_EQ(rig.reports, QStringList { "the ledger's key cannot be had from the secret store" });
    EXPECT_FALSE(QFileInfo::exists(rig.path()));
}

TEST(FileVoiceCommandPreviewEffectLedgerTest, ALockHeldByAnotherProcessPastTheBoundCostsThatCallOnly)
{
    if (testing::flockTool().isEmpty())
        GTEST_SKIP() << "flock(1) is not installed (util-linux)";
    PreviewLedgerRig rig;
    auto ledger = rig.make(300);
    ASSERT_TRUE(resultOf(ledger->prepare("k1", "o1")));
    const QByteArray before = rig.bytes();
    QProcess holder;
    ASSERT_TRUE(testing::holdLock(holder, ledger->lockFilePath(), QStringLiteral("cat")));
    QElapsedTimer timed;
    timed.start();
    EXPECT_EQ(resultOf(ledger->begin("k1", false)), PreviewBegin::unavailable());
    EXPECT_GE(timed.elapsed(), 300);
    EXPECT_EQ(rig.bytes(), before);
    holder.kill();
    holder.waitForFinished();
    EXPECT_TRUE(ledger->isAvailable());
    EXPECT_EQ(resultOf(ledger->begin("k1", false)), PreviewBegin::issued(1));
    EXPECT_EQ(rig.reports, QStringList { "the lock is held by another process" });
}

// Eight instances on one file (as eight processes would be) begin one prepared effect at once:
// exactly one may write.
TEST(FileVoiceCommandPreviewEffectLedgerTest, EightLedgersBeginningOneKeyIssueItOnce)
{
    PreviewLedgerRig rig;
    ASSERT_TRUE(resultOf(rig.make()->prepare("k1", "o1")));
    std::vector<std::unique_ptr<PreviewLedger>> ledgers;
    std::vector<QCoro::Task<PreviewBegin>> begins;
    for (int i = 0; i < 8; ++i) {
        ledgers.push_back(rig.make());
        begins.push_back(ledgers.back()->begin("k1", true));
    }
    int issued = 0;
    for (auto& begin : begins)
        issued += resultOf(std::move(begin)) == PreviewBegin::issued(1) ? 1 : 0;
    EXPECT_EQ(issued, 1);
    // A later instance's first load takes the write in flight for one a crash interrupted: it
    // stays unresolved, never issued again.
    const EffectState state = rig.stored().value("k1").state;
    EXPECT_TRUE(state == EffectState::dispatching || state == EffectState::outcomeUnknown) << rawValue(state).toStdString();
}

TEST(FileVoiceCommandPreviewEffectLedgerTest, CancellingPreparedEffectsIsOneTransactionThatLeavesIssuedOnesAlone)
{
    PreviewLedgerRig rig;
    rig.writeStore({ { "k2", previewReceipt("k2", EffectState::dispatching) },
        { "k3", previewReceipt("k3", EffectState::prepared, 4) } });
    auto ledger = rig.make();
    // The restart turned k2 into an unknown outcome before the cancellation looked at it.
    const auto cancelled = resultOf(ledger->cancelPrepared(
        { { "k1", "o1" }, { "k2", "outcome-k2" }, { "k3", "outcome-k3" } }, QStringLiteral("cancelled_before_issue")));
    ASSERT_EQ(cancelled.size(), 3);
    EXPECT_EQ(cancelled.value("k1"), (VoiceCommandEffectReceipt { "k1", "o1", EffectState::cancelled, VoiceCommandAdapterFactCode::notIssued,
                                         std::nullopt, "cancelled_before_issue", 1, false, "2026-12-19T12:00:00Z" }));
    EXPECT_EQ(cancelled.value("k2").state, EffectState::outcomeUnknown);
    EXPECT_EQ(cancelled.value("k3").state, EffectState::cancelled);
    EXPECT_EQ(cancelled.value("k3").attempt, 4);
    EXPECT_EQ(rig.stored(), cancelled);
    const QString digest = testing::sha256Hex(rig.bytes());
    EXPECT_EQ(resultOf(ledger->cancelPrepared({ { "k1", "o1" }, { "k3", "outcome-k3" } }, QStringLiteral("cancelled_before_issue"))).size(), 2);
    EXPECT_EQ(testing::sha256Hex(rig.bytes()), digest);
    EXPECT_EQ(resultOf(ledger->receipts({ "k1", "k3", "missing" })).keys(), (QStringList { "k1", "k3" }));
}

// The outcomes of a plan as the coordinator takes them through the ledger (all prepared, then
// each begun, read back and completed): an outcome costs the files the same whatever the store
// already holds, and this instance never reads back what it wrote itself. Another instance reads
// the store whole once, then only what was appended since.
TEST(FileVoiceCommandPreviewEffectLedgerTest, AnOutcomeCostsTheLedgerTheSameWhateverTheStoreHolds)
{
    for (const int outcomes : { 40, 320 }) {
        SCOPED_TRACE(outcomes);
        PreviewLedgerRig rig;
        auto ledger = rig.make();
        QStringList keys;
        for (int i = 0; i < outcomes; ++i)
            keys.append(QStringLiteral("k%1").arg(i));
        for (const QString& key : keys)
            ASSERT_TRUE(resultOf(ledger->prepare(key, "o-" + key)));
        for (const QString& key : keys) {
            ASSERT_EQ(resultOf(ledger->begin(key, false)), PreviewBegin::issued(1));
            ASSERT_TRUE(resultOf(ledger->receipt(key)));
            auto created
                = previewReceipt(key, EffectState::created, 1, "ref-" + key, VoiceCommandAdapterFactCode::verified);
            created.outcomeID = "o-" + key;
            ASSERT_TRUE(resultOf(ledger->complete(created)));
        }
        const PreviewLedger::StoreCounts counts = ledger->storeCounts();
        EXPECT_EQ(counts.wholeReads, 0);
        EXPECT_EQ(counts.bytesRead, 0);
        EXPECT_EQ(counts.records + counts.wholeWrites, 3 * outcomes) << "one write per change";
        EXPECT_LE(counts.wholeWrites, 8);
        EXPECT_LE(counts.bytesWritten, qint64(outcomes) * 8 * 1024)
            << counts.bytesWritten / outcomes << " bytes per outcome";
        ASSERT_EQ(rig.stored().size(), outcomes);
        EXPECT_EQ(rig.stored().value("k7").state, EffectState::created);

        auto other = rig.make();
        EXPECT_EQ(resultOf(other->receipts(keys)).size(), outcomes);
        const PreviewLedger::StoreCounts loaded = other->storeCounts();
        EXPECT_EQ(loaded.wholeReads, 1);
        ASSERT_TRUE(resultOf(ledger->prepare("late", "o-late")));
        EXPECT_EQ(resultOf(other->receipt("late"))->outcomeID, "o-late");
        EXPECT_EQ(other->storeCounts().wholeReads, 1);
        EXPECT_LT(other->storeCounts().bytesRead - loaded.bytesRead, 2048) << "one record read";
    }
}

// A crash can tear the journal's last record, or stop after a new snapshot was written and
// before the journal was cut: what was flushed is all there, and no record is applied again over
// a snapshot that holds it. A whole record that does not open under the key stops the ledger
// like a bad file, and nothing is written.
TEST(FileVoiceCommandPreviewEffectLedgerTest, TheJournalOutlivesATornRecordAndASnapshotWrittenBeforeItWasCut)
{
    PreviewLedgerRig rig;
    {
        auto ledger = rig.make();
        ASSERT_TRUE(resultOf(ledger->prepare("k1", "o1")));
        ASSERT_TRUE(resultOf(ledger->prepare("k2", "o2")));
        ASSERT_EQ(resultOf(ledger->begin("k1", false)), PreviewBegin::issued(1));
    }
    const QByteArray flushed = rig.journal();
    ASSERT_EQ(flushed.count('\n'), 2) << "the first change made the file, each later one a record";
    ASSERT_TRUE(test::writeFileWithMode(rig.journalPath(), flushed + flushed.left(60), 0600));

    auto restarted = rig.make();
    EXPECT_EQ(resultOf(restarted->receipt("k2"))->state, EffectState::prepared);
    EXPECT_EQ(resultOf(restarted->receipt("k1"))->evidenceKind, "recovered_interrupted_dispatch");
    EXPECT_TRUE(restarted->isAvailable());
    EXPECT_EQ(rig.journal().count('\n'), 3);
    EXPECT_TRUE(rig.journal().endsWith('\n')) << "the torn record was cut before the next one";
    EXPECT_EQ(rig.stored().value("k1").state, EffectState::outcomeUnknown);

    PreviewLedger::Receipts sealedAgain = rig.stored();
    sealedAgain["k1"] = previewReceipt("k1", EffectState::created, 1, "ref-1", VoiceCommandAdapterFactCode::verified);
    rig.writeStore(sealedAgain);
    auto third = rig.make();
    EXPECT_EQ(resultOf(third->receipts({ "k1", "k2" })), sealedAgain);
    ASSERT_TRUE(resultOf(third->prepare("k3", "o3")));
    EXPECT_EQ(rig.stored().value("k1"), sealedAgain.value("k1"));
    EXPECT_EQ(rig.stored().size(), 3);

    // A whole record that does not open is damage, not a torn end: kept aside, started again.
    ASSERT_TRUE(
        test::writeFileWithMode(rig.journalPath(), rig.journal() + "{\"version\":1,\"combined\":\"AAAA\"}\n", 0600));
    auto restartedAgain = rig.make();
    EXPECT_EQ(resultOf(restartedAgain->prepare("k4", "o4", {}, "2026-12-19T12:00:01Z"))->state, EffectState::prepared);
    EXPECT_TRUE(restartedAgain->isAvailable());
    EXPECT_EQ(rig.copies().size(), 2);
    EXPECT_EQ(rig.keptAside.size(), 1);
    EXPECT_FALSE(rig.stored().contains("k1"));
}

TEST(FileVoiceCommandPreviewEffectLedgerTest, DefaultLocationsNeverFallBackToTheSharedTemporaryFolder)
{
    for (const QString& path : { PreviewLedger::defaultFilePath(), PreviewLedger::defaultCastFilePath() }) {
        EXPECT_FALSE(path.startsWith(QDir::tempPath() + QLatin1Char('/'))) << path.toStdString();
    }
    EXPECT_TRUE(PreviewLedger::defaultFilePath().endsWith("/Venkal/voice-command-preview-v1-effect-ledger.json"));
    EXPECT_TRUE(PreviewLedger::defaultCastFilePath().endsWith("/Venkal/ContentCast/effects-v1.enc"));
}

// A ledger an earlier version wrote (tests/voice-commands/effects/fixtures), sealed under the
// rig's key: the snapshot it started in place of a damaged file, holding one prepared receipt,
// and a journal of four records that issued and completed it and issued a second, which a crash
// left dispatching. It opens the same, the same transactions seal the same plaintext, and a new
// ledger on it extends it where it stands.
TEST(FileVoiceCommandPreviewEffectLedgerTest, ALedgerAnEarlierVersionWroteOpensTheSameAndTheSameTransactionsSealTheSameText)
{
    const QString fixture = testing::checkoutPath(
        QStringLiteral("tests/voice-commands/effects/fixtures/voice-command-preview-v1-effect-ledger.json"));
    const QByteArray store = test::readFile(fixture).value_or(QByteArray());
    const QByteArray journal = test::readFile(fixture + QStringLiteral(".journal")).value_or(QByteArray());
    ASSERT_EQ(journal.count('\n'), 4);
    const QByteArray key(32, 'l');
    const auto opened = VoiceCommandPreviewCipherEnvelope::open(store, key);
    ASSERT_TRUE(opened);
    EXPECT_EQ(*opened,
        R"({"schemaVersion":1,"unknownBefore":"2026-12-19T12:00:00.250Z","receipts":{"k1":{"effect_key":"k1","outcome_id":"o1",)"
        R"("state":"prepared","adapter_fact":"not_issued","evidence_kind":"not_issued","attempt":1,"retry_allowed":false,)"
        R"("updated_at":"2026-12-19T12:00:00Z"}}})");
    std::optional<QString> floor;
    const auto snapshot = PreviewLedger::decodeStore(*opened, &floor);
    ASSERT_TRUE(snapshot);
    EXPECT_EQ(PreviewLedger::encodeStore(*snapshot, floor), *opened);
    const VoiceCommandEffectReceipt created { "k1", "o1", EffectState::created, VoiceCommandAdapterFactCode::verified,
        QStringLiteral("note-1"), "write_result", 1, false, "2026-12-19T12:00:01.500Z" };
    const VoiceCommandEffectReceipt dispatching { "k2", "o2", EffectState::dispatching, VoiceCommandAdapterFactCode::notIssued,
        std::nullopt, "not_issued", 1, false, "2026-12-19T12:00:00Z" };
    EXPECT_EQ(PreviewLedger::openStore(store, journal, key), (PreviewLedger::Receipts { { "k1", created }, { "k2", dispatching } }));

    // The plaintext of each record as it follows its base, and that base the digest of its store.
    const auto records = [&key](const QByteArray& snapshotFile, const QByteArray& lines) {
        QList<QByteArray> texts;
        for (const QByteArray& line : lines.split('\n')) {
            if (line.isEmpty())
                continue;
            const QByteArray text = VoiceCommandPreviewCipherEnvelope::open(line, key).value_or(QByteArray());
            const QByteArray base = "{\"base\":\"" + testing::sha256Hex(snapshotFile).toLatin1() + "\",";
            EXPECT_TRUE(text.startsWith(base)) << text.constData();
            texts.append(text.mid(base.size()));
        }
        return texts;
    };
    {
        PreviewLedgerRig rig;
        QDir().mkpath(QFileInfo(rig.path()).absolutePath());
        ASSERT_TRUE(test::writeFileWithMode(rig.path(), "not a ledger", 0600));
        auto ledger = rig.make();
        ASSERT_TRUE(resultOf(ledger->prepare("k1", "o1", {}, "2026-12-19T12:00:05Z")));
        ASSERT_EQ(resultOf(ledger->begin("k1", false)), PreviewBegin::issued(1));
        ASSERT_TRUE(resultOf(ledger->complete(created)));
        ASSERT_TRUE(resultOf(ledger->prepare("k2", "o2", {}, "2026-12-19T12:00:05Z")));
        ASSERT_EQ(resultOf(ledger->begin("k2", false)), PreviewBegin::issued(1));
        const QByteArray written = test::readFile(rig.path()).value_or(QByteArray());
        EXPECT_EQ(VoiceCommandPreviewCipherEnvelope::open(written, key), opened);
        EXPECT_EQ(records(written, rig.journal()), records(store, journal));
    }

    PreviewLedgerRig rig;
    rig.now = QDateTime(QDate(2027, 1, 20), QTime(12, 0), QTimeZone::utc());
    QDir().mkpath(QFileInfo(rig.path()).absolutePath());
    ASSERT_TRUE(test::writeFileWithMode(rig.path(), store, 0600));
    ASSERT_TRUE(test::writeFileWithMode(rig.journalPath(), journal, 0600));
    auto ledger = rig.make();
    // The first load of a file turns what a crash left dispatching into unknown.
    const auto recovered = resultOf(ledger->receipt("k2"));
    ASSERT_TRUE(recovered);
    EXPECT_EQ(recovered->state, EffectState::outcomeUnknown);
    EXPECT_EQ(recovered->evidenceKind, "recovered_interrupted_dispatch");
    EXPECT_EQ(resultOf(ledger->receipt("k1")), created);
    // Confirmed before the damaged file it replaced was kept aside: unknown, never issued.
    const auto earlier = resultOf(ledger->prepare("k3", "o3", {}, "2026-12-19T12:00:00Z"));
    ASSERT_TRUE(earlier);
    EXPECT_EQ(earlier->evidenceKind, "recovered_damaged_ledger");
    EXPECT_EQ(test::readFile(rig.path()), store);
    EXPECT_TRUE(rig.journal().startsWith(journal));
    EXPECT_EQ(rig.journal().count('\n'), 6);
    EXPECT_TRUE(rig.copies().isEmpty());
    EXPECT_TRUE(rig.reports.isEmpty());
}

} // namespace
} // namespace venkal
