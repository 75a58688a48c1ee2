#include "app/shell/sidebar/tarvo_sidebar_widget.h"

#include "app/design/controls/surfaces/venkal_control_look.h"
#include "app/design/images/venkal_profile_avatar_widget.h"
#include "app/design/venkal_typography.h"
#include "app/shell/chrome/tarvo_sidebar_controls_model.h"
#include "app/shell/chrome/tarvo_sidebar_nav_row_widget.h"
#include "app/shell/chrome/venkal_sidebar_metrics.h"
#include "app/shell/root/tarvo_root_view_model.h"
#include "app/shell/sidebar/tarvo_sidebar_model.h"
#include "app/shell/tarvo_palette.h"
#include "ui-kit/access/accessible_role.h"
#include "ui-kit/access/accessible_text.h"
#include "ui-kit/surfaces/continuous_rounded_rect.h"
#include "ui-kit/access/keyboard_focus.h"
#include "ui-kit/text/painted_text.h"
#include "ui-kit/text/plain_text.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTimer>

#include <cmath>

namespace venkal {

namespace {

QFont sidebarNameFont()
{
    return venkalType(VenkalTypeToken::navigation).trackedFont();
}

constexpr qreal pageHeaderMinimumScale = 0.86;
constexpr qreal accountEntryRingRadius = 4.0;

}  // namespace

// ---- Account entry

TarvoSidebarAccountEntryWidget::TarvoSidebarAccountEntryWidget(TarvoRootViewModel& model, QWidget* parent)
    : QAbstractButton(parent)
    , m_model(model)
    , m_avatarSlot(new VenkalProfileAvatarWidget(VenkalProfileAvatarModel {}, this))
{
    setObjectName(QStringLiteral("sidebar-account-entry"));
    m_avatarSlot->setObjectName(QStringLiteral("sidebar-account-avatar"));
    m_avatarSlot->setAttribute(Qt::WA_TransparentForMouseEvents);
    KeyboardFocus::enable(*this);
    connect(this, &QAbstractButton::clicked, this, [this] { m_model.activateAccountEntry(); });
    refresh();
}

int TarvoSidebarAccountEntryWidget::preferredHeight() const
{
    const TarvoSidebarMeasures measures = TarvoSidebarMeasures::of(m_isCollapsed);
    if (measures.accountLabelHeight)
        return int(*measures.accountLabelHeight);
    const qreal content = std::max(measures.avatarSize, QFontMetricsF(sidebarNameFont()).height());
    return int(std::ceil(content + 2 * measures.accountVerticalPadding));
}

void TarvoSidebarAccountEntryWidget::setCollapsed(bool isCollapsed, bool animated)
{
    m_isCollapsed = isCollapsed;
    const double opacity = TarvoSidebarMeasures::of(isCollapsed).accountNameOpacity;
    if (animated)
        m_nameOpacity.animateTo(opacity, VenkalSidebarMetrics::foldAnimation);
    else
        m_nameOpacity.setImmediately(opacity);
    refresh();
    placeAvatar();
}

void TarvoSidebarAccountEntryWidget::refresh()
{
    const QString name = m_model.displayName();
    setPlainToolTip(*this, name);
    AccessibleText::setName(*this, name);
    setText(name);
    m_avatarSlot->setModel({ m_model.avatarStyle(), name, TarvoSidebarMeasures::of(m_isCollapsed).avatarSize });
    update();
}

void TarvoSidebarAccountEntryWidget::resizeEvent(QResizeEvent* event)
{
    QAbstractButton::resizeEvent(event);
    placeAvatar();
}

void TarvoSidebarAccountEntryWidget::placeAvatar()
{
    const TarvoSidebarMeasures measures = TarvoSidebarMeasures::of(m_isCollapsed);
    m_avatarSlot->setGeometry(QRectF(measures.accountLeadingPadding, (height() - measures.avatarSize) / 2.0,
                                  measures.avatarSize, measures.avatarSize)
                                  .toRect());
}

void TarvoSidebarAccountEntryWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setClipRect(rect());
    const QRectF avatar = m_avatarSlot->geometry();
    const qreal dot = TarvoSidebarMeasures::statusDotSize;
    const QRectF dotRect(avatar.right() - dot, avatar.bottom() - dot, dot, dot);
    painter.setPen(QPen(TarvoPalette::shared().outline(), 1.0));
    painter.setBrush(m_model.statusDotColour());
    painter.drawEllipse(dotRect.adjusted(0.5, 0.5, -0.5, -0.5));

