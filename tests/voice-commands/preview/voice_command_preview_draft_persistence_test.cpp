#include "voice-commands/preview/voice_command_preview_store.h"

#include "tests/support/runner/test_wait.h"
#include "tests/voice-commands/preview/voice_command_preview_plan_builder.h"

#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace venkal {
namespace {

using namespace voice_command_test;
using PreviewStore = VoiceCommandPreviewStore;
using DraftFailure = PreviewStore::DraftPersistenceFailure;
using testing::resultOf;

class SwitchableKeys final : public VoiceCommandPreviewRecoveryKeyProviding {
public:
    QCoro::Task<KeyResult> loadOrCreateKey() override
    {
        if (failing)
            co_return Unexpected { VoiceCommandPreviewRecoveryError::keychain(-25293) };
        co_return QByteArray(32, 'd');
    }
    bool failing = false;
};

class VoiceCommandPreviewDraftPersistenceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        store.load(planOf({ readyOutcome("o1"), readyOutcome("o2") }), "account-a", "live", std::nullopt, std::nullopt,
            QDateTime(QDate(2026, 3, 14), QTime(9, 0), QTimeZone::utc()));
        // The session's first save has landed before each test begins.
        ASSERT_TRUE(testing::waitUntil([&] { return draftOnDisk().has_value(); }));
    }

    void TearDown() override
    {
        draftOnDisk();
        QCoreApplication::processEvents();
    }

    std::optional<VoiceCommandRecoveredPreview> draftOnDisk()
    {
        auto result = resultOf(recovery->load({ "account-a", "live", QDateTime(QDate(2026, 3, 14), QTime(9, 1), QTimeZone::utc()) }));
        return result ? *result : std::nullopt;
    }

    PreviewStore::DraftPersistenceResult persistNow()
    {
        auto work = store.prepareDraftPersistence();
        EXPECT_TRUE(work);
        return resultOf(store.persistDraft(std::move(work).value()));
    }

    QTemporaryDir folder;
    std::shared_ptr<SwitchableKeys> keys = std::make_shared<SwitchableKeys>();
    std::shared_ptr<FileVoiceCommandPreviewRecoveryStore> recovery
        = std::make_shared<FileVoiceCommandPreviewRecoveryStore>(folder.filePath("preview-v1.enc"), keys);
    PreviewStore store { recovery };
};

TEST_F(VoiceCommandPreviewDraftPersistenceTest, AnOlderWorkIsCancelledAndOnlyTheNewestClearsTheFailure)
{
    store.setHasDraftPersistenceFailure(true);
    store.setError(VoiceCommandPreviewUIError::draftPersistenceFailed);
    auto first = store.prepareDraftPersistence();
    ASSERT_TRUE(first);
    auto firstSave = store.persistDraft(std::move(first).value());
    auto second = store.prepareDraftPersistence();
    ASSERT_TRUE(second);
    auto secondSave = store.persistDraft(std::move(second).value());

    const auto firstResult = resultOf(firstSave);
    ASSERT_FALSE(firstResult);
    EXPECT_EQ(firstResult.error().kind, DraftFailure::Kind::cancelled);
    EXPECT_TRUE(resultOf(secondSave));
    EXPECT_FALSE(store.hasDraftPersistenceFailure());
    EXPECT_FALSE(store.error());
    EXPECT_TRUE(draftOnDisk());
}

TEST_F(VoiceCommandPreviewDraftPersistenceTest, AFailedNewestSaveIsFlaggedUntilARetrySucceeds)
{
    keys->failing = true;
    const auto failed = persistNow();
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().kind, DraftFailure::Kind::storage);
    EXPECT_EQ(failed.error().storageError, VoiceCommandPreviewRecoveryStoreError::of(VoiceCommandPreviewRecoveryError::keychain(-25293)));
    EXPECT_TRUE(store.hasDraftPersistenceFailure());
    EXPECT_EQ(store.error(), VoiceCommandPreviewUIError::draftPersistenceFailed);
    EXPECT_EQ(store.recordKeyringStatus(), -25293) << "the locked keyring that kept the edit from being saved";
    EXPECT_TRUE(store.canEdit());
    EXPECT_TRUE(store.canRetryDraftPersistence());

    keys->failing = false;
    auto retry = store.retryDraftPersistence();
    EXPECT_TRUE(store.isRetryingDraftPersistence());
    EXPECT_TRUE(resultOf(retry));
    EXPECT_FALSE(store.isRetryingDraftPersistence());
    EXPECT_FALSE(store.hasDraftPersistenceFailure());
    EXPECT_FALSE(store.error());
    EXPECT_FALSE(store.recordKeyringStatus());
}

