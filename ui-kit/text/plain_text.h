#pragma once

#include "ui-kit/text/plain_label.h"

#include <QMessageBox>

namespace venkal {

// The kit's message box: its text and informative text are shown as written. Qt's own box reads
// a text that looks like markup as markup.
class PlainMessageBox : public QMessageBox {
public:
    explicit PlainMessageBox(QWidget* parent = nullptr);

protected:
    void childEvent(QChildEvent* event) override;
};

// Gives `widget` the tooltip `text`, shown as written (plainToolTip). Qt hands a screen reader
// the tooltip as the widget's description when it has none of its own, and that would be the
// escaped form ("&lt;h1&gt;"): the description is then the text itself. A description the
// widget was given otherwise is kept.
void setPlainToolTip(QWidget& widget, const QString& text);

// The widget's accessible description, read as written; a tooltip given later keeps it. The
// tooltip's escaped form, read back through toolTip(), is turned back into the text it shows.
void setPlainDescription(QWidget& widget, const QString& text);

// A menu item's text as written: QMenu and QAction read "&" as the mark of a shortcut letter and
// would drop it from "Q&A".
QString plainMenuText(const QString& text);

} // namespace venkal
