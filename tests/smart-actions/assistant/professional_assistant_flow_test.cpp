// The professional assistant's flow on a hub: the question over the selection or spoken, its
// refusals, the typed question's run against the test backend, the delivery into the own
// editor or the answer panel, and the copy from it.

#include "tests/smart-actions/assistant/professional_assistant_flow_fixture.h"

#include "app/assistants/official/professional_assistant_availability.h"
#include "app/errors/error_center_log.h"
#include "app/home/discover_state.h"
#include "app/shell/runtime_status_model.h"
#include "catalog/agent_text_execution_configuration.h"
#include "tests/support/fixtures/discover_fixture.h"

#include <QSignalSpy>

namespace venkal::testing {
namespace {

using ProfessionalAssistantFlowTest = ProfessionalAssistantFlowFixture;

TEST_F(ProfessionalAssistantFlowTest, TheSelectionBecomesTheQuestionAndASecondPressSendsItUntrimmed)
{
    const ExpressionAgent agent = assistant();
    selection = QStringLiteral("  When do we ship?\n");
    editor = InternalEditorContextSnapshot { 7, 3, std::nullopt, 0, 0, std::nullopt, std::nullopt, std::nullopt };
    editorStillThere = false;
    resultOf(flow->toggle(agent), "the first press");
    ASSERT_TRUE(draft());
    EXPECT_EQ(draft()->question, *selection) << "the selection's spaces and line break stay";
    EXPECT_EQ(draft()->textSource, AgentDraftTextSource::automatic);
    EXPECT_EQ(draft()->insertionContext, editor);
    EXPECT_EQ(status(), QStringLiteral("Captured the question. Press Enter or the shortcut again to ask Counsel."));
    const auto* opened = lastEvent(QStringLiteral("assistant_ask_open"));
    EXPECT_EQ(integer(opened, "question_len"), 19);
    EXPECT_EQ(text(opened, "surface"), QStringLiteral("assistant_hud"));
    ASSERT_TRUE(shown());
    EXPECT_EQ(shown()->mode, SmartTranslateHUDPresentation::Mode::draft);
    EXPECT_EQ(shown()->messageText, *selection);
    EXPECT_EQ(shown()->hint, std::optional<QString>(QStringLiteral("Press Enter or the shortcut again to submit the question")));
    EXPECT_EQ(shown()->placeholder, QStringLiteral("Type, paste, or keep the selected question"));
    EXPECT_TRUE(shown()->actionOptions.empty());
    EXPECT_EQ(driver->starts, 0) << "no recording for a selected question";

    resultOf(flow->toggle(agent), "the second press");
    ASSERT_TRUE(runFinished());
    ASSERT_EQ(function.requests().size(), 1);
    const QJsonObject sent = function.requests().first();
    EXPECT_EQ(sent.value("question").toString(), *selection);
    EXPECT_EQ(sent.value("agent_id").toString(), agent.id.toString(QUuid::Id128).toLower());
    EXPECT_FALSE(sent.contains("official_id"));
    EXPECT_EQ(text(lastEvent(QStringLiteral("assistant_query_submit")), "text_source"), QStringLiteral("selected_text"));

    // The editor it was asked from is gone: the answer goes to the panel.
    EXPECT_EQ(insertedTexts.size(), 1);
    EXPECT_FALSE(draft());
    ASSERT_TRUE(hub->panels().professionalAssistantResult());
    EXPECT_EQ(hub->panels().professionalAssistantResult()->answer, QStringLiteral("The professional assistant's answer."));
    ASSERT_TRUE(shown());
    EXPECT_EQ(shown()->mode, SmartTranslateHUDPresentation::Mode::result);
    EXPECT_EQ(shown()->resultTitle, std::optional<QString>(QStringLiteral("Assistant ready")));
    EXPECT_EQ(shown()->resultSubtitle, std::optional<QString>(QStringLiteral("1 copy-ready answer")));
    EXPECT_EQ(shown()->translatedText, QStringLiteral("The professional assistant's answer."));
    EXPECT_EQ(status(), QStringLiteral("Counsel is ready. Copy the result when you need it."));
    EXPECT_EQ(text(lastEvent(QStringLiteral("assistant_result_delivery")), "delivery_method"), QStringLiteral("result_hud"));
    const auto* done = lastEvent(QStringLiteral("assistant_query_done"));
    EXPECT_EQ(text(done, "result"), QStringLiteral("success"));
    EXPECT_EQ(integer(done, "output_len"), 36);
    EXPECT_GE(integer(done, "duration_ms"), 0);
    EXPECT_EQ(recording().lastOutput(), QStringLiteral("The professional assistant's answer."));
    EXPECT_FALSE(recording().agentTextBusyOwnerID());
}

TEST_F(ProfessionalAssistantFlowTest, TheQuestionIsSpokenWhenNoSelectionCanBeTaken)
{
    struct Case {
        const char* name;
        ExpressionAgentOrigin origin;
        bool trusted;
        std::optional<QString> selection;
        int reads;
    };
    const Case cases[] = {
        { "an official assistant, even with a selection", ExpressionAgentOrigin::officialAgent, true,
            QStringLiteral("Review this"), 0 },
        { "no Accessibility", ExpressionAgentOrigin::custom, false, QStringLiteral("Review this"), 0 },
        { "a selection of spaces", ExpressionAgentOrigin::custom, true, QStringLiteral("  \n "), 1 },
        { "nothing selected", ExpressionAgentOrigin::custom, true, std::nullopt, 1 },
    };
    for (const Case& c : cases) {
        const ExpressionAgent agent = assistant(c.origin);
        trusted = c.trusted;
        selection = c.selection;
        selectionReads = 0;
        const int starts = driver->starts;
        resultOf(flow->toggle(agent), c.name);
        ASSERT_TRUE(waitUntil([&] { return hub->isRecording(); }, c.name));
        EXPECT_EQ(driver->starts, starts + 1) << c.name;
        EXPECT_EQ(recording().session()->agentID, agent.id) << c.name;
        EXPECT_EQ(selectionReads, c.reads) << c.name;
        EXPECT_FALSE(draft()) << c.name;
        EXPECT_FALSE(shown()) << c.name;
        control->cancelRecording();
        ASSERT_TRUE(waitUntil(
            [&] {
                return !hub->isRecording() && !recording().isBusy()
                    && control->recorder()->lifecycleState() == AudioRecorder::LifecycleState::idle;
            },
            "the recording to end"));
    }
}

TEST_F(ProfessionalAssistantFlowTest, RefusalsLeaveThePanelsAloneAndABusySubmitKeepsTheQuestion)
{
    const ExpressionAgent agent = assistant();
    selection = QStringLiteral("Is this clause enforceable?");
    resultOf(flow->toggle(agent), "the press");
    ASSERT_TRUE(draft());

    recording().setIsBenchmarkRecording(true);
    resultOf(flow->toggle(agent), "during a benchmark");
    EXPECT_EQ(status(), QStringLiteral("Finish the benchmark recording before using Counsel."));
    EXPECT_TRUE(draft()) << "nothing is closed";
    recording().setIsBenchmarkRecording(false);

    flow->updateProfessionalAssistantDraftText(QStringLiteral("Is clause 4 enforceable?"), agent.id);
    recording().setIsBusy(true);
    resultOf(flow->submit(agent), "a busy submit");
    ASSERT_TRUE(draft()) << "the typed question is not lost";
    EXPECT_EQ(draft()->question, QStringLiteral("Is clause 4 enforceable?"));
    EXPECT_EQ(status(), QStringLiteral("Please wait for the current operation to finish."));
    EXPECT_TRUE(shown());
    EXPECT_TRUE(function.requests().isEmpty());
    recording().setIsBusy(false);

    // Typed, then cleared: refused without reading the selection again.
    const int reads = selectionReads;
    flow->updateProfessionalAssistantDraftText(QStringLiteral("   "), agent.id);
    resultOf(flow->submit(agent), "a blank submit");
    EXPECT_EQ(selectionReads, reads);
    ASSERT_TRUE(draft());
    EXPECT_EQ(status(), QStringLiteral("Type a question first, or select some text before asking."));
    ASSERT_TRUE(shown());
    EXPECT_TRUE(shown()->isWarning);
    EXPECT_EQ(shown()->hint, std::optional<QString>(QStringLiteral("Edit the selected text or paste a new question, then press Enter.")));
    EXPECT_TRUE(function.requests().isEmpty());
}

TEST_F(ProfessionalAssistantFlowTest, ABlankAutomaticQuestionReadsTheSelectionAgain)
{
    const ExpressionAgent agent = assistant();
    hub->panels().setProfessionalAssistantDraft(
        ProfessionalAssistantDraftState { agent.id, QStringLiteral(" "), AgentDraftTextSource::automatic, std::nullopt });
    selection = QStringLiteral("What is the notice period?");
    resultOf(flow->submit(agent), "the submit");
    ASSERT_TRUE(runFinished());
    EXPECT_EQ(selectionReads, 1);
    ASSERT_EQ(function.requests().size(), 1);
    EXPECT_EQ(function.requests().first().value("question").toString(), *selection);
    EXPECT_EQ(text(lastEvent(QStringLiteral("assistant_query_submit")), "text_source"), QStringLiteral("selected_text"));

    // A draft of another assistant is not this one's to send; another's press replaces it.
    const ExpressionAgent other = assistant(ExpressionAgentOrigin::custom, QStringLiteral("synced"), QStringLiteral("Editor"));
    flow->dismissProfessionalAssistantResultHUD();
    selection = QStringLiteral("First question");
    resultOf(flow->toggle(agent), "the first assistant");
    resultOf(flow->submit(other), "the other's submit");
    EXPECT_EQ(function.requests().size(), 1);
    selection = QStringLiteral("Second question");
    resultOf(flow->toggle(other), "the other assistant");
    ASSERT_TRUE(draft());
    EXPECT_EQ(draft()->agentID, other.id);
    EXPECT_EQ(draft()->question, QStringLiteral("Second question"));
    EXPECT_EQ(function.requests().size(), 1);
}

TEST_F(ProfessionalAssistantFlowTest, TextEditsTurnTheSourceManualOnceAndOnlyForTheirAssistant)
{
    const ExpressionAgent agent = assistant();
    selection = QStringLiteral("Draft a reply");
    resultOf(flow->toggle(agent), "the press");
    QSignalSpy changes(&hub->panels(), &HubPanelState::professionalAssistantDraftChanged);
    flow->updateProfessionalAssistantDraftText(QStringLiteral("Draft a reply"), agent.id);
    EXPECT_EQ(draft()->textSource, AgentDraftTextSource::manual) << "the first edit counts even unchanged";
    EXPECT_EQ(changes.count(), 1);
    flow->updateProfessionalAssistantDraftText(QStringLiteral("Draft a reply"), agent.id);
    EXPECT_EQ(changes.count(), 1) << "the same text again changes nothing";
    flow->updateProfessionalAssistantDraftText(QStringLiteral("Elsewhere"), QUuid::createUuid());
    EXPECT_EQ(draft()->question, QStringLiteral("Draft a reply"));

    // The panel's submit for an assistant deleted meanwhile does nothing.
    ASSERT_TRUE(shown());
    const std::function<void()> submit = shown()->onSubmit;
    removeAssistant(agent.id);
    submit();
    ManualRecordingClock::settle();
    EXPECT_TRUE(function.requests().isEmpty());
    EXPECT_TRUE(draft());
    // Its close ends the question and hides the panel.
    shown()->onClose();
    ManualRecordingClock::settle();
    EXPECT_FALSE(draft());
    EXPECT_FALSE(shown());
}

TEST_F(ProfessionalAssistantFlowTest, AnAssistantNotReadyIsToldBeforeTheBusyTestAndNothingIsSent)
{
    struct Case {
        const char* name;
        ExpressionAgentOrigin origin;
        QString syncState;
        bool clearsOfficialID;
        std::optional<QString> title;
    };
    const Case cases[] = {
        // An official agent is always synced once stored: only a custom one waits for its creation.
        { "custom, creation pending", ExpressionAgentOrigin::custom, QStringLiteral("pendingCreate"), false,
            QStringLiteral("Preparing Counsel") },
        { "official without its id", ExpressionAgentOrigin::officialAgent, QStringLiteral("synced"), true,
            QStringLiteral("Counsel isn't ready yet") },
        { "custom, creation failed", ExpressionAgentOrigin::custom, QStringLiteral("failedCreate"), false,
            QStringLiteral("Counsel isn't ready yet") },
    };
    recording().setIsBusy(true);
    for (const Case& c : cases) {
        ExpressionAgent agent = assistant(c.origin, c.syncState);
        if (c.clearsOfficialID)
            agent.officialAgentID = QStringLiteral("  ");
        const qsizetype errors = hub->errorCenter().appErrorLogEntries().size();
        resultOf(flow->runProfessionalAssistantTextQuery(agent, QStringLiteral("Q?"), std::nullopt), c.name);
        ASSERT_EQ(hub->errorCenter().appErrorLogEntries().size(), errors + 1) << c.name;
        const AppErrorLogEntry& entry = hub->errorCenter().appErrorLogEntries().first();
        EXPECT_EQ(entry.area, QStringLiteral("agent_sync")) << c.name;
        EXPECT_EQ(std::optional(entry.title), c.title) << c.name;
        ASSERT_TRUE(hud().currentPresentation()) << c.name;
        EXPECT_EQ(std::optional(hud().currentPresentation()->title), c.title) << c.name;
        EXPECT_EQ(hud().currentPresentation()->kind, StatusHUDController::Kind::error) << c.name;
        EXPECT_EQ(status(), entry.detail) << c.name;
        EXPECT_TRUE(recording().isBusy()) << "busy is not touched: " << c.name;
        EXPECT_FALSE(recording().agentTextBusyOwnerID()) << c.name;
    }
    EXPECT_TRUE(function.requests().isEmpty());
    EXPECT_EQ(lastEvent(QStringLiteral("assistant_query_done")), nullptr);
    // A custom assistant in polish mode is never held back, whatever its state.
    ExpressionAgent polish;
    polish.mode = ExpressionAgentMode::polish;
    polish.remoteSyncState = ExpressionAgentRemoteSyncState::pendingCreate;
    EXPECT_FALSE(ProfessionalAssistantAvailability::error(polish));
}

TEST_F(ProfessionalAssistantFlowTest, AnOfficialAssistantAsksByItsCatalogIdWithItsSavedParameters)
{
    const ExpressionAgent agent = assistant(ExpressionAgentOrigin::officialAgent);
    ExpressionWorkspace workspace = hub->userData().workspace();
    workspace.discover.added.insert(QStringLiteral("legal-review"),
        testing::addedOfficialItem(QStringLiteral("legal-review"), { { QStringLiteral("jurisdiction"), QStringLiteral("EU") } }));
    hub->userData().setWorkspace(workspace);
    resultOf(flow->runProfessionalAssistantTextQuery(agent, QStringLiteral("Is this GDPR compliant?"), std::nullopt), "the run");
    ASSERT_EQ(function.requests().size(), 1);
    const QJsonObject sent = function.requests().first();
    EXPECT_EQ(sent.value("official_id").toString(), QStringLiteral("legal-review"));
    EXPECT_EQ(sent.value("parameters").toObject(), (QJsonObject { { "jurisdiction", "EU" } }));
    EXPECT_EQ(sent.value("interface_language").toString(), QStringLiteral("en"));
    EXPECT_FALSE(sent.contains("agent_id"));
    EXPECT_FALSE(sent.contains("target_language"));
    EXPECT_TRUE(hub->panels().professionalAssistantResult());

    // A saved switch cannot be sent: the run fails before asking.
    workspace.discover.added.insert(
        QStringLiteral("legal-review"), testing::addedOfficialItem(QStringLiteral("legal-review"), { { QStringLiteral("strict"), true } }));
    hub->userData().setWorkspace(workspace);
    resultOf(flow->runProfessionalAssistantTextQuery(agent, QStringLiteral("Again?"), std::nullopt), "the failing run");
    EXPECT_EQ(function.requests().size(), 1);
    EXPECT_EQ(text(lastEvent(QStringLiteral("assistant_query_done")), "error_code"), QStringLiteral("invalid_official_parameters"));
    EXPECT_FALSE(recording().isBusy());
}

TEST_F(ProfessionalAssistantFlowTest, TheAnswerGoesIntoTheEditorItWasAskedFromWhileThatIsStillThere)
{
    const ExpressionAgent agent = assistant();
    editor = InternalEditorContextSnapshot { 9, 1, std::nullopt, 4, 0, QStringLiteral("Dear"), std::nullopt, std::nullopt };
    resultOf(flow->runProfessionalAssistantTextQuery(agent, QStringLiteral("Q?"), editor), "the run");
    EXPECT_EQ(insertedTexts, QStringList { QStringLiteral("The professional assistant's answer.") });
    EXPECT_FALSE(hub->panels().professionalAssistantResult());
    EXPECT_FALSE(shown());
    EXPECT_EQ(status(), QStringLiteral("Counsel inserted the result into the active editor."));
    // The processing panel hands over to the success panel through its completion transition.
    ASSERT_TRUE(waitUntil(
        [&] { return hud().currentPresentation() && hud().currentPresentation()->kind == StatusHUDController::Kind::success; },
        "the success panel"));
    EXPECT_EQ(hud().currentPresentation()->title, QStringLiteral("Assistant result inserted."));
    EXPECT_EQ(text(lastEvent(QStringLiteral("assistant_result_delivery")), "delivery_method"),
        QStringLiteral("internal_editor_insert"));
    EXPECT_EQ(text(lastEvent(QStringLiteral("assistant_query_done")), "result"), QStringLiteral("success"));
}

TEST_F(ProfessionalAssistantFlowTest, FailuresAreToldOnceAndACancelledRunSaysNothing)
{
    const ExpressionAgent agent = assistant();
    function.errorStatus = 500;
    resultOf(flow->runProfessionalAssistantTextQuery(agent, QStringLiteral("Q?"), std::nullopt), "the failing run");
    EXPECT_EQ(status(), QStringLiteral("Counsel failed: The assistant is busy."));
    const auto* failed = lastEvent(QStringLiteral("assistant_query_done"));
    EXPECT_EQ(text(failed, "result"), QStringLiteral("failure"));
    EXPECT_EQ(text(failed, "error_code"), QStringLiteral("server_error"));
    ASSERT_FALSE(hub->errorCenter().appErrorLogEntries().isEmpty());
    EXPECT_EQ(hub->errorCenter().appErrorLogEntries().first().area, QStringLiteral("assistant_query"));
    EXPECT_EQ(hub->errorCenter().appErrorLogEntries().first().title, QStringLiteral("Counsel failed."));
    EXPECT_FALSE(recording().isBusy());
    EXPECT_TRUE(recording().lastOutput().isEmpty()) << "nothing recorded for a failed run";

    function.errorStatus.reset();
    function.hang = true;
    QCoro::Task<void> running = flow->runProfessionalAssistantTextQuery(agent, QStringLiteral("Q?"), std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return function.requests().size() == 2; }, "the request"));
    const QString before = status();
    const qsizetype errors = hub->errorCenter().appErrorLogEntries().size();
    control->cancelHUDProcessingCancellationScopeIfNeeded();
    resultOf(std::move(running), "the cancelled run");
    EXPECT_FALSE(recording().isBusy());
    EXPECT_FALSE(recording().agentTextBusyOwnerID());
    EXPECT_EQ(status(), before);
    EXPECT_EQ(hub->errorCenter().appErrorLogEntries().size(), errors);
    EXPECT_FALSE(hub->panels().professionalAssistantResult());
}

