// A plan for a content action creates one item at most: its classification, the text fallback,
// the create presentation by connector kind, the hand-off route and the analytics names.

#include "content-actions/content_action_definition.h"
#include "content-actions/policies/content_action_voice_plan_policy.h"

#include <gtest/gtest.h>

namespace venkal {
namespace {

using Step = ContentActionVoicePlanStep;
using Decision = ContentActionVoicePlanDecision;
using Kind = VoiceWorkflowConnectorKind;

Step readyStep()
{
    Step step;
    step.id = QStringLiteral("s1");
    step.isReady = true;
    step.isDispatchable = true;
    return step;
}

template <class Change> Step with(Change change)
{
    Step step = readyStep();
    change(step);
    return step;
}

TEST(ContentActionVoicePlanPolicy, ClassifiesAPlanByItsSingleStep)
{
    const struct {
        const char* name;
        bool multi;
        QList<Step> steps;
        QStringList requests;
        Decision decision;
        std::optional<QString> reason;
    } cases[] {
        { "no steps", true, {}, { QStringLiteral("s1") }, Decision::noAction, std::nullopt },
        { "two ready steps", false, { readyStep(), with([](Step& s) { s.id = QStringLiteral("s2"); }) }, {},
            Decision::handoffToSmartWorkflow, std::nullopt },
        { "one step in multi mode", true, { readyStep() }, {}, Decision::handoffToSmartWorkflow, std::nullopt },
        { "no action although ready", false, { with([](Step& s) { s.decision = Step::Decision::noAction; }) }, {},
            Decision::noAction, std::nullopt },
        { "ready", false, { readyStep() }, {}, Decision::prepareReview, std::nullopt },
        { "ready, auto execute", false, { with([](Step& s) { s.decision = Step::Decision::autoExecute; }) }, {},
            Decision::prepareReview, std::nullopt },
        { "a request for this step", false, { readyStep() }, { QStringLiteral("s1") }, Decision::handoffToSmartWorkflow, std::nullopt },
        { "a request for another step", false, { readyStep() }, { QStringLiteral("s9") }, Decision::prepareReview, std::nullopt },
        { "needs clarification", false, { with([](Step& s) { s.needsClarification = true; }) }, {},
            Decision::handoffToSmartWorkflow, std::nullopt },
        { "not dispatchable", false, { with([](Step& s) { s.isDispatchable = false; }) }, {},
            Decision::handoffToSmartWorkflow, std::nullopt },
        { "blocked", false, { with([](Step& s) { s.isReady = false; }) }, {}, Decision::handoffToSmartWorkflow, std::nullopt },
        { "clarify field", false, { with([](Step& s) { s.decision = Step::Decision::clarify; }) }, {},
            Decision::handoffToSmartWorkflow, std::nullopt },
        { "all day around spaces", false, { with([](Step& s) { s.missingCapability = QStringLiteral("  calendar_all_day \n"); }) },
            {}, Decision::executionException, QStringLiteral("calendar_all_day_unsupported") },
        { "processed output", false, { with([](Step& s) { s.missingCapability = QStringLiteral("content_action_processed_output"); }) },
            {}, Decision::executionException, QStringLiteral("invalid_content_action_payload") },
        { "structural gap with exception", false, { with([](Step& s) {
              s.missingCapability = QStringLiteral("workflow_step_overflow");
              s.decision = Step::Decision::exception;
          }) },
            {}, Decision::handoffToSmartWorkflow, std::nullopt },
        { "other missing capability", false, { with([](Step& s) { s.missingCapability = QStringLiteral("fax"); }) }, {},
            Decision::executionException, QStringLiteral("connector_unavailable") },
        { "blank missing capability", false, { with([](Step& s) { s.missingCapability = QStringLiteral(" "); }) }, {},
            Decision::prepareReview, std::nullopt },
        { "first matching confirmation reason", false, { with([](Step& s) {
              s.confirmationReasons = { QStringLiteral("first_time_destination"), QStringLiteral("forbidden_arguments"),
                  QStringLiteral("unsafe_capability") };
          }) },
            {}, Decision::executionException, QStringLiteral("forbidden_arguments") },
        { "exception decision alone", false, { with([](Step& s) { s.decision = Step::Decision::exception; }) }, {},
            Decision::executionException, QStringLiteral("content_action_execution_exception") },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ContentActionVoicePlanPolicy::decision(c.multi, c.steps, c.requests), c.decision) << c.name;
        if (c.steps.size() == 1) {
            EXPECT_EQ(ContentActionVoicePlanPolicy::executionExceptionReason(c.steps.first()), c.reason) << c.name;
        }
    }
    EXPECT_EQ(ContentActionVoicePlanPolicy::missingCapabilityDisposition(std::nullopt), std::nullopt);
    EXPECT_EQ(ContentActionVoicePlanPolicy::missingCapabilityDisposition(QStringLiteral(" capture_destination ")),
        ContentActionVoiceMissingCapabilityDisposition::handoffToSmartWorkflow);
}

TEST(ContentActionVoicePlanPolicy, TextFallbackIsBlockedOnlyByTheExactForbiddenReason)
{
    using Fallback = ContentActionVoiceTextFallbackDisposition;
    EXPECT_EQ(Fallback::of(QStringLiteral("forbidden_existing_content_action"), true),
        (Fallback { Fallback::Kind::blocked, QStringLiteral("forbidden_existing_content_action") }));
    EXPECT_EQ(Fallback::of(QStringLiteral(" forbidden_existing_content_action"), false).kind, Fallback::Kind::fallbackToText);
    EXPECT_EQ(Fallback::of(std::nullopt, true).kind, Fallback::Kind::handoffToSmartWorkflow);
    EXPECT_EQ(Fallback::of(std::nullopt, false).kind, Fallback::Kind::fallbackToText);
}

TEST(ContentActionVoicePlanPolicy, CreatePresentationFollowsTheDefinitionsKindSets)
{
    using Presentation = ContentActionCreatePresentation;
    const struct {
        Kind kind;
        Presentation presentation;
        const char* analytics;
    } cases[] {
        { Kind::flomoMCP, Presentation::directExecution, "flomo" },
        { Kind::obsidianVault, Presentation::directExecution, "obsidian" },
        { Kind::appleMail, Presentation::unsupported, "apple_mail" },
        { Kind::appleNotes, Presentation::directExecution, "apple_notes" },
        { Kind::appleReminders, Presentation::unsupported, "apple_reminders" },
        { Kind::appleCalendar, Presentation::calendarPlanning, "apple_calendar" },
        { Kind::thingsURLScheme, Presentation::unsupported, "things" },
        { Kind::todoistAPI, Presentation::unsupported, "todoist" },
        { Kind::notionAPI, Presentation::review, "notion" },
        { Kind::gmailAPI, Presentation::unsupported, "gmail" },
        { Kind::googleCalendarAPI, Presentation::unsupported, "google_calendar" },
        { Kind::remoteMCP, Presentation::unsupported, "remote_mcp" },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(contentActionCreatePresentation(c.kind), c.presentation) << rawValue(c.kind).toStdString();
        EXPECT_EQ(contentActionAnalyticsValue(c.kind), QLatin1String(c.analytics));
        EXPECT_EQ(ContentActionDefinition::allowedConnectorKinds().contains(c.kind), c.presentation != Presentation::unsupported);
        EXPECT_EQ(ContentActionDefinition::isAllowedConnectorKind(c.kind), c.presentation != Presentation::unsupported);
        EXPECT_EQ(ContentActionDefinition::noteConnectorKinds().contains(c.kind),
            c.presentation == Presentation::directExecution || c.presentation == Presentation::review);
    }
}

TEST(ContentActionVoicePlanPolicy, AHandOffContinuesOnlyInTheDraftThePlanWasMadeFor)
{
    const QUuid source = QUuid::createUuid(), agent = QUuid::createUuid();
    using Route = ContentActionSmartWorkflowHandoffRoute;
    EXPECT_EQ(contentActionSmartWorkflowHandoffRoute(source, agent, source, agent), Route::currentDraft);
    EXPECT_EQ(contentActionSmartWorkflowHandoffRoute(std::nullopt, std::nullopt, source, agent), Route::previewRequired);
    EXPECT_EQ(contentActionSmartWorkflowHandoffRoute(source, QUuid::createUuid(), source, agent), Route::previewRequired);
    EXPECT_EQ(contentActionSmartWorkflowHandoffRoute(QUuid::createUuid(), agent, source, agent), Route::previewRequired);
    EXPECT_EQ(contentActionSmartWorkflowHandoffRoute(source, std::nullopt, source, agent), Route::previewRequired);
}

} // namespace
} // namespace venkal
