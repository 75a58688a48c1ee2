#include "home/dashboard/home_dashboard_pieces.h"

#include "app/design/controls/buttons/venkal_keycap_widget.h"
#include "app/design/venkal_typography.h"
#include "app/shell/tarvo_palette.h"
#include "ui-kit/surfaces/continuous_rounded_rect.h"
#include "ui-kit/text/tracked_text.h"
#include "ui-kit/text/plain_text.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace venkal {

// ---- Sparkline

HomeSparklineWidget::HomeSparklineWidget(
    QList<HomeDashboardTrendPoint> points, QStringList descriptions, const QString& label, QWidget* parent)
    : QWidget(parent)
    , m_points(std::move(points))
{
    setFixedHeight(int(chartHeight));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(label);
    for (qsizetype i = 0; i < m_points.size(); ++i) {
        // Drawn by the chart; the column only answers the pointer and the screen reader.
        auto* bar = new QWidget(this);
        bar->setObjectName(QStringLiteral("home-trend-bar"));
        const QString description = i < descriptions.size() ? descriptions[i] : QString();
        setPlainToolTip(*bar, description);
        bar->setAccessibleName(label + QStringLiteral(", ") + description);
        m_bars.append(bar);
    }
}

QSize HomeSparklineWidget::sizeHint() const
{
    const double n = double(m_points.size());
    return QSize(int(std::ceil(n * maximumBarWidth + std::max(0.0, n - 1) * barSpacing)), int(chartHeight));
}

QList<QRectF> HomeSparklineWidget::barColumns() const
{
    const qsizetype n = m_points.size();
    if (n == 0)
        return {};
    const double room = std::max(0.0, double(width()) - barSpacing * double(n - 1));
    const double column = std::min(maximumBarWidth, room / double(n));
    QList<QRectF> columns;
    for (qsizetype i = 0; i < n; ++i)
        columns.append(QRectF(double(i) * (column + barSpacing), 0, column, chartHeight));
    return columns;
}

void HomeSparklineWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const QList<QRectF> columns = barColumns();
    for (qsizetype i = 0; i < m_bars.size() && i < columns.size(); ++i)
        m_bars[i]->setGeometry(columns[i].toAlignedRect());
}

void HomeSparklineWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor ink = TarvoPalette::shared().current().textPrimary;
    const QList<QRectF> columns = barColumns();
    for (qsizetype i = 0; i < columns.size(); ++i) {
        const double height = HomeDashboardView::barHeight(m_points, i);
        if (height <= 0)
            continue;
        QColor fill = ink;
        fill.setAlphaF(float(ink.alphaF() * HomeDashboardView::barOpacity(i, columns.size())));
        const QRectF bar(columns[i].left(), chartHeight - height, columns[i].width(), height);
        painter.fillPath(continuousRoundedRect(bar, 4), fill);
    }
}

// ---- Saved time