TEST_F(VoiceCommandPreviewDraftPersistenceTest, ASaveThatEndsAfterTheSessionChangesNothing)
{
    // The write waits on the storage worker while the session ends.
    auto work = store.prepareDraftPersistence();
    ASSERT_TRUE(work);
    auto saving = store.persistDraft(std::move(work).value());
    store.cancel();
    const auto result = resultOf(saving);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind, DraftFailure::Kind::cancelled);
    EXPECT_FALSE(store.hasDraftPersistenceFailure());
    EXPECT_FALSE(store.error());
    EXPECT_FALSE(draftOnDisk());
}

TEST_F(VoiceCommandPreviewDraftPersistenceTest, RetriesAreRefusedUnlessAFailureWaits)
{
    const auto refused = [&] {
        const auto result = resultOf(store.retryDraftPersistence());
        return !result && result.error().kind == DraftFailure::Kind::session && result.error().sessionError == VoiceCommandPreviewUIError::mutationFailed;
    };
    EXPECT_TRUE(refused());
    store.setHasDraftPersistenceFailure(true);
    store.setIsRequalifying(true);
    EXPECT_TRUE(refused());
    store.setIsRequalifying(false);
    store.setIsRetryingDraftPersistence(true);
    EXPECT_TRUE(refused());
}

TEST_F(VoiceCommandPreviewDraftPersistenceTest, AReceivedRequalificationEndsOnceItsPlanIsTheStoredBase)
{
    VoiceCommandPreviewRequalification requalification { *store.serverPlan(), "requalify-1", {}, {}, std::nullopt };
    store.setRequalification(requalification);
    auto carried = store.prepareDraftPersistence();
    ASSERT_TRUE(carried);
    EXPECT_EQ(carried->snapshot.requalification, requalification);
    ASSERT_TRUE(resultOf(store.persistDraft(std::move(carried).value())));
    EXPECT_TRUE(store.requalification());

    // Received, but another plan than the draft's base: it stays.
    VoiceCommandPreviewPlan other = *store.serverPlan();
    other.version += 1;
    store.setReceivedRequalification(other);
    ASSERT_TRUE(persistNow());
    EXPECT_TRUE(store.requalification());

    store.setReceivedRequalification(*store.serverPlan());
    auto finishing = store.prepareDraftPersistence();
    ASSERT_TRUE(finishing);
    EXPECT_FALSE(finishing->snapshot.requalification);
    ASSERT_TRUE(resultOf(store.persistDraft(std::move(finishing).value())));
    EXPECT_FALSE(store.requalification());
    EXPECT_FALSE(store.receivedRequalification());
}

TEST_F(VoiceCommandPreviewDraftPersistenceTest, SuspensionSavesOnlyAnEditableSession)
{
    store.setIsConfirming(true);
    const auto refused = resultOf(store.prepareForSuspension());
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().sessionError, VoiceCommandPreviewUIError::recoveryFailed);
    store.setIsConfirming(false);

    const QUuid revision = store.draftPersistenceRevision();
    store.setSubmission(VoiceCommandConfirmPreviewRequest { *store.serverPlan(), 1, "c", {} });
    EXPECT_TRUE(resultOf(store.prepareForSuspension()));
    EXPECT_EQ(store.draftPersistenceRevision(), revision);
    store.setSubmission(std::nullopt);

    EXPECT_TRUE(resultOf(store.prepareForSuspension()));
    EXPECT_NE(store.draftPersistenceRevision(), revision);

    store.cancel();
    EXPECT_TRUE(resultOf(store.prepareForSuspension()));
    const auto noSession = store.prepareDraftPersistence();
    ASSERT_FALSE(noSession);
    EXPECT_EQ(noSession.error().sessionError, VoiceCommandPreviewUIError::recoveryFailed);
}

} // namespace
} // namespace venkal
