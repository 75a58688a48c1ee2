#include "app/hub/app_state.h"
#include "app/hub/hub_live_preview.h"
#include "app/hub/hub_recording_state.h"
#include "app/hub/venkal_runtime_features.h"
#include "app/localization/interface_language.h"
#include "app/settings/settings_model.h"
#include "audio/live-preview/local_live_preview_policy.h"
#include "audio/live-preview/status_hud_live_preview.h"

#include <QLocale>
#include <QPointer>

namespace venkal::HubLivePreview {

LocalLivePreviewSession::Present makePresenter(AppState& app, HUDTarget hud)
{
    QPointer<AppState> weakApp(&app);
    return [weakApp, hud = std::move(hud)](const std::optional<LocalLivePreviewTranscript>& transcript,
               bool isProcessing) {
        if (!weakApp || !hud.model)
            return;
        StatusHUDLivePreview* model = hud.model();
        if (!model)
            return;
        present(*weakApp, *model, hud.relayout, transcript, isProcessing);
    };
}

void present(AppState& app, StatusHUDLivePreview& model, const std::function<void()>& relayout,
    const std::optional<LocalLivePreviewTranscript>& transcript, bool isProcessing)
{
    if (transcript) {
        const auto copy = StatusHUDLivePreview::Copy::localLivePreview(app.settingsModel().value().interfaceLanguage);
        model.update(transcript->finalized, transcript->volatileText, isProcessing, copy);
    } else {
        if (!model.isActive())
            return;
        model.clear();
    }
    if (relayout)
        relayout();
}

void begin(AppState& app, std::shared_ptr<LocalLivePreviewSession> session, const QString& transcriptionLanguageCode,
    const QStringList& contextualStrings, std::optional<QStringList> preferredLanguages)
{
    if (!session)
        return;
    HubRecordingState& recording = app.recording();
    if (const std::shared_ptr<LocalLivePreviewSession> older = recording.localLivePreview(); older && older != session)
        older->dismiss();
    recording.setLocalLivePreview(session);
    const QStringList candidates = LocalLivePreviewPolicy::localeCandidates(transcriptionLanguageCode,
        recording.localLivePreviewLanguageMemory().language(),
        preferredLanguages.value_or(QLocale::system().uiLanguages()));
    session->begin(candidates, contextualStrings);
}

void finishSpeaking(AppState& app, const QUuid& stoppedRecordingID)
{
    const std::shared_ptr<LocalLivePreviewSession> session = app.recording().localLivePreview();
    if (session && session->recordingID() == stoppedRecordingID)
        session->finishSpeaking();
}

void recordingHUDTakenDown(AppState& app)
{
    const std::shared_ptr<LocalLivePreviewSession> session = app.recording().localLivePreview();
    if (!session || session->isProcessing())
        return;
    app.recording().setLocalLivePreview(nullptr);
    session->dismiss();
}

void processingEnded(AppState& app, const QUuid& recordingID)
{
    const std::shared_ptr<LocalLivePreviewSession> session = app.recording().localLivePreview();
    if (!session || session->recordingID() != recordingID)
        return;
    app.recording().setLocalLivePreview(nullptr);
    session->dismiss();
}

void rememberDetectedLanguage(AppState& app, const QString& language)
{
    if (!VenkalRuntimeFeatures::internalTestMode() || !VenkalRuntimeFeatures::localLivePreview())
        return;
    app.recording().localLivePreviewLanguageMemory().remember(language);
}

} // namespace venkal::HubLivePreview
