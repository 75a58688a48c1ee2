#include "voice-workflows/clarification/voice_workflow_field_clarification_presenter.h"

#include "app/design/hud/venkal_hud_presentation_arbiter.h"
#include "app/hub/hub_panel_state.h"
#include "app/shell/runtime_status_model.h"
#include "insertion/hud/status_hud_controller.h"
#include "platform/fake/scripted_screen_environment.h"
#include "tests/voice-workflows/session/session_test_plans.h"
#include "voice-workflows/answers/voice_workflow_calendar_resolution.h"
#include "voice-workflows/clarification/panel/voice_workflow_clarification_hud_controller.h"
#include "voice-workflows/clarification/voice_workflow_pending_interactions.h"

#include <gtest/gtest.h>

namespace venkal {
namespace field_clarification_presenter_test {

using Presentation = VoiceWorkflowClarificationHUDPresentation;

VoiceWorkflowResolutionOption destination(QString id, QString label, QString server)
{
    VoiceWorkflowResolutionOption option;
    option.id = std::move(id);
    option.label = std::move(label);
    option.serverID = std::move(server);
    option.toolName = QStringLiteral("create_note");
    return option;
}

VoiceWorkflowResolutionRequest request(QString kind, QList<VoiceWorkflowResolutionOption> options)
{
    VoiceWorkflowResolutionRequest request;
    request.id = QStringLiteral("req-1");
    request.kind = std::move(kind);
    request.field = QStringLiteral("destination");
    request.prompt = QStringLiteral("Which app should get it?");
    request.stepID = QStringLiteral("a");
    request.options = std::move(options);
    return request;
}

class VoiceWorkflowFieldClarificationPresenterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        screens.setScreens({ { QStringLiteral("DP-1"), { 0, 0, 1440, 900 }, { 0, 25, 1440, 875 } } });
        hud = std::make_unique<VoiceWorkflowClarificationHUDController>(&screens, &arbiter);
        VoiceWorkflowFieldClarificationHost host;
        host.panels = &panels;
        host.clarificationHUD = hud.get();
        host.statusHUD = &statusHUD;
        host.runtimeStatus = &status;
        host.interfaceLanguage = [this] { return language; };
        host.now = [] { return session_test::now; };
        host.pendingSession = [this] { return session; };
        host.confirm = [this](const QUuid& runID, const std::optional<VoiceWorkflowResolutionIdentity>&) {
            answers.append(QStringLiteral("confirm:") + runID.toString());
        };
        host.skipOptionalField = [this](const QUuid&, const std::optional<VoiceWorkflowResolutionIdentity>&) {
            answers.append(QStringLiteral("skip"));
        };
        host.cancel = [this](const QUuid&, const std::optional<VoiceWorkflowResolutionIdentity>&, const QString& reason, bool presents) {
            answers.append(QStringLiteral("cancel:") + reason + (presents ? QStringLiteral(":hud") : QString()));
        };
        presenter = std::make_unique<VoiceWorkflowFieldClarificationPresenter>(std::move(host));
    }

    VoiceWorkflowPendingFieldClarification park(const std::optional<VoiceWorkflowResolutionRequest>& asked,
        std::optional<VoiceWorkflowFieldClarification> clarification = std::nullopt,
        std::optional<VoiceWorkflowResolutionIdentity> identity = std::nullopt)
    {
        VoiceWorkflowPlanStep step = session_test::readyStep(QStringLiteral("a"), 0);
        step.clarification = std::move(clarification);
        const VoiceWorkflowPlanResponse plan = session_test::contractPlan({ step, session_test::readyStep(QStringLiteral("b"), 1) });
        VoiceWorkflowPendingFieldClarification pending = voice_workflow_pending::makeFieldClarification(
            runID, plan, step, asked, session_test::now, 0, std::nullopt, identity);
        panels.setPendingVoiceWorkflowFieldClarification(pending);
        return pending;
    }

