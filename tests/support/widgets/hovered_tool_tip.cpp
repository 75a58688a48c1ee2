#include "tests/support/widgets/hovered_tool_tip.h"

#include <QAccessible>
#include <QApplication>
#include <QHelpEvent>
#include <QTextDocument>
#include <QToolTip>
#include <QWidget>

namespace venkal::testing {

std::optional<QString> hoveredToolTip(QWidget& widget)
{
    QToolTip::hideText();
    const QPoint centre = widget.rect().center();
    QHelpEvent hover(QEvent::ToolTip, centre, widget.mapToGlobal(centre));
    QApplication::sendEvent(&widget, &hover);
    if (!QToolTip::isVisible())
        return std::nullopt;
    const QString text = QToolTip::text();
    QToolTip::hideText();
    // The tip is a label of Qt's automatic format.
    if (!Qt::mightBeRichText(text))
        return text;
    QTextDocument drawn;
    drawn.setHtml(text);
    return drawn.toPlainText();
}

QString accessibleDescription(QWidget& widget)
{
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&widget);
    return accessible ? accessible->text(QAccessible::Description) : QString();
}

} // namespace venkal::testing
