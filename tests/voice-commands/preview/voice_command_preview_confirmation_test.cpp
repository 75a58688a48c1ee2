#include "voice-commands/preview/voice_command_preview_store.h"

#include "tests/support/services/fake_voice_workflow_plan.h"
#include "tests/support/services/venkal_fake_backend.h"
#include "tests/support/runner/test_wait.h"
#include "tests/voice-commands/preview/voice_command_preview_plan_builder.h"
#include "voice-commands/backend/firebase_voice_workflow_service.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <atomic>

namespace venkal {
namespace {

using namespace voice_command_test;
using PreviewStore = VoiceCommandPreviewStore;
using State = PreviewStore::ConfirmState;
using testing::FakeVoiceWorkflowPlan;
using testing::resultOf;
using Script = FakeVoiceWorkflowPlan::Script;

const QString confirmationToken = QStringLiteral("confirmation-id-token");

QStringList& confirmationLines()
{
    static QStringList lines;
    return lines;
}

void collectConfirmationLines(QtMsgType, const QMessageLogContext& context, const QString& message)
{
    if (QLatin1String(context.category) == QLatin1String("com.venkal.VozudiRidiConfirmation"))
        confirmationLines().append(message);
}

// Keys whose `failAt`-th request (from 1) and every later one fail, as a locked keyring does.
class ConfirmationKeys final : public VoiceCommandPreviewRecoveryKeyProviding {
public:
    QCoro::Task<KeyResult> loadOrCreateKey() override
    {
        const int call = ++calls;
        if (failAt > 0 && call >= failAt)
            co_return Unexpected { VoiceCommandPreviewRecoveryError::keychain(-25293) };
        co_return QByteArray(32, 'k');
    }
    std::atomic<int> calls = 0;
    int failAt = 0;
};

// A store over a real snapshot file and the planning client against the test backend, with a
// loaded two-outcome preview whose draft is on disk.
class VoiceCommandPreviewConfirmationTest : public ::testing::Test {
public:
    void SetUp() override
    {
        backend.acceptIDToken(confirmationToken, QStringLiteral("account-a"));
        plans.confirmedOutcomes = QJsonArray { encoded(confirmedNoteOutcome("o1")), encoded(confirmedNoteOutcome("o2")) };
        BackendFunctionClientOptions options;
        options.origins = BackendOrigins { backend.origin().toString(), QString() };
        options.internalTestMode = [] { return false; };
        store.setService(std::make_shared<FirebaseVoiceWorkflowService>(
            FirebaseVoiceWorkflowService::PreviewSurface::voice, &network, nullptr, nullptr, options));
        store.setIDTokenProvider([this]() -> QCoro::Task<PreviewStore::IDTokenResult> {
            if (tokenFailure)
                co_return PreviewStore::IDTokenResult { Unexpected { *tokenFailure } };
            co_return PreviewStore::IDTokenResult { QString(confirmationToken) };
        });
        VoiceCommandPreviewFormattingContext formatting;
        formatting.timeZoneIdentifier = "Europe/Berlin";
        formatting.savingsPreparationSeconds = 3.5;
        store.load(planOf({ readyOutcome("o1"), readyOutcome("o2") }), "account-a", "live", std::nullopt, formatting, sessionStart());
        ASSERT_TRUE(testing::waitUntil([&] { return stored().has_value(); }));
        activities.clear();
        QLoggingCategory::setFilterRules(QStringLiteral("com.venkal.VozudiRidiConfirmation.info=true"));
        confirmationLines().clear();
        previousHandler = qInstallMessageHandler(collectConfirmationLines);
    }

    void TearDown() override
    {
        qInstallMessageHandler(previousHandler);
        QLoggingCategory::setFilterRules({});
        stored();
        QCoreApplication::processEvents();
    }

    static QJsonObject encoded(const VoiceCommandConfirmedOutcome& outcome)
    {
        return QJsonDocument::fromJson(outcome.encode().toJson()).object();
    }
    static QDateTime sessionStart() { return QDateTime::currentDateTimeUtc().addSecs(-60); }

    std::optional<VoiceCommandRecoveredPreview> stored()
    {
        auto read = resultOf(recovery->load({ "account-a", "live", QDateTime::currentDateTimeUtc() }));
        return read ? *read : std::nullopt;
    }
    std::optional<VoiceCommandConfirmPreviewRequest> storedSubmission()
    {
        const auto snapshot = stored();
        const auto* draft = snapshot ? std::get_if<VoiceCommandRecoveredPreview::Preview>(&snapshot->state) : nullptr;
        return draft ? draft->context.submission : std::nullopt;
    }

