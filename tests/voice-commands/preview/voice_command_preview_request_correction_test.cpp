#include "voice-commands/preview/voice_command_preview_store.h"

#include "tests/support/services/fake_voice_workflow_plan.h"
#include "tests/support/services/venkal_fake_backend.h"
#include "tests/support/runner/test_wait.h"
#include "tests/voice-commands/preview/voice_command_preview_plan_builder.h"
#include "voice-commands/backend/firebase_voice_workflow_service.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace venkal {
namespace {

using namespace voice_command_test;
using PreviewStore = VoiceCommandPreviewStore;
using testing::FakeVoiceWorkflowPlan;
using testing::resultOf;
using Script = FakeVoiceWorkflowPlan::Script;

const QString correctionToken = QStringLiteral("correction-id-token");

class CorrectionKeys final : public VoiceCommandPreviewRecoveryKeyProviding {
public:
    QCoro::Task<KeyResult> loadOrCreateKey() override
    {
        if (failing)
            co_return Unexpected { VoiceCommandPreviewRecoveryError::keychain(-25293) };
        co_return QByteArray(32, 'c');
    }
    bool failing = false;
};

VoiceCommandPreviewOutcome quotedOutcome(const QString& id, const QString& quote, const QString& role = QStringLiteral("content"))
{
    auto outcome = readyOutcome(id);
    outcome.sourceRefs = { { { "seg-1" }, quote, role } };
    return outcome;
}

// A store over a real snapshot file and the planning client against the test backend: plan o1
// and o2 depend on each other, o3 stands alone and shares o1's words, a1 has no words.
class VoiceCommandPreviewRequestCorrectionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        backend.acceptIDToken(correctionToken, QStringLiteral("account-a"));
        BackendFunctionClientOptions options;
        options.origins = BackendOrigins { backend.origin().toString(), QString() };
        options.internalTestMode = [] { return false; };
        store.setService(std::make_shared<FirebaseVoiceWorkflowService>(
            FirebaseVoiceWorkflowService::PreviewSurface::voice, &network, nullptr, nullptr, options));
        store.setIDTokenProvider([this]() -> QCoro::Task<PreviewStore::IDTokenResult> {
            // A copy: what a coroutine returns is moved from.
            co_return PreviewStore::IDTokenResult { QString(token) };
        });
        store.setCorrectionContextProvider([]() -> QCoro::Task<Result<PreviewStore::CorrectionContext, VoiceCommandPreviewBackendFailure>> {
            co_return PreviewStore::CorrectionContext {};
        });
        VoiceCommandPreviewAttentionItem attention;
        attention.attentionID = "a1";
        attention.code = "unsupported_request";
        auto plan = planOf({ quotedOutcome("o1", "call Ann", "execution_condition"), quotedOutcome("o2", "book the room", "execution_dependency"),
                               quotedOutcome("o3", "call Ann") },
            { attention });
        VoiceCommandPreviewFormattingContext formatting;
        formatting.timeZoneIdentifier = "Europe/Berlin";
        formatting.sourceContext = VoiceCommandPreviewSourceContext {
            QDateTime(QDate(2026, 3, 14), QTime(9, 0), QTimeZone::utc()), "Europe/Berlin", "en", "en_US" };
        store.load(plan, "account-a", "live", std::nullopt, formatting, QDateTime(QDate(2026, 3, 14), QTime(9, 0), QTimeZone::utc()));
        ASSERT_TRUE(testing::waitUntil([&] { return draft().has_value(); }));
    }

    void TearDown() override
    {
        draft();
        QCoreApplication::processEvents();
    }

    std::optional<VoiceCommandRecoveredPreview::Preview> draft()
    {
        auto read = resultOf(recovery->load({ "account-a", "live", QDateTime(QDate(2026, 3, 14), QTime(9, 5), QTimeZone::utc()) }));
        if (!read || !*read)
            return std::nullopt;
        const auto* preview = std::get_if<VoiceCommandRecoveredPreview::Preview>(&(*read)->state);
        return preview ? std::optional(*preview) : std::nullopt;
    }

    VoiceCommandRequestCorrectionScope scopeOf(const QString& outcomeID)
    {
        auto scope = store.requestCorrectionScope(outcomeID, std::nullopt);
        EXPECT_TRUE(scope);
        return scope ? *scope : VoiceCommandRequestCorrectionScope {};
    }

    static std::optional<VoiceCommandPreviewUIError> refusal(const PreviewStore::RequestCorrectionResult& result)
    {
        return result ? std::nullopt : result.error().sessionError();
    }

    QNetworkAccessManager network;
    testing::VenkalFakeBackend backend;
    FakeVoiceWorkflowPlan plans { backend };
    QString token = correctionToken;
    QTemporaryDir folder;
    std::shared_ptr<CorrectionKeys> keys = std::make_shared<CorrectionKeys>();
    std::shared_ptr<FileVoiceCommandPreviewRecoveryStore> recovery
        = std::make_shared<FileVoiceCommandPreviewRecoveryStore>(folder.filePath("preview-v1.enc"), keys);
    QList<PreviewStore::Activity> activities;
    PreviewStore store { recovery, [this](const QString&, const PreviewStore::Activity& activity) { activities.append(activity); } };
};

