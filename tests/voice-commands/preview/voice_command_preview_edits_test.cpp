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
using Operation = VoiceCommandPreviewOperation;
using UIError = VoiceCommandPreviewUIError;
using testing::resultOf;

class EditKeys final : public VoiceCommandPreviewRecoveryKeyProviding {
public:
    QCoro::Task<KeyResult> loadOrCreateKey() override { co_return QByteArray(32, 'e'); }
};

VoiceCommandPreviewOutcome notReady(const QString& id)
{
    VoiceCommandPreviewOutcome outcome = readyOutcome(id);
    outcome.canonicalFields.clear();
    outcome.validation = { VoiceCommandValidationState::needsInput, { "body" }, {}, QList<VoiceCommandValidationIssue> {} };
    return outcome;
}

class VoiceCommandPreviewEditsTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        auto read = recovery->load({ "account-a", "live", QDateTime::currentDateTimeUtc() });
        resultOf(read);
        QCoreApplication::processEvents();
    }

    void load(const VoiceCommandPreviewPlan& plan)
    {
        store.load(plan, "account-a", "live", std::nullopt, std::nullopt, QDateTime::currentDateTimeUtc());
    }

    bool refusedWith(const PreviewStore::DraftPersistenceResult& result, UIError error)
    {
        return !result && result.error().kind == PreviewStore::DraftPersistenceFailure::Kind::session && result.error().sessionError == error;
    }

    QTemporaryDir folder;
    std::shared_ptr<FileVoiceCommandPreviewRecoveryStore> recovery
        = std::make_shared<FileVoiceCommandPreviewRecoveryStore>(folder.filePath("preview-v1.enc"), std::make_shared<EditKeys>());
    PreviewStore store { recovery };
};

// The scope is reduced once for each change, and every change shows in it: asked again with
// nothing changed, the same reduction comes back (the views ask for it many times a change);
// an edit, the edit that replaces it and a removal each show at once.
TEST_F(VoiceCommandPreviewEditsTest, TheScopeIsReducedOncePerChangeAndShowsEveryChange)
{
    load(planOf({ readyOutcome("o1", VoiceCommandOutcomeKind::calendarEvent), readyOutcome("o2", VoiceCommandOutcomeKind::calendarEvent) }));
    const QList<VoiceCommandPreviewOutcome> loaded = store.scopeOutcomes();
    ASSERT_EQ(loaded.size(), 2);
    EXPECT_EQ(store.scopeOutcomes().constData(), loaded.constData()) << "reduced again with nothing changed";

    const auto subject = [&] { return store.scopeOutcomes().at(0).canonicalFields.value("subject").value; };
    ASSERT_TRUE(store.acceptFieldEdit("o1", "subject", textValue("First")));
    EXPECT_EQ(subject(), textValue("First"));
    const QList<VoiceCommandPreviewOutcome> edited = store.scopeOutcomes();
    EXPECT_EQ(store.scopeOutcomes().constData(), edited.constData());
    ASSERT_TRUE(store.acceptFieldEdit("o1", "subject", textValue("Second")));
    EXPECT_EQ(subject(), textValue("Second"));

    ASSERT_TRUE(resultOf(store.removeOutcome(PreviewStore::RemovalDisposition::userExcluded, "o2")));
    EXPECT_EQ(store.scopeOutcomes().size(), 2) << "a removed outcome stays listed";
    EXPECT_EQ(store.plan()->outcomes.size(), 1);
    EXPECT_EQ(subject(), textValue("Second"));
}

