#pragma once

#include "ui-kit/text/tracked_text.h"

#include <QList>
#include <QTextLayout>
#include <QWidget>

#include <functional>

namespace venkal {

// A card text: plain text (never markup) with styled runs (colour, underline, tint, an item
// link), wrapping to its width under an optional line limit. A click on a linked run reports
// the run's link; the links are the card's own and never leave the views. The text is
// selectable: a drag selects, the standard copy keys put the selection on the clipboard as
// plain text, and a drag is never taken for a click.
class LearningCardTextWidget final : public QWidget {
    Q_OBJECT
public:
    explicit LearningCardTextWidget(QWidget* parent = nullptr);

    void setText(const QString& text);
    const QString& text() const { return m_text; }
    void setTextStyle(const TrackedTextStyle& style);
    const TrackedTextStyle& textStyle() const { return m_style; }
    void setFormats(const QList<QTextLayout::FormatRange>& formats);
    const QList<QTextLayout::FormatRange>& formats() const { return m_formats; }
    // Read at paint time, so the text follows the appearance.
    void setColourSource(std::function<QColor()> source);
    void setMaxLines(int lines);

    // Lines the whole text takes at `width`, whatever the limit.
    int fullLineCount(int width) const;
    // The link of the run under `point` (widget coordinates); empty when none.
    QString linkAt(const QPointF& point) const;
    // The selected part of the text, empty when none.
    QString selectedText() const;

    // A click anywhere but on a link (the text is then a button).
    std::function<void()> onClick;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

signals:
    void linkActivated(const QString& link);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void changed();
    // The text laid out as drawn, up to the line limit, into `layout`.
    void layOut(QTextLayout& layout) const;
    // The text position under `point`: on a character (for links) or between two (for a
    // selection's ends); -1 outside every line when `onCharacter`.
    int positionAt(const QPointF& point, bool onCharacter) const;

    QString m_text;
    TrackedTextStyle m_style;
    QList<QTextLayout::FormatRange> m_formats;
    std::function<QColor()> m_colourSource;
    QString m_pressedLink;
    // The selection's fixed end while the left button is down, and the selection itself.
    int m_selectionAnchor = -1;
    int m_selectionStart = 0;
    int m_selectionLength = 0;
    bool m_dragged = false;
};

} // namespace venkal
