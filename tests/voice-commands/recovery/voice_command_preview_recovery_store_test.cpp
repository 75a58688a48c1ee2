#include "voice-commands/recovery/voice_command_preview_recovery_store.h"

#include "tests/support/files/damaged_file.h"
#include "tests/support/runner/test_wait.h"
#include "tests/voice-commands/models/voice_command_plan_fixture.h"
#include "tests/voice-commands/preview/voice_command_preview_plan_builder.h"
#include "voice-commands/recovery/voice_command_preview_cipher_envelope.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <atomic>

namespace venkal {
namespace {

using namespace voice_command_test;
using testing::resultOf;
using RecoveryStore = FileVoiceCommandPreviewRecoveryStore;
using StoreError = VoiceCommandPreviewRecoveryStoreError;

// A fixed key, counted; it can be made to fail.
class CountingKeyProvider final : public VoiceCommandPreviewRecoveryKeyProviding {
public:
    QCoro::Task<KeyResult> loadOrCreateKey() override
    {
        ++calls;
        if (failure)
            co_return Unexpected { *failure };
        // A copy: QCoro's promise moves from an lvalue of another type than the result.
        co_return QByteArray(key);
    }

    QByteArray key = QByteArray(32, 'k');
    std::optional<VoiceCommandPreviewRecoveryError> failure;
    std::atomic<int> calls = 0;
};

const QDateTime start = QDateTime(QDate(2026, 3, 14), QTime(9, 0), QTimeZone::utc());

VoiceCommandPreviewRecoveryScope scopeAt(qint64 secondsAfterStart, const QString& account = "account-a", const QString& environment = "live")
{
    return { account, environment, start.addSecs(secondsAfterStart) };
}

class VoiceCommandPreviewRecoveryStoreTest : public ::testing::Test {
protected:
    QTemporaryDir folder;
    std::shared_ptr<CountingKeyProvider> keys = std::make_shared<CountingKeyProvider>();
    RecoveryStore store { folder.filePath("VoiceCommandPreview/preview-v1.enc"), keys };

    RecoveryStore::Outcome<Done> savePreview(const QString& account = "account-a", const QString& environment = "live", QDateTime createdAt = start)
    {
        return resultOf(store.savePreviewSnapshot(fixturePlan(), account, environment, std::nullopt, createdAt, std::nullopt,
            { setFieldMutation("o1", "notes", textValue("x")) }, QSet<QString> { "o9" }));
    }

    VoiceCommandPreviewDraftSnapshot draft(const QString& note)
    {
        return { fixturePlan(), { setFieldMutation("o1", "notes", textValue(note)) }, "account-a", "live", std::nullopt, std::nullopt, start,
            std::nullopt, std::nullopt, std::nullopt };
    }

    std::optional<VoiceCommandRecoveredPreview> loaded(const VoiceCommandPreviewRecoveryScope& scope = scopeAt(60))
    {
        auto result = resultOf(store.load(scope));
        EXPECT_TRUE(result);
        return result ? *result : std::nullopt;
    }

    QString pendingNote(const std::optional<VoiceCommandRecoveredPreview>& preview)
    {
        if (!preview)
            return "none";
        const auto& context = std::get<VoiceCommandRecoveredPreview::Preview>(preview->state).context;
        if (context.pendingMutations.isEmpty())
            return "no edits";
        return std::get<VoiceCommandFieldValue::Text>(context.pendingMutations.first().value->value).value;
    }

