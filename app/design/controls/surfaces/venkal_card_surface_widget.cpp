#include "app/design/controls/surfaces/venkal_card_surface_widget.h"

#include "app/design/controls/surfaces/venkal_control_look.h"
#include "ui-kit/surfaces/cached_card_painter.h"

#include <QChildEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace venkal {

namespace {

class CardOutline : public QWidget {
public:
    CardOutline(const VenkalCardSurfaceModel& model, QWidget* parent) : QWidget(parent), m_model(model) {
        setAttribute(Qt::WA_TransparentForMouseEvents, true);
        setAttribute(Qt::WA_NoSystemBackground, true);
        setObjectName(QStringLiteral("venkal-card-outline"));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        paintCachedCard(painter, QRectF(rect()),
                        CachedCardLook { VenkalCardSurfaceModel::cornerRadius, QColor(),
                                         m_model.resolvedStroke(VenkalControlLook::outline()),
                                         VenkalCardSurfaceModel::lineWidth, CardCornerShape::continuous });
    }

private:
    const VenkalCardSurfaceModel& m_model;
};

}  // namespace

VenkalCardSurfaceWidget::VenkalCardSurfaceWidget(const VenkalCardSurfaceModel& model, QWidget* content, QWidget* parent)
    : QWidget(parent), m_model(model) {
    // Made in the body: adding a child calls childEvent, which reads m_outline.
    m_outline = new CardOutline(m_model, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (content) {
        setContent(content);
    }
}

void VenkalCardSurfaceWidget::setContent(QWidget* content) {
    if (m_content) {
        layout()->removeWidget(m_content);
        m_content->deleteLater();
    }
    m_content = content;
    if (content) {
        layout()->addWidget(content);
    }
    m_outline->raise();
}

void VenkalCardSurfaceWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintCachedCard(painter, QRectF(rect()),
                    CachedCardLook { VenkalCardSurfaceModel::cornerRadius, m_model.resolvedFill(VenkalControlLook::content()),
                                     QColor(), VenkalCardSurfaceModel::lineWidth, CardCornerShape::continuous });
}

void VenkalCardSurfaceWidget::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_outline->setGeometry(rect());
    m_outline->raise();
}

void VenkalCardSurfaceWidget::childEvent(QChildEvent* event) {
    QWidget::childEvent(event);
    if (event->added() && m_outline && event->child() != m_outline) {
        m_outline->raise();
    }
}

}  // namespace venkal

#include "moc_venkal_card_surface_widget.cpp"
