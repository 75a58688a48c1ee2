#pragma once

#include <QLabel>

namespace venkal {

// The view kit's label: its text is shown as typed, never read as markup. Names, summaries and
// messages come from servers, stored documents and other applications, and a label of Qt's
// automatic format would draw "<h1>" as a heading and "&amp;" as "&". A view that shows its own
// markup chooses it by setTextFormat(Qt::RichText) on the label.
class PlainLabel : public QLabel {
public:
    explicit PlainLabel(QWidget* parent = nullptr);
    explicit PlainLabel(const QString& text, QWidget* parent = nullptr);
};

// A tooltip that shows `text` as written. Qt reads a tooltip that looks like markup as markup
// and has no plain format for it: such a text is handed over escaped, any other as it is.
QString plainToolTip(const QString& text);

} // namespace venkal