    bool exists() const { return QFileInfo::exists(store.snapshotPath()); }
};

TEST_F(VoiceCommandPreviewRecoveryStoreTest, APreviewComesBackSealedWithItsContext)
{
    ASSERT_TRUE(savePreview());
    const QByteArray file = [&] {
        QFile f(store.snapshotPath());
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    }();
    EXPECT_FALSE(file.contains("run-1"));
    EXPECT_TRUE(VoiceCommandPreviewCipherEnvelope::open(file, keys->key));
    EXPECT_EQ(QFileInfo(store.snapshotPath()).permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions {});

    const auto preview = loaded();
    ASSERT_TRUE(preview);
    const auto& state = std::get<VoiceCommandRecoveredPreview::Preview>(preview->state);
    EXPECT_EQ(state.plan, fixturePlan());
    EXPECT_EQ(state.createdAt, start);
    EXPECT_EQ(state.context.environment, "live");
    EXPECT_EQ(state.context.automaticallyExcludedOutcomeIDs, QSet<QString> { "o9" });
    EXPECT_FALSE(state.context.scopeMutations);
    EXPECT_EQ(pendingNote(preview), "x");
    EXPECT_TRUE(exists());
}

TEST_F(VoiceCommandPreviewRecoveryStoreTest, LoadDeletesWhatIsExpiredFutureForeignOrUnreadable)
{
    const struct {
        const char* what;
        VoiceCommandPreviewRecoveryScope scope;
        bool kept;
    } cases[] = {
        { "just written", scopeAt(0), true },
        { "exactly a day", scopeAt(86400), true },
        { "a day and a second", scopeAt(86401), false },
        { "a second in the future", scopeAt(-1), false },
        { "another account", scopeAt(10, "account-b"), false },
        { "another environment", scopeAt(10, "account-a", "test"), false },
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(savePreview()) << c.what;
        const quint64 before = store.currentStorageGeneration();
        EXPECT_EQ(loaded(c.scope).has_value(), c.kept) << c.what;
        EXPECT_EQ(exists(), c.kept) << c.what;
        EXPECT_EQ(store.currentStorageGeneration() == before, c.kept) << c.what;
        store.deleteCurrent();
    }
    // A file sealed under another key, and a file that is no envelope.
    ASSERT_TRUE(savePreview());
    keys->key = QByteArray(32, 'z');
    EXPECT_FALSE(loaded());
    EXPECT_FALSE(exists());
    QDir().mkpath(QFileInfo(store.snapshotPath()).absolutePath());
    QFile junk(store.snapshotPath());
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not an envelope");
    junk.close();
    EXPECT_FALSE(loaded());
    EXPECT_FALSE(exists());
    EXPECT_FALSE(loaded());
}

TEST_F(VoiceCommandPreviewRecoveryStoreTest, AKeyFailureKeepsTheFileAndReachesTheCaller)
{
    ASSERT_TRUE(savePreview());
    keys->failure = VoiceCommandPreviewRecoveryError::keychain(-25293);
    const auto result = resultOf(store.load(scopeAt(1)));
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), StoreError::of(VoiceCommandPreviewRecoveryError::keychain(-25293)));
    EXPECT_TRUE(exists());
    const auto save = savePreview();
    ASSERT_FALSE(save);
    EXPECT_EQ(save.error().kind, StoreError::Kind::recovery);
    keys->failure.reset();
    EXPECT_TRUE(loaded(scopeAt(1)));
}

TEST_F(VoiceCommandPreviewRecoveryStoreTest, RecordsThatBreakAnInvariantAreNeverWritten)
{
    ASSERT_TRUE(savePreview());
    RecoveryStore::PlainEnvelope both;
    both.createdAt = start;
    both.accountScopeDigest = RecoveryStore::PlainEnvelope::scopeDigest("account-a");
    both.environment = "live";
    both.previewPlan = fixturePlan();
    both.confirmedPlan = VoiceCommandConfirmedPlan {};
    const auto refused = resultOf(store.save(both, std::nullopt));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), StoreError::of(VoiceCommandPreviewRecoveryError::invalidCiphertext()));

    // A submission whose mutations are not the pending ones: the reader would delete it and
    // lose the confirmation on its way, so the writer refuses it too.
    VoiceCommandConfirmPreviewRequest request { fixturePlan(), fixturePlan().version, "confirm-1", { setFieldMutation("o1", "notes", textValue("a")) } };
    const auto mismatched = resultOf(store.saveSubmissionSnapshot(request, {}, std::nullopt, "account-a", "live", std::nullopt, std::nullopt, start, std::nullopt));
    ASSERT_FALSE(mismatched);
    EXPECT_EQ(mismatched.error(), StoreError::of(VoiceCommandPreviewRecoveryError::invalidCiphertext()));
    EXPECT_EQ(pendingNote(loaded()), "x");
}