TEST_F(ProfessionalAssistantFlowTest, TheCopyReportsItsOutcomeAndAClosedAnswerHearsNothing)
{
    const ExpressionAgent agent = assistant();
    flow->presentProfessionalAssistantResultHUD(agent.id, QStringLiteral("Yes."), QStringLiteral("T"), QStringLiteral("S"),
        QStringLiteral("Counsel copied."));
    std::optional<bool> reported;
    flow->copyProfessionalAssistantResult(QStringLiteral("Counsel copied."), [&](bool copied) { reported = copied; });
    ASSERT_TRUE(waitUntil([&] { return reported.has_value(); }, "the copy"));
    EXPECT_TRUE(*reported);
    EXPECT_EQ(copiedTexts, QStringList { QStringLiteral("Yes.") });
    EXPECT_EQ(status(), QStringLiteral("Counsel copied."));
    const auto* copied = lastEvent(QStringLiteral("assistant_result_copy"));
    EXPECT_EQ(text(copied, "delivery_method"), QStringLiteral("copy_button"));
    EXPECT_EQ(integer(copied, "output_len"), 4);
    EXPECT_TRUE(hub->panels().professionalAssistantResult()) << "the answer stays after a copy";

    // A failed write says so, keeps the answer and records nothing.
    copySucceeds = false;
    reported.reset();
    const qsizetype events = analytics->events.size();
    flow->copyProfessionalAssistantResult(QStringLiteral("Counsel copied."), [&](bool copied) { reported = copied; });
    ASSERT_TRUE(waitUntil([&] { return reported.has_value(); }, "the failed copy"));
    EXPECT_FALSE(*reported);
    EXPECT_EQ(status(), QStringLiteral("Couldn't copy the result. Please try again."));
    EXPECT_EQ(analytics->events.size(), events);
    EXPECT_TRUE(hub->panels().professionalAssistantResult());

    // An assistant deleted since still copies, without its event.
    copySucceeds = true;
    removeAssistant(agent.id);
    reported.reset();
    flow->copyProfessionalAssistantResult(QStringLiteral("Counsel copied."), [&](bool copied) { reported = copied; });
    ASSERT_TRUE(waitUntil([&] { return reported.has_value(); }, "the copy of a deleted assistant"));
    EXPECT_EQ(status(), QStringLiteral("Counsel copied."));
    EXPECT_EQ(analytics->events.size(), events);

    // Closing the answer while the copy runs: no message.
    holdCopy = true;
    hub->runtimeStatus().setStatusMessage(QStringLiteral("before"));
    flow->copyProfessionalAssistantResult(QStringLiteral("Counsel copied."));
    ASSERT_TRUE(waitUntil([&] { return !copyWakeup.expired(); }, "the held copy"));
    flow->dismissProfessionalAssistantResultHUD();
    EXPECT_FALSE(shown());
    copyWakeup.lock()->resolve(true);
    ManualRecordingClock::settle();
    EXPECT_EQ(status(), QStringLiteral("before"));
}

