#pragma once

#include "app/design/hud/hud_panel_window.h"
#include "assistants/common-texts/common_text_palette_model.h"

#include <QColor>
#include <QList>
#include <QRect>
#include <QWidget>

#include <functional>

class QAbstractButton;
class QScrollArea;

namespace venkal {
class PartsInView;
}

namespace venkal {

// The snippet palette's view: the header (title, shortcut chip, close button), then the rows
// of the snippets in a scroll area without indicators, or the empty card. It reads the palette
// at paint time and has no keyboard handling: rows are chosen with the mouse. A click reaches
// the model on the next turn of the event loop, as the choice closes the panel that holds this
// view. Children: "close", "entries", "row-N" with "select-N" and "copy-N" (made as the row comes
// near the view), "empty".
class CommonTextPaletteWidget final : public QWidget, public HUDPanelShape {
    Q_OBJECT
public:
    explicit CommonTextPaletteWidget(CommonTextPaletteModel model, QWidget* parent = nullptr);

    const CommonTextPaletteModel& model() const { return m_model; }
    QAbstractButton* closeButton() const { return m_close; }
    QScrollArea* entries() const { return m_entries; }
    QAbstractButton* selectButton(qsizetype index) const;
    QAbstractButton* copyButton(qsizetype index) const;

    QPainterPath paintedShape() const override;
    QSize sizeHint() const override { return m_model.panelSize(); }

    // The result card under a row and the empty card, as it shows in the current appearance,
    // and the words drawn on it: the title's and the preview's, legible there.
    static QColor cardSurface();
    static QColor cardTitleColour();
    static QColor cardDetailColour();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // Paints the row cards and dividers under the rows' stack.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build();
    void layoutChildren();
    // The rows within a view's height of the view made, as it is scrolled.
    void makeRowsNearTheView();
    int headerHeight() const;

    CommonTextPaletteModel m_model;
    QAbstractButton* m_close = nullptr;
    QScrollArea* m_entries = nullptr;
    QWidget* m_empty = nullptr;
    // Each row's place in the stack, and the row once made (else null).
    QList<QRect> m_rowFrames;
    QList<QWidget*> m_rows;
    std::function<QWidget*(qsizetype)> m_makeRow;
    PartsInView* m_rowsInView = nullptr;
};

} // namespace venkal