TEST_F(VoiceCommandPreviewRecoveryStoreTest, AnOvertakenDraftNeverLands)
{
    // g is overtaken by g + 1 while g's write waits on the worker; g + 1 lands.
    const quint64 g = store.reserveStorageGeneration();
    store.setBeforeWriteHookForTesting([&, reserved = std::make_shared<std::atomic<bool>>(false)] {
        if (!reserved->exchange(true))
            store.reserveStorageGeneration();
    });
    auto first = store.savePreviewAsync(draft("g"), g);
    const auto firstResult = resultOf(first);
    ASSERT_FALSE(firstResult);
    EXPECT_EQ(firstResult.error(), StoreError::cancellation());
    EXPECT_FALSE(exists());
    store.setBeforeWriteHookForTesting({});
    ASSERT_TRUE(resultOf(store.savePreviewAsync(draft("g+1"), store.currentStorageGeneration())));
    EXPECT_EQ(pendingNote(loaded()), "g+1");

    // g finishes first, then g + 1 is written over it.
    const quint64 next = store.reserveStorageGeneration();
    ASSERT_TRUE(resultOf(store.savePreviewAsync(draft("h"), next)));
    ASSERT_TRUE(resultOf(store.savePreviewAsync(draft("h+1"), store.reserveStorageGeneration())));
    EXPECT_EQ(pendingNote(loaded()), "h+1");

    // A draft reserved before a deletion is cancelled before it needs the key.
    const quint64 beforeDelete = store.reserveStorageGeneration();
    store.deleteCurrent();
    const int keyCalls = keys->calls;
    const auto afterDelete = resultOf(store.savePreviewAsync(draft("late"), beforeDelete));
    ASSERT_FALSE(afterDelete);
    EXPECT_EQ(afterDelete.error(), StoreError::cancellation());
    EXPECT_EQ(keys->calls, keyCalls);
    EXPECT_FALSE(exists());
}

TEST_F(VoiceCommandPreviewRecoveryStoreTest, ADeletionDuringTheWriteCancelsIt)
{
    ASSERT_TRUE(savePreview());
    store.setBeforeWriteHookForTesting([&] { store.deleteCurrent(); });
    const auto result = resultOf(store.savePreviewAsync(draft("d"), store.reserveStorageGeneration()));
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), StoreError::cancellation());
    EXPECT_FALSE(exists());
}

TEST_F(VoiceCommandPreviewRecoveryStoreTest, OneConfirmationsWritesShareAGenerationAndLandInOrder)
{
    const quint64 generation = store.reserveStorageGeneration();
    const auto edit = setFieldMutation("o1", "notes", textValue("s"));
    VoiceCommandConfirmPreviewRequest request { fixturePlan(), fixturePlan().version, "confirm-1", { edit } };
    auto submission = store.saveSubmissionSnapshot(request, { edit }, QList<VoiceCommandPreviewMutation> { edit }, "account-a", "live",
        std::nullopt, std::nullopt, start, generation);
    auto confirmed = store.saveConfirmedSnapshot({ fixtureConfirmedPlan(), {}, {}, fixturePlan().sourceInputs, {} }, "account-a", "live", std::nullopt,
        std::nullopt, start, generation);
    EXPECT_TRUE(resultOf(submission));
    EXPECT_TRUE(resultOf(confirmed));
    EXPECT_EQ(store.currentStorageGeneration(), generation);
    const auto preview = loaded();
    ASSERT_TRUE(preview);
    const auto* state = std::get_if<VoiceCommandRecoveredPreview::Confirmed>(&preview->state);
    ASSERT_TRUE(state);
    EXPECT_EQ(state->plan, fixtureConfirmedPlan());
    EXPECT_EQ(state->context.sourceInputs, fixturePlan().sourceInputs);
}