    // The log with every elapsed time checked to be a whole number and written as N.
    static QStringList normalizedLines()
    {
        QStringList lines;
        static const QRegularExpression elapsed(QStringLiteral("elapsed_ms=\\d+"));
        for (QString line : confirmationLines()) {
            if (line.contains(QLatin1String("elapsed_ms="))) {
                EXPECT_TRUE(line.contains(elapsed)) << line.toStdString();
            }
            lines.append(line.replace(elapsed, QStringLiteral("elapsed_ms=N")));
        }
        return lines;
    }

    static QString stageLine(const char* stage, const char* status = "success")
    {
        return QStringLiteral("confirmation stage=%1 status=%2 elapsed_ms=N").arg(QLatin1String(stage), QLatin1String(status));
    }
    static QString failureLine(const char* stage, bool responseReceived)
    {
        return QStringLiteral("confirmation stage=%1 status=failure elapsed_ms=N response_received=%2")
            .arg(QLatin1String(stage), responseReceived ? QStringLiteral("true") : QStringLiteral("false"));
    }

    // A confirmation refused for an outcome the user never saw as it came back.
    static QStringList notShownLines()
    {
        return { stageLine("savingSubmission"), stageLine("authentication"), stageLine("serverConfirmation"),
            QStringLiteral("confirmation receipt_failure=outcomeNotShown"), failureLine("receiptValidation", true) };
    }

    QStringList mutationIDsOf(const QString& operation) const
    {
        QStringList ids;
        for (const auto& call : plans.callsOf(operation))
            ids.append(call.clientMutationID.value_or(QString()));
        return ids;
    }

    QNetworkAccessManager network;
    testing::VenkalFakeBackend backend;
    FakeVoiceWorkflowPlan plans { backend };
    std::optional<VoiceCommandPreviewBackendFailure> tokenFailure;
    QTemporaryDir folder;
    std::shared_ptr<ConfirmationKeys> keys = std::make_shared<ConfirmationKeys>();
    std::shared_ptr<FileVoiceCommandPreviewRecoveryStore> recovery
        = std::make_shared<FileVoiceCommandPreviewRecoveryStore>(folder.filePath("preview-v1.enc"), keys);
    QList<State> activities;
    PreviewStore store { recovery, [this](const QString&, const PreviewStore::Activity& activity) { activities.append(activity.state); } };
    QtMessageHandler previousHandler = nullptr;
};

TEST_F(VoiceCommandPreviewConfirmationTest, AFirstAttemptRunsItsFiveStagesAndHandsTheSavedPlanOver)
{
    ASSERT_TRUE(resultOf(store.removeOutcome(PreviewStore::RemovalDisposition::userExcluded, "o2")));
    plans.confirmedOutcomes = QJsonArray { encoded(confirmedNoteOutcome("o1")) };
    activities.clear();
    const auto confirmed = resultOf(store.confirm());
    ASSERT_TRUE(confirmed);

    EXPECT_EQ(normalizedLines(),
        (QStringList { stageLine("savingSubmission"), stageLine("authentication"), stageLine("serverConfirmation"),
            stageLine("receiptValidation"), stageLine("savingConfirmation") }));
    EXPECT_EQ(activities, (QList<State> { State::submitting, State::confirmed }));
    EXPECT_EQ(store.confirmState(), State::confirmed);
    EXPECT_FALSE(store.plan());
    EXPECT_FALSE(store.serverPlan());
    EXPECT_FALSE(store.submission());
    EXPECT_FALSE(store.receivedConfirmation());
    EXPECT_TRUE(store.localMutations().isEmpty());
    EXPECT_TRUE(store.automaticallyExcludedOutcomeIDs().isEmpty());
    EXPECT_FALSE(store.isConfirming());
    EXPECT_FALSE(store.confirmationStage());
    EXPECT_FALSE(store.error());
    // What the result view shows beside the plan: o1 in scope, o2 excluded by the user.
    ASSERT_EQ(store.notCreatedOutcomes().size(), 1);
    EXPECT_EQ(store.notCreatedOutcomes().first().outcomeID, "o2");
    EXPECT_EQ(store.retainedSourceInputs().size(), 1);
    // The removal was sent with the request; the snapshot now holds exactly the returned plan,
    // with the savings prepared for its one outcome.
    const auto sent = plans.callsOf("confirm_preview");
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent.first().body.value("mutations").toArray().size(), 1);
    const auto snapshot = stored();
    ASSERT_TRUE(snapshot);
    const auto* saved = std::get_if<VoiceCommandRecoveredPreview::Confirmed>(&snapshot->state);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->plan, *confirmed);
    ASSERT_TRUE(saved->context.formattingContext && saved->context.formattingContext->preparedSavings);
    EXPECT_EQ(saved->context.formattingContext->preparedSavings->runID, "run-1");
    EXPECT_EQ(saved->context.formattingContext->preparedSavings->results.size(), 1);
    EXPECT_EQ(saved->context.formattingContext->preparedSavings->observedSeconds, 3.5);
    EXPECT_EQ(saved->context.notCreatedOutcomes.size(), 1);
}

