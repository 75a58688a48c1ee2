#pragma once

#include "smart-actions/panel/kept_hud_panel.h"
#include "smart-actions/panel/smart_translate_hud_panel_host.h"

#include <QObject>
#include <QPointer>

namespace venkal {

class HUDPanelWindow;
class SmartTranslateHUDViewWidget;

// A Smart Actions panel's real window: a HUD panel with the given role
// ("venkal-smart-actions-hud", "venkal-professional-assistant-hud"), made on the first show and
// kept; its view is kept too, so the view state and an edit in progress survive a new show.
// Keys that reach the panel go to the controller.
class SmartTranslateHUDPanel final : public QObject, public SmartTranslateHUDPanelHost {
    Q_OBJECT
public:
    static constexpr const char* smartActionsRole = "venkal-smart-actions-hud";
    static constexpr const char* professionalAssistantRole = "venkal-professional-assistant-hud";

    explicit SmartTranslateHUDPanel(QString role);
    ~SmartTranslateHUDPanel() override;

    void show(SmartTranslateHUDController& controller, const SmartTranslateHUDPresentation& presentation,
        const QSize& size, std::optional<QPoint> origin, bool takesFocus) override;
    void resize(const QSize& size, std::optional<QPoint> origin) override;
    void setOrigin(const QPoint& origin) override;
    void hide() override;
    bool hasPanel() const override { return m_panel.exists(); }
    bool isPanelVisible() const override;
    QSize panelSize() const override;

    HUDPanelWindow* panel() const { return m_panel.window(); }
    SmartTranslateHUDViewWidget* view() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    KeptHUDPanel m_panel;
    QPointer<SmartTranslateHUDController> m_controller;
};

} // namespace venkal
