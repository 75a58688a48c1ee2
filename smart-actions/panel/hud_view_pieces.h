#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>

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
