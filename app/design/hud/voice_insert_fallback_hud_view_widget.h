#pragma once

#include "app/design/hud/hud_panel_window.h"
#include "insertion/hud/voice_insert_fallback_hud_controller.h"
#include "ui-kit/text/tracked_text.h"

#include <QWidget>

class QPlainTextEdit;

namespace venkal {

class HUDKeyboardControl;
class VenkalButtonWidget;

// The insertion-fallback card: title, optional detail, close button, the one-line preview or
// the whole text in a scrollable box, and the Re-insert and Copy buttons. Every text is
// plain. Children carry the names "title", "detail", "close", "preview", "text", "reinsert"
// and "copy" so tests find them.
class VoiceInsertFallbackHUDViewWidget : public QWidget, public HUDPanelShape {
    Q_OBJECT
public:
    explicit VoiceInsertFallbackHUDViewWidget(
        VoiceInsertFallbackHUDController::Presentation presentation, QWidget* parent = nullptr);

    const VoiceInsertFallbackHUDController::Presentation& presentation() const { return m_presentation; }
    // The presentation's panel size, taller by what its detail needs beyond two lines: the
    // detail is shown whole.
    static QSize sizeOf(const VoiceInsertFallbackHUDController::Presentation& presentation);
    // The card's rectangle inside the panel (13 px in on each side).
    QRectF cardRect() const;
    QRectF closeButtonRect() const;
    QRectF previewRect() const;
    // The compact card's one line as it is drawn in previewRect(), any elision included.
    QString shownPreview() const;
    // The card: the margin of 13 on each side is see-through.
    QPainterPath paintedShape() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void layoutChildren();
    TrackedTextLayout previewLayout() const;

    VoiceInsertFallbackHUDController::Presentation m_presentation;
    QPlainTextEdit* m_text = nullptr;
    VenkalButtonWidget* m_reinsert = nullptr;
    VenkalButtonWidget* m_copy = nullptr;
    HUDKeyboardControl* m_close = nullptr;
};

} // namespace venkal
