#pragma once

#include "app/design/hud/hud_panel_window.h"
#include "smart-actions/reply/smart_reply_hud_presentation.h"

#include <QPointer>
#include <QWidget>

namespace venkal {

class HUDInputFieldWidget;

// The smart-reply panel's content: the message row and hint of a draft, or the badge, count
// and one card per reply option with its Copy button. The visible surface is 13 px narrower
// than the panel on each side and centred in its height. The editable field is kept across
// shows, so typing continues while the flow re-presents. Every control calls a callback of the
// presentation; an absent callback removes its control. GUI thread.
class SmartReplyHUDViewWidget final : public QWidget, public HUDPanelShape {
    Q_OBJECT
public:
    explicit SmartReplyHUDViewWidget(QWidget* parent = nullptr);

    void setPresentation(const SmartReplyHUDPresentation& presentation);
    const SmartReplyHUDPresentation& presentation() const { return m_presentation; }
    // The visible surface: the panel without its 13 px sides, at the content's height.
    QRectF surfaceRect() const;
    QPainterPath paintedShape() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void rebuild();
    QWidget* buildDraft(QWidget* parent);
    QWidget* buildResult(QWidget* parent);
    QWidget* closeButton(QWidget* parent);

    SmartReplyHUDPresentation m_presentation;
    QPointer<QWidget> m_content;
    QPointer<HUDInputFieldWidget> m_field;
};

} // namespace venkal
