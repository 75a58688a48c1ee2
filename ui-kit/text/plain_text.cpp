#include "ui-kit/text/plain_text.h"

#include <QChildEvent>
#include <QVariant>

namespace venkal {

namespace {

// The text whose escaped form setPlainToolTip gave as the tooltip, and the description it set
// in its place: a later tooltip replaces only that description, never one of the widget's own.
constexpr const char* toolTipTextProperty = "venkal.plainToolTip.text";
constexpr const char* toolTipDescriptionProperty = "venkal.plainToolTip.description";

}  // namespace

PlainMessageBox::PlainMessageBox(QWidget* parent)
    : QMessageBox(parent)
{
    setTextFormat(Qt::PlainText);
}

void PlainMessageBox::childEvent(QChildEvent* event)
{
    // Qt makes the informative text's label when the text is first set, of the automatic
    // format whatever the box's: it is made plain as it joins the box.
    if (event->added())
        if (auto* label = qobject_cast<QLabel*>(event->child()))
            label->setTextFormat(Qt::PlainText);
    QMessageBox::childEvent(event);
}

namespace {

// Qt tells assistive technology of every description set, the same one too: a card's title
// elided again on each resize told a thousand cards' descriptions at every pass of the grid.
void setDescriptionIfChanged(QWidget& widget, const QString& description)
{
    if (widget.accessibleDescription() != description)
        widget.setAccessibleDescription(description);
}

}  // namespace

void setPlainToolTip(QWidget& widget, const QString& text)
{
    const QString shown = plainToolTip(text);
    const QString current = widget.accessibleDescription();
    const bool ownDescription = !current.isEmpty() && current != widget.property(toolTipDescriptionProperty).toString();
    widget.setToolTip(shown);
    widget.setProperty(toolTipTextProperty, shown == text ? QVariant() : QVariant(text));
    if (ownDescription)
        return;
    // A tooltip shown as it is written serves as the description already.
    const QString description = shown == text ? QString() : text;
    widget.setProperty(toolTipDescriptionProperty, description.isEmpty() ? QVariant() : QVariant(description));
    setDescriptionIfChanged(widget, description);
}

void setPlainDescription(QWidget& widget, const QString& text)
{
    const QVariant written = widget.property(toolTipTextProperty);
    const QString plain = written.isValid() && text == widget.toolTip() ? written.toString() : text;
    widget.setProperty(toolTipDescriptionProperty, QVariant());
    setDescriptionIfChanged(widget, plain);
}

QString plainMenuText(const QString& text)
{
    QString doubled = text;
    return doubled.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

} // namespace venkal
