#include "learning/card-views/learning_card_text_widget.h"

#include "ui-kit/text/text_lines.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QPainter>
#include <QTextOption>

#include <cmath>

namespace venkal {

LearningCardTextWidget::LearningCardTextWidget(QWidget* parent) : QWidget(parent)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setMouseTracking(true);
    // Focus by click only, for the copy keys: the keyboard's road through the card is its buttons.
    setFocusPolicy(Qt::ClickFocus);
    m_style.alignment = Qt::AlignLeft | Qt::AlignTop;
}

void LearningCardTextWidget::setText(const QString& text)
{
    if (m_text == text)
        return;
    m_text = text;
    m_selectionLength = 0;
    setAccessibleName(text);
    changed();
}

void LearningCardTextWidget::setTextStyle(const TrackedTextStyle& style)
{
    m_style = style;
    m_style.alignment = Qt::AlignLeft | Qt::AlignTop;
    changed();
}

void LearningCardTextWidget::setFormats(const QList<QTextLayout::FormatRange>& formats)
{
    m_formats = formats;
    update();
}

void LearningCardTextWidget::setColourSource(std::function<QColor()> source)
{
    m_colourSource = std::move(source);
    update();
}

void LearningCardTextWidget::setMaxLines(int lines)
{
    if (m_style.maxLines == lines)
        return;
    m_style.maxLines = lines;
    changed();
}

void LearningCardTextWidget::changed()
{
    updateGeometry();
    update();
}

int LearningCardTextWidget::fullLineCount(int width) const
{
    TrackedTextStyle whole = m_style;
    whole.maxLines = 0;
    return TrackedTextLayout(m_text, whole).layout(width).lineCount;
}

void LearningCardTextWidget::layOut(QTextLayout& layout) const
{
    // The same lines as drawn up to the limit (an elided end changes only the last one's tail).
    QFont font = m_style.font;
    font.setLetterSpacing(QFont::AbsoluteSpacing, m_style.tracking);
    layout.setText(m_text);
    layout.setFont(font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.setFormats(m_formats);
    text_lines::layOut(layout, width(), m_style.lineSpacing, m_style.maxLines);
}

int LearningCardTextWidget::positionAt(const QPointF& point, bool onCharacter) const
{
    if (m_text.isEmpty())
        return onCharacter ? -1 : 0;
    QTextLayout layout;
    layOut(layout);
    const int count = layout.lineCount();
    for (int index = 0; index < count; ++index) {
        const QTextLine line = layout.lineAt(index);
        const bool above = point.y() < line.y();
        const bool within = !above && point.y() < line.y() + line.height();
        if (onCharacter) {
            if (within && point.x() <= line.naturalTextWidth())
                return line.xToCursor(point.x(), QTextLine::CursorOnCharacter);
            continue;
        }
        // A selection's end: above the first line is the start, below the last the end.
        if (above)
            return index == 0 ? 0 : line.textStart();
        if (within)
            return line.xToCursor(point.x(), QTextLine::CursorBetweenCharacters);
    }
    return onCharacter ? -1 : (count > 0 ? layout.lineAt(count - 1).textStart() + layout.lineAt(count - 1).textLength() : 0);
}

QString LearningCardTextWidget::linkAt(const QPointF& point) const
{
    const int at = positionAt(point, true);
    if (at < 0)
        return {};
    for (const QTextLayout::FormatRange& range : m_formats) {
        if (range.format.isAnchor() && at >= range.start && at < range.start + range.length)
            return range.format.anchorHref();
    }
    return {};
}

QString LearningCardTextWidget::selectedText() const
{
    return m_text.mid(m_selectionStart, m_selectionLength);
}

QSize LearningCardTextWidget::sizeHint() const
{
    const QSizeF ideal = TrackedTextLayout(m_text, m_style).idealSize();
    const int width = std::min(360, int(std::ceil(ideal.width())));
    return QSize(width, heightForWidth(width));
}

QSize LearningCardTextWidget::minimumSizeHint() const
{
    return QSize(0, heightForWidth(std::max(1, width())));
}

int LearningCardTextWidget::heightForWidth(int width) const
{
    if (m_text.isEmpty())
        return 0;
    return int(std::ceil(TrackedTextLayout(m_text, m_style).sizeForWidth(std::max(1, width)).height()));
}

void LearningCardTextWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QColor colour = m_colourSource ? m_colourSource() : palette().color(QPalette::WindowText);
    if (m_selectionLength <= 0) {
        TrackedTextLayout(m_text, m_style).draw(painter, rect(), colour, m_formats);
        return;
    }
    QList<QTextLayout::FormatRange> formats = m_formats;
    QTextLayout::FormatRange selection;
    selection.start = m_selectionStart;
    selection.length = m_selectionLength;
    selection.format.setBackground(palette().brush(QPalette::Highlight));
    selection.format.setForeground(palette().brush(QPalette::HighlightedText));
    formats.append(selection);
    TrackedTextLayout(m_text, m_style).draw(painter, rect(), colour, formats);
}