// The failure table, first match wins, as the log, the published state and the snapshot show it.
TEST_F(VoiceCommandPreviewConfirmationTest, EachFailureEndsInTheStateItsFirstMatchingRuleGives)
{
    const struct Case {
        const char* what;
        std::function<void(VoiceCommandPreviewConfirmationTest&)> arrange;
        State state;
        VoiceCommandPreviewUIError error;
        bool submissionKept;
        QStringList lines;
        int statusQueries;
    } cases[] = {
        { "confirm answered 409", [](auto& t) { t.plans.enqueue("confirm_preview", Script::error(409, "preview_stale")); }, State::stale,
            VoiceCommandPreviewUIError::confirmationFailed, true,
            { stageLine("savingSubmission"), stageLine("authentication"), failureLine("serverConfirmation", false) }, 0 },
        { "lost reply, not accepted",
            [](auto& t) {
                t.plans.enqueue("confirm_preview", Script::error(500, "internal"));
                t.plans.enqueue("confirmation_status", Script::edited([](QJsonObject& body) { body.insert("accepted", false); }));
            },
            State::failed, VoiceCommandPreviewUIError::confirmationFailed, false,
            { stageLine("savingSubmission"), stageLine("authentication"), stageLine("serverConfirmation", "failure"),
                failureLine("checkingStatus", false) },
            1 },
        { "lost reply, status query failed",
            [](auto& t) {
                t.plans.enqueue("confirm_preview", Script::error(500, "internal"));
                t.plans.enqueue("confirmation_status", Script::error(503, "unavailable"));
            },
            State::unknown, VoiceCommandPreviewUIError::confirmationFailed, true,
            { stageLine("savingSubmission"), stageLine("authentication"), stageLine("serverConfirmation", "failure"),
                failureLine("checkingStatus", false) },
            1 },
        { "unreadable reply", [](auto& t) { t.plans.enqueue("confirm_preview", Script::raw(200, "{\"contract\":1}")); },
            State::invalidReceipt, VoiceCommandPreviewUIError::confirmationFailed, true,
            { stageLine("savingSubmission"), stageLine("authentication"), stageLine("serverConfirmation", "failure"),
                QStringLiteral("confirmation receipt_failure=invalidPayload"), failureLine("receiptValidation", true) },
            0 },
        { "reply without a receipt",
            [](auto& t) { t.plans.enqueue("confirm_preview", Script::edited([](QJsonObject& body) { body.remove("confirmation_receipt"); })); },
            State::invalidReceipt, VoiceCommandPreviewUIError::confirmationFailed, true,
            { stageLine("savingSubmission"), stageLine("authentication"), stageLine("serverConfirmation"),
                QStringLiteral("confirmation receipt_failure=missing"), failureLine("receiptValidation", true) },
            0 },
        { "receipt living an hour",
            [](auto& t) {
                t.plans.enqueue("confirm_preview", Script::edited([](QJsonObject& body) {
                    auto receipt = body.value("confirmation_receipt").toObject();
                    receipt.insert("expires_at", receipt.value("issued_at").toInteger() + 3600);
                    body.insert("confirmation_receipt", receipt);
                }));
            },
            State::invalidReceipt, VoiceCommandPreviewUIError::confirmationFailed, true,
            { stageLine("savingSubmission"), stageLine("authentication"), stageLine("serverConfirmation"),
                QStringLiteral("confirmation receipt_failure=invalidLifetime"), failureLine("receiptValidation", true) },
            0 },
        { "a confirmation naming the outcome the user removed",
            [](auto& t) {
                ASSERT_TRUE(resultOf(t.store.removeOutcome(PreviewStore::RemovalDisposition::userExcluded, "o2")));
                // A backend that ignores the removal it was sent.
                t.plans.appliesSentMutations = false;
                t.plans.confirmedOutcomes = QJsonArray { encoded(confirmedNoteOutcome("o1")), encoded(confirmedNoteOutcome("o2")) };
            },
            State::invalidReceipt, VoiceCommandPreviewUIError::confirmationFailed, true,
            { stageLine("savingSubmission"), stageLine("authentication"), stageLine("serverConfirmation"),
                QStringLiteral("confirmation receipt_failure=outcomeLeftOut"), failureLine("receiptValidation", true) },
            0 },
        { "a confirmation adding outcomes the preview never showed",
            [](auto& t) {
                t.plans.confirmedOutcomes = QJsonArray {};
                for (const char* id : { "o1", "o2", "o3", "o4", "o5", "o6" })
                    t.plans.confirmedOutcomes.append(encoded(confirmedNoteOutcome(id)));
            },
            State::invalidReceipt, VoiceCommandPreviewUIError::confirmationFailed, true, notShownLines(), 0 },
        { "a confirmation naming a shown outcome twice",
            [](auto& t) {
                t.plans.confirmedOutcomes = QJsonArray { encoded(confirmedNoteOutcome("o1")), encoded(confirmedNoteOutcome("o1")) };
            },
            State::invalidReceipt, VoiceCommandPreviewUIError::confirmationFailed, true, notShownLines(), 0 },
        { "a confirmation with an unshown outcome in place of a shown one",
            [](auto& t) {
                t.plans.confirmedOutcomes = QJsonArray { encoded(confirmedNoteOutcome("o1")), encoded(confirmedNoteOutcome("o9")) };
            },
            State::invalidReceipt, VoiceCommandPreviewUIError::confirmationFailed, true, notShownLines(), 0 },
        { "a confirmation turning a shown note into a task",
            [](auto& t) {
                VoiceCommandConfirmedOutcome task = confirmedNoteOutcome("o2");
                task.kind = VoiceCommandOutcomeKind::task;
                t.plans.confirmedOutcomes = QJsonArray { encoded(confirmedNoteOutcome("o1")), encoded(task) };
            },
            State::invalidReceipt, VoiceCommandPreviewUIError::confirmationFailed, true, notShownLines(), 0 },
        { "a confirmation sending a shown outcome to another app",
            [](auto& t) {
                VoiceCommandConfirmedOutcome elsewhere = confirmedNoteOutcome("o2");
                elsewhere.connectorID = "bear";
                elsewhere.profileID = "bear.default";
                t.plans.confirmedOutcomes = QJsonArray { encoded(confirmedNoteOutcome("o1")), encoded(elsewhere) };
            },
            State::invalidReceipt, VoiceCommandPreviewUIError::confirmationFailed, true, notShownLines(), 0 },
        { "token fetch failed on the network",
            [](auto& t) { t.tokenFailure = VoiceCommandPreviewBackendFailure { BackendTransportError { BackendTransportError::Kind::network, "down" } }; },
            State::failed, VoiceCommandPreviewUIError::confirmationFailed, false,
            { stageLine("savingSubmission"), failureLine("authentication", false) }, 0 },
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.what);
        TearDown();
        plans.clearScripts();
        tokenFailure.reset();
        store.cancel();
        store.load(planOf({ readyOutcome("o1"), readyOutcome("o2") }), "account-a", "live", std::nullopt, std::nullopt, sessionStart());
        ASSERT_TRUE(testing::waitUntil([&] { return stored().has_value(); }));
        const qsizetype statusBefore = plans.callsOf("confirmation_status").size();
        QLoggingCategory::setFilterRules(QStringLiteral("com.venkal.VozudiRidiConfirmation.info=true"));
        confirmationLines().clear();
        previousHandler = qInstallMessageHandler(collectConfirmationLines);
        row.arrange(*this);

        const auto result = resultOf(store.confirm());
        ASSERT_FALSE(result);
        EXPECT_EQ(normalizedLines(), row.lines);
        EXPECT_EQ(store.confirmState(), row.state);
        EXPECT_EQ(store.error(), row.error);
        EXPECT_EQ(store.submission().has_value(), row.submissionKept);
        EXPECT_FALSE(store.isConfirming());
        EXPECT_FALSE(store.confirmationStage());
        EXPECT_EQ(plans.callsOf("confirmation_status").size() - statusBefore, row.statusQueries);
        // The snapshot holds the request while it may have reached the server, else the draft.
        EXPECT_EQ(storedSubmission().has_value(), row.submissionKept);
        if (row.submissionKept) {
            EXPECT_EQ(storedSubmission(), store.submission());
        }
    }
}