TEST_F(VoiceCommandPreviewEditsTest, AFieldEditReplacesTheEarlierOneAndUnknownNamesAreRefused)
{
    load(planOf({ readyOutcome("o1", VoiceCommandOutcomeKind::calendarEvent) }));
    ASSERT_TRUE(store.acceptFieldEdit("o1", "subject", textValue("First")));
    ASSERT_TRUE(store.acceptFieldEdit("o1", "location", textValue("Room 2")));
    ASSERT_TRUE(store.acceptFieldEdit("o1", "subject", textValue("Second")));
    const auto& mutations = store.localMutations();
    ASSERT_EQ(mutations.size(), 2);
    EXPECT_EQ(mutations.last().fieldName, "subject");
    EXPECT_EQ(mutations.last().value, textValue("Second"));
    EXPECT_EQ(store.plan()->outcomes[0].canonicalFields["subject"].value, textValue("Second"));

    const auto refused = store.acceptFieldEdit("o1", "title", textValue("x"));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), UIError::mutationFailed);
    EXPECT_EQ(store.error(), UIError::mutationFailed);
    EXPECT_EQ(store.localMutations().size(), 2);
    const auto unknown = store.acceptFieldEdit("nope", "subject", textValue("x"));
    ASSERT_FALSE(unknown);
    EXPECT_EQ(unknown.error(), UIError::noPlan);

    // A staged edit clears an edit or confirmation failure, never a draft failure.
    store.setError(UIError::confirmationFailed);
    store.setConfirmState(PreviewStore::ConfirmState::failed);
    ASSERT_TRUE(store.acceptFieldEdit("o1", "notes", textValue("n")));
    EXPECT_FALSE(store.error());
    EXPECT_EQ(store.confirmState(), PreviewStore::ConfirmState::idle);
    store.setError(UIError::draftPersistenceFailed);
    ASSERT_TRUE(store.acceptFieldEdit("o1", "notes", textValue("m")));
    EXPECT_EQ(store.error(), UIError::draftPersistenceFailed);

    // No edits while a submission is on its way.
    store.setSubmission(VoiceCommandConfirmPreviewRequest { *store.serverPlan(), 1, "c", {} });
    EXPECT_EQ(store.acceptFieldEdit("o1", "notes", textValue("late")).error(), UIError::mutationFailed);
}

TEST_F(VoiceCommandPreviewEditsTest, ADayNeedsAClarificationThatPlacesIt)
{
    load(planOf({ readyOutcome("o1", VoiceCommandOutcomeKind::calendarEvent) }));
    EXPECT_TRUE(refusedWith(resultOf(store.commitDate("o1", "2026-03-20")), UIError::mutationFailed));
    EXPECT_EQ(store.error(), UIError::mutationFailed);
    EXPECT_TRUE(store.localMutations().isEmpty());
}

TEST_F(VoiceCommandPreviewEditsTest, AppAndTargetChoicesMatchExactlyOneCandidate)
{
    VoiceCommandPreviewOutcome outcome = readyOutcome("o1");
    outcome.selectedApp = appCandidate("bear", QStringLiteral("a"));
    outcome.appAlternatives = { appCandidate("bear", QStringLiteral("b")), appCandidate("obsidian", QStringLiteral("vault"), "obsidian.create_note.v1") };
    VoiceCommandAppCandidate otherInstance = appCandidate("things", QStringLiteral("x"));
    otherInstance.connectorInstanceID = "i1";
    VoiceCommandAppCandidate secondInstance = appCandidate("things", QStringLiteral("y"));
    secondInstance.connectorInstanceID = "i2";
    outcome.appAlternatives.append({ otherInstance, secondInstance });
    load(planOf({ outcome }));

    // Naming the connector alone keeps the current target.
    VoiceCommandAppCandidate bearByName = appCandidate("bear", std::nullopt);
    ASSERT_TRUE(resultOf(store.selectApp("o1", bearByName)));
    EXPECT_EQ(store.localMutations().last().targetToken, "a");
    EXPECT_EQ(store.plan()->outcomes[0].selectedApp->targetToken, "a");

    VoiceCommandAppCandidate thingsByName = appCandidate("things", std::nullopt);
    EXPECT_TRUE(refusedWith(resultOf(store.selectApp("o1", thingsByName)), UIError::mutationFailed));

    // A target of another app than the selected one is refused; one of the same app is taken,
    // and replaces the earlier choice.
    EXPECT_TRUE(refusedWith(resultOf(store.selectTarget("o1", appCandidate("obsidian", std::nullopt), "vault")), UIError::mutationFailed));
    ASSERT_TRUE(resultOf(store.selectTarget("o1", appCandidate("bear", std::nullopt), "b")));
    ASSERT_EQ(store.localMutations().size(), 1);
    EXPECT_EQ(store.localMutations().first().operation, Operation::selectTarget);
    EXPECT_EQ(store.plan()->outcomes[0].selectedApp->targetToken, "b");
}