TEST_F(ProfessionalAssistantFlowTest, EachDismissalHidesThePanelOnlyWhenTheOtherStateIsGone)
{
    const ExpressionAgent agent = assistant();
    flow->presentProfessionalAssistantResultHUD(agent.id, QStringLiteral("Yes."), QStringLiteral("T"), QStringLiteral("S"),
        QStringLiteral("copied"));
    hub->panels().setProfessionalAssistantDraft(
        ProfessionalAssistantDraftState { agent.id, QStringLiteral("Q"), AgentDraftTextSource::manual, std::nullopt });
    flow->dismissProfessionalAssistantDraft();
    EXPECT_TRUE(shown()) << "the answer is still there";
    flow->dismissProfessionalAssistantResultHUD();
    EXPECT_FALSE(shown());

    // Opening the question panel clears an answer; showing an answer clears the question.
    flow->presentProfessionalAssistantResultHUD(agent.id, QStringLiteral("Yes."), QStringLiteral("T"), QStringLiteral("S"),
        QStringLiteral("copied"));
    hub->panels().setProfessionalAssistantDraft(
        ProfessionalAssistantDraftState { agent.id, QStringLiteral(" "), AgentDraftTextSource::manual, std::nullopt });
    flow->presentProfessionalAssistantDraftHUD(false, std::nullopt, std::nullopt);
    EXPECT_FALSE(hub->panels().professionalAssistantResult());
    EXPECT_EQ(shown()->hint, std::optional<QString>(QStringLiteral("Press Enter or the shortcut again to submit the question")))
        << "a question of one space still shows the hint";
    flow->presentProfessionalAssistantResultHUD(agent.id, QStringLiteral("Yes."), QStringLiteral("T"), QStringLiteral("S"),
        QStringLiteral("copied"));
    EXPECT_FALSE(draft());
}

