#include "voice-commands/preview/voice_command_preview_store.h"

#include "tests/support/services/fake_voice_workflow_plan.h"
#include "tests/support/services/venkal_fake_backend.h"
#include "tests/support/runner/test_wait.h"
#include "tests/voice-commands/preview/voice_command_preview_plan_builder.h"
#include "voice-commands/backend/firebase_voice_workflow_service.h"

#include <QJsonArray>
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

const QString requalifyToken = QStringLiteral("requalify-id-token");

class RequalifyKeys final : public VoiceCommandPreviewRecoveryKeyProviding {
public:
    QCoro::Task<KeyResult> loadOrCreateKey() override { co_return QByteArray(32, 'q'); }
};

VoiceCommandCapabilitySnapshot snapshotNamed()
{
    return { VoiceCommandCapabilitySnapshot::contractName, {} };
}

VoiceCommandAppPreference preferenceFor(const QString& connectorID)
{
    VoiceCommandAppPreference preference;
    preference.profileID = "notes.default";
    preference.connectorID = connectorID;
    preference.connectorInstanceID = "inst-1";
    preference.capabilityRevision = "r1";
    preference.targetToken = "t1";
    return preference;
}

// A store over a real snapshot file and the planning client against the test backend. o1 and
// o2 are ready; o3 waits for its app to be connected, so the store removed it by itself.
class VoiceCommandPreviewRequalificationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        backend.acceptIDToken(requalifyToken, QStringLiteral("account-a"));
        BackendFunctionClientOptions options;
        options.origins = BackendOrigins { backend.origin().toString(), QString() };
        options.internalTestMode = [] { return false; };
        store.setService(std::make_shared<FirebaseVoiceWorkflowService>(
            FirebaseVoiceWorkflowService::PreviewSurface::voice, &network, nullptr, nullptr, options));
        store.setIDTokenProvider([this]() -> QCoro::Task<PreviewStore::IDTokenResult> {
            co_return PreviewStore::IDTokenResult { QString(token) };
        });
        VoiceCommandPreviewOutcome waiting = readyOutcome("o3");
        waiting.availability.state = VoiceCommandCapabilityAvailability::connectRequired;
        waiting.availability.action = "connect_app";
        plan = planOf({ readyOutcome("o1"), readyOutcome("o2"), waiting });
        store.load(plan, "account-a", "live", std::nullopt, std::nullopt, QDateTime(QDate(2026, 3, 14), QTime(9, 0), QTimeZone::utc()));
        ASSERT_TRUE(testing::waitUntil([&] { return draft().has_value(); }));
        ASSERT_TRUE(store.automaticallyExcludedOutcomeIDs().contains("o3"));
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

    // Edits every requalified answer: o3's app is connected now, and o2 can no longer be made.
    static std::function<void(QJsonObject&)> connectingO3()
    {
        return [](QJsonObject& body) {
            QJsonArray outcomes = body.value("outcomes").toArray();
            for (qsizetype i = 0; i < outcomes.size(); ++i) {
                QJsonObject outcome = outcomes[i].toObject();
                QJsonObject availability = outcome.value("availability").toObject();
                if (outcome.value("outcome_id") == "o3")
                    availability.insert("state", "ready");
                if (outcome.value("outcome_id") == "o2")
                    availability.insert("state", "reconnect_required");
                outcome.insert("availability", availability);
                outcomes[i] = outcome;
            }
            body.insert("outcomes", outcomes);
        };
    }

    static std::optional<VoiceCommandPreviewUIError> refusal(const PreviewStore::RequalificationResult& result)
    {
        return result ? std::nullopt : result.error().sessionError();
    }

    QNetworkAccessManager network;
    testing::VenkalFakeBackend backend;
    FakeVoiceWorkflowPlan plans { backend };
    QString token = requalifyToken;
    QTemporaryDir folder;
    std::shared_ptr<FileVoiceCommandPreviewRecoveryStore> recovery = std::make_shared<FileVoiceCommandPreviewRecoveryStore>(
        folder.filePath("preview-v1.enc"), std::make_shared<RequalifyKeys>());
    PreviewStore store { recovery };
    VoiceCommandPreviewPlan plan;
};

