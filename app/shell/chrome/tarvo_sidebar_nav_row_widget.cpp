#include "app/shell/chrome/tarvo_sidebar_nav_row_widget.h"

#include "app/design/controls/surfaces/venkal_control_look.h"
#include "app/design/venkal_symbol_catalog.h"
#include "app/design/venkal_typography.h"
#include "app/shell/chrome/tarvo_design_icon_asset.h"
#include "app/shell/chrome/tarvo_sidebar_controls_model.h"
#include "app/shell/chrome/venkal_sidebar_metrics.h"
#include "app/shell/tarvo_palette.h"
#include "ui-kit/access/accessible_role.h"
#include "ui-kit/access/accessible_text.h"
#include "ui-kit/surfaces/continuous_rounded_rect.h"
#include "ui-kit/access/keyboard_focus.h"
#include "ui-kit/text/text_fit_witness.h"
#include "ui-kit/text/plain_text.h"

#include <QPainter>
#include <QTimer>

namespace venkal {

namespace {

QFont navRowFont()
{
    return venkalType(VenkalTypeToken::navigation).trackedFont();
}

}  // namespace

TarvoSidebarNavRowWidget::TarvoSidebarNavRowWidget(const QString& systemName,
    const std::optional<QString>& designIconName, const QString& label, QWidget* parent)
    : QAbstractButton(parent)
    , m_systemName(systemName)
    , m_designIconName(designIconName)
    , m_label(label)
{
    setPlainToolTip(*this, label);
    setAccessibleName(label);
    // One of the window's pages: a tab that says which page is shown.
    AccessibleRole::set(*this, QAccessible::PageTab);
    AccessibleRole::setSelected(*this, false);
    KeyboardFocus::enable(*this);
    setFixedHeight(int(TarvoSidebarNavRowMetrics::height));
}

void TarvoSidebarNavRowWidget::setSelected(bool isSelected)
{
    if (m_isSelected == isSelected)
        return;
    m_isSelected = isSelected;
    AccessibleRole::setSelected(*this, isSelected);
    update();
}

void TarvoSidebarNavRowWidget::setShowsLabel(bool showsLabel, bool animated)
{
    if (m_showsLabel == showsLabel && !m_labelOpacity.isAnimating())
        return;
    m_showsLabel = showsLabel;
    if (animated)
        m_labelOpacity.animateTo(showsLabel ? 1.0 : 0.0, VenkalSidebarMetrics::foldAnimation);
    else
        m_labelOpacity.setImmediately(showsLabel ? 1.0 : 0.0);
    update();
}

void TarvoSidebarNavRowWidget::setSystemName(const QString& systemName)
{
    m_systemName = systemName;
    update();
}

void TarvoSidebarNavRowWidget::setLabel(const QString& label)
{
    m_label = label;
    setPlainToolTip(*this, label);
    AccessibleText::setName(*this, label);
    update();
}

bool TarvoSidebarNavRowWidget::showsDesignIcon() const
{
    return m_designIconName
        && TarvoDesignIconAsset::templateImage(*m_designIconName, TarvoSidebarNavRowMetrics::iconSize).has_value();
}

QSize TarvoSidebarNavRowWidget::sizeHint() const
{
    return QSize(int(TarvoSidebarNavRowMetrics::width(m_showsLabel)), int(TarvoSidebarNavRowMetrics::height));
}

void TarvoSidebarNavRowWidget::paintEvent(QPaintEvent*)
{
    namespace Metrics = TarvoSidebarNavRowMetrics;
    const TarvoPaletteValues& palette = TarvoPalette::shared().current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = rect();
    const QPainterPath shape = continuousRoundedRect(bounds, Metrics::cornerRadius);
    painter.setClipPath(shape);
    if (m_isSelected)
        painter.fillPath(shape, palette.neutralFill);

    const QRectF iconRect(Metrics::leadingPadding, (bounds.height() - Metrics::iconSize) / 2.0, Metrics::iconSize, Metrics::iconSize);
    std::optional<QImage> designIcon;
    if (m_designIconName)
        designIcon = TarvoDesignIconAsset::templateImage(*m_designIconName, Metrics::iconSize);
    if (designIcon)
        painter.drawImage(iconRect, TarvoDesignIconAsset::tinted(*designIcon, palette.textPrimary));
    else
        VenkalSymbolCatalog::shared().paint(painter, iconRect, m_systemName, palette.textPrimary, Metrics::systemSymbolSize);

    const qreal opacity = m_labelOpacity.value();
    if (opacity > 0.0) {
        painter.setOpacity(std::clamp(opacity, 0.0, 1.0));
        painter.setFont(navRowFont());
        painter.setPen(palette.textPrimary);
        const qreal labelX = iconRect.right() + Metrics::spacing;
        painter.drawText(QRectF(labelX, 0, 10000, bounds.height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
            m_label);
        text_fit_witness::lineDrawn(painter, m_label, QRectF(labelX, 0, bounds.width() - labelX, bounds.height()));
    }
    if (KeyboardFocus::showsRing(*this)) {
        painter.setOpacity(1.0);
        KeyboardFocus::paintRing(painter, shape, VenkalControlLook::focusRing());
    }
    if (m_labelOpacity.isAnimating())
        QTimer::singleShot(16, this, qOverload<>(&QWidget::update));
}

}  // namespace venkal

#include "moc_tarvo_sidebar_nav_row_widget.cpp"