    ScriptedScreenEnvironment screens;
    VenkalHUDPresentationArbiter arbiter { nullptr };
    HubPanelState panels;
    StatusHUDController statusHUD;
    RuntimeStatusModel status;
    std::unique_ptr<VoiceWorkflowClarificationHUDController> hud;
    std::unique_ptr<VoiceWorkflowFieldClarificationPresenter> presenter;
    InterfaceLanguage language = InterfaceLanguage::english;
    std::optional<VoiceWorkflowExecutionSession> session;
    QUuid runID = QUuid::fromString(QStringLiteral("{0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d}"));
    QStringList answers;
};

TEST_F(VoiceWorkflowFieldClarificationPresenterTest, QuestionWithoutARequest)
{
    const Presentation shown = presenter->presentation(park(std::nullopt));
    EXPECT_EQ(shown.question, QStringLiteral("Add one detail"));
    EXPECT_EQ(shown.inputPlaceholder, QStringLiteral("Something else…"));
    EXPECT_TRUE(shown.allowsCustomInput);
    EXPECT_TRUE(shown.options.isEmpty());
    EXPECT_FALSE(shown.skipTitle);
    EXPECT_FALSE(shown.removeTitle);
    EXPECT_FALSE(shown.onSkip);
    EXPECT_EQ(shown.lifecycleID, QStringLiteral("voice_workflow_field_clarification_0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D_a_0"));
    EXPECT_EQ(shown.cancelTitle, QStringLiteral("Cancel"));
    EXPECT_EQ(shown.continueTitle, QStringLiteral("Continue"));
    EXPECT_FALSE(shown.resolvedSurfaceTitle().isEmpty());
}

TEST_F(VoiceWorkflowFieldClarificationPresenterTest, ChoicesQuestionsAndPlaceholders)
{
    struct Case {
        const char* name;
        QString kind;
        QList<VoiceWorkflowResolutionOption> options;
        QString question;
        QString placeholder;
        int optionCount;
    };
    const auto notes = destination(QStringLiteral("n"), QStringLiteral("Notes"), QStringLiteral("gnote"));
    const auto tasks = destination(QStringLiteral("t"), QStringLiteral("Tasks"), QStringLiteral("eds"));
    auto unnamed = destination(QString(), QStringLiteral("Mail"), QStringLiteral("mail"));
    const std::vector<Case> cases {
        { "one reliable destination", QStringLiteral("destination_choice"), { notes },
            QStringLiteral("There aren't enough reliable choices. Enter the correct full command."),
            QStringLiteral("Enter the correct full command"), 0 },
        { "a duplicate is no second choice", QStringLiteral("action_choice"), { notes, notes },
            QStringLiteral("There aren't enough reliable choices. Enter the correct full command."),
            QStringLiteral("Enter the correct full command"), 0 },
        { "destinations", QStringLiteral("destination_choice"), { notes, tasks, unnamed },
            QStringLiteral("Which app should get it?"), QStringLiteral("Another app…"), 3 },
        { "actions", QStringLiteral("action_choice"), { notes, tasks }, QStringLiteral("Which app should get it?"),
            QStringLiteral("Something else…"), 2 },
        { "transcripts", QStringLiteral("transcript_choice"), { notes, tasks }, QStringLiteral("Which app should get it?"),
            QStringLiteral("Enter the correct full command"), 2 },
        { "another kind falls through", QStringLiteral("workflow_revision"), { notes, tasks },
            QStringLiteral("Which app should get it?"), QStringLiteral("Something else…"), 2 },
    };
    for (const Case& c : cases) {
        const Presentation shown = presenter->presentation(park(request(c.kind, c.options)));
        EXPECT_EQ(shown.question, c.question) << c.name;
        EXPECT_EQ(shown.inputPlaceholder, c.placeholder) << c.name;
        EXPECT_EQ(shown.options.size(), c.optionCount) << c.name;
        EXPECT_TRUE(shown.lifecycleID.endsWith(QStringLiteral("_req-1_0"))) << c.name;
    }
    const Presentation shown = presenter->presentation(park(request(QStringLiteral("destination_choice"), { notes, tasks, unnamed })));
    EXPECT_EQ(shown.options[2].id, QStringLiteral("option_2"));
    EXPECT_EQ(shown.options[0], (Presentation::Option { QStringLiteral("n"), QStringLiteral("Notes"), QString() }));

    language = InterfaceLanguage::chinese;
    const Presentation chinese = presenter->presentation(park(request(QStringLiteral("destination_choice"), { notes })));
    EXPECT_EQ(chinese.question, QStringLiteral("没有足够的合理候选项，请输入正确的完整指令。"));
    EXPECT_EQ(chinese.inputPlaceholder, QStringLiteral("输入正确的完整指令"));
    EXPECT_EQ(chinese.cancelTitle, QStringLiteral("取消"));
    EXPECT_EQ(chinese.continueTitle, QStringLiteral("继续"));
    EXPECT_EQ(presenter->presentation(park(std::nullopt)).inputPlaceholder, QStringLiteral("其他…"));
}

