#pragma once

#include "voice-command-flow/voice_command_preview_hud_controller.h"

#include <QObject>
#include <QPointer>

#include <QUuid>

#include <memory>
#include <optional>

namespace venkal {

class KeptHUDPanel;
class VoiceCommandPreviewPanelModel;
class VoiceCommandPreviewPanelWidget;

// The one voice-command panel of the process: each show() is a new presentation over a new
// model, and the one before it is retired, so its callbacks and results go nowhere. With a
// window it floats centred on the primary screen, 120 px above the bottom of its free area,
// and takes the keyboard; without one (tests, a build without panels) the model alone runs.
// GUI thread only.
class VoiceCommandPreviewPanelController final : public QObject, public VoiceCommandPreviewHUDController {
    Q_OBJECT
public:
    static constexpr const char* windowRole = "venkal-voice-command-preview-hud";

    explicit VoiceCommandPreviewPanelController(bool showsWindow, QObject* parent = nullptr);
    ~VoiceCommandPreviewPanelController() override;

    void show(std::shared_ptr<VoiceCommandPreviewStore> store, InterfaceLanguage language,
        QMap<QString, QString> targetLabels, PreviewCallbacks callbacks) override;
    bool showResult(const VoiceCommandConfirmedPlan& plan, const VoiceCommandEffectResult& result,
        InterfaceLanguage language, ResultContent content, ResultHandlers handlers) override;
    void applyResult(const VoiceCommandEffectResult& result, const VoiceCommandConfirmedPlan& plan) override;
    // Closes the panel and forgets its presentation; a run it showed is stopped last.
    void dismiss() override;
    void suspendForConnectionAuthorization(const VozudiRidiConnectionRecoveryRequest& request) override;
    void yieldConnectionToSettings() override;
    void resumeAfterConnectionRecovery(const VozudiRidiConnectionRecoveryRequest& request) override;
    // The application lifted for an offered recovery: the panel, while it shows a preview, in
    // front and holding the keyboard, so that its connect view takes input.
    void activate();
    // The connect view of an offered recovery, shown under the rows of the preview on screen
    // (deleted when there is none); none removes it.
    void showConnectionContent(QWidget* content);
    // The recovery the panel stepped aside for; none while it is in front.
    const std::optional<QUuid>& suspendedRecoveryID() const { return m_suspendedRecoveryID; }

    // The presentation shown now; null after dismiss().
    VoiceCommandPreviewPanelModel* model() const;
    VoiceCommandPreviewPanelWidget* view() const;
    QWidget* window() const;
    bool isVisible() const;

signals:
    void presentationChanged();

private:
    void present();
    void place();

    bool m_showsWindow;
    std::unique_ptr<KeptHUDPanel> m_panel;
    QPointer<VoiceCommandPreviewPanelModel> m_model;
    std::optional<QUuid> m_suspendedRecoveryID;
    std::optional<VozudiRidiConnectionRecoveryRequest> m_yieldedRecovery;
};

} // namespace venkal
