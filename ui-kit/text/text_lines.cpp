#include "ui-kit/text/text_lines.h"

#include <QFont>
#include <QString>
#include <QTextLayout>

#include <algorithm>

namespace venkal::text_lines {

qreal layOut(QTextLayout& layout, qreal width, qreal spacing, int maxLines)
{
    qreal height = 0;
    int lines = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid() && (maxLines <= 0 || lines < maxLines); line = layout.createLine()) {
        if (lines > 0)
            height += spacing;
        line.setLineWidth(std::max<qreal>(width, 1));
        line.setPosition(QPointF(0, height));
        height += line.height();
        ++lines;
    }
    layout.endLayout();
    return height;
}

qreal wrappedHeight(const QString& text, const QFont& font, qreal width, QTextOption::WrapMode wrap)
{
    QString laid = text;
    laid.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(laid, font);
    QTextOption option;
    option.setWrapMode(wrap);
    layout.setTextOption(option);
    return layOut(layout, width);
}

} // namespace venkal::text_lines