TEST_F(VoiceCommandPreviewRequestCorrectionTest, AScopeCoversLinkedOutcomesTogetherAndEachQuoteOnce)
{
    EXPECT_TRUE(store.canCorrectRequests());
    const auto linked = scopeOf("o2");
    EXPECT_EQ(linked.outcomeIDs, (QStringList { "o1", "o2" }));
    EXPECT_EQ(linked.text, "call Ann\nbook the room");
    EXPECT_EQ(linked.basePlan, *store.serverPlan());
    EXPECT_EQ(linked.sessionID, store.sessionGeneration());
    const auto single = scopeOf("o3");
    EXPECT_EQ(single.outcomeIDs, (QStringList { "o3" }));
    EXPECT_EQ(single.text, "call Ann");
    const auto attention = store.requestCorrectionScope(std::nullopt, QStringLiteral("a1"));
    ASSERT_TRUE(attention);
    EXPECT_TRUE(attention->outcomeIDs.isEmpty());
    EXPECT_EQ(attention->attentionIDs, (QStringList { "a1" }));
    EXPECT_EQ(attention->text, QString());
    for (const auto& [outcome, item] : { std::pair<std::optional<QString>, std::optional<QString>> { std::nullopt, std::nullopt },
             { QStringLiteral("missing"), std::nullopt }, { std::nullopt, QStringLiteral("missing") } }) {
        const auto none = store.requestCorrectionScope(outcome, item);
        ASSERT_FALSE(none);
        EXPECT_EQ(none.error(), VoiceCommandPreviewUIError::mutationFailed);
    }
}

TEST_F(VoiceCommandPreviewRequestCorrectionTest, ACompletedCorrectionReplacesThePlanAndKeepsOnlyTheRemovals)
{
    ASSERT_TRUE(resultOf(store.removeOutcome(PreviewStore::RemovalDisposition::userExcluded, "o3")));
    ASSERT_TRUE(store.acceptFieldEdit("o1", "body", textValue("Edited")));
    // The removal may take linked outcomes with it; the field edit is the one other edit.
    QList<VoiceCommandPreviewMutation> removals = store.localMutations();
    removals.removeIf([](const VoiceCommandPreviewMutation& mutation) { return mutation.operation != VoiceCommandPreviewOperation::removeOutcome; });
    ASSERT_EQ(removals.size() + 1, store.localMutations().size());
    const auto result = resultOf(store.correctRequest(scopeOf("o1"), "  call Ben instead \n"));
    ASSERT_TRUE(result) << int(result.error().isCancelled());

    EXPECT_EQ(store.serverPlan()->version, 2);
    EXPECT_EQ(store.localMutations(), removals);
    EXPECT_FALSE(store.requestCorrection());
    EXPECT_FALSE(store.receivedRequestCorrection());
    EXPECT_FALSE(store.isCorrectingRequest());
    EXPECT_TRUE(store.canEdit());
    // What was sent: the words untrimmed, the edits without the removals.
    const auto prepare = plans.callsOf("prepare_request_correction");
    ASSERT_EQ(prepare.size(), 1);
    EXPECT_EQ(prepare.first().body.value("correction_text").toString(), "  call Ben instead \n");
    EXPECT_EQ(prepare.first().body.value("correction_outcome_ids").toArray(), (QJsonArray { "o1", "o2" }));
    EXPECT_EQ(prepare.first().body.value("mutations").toArray().size(), 1);
    EXPECT_EQ(prepare.first().body.value("current_datetime").toString(), "2026-03-14T09:00:00Z");
    ASSERT_EQ(plans.callsOf("accept_request_correction").size(), 1);
    // The stored draft is the new plan with the removal and no pending correction.
    const auto stored = draft();
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->plan.version, 2);
    EXPECT_FALSE(stored->context.requestCorrection);
    EXPECT_EQ(stored->context.pendingMutations, removals);
}

