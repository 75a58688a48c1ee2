#include "app/design/controls/venkal_menu_chrome_widget.h"

#include "app/design/controls/venkal_control_look.h"
#include "app/design/venkal_symbol_catalog.h"
#include "app/design/venkal_typography.h"
#include "ui-kit/continuous_rounded_rect.h"
#include "ui-kit/keyboard_focus.h"
#include "ui-kit/symbol_glyph.h"
#include "ui-kit/tracked_text.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QPainter>

#include <cmath>

namespace venkal {

namespace {

constexpr qreal kIndicatorSize = 16.0;
constexpr qreal kIndicatorGap = 4.0;

// Read as Qt reads its own drop-down (a combo box): named by its row, its value the choice it
// shows, and opened by the press or show-menu action. Qt's tool button would be read by its
// name alone, so the current choice never reached the listener.
class VenkalMenuChromeAccessible : public QAccessibleWidget {
public:
    explicit VenkalMenuChromeAccessible(QWidget* widget)
        : QAccessibleWidget(widget, QAccessible::ComboBox)
    {
    }

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Value)
            return button()->text();
        QString text = QAccessibleWidget::text(kind);
        if (kind == QAccessible::Name && text.isEmpty())
            text = button()->text();
        return text;
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.hasPopup = true;
        return state;
    }

    QStringList actionNames() const override
    {
        return { pressAction(), showMenuAction() };
    }

    void doAction(const QString& actionName) override
    {
        if (!widget()->isEnabled())
            return;
        if (actionName == pressAction() || actionName == showMenuAction())
            button()->click();
    }

private:
    QToolButton* button() const { return static_cast<QToolButton*>(widget()); }
};

QAccessibleInterface* venkalMenuChromeAccessibleFactory(const QString& className, QObject* object)
{
    if (className == QLatin1String("venkal::VenkalMenuChromeWidget") && object && object->isWidgetType())
        return new VenkalMenuChromeAccessible(static_cast<QWidget*>(object));
    return nullptr;
}

}  // namespace

VenkalMenuChromeWidget::VenkalMenuChromeWidget(VenkalButtonSize size, QWidget* parent) : QToolButton(parent) {
    static const bool registered = [] {
        QAccessible::installFactory(venkalMenuChromeAccessibleFactory);
        return true;
    }();
    Q_UNUSED(registered);
    m_model.size = size;
    setPopupMode(QToolButton::InstantPopup);
    setToolButtonStyle(Qt::ToolButtonTextOnly);
    setAutoRaise(true);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QRectF VenkalMenuChromeWidget::chromeRect() const {
    const qreal h = m_model.controlHeight();
    const QRectF r(rect());
    return QRectF(r.left(), r.top() + (r.height() - h) / 2.0, r.width(), h);
}

void VenkalMenuChromeWidget::setLabelStyle(const QFont& font, std::function<QColor()> colour) {
    m_labelFont = font;
    m_labelColour = std::move(colour);
    updateGeometry();
    update();
}

QFont VenkalMenuChromeWidget::labelFont() const {
    return m_labelFont ? *m_labelFont
                       : VenkalControlLook::figtree(VenkalControlLook::Weight::regular,
                                                    VenkalButtonMetrics::of(m_model.size).labelPixelSize);
}

QSize VenkalMenuChromeWidget::sizeHint() const {
    TrackedTextStyle style;
    style.font = labelFont();
    const qreal label = TrackedTextLayout(text(), style).idealSize().width();
    const qreal w = label + kIndicatorGap + kIndicatorSize + 2.0 * VenkalMenuChromeModel::horizontalPadding;
    return QSize(static_cast<int>(std::ceil(w)), static_cast<int>(m_model.controlHeight()));
}

void VenkalMenuChromeWidget::setRows(std::function<QList<MenuRowEntry>()> rows) {
    const bool first = !m_rows;
    m_rows = std::move(rows);
    if (first) {
        KeyboardFocus::enable(*this);
        connect(this, &QAbstractButton::clicked, this, &VenkalMenuChromeWidget::openRows);
    }
}

MenuRowLook VenkalMenuChromeWidget::rowLook() {
    MenuRowLook look;
    look.titleFont = VenkalTypography::font(VenkalTextStyle::body);
    look.text = [] { return VenkalControlLook::textPrimary(); };
    look.highlight = [] { return VenkalControlLook::neutralFill(); };
    // The surface of the sheet the menu opens from (in the creative look its layered glass; the
    // content colour alone is all but clear there).
    look.panelLayers = [] { return VenkalControlLook::modalBackdropLayers(); };
    look.panelOutline = [] { return VenkalControlLook::outline(); };
    // The current row's check mark, a ring on the others, at 11 points.
    look.paintMark = [](QPainter& painter, const QRectF& frame, bool selected, const QColor& colour) {
        VenkalSymbolCatalog::shared().paint(painter, frame, selected ? "checkmark"_symbol : "circle"_symbol, colour, 11);
    };
    return look;
}

void VenkalMenuChromeWidget::openRows() {
    if (!m_rows || (m_popup && m_popup->isVisible()))
        return;
    auto* popup = new MenuRowPopup(m_rows(), rowLook(), this);
    popup->setAccessibleName(accessibleName().isEmpty() ? text() : accessibleName());
    m_popup = popup;
    popup->popUp();
}

void VenkalMenuChromeWidget::keyPressEvent(QKeyEvent* event) {
    if (m_rows && event->key() == Qt::Key_Down && (event->modifiers() & Qt::AltModifier)) {
        openRows();
        return;
    }
    QToolButton::keyPressEvent(event);
}

bool VenkalMenuChromeWidget::hitButton(const QPoint& pos) const {
    return continuousRoundedRect(chromeRect(), VenkalMenuChromeModel::cornerRadius).contains(QPointF(pos) + QPointF(0.5, 0.5));
}

void VenkalMenuChromeWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRectF rect = chromeRect();
    paintRoundedSurface(painter, rect, VenkalMenuChromeModel::cornerRadius, VenkalControlLook::subtleSurface(),
                        VenkalControlLook::outline(), VenkalMenuChromeModel::outlineWidth);
    if (KeyboardFocus::showsRing(*this)) {
        KeyboardFocus::paintRing(painter, continuousRoundedRect(rect, VenkalMenuChromeModel::cornerRadius),
                                 VenkalControlLook::focusRing());
    }
    const QRectF inner = rect.adjusted(VenkalMenuChromeModel::horizontalPadding, 0, -VenkalMenuChromeModel::horizontalPadding, 0);
    const QColor indicator = VenkalControlLook::textSecondary();
    const auto chevron = VenkalControlLook::symbol("chevron.down"_symbol, kIndicatorSize);
    if (chevron.codepoint) {
        drawSymbolGlyph(painter, QRectF(inner.right() - kIndicatorSize, inner.top(), kIndicatorSize, inner.height()),
                        chevron.font, chevron.codepoint, indicator);
    }
    TrackedTextStyle style;
    style.font = labelFont();
    style.maxLines = 1;
    style.alignment = Qt::AlignLeft | Qt::AlignVCenter;
    // The menu's title is tinted like its indicator, as a borderless menu takes its tint.
    TrackedTextLayout(text(), style)
        .draw(painter, inner.adjusted(0, 0, -(kIndicatorSize + kIndicatorGap), 0),
              m_labelColour ? m_labelColour() : indicator);
}

}  // namespace venkal
