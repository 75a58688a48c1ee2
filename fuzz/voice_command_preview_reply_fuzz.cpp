// The planning function's answers to the preview operations, as the preview client reads them:
// the error body of a failed status and every success reply type on both surfaces, with and
// without a plan sent, never crash; a reply that passes keeps what the checks promise (the
// surface's cast context and policy scope, a server time that bounds the clock). Its seeds in
// fuzz/corpus/voice_command_preview_reply are one reply of each kind, built from the backend
// answers of tests/voice-commands/models/corpus.
#include "voice-commands/backend/firebase_voice_workflow_service.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

using venkal::FirebaseVoiceWorkflowService;
using Surface = FirebaseVoiceWorkflowService::PreviewSurface;

const venkal::VoiceCommandContinuousInstant started { 1'000'000'000 };
const venkal::VoiceCommandContinuousInstant received { 1'250'000'000 };

void readAll(Surface surface, const venkal::PreviewEndpointPayload& sent, const QByteArray& body)
{
    const bool cast = surface == Surface::contentCast;
    if (const auto plan = FirebaseVoiceWorkflowService::checkedReply<venkal::VoiceCommandPreviewPlan>(
            surface, sent, body, started, received);
        plan && plan->castContext.has_value() != cast)
        std::abort();
    auto confirmSent = sent;
    confirmSent.operation = QStringLiteral("confirm_preview");
    if (const auto confirmed = FirebaseVoiceWorkflowService::checkedReply<venkal::VoiceCommandConfirmedPlan>(
            surface, confirmSent, body, started, received)) {
        if (!confirmed->serverTimeAnchor || !confirmed->serverTimeAnchor->bounds(received))
            std::abort();
    } else if (!confirmed.error().as<venkal::VoiceCommandConfirmationResponseError>()) {
        std::abort();
    }
    if (const auto validation = FirebaseVoiceWorkflowService::checkedReply<venkal::VoiceCommandConfirmationValidationResponse>(
            surface, sent, body, started, received);
        validation && validation->valid != validation->serverTimeAnchor.has_value())
        std::abort();
    (void)FirebaseVoiceWorkflowService::checkedReply<venkal::VoiceCommandConfirmationStatusResponse>(
        surface, sent, body, started, received);
    (void)FirebaseVoiceWorkflowService::checkedReply<venkal::VoiceCommandPreparedRequestCorrection>(
        surface, sent, body, started, received);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray body(reinterpret_cast<const char*>(data), qsizetype(size));
    (void)venkal::VoiceCommandPreviewErrorPayload::decode(body);
    venkal::PreviewEndpointPayload sent;
    sent.operation = QStringLiteral("requalify_preview");
    readAll(Surface::voice, sent, body);
    readAll(Surface::contentCast, sent, body);
    // With the reply itself as the plan sent, when it is one: the cast contexts must then agree.
    if (const auto plan = venkal::VoiceCommandPreviewPlan::decode(body)) {
        sent.previewPlan = *plan;
        readAll(plan->castContext ? Surface::contentCast : Surface::voice, sent, body);
    }
    return 0;
}