TEST_F(VoiceCommandPreviewRecoveryStoreTest, ParkingListingAndResuming)
{
    // Nothing to park: only the counter moves.
    const quint64 before = store.currentStorageGeneration();
    ASSERT_TRUE(resultOf(store.suspendCurrent(scopeAt(1))));
    EXPECT_EQ(store.currentStorageGeneration(), before + 1);
    EXPECT_FALSE(QFileInfo::exists(store.pendingFolder()));

    ASSERT_TRUE(savePreview("account-a", "live", start));
    ASSERT_TRUE(resultOf(store.suspendCurrent(scopeAt(1))));
    ASSERT_TRUE(savePreview("account-a", "live", start.addSecs(5)));
    ASSERT_TRUE(resultOf(store.suspendCurrent(scopeAt(10))));
    EXPECT_FALSE(exists());
    auto entries = resultOf(store.pendingEntries(scopeAt(10)));
    ASSERT_TRUE(entries);
    ASSERT_EQ(entries->size(), 2);
    EXPECT_EQ(entries->at(0).createdAt, start.addSecs(5));
    EXPECT_EQ(entries->at(1).createdAt, start);

    // Resuming while a current snapshot exists is refused and moves nothing.
    ASSERT_TRUE(savePreview());
    const auto refused = resultOf(store.activatePending(entries->at(0).id, scopeAt(10)));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), StoreError::of(VoiceCommandPreviewRecoveryError::invalidCiphertext()));
    EXPECT_EQ(resultOf(store.pendingEntries(scopeAt(10)))->size(), 2);
    store.deleteCurrent();

    ASSERT_TRUE(resultOf(store.activatePending(entries->at(1).id, scopeAt(10))));
    EXPECT_EQ(loaded(scopeAt(10))->createdAt, start);
    EXPECT_EQ(resultOf(store.pendingEntries(scopeAt(10)))->size(), 1);
    store.deleteCurrent();
    const auto unknown = resultOf(store.activatePending(QUuid::createUuid(), scopeAt(10)));
    ASSERT_FALSE(unknown);
    EXPECT_EQ(unknown.error(), StoreError::of(VoiceCommandPreviewRecoveryError::invalidCiphertext()));

    // An expired current snapshot is deleted, not parked.
    ASSERT_TRUE(savePreview());
    ASSERT_TRUE(resultOf(store.suspendCurrent(scopeAt(90000))));
    EXPECT_FALSE(exists());
    store.deletePending();
    EXPECT_FALSE(QFileInfo::exists(store.pendingFolder()));
    store.deletePending();
}

// A parked confirmed plan tells its items and their apps (its writes may have begun before it
// was parked); a parked preview confirms nothing.
TEST_F(VoiceCommandPreviewRecoveryStoreTest, AParkedConfirmedPlanListsItsItemsAndTheirApps)
{
    ASSERT_TRUE(savePreview("account-a", "live", start));
    ASSERT_TRUE(resultOf(store.suspendCurrent(scopeAt(1))));
    ASSERT_TRUE(resultOf(store.saveConfirmedSnapshot({ fixtureConfirmedPlan(), {}, {}, fixturePlan().sourceInputs, {} }, "account-a",
        "live", std::nullopt, std::nullopt, start.addSecs(5), std::nullopt)));
    ASSERT_TRUE(resultOf(store.suspendCurrent(scopeAt(10))));
    const auto entries = resultOf(store.pendingEntries(scopeAt(10)));
    ASSERT_TRUE(entries);
    ASSERT_EQ(entries->size(), 2);
    EXPECT_EQ(entries->at(0).waiting,
        (QList<VoiceCommandWaitingItem> { { QStringLiteral("Pay rent"), VoiceWorkflowConnectorKind::appleReminders } }));
    EXPECT_TRUE(entries->at(1).waiting.isEmpty());
}

QStringList asideCopies(const QString& folder)
{
    return QDir(folder).entryList({ "*.corrupt-*" }, QDir::Files);
}