TEST_F(VoiceCommandPreviewConfirmationTest, ALostReplyThatWasTakenIsSentAgainWithTheSameMutationID)
{
    // The backend took the request; only its answer failed.
    plans.enqueue("confirm_preview", Script::error(500, "internal"));
    const auto confirmed = resultOf(store.confirm());
    ASSERT_TRUE(confirmed);
    EXPECT_EQ(normalizedLines(),
        (QStringList { stageLine("savingSubmission"), stageLine("authentication"), stageLine("serverConfirmation", "failure"),
            stageLine("checkingStatus"), stageLine("serverConfirmation"), stageLine("receiptValidation"),
            stageLine("savingConfirmation") }));
    const QStringList ids = mutationIDsOf("confirm_preview");
    ASSERT_EQ(ids.size(), 2);
    EXPECT_EQ(ids.at(0), ids.at(1));
    EXPECT_EQ(mutationIDsOf("confirmation_status"), QStringList { ids.at(0) });
    EXPECT_EQ(plans.acceptedConfirmations().size(), 1);
    EXPECT_EQ(store.confirmState(), State::confirmed);
}

TEST_F(VoiceCommandPreviewConfirmationTest, AnUnknownAnswerIsReconciledNextTimeAndAfterARestartWithTheSameMutationID)
{
    plans.enqueue("confirm_preview", Script::error(502, "bad_gateway"));
    plans.enqueue("confirmation_status", Script::error(503, "unavailable"));
    ASSERT_FALSE(resultOf(store.confirm()));
    ASSERT_EQ(store.confirmState(), State::unknown);
    const QString first = store.submission()->clientMutationID;
    EXPECT_TRUE(store.canReconcile());

    // A restart: a new store over the same snapshot comes back waiting for the answer.
    QList<State> restoredActivities;
    PreviewStore restarted { recovery, [&](const QString&, const PreviewStore::Activity& activity) { restoredActivities.append(activity.state); } };
    restarted.setService(std::make_shared<FirebaseVoiceWorkflowService>(FirebaseVoiceWorkflowService::PreviewSurface::voice, &network,
        nullptr, nullptr, [&] {
            BackendFunctionClientOptions options;
            options.origins = BackendOrigins { backend.origin().toString(), QString() };
            options.internalTestMode = [] { return false; };
            return options;
        }()));
    restarted.setIDTokenProvider([]() -> QCoro::Task<PreviewStore::IDTokenResult> { co_return PreviewStore::IDTokenResult { QString(confirmationToken) }; });
    const auto restored = resultOf(restarted.recover("account-a", "live", std::nullopt, QDateTime::currentDateTimeUtc()));
    ASSERT_TRUE(restored && std::holds_alternative<VoiceCommandRecoveredPreview::Preview>(*restored));
    EXPECT_EQ(restarted.confirmState(), State::unknown);
    EXPECT_EQ(restoredActivities, (QList<State> { State::idle, State::unknown }));
    ASSERT_TRUE(restarted.submission());
    EXPECT_EQ(restarted.submission()->clientMutationID, first);

    confirmationLines().clear();
    const auto confirmed = resultOf(restarted.confirm());
    ASSERT_TRUE(confirmed);
    EXPECT_EQ(normalizedLines(),
        (QStringList { stageLine("savingSubmission"), stageLine("authentication"), stageLine("checkingStatus"),
            stageLine("serverConfirmation"), stageLine("receiptValidation"), stageLine("savingConfirmation") }));
    for (const QString& id : mutationIDsOf("confirm_preview") + mutationIDsOf("confirmation_status"))
        EXPECT_EQ(id, first);
    EXPECT_EQ(plans.acceptedConfirmations().size(), 1);
}

