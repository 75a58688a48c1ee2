// The Smart Actions flow on a hub: opening over a selection, refusals, submission limits, the
// built-in run against the test backend, the result card and its copy, the delayed click and
// the panel's keys.

#include "tests/smart-actions/flow/smart_actions_flow_fixture.h"

#include "app/lifecycle/pipeline_prewarm_scheduler.h"
#include "app/shell/runtime_status_model.h"
#include "content-actions/content_action_configuration.h"
#include "dictation/recording/recording_texts.h"
#include "tests/support/fixtures/discover_fixture.h"
#include "tests/support/functions/fake_official_catalog_function.h"

#include <QJsonArray>

#include <algorithm>
#include <cerrno>
#include <utility>
#include <vector>

namespace venkal::testing {
namespace {

namespace draft_ops = smart_actions_draft;

class SmartActionsFlowTest : public SmartActionsFlowFixture { };

// A catalog name longer than the 60 characters an action's stored title keeps: the chip says it
// is cut, and its tip, its description and a screen reader get the whole name; a name that fits
// is shown as it is.
TEST_F(SmartActionsFlowTest, AnOfficialTitleCutToItsStoredLengthEndsInAnEllipsis)
{
    const QString whole = QStringLiteral("Grammar and style check for long documents, letters and every kind of note");
    ASSERT_GT(whole.size(), 60);
    const QJsonObject catalog = testing::catalogWithEnglishCopy(FakeOfficialCatalogFunction::catalog(),
        QStringLiteral("official.writing_check"), { { QStringLiteral("name"), whole } });

    for (const QString& name : { whole, QStringLiteral("Writing Check") }) {
        SCOPED_TRACE(name.toStdString());
        ExpressionWorkspace workspace = hub->userData().workspace();
        ContentActionConfiguration configuration = ContentActionConfiguration::of(workspace);
        ContentActionDefinition definition;
        definition.id = QStringLiteral("official.writing_check");
        definition.kind = ContentActionKind::official;
        definition.origin = ContentActionOrigin::official;
        definition.title = name;
        configuration.customActions.removeIf(
            [&](const ContentActionDefinition& kept) { return kept.id == definition.id; });
        configuration.customActions.append(definition);
        workspace = configuration.normalized().storedIn(workspace);
        workspace.discover.added.insert(definition.id, testing::addedOfficialItem(definition.id, {}));
        workspace.discover.cachedCatalog = testing::catalogFromJson(catalog);
        hub->userData().setWorkspace(workspace);
        open(QStringLiteral("Some text"));
        ASSERT_TRUE(shown());
        const auto found = std::find_if(shown()->actionOptions.begin(), shown()->actionOptions.end(),
            [](const ContentActionPresentationItem& item) { return item.definition.id == QLatin1String("official.writing_check"); });
        ASSERT_NE(found, shown()->actionOptions.end());
        if (name == whole) {
            EXPECT_EQ(found->title, whole.left(60) + QStringLiteral("…"));
            EXPECT_EQ(found->wholeTitle, whole);
            EXPECT_EQ(found->definition.helpText, whole);
        } else {
            EXPECT_EQ(found->title, QStringLiteral("Writing Check"));
            EXPECT_TRUE(found->wholeTitle.isEmpty());
            EXPECT_EQ(found->definition.helpText, QStringLiteral("Writing Check"));
        }
        flow->dismissSmartTranslateDraft(false);
    }
}

TEST_F(SmartActionsFlowTest, OpeningOverASelectionCapturesItAsRead)
{
    open(QStringLiteral("  Bonjour tout le monde  \n"));
    ASSERT_TRUE(draft());
    EXPECT_EQ(draft()->sourceText, QStringLiteral("  Bonjour tout le monde  \n"));
    ASSERT_TRUE(draft()->sourceRepresentation);
    EXPECT_EQ(draft()->sourceRepresentation->rawText, QStringLiteral("  Bonjour tout le monde  \n"));
    EXPECT_EQ(draft()->sourceKind, ContentActionSourceKind::selectedText);
    EXPECT_EQ(draft()->textSource, AgentDraftTextSource::automatic);
    EXPECT_FALSE(draft()->isResolvingSelection);
    // The default configuration: the five built-ins, translate preferred.
    EXPECT_EQ(draft()->selectedActionID, QStringLiteral("builtin.translate"));
    EXPECT_EQ(draft()->frozenActionOrder.size(), 5);
    EXPECT_EQ(status(), QStringLiteral("Text captured. Choose an action to run it."));

    ASSERT_TRUE(shown());
    EXPECT_TRUE(shown()->isMessagePreviewReadOnly);
    EXPECT_EQ(shown()->messagePreviewText, QStringLiteral("Bonjour tout le monde").left(20) + QStringLiteral("…"));
    EXPECT_FALSE(shown()->allowsTextEditing);
    EXPECT_FALSE(shown()->shouldFocusInput);
    EXPECT_EQ(shown()->actionOptions.size(), 5u);
    // A captured selection is driven by the grabbed submit keys, the source keeps its focus.
    EXPECT_TRUE(hotkeys->transientIdentifier(36, 0));
    EXPECT_TRUE(hotkeys->transientIdentifier(125, 2048));
    ASSERT_TRUE(lastEvent(QStringLiteral("smart_translate_draft_open")));
    EXPECT_EQ(lastEvent(QStringLiteral("smart_translate_draft_open"))->parameters.at(QStringLiteral("text_source")).text,
        QStringLiteral("selected_text"));
}

// The action works on the selection with its own spaces: only the panel's preview lays it out.
TEST_F(SmartActionsFlowTest, ASelectionWithItsSpacesIsSubmittedWhole)
{
    const QString selection = QStringLiteral("  What is 2+2? ");
    open(selection);
    ASSERT_TRUE(draft());
    EXPECT_EQ(draft()->sourceText, selection);
    ASSERT_TRUE(shown());
    EXPECT_EQ(shown()->messagePreviewText, QStringLiteral("What is 2+2?"));
    resultOf(flow->submitSelectedContentAction(smartActionsAgent()), "the submission");
    ASSERT_TRUE(runFinished());
    ASSERT_EQ(function.requests().size(), 1);
    EXPECT_EQ(function.requests().first().value("text").toString(), selection);
}

TEST_F(SmartActionsFlowTest, ABlankSelectionOpensATypeableDraftWithThePanelKeys)
{
    open(QStringLiteral("   \n\t "));
    ASSERT_TRUE(draft());
    EXPECT_TRUE(draft()->sourceText.isEmpty());
    EXPECT_EQ(draft()->sourceKind, ContentActionSourceKind::manualText);
    EXPECT_EQ(status(), QStringLiteral("No selected text found. Type the text you want to process in the HUD."));
    ASSERT_TRUE(shown());
    EXPECT_TRUE(shown()->allowsTextEditing);
    EXPECT_TRUE(shown()->shouldFocusInput);
    // No key is taken from the desktop for a panel that has the keyboard.
    EXPECT_EQ(hotkeys->transientCount(), 0);

    // Typing makes the text the user's; the same text again changes nothing.
    flow->updateSmartTranslateText(QStringLiteral("typed"), draft()->agentID);
    EXPECT_EQ(draft()->textSource, AgentDraftTextSource::manual);
    const QUuid snapshot = draft()->sourceSnapshotID;
    flow->updateSmartTranslateText(QStringLiteral("typed"), draft()->agentID);
    EXPECT_EQ(draft()->sourceSnapshotID, snapshot);
}

TEST_F(SmartActionsFlowTest, RefusalsLeaveNoDraft)
{
    struct Case {
        const char* name;
        std::function<void()> arrange;
        QString status;
    };
    const Case cases[] = {
        { "busy", [&] { recording().setIsBusy(true); }, QStringLiteral("Please wait for the current operation to finish.") },
        { "recording", [&] { hub->setIsRecording(true); },
            QStringLiteral("Finish the current recording before using ") + smartActionsAgent().name + QStringLiteral(".") },
        { "cooldown after a copy",
            [&] { hub->panels().setSmartTranslateTriggerCooldownUntil(clock->now().addMSecs(500)); }, QStringLiteral("before") },
    };
    for (const Case& c : cases) {
        hub->runtimeStatus().setStatusMessage(QStringLiteral("before"));
        c.arrange();
        open(QStringLiteral("Hello"));
        EXPECT_FALSE(draft()) << c.name;
        EXPECT_EQ(status(), c.status) << c.name;
        recording().setIsBusy(false);
        hub->setIsRecording(false);
        hub->panels().setSmartTranslateTriggerCooldownUntil(std::nullopt);
    }
    EXPECT_EQ(hub->errorCenter().appErrorLogEntries().size(), 1) << "only the recording refusal is an error";
}

// The shortcut's press reads the desktop before its draft exists. An Escape another window of the
// program took meanwhile (the first run's) is the panel's: that press never opens it; one pressed
// once it is open closes it; with no panel opening or open the Escape is the other window's.
class SmartActionsEscapeFromAnotherWindowTest : public SmartActionsFlowFixture {
protected:
    void SetUp() override
    {
        prepareFlow = [this](SmartActionsFlow::Dependencies& dependencies) {
            dependencies.isAccessibilityTrusted = [this]() -> QCoro::Task<bool> {
                auto wakeup = std::make_shared<RecordingWakeup>();
                trustAsked = wakeup;
                trustAskedInOrder.push_back(wakeup);
                auto awaiter = wakeup->wait();
                co_await awaiter;
                co_return true;
            };
        };
        SmartActionsFlowFixture::SetUp();
    }
    // The press, held where it asks whether selections may be read; `escapeMeanwhile` as it waits.
    void pressAndAnswer(bool escapeMeanwhile)
    {
        trustAsked.reset();
        QCoro::Task<void> opening = flow->toggle(smartActionsAgent(), QStringLiteral("Hello"));
        ASSERT_TRUE(waitUntil([&] { return !trustAsked.expired(); }, "the press asking for the permission"));
        EXPECT_FALSE(draft()) << "no draft before the desktop was read";
        if (escapeMeanwhile) {
            EXPECT_TRUE(flow->closePanelForEscape());
        }
        trustAsked.lock()->resolve(true);
        resultOf(std::move(opening), "the opening");
    }
    std::weak_ptr<RecordingWakeup> trustAsked;
    std::vector<std::weak_ptr<RecordingWakeup>> trustAskedInOrder;
};

TEST_F(SmartActionsEscapeFromAnotherWindowTest, ClosesThePanelThatIsOpeningOrOpenAndNothingElse)
{
    ASSERT_NO_FATAL_FAILURE(pressAndAnswer(true));
    EXPECT_FALSE(draft()) << "the panel opened after its Escape";
    EXPECT_FALSE(shown());

    ASSERT_NO_FATAL_FAILURE(pressAndAnswer(false));
    ASSERT_TRUE(draft()) << "a press without an Escape opens the panel";
    EXPECT_TRUE(flow->closePanelForEscape());
    EXPECT_FALSE(draft());

    EXPECT_FALSE(flow->closePanelForEscape()) << "no panel: the Escape is the other window's";
    // The hub's start warms the backend once the event loop runs, as the waits above let it.
    EXPECT_TRUE(waitUntil([&] { return !hub->prewarmScheduler().pipelinePrewarmTask(); }, "the start's prewarm answered"));
}

// On a slow desktop the shortcut, an Escape and the shortcut again can all come while the first
// press still reads the desktop. The Escape stopped the first press and the next press is a new
// one: it opens the picker, and nothing is run as a second press over an open panel would.
TEST_F(SmartActionsEscapeFromAnotherWindowTest, APressAfterTheEscapeOpensThePickerWhileTheStoppedPressStillReads)
{
    QCoro::Task<void> first = flow->toggle(smartActionsAgent(), QStringLiteral("Hello"));
    ASSERT_TRUE(waitUntil([&] { return trustAskedInOrder.size() == 1; }, "the first press asking for the permission"));
    EXPECT_TRUE(flow->closePanelForEscape());
    QCoro::Task<void> second = flow->toggle(smartActionsAgent(), QStringLiteral("Hello"));
    ASSERT_TRUE(waitUntil([&] { return trustAskedInOrder.size() == 2; }, "the second press asking for the permission"));

    trustAskedInOrder[0].lock()->resolve(true);
    resultOf(std::move(first), "the stopped press");
    EXPECT_FALSE(draft()) << "the press the Escape stopped opened the panel";
    trustAskedInOrder[1].lock()->resolve(true);
    resultOf(std::move(second), "the second press");
    ASSERT_TRUE(draft()) << "the press after the Escape opens the panel";
    EXPECT_EQ(draft()->sourceText, QStringLiteral("Hello"));
    EXPECT_TRUE(shown());
    EXPECT_TRUE(function.requests().isEmpty()) << "the second press ran an action instead of opening the picker";
    EXPECT_FALSE(hub->panels().smartTranslateResult()) << "a result over the picker";

    EXPECT_TRUE(flow->closePanelForEscape());
    EXPECT_FALSE(draft());
    EXPECT_FALSE(flow->closePanelForEscape()) << "no panel: the Escape is the other window's";
    EXPECT_TRUE(waitUntil([&] { return !hub->prewarmScheduler().pipelinePrewarmTask(); }, "the start's prewarm answered"));
}

TEST_F(SmartActionsFlowTest, LengthLimitsCountCharactersAndKeepTheDraft)
{
    struct Case {
        const char* name;
        SmartProcessingAction action;
        QString text;
        std::optional<int> refusedAt;
    };
    const QString family = QStringLiteral("👨‍👩‍👧");
    const Case cases[] = {
        { "translate over its limit", SmartProcessingAction::translate, QString(20001, u'a'), 20000 },
        { "spaces around count", SmartProcessingAction::translate, QStringLiteral(" ") + QString(20000, u'a') + QStringLiteral(" "), 20000 },
        { "summarize over its limit", SmartProcessingAction::summarize, QString(50001, u'a'), 50000 },
        { "explain takes the translate excess", SmartProcessingAction::explain, QString(20001, u'a'), std::nullopt },
        { "a cluster is one character", SmartProcessingAction::translate, family.repeated(20000), std::nullopt },
    };
    for (const Case& c : cases) {
        open(std::nullopt);
        flow->updateSmartTranslateText(c.text, draft()->agentID);
        const int before = int(function.requests().size());
        resultOf(flow->submitBuiltInSmartTranslate(smartActionsAgent(), c.action), c.name);
        ASSERT_TRUE(runFinished()) << c.name;
        if (c.refusedAt) {
            const QString message = QStringLiteral("This action supports up to %1 characters. Shorten the content and try again.")
                                        .arg(*c.refusedAt);
            EXPECT_EQ(status(), message) << c.name;
            ASSERT_TRUE(draft()) << c.name;
            EXPECT_EQ(draft()->sourceText, c.text) << c.name;
            EXPECT_TRUE(shown()->isWarning) << c.name;
            EXPECT_EQ(shown()->hint, message) << c.name;
            EXPECT_EQ(function.requests().size(), before) << c.name;
        } else {
            EXPECT_EQ(function.requests().size(), before + 1) << c.name;
        }
        flow->dismissSmartTranslateDraft(false);
    }
}

TEST_F(SmartActionsFlowTest, ABuiltInRunSendsTheRequestShowsTheCardAndRecordsIt)
{
    function.content = QStringLiteral("  Hello everyone  ");
    open(QStringLiteral("Bonjour tout le monde"));
    resultOf(flow->submitSelectedContentAction(smartActionsAgent()), "the submission");
    ASSERT_TRUE(runFinished());

    ASSERT_EQ(function.requests().size(), 1);
    const QJsonObject sent = function.requests().first();
    EXPECT_EQ(sent.value("text").toString(), QStringLiteral("Bonjour tout le monde"));
    EXPECT_EQ(sent.value("action").toString(), QStringLiteral("translate"));
    EXPECT_EQ(sent.value("prompt_type").toString(), QStringLiteral("buildin"));
    EXPECT_EQ(sent.value("flow_kind").toString(), QStringLiteral("ai_input_flow"));
    EXPECT_EQ(sent.value("target_language").toString(), QStringLiteral("english"));
    // The built-in translate definition sends its register, and the answer is used as it came.
    EXPECT_EQ(sent.value("action_options").toObject().value("register").toString(), QStringLiteral("preserve"));
    EXPECT_FALSE(sent.contains("instruction"));

    EXPECT_FALSE(draft());
    ASSERT_TRUE(hub->panels().smartTranslateResult());
    EXPECT_EQ(hub->panels().smartTranslateResult()->translatedText, QStringLiteral("  Hello everyone  "));
    ASSERT_TRUE(shown());
    EXPECT_EQ(shown()->mode, SmartTranslateHUDPresentation::Mode::result);
    EXPECT_EQ(shown()->selectedActionID, QStringLiteral("builtin.translate"));
    EXPECT_EQ(status(), smartActionsAgent().name + QStringLiteral(" is ready to copy."));
    EXPECT_FALSE(recording().agentTextBusyOwnerID());
    EXPECT_FALSE(recording().activeHUDProcessingCancellationID());
    EXPECT_EQ(hotkeys->transientCount(), 0) << "neither the submit keys nor Escape outlive the run";
    EXPECT_EQ(recording().lastOutput(), QStringLiteral("  Hello everyone  "));
    ASSERT_FALSE(hub->recentExpressions().isEmpty());
    EXPECT_EQ(hub->recentExpressions().first().id, hub->panels().smartTranslateResult()->valueDeliveryID);
    ASSERT_TRUE(lastEvent(QStringLiteral("smart_translate_done")));
    EXPECT_EQ(lastEvent(QStringLiteral("smart_translate_done"))->parameters.at(QStringLiteral("result")).text,
        QStringLiteral("success"));
    // The configuration remembers the use.
    EXPECT_EQ(ContentActionConfiguration::of(hub->userData().workspace()).lastUsedActionID,
        QStringLiteral("builtin.translate"));
}

TEST_F(SmartActionsFlowTest, ACopyReportsItsOutcomeAndAFailedOneKeepsTheCard)
{
    open(QStringLiteral("Bonjour"));
    resultOf(flow->submitSelectedContentAction(smartActionsAgent()), "the submission");
    ASSERT_TRUE(runFinished());
    ASSERT_TRUE(shown() && shown()->onCopy);

    std::optional<bool> reported;
    copySucceeds = false;
    shown()->onCopy([&](bool copied) { reported = copied; });
    ASSERT_TRUE(waitUntil([&] { return reported.has_value(); }, "the failed copy"));
    EXPECT_FALSE(*reported);
    EXPECT_EQ(status(), QStringLiteral("Couldn't copy the result. Please try again."));
    EXPECT_TRUE(hub->panels().smartTranslateResult()) << "the card and its text stay";
    EXPECT_FALSE(hub->panels().smartTranslateTriggerCooldownUntil());

    reported.reset();
    copySucceeds = true;
    shown()->onCopy([&](bool copied) { reported = copied; });
    ASSERT_TRUE(waitUntil([&] { return reported.has_value(); }, "the copy"));
    EXPECT_TRUE(*reported);
    EXPECT_EQ(copiedTexts.last(), function.content);
    EXPECT_EQ(status(), smartActionsAgent().name + QStringLiteral(" copied."));
    ASSERT_TRUE(hub->panels().smartTranslateTriggerCooldownUntil());
    EXPECT_EQ(*hub->panels().smartTranslateTriggerCooldownUntil(), clock->now().addMSecs(600));
    ASSERT_TRUE(lastEvent(QStringLiteral("smart_translate_copy")));

    // The copy's own shortcut echo within the cooldown opens nothing.
    open(QStringLiteral("Again"));
    EXPECT_FALSE(draft());
}

TEST_F(SmartActionsFlowTest, FailuresAreToldAndReleaseBusy)
{
    struct Case {
        const char* name;
        std::function<void()> arrange;
    };
    const Case cases[] = {
        { "an error status", [&] { function.errorStatus = 500; } },
        { "a blank answer", [&] { function.blankContent = true; } },
    };
    for (const Case& c : cases) {
        function.errorStatus.reset();
        function.blankContent = false;
        c.arrange();
        const qsizetype errorsBefore = hub->errorCenter().appErrorLogEntries().size();
        open(QStringLiteral("Bonjour"));
        resultOf(flow->submitSelectedContentAction(smartActionsAgent()), c.name);
        ASSERT_TRUE(runFinished()) << c.name;
        EXPECT_TRUE(status().startsWith(smartActionsAgent().name + QStringLiteral(" failed: "))) << c.name;
        EXPECT_EQ(hub->errorCenter().appErrorLogEntries().size(), errorsBefore + 1) << c.name;
        EXPECT_FALSE(hub->panels().smartTranslateResult()) << c.name;
        EXPECT_EQ(hub->errorCenter().appErrorLogEntries().first().title,
            smartActionsAgent().name + QStringLiteral(" failed."))
            << c.name;
        EXPECT_EQ(lastEvent(QStringLiteral("smart_translate_done"))->parameters.at(QStringLiteral("result")).text,
            QStringLiteral("failure"))
            << c.name;
    }
}

TEST_F(SmartActionsFlowTest, EscapeDuringTheRequestEndsTheRunSilently)
{
    function.hang = true;
    open(QStringLiteral("Bonjour"));
    QCoro::Task<void> submitting = flow->submitSelectedContentAction(smartActionsAgent());
    ASSERT_TRUE(waitUntil([&] { return function.requests().size() == 1; }, "the request to arrive"));
    const int eventsBefore = int(analytics->events.size());
    hub->runtimeStatus().setStatusMessage(QStringLiteral("waiting"));
    ASSERT_TRUE(pressEscape());
    resultOf(std::move(submitting), "the cancelled run");
    EXPECT_FALSE(recording().isBusy());
    EXPECT_FALSE(hub->panels().smartTranslateResult());
    EXPECT_FALSE(lastEvent(QStringLiteral("smart_translate_done")) && analytics->events.size() > eventsBefore
        && analytics->events.last().name == QStringLiteral("smart_translate_done"));
    EXPECT_FALSE(status().contains(QStringLiteral("failed")));
}

TEST_F(SmartActionsFlowTest, TwoQuickClicksSubmitOnlyTheLastHalfASecondLater)
{
    open(QStringLiteral("Bonjour tout le monde"));
    const QUuid agentID = draft()->agentID;
    ContentActionDefinition translate = ContentActionDefinition::builtIns().at(0);
    ContentActionDefinition summarize = ContentActionDefinition::builtIns().at(1);
    resultOf(flow->selectContentActionThenExecute(translate, agentID), "the first click");
    clock->advance(0.2);
    resultOf(flow->selectContentActionThenExecute(summarize, agentID), "the second click");
    EXPECT_EQ(draft()->selectedActionID, QStringLiteral("builtin.summarize"));
    EXPECT_EQ(shown()->selectedActionID, QStringLiteral("builtin.summarize")) << "shown at once";
    clock->advance(0.45);
    EXPECT_TRUE(function.requests().isEmpty());
    clock->advance(0.1);
    ASSERT_TRUE(waitUntil([&] { return function.requests().size() == 1; }, "the delayed submission"));
    ASSERT_TRUE(runFinished());
    EXPECT_EQ(function.requests().first().value("action").toString(), QStringLiteral("summarize"));
    EXPECT_EQ(function.requests().size(), 1);
}

TEST_F(SmartActionsFlowTest, TheSubmitKeysMoveCollapseCloseAndSubmit)
{
    open(QStringLiteral("Bonjour"));
    // Up from the first row wraps to the last.
    ASSERT_TRUE(pressKey(126));
    EXPECT_EQ(draft()->selectedActionID, QStringLiteral("builtin.cast"));
    ASSERT_TRUE(pressKey(124));
    EXPECT_EQ(draft()->selectedActionID, QStringLiteral("builtin.translate"));
    // Alt+Down opens the translate options; Escape first closes them, then the draft.
    ASSERT_TRUE(pressKey(125, 2048));
    EXPECT_EQ(draft()->expandedActionID, QStringLiteral("builtin.translate"));
    ASSERT_TRUE(pressKey(53));
    ASSERT_TRUE(draft());
    EXPECT_FALSE(draft()->expandedActionID);
    ASSERT_TRUE(pressKey(53));
    EXPECT_FALSE(draft());
    EXPECT_EQ(hotkeys->transientCount(), 0) << "the grabs end with the draft";

    // Return and keypad Enter both submit; the set ends before the submission.
    for (const auto& [name, code] : { std::pair { "Return", 36u }, std::pair { "keypad Enter", 76u } }) {
        SCOPED_TRACE(name);
        const qsizetype before = function.requests().size();
        open(QStringLiteral("Bonjour"));
        ASSERT_TRUE(pressKey(code));
        EXPECT_FALSE(hotkeys->transientIdentifier(36, 0));
        EXPECT_FALSE(hotkeys->transientIdentifier(76, 0));
        ASSERT_TRUE(waitUntil([&] { return function.requests().size() == before + 1; }, "the submission"));
        ASSERT_TRUE(runFinished());
    }
}

TEST_F(SmartActionsFlowTest, ASecondPressOfTheSameAssistantSubmitsItsDraft)
{
    open(QStringLiteral("Bonjour"));
    open(std::nullopt);
    ASSERT_TRUE(runFinished());
    EXPECT_EQ(function.requests().size(), 1);
    EXPECT_TRUE(hub->panels().smartTranslateResult());
}

// A dictation that cannot start over the draft puts its failure's HUD in the panel's place; the
// next press of the assistant then acts on no hidden draft: nothing is sent, a new draft opens.
TEST_F(SmartActionsFlowTest, APressAfterAFailedStartTookThePanelAwayOpensANewDraftAndSendsNothing)
{
    open(QStringLiteral("Bonjour"));
    ASSERT_TRUE(shown());
    driver->startFailure = AudioRecordingFailure::platform(QStringLiteral("write: No space left on device"), ENOSPC);
    control->toggleBaseRecording();
    ASSERT_TRUE(waitUntil([&] { return !recording().recordingStartupID(); }, "the start to end"));
    ASSERT_FALSE(hub->isRecording());
    ASSERT_TRUE(hud().isVisible()) << "the failure is told over the panel";
    ASSERT_FALSE(shown()) << "the failure's HUD took the panel's place";

    open(std::nullopt);
    EXPECT_EQ(function.requests().size(), 0) << "the press ran an action on a draft nobody saw";
    EXPECT_FALSE(hub->panels().smartTranslateResult());
    ASSERT_TRUE(draft());
    EXPECT_TRUE(draft()->sourceText.isEmpty()) << "a new draft, not the hidden one";
    ASSERT_TRUE(shown());
}

// What the person typed into the panel outlives whatever took the panel away (a failed
// instruction's HUD, a failed start's): the next press brings the draft back as they left it,
// and runs nothing on it.
TEST_F(SmartActionsFlowTest, APressAfterAnotherHUDTookThePanelBringsBackWhatWasTyped)
{
    open(std::nullopt);
    flow->updateSmartTranslateText(QStringLiteral("Quarterly numbers"), draft()->agentID);
    const QUuid draftID = draft()->sourceSnapshotID;
    driver->startFailure = AudioRecordingFailure::platform(QStringLiteral("write: No space left on device"), ENOSPC);
    control->toggleBaseRecording();
    ASSERT_TRUE(waitUntil([&] { return !recording().recordingStartupID(); }, "the start to end"));
    ASSERT_FALSE(shown()) << "the failure's HUD took the panel's place";

    open(std::nullopt);
    EXPECT_EQ(function.requests().size(), 0) << "the press ran an action on a draft nobody saw";
    ASSERT_TRUE(draft());
    EXPECT_EQ(draft()->sourceText, QStringLiteral("Quarterly numbers"));
    EXPECT_EQ(draft()->sourceSnapshotID, draftID);
    ASSERT_TRUE(shown()) << "the draft came back unseen";
    EXPECT_EQ(shown()->mode, SmartTranslateHUDPresentation::Mode::draft);
    EXPECT_FALSE(hud().isVisible()) << "the failure's HUD stays over the panel";

    // Shown again, it is the draft a second press acts on.
    open(std::nullopt);
    ASSERT_TRUE(runFinished());
    EXPECT_EQ(function.requests().size(), 1);
}

} // namespace
} // namespace venkal::testing

