#include "voice-workflows/clarification/voice_workflow_candidate_hud_view_widget.h"

#include "app/design/hud/hud_paint.h"
#include "app/shell/tarvo_palette.h"
#include "ui-kit/surfaces/colour_contrast.h"
#include "smart-actions/panel/hud_motion.h"
#include "ui-kit/animation/animation_curve.h"
#include "ui-kit/layout/overlay_scroll_bar.h"
#include "ui-kit/surfaces/continuous_rounded_rect.h"
#include "ui-kit/text/tracked_text.h"
#include "voice-workflows/clarification/voice_workflow_app_icon_view.h"
#include "voice-workflows/clarification/voice_workflow_app_icon_view_model.h"

#include <QEvent>
#include <QPainter>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <utility>

namespace venkal {

using Model = VoiceWorkflowCandidateHUDViewModel;

namespace {

bool isCreative()
{
    return TarvoPalette::shared().mode() == TarvoAppearanceMode::creative;
}

QFont titleFont()
{
    return HUDPaint::figtree(HUDPaint::Face::semibold, 11.5);
}
QFont subtitleFont()
{
    return HUDPaint::figtree(HUDPaint::Face::medium, 10);
}
QFont previewFont()
{
    return HUDPaint::figtree(HUDPaint::Face::medium, 9.5);
}
QFont badgeFont()
{
    return HUDPaint::figtree(HUDPaint::Face::bold, 9.5);
}

// One candidate: the icon with the check mark of the highlighted row, the texts, the badge.
class CandidateRowWidget final : public QWidget {
public:
    CandidateRowWidget(const Model::Row& row, bool selected, qreal minimumHeight, QWidget* parent)
        : QWidget(parent), m_row(row), m_selected(selected), m_minimumHeight(minimumHeight)
    {
        m_iconModel = new VoiceWorkflowAppIconViewModel(row.iconResourceName, Model::iconFallbackText(row), 4, 12, this);
        m_icon = new VoiceWorkflowAppIconView(*m_iconModel, this);
        m_icon->setGeometry(int(Model::rowPaddingX), int(Model::rowPaddingY), int(Model::iconSize), int(Model::iconSize));
        setAccessibleName(Model::rowAccessibilityLabel(row));
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    bool isSelected() const { return m_selected; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        const qreal texts = textHeight(textWidth(width));
        return int(std::ceil(std::max(m_minimumHeight, texts + 2 * Model::rowPaddingY)));
    }
    QSize sizeHint() const override { return { 320, heightForWidth(320) }; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        TarvoPalette& palette = TarvoPalette::shared();
        const TarvoPaletteValues& values = palette.current();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // A tint, as in the other appearances: the creative look's solid soft blue left its light
        // words unreadable.
        const QColor fill = m_selected ? HUDPaint::withOpacity(isCreative() ? values.brandSoft : values.brand, 0.12) : QColor(Qt::transparent);
        if (m_selected)
            painter.fillPath(continuousRoundedRect(QRectF(rect()), 4), fill);
        // The grey lines under the title, read on the row as the panel shows it (the preview's
        // lighter grey fell to 4.4:1 on the light panel, 4.1:1 on the chosen row's tint).
        // A little over the floor: the tint is drawn in whole levels of colour, a shade off the
        // estimate, which took a grey chosen at 4.5:1 to 4.48:1.
        const QColor surface = palette.hudSurfaceShown(fill);
        const auto detail = [&](const QColor& colour) { return colour_contrast::legibleOn(colour, surface, colour_contrast::textFloor + 0.1); };
        const qreal width = textWidth(this->width());
        const qreal left = Model::rowPaddingX + Model::iconFrame + 8;
        qreal y = Model::rowPaddingY;
        // The title and the line under it wrap at the panel's width: a step's name and its app are
        // read whole in every language; only the preview is held to its two lines.
        const qreal titleHeight = HUDPaint::textHeight(m_row.title, titleFont(), width);
        HUDPaint::text(painter, QRectF(left, y, width, titleHeight), m_row.title, titleFont(), values.textPrimary, 0, 1.0,
            Qt::AlignLeft | Qt::AlignTop);
        y += titleHeight;
        if (!m_row.subtitle.isEmpty()) {
            y += 3;
            const qreal height = HUDPaint::textHeight(m_row.subtitle, subtitleFont(), width);
            HUDPaint::text(painter, QRectF(left, y, width, height), m_row.subtitle, subtitleFont(), detail(values.textSecondary), 0, 1.0,
                Qt::AlignLeft | Qt::AlignTop);
            y += height;
        }
        if (!m_row.preview.isEmpty()) {
            y += 3;
            const qreal height = HUDPaint::textHeight(m_row.preview, previewFont(), width, 2);
            HUDPaint::text(painter, QRectF(left, y, width, height), m_row.preview, previewFont(),
                detail(HUDPaint::withOpacity(values.textSecondary, 0.88)), 2, 1.0, Qt::AlignLeft | Qt::AlignTop);
        }
        if (!m_row.badge.isEmpty()) {
            const QRectF badge = badgeRect(this->width());
            painter.fillPath(continuousRoundedRect(badge, 4),
                HUDPaint::withOpacity(isCreative() ? values.brandSoft : values.neutralFill, isCreative() ? 0.16 : 0.82));
            HUDPaint::text(painter, badge.adjusted(6, 3, -6, -3), m_row.badge, badgeFont(), values.textSecondary, 1,
                Model::badgeMinimumScale, Qt::AlignCenter);
        }
        if (m_selected) {
            // The mark sits on the icon's bottom-trailing corner.
            const QRectF mark(Model::rowPaddingX + Model::iconFrame - 12, Model::rowPaddingY + Model::iconFrame - 12, 12, 12);
            painter.fillPath(continuousRoundedRect(mark, 4), palette.hudResultCardBackground());
            HUDPaint::symbol(painter, mark, QStringLiteral("checkmark.circle.fill"), 9, QFont::Bold,
                isCreative() ? values.brand : palette.success());
        }
    }

private:
    static qreal lineHeight(const QFont& font) { return HUDPaint::textHeight(QStringLiteral("Ag"), font, 400, 1); }
    qreal badgeWidth() const
    {
        if (m_row.badge.isEmpty())
            return 0;
        TrackedTextStyle style;
        style.font = badgeFont();
        // A long badge shrinks before it is cut: its box never takes more than a third of the row.
        return std::ceil(TrackedTextLayout(m_row.badge, style).idealSize().width()) + 12;
    }
    QRectF badgeRect(int rowWidth) const
    {
        const qreal width = std::min(badgeWidth(), rowWidth / 3.0);
        const qreal height = lineHeight(badgeFont()) + 6;
        return QRectF(rowWidth - Model::rowPaddingX - width, Model::rowPaddingY, width, height);
    }
    qreal textWidth(int rowWidth) const
    {
        qreal used = 2 * Model::rowPaddingX + Model::iconFrame + 8 + 8;
        if (!m_row.badge.isEmpty())
            used += 8 + badgeRect(rowWidth).width();
        return std::max<qreal>(20, rowWidth - used);
    }
    qreal textHeight(qreal width) const
    {
        qreal height = HUDPaint::textHeight(m_row.title, titleFont(), width);
        if (!m_row.subtitle.isEmpty())
            height += 3 + HUDPaint::textHeight(m_row.subtitle, subtitleFont(), width);
        if (!m_row.preview.isEmpty())
            height += 3 + HUDPaint::textHeight(m_row.preview, previewFont(), width, 2);
        return std::max(height, Model::iconFrame);
    }

    Model::Row m_row;
    bool m_selected;
    qreal m_minimumHeight;
    VoiceWorkflowAppIconViewModel* m_iconModel;
    VoiceWorkflowAppIconView* m_icon;
};

// What the status panel's last list showed, so the next one can continue its scroll.
struct ShownList {
    QStringList rowIDs;
    int selectedIndex = -1;
    QPointer<VoiceWorkflowCandidateHUDViewWidget> widget;
    int offset = 0;
};

ShownList& lastShownList()
{
    static ShownList list;
    return list;
}

QStringList idsOf(const QList<Model::Row>& rows)
{
    QStringList ids;
    for (const Model::Row& row : rows)
        ids.append(row.id);
    return ids;
}

} // namespace

VoiceWorkflowCandidateHUDViewWidget::VoiceWorkflowCandidateHUDViewWidget(
    VoiceWorkflowCandidateHUDViewModel model, QWidget* parent, const AnimationClock* clock)
    : QScrollArea(parent), m_model(std::move(model)), m_scroll(0.0, clock)
{
    setObjectName(QStringLiteral("VoiceWorkflowCandidateHUDView"));
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setAttribute(Qt::WA_TranslucentBackground);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    setFocusPolicy(Qt::NoFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(m_model.showsScrollIndicators() ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    // The bar in the panel's own colours, not the desktop style's trough with arrows.
    OverlayScrollBar::apply(*verticalScrollBar(), HUDPaint::withOpacity(TarvoPalette::shared().current().textPrimary, 0.32));
    m_content = new QWidget;
    m_content->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(int(Model::rowSpacing));
    for (int index = 0; index < m_model.rows().size(); ++index) {
        auto* row = new CandidateRowWidget(m_model.rows()[index], m_model.isSelected(index), m_model.rowHeight(), m_content);
        row->setObjectName(QStringLiteral("voice-workflow-candidate-%1").arg(index));
        m_rows.append(row);
        column->addWidget(row);
    }
    column->addStretch(1);
    setWidget(m_content);
    // Taking the content, the scroll area makes it paint its background: the rows lie on the card.
    m_content->setAutoFillBackground(false);
    m_ticker = new HUDMotionTicker(this, [this] {
        applyScroll();
        return m_scroll.isAnimating();
    });
}

VoiceWorkflowCandidateHUDViewWidget::~VoiceWorkflowCandidateHUDViewWidget()
{
    ShownList& shown = lastShownList();
    if (shown.widget == this)
        shown.offset = scrollOffset();
}

VoiceWorkflowCandidateHUDViewWidget* VoiceWorkflowCandidateHUDViewWidget::forStatusPanel(
    const QList<Model::Row>& rows, int selectedIndex, QWidget* parent)
{
    ShownList& shown = lastShownList();
    const QStringList ids = idsOf(rows);
    std::optional<int> previous;
    int offset = 0;
    if (shown.rowIDs == ids) {
        previous = shown.selectedIndex;
        offset = shown.widget ? shown.widget->scrollOffset() : shown.offset;
    }
    auto* view = new VoiceWorkflowCandidateHUDViewWidget(Model(rows, selectedIndex), parent);
    view->startAt(offset);
    if (const std::optional<int> target = view->model().scrollTargetAfterChange(previous))
        view->scrollToCentre(*target);
    shown.rowIDs = ids;
    shown.selectedIndex = selectedIndex;
    shown.widget = view;
    shown.offset = offset;
    return view;
}

int VoiceWorkflowCandidateHUDViewWidget::contentHeight() const
{
    const int width = std::max(viewport()->width(), 200);
    int height = 0;
    for (int index = 0; index < m_rows.size(); ++index)
        height += m_rows[index]->heightForWidth(width) + (index > 0 ? int(Model::rowSpacing) : 0);
    return height;
}

int VoiceWorkflowCandidateHUDViewWidget::listHeight() const
{
    return std::min(contentHeight(), int(std::ceil(m_model.maximumListHeight())));
}

QSize VoiceWorkflowCandidateHUDViewWidget::sizeHint() const
{
    return { 320, listHeight() };
}

int VoiceWorkflowCandidateHUDViewWidget::scrollOffset() const
{
    return verticalScrollBar()->value();
}

QWidget* VoiceWorkflowCandidateHUDViewWidget::row(int index) const
{
    return index >= 0 && index < m_rows.size() ? m_rows[index] : nullptr;
}

QRect VoiceWorkflowCandidateHUDViewWidget::rowGeometry(int index) const
{
    QWidget* shown = row(index);
    return shown ? shown->geometry() : QRect();
}

void VoiceWorkflowCandidateHUDViewWidget::startAt(int offset)
{
    m_scroll.setImmediately(offset);
    applyScroll();
}

void VoiceWorkflowCandidateHUDViewWidget::setSelectedIndex(int index)
{
    const int previous = m_model.selectedIndex();
    m_model = Model(m_model.rows(), index, m_model.maxVisibleRows(), m_model.rowHeight());
    for (int row = 0; row < m_rows.size(); ++row) {
        auto* widget = static_cast<CandidateRowWidget*>(m_rows[row]);
        if (widget->isSelected() != m_model.isSelected(row)) {
            // The row's look is fixed at construction: swap it for one with the new look.
            auto* replacement = new CandidateRowWidget(m_model.rows()[row], m_model.isSelected(row), m_model.rowHeight(), m_content);
            replacement->setObjectName(widget->objectName());
            m_content->layout()->replaceWidget(widget, replacement);
            widget->deleteLater();
            m_rows[row] = replacement;
            replacement->show();
        }
    }
    if (ShownList& shown = lastShownList(); shown.widget == this)
        shown.selectedIndex = index;
    if (const std::optional<int> target = m_model.scrollTargetAfterChange(previous))
        scrollToCentre(*target);
}

void VoiceWorkflowCandidateHUDViewWidget::scrollToCentre(int index)
{
    m_content->adjustSize();
    if (QLayout* layout = m_content->layout())
        layout->activate();
    const QRect geometry = rowGeometry(index);
    const int viewportHeight = viewport()->height() > 0 ? viewport()->height() : listHeight();
    const qreal target = Model::centredOffset(geometry.top(), geometry.height(), viewportHeight, m_content->height());
    m_scroll.animateTo(target, AnimationCurve(TimingCurve::easeOut(Model::scrollDuration)));
    applyScroll();
    m_ticker->start();
}

void VoiceWorkflowCandidateHUDViewWidget::applyScroll()
{
    verticalScrollBar()->setValue(int(std::lround(m_scroll.value())));
}

bool VoiceWorkflowCandidateHUDViewWidget::viewportEvent(QEvent* event)
{
    // The bar appearing or leaving narrows or widens the rows without resizing the list.
    if (event->type() == QEvent::Resize)
        fitRowsToWidth();
    return QScrollArea::viewportEvent(event);
}

void VoiceWorkflowCandidateHUDViewWidget::fitRowsToWidth()
{
    // The scroll area lays its content out by the rows' size hints, taken at one width: a row
    // that wraps is held to the height of its lines at the width it has now.
    const int width = viewport()->width();
    if (width <= 0)
        return;
    for (QWidget* row : std::as_const(m_rows)) {
        const int height = row->heightForWidth(width);
        if (row->minimumHeight() != height || row->maximumHeight() != height)
            row->setFixedHeight(height);
    }
}

void VoiceWorkflowCandidateHUDViewWidget::resizeEvent(QResizeEvent* event)
{
    // Rows that wrap can outgrow the list with fewer rows than it holds: the bar then shows
    // that the list goes on below. Told before the area lays out, so that the rows' heights are
    // taken at the width the bar leaves them.
    if (!m_model.showsScrollIndicators())
        setVerticalScrollBarPolicy(contentHeight() > listHeight() ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    QScrollArea::resizeEvent(event);
    fitRowsToWidth();
    applyScroll();
}

} // namespace venkal

#include "moc_voice_workflow_candidate_hud_view_widget.cpp"