TEST_F(VoiceCommandPreviewRequalificationTest, AnAnswerReplacesThePlanKeepsTheUsersEditsAndRemovesWhatCannotBeMade)
{
    ASSERT_TRUE(resultOf(store.removeOutcome(PreviewStore::RemovalDisposition::userExcluded, "o1")));
    ASSERT_TRUE(store.acceptFieldEdit("o2", "body", textValue("Edited")));
    const QList<VoiceCommandPreviewMutation> before = store.localMutations();
    plans.enqueue("requalify_preview", Script::edited(connectingO3()));
    const QMap<QString, QString> labels { { "t1", "Inbox" } };

    const auto result = resultOf(store.requalify(snapshotNamed(), { preferenceFor("notes") }, labels));
    ASSERT_TRUE(result) << int(result.error().isCancelled());

    EXPECT_EQ(store.serverPlan()->version, plan.version + 1);
    // The user's removal and field edit stay in place; o2 is removed by the store now.
    for (const VoiceCommandPreviewMutation& mutation : before) {
        if (mutation.outcomeID != "o3") {
            EXPECT_TRUE(store.localMutations().contains(mutation));
        }
    }
    EXPECT_TRUE(store.automaticallyExcludedOutcomeIDs().contains("o2"));
    EXPECT_FALSE(store.automaticallyExcludedOutcomeIDs().contains("o1"));
    // Without a recovery request naming it, o3's automatic removal is not lifted.
    EXPECT_TRUE(store.automaticallyExcludedOutcomeIDs().contains("o3"));
    EXPECT_EQ(store.targetLabels(), labels);
    EXPECT_FALSE(store.error());
    EXPECT_FALSE(store.isRequalifying());
    EXPECT_FALSE(store.requalification());
    EXPECT_FALSE(store.receivedRequalification());
    const auto calls = plans.callsOf("requalify_preview");
    ASSERT_EQ(calls.size(), 1);
    ASSERT_TRUE(calls[0].clientMutationID);
    EXPECT_FALSE(calls[0].body.contains("mutations"));
    const auto stored = draft();
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->plan.version, plan.version + 1);
    EXPECT_FALSE(stored->context.requalification);
}

TEST_F(VoiceCommandPreviewRequalificationTest, TheRecordIsSavedBeforeItIsSentAndRetriedUnderOneMutationID)
{
    plans.enqueue("requalify_preview", Script::held());
    auto running = store.requalify(snapshotNamed(), { preferenceFor("notes") }, std::nullopt);
    ASSERT_TRUE(testing::waitUntil([&] { return backend.heldCount() == 1; }));
    const auto pending = draft();
    ASSERT_TRUE(pending);
    ASSERT_TRUE(pending->context.requalification);
    const QString mutationID = pending->context.requalification->clientMutationID;
    // One requalification at a time.
    EXPECT_EQ(refusal(resultOf(store.requalify(snapshotNamed(), {}, std::nullopt))), VoiceCommandPreviewUIError::recoveryFailed);
    backend.releaseHeld();
    ASSERT_TRUE(resultOf(running));
    ASSERT_EQ(plans.callsOf("requalify_preview").size(), 1);
    EXPECT_EQ(plans.callsOf("requalify_preview")[0].clientMutationID, mutationID);

    // An answer that does not continue the plan is refused and the record stays pending.
    for (const auto& edit : { std::function<void(QJsonObject&)>([](QJsonObject& body) { body.insert("version", 1); }),
             std::function<void(QJsonObject&)>([](QJsonObject& body) { body.insert("plan_id", "plan-other"); }) }) {
        const VoiceCommandPreviewPlan server = *store.serverPlan();
        const QList<VoiceCommandPreviewMutation> mutations = store.localMutations();
        plans.enqueue("requalify_preview", Script::edited(edit));
        EXPECT_EQ(refusal(resultOf(store.requalify(snapshotNamed(), {}, std::nullopt))),
            VoiceCommandPreviewUIError::recoveryFailed);
        EXPECT_EQ(store.error(), VoiceCommandPreviewUIError::connectionRecoveryFailed);
        EXPECT_EQ(*store.serverPlan(), server);
        EXPECT_EQ(store.localMutations(), mutations);
        ASSERT_TRUE(store.requalification());
        EXPECT_FALSE(store.isRequalifying());
    }
    // Every attempt of the pending record, the retry included, carries its one mutation id, so
    // the backend answers it as the same request.
    const QString kept = store.requalification()->clientMutationID;
    EXPECT_EQ(refusal(resultOf(store.retryRequalification())), VoiceCommandPreviewUIError::recoveryFailed);
    const auto calls = plans.callsOf("requalify_preview");
    ASSERT_EQ(calls.size(), 4);
    EXPECT_NE(calls[1].clientMutationID, mutationID);
    EXPECT_EQ(calls[1].clientMutationID, kept);
    EXPECT_EQ(calls[2].clientMutationID, kept);
    EXPECT_EQ(calls[3].clientMutationID, kept);
    EXPECT_TRUE(store.requalification());
}

