#pragma once

#include "app/hub/hub_services.h"
#include "platform/system/process/after_first_window.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

namespace venkal {

class AppState;
class ScreenEnvironment;
class SmartReplyHUDController;
class SmartReplyIntentPanelController;
class SmartTranslateHUDController;

// The hub's panels of the Smart Actions feature: the Smart Actions panel, the professional
// assistant's panel (a second instance of the same controller), the smart-reply panel and the
// reply-intent panel, made once and kept for the life of the program. Real windows only when
// the hub shows HUD panels; otherwise the controllers keep their presentations for readers.
// The program makes it, hands it to the hub as its PanelHubService and attaches it once the
// hub exists. GUI thread.
class SmartActionsPanelService final : public QObject, public PanelHubService {
    Q_OBJECT
public:
    SmartActionsPanelService(bool showsHUDPanels, ScreenEnvironment* screens, QObject* parent = nullptr);
    ~SmartActionsPanelService() override;

    // A cancelled reply intent hides the intent and smart-reply panels; hiding the status HUD
    // goes to the hub's own.
    void attach(AppState& state);

    SmartTranslateHUDController& smartTranslateHUD() const { return *m_smartTranslateHUD; }
    SmartTranslateHUDController& professionalAssistantHUD() const { return *m_professionalAssistantHUD; }
    SmartReplyHUDController& smartReplyHUD() const { return *m_smartReplyHUD; }
    SmartReplyIntentPanelController& smartReplyIntentPanel() const { return *m_smartReplyIntentPanel; }

    void hideSmartTranslateHUD() override;
    bool isSmartTranslateHUDVisible() const override;
    void hideStatusHUD() override;
    // The Smart Actions panel's phases (not the professional assistant's) go to `observer`.
    void setSmartActionsPanelPhaseObserver(std::function<void(SmartTranslateHUDPresentationPhase)> observer) override;
    // The action in flight loses its owner when the owner derived from the new workspace
    // differs (or is gone).
    bool officialActionWorkspaceDidChange(OfficialActionLifetime& lifetime, const ExpressionWorkspace& workspace) override;

private:
    std::unique_ptr<SmartTranslateHUDController> m_smartTranslateHUD;
    std::unique_ptr<SmartTranslateHUDController> m_professionalAssistantHUD;
    std::unique_ptr<SmartReplyHUDController> m_smartReplyHUD;
    std::unique_ptr<SmartReplyIntentPanelController> m_smartReplyIntentPanel;
    std::function<void()> m_hideStatusHUD;
    AfterFirstWindow m_motionSettingRead;
    QPointer<AppState> m_hub;
};

} // namespace venkal
