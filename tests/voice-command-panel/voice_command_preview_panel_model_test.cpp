#include "voice-command-panel/voice_command_preview_panel_model.h"

#include "voice-command-panel/hud/voice_command_preview_panel_controller.h"

#include "tests/support/runner/test_wait.h"
#include "tests/voice-command-panel/voice_command_preview_panel_rig.h"

#include <qcoro/qcorotimer.h>

#include <gtest/gtest.h>

namespace venkal {
namespace {

using namespace voice_command_panel_test;
using voice_command_test::planOf;
using voice_command_test::readyOutcome;
using Model = VoiceCommandPreviewPanelModel;
using Key = VoiceCommandPreviewCopy::Key;

VoiceCommandPreviewOutcome outcomeWith(const QString& id, VoiceCommandCapabilityAvailability availability,
    VoiceCommandValidationState validation = VoiceCommandValidationState::ready)
{
    VoiceCommandPreviewOutcome outcome = readyOutcome(id);
    outcome.availability.state = availability;
    outcome.validation.state = validation;
    if (validation == VoiceCommandValidationState::needsInput) {
        outcome.canonicalFields.remove(QStringLiteral("body"));
        outcome.validation.missingFields = { QStringLiteral("body") };
    }
    return outcome;
}

TEST(VoiceCommandPreviewPanelModel, EachOutcomeShowsItsTitleKindDestinationAndWhatItNeeds)
{
    PanelRig rig;
    VoiceCommandPreviewOutcome task = readyOutcome("task", VoiceCommandOutcomeKind::task);
    task.selectedApp->targetToken = QStringLiteral("inbox");
    rig.load(planOf({ readyOutcome("note"), task,
        outcomeWith("connect", VoiceCommandCapabilityAvailability::connectRequired),
        outcomeWith("permission", VoiceCommandCapabilityAvailability::permissionRequired),
        outcomeWith("missing", VoiceCommandCapabilityAvailability::ready, VoiceCommandValidationState::needsInput) }));
    Model model(rig.store, InterfaceLanguage::german, { { QStringLiteral("inbox"), QStringLiteral("Eingang") } }, rig.callbacks());

    const struct {
        const char* id;
        const char* title;
        const char* kind;
        const char* destination;
        const char* state;
        std::optional<Key> recovery;
    } expected[] = {
        { "note", "Body", "Notiz", "notes", "", std::nullopt },
        { "task", "Pay rent", "Aufgabe", "Eingang", "", std::nullopt },
        { "connect", "Body", "Notiz", "notes", "", Key::connectApp },
        { "permission", "Body", "Notiz", "notes", "", Key::allowAccess },
        { "missing", "Notiz", "Notiz", "notes", "Erforderlich", std::nullopt },
    };
    const QList<Model::Row> rows = model.rows();
    ASSERT_EQ(rows.size(), qsizetype(std::size(expected)));
    for (qsizetype index = 0; index < rows.size(); ++index) {
        const auto& want = expected[index];
        SCOPED_TRACE(want.id);
        EXPECT_EQ(rows[index].outcomeID, QLatin1String(want.id));
        EXPECT_EQ(rows[index].title, QString::fromUtf8(want.title));
        EXPECT_EQ(rows[index].kindText, QString::fromUtf8(want.kind));
        EXPECT_EQ(rows[index].destinationText, QString::fromUtf8(want.destination));
        EXPECT_EQ(rows[index].stateText, QString::fromUtf8(want.state));
        EXPECT_EQ(rows[index].recoveryAction, want.recovery);
        EXPECT_FALSE(rows[index].excluded);
        EXPECT_EQ(rows[index].togglable, !want.recovery && !*want.state) << "only what can be created can be left out";
    }
    EXPECT_EQ(VoiceCommandPreviewOutcomeList::scopeSummary(*rig.store, nullptr, InterfaceLanguage::german).ready,
        QStringLiteral("Bereit: 2"));
    EXPECT_EQ(model.confirmTitle(), QStringLiteral("2 Elemente erstellen"));
    EXPECT_EQ(model.cancelTitle(), QStringLiteral("Abbrechen"));
}

TEST(VoiceCommandPreviewPanelModel, LeavingAnOutcomeOutAndTakingItBackGoesThroughTheStore)
{
    PanelRig rig;
    rig.load(planOf({ readyOutcome("o1"), readyOutcome("o2") }));
    Model model(rig.store, InterfaceLanguage::english, {}, rig.callbacks());
    ASSERT_EQ(model.confirmTitle(), QStringLiteral("Create 2 items"));

    model.toggleOutcome("o2");
    ASSERT_TRUE(testing::waitUntil([&] { return model.rows().value(1).excluded; }, "o2 to be left out"));
    EXPECT_EQ(model.rows().value(1).stateText, QStringLiteral("Not creating this time"));
    EXPECT_EQ(model.confirmTitle(), QStringLiteral("Create 1 item"));
    // Left out, it still could be created as it stands: the summary, shown now, counts it.
    ASSERT_TRUE(model.scopeSummary());
    EXPECT_EQ(model.scopeSummary()->ready, QStringLiteral("Ready: 2"));

    model.toggleOutcome("o2");
    ASSERT_TRUE(testing::waitUntil([&] { return !model.rows().value(1).excluded; }, "o2 to be taken back"));
    EXPECT_EQ(model.confirmTitle(), QStringLiteral("Create 2 items"));
}

TEST(VoiceCommandPreviewPanelModel, AnOutcomesApplicationIsRememberedAsTheDefaultAndForgottenAgain)
{
    PanelRig rig;
    VoiceCommandPreviewOutcome connected = readyOutcome("o1");
    connected.selectedApp->connectorInstanceID = QStringLiteral("inst-1");
    VoiceCommandPreviewOutcome placeless = readyOutcome("o2");
    placeless.selectedApp->connectorInstanceID = QStringLiteral("inst-1");
    placeless.selectedApp->targetToken.reset();
    rig.load(planOf({ connected, placeless, readyOutcome("o3") }));
    Model model(rig.store, InterfaceLanguage::english, {}, rig.callbacks());
    ASSERT_EQ(model.rows().size(), 3);
    EXPECT_EQ(model.rows()[0].preferenceAction, Key::saveTargetDefault);
    EXPECT_EQ(model.rows()[1].preferenceAction, std::nullopt) << "no place to remember";
    EXPECT_EQ(model.rows()[2].preferenceAction, std::nullopt) << "no connection to remember";

    model.togglePreference("o1");
    EXPECT_EQ(model.rows()[0].preferenceAction, Key::clearTargetDefault);
    model.togglePreference("o1");
    EXPECT_EQ(model.rows()[0].preferenceAction, Key::saveTargetDefault);
    EXPECT_EQ(rig.calls, (QStringList { "remember:o1:default", "forget:o1:default" }));

    rig.store->cancel();
    model.togglePreference("o1");
    EXPECT_EQ(rig.calls.size(), 2) << "an ended session forwards nothing";
}

TEST(VoiceCommandPreviewPanelModel, ConfirmingShowsTheResultFirstThenHandsThePlanToTheFlow)
{
    PanelRig rig;
    rig.load(planOf({ readyOutcome("o1"), readyOutcome("o2") }));
    Model model(rig.store, InterfaceLanguage::english, {}, rig.callbacks());
    std::optional<Model::Phase> phaseWhenConfirmed;
    rig.onConfirmedSeen = [&] { phaseWhenConfirmed = model.phase(); };
    ASSERT_TRUE(model.canConfirm());

    model.confirm();
    EXPECT_FALSE(model.canConfirm()) << "a second confirm while the first is on its way";
    model.confirm();
    ASSERT_TRUE(testing::waitUntil([&] { return rig.confirmed.has_value(); }, "the confirmation"));
    EXPECT_EQ(rig.calls, QStringList { "confirmed" });
    EXPECT_EQ(rig.plans.callsOf(QStringLiteral("confirm_preview")).size(), 1);
    EXPECT_EQ(phaseWhenConfirmed, Model::Phase::result);
    // Before anything was issued every outcome waits.
    EXPECT_EQ(model.statusText(), QStringLiteral("Creating…"));
    ASSERT_EQ(model.rows().size(), 2);
    EXPECT_EQ(model.rows()[0].stateText, QStringLiteral("Waiting"));

    // The flow's result replaces it; the finished run says so.
    VoiceCommandEffectResult result = VoiceCommandPreviewHUDController::pendingResult(*rig.confirmed);
    bool stopped = false;
    VoiceCommandPreviewHUDController::ResultHandlers handlers;
    handlers.onStop = [&] { stopped = true; };
    ASSERT_TRUE(model.showResult(*rig.confirmed, result, {}, handlers));
    for (VoiceCommandEffectReceipt& receipt : result.receipts)
        receipt.state = VoiceCommandEffectState::created;
    result.aggregateState = voiceCommandAggregateEffectState(result.receipts);
    model.applyResult(result);
    EXPECT_EQ(model.statusText(), QString()) << "every row already says it";
    EXPECT_EQ(model.rows()[1].stateText, QStringLiteral("Created"));
    EXPECT_EQ(model.confirmTitle(), QStringLiteral("Done"));

    // Done closes the panel and only then stops the run.
    QStringList order;
    QObject::connect(&model, &Model::dismissRequested, [&] { order.append(QStringLiteral("dismiss")); });
    handlers.onStop = [&] { order.append(QStringLiteral("stop")); };
    ASSERT_TRUE(model.showResult(*rig.confirmed, result, {}, handlers));
    model.confirm();
    EXPECT_EQ(order, (QStringList { "dismiss", "stop" }));
    EXPECT_FALSE(stopped) << "the replaced handler is not called";
}

// The result's actions by the receipts it holds: a retry for what failed before its write and
// for what the run held back after an unknown write, never for the unknown write itself.
TEST(VoiceCommandPreviewPanelModel, RetryIsOfferedForWhatFailedBeforeItsWriteOrNeverStarted)
{
    using S = VoiceCommandEffectState;
    const struct {
        const char* name;
        QList<S> states;
        QList<std::optional<Key>> actions;
        const char* status;
    } cases[] = {
        { "held back after an unknown write", { S::created, S::outcomeUnknown, S::prepared },
            { std::nullopt, Key::verifyInApp, Key::retry }, "Unverified" },
        { "a write still in flight", { S::dispatching, S::prepared, S::prepared },
            { std::nullopt, std::nullopt, std::nullopt }, "Creating…" },
        { "an unknown write while another is in flight", { S::outcomeUnknown, S::dispatching, S::prepared },
            { Key::verifyInApp, std::nullopt, std::nullopt }, "Creating…" },
        { "waiting for its turn", { S::created, S::prepared, S::prepared },
            { std::nullopt, std::nullopt, std::nullopt }, "Creating…" },
        { "failed before its write", { S::created, S::failedBeforeWrite, S::failed },
            { std::nullopt, Key::retry, std::nullopt }, "Creation failed" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PanelRig rig;
        rig.load(planOf({ readyOutcome("o1"), readyOutcome("o2"), readyOutcome("o3") }));
        Model model(rig.store, InterfaceLanguage::english, {}, rig.callbacks());
        model.confirm();
        ASSERT_TRUE(testing::waitUntil([&] { return rig.confirmed.has_value(); }, "the confirmation"));
        VoiceCommandEffectResult result = VoiceCommandPreviewHUDController::pendingResult(*rig.confirmed);
        for (int i = 0; i < result.receipts.size(); ++i) {
            result.receipts[i].state = c.states[i];
            result.receipts[i].retryAllowed = c.states[i] == S::failedBeforeWrite;
        }
        result.aggregateState = voiceCommandAggregateEffectState(result.receipts);
        QStringList retried;
        VoiceCommandPreviewHUDController::ResultHandlers handlers;
        handlers.onRetry = [&](QString outcomeID) -> QCoro::Task<VoiceCommandEffectReceipt> {
            retried.append(outcomeID);
            VoiceCommandEffectReceipt created;
            created.outcomeID = outcomeID;
            created.state = S::created;
            co_return created;
        };
        handlers.onReconcile = [](QString) -> QCoro::Task<VoiceCommandEffectReceipt> { co_return {}; };
        ASSERT_TRUE(model.showResult(*rig.confirmed, result, {}, handlers));
        QList<std::optional<Key>> actions;
        for (const Model::Row& row : model.rows())
            actions.append(row.resultAction);
        EXPECT_EQ(actions, c.actions);
        EXPECT_EQ(model.statusText(), QString::fromUtf8(c.status));

        // Each offered retry reaches the run's retry; nothing else does.
        QStringList offered;
        for (const Model::Row& row : model.rows()) {
            if (row.resultAction == Key::retry) {
                offered.append(row.outcomeID);
                model.retryOutcome(row.outcomeID);
            }
        }
        ASSERT_TRUE(testing::waitUntil([&] { return retried.size() == offered.size(); }, "the retries"));
        EXPECT_EQ(retried, offered);
    }
}

// A result shown in the preview's own rows: an unverified write nothing can look for asks the
// person there too, in place of its check; each answer reaches the run once, and while it runs
// the row offers nothing.
TEST(VoiceCommandPreviewPanelModel, AnUnverifiedRowAsksThePersonWhereTheRunTakesAnAnswer)
{
    using S = VoiceCommandEffectState;
    for (const bool created : { true, false }) {
        SCOPED_TRACE(created ? "it was created" : "not created");
        PanelRig rig;
        rig.load(planOf({ readyOutcome("o1"), readyOutcome("o2") }));
        Model model(rig.store, InterfaceLanguage::english, {}, rig.callbacks());
        model.confirm();
        ASSERT_TRUE(testing::waitUntil([&] { return rig.confirmed.has_value(); }, "the confirmation"));
        VoiceCommandEffectResult result = VoiceCommandPreviewHUDController::pendingResult(*rig.confirmed);
        result.receipts[0].state = S::outcomeUnknown;
        result.aggregateState = voiceCommandAggregateEffectState(result.receipts);
        QList<QPair<QString, bool>> answers;
        bool release = false;
        VoiceCommandPreviewHUDController::ResultHandlers handlers;
        handlers.onReconcile = [](QString) -> QCoro::Task<VoiceCommandEffectReceipt> { co_return {}; };
        handlers.onAnswer = [&](QString outcomeID, bool answer) -> QCoro::Task<VoiceCommandEffectReceipt> {
            answers.append({ outcomeID, answer });
            while (!release)
                co_await QCoro::sleepFor(std::chrono::milliseconds(1));
            VoiceCommandEffectReceipt settled = result.receipts[0];
            settled.state = S::created;
            co_return settled;
        };
        ASSERT_TRUE(model.showResult(*rig.confirmed, result, {}, handlers));
        const auto asked = std::optional(std::pair { QStringLiteral("It was created"), QStringLiteral("Not created") });
        EXPECT_EQ(model.rows()[0].answerAction, asked);
        EXPECT_FALSE(model.rows()[0].resultAction) << "no check of a write nothing can look for";
        EXPECT_FALSE(model.rows()[1].answerAction);

        model.answerOutcome(QStringLiteral("o2"), created);
        model.answerOutcome(QStringLiteral("o1"), created);
        model.answerOutcome(QStringLiteral("o1"), !created);
        EXPECT_FALSE(model.rows()[0].answerAction) << "asked again while the answer runs";
        release = true;
        ASSERT_TRUE(testing::waitUntil([&] { return model.rows()[0].stateText == QStringLiteral("Created"); }, "the answer shown"));
        EXPECT_EQ(answers, (QList<QPair<QString, bool>> { { QStringLiteral("o1"), created } }));
        EXPECT_FALSE(model.rows()[0].answerAction);
    }
}

TEST(VoiceCommandPreviewPanelController, TheShownRunIsStoppedOnceAndLastWhicheverWayThePanelCloses)
{
    const struct {
        const char* label;
        std::function<void(VoiceCommandPreviewPanelController&)> close;
    } cases[] = {
        { "Done in the result", [](VoiceCommandPreviewPanelController& panel) { panel.model()->confirm(); } },
        { "dismissed by the application", [](VoiceCommandPreviewPanelController& panel) { panel.dismiss(); } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        PanelRig rig;
        rig.load(planOf({ readyOutcome("o1") }));
        VoiceCommandPreviewPanelController panel(false);
        panel.show(rig.store, InterfaceLanguage::english, {}, rig.callbacks());
        panel.model()->confirm();
        ASSERT_TRUE(testing::waitUntil([&] { return rig.confirmed.has_value(); }, "the confirmation"));
        QStringList order;
        QObject::connect(&panel, &VoiceCommandPreviewPanelController::presentationChanged, [&] {
            order.append(panel.model() ? QStringLiteral("shown") : QStringLiteral("closed"));
        });
        VoiceCommandPreviewHUDController::ResultHandlers handlers;
        handlers.onStop = [&] { order.append(QStringLiteral("stop")); };
        ASSERT_TRUE(panel.showResult(*rig.confirmed, VoiceCommandPreviewHUDController::pendingResult(*rig.confirmed),
            InterfaceLanguage::english, {}, handlers));

        c.close(panel);
        EXPECT_EQ(order, (QStringList { "closed", "stop" }));
        EXPECT_FALSE(panel.model());
        panel.dismiss();
        EXPECT_EQ(order.size(), 2) << "a closed panel stops nothing again";
    }
}

// The panel steps aside for the request its store holds as current, and comes back only for
// that request while it still shows the request's session.
TEST(VoiceCommandPreviewPanelController, ItStepsAsideForACurrentRecoveryAndComesBackOnlyForThatOne)
{
    PanelRig rig;
    VoiceCommandPreviewOutcome blocked = readyOutcome("o2");
    blocked.availability.state = VoiceCommandCapabilityAvailability::connectRequired;
    blocked.availability.action = QStringLiteral("connect_app");
    rig.load(planOf({ readyOutcome("o1"), blocked }));
    VoiceCommandPreviewPanelController panel(false);
    panel.show(rig.store, InterfaceLanguage::english, {}, rig.callbacks());
    const auto begun = rig.store->beginConnectionRecovery(QStringLiteral("o2"));
    ASSERT_TRUE(begun);
    const VozudiRidiConnectionRecoveryRequest request = *begun;
    const QUuid id = VoiceCommandPreviewStore::connectionRecoveryRequestID(request);

    // A request the store does not hold is not stepped aside for.
    VozudiRidiConnectionRecoveryRequest foreign = request;
    foreign.request = QUuid::createUuid();
    panel.suspendForConnectionAuthorization(foreign);
    EXPECT_FALSE(panel.suspendedRecoveryID());

    panel.suspendForConnectionAuthorization(request);
    EXPECT_EQ(panel.suspendedRecoveryID(), std::optional(id));
    panel.resumeAfterConnectionRecovery(foreign);
    EXPECT_EQ(panel.suspendedRecoveryID(), std::optional(id)) << "another request does not bring it back";
    panel.resumeAfterConnectionRecovery(request);
    EXPECT_FALSE(panel.suspendedRecoveryID());

    panel.yieldConnectionToSettings();
    EXPECT_EQ(panel.suspendedRecoveryID(), std::optional(id));
    // A new session in the store: the request's panel no longer shows it.
    rig.store->invalidatePendingPreview();
    panel.resumeAfterConnectionRecovery(request);
    EXPECT_EQ(panel.suspendedRecoveryID(), std::optional(id));
    panel.dismiss();
    EXPECT_FALSE(panel.suspendedRecoveryID());
}

TEST(VoiceCommandPreviewPanelModel, AResultOfAnotherRunPlanOrVersionIsRefused)
{
    PanelRig rig;
    rig.load(planOf({ readyOutcome("o1") }));
    Model model(rig.store, InterfaceLanguage::english, {}, rig.callbacks());
    model.confirm();
    ASSERT_TRUE(testing::waitUntil([&] { return rig.confirmed.has_value(); }, "the confirmation"));
    const VoiceCommandEffectResult own = VoiceCommandPreviewHUDController::pendingResult(*rig.confirmed);

    const struct {
        const char* label;
        std::function<void(VoiceCommandEffectResult&)> change;
    } cases[] = {
        { "another run", [](VoiceCommandEffectResult& r) { r.runID = QStringLiteral("run-2"); } },
        { "another plan", [](VoiceCommandEffectResult& r) { r.planID = QStringLiteral("plan-2"); } },
        { "another version", [](VoiceCommandEffectResult& r) { r.previewVersion += 1; } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        VoiceCommandEffectResult foreign = own;
        c.change(foreign);
        EXPECT_FALSE(model.showResult(*rig.confirmed, foreign, {}, {}));
        foreign.receipts[0].state = VoiceCommandEffectState::created;
        model.applyResult(foreign);
        EXPECT_EQ(model.rows()[0].stateText, QStringLiteral("Waiting"));
    }
    EXPECT_TRUE(model.showResult(*rig.confirmed, own, {}, {}));
}

TEST(VoiceCommandPreviewPanelModel, CancelEndsTheSessionClosesThePanelAndThenTellsTheFlow)
{
    PanelRig rig;
    rig.load(planOf({ readyOutcome("o1") }));
    Model model(rig.store, InterfaceLanguage::english, {}, rig.callbacks());
    QStringList order;
    QObject::connect(&model, &Model::dismissRequested, [&] {
        order.append(rig.store->plan() ? QStringLiteral("dismiss with a session") : QStringLiteral("dismiss"));
    });
    rig.onConfirmedSeen = nullptr;
    model.cancel();
    order.append(rig.calls);
    EXPECT_EQ(order, (QStringList { "dismiss", "cancel" }));
    EXPECT_FALSE(rig.store->plan());
}

TEST(VoiceCommandPreviewPanelModel, AReplacedSessionOrARetiredPresentationForwardsNothing)
{
    const struct {
        const char* label;
        std::function<void(PanelRig&, Model&)> makeStale;
    } cases[] = {
        { "another preview loaded", [](PanelRig& rig, Model&) { rig.load(planOf({ readyOutcome("o1") })); } },
        { "the session ended", [](PanelRig& rig, Model&) { rig.store->cancel(); } },
        { "the presentation retired", [](PanelRig&, Model& model) { model.retire(); } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        PanelRig rig;
        rig.load(planOf({ readyOutcome("o1"), outcomeWith("o2", VoiceCommandCapabilityAvailability::connectRequired) }));
        Model model(rig.store, InterfaceLanguage::english, {}, rig.callbacks());
        model.recover("o2");
        ASSERT_EQ(rig.calls, QStringList { "recovery:o2" });
        rig.calls.clear();

        c.makeStale(rig, model);
        model.recover("o2");
        model.confirm();
        model.cancel();
        QCoreApplication::processEvents();
        EXPECT_TRUE(rig.calls.isEmpty()) << rig.calls.join(',').toStdString();
        EXPECT_TRUE(rig.plans.callsOf(QStringLiteral("confirm_preview")).isEmpty());
    }
}

TEST(VoiceCommandPreviewPanelModel, TheStatusLineWordsTheStoresStateWithoutTextOfItsOwn)
{
    using State = VoiceCommandPreviewStore::ConfirmState;
    using Error = VoiceCommandPreviewUIError;
    const struct {
        const char* label;
        std::function<void(VoiceCommandPreviewStore&)> set;
        const char* text;
        const char* planState = "ready_for_confirmation";
    } cases[] = {
        { "nothing to say", [](VoiceCommandPreviewStore&) {}, "" },
        // The create button shows the confirmation under way; the line says nothing of it.
        { "submitting", [](VoiceCommandPreviewStore& s) { s.setConfirmState(State::submitting); }, "" },
        { "unknown", [](VoiceCommandPreviewStore& s) { s.setConfirmState(State::unknown); }, "Confirmation pending" },
        { "stale over an error", [](VoiceCommandPreviewStore& s) {
             s.setConfirmState(State::stale);
             s.setError(Error::confirmationFailed);
         }, "Preview expired" },
        { "invalid receipt", [](VoiceCommandPreviewStore& s) { s.setConfirmState(State::invalidReceipt); }, "Invalid confirmation" },
        { "save of the confirmation over the draft's", [](VoiceCommandPreviewStore& s) {
             s.setConfirmState(State::persistenceFailed);
             s.setHasDraftPersistenceFailure(true);
         }, "Progress not saved" },
        { "failed without an error", [](VoiceCommandPreviewStore& s) { s.setConfirmState(State::failed); }, "" },
        { "draft not saved", [](VoiceCommandPreviewStore& s) { s.setHasDraftPersistenceFailure(true); }, "Changes not saved" },
        { "no plan", [](VoiceCommandPreviewStore& s) { s.setError(Error::noPlan); }, "Confirmation failed" },
        { "mutation", [](VoiceCommandPreviewStore& s) { s.setError(Error::mutationFailed); }, "Confirmation failed" },
        { "recovery", [](VoiceCommandPreviewStore& s) { s.setError(Error::recoveryFailed); }, "Confirmation failed" },
        // Nothing was confirmed: the record the keyring could not seal is why nothing can be.
        { "record unsealed, no keyring", [](VoiceCommandPreviewStore& s) {
             s.setRecordSaveFailure(VoiceCommandPreviewRecoveryStoreError::of(VoiceCommandPreviewRecoveryError::keychain(-25291)));
         }, "No keyring is running" },
        { "record unsealed, keyring locked", [](VoiceCommandPreviewStore& s) {
             s.setRecordSaveFailure(VoiceCommandPreviewRecoveryStoreError::of(VoiceCommandPreviewRecoveryError::keychain(-25293)));
         }, "Keyring locked" },
        { "record unsealed, keyring failed otherwise", [](VoiceCommandPreviewStore& s) {
             s.setRecordSaveFailure(VoiceCommandPreviewRecoveryStoreError::of(VoiceCommandPreviewRecoveryError::keychain(-25312)));
         }, "Confirmation failed" },
        { "record not written to its file", [](VoiceCommandPreviewStore& s) {
             s.setRecordSaveFailure(VoiceCommandPreviewRecoveryStoreError::file(QStringLiteral("No space left on device")));
         }, "Confirmation failed" },
        { "draft error", [](VoiceCommandPreviewStore& s) { s.setError(Error::draftPersistenceFailed); }, "Changes not saved" },
        // An edit the keyring kept from being saved is told by the keyring, as the first save.
        { "edit unsaved, no keyring", [](VoiceCommandPreviewStore& s) {
             s.setDraftSaveFailure(VoiceCommandPreviewRecoveryStoreError::of(VoiceCommandPreviewRecoveryError::keychain(-25291)));
         }, "No keyring is running" },
        { "edit unsaved, keyring locked", [](VoiceCommandPreviewStore& s) {
             s.setDraftSaveFailure(VoiceCommandPreviewRecoveryStoreError::of(VoiceCommandPreviewRecoveryError::keychain(-25293)));
         }, "Keyring locked" },
        { "edit unsaved, keyring failed otherwise", [](VoiceCommandPreviewStore& s) {
             s.setDraftSaveFailure(VoiceCommandPreviewRecoveryStoreError::of(VoiceCommandPreviewRecoveryError::keychain(-25312)));
         }, "Changes not saved" },
        { "edit not written to its file", [](VoiceCommandPreviewStore& s) {
             s.setDraftSaveFailure(VoiceCommandPreviewRecoveryStoreError::file(QStringLiteral("No space left on device")));
         }, "Changes not saved" },
        { "edit unsaved for the keyring, then another error", [](VoiceCommandPreviewStore& s) {
             s.setDraftSaveFailure(VoiceCommandPreviewRecoveryStoreError::of(VoiceCommandPreviewRecoveryError::keychain(-25291)));
             s.setError(Error::draftPersistenceFailed);
         }, "Changes not saved" },
        { "authorization", [](VoiceCommandPreviewStore& s) { s.setError(Error::authorizationFailed); }, "Reconnect" },
        { "connection", [](VoiceCommandPreviewStore& s) { s.setError(Error::connectionRecoveryFailed); }, "Connection incomplete" },
        { "over the limit", [](VoiceCommandPreviewStore&) {}, "Up to 10 items per batch. Deselect some or split the list.", "over_limit" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        PanelRig rig;
        // The store's plan state is the reducer's: more outcomes than one confirmation takes.
        QList<VoiceCommandPreviewOutcome> outcomes { readyOutcome("o1") };
        if (c.planState == QLatin1String("over_limit")) {
            for (int index = 2; index <= 11; ++index)
                outcomes.append(readyOutcome(QStringLiteral("o%1").arg(index)));
        }
        rig.load(planOf(outcomes));
        ASSERT_EQ(rig.store->plan()->state, QString::fromLatin1(c.planState));
        Model model(rig.store, InterfaceLanguage::english, {}, rig.callbacks());
        c.set(*rig.store);
        EXPECT_EQ(model.statusText(), QString::fromUtf8(c.text));
    }
}

} // namespace
} // namespace venkal