TEST_F(VoiceCommandPreviewEditsTest, ExclusionsRestoresAndReadyOnly)
{
    load(planOf({ readyOutcome("o1"), readyOutcome("o2"), readyOutcome("o3") },
        { { "rel", "unsupported_execution_relationship", QStringLiteral("1"), std::nullopt, std::nullopt, std::nullopt },
            { "a1", "unsupported", std::nullopt, std::nullopt, std::nullopt, std::nullopt } }));
    EXPECT_FALSE(store.canSelectReadyOnly());
    ASSERT_TRUE(store.acceptFieldEdit("o2", "title", textValue("Kept")));
    ASSERT_TRUE(resultOf(store.removeOutcome(PreviewStore::RemovalDisposition::userExcluded, "o2")));
    EXPECT_EQ(store.plan()->outcomes.size(), 2);
    ASSERT_EQ(store.excludedOutcomes().size(), 1);
    EXPECT_EQ(store.excludedOutcomes().first().canonicalFields["title"].value, textValue("Kept"));
    EXPECT_TRUE(refusedWith(resultOf(store.removeOutcome(PreviewStore::RemovalDisposition::userExcluded, "o2")), UIError::noPlan));

    ASSERT_TRUE(resultOf(store.restoreOutcome("o2")));
    EXPECT_EQ(store.plan()->outcomes.size(), 3);
    EXPECT_EQ(store.plan()->outcomes[1].canonicalFields["title"].value, textValue("Kept"));
    EXPECT_TRUE(refusedWith(resultOf(store.restoreOutcome("o2")), UIError::mutationFailed));

    ASSERT_TRUE(resultOf(store.removeAttention(PreviewStore::RemovalDisposition::userExcluded, "a1")));
    EXPECT_EQ(store.excludedAttentionItems().size(), 1);
    EXPECT_EQ(store.globalAttentionItems().size(), 1);
    ASSERT_TRUE(resultOf(store.restoreAttention("a1")));
    EXPECT_TRUE(store.excludedAttentionItems().isEmpty());
}

TEST_F(VoiceCommandPreviewEditsTest, AnExecutionRelationshipGoesOnlyWithItsOutcome)
{
    load(planOf({ readyOutcome("outcome_1"), readyOutcome("o2") },
        { { "rel", "unsupported_execution_relationship", QStringLiteral("1"), std::nullopt, std::nullopt, std::nullopt } }));
    EXPECT_TRUE(store.globalAttentionItems().isEmpty());
    const auto refused = resultOf(store.removeAttention(PreviewStore::RemovalDisposition::userExcluded, "rel"));
    EXPECT_TRUE(refusedWith(refused, UIError::mutationFailed));
    EXPECT_FALSE(store.error());
    ASSERT_TRUE(resultOf(store.removeOutcome(PreviewStore::RemovalDisposition::userExcluded, "outcome_1")));
    EXPECT_TRUE(store.plan()->attentionItems.isEmpty());
}

TEST_F(VoiceCommandPreviewEditsTest, ReadyOnlyRemovesTheRestAndTheCountKeepsThem)
{
    // Outcomes that need input are no automatic exclusion here: they are listed and waiting.
    VoiceCommandPreviewPlan plan = planOf({ readyOutcome("o1"), notReady("o2"), notReady("o3") });
    load(plan);
    // The store left the not-ready outcomes out itself; bring them back to choose.
    ASSERT_TRUE(resultOf(store.restoreOutcome("o2")));
    ASSERT_TRUE(resultOf(store.restoreOutcome("o3")));
    EXPECT_TRUE(store.canSelectReadyOnly());
    EXPECT_EQ(store.displayAttentionCount(), 2);
    const QUuid revision = store.draftPersistenceRevision();
    ASSERT_TRUE(resultOf(store.selectReadyOnly()));
    EXPECT_NE(store.draftPersistenceRevision(), revision);
    EXPECT_EQ(store.plan()->outcomes.size(), 1);
    EXPECT_EQ(store.localMutations().size(), 2);
    EXPECT_EQ(store.displayAttentionCount(), 2);
    EXPECT_FALSE(store.canSelectReadyOnly());
}

TEST_F(VoiceCommandPreviewEditsTest, ACastOutcomeComesBackOnceAnEditMakesItCreatable)
{
    VoiceCommandPreviewPlan plan = planOf({ readyOutcome("o1"), notReady("o2") });
    plan.castContext = fixturePlan().castContext;
    load(plan);
    EXPECT_EQ(store.automaticallyExcludedOutcomeIDs(), QSet<QString> { "o2" });
    ASSERT_TRUE(store.acceptFieldEdit("o2", "body", textValue("Now filled")));
    EXPECT_TRUE(store.automaticallyExcludedOutcomeIDs().isEmpty());
    EXPECT_EQ(store.plan()->outcomes.size(), 2);

    // In a plain preview the edit is recorded and the outcome stays out.
    load(planOf({ readyOutcome("o1"), notReady("o2") }));
    ASSERT_TRUE(store.acceptFieldEdit("o2", "body", textValue("Filled")));
    EXPECT_EQ(store.plan()->outcomes.size(), 1);
    EXPECT_EQ(store.automaticallyExcludedOutcomeIDs(), QSet<QString> { "o2" });
}

} // namespace
} // namespace venkal
