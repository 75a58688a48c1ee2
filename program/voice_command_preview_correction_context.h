#pragma once

#include "voice-commands/preview/voice_command_preview_store.h"

#include <QPointer>

#include <qcoro/qcorotask.h>

#include <optional>

namespace venkal {

class AppState;

// The context a request correction is prepared in: the capability snapshot of the connectors
// the preview's assistant may write to (with the account's preferred transports), and the
// remembered application choices of the account and environment for that snapshot. Cancelled
// once the hub is gone; refused (authorizationFailed) while nobody is signed in.
QCoro::Task<Result<VoiceCommandPreviewStore::CorrectionContext, VoiceCommandPreviewBackendFailure>>
voiceCommandPreviewCorrectionContext(QPointer<AppState> hub, std::optional<QUuid> agentID);

// What the program gives each preview store the hub makes: the correction context above, for
// the assistant of the store's preview at the time of the correction.
void wireVoiceCommandPreviewStore(AppState& hub, VoiceCommandPreviewStore& store);

} // namespace venkal