// A damaged snapshot, parked or current, is the user's work all the same: its bytes are kept
// beside it once before it goes, and the owner is handed the copy once. One of another account
// is deleted as before, and nothing is kept of it.
TEST_F(VoiceCommandPreviewRecoveryStoreTest, ADamagedSnapshotIsKeptAsideOnceAndHandedOnceWhileAForeignOneIsOnlyDeleted)
{
    ASSERT_TRUE(savePreview());
    ASSERT_TRUE(resultOf(store.suspendCurrent(scopeAt(1))));
    const auto parked = resultOf(store.pendingEntries(scopeAt(2)));
    ASSERT_TRUE(parked && parked->size() == 1);
    const QString parkedPath = store.pendingFolder() + "/" + parked->first().id.toString(QUuid::WithoutBraces).toUpper() + ".enc";
    const QByteArray damaged = testing::overwriteInMiddle(parkedPath);
    ASSERT_FALSE(damaged.isEmpty());

    const auto listed = resultOf(store.activatePending(parked->first().id, scopeAt(3)));
    EXPECT_FALSE(listed) << "a damaged cast is not resumed";
    EXPECT_FALSE(QFileInfo::exists(parkedPath)) << "never listed again";
    const QStringList copies = asideCopies(store.pendingFolder());
    ASSERT_EQ(copies.size(), 1);
    QFile copy(store.pendingFolder() + "/" + copies.first());
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), damaged) << "its bytes as they were";
    EXPECT_EQ(store.takeKeptAside(), QStringList { copy.fileName() });
    EXPECT_TRUE(store.takeKeptAside().isEmpty()) << "handed once";
    ASSERT_TRUE(resultOf(store.pendingEntries(scopeAt(4))));
    EXPECT_EQ(asideCopies(store.pendingFolder()).size(), 1) << "kept once";

    // The current snapshot likewise, beside itself.
    ASSERT_TRUE(savePreview());
    ASSERT_FALSE(testing::overwriteInMiddle(store.snapshotPath()).isEmpty());
    EXPECT_FALSE(loaded());
    EXPECT_FALSE(exists());
    const QString snapshotFolder = QFileInfo(store.snapshotPath()).absolutePath();
    ASSERT_EQ(asideCopies(snapshotFolder).size(), 1);
    EXPECT_EQ(store.takeKeptAside().size(), 1);

    // Another account's parked snapshot is only deleted.
    ASSERT_TRUE(savePreview("account-b"));
    ASSERT_TRUE(resultOf(store.suspendCurrent(scopeAt(1, "account-b"))));
    const auto mine = resultOf(store.pendingEntries(scopeAt(2)));
    ASSERT_TRUE(mine);
    EXPECT_TRUE(mine->isEmpty());
    EXPECT_TRUE(QDir(store.pendingFolder()).entryList({ "*.enc" }, QDir::Files).isEmpty());
    EXPECT_EQ(asideCopies(store.pendingFolder()).size(), 1);
    EXPECT_TRUE(store.takeKeptAside().isEmpty());
}

TEST_F(VoiceCommandPreviewRecoveryStoreTest, ListingLeavesForeignEntriesAloneAndReadsTheKeyOnce)
{
    for (int index = 0; index < 20; ++index) {
        ASSERT_TRUE(savePreview("account-a", "live", start));
        ASSERT_TRUE(resultOf(store.suspendCurrent(scopeAt(1))));
    }
    ASSERT_TRUE(savePreview("account-a", "test", start));
    ASSERT_TRUE(resultOf(store.suspendCurrent(scopeAt(1, "account-a", "test"))));
    const QDir pending(store.pendingFolder());
    const QString foreignExtension = pending.filePath("notes.txt");
    const QString foreignName = pending.filePath("not-a-uuid.enc");
    const QString lowerCase = pending.filePath(QUuid::createUuid().toString(QUuid::WithoutBraces).toLower() + ".enc");
    const QString link = pending.filePath(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + ".enc");
    for (const QString& path : { foreignExtension, foreignName, lowerCase }) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
    }
    ASSERT_TRUE(QFile::link(pending.entryInfoList({ "*.enc" }, QDir::Files).first().absoluteFilePath(), link));

    const int keyCalls = keys->calls;
    const auto entries = resultOf(store.pendingEntries(scopeAt(2)));
    ASSERT_TRUE(entries);
    EXPECT_EQ(keys->calls, keyCalls + 1);
    // The other environment's snapshot is deleted; equal starts sort by the id's text.
    ASSERT_EQ(entries->size(), 20);
    for (qsizetype index = 1; index < entries->size(); ++index)
        EXPECT_LT(entries->at(index - 1).id.toString().toUpper(), entries->at(index).id.toString().toUpper());
    for (const QString& path : { foreignExtension, foreignName, lowerCase, link })
        EXPECT_TRUE(QFileInfo(path).exists() || QFileInfo(path).isSymLink()) << path.toStdString();
    EXPECT_EQ(pending.entryList(QDir::Files | QDir::System).size(), 20 + 4);
}