TEST_F(VoiceWorkflowFieldClarificationPresenterTest, StartDateHintAndInputHints)
{
    VoiceWorkflowFieldClarification date;
    date.kind = QStringLiteral("field_input");
    date.field = QStringLiteral("start_date");
    date.prompt = QStringLiteral("Which day?");
    date.inputHint = QStringLiteral("A day");
    VoiceWorkflowResolutionRequest asked = request(QStringLiteral("field_input"), {});
    asked.inputHint = QStringLiteral("Say a date");
    const Presentation shown = presenter->presentation(park(asked, date));
    EXPECT_EQ(shown.inputPlaceholder, voiceWorkflowCalendarDateInputHint(InterfaceLanguage::english,
                                          park(asked, date).step->calendarDateClarificationAllowsToday(session_test::now)));
    EXPECT_TRUE(shown.inputPlaceholder.startsWith(QStringLiteral("For example:")));

    date.field = QStringLiteral("title");
    EXPECT_EQ(presenter->presentation(park(asked, date)).inputPlaceholder, QStringLiteral("Say a date"));
    EXPECT_EQ(presenter->presentation(park(std::nullopt, date)).inputPlaceholder, QStringLiteral("A day"));
    EXPECT_EQ(presenter->presentation(park(std::nullopt, date)).question, QStringLiteral("Which day?"));
}

TEST_F(VoiceWorkflowFieldClarificationPresenterTest, SkipOnlyForAnOptionalField)
{
    VoiceWorkflowResolutionRequest optional = request(QStringLiteral("field_input"), {});
    optional.skipAction = QStringLiteral("skip_optional_field");
    optional.required = false;
    optional.allowCustom = false;
    const Presentation shown = presenter->presentation(park(optional));
    EXPECT_EQ(shown.skipTitle, QStringLiteral("Skip this field"));
    EXPECT_FALSE(shown.allowsCustomInput);
    ASSERT_TRUE(shown.onSkip);
    shown.onSkip();
    EXPECT_EQ(answers, (QStringList { "skip" }));
    optional.required = true;
    EXPECT_FALSE(presenter->presentation(park(optional)).skipTitle);
}

TEST_F(VoiceWorkflowFieldClarificationPresenterTest, RenderShowsTheStoredQuestionAgain)
{
    presenter->renderVoiceWorkflowFieldClarificationHUD();
    EXPECT_FALSE(hud->currentPresentation()) << "nothing open, nothing shown";
    EXPECT_TRUE(status.statusMessage().isEmpty());

    VoiceWorkflowPendingFieldClarification pending = park(request(QStringLiteral("destination_choice"),
        { destination(QStringLiteral("n"), QStringLiteral("Notes"), QStringLiteral("gnote")),
            destination(QStringLiteral("t"), QStringLiteral("Tasks"), QStringLiteral("eds")) }));
    presenter->renderVoiceWorkflowFieldClarificationHUD();
    ASSERT_TRUE(hud->currentPresentation());
    EXPECT_EQ(status.statusMessage(), QStringLiteral("Which app should get it?"));

    // A refused answer: the text typed, the highlight and the refusal come back.
    pending.input = QStringLiteral("Evolution");
    pending.selectedOptionIndex = 1;
    pending.validationMessage = QStringLiteral("That app is not connected.");
    panels.setPendingVoiceWorkflowFieldClarification(pending);
    presenter->renderVoiceWorkflowFieldClarificationHUD();
    const Presentation& shown = *hud->currentPresentation();
    EXPECT_EQ(shown.inputText, QStringLiteral("Evolution"));
    EXPECT_EQ(shown.selectedIndex, 1);
    EXPECT_EQ(shown.validationMessage, QStringLiteral("That app is not connected."));
    EXPECT_EQ(status.statusMessage(), QStringLiteral("That app is not connected."));
    EXPECT_EQ(hud->formLifecycleID(), shown.lifecycleID);
}