TEST_F(ProfessionalAssistantFlowTest, EscapeClosesTheQuestionFirstThenTheAnswer)
{
    const ExpressionAgent agent = assistant();
    flow->presentProfessionalAssistantResultHUD(agent.id, QStringLiteral("Yes."), QStringLiteral("T"), QStringLiteral("S"),
        QStringLiteral("copied"));
    hub->panels().setProfessionalAssistantDraft(
        ProfessionalAssistantDraftState { agent.id, QStringLiteral("Q"), AgentDraftTextSource::manual, std::nullopt });
    control->installVoiceCancellationHotkeyIfNeeded();
    EXPECT_TRUE(control->cancelActiveVoiceOperationViaEscape(QStringLiteral("system_hotkey")));
    EXPECT_FALSE(draft());
    EXPECT_TRUE(hub->panels().professionalAssistantResult());
    EXPECT_TRUE(shown());
    control->installVoiceCancellationHotkeyIfNeeded();
    EXPECT_TRUE(control->cancelActiveVoiceOperationViaEscape(QStringLiteral("system_hotkey")));
    EXPECT_FALSE(hub->panels().professionalAssistantResult());
    EXPECT_FALSE(shown());
    control->installVoiceCancellationHotkeyIfNeeded();
    EXPECT_FALSE(control->cancelActiveVoiceOperationViaEscape(QStringLiteral("system_hotkey")));
}