TEST_F(VoiceCommandPreviewConfirmationTest, AFailedSaveOfTheConfirmationResumesWithoutSendingAgain)
{
    // The submission is the second key request (the draft took the first).
    keys->failAt = keys->calls + 2;
    ASSERT_FALSE(resultOf(store.confirm()));
    EXPECT_EQ(store.confirmState(), State::persistenceFailed);
    EXPECT_EQ(store.error(), VoiceCommandPreviewUIError::confirmationFailed);
    EXPECT_TRUE(store.receivedConfirmation());
    EXPECT_TRUE(store.submission());
    EXPECT_EQ(normalizedLines().last(), failureLine("savingConfirmation", true));
    ASSERT_TRUE(store.canResumePersistence());

    keys->failAt = 0;
    confirmationLines().clear();
    const auto confirmed = resultOf(store.confirm());
    ASSERT_TRUE(confirmed);
    EXPECT_EQ(normalizedLines(), (QStringList { stageLine("authentication"), stageLine("savingConfirmation") }));
    EXPECT_EQ(plans.callsOf("confirm_preview").size(), 1);
    EXPECT_EQ(store.confirmState(), State::confirmed);
}

TEST_F(VoiceCommandPreviewConfirmationTest, CancellationAndANewSessionWhileTheRequestIsInFlight)
{
    // The task cancelled: the request may have been taken, so the answer is unknown and kept.
    plans.enqueue("confirm_preview", Script::held());
    CancellationToken task;
    auto confirming = store.confirm(task);
    ASSERT_TRUE(testing::waitUntil([&] { return !plans.callsOf("confirm_preview").isEmpty() || backend.heldCount() > 0; }));
    task.cancel();
    const auto cancelled = resultOf(std::move(confirming));
    ASSERT_FALSE(cancelled);
    EXPECT_TRUE(cancelled.error().isCancelled());
    EXPECT_EQ(store.confirmState(), State::unknown);
    EXPECT_TRUE(store.submission());
    EXPECT_TRUE(plans.callsOf("confirmation_status").isEmpty());
    backend.releaseHeld();

    // The session replaced: the call ends cancelled and what the new session shows stays.
    store.cancel();
    store.load(planOf({ readyOutcome("o1") }), "account-a", "live", std::nullopt, std::nullopt, sessionStart());
    plans.enqueue("confirm_preview", Script::held());
    const qsizetype sentBefore = backend.heldCount();
    auto second = store.confirm();
    ASSERT_TRUE(testing::waitUntil([&] { return backend.heldCount() > sentBefore; }));
    store.cancel();
    // The backend answers after all: the answer belongs to a session that is gone.
    backend.releaseHeld();
    const auto dropped = resultOf(std::move(second));
    ASSERT_FALSE(dropped);
    EXPECT_TRUE(dropped.error().isCancelled());
    EXPECT_EQ(store.confirmState(), State::idle);
    EXPECT_FALSE(store.isConfirming());
    EXPECT_FALSE(store.error());
    EXPECT_FALSE(stored());
}