TEST_F(VoiceWorkflowFieldClarificationPresenterTest, OptionChoicesActOnlyForTheirQuestion)
{
    const VoiceWorkflowResolutionIdentity identity { runID, QStringLiteral("plan-1"), 1, QStringLiteral("req-1"), 2 };
    VoiceWorkflowPendingFieldClarification pending = park(request(QStringLiteral("destination_choice"),
        { destination(QStringLiteral("n"), QStringLiteral("Notes"), QStringLiteral("gnote")),
            destination(QStringLiteral("t"), QStringLiteral("Tasks"), QStringLiteral("eds")) }),
        std::nullopt, identity);
    pending.input = QStringLiteral("typed");
    pending.validationMessage = QStringLiteral("Refused");
    panels.setPendingVoiceWorkflowFieldClarification(pending);
    const Presentation shown = presenter->presentation(pending);
    EXPECT_TRUE(shown.lifecycleID.endsWith(QStringLiteral("_req-1_2")));

    VoiceWorkflowResolutionIdentity older = identity;
    older.lifecycleGeneration = 1;
    presenter->selectVoiceWorkflowClarificationOption(1, runID, older);
    presenter->selectVoiceWorkflowClarificationOption(1, QUuid::createUuid(), identity);
    presenter->selectVoiceWorkflowClarificationOption(2, runID, identity);
    presenter->selectVoiceWorkflowClarificationOption(1, runID, std::nullopt);
    EXPECT_TRUE(answers.isEmpty());
    EXPECT_EQ(panels.pendingVoiceWorkflowFieldClarification()->input, QStringLiteral("typed"));

    shown.onSelectionChange(1);
    EXPECT_EQ(panels.pendingVoiceWorkflowFieldClarification()->selectedOptionIndex, 1);
    EXPECT_TRUE(panels.pendingVoiceWorkflowFieldClarification()->input.isEmpty());
    EXPECT_FALSE(panels.pendingVoiceWorkflowFieldClarification()->validationMessage);
    EXPECT_TRUE(answers.isEmpty()) << "moving the highlight answers nothing";
    shown.onOptionSelect(0);
    EXPECT_EQ(panels.pendingVoiceWorkflowFieldClarification()->selectedOptionIndex, 0);
    EXPECT_EQ(answers, (QStringList { QStringLiteral("confirm:") + runID.toString() }));

    shown.onCancel();
    EXPECT_EQ(answers.last(), QStringLiteral("cancel:user_canceled:hud"));
}

TEST_F(VoiceWorkflowFieldClarificationPresenterTest, TypingKeepsTheTextOfItsOwnQuestion)
{
    VoiceWorkflowPendingFieldClarification pending = park(std::nullopt);
    pending.validationMessage = QStringLiteral("Refused");
    pending.selectedOptionIndex = 3;
    panels.setPendingVoiceWorkflowFieldClarification(pending);
    const Presentation shown = presenter->presentation(pending);
    shown.onTextChange(QStringLiteral("tomorrow"));
    EXPECT_EQ(panels.pendingVoiceWorkflowFieldClarification()->input, QStringLiteral("tomorrow"));
    EXPECT_FALSE(panels.pendingVoiceWorkflowFieldClarification()->validationMessage);
    EXPECT_EQ(panels.pendingVoiceWorkflowFieldClarification()->selectedOptionIndex, 3);

    // A newer question of another run: the old panel's typing is dropped.
    runID = QUuid::createUuid();
    park(std::nullopt);
    shown.onTextChange(QStringLiteral("late"));
    EXPECT_TRUE(panels.pendingVoiceWorkflowFieldClarification()->input.isEmpty());
}

} // namespace field_clarification_presenter_test
} // namespace venkal