TEST_F(VoiceCommandPreviewRequestCorrectionTest, StaleScopesBlankWordsAndForeignCandidatesAreRefused)
{
    const auto scope = scopeOf("o3");
    ASSERT_TRUE(store.acceptFieldEdit("o3", "body", textValue("Edited")));
    EXPECT_EQ(refusal(resultOf(store.correctRequest(scope, "call Ben"))), VoiceCommandPreviewUIError::mutationFailed);
    EXPECT_EQ(refusal(resultOf(store.correctRequest(scopeOf("o3"), " \n\t "))), VoiceCommandPreviewUIError::mutationFailed);
    EXPECT_TRUE(plans.calls().isEmpty());

    for (const auto& edit : { std::function<void(QJsonObject&)>([](QJsonObject& body) {
                                  auto candidate = body.value("candidate").toObject();
                                  candidate.insert("version", 1);
                                  body.insert("candidate", candidate);
                              }),
             std::function<void(QJsonObject&)>([](QJsonObject& body) {
                 auto candidate = body.value("candidate").toObject();
                 candidate.insert("run_id", "run-2");
                 body.insert("candidate", candidate);
             }) }) {
        plans.enqueue("prepare_request_correction", Script::edited(edit));
        EXPECT_EQ(refusal(resultOf(store.correctRequest(scopeOf("o3"), "call Ben"))), VoiceCommandPreviewUIError::recoveryFailed);
        EXPECT_FALSE(store.requestCorrection());
        EXPECT_FALSE(store.isCorrectingRequest());
        EXPECT_TRUE(store.canEdit());
    }
    EXPECT_TRUE(plans.callsOf("accept_request_correction").isEmpty());
}

TEST_F(VoiceCommandPreviewRequestCorrectionTest, AConflictMarksThePreviewStaleAndLeavesTheCorrectionPending)
{
    plans.enqueue("accept_request_correction", Script::error(409, "request_correction_stale"));
    const auto result = resultOf(store.correctRequest(scopeOf("o3"), "call Ben"));
    ASSERT_FALSE(result);
    EXPECT_EQ(store.confirmState(), PreviewStore::ConfirmState::stale);
    EXPECT_TRUE(store.requestCorrection());
    EXPECT_FALSE(store.canRetryRequestCorrection());
    ASSERT_FALSE(activities.isEmpty());
    EXPECT_EQ(activities.last().state, PreviewStore::ConfirmState::stale);
    EXPECT_EQ(refusal(resultOf(store.retryRequestCorrection())), VoiceCommandPreviewUIError::mutationFailed);
}

TEST_F(VoiceCommandPreviewRequestCorrectionTest, ARefusedSignInWipesTheSessionAndItsSnapshot)
{
    backend.forgetIDToken(correctionToken);
    const auto result = resultOf(store.correctRequest(scopeOf("o3"), "call Ben"));
    ASSERT_FALSE(result);
    EXPECT_FALSE(store.plan());
    EXPECT_FALSE(store.requestCorrection());
    EXPECT_EQ(store.error(), VoiceCommandPreviewUIError::authorizationFailed);
    EXPECT_NE(store.confirmState(), PreviewStore::ConfirmState::stale);
    EXPECT_FALSE(draft());
}