TEST_F(VoiceCommandPreviewRequalificationTest, APendingRecordIsFinishedFirstThenTheArgumentsInASecondPass)
{
    plans.enqueue("requalify_preview", Script::error(503, "voice_command_preview_unavailable"));
    ASSERT_FALSE(resultOf(store.requalify(snapshotNamed(), {}, std::nullopt)));
    EXPECT_EQ(store.error(), VoiceCommandPreviewUIError::connectionRecoveryFailed);
    ASSERT_TRUE(store.requalification());
    const QString older = store.requalification()->clientMutationID;

    ASSERT_TRUE(resultOf(store.requalify(snapshotNamed(), { preferenceFor("notes") }, std::nullopt)));
    const auto calls = plans.callsOf("requalify_preview");
    ASSERT_EQ(calls.size(), 3);
    EXPECT_EQ(calls[1].clientMutationID, older);
    ASSERT_TRUE(calls[2].clientMutationID);
    EXPECT_NE(calls[2].clientMutationID, older);
    EXPECT_TRUE(calls[1].body.value("app_preferences").toArray().isEmpty());
    EXPECT_EQ(calls[2].body.value("app_preferences").toArray().size(), 1);
    EXPECT_EQ(store.serverPlan()->version, plan.version + 2);
    EXPECT_FALSE(store.requalification());
}

TEST_F(VoiceCommandPreviewRequalificationTest, ARecoveryRequestLiftsTheRemovalOfTheOutcomeItNames)
{
    const auto request = store.beginConnectionRecovery("o3");
    ASSERT_TRUE(request);
    plans.enqueue("requalify_preview", Script::edited(connectingO3()));
    ASSERT_TRUE(resultOf(store.requalify(snapshotNamed(), {}, std::nullopt, *request)));
    EXPECT_FALSE(store.automaticallyExcludedOutcomeIDs().contains("o3"));
    const QList<VoiceCommandPreviewOutcome> shown = store.plan()->outcomes;
    EXPECT_TRUE(std::any_of(shown.cbegin(), shown.cend(), [](const VoiceCommandPreviewOutcome& o) { return o.outcomeID == "o3"; }));
    EXPECT_TRUE(store.automaticallyExcludedOutcomeIDs().contains("o2"));
}

TEST_F(VoiceCommandPreviewRequalificationTest, ALateAnswerOfAnEndedSessionOrSupersededRecoveryChangesNothing)
{
    const struct {
        const char* label;
        std::function<void()> change;
    } cases[] = {
        { "session cancelled", [this] { store.cancel(); } },
        { "recovery superseded", [this] { ASSERT_TRUE(store.beginConnectionRecovery("o3")); } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        store.load(plan, "account-a", "live", std::nullopt, std::nullopt, QDateTime(QDate(2026, 3, 14), QTime(9, 0), QTimeZone::utc()));
        const auto request = store.beginConnectionRecovery("o3");
        ASSERT_TRUE(request);
        plans.enqueue("requalify_preview", Script::held());
        const int held = backend.heldCount();
        auto running = store.requalify(snapshotNamed(), {}, std::nullopt, *request);
        ASSERT_TRUE(testing::waitUntil([&] { return backend.heldCount() == held + 1; }));
        c.change();
        const std::optional<VoiceCommandPreviewPlan> server = store.serverPlan();
        backend.releaseHeld();
        const auto result = resultOf(running);
        ASSERT_FALSE(result);
        EXPECT_TRUE(result.error().isCancelled());
        EXPECT_EQ(store.serverPlan(), server);
        EXPECT_NE(store.error(), VoiceCommandPreviewUIError::connectionRecoveryFailed);
    }
}

TEST_F(VoiceCommandPreviewRequalificationTest, AnUnauthorizedAnswerEndsTheSession)
{
    plans.enqueue("requalify_preview", Script::error(401, "unauthenticated"));
    const auto result = resultOf(store.requalify(snapshotNamed(), {}, std::nullopt));
    ASSERT_FALSE(result);
    EXPECT_FALSE(result.error().isCancelled());
    EXPECT_EQ(store.error(), VoiceCommandPreviewUIError::authorizationFailed);
    EXPECT_FALSE(store.plan());
}

TEST(VoiceCommandPreviewRequalification, RefusedWithoutServiceOrPlanOrWhileNotEditable)
{
    PreviewStore store { nullptr };
    EXPECT_EQ(resultOf(store.requalify({}, {}, std::nullopt)).error().sessionError(), VoiceCommandPreviewUIError::recoveryFailed);
    EXPECT_EQ(resultOf(store.retryRequalification()).error().sessionError(), VoiceCommandPreviewUIError::recoveryFailed);
    EXPECT_FALSE(store.isRequalifying());
}

} // namespace
} // namespace venkal