TEST_F(VoiceCommandPreviewConfirmationTest, RefusedCallsPublishNothingAndAnAuthorizationFailureEndsTheSession)
{
    CancellationToken cancelled;
    cancelled.cancel();
    EXPECT_TRUE(resultOf(store.confirm(cancelled)).error().isCancelled());
    PreviewStore empty { recovery };
    EXPECT_EQ(resultOf(empty.confirm()).error().sessionError(), VoiceCommandPreviewUIError::noPlan);
    EXPECT_TRUE(activities.isEmpty());
    EXPECT_TRUE(confirmationLines().isEmpty());

    plans.enqueue("confirm_preview", Script::error(401, "unauthenticated"));
    ASSERT_FALSE(resultOf(store.confirm()));
    EXPECT_EQ(store.error(), VoiceCommandPreviewUIError::authorizationFailed);
    EXPECT_EQ(store.confirmState(), State::failed);
    EXPECT_FALSE(store.plan());
    EXPECT_FALSE(store.submission());
    EXPECT_FALSE(stored());
}

} // namespace
} // namespace venkal

namespace venkal {
namespace {

// A second store over the snapshot the first one left: what comes back after a restart.
class VoiceCommandPreviewRecoveryTest : public VoiceCommandPreviewConfirmationTest {
public:
    void SetUp() override
    {
        VoiceCommandPreviewConfirmationTest::SetUp();
        restarted.setService(std::make_shared<FirebaseVoiceWorkflowService>(
            FirebaseVoiceWorkflowService::PreviewSurface::voice, &network, nullptr, nullptr, [&] {
                BackendFunctionClientOptions options;
                options.origins = BackendOrigins { backend.origin().toString(), QString() };
                options.internalTestMode = [] { return false; };
                return options;
            }()));
        restarted.setIDTokenProvider([this]() -> QCoro::Task<PreviewStore::IDTokenResult> {
            if (tokenFailure)
                co_return PreviewStore::IDTokenResult { Unexpected { *tokenFailure } };
            co_return PreviewStore::IDTokenResult { QString(confirmationToken) };
        });
    }

