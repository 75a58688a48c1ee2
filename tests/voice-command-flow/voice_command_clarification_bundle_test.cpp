#include "voice-command-flow/voice_command_clarification_bundle.h"

#include <gtest/gtest.h>

#include <functional>

namespace venkal {
namespace {

using Bundle = VoiceCommandClarificationBundle;

VoiceWorkflowResolutionRequest versionedRequest(const QString& id, const QString& stepID)
{
    VoiceWorkflowResolutionRequest request;
    request.id = id;
    request.runID = QStringLiteral("run-1");
    request.planID = QStringLiteral("plan-1");
    request.planVersion = 3;
    request.catalogFingerprint = QStringLiteral("fp");
    request.resolutionMode = QStringLiteral("resolution_event");
    request.kind = QStringLiteral("field_value");
    request.field = QStringLiteral("start_date");
    request.stepID = stepID;
    return request;
}

VoiceCommandV2ClarificationItem itemOf(const QString& id, const QStringList& outcomes, const QString& field, const QString& reason)
{
    VoiceCommandV2ClarificationItem item;
    item.itemID = id;
    item.outcomeIDs = outcomes;
    item.fieldName = field;
    item.reasonCode = reason;
    item.answerMode = QStringLiteral("date");
    return item;
}

VoiceWorkflowPlanStep stepOf(const QString& id, const QString& outcomeID, const QString& kind)
{
    VoiceWorkflowPlanStep step;
    step.id = id;
    step.outcomeID = outcomeID;
    step.kind = kind;
    return step;
}

// A second-contract plan of a note and a task that asks three details at once.
VoiceWorkflowWorkflow workflowOf()
{
    VoiceWorkflowWorkflow workflow;
    workflow.outcomeContractVersion = QStringLiteral("venkal.voice-command.v2");
    workflow.steps = { stepOf("s1", "o1", "create_note"), stepOf("s2", "o2", "create_task") };
    VoiceWorkflowResolutionRequest date = versionedRequest("i1", "s1");
    VoiceWorkflowResolutionOption tomorrow;
    tomorrow.optionID = QStringLiteral("opt-1");
    tomorrow.label = QStringLiteral("Tomorrow");
    tomorrow.subtitle = QStringLiteral("Dec 21");
    tomorrow.bindingToken = QStringLiteral("b1");
    tomorrow.writeSignature = QStringLiteral("w1");
    VoiceWorkflowResolutionOption unbound = tomorrow;
    unbound.optionID = QStringLiteral("opt-2");
    unbound.bindingToken.reset();
    date.options = { tomorrow, unbound };
    VoiceWorkflowResolutionRequest title = versionedRequest("i2", "s2");
    title.field = QStringLiteral("title");
    title.inputHint = QStringLiteral("  Groceries \n");
    title.allowCustom = false;
    VoiceWorkflowResolutionRequest place = versionedRequest("i3", "s2");
    place.field = QStringLiteral("notes_target_token");
    place.inputHint = QStringLiteral("provider_id");
    workflow.resolutionRequests = { date, title, place };
    VoiceCommandV2ClarificationBundle bundle;
    bundle.bundleID = QStringLiteral("b-7");
    bundle.planRevision = 4;
    bundle.items = { itemOf("i1", { "o1" }, "start_date", "missing_value"), itemOf("i2", { "o2", "o1" }, "title", "ambiguous"),
        itemOf("i3", { "o2" }, "list", "missing_value") };
    bundle.items[2].options = { { QStringLiteral("own"), QStringLiteral("x"), QStringLiteral("Own option") } };
    workflow.clarificationBundle = bundle;
    return workflow;
}

TEST(VoiceCommandClarificationBundle, OnlyASecondContractPlanWithTwoOrMoreItemsIsAskedAsABundle)
{
    EXPECT_TRUE(Bundle::isEligible(workflowOf()));
    const struct {
        const char* label;
        std::function<void(VoiceWorkflowWorkflow&)> change;
    } cases[] = {
        { "no contract version", [](VoiceWorkflowWorkflow& w) { w.outcomeContractVersion.reset(); } },
        { "another contract", [](VoiceWorkflowWorkflow& w) { w.outcomeContractVersion = QStringLiteral("venkal.voice-command.v1"); } },
        { "no bundle", [](VoiceWorkflowWorkflow& w) { w.clarificationBundle.reset(); } },
        { "one item", [](VoiceWorkflowWorkflow& w) { w.clarificationBundle->items = { w.clarificationBundle->items.first() }; } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        VoiceWorkflowWorkflow workflow = workflowOf();
        c.change(workflow);
        EXPECT_FALSE(Bundle::isEligible(workflow));
    }
}

TEST(VoiceCommandClarificationBundle, EachItemBecomesACardOfItsOwnRequest)
{
    const auto prepared = Bundle::prepare(workflowOf(), InterfaceLanguage::english);
    const auto* shown = std::get_if<Bundle::Prepared>(&prepared);
    ASSERT_TRUE(shown);
    ASSERT_EQ(shown->cards.size(), 3);
    // The date of the note, offered with the request's grounded choices only.
    EXPECT_EQ(shown->cards[0].id, QStringLiteral("i1"));
    EXPECT_EQ(shown->cards[0].question, QStringLiteral("Add the date · Note"));
    ASSERT_EQ(shown->cards[0].options.size(), 1);
    EXPECT_EQ(shown->cards[0].options[0].id, QStringLiteral("opt-1"));
    EXPECT_EQ(shown->cards[0].options[0].title, QStringLiteral("Tomorrow"));
    EXPECT_EQ(shown->cards[0].options[0].subtitle, QStringLiteral("Dec 21"));
    EXPECT_EQ(shown->cards[0].inputPlaceholder, QStringLiteral("For example: tomorrow or 2026-08-05"));
    EXPECT_TRUE(shown->cards[0].allowsCustomInput);
    // A note and a task: the kind of item is not named; the hint is the placeholder, trimmed.
    EXPECT_EQ(shown->cards[1].question, QStringLiteral("Add the title"));
    EXPECT_EQ(shown->cards[1].inputPlaceholder, QStringLiteral("Groceries"));
    EXPECT_FALSE(shown->cards[1].allowsCustomInput);
    // The item's own options are never shown; a hint naming a provider is not either.
    EXPECT_EQ(shown->cards[2].question, QStringLiteral("Choose location · Task"));
    EXPECT_TRUE(shown->cards[2].options.isEmpty());
    EXPECT_EQ(shown->cards[2].inputPlaceholder, QStringLiteral("For example: tomorrow or 2026-08-05"));

    EXPECT_EQ(shown->heading, QStringLiteral("Complete 3 required details once"));
    EXPECT_EQ(shown->firstRequest.id, QStringLiteral("i1"));
    EXPECT_EQ(shown->step.id, QStringLiteral("s1"));
    EXPECT_EQ(shown->lifecycleID, QStringLiteral("voice_command_bundle_b-7_4"));
    EXPECT_EQ(shown->itemCount, 3);
    EXPECT_EQ(shown->affectedOutcomeCount, 2);
    EXPECT_EQ(shown->reasonCounts, QStringLiteral("ambiguous:1,missing_value:2"));
}

TEST(VoiceCommandClarificationBundle, ABundleThatDoesNotFitItsPlanIsInvalidAsAWhole)
{
    const struct {
        const char* label;
        std::function<void(VoiceWorkflowWorkflow&)> change;
        std::optional<QString> stepID;
    } cases[] = {
        { "an item without its request", [](VoiceWorkflowWorkflow& w) { w.clarificationBundle->items[1].itemID = "gone"; }, "s1" },
        { "no item with a request",
            [](VoiceWorkflowWorkflow& w) {
                for (VoiceCommandV2ClarificationItem& item : w.clarificationBundle->items)
                    item.itemID += QStringLiteral("-x");
            },
            std::nullopt },
        { "two items for one request", [](VoiceWorkflowWorkflow& w) { w.clarificationBundle->items[2].itemID = "i2"; }, "s1" },
        { "a request without a versioned context",
            [](VoiceWorkflowWorkflow& w) { w.resolutionRequests[1].resolutionMode = QStringLiteral("plan_revision"); }, "s1" },
        { "the first request's step not in the plan", [](VoiceWorkflowWorkflow& w) { w.steps.removeFirst(); }, "s1" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        VoiceWorkflowWorkflow workflow = workflowOf();
        c.change(workflow);
        const auto prepared = Bundle::prepare(workflow, InterfaceLanguage::english);
        const auto* invalid = std::get_if<Bundle::Invalid>(&prepared);
        ASSERT_TRUE(invalid);
        EXPECT_EQ(invalid->stepID, c.stepID);
    }
}

TEST(VoiceCommandClarificationBundle, TheTextsOfTheBundleInEachLanguage)
{
    EXPECT_EQ(Bundle::heading(2, InterfaceLanguage::german), QStringLiteral("2 erforderliche Angaben einmal ergänzen"));
    EXPECT_EQ(Bundle::heading(4, InterfaceLanguage::korean), QStringLiteral("필수 정보 4개를 한 번에 입력"));
    EXPECT_EQ(Bundle::heading(3, InterfaceLanguage::chinese), QStringLiteral("一次补齐 3 项必要信息"));
    EXPECT_TRUE(Bundle::invalidBundleMessage(InterfaceLanguage::english).startsWith(QStringLiteral("Vozudi Ridi returned")));
    EXPECT_EQ(Bundle::panelTexts(InterfaceLanguage::japanese).continueTitle, QStringLiteral("入力して続ける"));

    VoiceCommandV2ClarificationItem item = itemOf("i", {}, "end", "r");
    VoiceWorkflowResolutionRequest request = versionedRequest("i", "s");
    const struct {
        const char* mode;
        std::optional<QString> hint;
        const char* expected;
    } placeholders[] = {
        { "duration", std::nullopt, "Ej.: 15:00 o 1 hora" },
        { "time", QStringLiteral("calendar_target_token"), "Ej.: 15:00 o 1 hora" },
        { "text", QStringLiteral("   "), "Introduce el dato que falta" },
        { "date", QStringLiteral(" mañana "), "mañana" },
    };
    for (const auto& p : placeholders) {
        SCOPED_TRACE(p.mode);
        item.answerMode = QString::fromLatin1(p.mode);
        request.inputHint = p.hint;
        EXPECT_EQ(Bundle::inputPlaceholder(item, request, InterfaceLanguage::spanish), QString::fromUtf8(p.expected));
    }
}

} // namespace
} // namespace venkal
