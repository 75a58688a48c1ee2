// The round trip of an answer over the real session and panel state, with a scripted token and
// planning backend: the revised plan taken in, every way back to an answerable question, and
// answers that no longer own their question dropped without a word.

#include "app/workflows/voice_workflow_resolution_service_error.h"
#include "tests/voice-workflows/execution/execution_test_fixture.h"

#include <gtest/gtest.h>

namespace venkal {
namespace plan_resolution_test {

using execution_test::Fixture;
using execution_test::integerOf;
using execution_test::textOf;
using session_test::contractPlan;
using session_test::contractSession;
using session_test::now;
using session_test::readyStep;
using session_test::withReceipt;
using Kind = VoiceWorkflowExecutionRecoveryKind;
using Answer = VoiceWorkflowExecutionCoordinator::ResolutionAnswer;
using Policy = VoiceWorkflowOutcomeDispatchPolicy;

// A contract run whose second step waits for a destination among two options.
VoiceWorkflowExecutionSession askingSession()
{
    VoiceWorkflowPlanStep asking = readyStep("b", 1);
    asking.status = VoiceWorkflowPlanStepStatus::needsClarification;
    asking.needsClarification = true;
    asking.isDispatchable = false;
    asking.requiresConfirmation = true;
    asking.decision = VoiceWorkflowStepDecision::clarifyDestination;
    VoiceWorkflowExecutionSession session = contractSession({ readyStep("a", 0), asking });
    VoiceWorkflowResolutionRequest request;
    request.id = QStringLiteral("req-1");
    request.runID = session.response.runID;
    request.planID = session.response.planID;
    request.planVersion = session.response.workflow.planVersion;
    request.catalogFingerprint = session_test::catalog;
    request.kind = QStringLiteral("destination_choice");
    request.field = QStringLiteral("destination");
    request.prompt = QStringLiteral("Where?");
    request.stepID = asking.id;
    request.stepIndex = asking.index;
    request.control = QStringLiteral("single_select");
    request.resolutionMode = QStringLiteral("resolution_event");
    request.allowCustom = true;
    for (int i = 0; i < 2; ++i) {
        VoiceWorkflowResolutionOption option;
        option.id = option.optionID = QStringLiteral("option-%1").arg(i);
        option.label = QStringLiteral("Option %1").arg(i);
        option.bindingToken = QStringLiteral("bind-%1").arg(i);
        option.writeSignature = QStringLiteral("sig-%1").arg(i);
        option.resolutionMode = QStringLiteral("resolution_event");
        request.options.append(option);
    }
    session.response.workflow.resolutionRequests = { request };
    session.basePlanSnapshot = withReceipt(
        VoiceWorkflowBasePlanSnapshot::fromWorkflow(session.response.workflow), now.toSecsSinceEpoch() + 600);
    session.response.basePlanSnapshot = session.basePlanSnapshot;
    return session;
}

// The backend's re-plan: version 2, the question gone, both steps ready.
VoiceWorkflowPlanResponse revisedPlan()
{
    VoiceWorkflowPlanResponse plan = contractPlan(
        { readyStep("a", 0, Policy::independent, {}, 2), readyStep("b", 1, Policy::independent, {}, 2) }, 2);
    plan.basePlanSnapshot = withReceipt(plan.basePlanSnapshot, now.toSecsSinceEpoch() + 600);
    return plan;
}

struct Asked {
    VoiceWorkflowExecutionSession session;
    VoiceWorkflowResolutionIdentity identity;
};

Asked ask(Fixture& f)
{
    VoiceWorkflowExecutionSession session = askingSession();
    const auto identity = session.activateResolution(QStringLiteral("req-1"), f.clock);
    EXPECT_TRUE(identity);
    f.open(session);
    f.toolCatalogReply = session_test::requestContext().toolCatalog;
    return { session, *identity };
}

Answer option(const char* id)
{
    Answer answer;
    answer.selectedOptionID = QString::fromLatin1(id);
    return answer;
}

// An open field question for the asked step, as the clarification panel holds it.
VoiceWorkflowPendingFieldClarification openQuestion(const Asked& asked)
{
    VoiceWorkflowPendingFieldClarification clarification;
    clarification.runID = asked.session.runID;
    clarification.response = std::make_shared<const VoiceWorkflowPlanResponse>(asked.session.response);
    clarification.step = std::make_shared<const VoiceWorkflowPlanStep>(asked.session.response.workflow.steps.at(1));
    clarification.resolutionIdentity = std::make_shared<const VoiceWorkflowResolutionIdentity>(asked.identity);
    clarification.startedAt = now;
    return clarification;
}

bool resolve(Fixture& f, const VoiceWorkflowResolutionIdentity& identity, Answer answer)
{
    return testing::resultOf(f.coordinator->performVoiceWorkflowResolution(identity, std::move(answer)));
}

TEST(VoiceWorkflowPlanResolution, AnAcceptedAnswerReplacesThePlanAndReportsHowItWasGiven)
{
    struct Case {
        const char* name;
        Answer answer;
        QString source;
        QString status;
        bool logsContract;
    };
    Answer typed;
    typed.customText = QStringLiteral("Inbox");
    Answer cancel;
    cancel.controlKind = VoiceWorkflowResolutionEventKind::cancel;
    Answer quiet = option("option-1");
    quiet.logsVoiceCommandClarificationAnalytics = false;
    const std::vector<Case> cases {
        { "chosen option", option("option-1"), QStringLiteral("suggested"), QStringLiteral("succeeded"), true },
        { "typed answer", typed, QStringLiteral("custom"), QStringLiteral("succeeded"), true },
        { "cancel control", cancel, QStringLiteral("cancel"), QStringLiteral("canceled"), true },
        { "bundle caller", quiet, QStringLiteral("suggested"), QStringLiteral("succeeded"), false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        const Asked asked = ask(f);
        f.panels.setPendingVoiceWorkflowFieldClarification(openQuestion(asked));
        f.resolutionReplies.push_back(revisedPlan());
        ASSERT_TRUE(resolve(f, asked.identity, c.answer));

        ASSERT_EQ(f.resolutionEvents.size(), 1);
        ASSERT_TRUE(f.pending());
        EXPECT_EQ(f.pending()->response.workflow.planVersion, 2);
        EXPECT_FALSE(f.pending()->resolvingIdentity);
        EXPECT_FALSE(f.panels.pendingVoiceWorkflowFieldClarification());
        const auto answered = f.eventsNamed("voice_workflow_clarification_answered");
        ASSERT_EQ(answered.size(), 1);
        EXPECT_EQ(textOf(answered.first(), "answer_source"), c.source);
        EXPECT_EQ(textOf(answered.first(), "status"), c.status);
        EXPECT_EQ(textOf(answered.first(), "clarification_kind"), QStringLiteral("destination_choice"));
        EXPECT_EQ(integerOf(answered.first(), "plan_version"), 2);
        const auto clarification = f.eventsNamed("vc_clarification");
        ASSERT_EQ(clarification.size(), c.logsContract ? 1 : 0);
        if (c.logsContract) {
            // No clarification bundle: one outcome, the missing field.
            EXPECT_EQ(integerOf(clarification.first(), "affected_outcome_count"), 1);
            EXPECT_EQ(textOf(clarification.first(), "reason_counts"), QStringLiteral("missing_required_field:1"));
        }
    }
}

// Every way back to the question: the table names what happens before the reply, and what the
// user is shown after it.
struct FailureCase {
    const char* name;
    std::function<void(Fixture&)> arrange;
    bool questionOpen;
    int requests;
    // The recovery shown, or none when the field question shows the reason.
    std::optional<Kind> kind;
    bool allowsRetry;
    std::optional<QString> errorCode;
};

VoiceWorkflowResolutionServiceError serviceError(const char* code, int status)
{
    VoiceWorkflowResolutionServiceError error;
    error.code = QString::fromLatin1(code);
    error.statusCode = status;
    return error;
}

TEST(VoiceWorkflowPlanResolution, EveryFailureAsksTheSameQuestionAgainWithItsReason)
{
    const std::vector<FailureCase> cases {
        { "catalog changed while choosing", [](Fixture& f) { f.toolCatalogReply.clear(); }, false, 0, Kind::connectorUnavailable,
            false, QStringLiteral("voice_workflow_resolution_catalog_changed") },
        { "no ID token",
            [](Fixture& f) { f.idTokenReply = Unexpected { CaughtError(PlatformErrorDescription { QStringLiteral("offline") }) }; },
            false, 0, Kind::retryableFailure, true, std::nullopt },
        { "network failure", [](Fixture&) {}, false, 1, Kind::retryableFailure, true, std::nullopt },
        { "stale answer",
            [](Fixture& f) {
                f.resolutionReplies.push_back(
                    Unexpected { CaughtError(serviceError("voice_workflow_resolution_stale", 409)) });
            },
            false, 1, Kind::missingInformation, false, QStringLiteral("voice_workflow_resolution_stale") },
        { "typed value refused, question open",
            [](Fixture& f) {
                f.resolutionReplies.push_back(
                    Unexpected { CaughtError(serviceError("voice_workflow_resolution_invalid_custom_value", 422)) });
            },
            true, 1, std::nullopt, false, std::nullopt },
        { "typed value refused, no question open",
            [](Fixture& f) {
                f.resolutionReplies.push_back(
                    Unexpected { CaughtError(serviceError("voice_workflow_resolution_invalid_custom_value", 422)) });
            },
            false, 1, Kind::missingInformation, false, QStringLiteral("voice_workflow_resolution_invalid_custom_value") },
        { "revised plan refused by the session",
            [](Fixture& f) {
                VoiceWorkflowPlanResponse bent = revisedPlan();
                bent.workflow.planVersion = 3;
                f.resolutionReplies.push_back(bent);
            },
            false, 1, Kind::policyBlocked, false, std::nullopt },
        { "revised plan refused, question open",
            [](Fixture& f) {
                VoiceWorkflowPlanResponse bent = revisedPlan();
                bent.workflow.planVersion = 3;
                f.resolutionReplies.push_back(bent);
            },
            true, 1, std::nullopt, false, std::nullopt },
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        const Asked asked = ask(f);
        c.arrange(f);
        Answer answer;
        answer.customText = QStringLiteral("Inbox");
        if (c.questionOpen) {
            answer.pendingClarification = openQuestion(asked);
            f.panels.setPendingVoiceWorkflowFieldClarification(answer.pendingClarification);
        }
        EXPECT_FALSE(resolve(f, asked.identity, answer));

        EXPECT_EQ(f.resolutionEvents.size(), c.requests);
        ASSERT_TRUE(f.pending());
        EXPECT_EQ(f.pending()->response.workflow.planVersion, 1) << "the plan stays as it was";
        EXPECT_FALSE(f.pending()->resolvingIdentity);
        ASSERT_TRUE(f.pending()->activeResolutionIdentity) << "the question can be answered again";
        EXPECT_EQ(f.pending()->activeResolutionIdentity->requestID, QStringLiteral("req-1"));
        if (c.kind) {
            ASSERT_TRUE(f.pending()->recovery);
            EXPECT_EQ(f.pending()->recovery->kind, *c.kind);
            EXPECT_EQ(f.pending()->recovery->allowsRetry, c.allowsRetry);
            EXPECT_EQ(f.pending()->recovery->errorCode, c.errorCode);
            EXPECT_EQ(f.pending()->recovery->stepID, QStringLiteral("b"));
            EXPECT_FALSE(f.pending()->recovery->message.isEmpty());
            EXPECT_FALSE(f.panels.pendingVoiceWorkflowFieldClarification());
        } else {
            EXPECT_FALSE(f.pending()->recovery);
            const auto& clarification = f.panels.pendingVoiceWorkflowFieldClarification();
            ASSERT_TRUE(clarification);
            ASSERT_TRUE(clarification->validationMessage);
            EXPECT_FALSE(clarification->validationMessage->isEmpty());
            ASSERT_TRUE(clarification->resolutionIdentity);
            EXPECT_EQ(*clarification->resolutionIdentity, *f.pending()->activeResolutionIdentity)
                << "the panel answers under the refreshed identity";
        }
        EXPECT_TRUE(f.eventsNamed("voice_workflow_clarification_answered").isEmpty());
    }
}

TEST(VoiceWorkflowPlanResolution, AnOptionNotOfferedIsToldWhereTheUserAnswered)
{
    for (const bool questionOpen : { false, true }) {
        SCOPED_TRACE(questionOpen ? "field question open" : "no field question");
        Fixture f;
        f.language = InterfaceLanguage::chinese;
        const Asked asked = ask(f);
        Answer answer = option("option-9");
        if (questionOpen)
            answer.pendingClarification = openQuestion(asked);
        EXPECT_FALSE(resolve(f, asked.identity, answer));
        EXPECT_TRUE(f.resolutionEvents.isEmpty());
        const QString message = QStringLiteral("这个选项已经失效，请重新选择或输入。");
        if (questionOpen) {
            ASSERT_TRUE(f.panels.pendingVoiceWorkflowFieldClarification());
            EXPECT_EQ(f.panels.pendingVoiceWorkflowFieldClarification()->validationMessage, message);
            EXPECT_FALSE(f.pending()->recovery);
        } else {
            ASSERT_TRUE(f.pending()->recovery);
            EXPECT_EQ(f.pending()->recovery->kind, Kind::missingInformation);
            EXPECT_EQ(f.pending()->recovery->message, message);
        }
    }
}

TEST(VoiceWorkflowPlanResolution, AnswersThatNoLongerOwnTheirQuestionAreDroppedSilently)
{
    // A second answer while the first is on the way never reaches the backend.
    {
        Fixture f;
        const Asked asked = ask(f);
        bool second = true;
        f.duringIDToken = [&] { second = testing::resultOf(f.coordinator->performVoiceWorkflowResolution(asked.identity, option("option-0"))); };
        f.resolutionReplies.push_back(revisedPlan());
        EXPECT_TRUE(resolve(f, asked.identity, option("option-1")));
        EXPECT_FALSE(second);
        ASSERT_EQ(f.resolutionEvents.size(), 1);
        EXPECT_EQ(f.resolutionEvents.first().bindingToken, QStringLiteral("bind-1"));
        EXPECT_FALSE(f.pending()->recovery);
    }
    // The run cancelled while the request is in flight: the reply changes nothing.
    {
        Fixture f;
        const Asked asked = ask(f);
        f.duringResolution = [&] { f.panels.setPendingVoiceWorkflowExecutionSession(nullptr); };
        f.resolutionReplies.push_back(revisedPlan());
        EXPECT_FALSE(resolve(f, asked.identity, option("option-1")));
        EXPECT_FALSE(f.pending());
        EXPECT_FALSE(f.hud.currentPresentation());
        EXPECT_TRUE(f.eventsNamed("voice_workflow_clarification_answered").isEmpty());
    }
    // An earlier asking of the same question: its identity no longer matches.
    {
        Fixture f;
        Asked asked = ask(f);
        VoiceWorkflowResolutionIdentity earlier = asked.identity;
        earlier.lifecycleGeneration -= 1;
        EXPECT_FALSE(resolve(f, earlier, option("option-1")));
        EXPECT_TRUE(f.resolutionEvents.isEmpty());
        EXPECT_FALSE(f.pending()->recovery);
    }
}

} // namespace plan_resolution_test
} // namespace venkal