    std::optional<PreviewStore::RecoveredState> recover(std::optional<VoiceCommandPreviewFormattingContext> legacy = std::nullopt)
    {
        return resultOf(restarted.recover("account-a", "live", std::move(legacy), QDateTime::currentDateTimeUtc()));
    }

    QList<State> restartedActivities;
    PreviewStore restarted { recovery, [this](const QString&, const PreviewStore::Activity& activity) { restartedActivities.append(activity.state); } };
};

TEST_F(VoiceCommandPreviewRecoveryTest, ADraftComesBackWithItsScopeEditsAndOnlyTheExclusionsStillRemoved)
{
    VoiceCommandPreviewRecoverySnapshot draft;
    draft.createdAt = sessionStart();
    draft.accountScopeDigest = VoiceCommandPreviewRecoverySnapshot::scopeDigest("account-a");
    draft.environment = "live";
    draft.previewPlan = planOf({ readyOutcome("o1"), readyOutcome("o2"), readyOutcome("o3") });
    draft.pendingMutations = QList<VoiceCommandPreviewMutation> { mutationOf(VoiceCommandPreviewOperation::removeOutcome, "o3") };
    draft.scopeMutations = QList<VoiceCommandPreviewMutation> { mutationOf(VoiceCommandPreviewOperation::removeOutcome, "o2") };
    draft.automaticallyExcludedOutcomeIDs = QSet<QString> { "o1", "o2" };
    ASSERT_TRUE(resultOf(recovery->save(draft, std::nullopt)));
    VoiceCommandPreviewFormattingContext legacy;
    legacy.timeZoneIdentifier = "Asia/Tokyo";

    const auto restored = recover(legacy);
    ASSERT_TRUE(restored);
    const auto* preview = std::get_if<VoiceCommandRecoveredPreview::Preview>(&*restored);
    ASSERT_TRUE(preview);
    EXPECT_EQ(restarted.localMutations(), *draft.scopeMutations);
    EXPECT_EQ(restarted.automaticallyExcludedOutcomeIDs(), QSet<QString> { "o2" });
    EXPECT_EQ(restarted.formattingContext(), legacy);
    EXPECT_EQ(preview->plan, *restarted.plan());
    EXPECT_EQ(restarted.serverPlan(), draft.previewPlan);
    EXPECT_EQ(restarted.activityRunID(), "run-1");
    EXPECT_EQ(restartedActivities, QList<State> { State::idle });
    EXPECT_EQ(restarted.confirmState(), State::idle);
    EXPECT_TRUE(restarted.canConfirm());
    // A draft never asks the backend.
    EXPECT_TRUE(plans.callsOf("validate_confirmation").isEmpty());
}

// The confirmed plan's rows: what the backend and the token say decides whether the plan is
// trusted, kept for later, or deleted for good.
TEST_F(VoiceCommandPreviewRecoveryTest, AConfirmedPlanIsDeletedOnlyWhenTheBackendOrItsReceiptRefusesIt)
{
    const struct Case {
        const char* what;
        std::function<void(VoiceCommandPreviewRecoveryTest&)> arrange;
        bool restored;
        bool snapshotKept;
        std::optional<VoiceCommandPreviewUIError> error;
    } cases[] = {
        { "valid and bound", [](auto&) {}, true, true, std::nullopt },
        { "the backend holds it invalid", [](auto& t) { t.plans.confirmationValid = false; }, false, false, std::nullopt },
        { "validation unavailable", [](auto& t) { t.plans.enqueue("validate_confirmation", Script::error(503, "unavailable")); }, false,
            true, VoiceCommandPreviewUIError::recoveryFailed },
        { "validation answered 401", [](auto& t) { t.plans.enqueue("validate_confirmation", Script::error(401, "unauthenticated")); },
            false, true, VoiceCommandPreviewUIError::recoveryFailed },
        { "token fetch failed on the network",
            [](auto& t) { t.tokenFailure = VoiceCommandPreviewBackendFailure { BackendTransportError { BackendTransportError::Kind::network, "down" } }; },
            false, true, VoiceCommandPreviewUIError::recoveryFailed },
        { "not signed in",
            [](auto& t) {
                t.tokenFailure = VoiceCommandPreviewBackendFailure { FirebaseAuthServiceError::plain(FirebaseAuthServiceError::Kind::notSignedIn) };
            },
            false, false, VoiceCommandPreviewUIError::authorizationFailed },
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.what);
        plans.clearScripts();
        plans.confirmationValid = true;
        tokenFailure.reset();
        store.cancel();
        store.load(planOf({ readyOutcome("o1"), readyOutcome("o2") }), "account-a", "live", std::nullopt, std::nullopt, sessionStart());
        ASSERT_TRUE(resultOf(store.removeOutcome(PreviewStore::RemovalDisposition::userExcluded, "o2")));
        plans.confirmedOutcomes = QJsonArray { encoded(confirmedNoteOutcome("o1")) };
        const auto confirmed = resultOf(store.confirm());
        ASSERT_TRUE(confirmed);
        row.arrange(*this);

        const auto restored = recover();
        EXPECT_EQ(restored.has_value(), row.restored);
        EXPECT_EQ(stored().has_value(), row.snapshotKept);
        EXPECT_EQ(restarted.error(), row.error);
        EXPECT_FALSE(restarted.plan());
        EXPECT_EQ(restarted.confirmState(), row.error == VoiceCommandPreviewUIError::authorizationFailed ? State::failed : State::idle);
        if (const auto* plan = restored ? std::get_if<VoiceCommandRecoveredPreview::Confirmed>(&*restored) : nullptr) {
            EXPECT_EQ(plan->plan, *confirmed);
            EXPECT_TRUE(plan->plan.serverTimeAnchor);
            EXPECT_FALSE(restarted.activityRunID());
            ASSERT_EQ(restarted.notCreatedOutcomes().size(), 1);
            EXPECT_EQ(restarted.notCreatedOutcomes().first().outcomeID, "o2");
        }
        // A refused plan is gone; anything else is tried again by the next recovery.
        if (row.snapshotKept && !row.restored) {
            tokenFailure.reset();
            plans.clearScripts();
            EXPECT_TRUE(recover().has_value());
            EXPECT_FALSE(restarted.error());
        }
        restarted.cancel();
    }
}

TEST_F(VoiceCommandPreviewRecoveryTest, ASessionStartedWhileTheValidationIsInFlightIsLeftAlone)
{
    plans.confirmedOutcomes = QJsonArray { encoded(confirmedNoteOutcome("o1")) };
    ASSERT_TRUE(resultOf(store.removeOutcome(PreviewStore::RemovalDisposition::userExcluded, "o2")));
    ASSERT_TRUE(resultOf(store.confirm()));
    plans.enqueue("validate_confirmation", Script::held());
    auto recovering = restarted.recover("account-a", "live", std::nullopt, QDateTime::currentDateTimeUtc());
    ASSERT_TRUE(testing::waitUntil([&] { return backend.heldCount() > 0; }));
    const auto newer = planOf({ readyOutcome("o7") });
    // A new preview starts in the same store while the answer is on its way.
    restarted.load(newer, "account-a", "live", std::nullopt, std::nullopt, sessionStart());
    backend.releaseHeld();
    EXPECT_FALSE(resultOf(std::move(recovering)));
    ASSERT_TRUE(restarted.serverPlan());
    EXPECT_EQ(restarted.serverPlan()->outcomes.first().outcomeID, "o7");
    EXPECT_FALSE(restarted.error());
}

TEST_F(VoiceCommandPreviewRecoveryTest, NothingFoundLeavesTheErrorAndAFailedLoadKeepsAnAuthorizationFailure)
{
    store.cancel();
    EXPECT_FALSE(recover());
    EXPECT_FALSE(restarted.plan());
    EXPECT_FALSE(restarted.error());

    const auto writeDraft = [&] {
        keys->failAt = 0;
        store.load(planOf({ readyOutcome("o1") }), "account-a", "live", std::nullopt, std::nullopt, sessionStart());
        return testing::waitUntil([&] { return stored().has_value(); });
    };
    ASSERT_TRUE(writeDraft());
    keys->failAt = keys->calls + 1;
    EXPECT_FALSE(recover());
    EXPECT_EQ(restarted.error(), VoiceCommandPreviewUIError::recoveryFailed);
    keys->failAt = 0;
    EXPECT_TRUE(stored()) << "a snapshot that could not be read stays";

    restarted.invalidateAuthentication();
    ASSERT_TRUE(writeDraft());
    keys->failAt = keys->calls + 1;
    EXPECT_FALSE(recover());
    EXPECT_EQ(restarted.error(), VoiceCommandPreviewUIError::authorizationFailed);
    keys->failAt = 0;
}

} // namespace
} // namespace venkal
