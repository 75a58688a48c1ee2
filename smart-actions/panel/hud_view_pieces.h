#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>

class QHBoxLayout;
class QScrollArea;

namespace venkal {

class TrackedTextLabel;

// Small building blocks the panels' views share: a one-line (or wrapped) plain-text label, a
// transparent scroll area and a rounded box painted behind its children.
namespace HUDViewPieces {

TrackedTextLabel* textLabel(QWidget* parent, const QString& text, const QFont& font, const QColor& colour,
    int maxLines = 1, qreal minimumScale = 1.0);
// Vertical scrolls with its bar as needed; horizontal shows no bars.
QScrollArea* scrollArea(QWidget* parent, QWidget* content, Qt::Orientation orientation);

// Before a view builds its content again: the field it keeps across shows moves back to the
// view (hidden), and the old content is hidden and deleted later, as the control whose click led
// to the new show may still be on the stack.
void retireContent(QWidget* view, QWidget* content, QWidget* keptField);

// Gives `row` its name and fixed height and a horizontal layout without margins.
QHBoxLayout* fixedRow(QWidget* row, const QString& name, int height, int spacing);

class RoundedBox final : public QWidget {
public:
    RoundedBox(QWidget* parent, QColor fill, QColor stroke, qreal radius = 4, qreal strokeWidth = 1);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_fill;
    QColor m_stroke;
    qreal m_radius;
    qreal m_strokeWidth;
};

} // namespace HUDViewPieces

} // namespace venkal