namespace venkal::testing {
namespace {

// A custom text action of the user's own.
ContentActionDefinition haikuAction()
{
    ContentActionDefinition custom;
    custom.id = QStringLiteral("custom.haiku");
    custom.origin = ContentActionOrigin::custom;
    custom.kind = ContentActionKind::customText;
    custom.title = QStringLiteral("Haiku");
    custom.instruction = QStringLiteral("Turn the text into a haiku.");
    return custom;
}

TEST_F(SmartActionsFlowTest, ACustomTextActionRunsAsAnInstructedRequest)
{
    ContentActionConfiguration configuration = ContentActionConfiguration::of(hub->userData().workspace());
    const ContentActionDefinition custom = haikuAction();
    configuration.customActions << custom;
    hub->userData().setWorkspace(configuration.normalized().storedIn(hub->userData().workspace()));

    open(QStringLiteral("Autumn leaves fall"));
    resultOf(flow->selectContentActionThenExecute(custom, draft()->agentID), "the click");
    ASSERT_TRUE(runFinished());
    ASSERT_EQ(function.requests().size(), 1);
    const QJsonObject sent = function.requests().first();
    EXPECT_EQ(sent.value("action").toString(), QStringLiteral("command"));
    EXPECT_EQ(sent.value("instruction").toString(), QStringLiteral("Turn the text into a haiku."));
    EXPECT_EQ(sent.value("source_text").toString(), QStringLiteral("Autumn leaves fall"));
    EXPECT_EQ(sent.value("text").toString(), QStringLiteral("Autumn leaves fall"));
    EXPECT_FALSE(sent.contains("action_options"));
    EXPECT_EQ(shown()->resultTitle, QStringLiteral("Haiku"));
    EXPECT_EQ(lastEvent(QStringLiteral("content_action_completed"))->parameters.at(QStringLiteral("action_kind")).text,
        QStringLiteral("custom_text"));

    // The cast is handed to the content actions' cast submission, never run as a text action:
    // this rig has none, so nothing is sent, the draft stays and its status is unchanged.
    open(QStringLiteral("Buy milk tomorrow"));
    const QString before = status();
    resultOf(flow->selectContentActionThenExecute(ContentActionDefinition::builtIns().at(4), draft()->agentID), "the cast");
    ASSERT_TRUE(draft());
    EXPECT_EQ(status(), before);
    EXPECT_EQ(function.requests().size(), 1);
}

} // namespace
} // namespace venkal::testing

