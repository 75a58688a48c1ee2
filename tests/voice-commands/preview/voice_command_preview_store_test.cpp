#include "voice-commands/preview/voice_command_preview_store.h"

#include "tests/support/runner/test_wait.h"
#include "tests/voice-commands/preview/voice_command_preview_plan_builder.h"
#include "voice-commands/recovery/voice_command_preview_recovery_store.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace venkal {
namespace {

using namespace voice_command_test;
using PreviewStore = VoiceCommandPreviewStore;
using ConfirmState = PreviewStore::ConfirmState;
using Activity = PreviewStore::Activity;

class FixedKeys final : public VoiceCommandPreviewRecoveryKeyProviding {
public:
    QCoro::Task<KeyResult> loadOrCreateKey() override
    {
        ++loads;
        if (failure)
            co_return Unexpected { *failure };
        co_return QByteArray(32, 'k');
    }
    std::optional<VoiceCommandPreviewRecoveryError> failure;
    int loads = 0;
};

const QDateTime sessionStart = QDateTime(QDate(2026, 3, 14), QTime(9, 0), QTimeZone::utc());

VoiceCommandPreviewOutcome blocked(const QString& id)
{
    VoiceCommandPreviewOutcome outcome = readyOutcome(id);
    outcome.availability.state = VoiceCommandCapabilityAvailability::connectRequired;
    return outcome;
}

class VoiceCommandPreviewStoreTest : public ::testing::Test {
protected:
    QTemporaryDir folder;
    std::shared_ptr<FixedKeys> keys = std::make_shared<FixedKeys>();
    std::shared_ptr<FileVoiceCommandPreviewRecoveryStore> recovery
        = std::make_shared<FileVoiceCommandPreviewRecoveryStore>(folder.filePath("preview-v1.enc"), keys);
    QList<std::pair<QString, Activity>> activities;
    PreviewStore store { recovery, [this](const QString& run, const Activity& activity) { activities.append({ run, activity }); } };

    // A session's first save may still be on its way: a read queued behind it on the storage
    // worker returns after it, and the event loop then resumes the save's own task.
    void TearDown() override
    {
        saved();
        QCoreApplication::processEvents();
    }

    void load(const VoiceCommandPreviewPlan& plan) { store.load(plan, "account-a", "live", std::nullopt, std::nullopt, sessionStart); }

