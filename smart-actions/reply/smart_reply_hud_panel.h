#pragma once

#include "smart-actions/panel/kept_hud_panel.h"
#include "smart-actions/reply/smart_reply_hud_panel_host.h"

#include <QObject>
#include <QPointer>

namespace venkal {

class HUDPanelWindow;
class SmartReplyHUDViewWidget;

// The smart-reply panel's real window: role "venkal-smart-reply-hud", made on the first show
// and kept; the view is kept across shows. Escape, Return and keypad Enter that reach the
// panel go to the controller.
class SmartReplyHUDPanel final : public QObject, public SmartReplyHUDPanelHost {
    Q_OBJECT
public:
    static constexpr const char* windowRole = "venkal-smart-reply-hud";

    SmartReplyHUDPanel();
    ~SmartReplyHUDPanel() override;

    void show(SmartReplyHUDController& controller, const SmartReplyHUDPresentation& presentation, const QSize& size,
        std::optional<QPoint> origin, bool takesFocus) override;
    void setOrigin(const QPoint& origin) override;
    void hide() override;
    bool hasPanel() const override { return m_panel.exists(); }
    bool isPanelVisible() const override;
    QSize panelSize() const override;

    HUDPanelWindow* panel() const { return m_panel.window(); }
    SmartReplyHUDViewWidget* view() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    KeptHUDPanel m_panel;
    QPointer<SmartReplyHUDController> m_controller;
};

} // namespace venkal