namespace venkal::testing {
namespace {

// A custom action submitted from the panel, step by step: a disabled one does nothing; the text
// is refused when empty and beyond 20,000 characters (counted after trimming) before anything is
// sent or logged; an action that is run is logged once as invoked with what it runs on, and a
// create action that names no app runs as a text action of its own kind.
TEST_F(SmartActionsFlowTest, ACustomActionIsCheckedInOrderBeforeItsOneRoute)
{
    const ContentActionDefinition custom = haikuAction();
    const auto invokedEvents = [&] {
        return std::count_if(analytics->events.begin(), analytics->events.end(),
            [](const RecordingAnalyticsService::Event& event) { return event.name == QLatin1String("content_action_invoked"); });
    };
    // Each submission on a draft of its own (a press while a draft is open would submit that one).
    const auto submit = [&](const ContentActionDefinition& definition, const QString& text) {
        flow->dismissSmartTranslateDraft(false);
        open(text);
        resultOf(flow->submitCustomContentAction(definition, smartActionsAgent()), "the submission");
    };

    ContentActionDefinition disabled = custom;
    disabled.isEnabled = false;
    submit(disabled, QStringLiteral("Autumn leaves fall"));
    EXPECT_TRUE(draft()) << "a disabled action leaves the panel as it is";
    EXPECT_EQ(function.requests().size(), 0);

    const struct {
        const char* name;
        QString text;
        QString refusal; // empty: it runs
    } rows[] = {
        { "spaces and newlines", QStringLiteral("  \n\t "), QStringLiteral("Type some text first, or select the text you want to process.") },
        { "20,001 characters", QString(20001, QLatin1Char('a')), QStringLiteral("This action supports up to 20,000 characters.") },
        { "20,000 characters between blanks", QStringLiteral("  ") + QString(20000, QLatin1Char('a')) + QStringLiteral("\n"), QString() },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const qsizetype sent = function.requests().size();
        submit(custom, row.text);
        if (row.refusal.isEmpty()) {
            ASSERT_TRUE(runFinished());
            EXPECT_EQ(function.requests().size(), sent + 1);
            EXPECT_EQ(function.requests().last().value("text").toString(), QString(20000, QLatin1Char('a')));
            continue;
        }
        EXPECT_EQ(function.requests().size(), sent);
        EXPECT_EQ(status(), row.refusal);
        EXPECT_TRUE(draft()) << "a refusal keeps the panel";
    }
    EXPECT_EQ(invokedEvents(), 1) << "refusals log nothing";
    const RecordingAnalyticsService::Event* invoked = lastEvent(QStringLiteral("content_action_invoked"));
    ASSERT_TRUE(invoked);
    EXPECT_EQ(invoked->parameters.at(QStringLiteral("action_kind")).text, QStringLiteral("custom_text"));
    EXPECT_EQ(invoked->parameters.at(QStringLiteral("action_origin")).text, QStringLiteral("custom"));
    EXPECT_EQ(invoked->parameters.at(QStringLiteral("source_kind")).text, QStringLiteral("selected_text"));
    EXPECT_EQ(invoked->parameters.at(QStringLiteral("output_mode")).text, QStringLiteral("text"));
    EXPECT_EQ(invoked->parameters.at(QStringLiteral("input_length")).integer, 20000);
    EXPECT_FALSE(invoked->parameters.contains(QStringLiteral("connector_kind")));

    ContentActionDefinition createWithoutApp = custom;
    createWithoutApp.kind = ContentActionKind::createInApp;
    createWithoutApp.outputMode = ContentActionOutputMode::create;
    submit(createWithoutApp, QStringLiteral("Autumn leaves fall"));
    ASSERT_TRUE(runFinished());
    EXPECT_EQ(function.requests().last().value("instruction").toString(), custom.instruction);
    EXPECT_EQ(lastEvent(QStringLiteral("content_action_invoked"))->parameters.at(QStringLiteral("action_kind")).text,
        QStringLiteral("create_in_app"));
    EXPECT_EQ(lastEvent(QStringLiteral("content_action_invoked"))->parameters.at(QStringLiteral("output_mode")).text,
        QStringLiteral("create"));
    EXPECT_EQ(lastEvent(QStringLiteral("content_action_completed"))->parameters.at(QStringLiteral("action_kind")).text,
        QStringLiteral("create_in_app"));
}

TEST_F(SmartActionsFlowTest, ASpokenInstructionRecordsAndReturnsThePanelToItsActions)
{
    open(std::nullopt);
    resultOf(flow->startSmartProcessingVoiceCommand(smartActionsAgent()), "the refused instruction");
    EXPECT_FALSE(hub->isRecording()) << "nothing to instruct about";
    EXPECT_EQ(draft()->warningMessage, status());
    EXPECT_TRUE(status().startsWith(QStringLiteral("Select, type, or import content first.")));

    flow->updateSmartTranslateText(QStringLiteral("Quarterly numbers"), draft()->agentID);
    resultOf(flow->startSmartProcessingVoiceCommand(smartActionsAgent()), "the start");
    ASSERT_TRUE(hub->isRecording());
    ASSERT_TRUE(recording().session());
    EXPECT_EQ(recording().session()->agentID, draft()->agentID);
    EXPECT_TRUE(recording().session()->operation.isVoiceWorkflow());
    EXPECT_TRUE(draft()->isRecordingCommand);
    EXPECT_EQ(draft_ops::phase(*draft()).kind(), SmartProcessingHUDPhase::Case::listeningCommand);
    EXPECT_TRUE(hotkeys->transientIdentifier(36, 0)) << "a recording panel takes no keyboard";

    // The same control again ends the recording, which the pipeline then takes as the panel's
    // instruction: the panel waits in its processing phase until the pipeline's run resets it.
    RecordingSession recorded = *recording().session();
    resultOf(flow->startSmartProcessingVoiceCommand(smartActionsAgent()), "the stop");
    ASSERT_TRUE(waitUntil([&] { return !hub->isRecording() && !recording().voiceProcessingTask(); }, "the stop"));
    ASSERT_TRUE(draft());
    EXPECT_FALSE(draft()->isPhaseReady);
    EXPECT_TRUE(flow->isVoiceInstructionSession(recorded));
    flow->resetSmartProcessingVoiceCommandRecordingState(true);
    EXPECT_TRUE(draft()->isPhaseReady);
    EXPECT_FALSE(draft()->isRecordingCommand);
    EXPECT_FALSE(flow->isVoiceInstructionSession(recorded));
}

// A spoken instruction the full disk cannot start: the panel comes back with its draft and
// says in it why nothing records (re-presenting the panel took the failure's HUD away at once).
TEST_F(SmartActionsFlowTest, AnInstructionThatCannotStartIsToldInThePanelWhichKeepsItsDraft)
{
    open(QStringLiteral("Quarterly numbers"));
    driver->startFailure = AudioRecordingFailure::platform(QStringLiteral("write: No space left on device"), ENOSPC);
    resultOf(flow->startSmartProcessingVoiceCommand(smartActionsAgent()), "the failed start");
    ASSERT_FALSE(hub->isRecording());
    ASSERT_TRUE(draft()) << "the draft is kept";
    EXPECT_EQ(draft()->sourceText, QStringLiteral("Quarterly numbers"));
    EXPECT_TRUE(draft()->isPhaseReady);
    EXPECT_FALSE(draft()->isRecordingCommand);
    const QString diskFull = recording_texts::recordingStartDiskFull(InterfaceLanguage::english);
    ASSERT_TRUE(shown());
    ASSERT_TRUE(shown()->hint) << "the panel says nothing of the failed start";
    EXPECT_TRUE(shown()->hint->contains(diskFull)) << shown()->hint->toStdString();
    EXPECT_TRUE(shown()->isWarning);
    EXPECT_EQ(draft()->warningMessage, shown()->hint);

    // Once there is room the same button records, and the warning is gone.
    driver->startFailure.reset();
    resultOf(flow->startSmartProcessingVoiceCommand(smartActionsAgent()), "the start");
    ASSERT_TRUE(hub->isRecording());
    EXPECT_FALSE(draft()->warningMessage);
}

// Escape while the spoken instruction records, or while its start is under way, ends that
// recording only: the panel stays with its content and says the input was cancelled; the next
// Escape closes it. The Escape reaches the program by either road: the panel's keys, which hold
// it when the recording's own Escape could not be grabbed after them (as on the desktop), or
// the recording's Escape.
TEST_F(SmartActionsFlowTest, EscapeDuringASpokenInstructionCancelsItsRecordingAndKeepsTheDraft)
{
    for (const auto& [whileStarting, panelHoldsEscape] :
        { std::pair { false, true }, std::pair { true, true }, std::pair { false, false }, std::pair { true, false } }) {
        SCOPED_TRACE(std::string(whileStarting ? "while the start is under way" : "while it records")
            + (panelHoldsEscape ? ", the panel's keys" : ", the recording's Escape"));
        hotkeys->refusesTakenTransientKeys = panelHoldsEscape;
        open(QStringLiteral("Quarterly numbers"));
        ASSERT_TRUE(hotkeys->transientIdentifier(53, 0));
        microphoneHeld = whileStarting;
        const int asked = microphoneRequests;
        QCoro::Task<void> starting = flow->startSmartProcessingVoiceCommand(smartActionsAgent());
        if (whileStarting) {
            ASSERT_TRUE(waitUntil([&] { return microphoneRequests > asked; }, "the start to ask for the microphone"));
            ASSERT_TRUE(pressKey(53));
            releaseMicrophone();
        }
        resultOf(std::move(starting), "the start");
        microphoneHeld = false;
        if (!whileStarting) {
            ASSERT_TRUE(hub->isRecording());
            ASSERT_TRUE(pressKey(53));
        }
        EXPECT_FALSE(hub->isRecording()) << "the Escape left the recording running";
        ASSERT_TRUE(draft()) << "the Escape took the draft with the recording";
        EXPECT_EQ(draft()->sourceText, QStringLiteral("Quarterly numbers"));
        EXPECT_TRUE(draft()->isPhaseReady);
        EXPECT_FALSE(draft()->isRecordingCommand);
        ASSERT_TRUE(shown()) << "the panel went with the recording";
        EXPECT_EQ(shown()->mode, SmartTranslateHUDPresentation::Mode::draft);

        EXPECT_EQ(shown()->hint, std::optional(recording_texts::inputCanceled(InterfaceLanguage::english)));
        clock->advance(0.5);
        ASSERT_TRUE(pressKey(53));
        EXPECT_FALSE(draft()) << "a second Escape closes the panel";
    }
}

TEST_F(SmartActionsFlowTest, ClosingThePanelCancelsOnlyItsOwnInstructionRecording)
{
    startRecording();
    flow->cancelSmartProcessingVoiceCommandRecordingIfStarted(smartActionsAgent().id);
    EXPECT_TRUE(hub->isRecording()) << "an ordinary dictation is not the panel's";
    stopRecording();

    open(QStringLiteral("Quarterly numbers"));
    resultOf(flow->startSmartProcessingVoiceCommand(smartActionsAgent()), "the start");
    ASSERT_TRUE(hub->isRecording());
    flow->dismissSmartTranslateDraft(false);
    EXPECT_FALSE(hub->isRecording());
}

} // namespace
} // namespace venkal::testing

namespace venkal::testing {
namespace {

TEST_F(SmartActionsFlowTest, WithoutAnyActionThePanelSaysSoAndTheFrozenOrderHolds)
{
    open(QStringLiteral("Bonjour"));
    // A configuration reordered while the panel is open keeps the rows where they were.
    ContentActionConfiguration configuration = ContentActionConfiguration::of(hub->userData().workspace());
    configuration.moveAction(QStringLiteral("builtin.rewrite"), 0);
    hub->userData().setWorkspace(configuration.storedIn(hub->userData().workspace()));
    EXPECT_EQ(flow->smartActionRow(*draft()).first().id, QStringLiteral("builtin.translate"));

    for (const ContentActionDefinition& definition : ContentActionDefinition::builtIns())
        configuration.setHidden(true, definition.id);
    hub->userData().setWorkspace(configuration.storedIn(hub->userData().workspace()));
    flow->presentSmartTranslateDraftHUD(false, std::nullopt, std::nullopt);
    EXPECT_TRUE(shown()->actionOptions.empty());
    EXPECT_EQ(shown()->hint, QStringLiteral("No Zuviz Arazer is available. Enable one in Settings first."));
    EXPECT_TRUE(shown()->isWarning);
}

} // namespace
} // namespace venkal::testing
