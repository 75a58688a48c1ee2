#pragma once

#include "audio/live-preview/local_live_preview_session.h"

#include <QString>
#include <QStringList>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

namespace venkal {

class AppState;
class StatusHUDLivePreview;

// The hub's operations on the live transcript of a recording, for the recording start and the
// dictation pipeline. The session lives in `HubRecordingState::localLivePreview`. GUI thread.
namespace HubLivePreview {

// The status HUD's side of the preview: its live-preview model and its relayout.
struct HUDTarget {
    std::function<StatusHUDLivePreview*()> model;
    std::function<void()> relayout;
};

// The `present` callback of a session: holds the hub weakly and does nothing once it is gone.
LocalLivePreviewSession::Present makePresenter(AppState& app, HUDTarget hud);

// A transcript goes to the HUD's model with the copy texts of the interface language, then the
// HUD relays itself out; no transcript clears an active preview (an inactive one is left alone).
void present(AppState& app, StatusHUDLivePreview& model, const std::function<void()>& relayout,
    const std::optional<LocalLivePreviewTranscript>& transcript, bool isProcessing);

// After the recorder started: an older session is dismissed, the new one is kept and begins
// with the locale candidates of the transcription language, the remembered language and the
// preferred languages (the desktop's when none are given).
void begin(AppState& app, std::shared_ptr<LocalLivePreviewSession> session, const QString& transcriptionLanguageCode,
    const QStringList& contextualStrings, std::optional<QStringList> preferredLanguages = std::nullopt);

// A recording is stopped to be processed: its preview turns to finalizing.
void finishSpeaking(AppState& app, const QUuid& stoppedRecordingID);
// The recording HUD goes away: the preview goes with it unless it is finalizing.
void recordingHUDTakenDown(AppState& app);
// A recording's processing ended, whatever its outcome: its preview goes away; a newer
// recording's preview stays.
void processingEnded(AppState& app, const QUuid& recordingID);

// A language the cloud recognizer detected, remembered while internal test mode and the live
// preview are both on.
void rememberDetectedLanguage(AppState& app, const QString& language);

} // namespace HubLivePreview

} // namespace venkal
