// The plan response decoder and everything run on a decoded plan: decoding never crashes (deep
// nesting, invalid UTF-8 and lone surrogates are decoding errors), the contract checks, the
// classification view and the resolution events run on whatever decodes, and a decoded body
// encodes to JSON that decodes equal. Seed it with tests/voice-workflows/fixtures and
// fuzz/corpus/voice_workflow_plan.
#include "voice-workflows/plan/voice_workflow_classification.h"
#include "voice-workflows/plan/voice_workflow_plan_contract.h"
#include "voice-workflows/plan/voice_workflow_plan_response.h"
#include "voice-workflows/plan/voice_workflow_resolution_event.h"

#include <QDateTime>
#include <QJsonDocument>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace venkal;
    const QByteArray document(reinterpret_cast<const char*>(data), qsizetype(size));
    const auto response = VoiceWorkflowPlanResponse::decode(document);
    if (!response)
        return 0;
    (void)response->quickCommandPlanContractIssue();
    (void)response->hasValidAuthoritativeTextV8Contract();
    (void)response->basePlanSnapshot.resolutionAuthorizationState(QDateTime::currentDateTimeUtc());
    for (const VoiceWorkflowPlanStep& step : response->workflow.steps) {
        (void)response->classificationResponse(step);
        (void)step.hasValidLockedDestinationBinding();
        (void)step.onlyAmbiguousDestinationNeedsConfirmation();
    }
    for (const VoiceWorkflowResolutionRequest& request : response->workflow.resolutionRequests) {
        (void)request.hasValidVoiceCommandV2HUDMetadata();
        (void)VoiceWorkflowResolutionEvent::control(request, VoiceWorkflowResolutionEventKind::cancel, response->basePlanSnapshot)
            .encode()
            .toJson();
        for (const VoiceWorkflowResolutionOption& option : request.groundedOptions()) {
            // The direct writer of the event says what the ordered encoder says.
            const auto event = VoiceWorkflowResolutionEvent::selecting(request, option, response->basePlanSnapshot);
            if (QJsonDocument::fromJson(event.toJson()) != QJsonDocument::fromJson(event.encode().toJson()))
                std::abort();
        }
    }
    const QJsonDocument encoded = QJsonDocument::fromJson(response->workflow.encode().toJson());
    const auto again = VoiceWorkflowWorkflow::decode(encoded.object());
    if (!again || !(*again == response->workflow))
        std::abort();
    // The snapshot is the served body: encoding it gives the same JSON value.
    const QJsonValue served = QJsonDocument::fromJson(document).object().value(QStringLiteral("workflow"));
    if (response->basePlanSnapshot.encode() != served)
        std::abort();
    return 0;
}
