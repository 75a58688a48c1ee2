#include "learning/card-views/learning_card_text_widget.h"

#include <QMouseEvent>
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
    m_style.alignment = Qt::AlignLeft | Qt::AlignTop;
}

void LearningCardTextWidget::setText(const QString& text)
{
    if (m_text == text)
        return;
    m_text = text;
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

QString LearningCardTextWidget::linkAt(const QPointF& point) const
{
    if (m_text.isEmpty())
        return {};
    // The same lines as drawn up to the limit (an elided end changes only the last one's tail).
    QFont font = m_style.font;
    font.setLetterSpacing(QFont::AbsoluteSpacing, m_style.tracking);
    QTextLayout layout(m_text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.setFormats(m_formats);
    layout.beginLayout();
    qreal y = 0;
    int lines = 0;
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid() || (m_style.maxLines > 0 && lines == m_style.maxLines))
            break;
        line.setLineWidth(width());
        line.setPosition(QPointF(0, y));
        y += line.height() + m_style.lineSpacing;
        ++lines;
    }
    layout.endLayout();
    for (int index = 0; index < layout.lineCount(); ++index) {
        const QTextLine line = layout.lineAt(index);
        if (point.y() < line.y() || point.y() >= line.y() + line.height() || point.x() > line.naturalTextWidth())
            continue;
        const int at = line.xToCursor(point.x(), QTextLine::CursorOnCharacter);
        for (const QTextLayout::FormatRange& range : m_formats) {
            if (range.format.isAnchor() && at >= range.start && at < range.start + range.length)
                return range.format.anchorHref();
        }
    }
    return {};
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
    TrackedTextLayout(m_text, m_style).draw(painter, rect(), colour, m_formats);
}

void LearningCardTextWidget::mouseMoveEvent(QMouseEvent* event)
{
    setCursor(linkAt(event->position()).isEmpty() ? Qt::ArrowCursor : Qt::PointingHandCursor);
    QWidget::mouseMoveEvent(event);
}

void LearningCardTextWidget::mousePressEvent(QMouseEvent* event)
{
    m_pressedLink = event->button() == Qt::LeftButton ? linkAt(event->position()) : QString();
    if (m_pressedLink.isEmpty() && !onClick)
        QWidget::mousePressEvent(event);
}

void LearningCardTextWidget::mouseReleaseEvent(QMouseEvent* event)
{
    const QString pressed = std::exchange(m_pressedLink, QString());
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

} // namespace venkal