HomeSavingsDurationValueWidget::HomeSavingsDurationValueWidget(double seconds, InterfaceLanguage language, QWidget* parent)
    : QWidget(parent)
    , m_groups(HomeSavingsPresentation::durationGroups(seconds, language))
{
    setObjectName(QStringLiteral("home-estimate-value"));
    setAccessibleName(HomeSavingsPresentation::duration(seconds, language));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

QFont HomeSavingsDurationValueWidget::figureFont() const
{
    return VenkalTypography::sans(32, QFont::DemiBold);
}

QList<QSizeF> HomeSavingsDurationValueWidget::groupSizes() const
{
    TrackedTextStyle style;
    style.font = figureFont();
    style.maxLines = 1;
    QList<QSizeF> sizes;
    for (const QString& group : m_groups)
        sizes.append(TrackedTextLayout(group, style).idealSize());
    return sizes;
}

bool HomeSavingsDurationValueWidget::isRowAt(int width) const
{
    double total = 0;
    const QList<QSizeF> sizes = groupSizes();
    for (qsizetype i = 0; i < sizes.size(); ++i)
        total += sizes[i].width() + (i > 0 ? rowSpacing : 0);
    return total <= double(width) + 0.5;
}

QSize HomeSavingsDurationValueWidget::sizeHint() const
{
    double width = 0;
    double height = 0;
    const QList<QSizeF> sizes = groupSizes();
    for (qsizetype i = 0; i < sizes.size(); ++i) {
        width += sizes[i].width() + (i > 0 ? rowSpacing : 0);
        height = std::max(height, sizes[i].height());
    }
    return QSize(int(std::ceil(width)), int(std::ceil(height)));
}

int HomeSavingsDurationValueWidget::heightForWidth(int width) const
{
    if (isRowAt(width))
        return sizeHint().height();
    double height = 0;
    const QList<QSizeF> sizes = groupSizes();
    for (qsizetype i = 0; i < sizes.size(); ++i)
        height += sizes[i].height() + (i > 0 ? columnSpacing : 0);
    return int(std::ceil(height));
}

void HomeSavingsDurationValueWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    TrackedTextStyle style;
    style.font = figureFont();
    style.maxLines = 1;
    const QColor ink = TarvoPalette::shared().current().textPrimary;
    const bool row = isRowAt(width());
    const QList<QSizeF> sizes = groupSizes();
    QPointF at(0, 0);
    for (qsizetype i = 0; i < m_groups.size(); ++i) {
        TrackedTextLayout(m_groups[i], style).draw(painter, QRectF(at, sizes[i]), ink);
        if (row)
            at.rx() += sizes[i].width() + rowSpacing;
        else
            at.ry() += sizes[i].height() + columnSpacing;
    }
}

// ---- Contribution bar

HomeContributionBarWidget::HomeContributionBarWidget(HomeDashboardView view, QWidget* parent)
    : QWidget(parent)
    , m_view(std::move(view))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Drawn only with something to share: otherwise it takes no room at all.
    const bool drawn = !m_view.contributionSegments(200).isEmpty();
    setFixedHeight(drawn ? 16 : 0);
    setVisible(drawn);
}

QSize HomeContributionBarWidget::sizeHint() const
{
    return QSize(0, m_view.contributionSegments(200).isEmpty() ? 0 : 16);
}

void HomeContributionBarWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor ink = TarvoPalette::shared().current().textPrimary;
    for (const HomeDashboardView::ContributionSegment& segment : segments()) {
        QColor fill = ink;
        fill.setAlphaF(float(HomeDashboardView::featureOpacity(segment.feature)));
        painter.fillPath(continuousRoundedRect(QRectF(segment.x, 0, segment.width, 12), 3), fill);
    }
}

// ---- Description area

HomeDescriptionAreaWidget::HomeDescriptionAreaWidget(QWidget* shown, QWidget* alternate, QWidget* parent)
    : QWidget(parent)
    , m_shown(shown)
    , m_alternate(alternate)
{
    m_shown->setParent(this);
    if (m_alternate) {
        m_alternate->setParent(this);
        // Laid out for its height only: never drawn, never read.
        m_alternate->hide();
    }
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

QSize HomeDescriptionAreaWidget::sizeHint() const
{
    QSize size = m_shown->sizeHint();
    if (m_alternate)
        size = size.expandedTo(m_alternate->sizeHint());
    return size;
}

int HomeDescriptionAreaWidget::heightForWidth(int width) const
{
    int height = m_shown->heightForWidth(width);
    if (m_alternate)
        height = std::max(height, m_alternate->heightForWidth(width));
    return height;
}

void HomeDescriptionAreaWidget::resizeEvent(QResizeEvent*)
{
    m_shown->setGeometry(0, 0, width(), m_shown->heightForWidth(width()));
}

// ---- Keycap

QWidget* homeShortcutKeycap(const HomeDashboardView& view, const std::optional<Hotkey>& shortcut, QWidget* parent)
{
    const QString glyph = HomeDashboardView::keycapText(shortcut);
    auto* keycap = new VenkalKeycapWidget(VenkalKeycapModel { glyph, HomeDashboardView::keycapWidth(glyph), 30 }, parent);
    const QString label = view.shortcutAccessibilityLabel(glyph, HomeDashboardView::isShortcutConfigured(shortcut));
    keycap->setAccessibleName(label);
    setPlainToolTip(*keycap, label);
    return keycap;
}

} // namespace venkal

#include "moc_home_dashboard_pieces.cpp"