// The start reads each parked snapshot by id to see whether its run is settled; that read must
// not do what the listing does to one unusable for its scope (delete it, keep damaged bytes
// aside), and the drop of a settled one must take that one alone.
TEST_F(VoiceCommandPreviewRecoveryStoreTest, AParkedSnapshotReadByIdChangesNothingAndOneDeletedByIdGoesAlone)
{
    const auto parkOne = [&](const QString& account) {
        const QStringList before = QDir(store.pendingFolder()).entryList({ "*.enc" }, QDir::Files);
        EXPECT_TRUE(savePreview(account));
        EXPECT_TRUE(resultOf(store.suspendCurrent(scopeAt(1, account))));
        for (const QString& name : QDir(store.pendingFolder()).entryList({ "*.enc" }, QDir::Files)) {
            if (!before.contains(name))
                return QUuid::fromString(name.chopped(4));
        }
        ADD_FAILURE() << "nothing was parked";
        return QUuid();
    };
    const QUuid mine = parkOne("account-a");
    const QUuid damaged = parkOne("account-a");
    const QUuid foreign = parkOne("account-b");
    const auto pathOf = [&](const QUuid& id) { return store.pendingFolder() + "/" + id.toString(QUuid::WithoutBraces).toUpper() + ".enc"; };
    ASSERT_FALSE(testing::overwriteInMiddle(pathOf(damaged)).isEmpty());
    const QUuid linked = QUuid::createUuid();
    ASSERT_TRUE(QFile::link(pathOf(mine), pathOf(linked)));

    const auto read = resultOf(store.loadPending(mine, scopeAt(2)));
    ASSERT_TRUE(read);
    EXPECT_EQ(pendingNote(*read), "x") << "the parked snapshot with its context";

    const struct {
        const char* what;
        QUuid id;
        VoiceCommandPreviewRecoveryScope scope;
    } unusable[] = {
        { "another account's", foreign, scopeAt(2) },
        { "expired", mine, scopeAt(90000) },
        { "damaged", damaged, scopeAt(2) },
        { "a link", linked, scopeAt(2) },
        { "unknown", QUuid::createUuid(), scopeAt(2) },
    };
    for (const auto& test : unusable) {
        SCOPED_TRACE(test.what);
        const auto none = resultOf(store.loadPending(test.id, test.scope));
        ASSERT_TRUE(none);
        EXPECT_FALSE(none->has_value());
    }
    for (const QUuid& id : { mine, damaged, foreign })
        EXPECT_TRUE(QFileInfo::exists(pathOf(id))) << "changed by a read";
    EXPECT_TRUE(QFileInfo(pathOf(linked)).isSymLink());
    EXPECT_TRUE(asideCopies(store.pendingFolder()).isEmpty());
    EXPECT_TRUE(store.takeKeptAside().isEmpty());

    store.deletePending(mine);
    EXPECT_FALSE(QFileInfo::exists(pathOf(mine)));
    for (const QUuid& id : { damaged, foreign })
        EXPECT_TRUE(QFileInfo::exists(pathOf(id))) << "taken with the one deleted";
    store.deletePending(mine);
    EXPECT_TRUE(QFileInfo::exists(pathOf(damaged)));
}

} // namespace
} // namespace venkal