void LearningCardTextWidget::mouseMoveEvent(QMouseEvent* event)
{
    setCursor(linkAt(event->position()).isEmpty() ? Qt::IBeamCursor : Qt::PointingHandCursor);
    if (m_selectionAnchor >= 0 && (event->buttons() & Qt::LeftButton)) {
        const int at = positionAt(event->position(), false);
        if (at != m_selectionAnchor)
            m_dragged = true;
        m_selectionStart = std::min(at, m_selectionAnchor);
        m_selectionLength = std::abs(at - m_selectionAnchor);
        update();
        return;
    }
    QWidget::mouseMoveEvent(event);
}

void LearningCardTextWidget::mousePressEvent(QMouseEvent* event)
{
    m_dragged = false;
    m_pressedLink = event->button() == Qt::LeftButton ? linkAt(event->position()) : QString();
    if (event->button() == Qt::LeftButton) {
        m_selectionAnchor = positionAt(event->position(), false);
        if (m_selectionLength > 0) {
            m_selectionLength = 0;
            update();
        }
        return;
    }
    QWidget::mousePressEvent(event);
}

void LearningCardTextWidget::mouseReleaseEvent(QMouseEvent* event)
{
    const QString pressed = std::exchange(m_pressedLink, QString());
    const bool dragged = std::exchange(m_dragged, false);
    if (event->button() == Qt::LeftButton)
        m_selectionAnchor = -1;
    if (dragged && m_selectionLength > 0)
        return;
    if (!pressed.isEmpty() && event->button() == Qt::LeftButton && linkAt(event->position()) == pressed) {
        emit linkActivated(pressed);
        return;
    }
    if (pressed.isEmpty() && onClick && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        onClick();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void LearningCardTextWidget::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::Copy) && m_selectionLength > 0) {
        QApplication::clipboard()->setText(selectedText());
        event->accept();
        return;
    }
    if (event->matches(QKeySequence::SelectAll) && !m_text.isEmpty()) {
        m_selectionStart = 0;
        m_selectionLength = int(m_text.size());
        update();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void LearningCardTextWidget::resizeEvent(QResizeEvent* event)
{
    // The minimum height is the height at the current width: a new width makes the layouts
    // ask again, or a text first laid out narrow keeps its taller minimum (and its scroll
    // area a scroll bar) at every later width.
    if (event->oldSize().width() != event->size().width())
        updateGeometry();
    QWidget::resizeEvent(event);
}

void LearningCardTextWidget::focusOutEvent(QFocusEvent* event)
{
    // A selection lives while its text has the focus, as a label's does.
    if (m_selectionLength > 0) {
        m_selectionLength = 0;
        update();
    }
    QWidget::focusOutEvent(event);
}

} // namespace venkal

#include "moc_learning_card_text_widget.cpp"