TEST_F(ProfessionalAssistantFlowTest, TheAssistantAndSmartReplyPanelsCloseEachOther)
{
    const ExpressionAgent agent = assistant();
    ExpressionAgent replies = assistant(ExpressionAgentOrigin::custom, QStringLiteral("synced"), QStringLiteral("Replies"));
    replies.mode = ExpressionAgentMode::reply;
    ExpressionWorkspace workspace = hub->userData().workspace();
    workspace.agents.last() = replies;
    hub->userData().setWorkspace(workspace);

    selection = QStringLiteral("Can we meet tomorrow?");
    resultOf(replyFlow->toggle(replies), "the reply press");
    ASSERT_TRUE(hub->panels().smartReplyDraft());
    ASSERT_TRUE(replyPanel.currentPresentation());
    resultOf(flow->toggle(agent), "the assistant press");
    EXPECT_FALSE(hub->panels().smartReplyDraft());
    EXPECT_FALSE(replyPanel.currentPresentation());
    ASSERT_TRUE(draft());

    // The reply press, past the cool-down the assistant's press armed, closes the question.
    clock->advance(0.7);
    resultOf(replyFlow->toggle(replies), "the second reply press");
    EXPECT_FALSE(draft());
    EXPECT_FALSE(shown());
    EXPECT_TRUE(hub->panels().smartReplyDraft());
}

} // namespace
} // namespace venkal::testing