    const qreal opacity = std::clamp(m_nameOpacity.value(), 0.0, 1.0);
    if (opacity > 0.0) {
        painter.setOpacity(opacity);
        painter.setFont(sidebarNameFont());
        painter.setPen(TarvoPalette::shared().current().textPrimary);
        const qreal x = avatar.right() + TarvoSidebarMeasures::accountSpacing;
        // A long account name is shortened at the entry's edge, not cut there.
        painted_text::draw(painter,
            QRectF(x, 0, width() - x - TarvoSidebarMeasures::of(m_isCollapsed).accountLeadingPadding, height()),
            Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text(), Qt::ElideRight);
    }
    if (KeyboardFocus::showsRing(*this)) {
        painter.setOpacity(1.0);
        KeyboardFocus::paintRing(painter, continuousRoundedRect(rect(), accountEntryRingRadius), VenkalControlLook::focusRing());
    }
    if (m_nameOpacity.isAnimating())
        QTimer::singleShot(16, this, qOverload<>(&QWidget::update));
}

// ---- Sidebar

TarvoSidebarWidget::TarvoSidebarWidget(TarvoRootViewModel& model, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_accountEntry(new TarvoSidebarAccountEntryWidget(model, this))
{
    setObjectName(QStringLiteral("sidebar"));
    m_isCollapsed = model.isSidebarCollapsed();
    m_accountEntry->setCollapsed(m_isCollapsed, false);
    refresh();
}

void TarvoSidebarWidget::rebuildRows()
{
    const QList<TarvoPage> pages = m_model.visiblePages();
    if (pages == m_pages)
        return;
    qDeleteAll(m_rows);
    m_rows.clear();
    m_pages = pages;
    for (const TarvoPage page : pages) {
        auto* row = new TarvoSidebarNavRowWidget(tarvo_page::symbol(page, m_model.isCreativeMode()),
            TarvoSidebarRules::designIconName(page), m_model.sidebarNavLabel(page), this);
        row->setObjectName(QStringLiteral("sidebar-row-") + rawValue(page));
        row->setShowsLabel(!m_isCollapsed, false);
        connect(row, &QAbstractButton::clicked, this, [this, page] { m_model.selectPage(page); });
        row->show();
        m_rows.insert(page, row);
    }
    orderTabStops();
}

void TarvoSidebarWidget::orderTabStops()
{
    QWidget* previous = nullptr;
    for (const TarvoPage page : std::as_const(m_pages)) {
        if (previous)
            QWidget::setTabOrder(previous, m_rows.value(page));
        previous = m_rows.value(page);
    }
    if (previous)
        QWidget::setTabOrder(previous, m_accountEntry);
}

void TarvoSidebarWidget::refresh()
{
    rebuildRows();
    const TarvoPage shown = m_model.page();
    for (const TarvoPage page : std::as_const(m_pages)) {
        TarvoSidebarNavRowWidget* row = m_rows.value(page);
        row->setSystemName(tarvo_page::symbol(page, m_model.isCreativeMode()));
        row->setLabel(m_model.sidebarNavLabel(page));
        row->setSelected(page == shown);
    }
    m_accountEntry->refresh();
    layoutChildren();
    update();
}

void TarvoSidebarWidget::setCollapsed(bool isCollapsed, bool animated)
{
    if (m_isCollapsed == isCollapsed)
        return;
    m_isCollapsed = isCollapsed;
    for (TarvoSidebarNavRowWidget* row : std::as_const(m_rows))
        row->setShowsLabel(!isCollapsed, animated);
    m_accountEntry->setCollapsed(isCollapsed, animated);
    layoutChildren();
    update();
}

QRectF TarvoSidebarWidget::brandImageRect() const
{
    // The brand mark jumps to its new size: it follows the folded state, not the animation.
    const TarvoSidebarMeasures measures = TarvoSidebarMeasures::of(m_isCollapsed);
    const qreal pad = TarvoSidebarMeasures::padding;
    const qreal columnWidth = std::max(0.0, width() - 2 * pad);
    const QRectF box(pad, pad, columnWidth, measures.brandBoxMinimumHeight);
    const qreal s = measures.brandImageSize;
    const QSizeF fitted = QSizeF(s, s).scaled(QSizeF(s, measures.brandFrameHeight), Qt::KeepAspectRatio);
    return QRectF(box.center().x() - fitted.width() / 2.0, box.center().y() - fitted.height() / 2.0, fitted.width(),
        fitted.height());
}

void TarvoSidebarWidget::layoutChildren()
{
    const TarvoSidebarMeasures measures = TarvoSidebarMeasures::of(m_isCollapsed);
    const qreal pad = TarvoSidebarMeasures::padding;
    // The rows follow the animated width of the column.
    const qreal columnWidth = std::max(0.0, width() - 2 * pad);
    qreal y = pad + measures.brandBoxMinimumHeight + TarvoSidebarMeasures::spacing;
    for (const TarvoPage page : std::as_const(m_pages)) {
        TarvoSidebarNavRowWidget* row = m_rows.value(page);
        row->setGeometry(QRectF(pad, y, columnWidth, TarvoSidebarNavRowMetrics::height).toRect());
        y += TarvoSidebarNavRowMetrics::height + TarvoSidebarMeasures::spacing;
    }
    const int entryHeight = m_accountEntry->preferredHeight();
    m_accountEntry->setGeometry(QRectF(pad, height() - pad - entryHeight, columnWidth, entryHeight).toRect());
}

void TarvoSidebarWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutChildren();
}

void TarvoSidebarWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF target = brandImageRect();
    const TarvoSidebarMeasures measures = TarvoSidebarMeasures::of(m_isCollapsed);
    if (const auto brand = m_model.brandPanelImage(measures.brandImageSize))
        brand->draw(painter, target, TarvoPalette::shared().current().textPrimary);
}

// ---- Page header

TarvoPageHeaderWidget::TarvoPageHeaderWidget(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("page-header"));
    // The page's title, read as a heading rather than as an unnamed filler.
    AccessibleRole::set(*this, QAccessible::Heading);
}

void TarvoPageHeaderWidget::setTitle(const QString& title)
{
    m_title = title;
    AccessibleText::setName(*this, title);
    updateGeometry();
    update();
}

QFont TarvoPageHeaderWidget::fittedFont() const
{
    QFont font = venkalFont(VenkalTextStyle::hero).trackedFont();
    const qreal natural = QFontMetricsF(font).horizontalAdvance(m_title);
    if (natural > width() && natural > 0.0) {
        const qreal scale = std::max(pageHeaderMinimumScale, qreal(width()) / natural);
        font.setPixelSize(std::max(1, int(std::floor(font.pixelSize() * scale))));
    }
    return font;
}

QSize TarvoPageHeaderWidget::sizeHint() const
{
    const QFontMetricsF metrics(venkalFont(VenkalTextStyle::hero).trackedFont());
    return QSize(int(std::ceil(metrics.horizontalAdvance(m_title))), int(std::ceil(metrics.height())));
}

void TarvoPageHeaderWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QFont font = fittedFont();
    painter.setFont(font);
    painter.setPen(TarvoPalette::shared().current().textPrimary);
    painted_text::draw(painter, rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, m_title, Qt::ElideRight);
}

}  // namespace venkal

#include "moc_tarvo_sidebar_widget.cpp"