    std::optional<VoiceCommandRecoveredPreview> saved()
    {
        auto result = testing::resultOf(recovery->load({ "account-a", "live", sessionStart.addSecs(1) }));
        return result ? *result : std::nullopt;
    }
};

TEST_F(VoiceCommandPreviewStoreTest, LoadLeavesOutWhatCannotBeCreatedAndKeepsItInScope)
{
    QSignalSpy changes(&store, &PreviewStore::changed);
    load(planOf({ readyOutcome("o1"), blocked("o2"), blocked("o3") }));
    ASSERT_TRUE(store.plan());
    EXPECT_EQ(store.plan()->outcomes.size(), 1);
    EXPECT_EQ(store.automaticallyExcludedOutcomeIDs(), (QSet<QString> { "o2", "o3" }));
    EXPECT_EQ(store.localMutations().size(), 2);
    EXPECT_EQ(store.localMutations().at(0).operation, VoiceCommandPreviewOperation::removeOutcome);
    EXPECT_EQ(store.scopeOutcomes().size(), 3);
    EXPECT_FALSE(store.hasMutationError("o1"));
    EXPECT_GE(changes.count(), 1);
    EXPECT_EQ(activities, (QList<std::pair<QString, Activity>> { { "run-1", { Activity::Kind::confirmation, ConfirmState::idle } } }));

    // The first draft is the server plan with the removals and exclusions.
    ASSERT_TRUE(testing::waitUntil([&] { return saved().has_value(); }));
    const auto draft = saved();
    ASSERT_TRUE(draft);
    const auto& preview = std::get<VoiceCommandRecoveredPreview::Preview>(draft->state);
    EXPECT_EQ(preview.plan, *store.serverPlan());
    EXPECT_EQ(preview.context.pendingMutations, store.localMutations());
    EXPECT_EQ(preview.context.automaticallyExcludedOutcomeIDs, store.automaticallyExcludedOutcomeIDs());
}

TEST_F(VoiceCommandPreviewStoreTest, ACastOutcomeThatNeedsAnIntentIsRemovedButNotCountedAsExcluded)
{
    VoiceCommandPreviewOutcome needsIntent = readyOutcome("o2");
    needsIntent.intentBasis = CastIntentBasis::needsIntent;
    VoiceCommandPreviewPlan plan = planOf({ readyOutcome("o1"), needsIntent, blocked("o3") });
    plan.castContext = fixturePlan().castContext;
    load(plan);
    EXPECT_TRUE(store.isCast());
    EXPECT_EQ(store.plan()->outcomes.size(), 1);
    EXPECT_EQ(store.automaticallyExcludedOutcomeIDs(), QSet<QString> { "o3" });
    EXPECT_EQ(store.scopeOutcomes().size(), 3);
}

TEST_F(VoiceCommandPreviewStoreTest, CancelEndsTheSessionReportsOnceAndDeletesTheSnapshot)
{
    load(planOf({ readyOutcome("o1") }));
    ASSERT_TRUE(testing::waitUntil([&] { return saved().has_value(); }));
    const QUuid generation = store.sessionGeneration();
    const QUuid revision = store.draftPersistenceRevision();
    store.cancel();
    store.cancel();
    EXPECT_FALSE(store.plan());
    EXPECT_FALSE(store.serverPlan());
    EXPECT_TRUE(store.localMutations().isEmpty());
    EXPECT_FALSE(store.accountScope());
    EXPECT_EQ(store.confirmState(), ConfirmState::idle);
    EXPECT_NE(store.sessionGeneration(), generation);
    EXPECT_EQ(store.draftPersistenceRevision(), revision);
    EXPECT_FALSE(saved());
    ASSERT_EQ(activities.size(), 2);
    EXPECT_EQ(activities.last(), (std::pair<QString, Activity> { "run-1", { Activity::Kind::cancelled, ConfirmState::idle } }));
}

TEST_F(VoiceCommandPreviewStoreTest, InvalidatingWithoutAPlanDropsOnlyThePendingCorrection)
{
    store.setRequestCorrection(VoiceCommandPendingRequestCorrection {});
    store.setError(VoiceCommandPreviewUIError::noPlan);
    const QUuid generation = store.sessionGeneration();
    store.invalidatePendingPreview();
    EXPECT_FALSE(store.requestCorrection());
    EXPECT_EQ(store.error(), VoiceCommandPreviewUIError::noPlan);
    EXPECT_NE(store.sessionGeneration(), generation);

    load(planOf({ readyOutcome("o1") }));
    store.invalidatePendingPreview();
    EXPECT_FALSE(store.plan());
    EXPECT_EQ(activities.last().second.kind, Activity::Kind::cancelled);
}

TEST_F(VoiceCommandPreviewStoreTest, AFailedFirstSaveLeavesTheSessionUsableWithItsError)
{
    keys->failure = VoiceCommandPreviewRecoveryError::keychain(-25291);
    load(planOf({ readyOutcome("o1") }));
    ASSERT_TRUE(testing::waitUntil([&] { return store.error().has_value(); }));
    EXPECT_EQ(store.error(), VoiceCommandPreviewUIError::recoveryFailed);
    EXPECT_TRUE(store.plan());
    EXPECT_TRUE(store.canEdit());
    EXPECT_FALSE(store.canConfirm());
    EXPECT_EQ(store.recordKeyringStatus(), -25291) << "the keyring that kept the record from being sealed";
    // Another error in its place says nothing of the keyring.
    store.setError(VoiceCommandPreviewUIError::recoveryFailed);
    EXPECT_FALSE(store.recordKeyringStatus());

    // A record refused for another reason than its key names no keyring.
    keys->failure = VoiceCommandPreviewRecoveryError::invalidCiphertext();
    load(planOf({ readyOutcome("o1") }));
    ASSERT_TRUE(testing::waitUntil([&] { return store.error().has_value(); }));
    EXPECT_EQ(store.error(), VoiceCommandPreviewUIError::recoveryFailed);
    EXPECT_FALSE(store.recordKeyringStatus());
    keys->failure = VoiceCommandPreviewRecoveryError::keychain(-25291);

    // A failure that arrives after the session moved on is not this session's.
    load(planOf({ readyOutcome("o1") }));
    store.cancel();
    QTest::qWait(50);
    EXPECT_FALSE(store.error());
}

// The keyring that refused the record comes back while the preview shows: its word saves the
// session again as it stands, and once sealed the preview can be confirmed. An edit's own save
// with the keyring there clears the refusal the same way. A word while the keyring still refuses
// leaves the session as it was told, and a record refused for another cause than the keyring is
// not saved again by it.
TEST_F(VoiceCommandPreviewStoreTest, TheKeyringBackSealsTheRefusedRecordAndConfirmationIsOffered)
{
    const auto refusedByTheKeyring = [&](const VoiceCommandPreviewPlan& plan) {
        keys->failure = VoiceCommandPreviewRecoveryError::keychain(-25291);
        load(plan);
        return testing::waitUntil([&] { return store.recordKeyringStatus().has_value(); });
    };

    ASSERT_TRUE(refusedByTheKeyring(planOf({ readyOutcome("o1"), readyOutcome("o2") })));
    store.keyringMayBeBack();
    // Tried again and refused again: told as before, and the save offered to the person.
    ASSERT_TRUE(testing::waitUntil([&] { return store.hasDraftPersistenceFailure() && !store.isRetryingDraftPersistence(); }));
    EXPECT_EQ(store.recordKeyringStatus(), -25291) << "the keyring still refuses";
    EXPECT_FALSE(store.canConfirm());
    EXPECT_FALSE(saved());

    keys->failure.reset();
    store.keyringMayBeBack();
    ASSERT_TRUE(testing::waitUntil([&] { return store.canConfirm(); }));
    EXPECT_FALSE(store.error());
    EXPECT_FALSE(store.recordKeyringStatus());
    const auto sealed = saved();
    ASSERT_TRUE(sealed);
    EXPECT_EQ(std::get<VoiceCommandRecoveredPreview::Preview>(sealed->state).plan, *store.serverPlan());

    // The person's edit made with the keyring back: its save clears the first save's refusal,
    // and the sealed draft holds the edit.
    ASSERT_TRUE(refusedByTheKeyring(planOf({ readyOutcome("o1"), readyOutcome("o2") })));
    keys->failure.reset();
    ASSERT_TRUE(testing::resultOf(store.removeOutcome(PreviewStore::RemovalDisposition::userExcluded, "o2")));
    EXPECT_FALSE(store.error());
    EXPECT_TRUE(store.canConfirm());
    const auto edited = saved();
    ASSERT_TRUE(edited);
    EXPECT_EQ(std::get<VoiceCommandRecoveredPreview::Preview>(edited->state).context.pendingMutations, store.localMutations());
    EXPECT_EQ(store.plan()->outcomes.size(), 1);

    // A record refused for a broken seal: the keyring's word does not save it again.
    keys->failure = VoiceCommandPreviewRecoveryError::invalidCiphertext();
    load(planOf({ readyOutcome("o1") }));
    ASSERT_TRUE(testing::waitUntil([&] { return store.error().has_value(); }));
    keys->failure.reset();
    const int asked = keys->loads;
    store.keyringMayBeBack();
    EXPECT_EQ(keys->loads, asked) << "the key asked for again";
    EXPECT_EQ(store.error(), VoiceCommandPreviewUIError::recoveryFailed);
}

TEST_F(VoiceCommandPreviewStoreTest, PredicatesFollowTheSessionsState)
{
    load(planOf({ readyOutcome("o1") }));
    EXPECT_TRUE(store.canEdit());
    EXPECT_TRUE(store.canConfirm());
    EXPECT_FALSE(store.canUseCopyAsPrimaryAction());

    const struct {
        const char* what;
        void (*change)(PreviewStore&);
        bool canEdit;
        bool canConfirm;
    } cases[] = {
        { "confirming", [](PreviewStore& s) { s.setIsConfirming(true); }, false, false },
        { "requalifying", [](PreviewStore& s) { s.setIsRequalifying(true); }, true, false },
        { "draft failure", [](PreviewStore& s) { s.setHasDraftPersistenceFailure(true); }, true, false },
        { "stale", [](PreviewStore& s) { s.setConfirmState(ConfirmState::stale); }, false, false },
        { "failed confirmation", [](PreviewStore& s) { s.setConfirmState(ConfirmState::failed); }, true, true },
        { "unknown outcome", [](PreviewStore& s) { s.setConfirmState(ConfirmState::unknown); }, true, false },
        { "authorization error", [](PreviewStore& s) { s.setError(VoiceCommandPreviewUIError::authorizationFailed); }, true, false },
        { "mutation error", [](PreviewStore& s) { s.setError(VoiceCommandPreviewUIError::mutationFailed); }, true, true },
        { "correcting", [](PreviewStore& s) { s.setIsCorrectingRequest(true); }, false, false },
    };
    for (const auto& c : cases) {
        load(planOf({ readyOutcome("o1") }));
        c.change(store);
        EXPECT_EQ(store.canEdit(), c.canEdit) << c.what;
        EXPECT_EQ(store.canConfirm(), c.canConfirm) << c.what;
    }

    // A submission stops edits; reconciling needs it with an unknown outcome.
    load(planOf({ readyOutcome("o1") }));
    store.setSubmission(VoiceCommandConfirmPreviewRequest { *store.serverPlan(), 1, "c", {} });
    EXPECT_FALSE(store.canEdit());
    EXPECT_FALSE(store.canReconcile());
    store.setConfirmState(ConfirmState::unknown);
    EXPECT_TRUE(store.canReconcile());

    // Nothing can be created: copying the request is the primary action, until an outcome is ready.
    load(planOf({ blocked("o1") }));
    EXPECT_FALSE(store.canConfirm());
    EXPECT_TRUE(store.canUseCopyAsPrimaryAction());
    store.setHasDraftPersistenceFailure(true);
    EXPECT_FALSE(store.canUseCopyAsPrimaryAction());
    EXPECT_TRUE(store.canRetryDraftPersistence());

    EXPECT_EQ(PreviewStore::stageName(PreviewStore::ConfirmationStage::receiptValidation), "receiptValidation");
    EXPECT_EQ(PreviewStore::stageNamed("savingConfirmation"), PreviewStore::ConfirmationStage::savingConfirmation);
    EXPECT_FALSE(PreviewStore::stageNamed("SavingConfirmation"));
}

TEST_F(VoiceCommandPreviewStoreTest, LoadClearsTheMutationErrorsOfTheLastSession)
{
    load(planOf({ readyOutcome("o1") }));
    store.addMutationFailure({ "o1", "set_field", QStringLiteral("body") });
    EXPECT_TRUE(store.hasMutationError("o1"));
    EXPECT_FALSE(store.hasMutationError("o2"));
    load(planOf({ readyOutcome("o1") }));
    EXPECT_FALSE(store.hasMutationError("o1"));
}

} // namespace
} // namespace venkal