TEST_F(VoiceCommandPreviewRequestCorrectionTest, ACorrectionWhoseSaveFailedIsFinishedByARetryWithoutPreparingAgain)
{
    // The draft save after the prepare step fails: the correction stays pending.
    plans.enqueue("prepare_request_correction", Script::held());
    auto correcting = store.correctRequest(scopeOf("o3"), "call Ben");
    ASSERT_TRUE(testing::waitUntil([&] { return backend.heldCount() == 1; }));
    keys->failing = true;
    backend.releaseHeld();
    const auto failed = resultOf(std::move(correcting));
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().sessionError(), VoiceCommandPreviewUIError::draftPersistenceFailed);
    ASSERT_TRUE(store.requestCorrection());
    EXPECT_FALSE(store.isCorrectingRequest());
    EXPECT_TRUE(store.hasDraftPersistenceFailure());
    EXPECT_TRUE(store.canRetryRequestCorrection());
    EXPECT_TRUE(plans.callsOf("accept_request_correction").isEmpty());

    keys->failing = false;
    const auto prepared = store.requestCorrection()->prepared;
    ASSERT_TRUE(resultOf(store.retryRequestCorrection()));
    EXPECT_EQ(plans.callsOf("prepare_request_correction").size(), 1);
    const auto accept = plans.callsOf("accept_request_correction");
    ASSERT_EQ(accept.size(), 1);
    EXPECT_EQ(accept.first().body.value("correction_receipt").toObject().value("signature").toString(), prepared.receipt.signature);
    EXPECT_EQ(store.serverPlan()->version, 2);
    EXPECT_FALSE(store.requestCorrection());
    EXPECT_FALSE(store.hasDraftPersistenceFailure());
}

TEST_F(VoiceCommandPreviewRequestCorrectionTest, ARetryWhoseSaveCompletesAnAcceptedCorrectionSucceeds)
{
    // The backend accepted; only the last draft save failed.
    plans.enqueue("accept_request_correction", Script::held());
    auto correcting = store.correctRequest(scopeOf("o3"), "call Ben");
    ASSERT_TRUE(testing::waitUntil([&] { return backend.heldCount() == 1; }));
    keys->failing = true;
    backend.releaseHeld();
    ASSERT_FALSE(resultOf(std::move(correcting)));
    ASSERT_TRUE(store.requestCorrection());
    ASSERT_TRUE(store.receivedRequestCorrection());
    EXPECT_EQ(store.serverPlan()->version, 2);

    keys->failing = false;
    const auto retried = resultOf(store.retryRequestCorrection());
    EXPECT_TRUE(retried);
    EXPECT_FALSE(store.requestCorrection());
    EXPECT_FALSE(store.receivedRequestCorrection());
    EXPECT_EQ(store.error(), std::nullopt);
    EXPECT_EQ(plans.callsOf("accept_request_correction").size(), 1);
    ASSERT_TRUE(draft());
    EXPECT_EQ(draft()->plan.version, 2);
}

TEST_F(VoiceCommandPreviewRequestCorrectionTest, ACancelledSessionEndsTheCorrectionWithoutChangingTheNextOne)
{
    plans.enqueue("prepare_request_correction", Script::held());
    auto correcting = store.correctRequest(scopeOf("o3"), "call Ben");
    ASSERT_TRUE(testing::waitUntil([&] { return backend.heldCount() == 1; }));
    store.cancel();
    backend.releaseHeld();
    const auto result = resultOf(std::move(correcting));
    ASSERT_FALSE(result);
    EXPECT_TRUE(result.error().isCancelled());
    EXPECT_FALSE(store.requestCorrection());
    EXPECT_FALSE(store.isCorrectingRequest());
    EXPECT_FALSE(store.plan());
}

} // namespace
} // namespace venkal
