#include "app/design/hud/status_hud_view_widget.h"

#include "app/design/hud/hud_input_field_widget.h"
#include "app/design/hud/hud_keyboard_control.h"
#include "app/design/hud/hud_paint.h"
#include "app/design/hud/local_live_preview_section_widget.h"
#include "app/design/hud/processing_hud_bar_widget.h"
#include "app/design/hud/recording_visualizer_widget.h"
#include "app/design/venkal_color_tokens.h"
#include "app/shell/tarvo_palette.h"
#include "insertion/hud/hud_panel_surface.h"
#include "ui-kit/access/accessible_role.h"
#include "ui-kit/surfaces/continuous_rounded_rect.h"
#include "ui-kit/surfaces/colour_contrast.h"
#include "ui-kit/text/tracked_text.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <memory>

namespace venkal {

namespace {

using StatusViewModel = StatusHUDViewModel;
using StatusViewKind = StatusHUDController::Kind;

constexpr qreal kStatusCardPadding = 16;
constexpr qreal kStatusExpandedPadding = StatusHUDViewModel::expandedVerticalPadding;
constexpr qreal kStatusExpandedSpacing = StatusHUDViewModel::expandedStackSpacing;
constexpr qreal kStatusLeadingVisualSize = 20;
constexpr qreal kStatusToastPaddingX = 12;
constexpr qreal kStatusToastPaddingY = 8;

QColor statusAccent(StatusViewModel::AccentRole role)
{
    TarvoPalette& palette = TarvoPalette::shared();
    switch (role) {
    case StatusViewModel::AccentRole::hudLightAccent: return palette.hudLightAccent();
    case StatusViewModel::AccentRole::brand: return palette.current().brand;
    case StatusViewModel::AccentRole::success: return palette.success();
    case StatusViewModel::AccentRole::danger: return palette.current().danger;
    }
    return palette.current().brand;
}

QColor statusTitleColour(StatusViewModel::TitleRole role)
{
    TarvoPalette& palette = TarvoPalette::shared();
    switch (role) {
    case StatusViewModel::TitleRole::hudStatusTitle: return palette.hudStatusTitle();
    case StatusViewModel::TitleRole::hudRecordingTitle: return palette.hudRecordingTitle();
    case StatusViewModel::TitleRole::textPrimary: break;
    }
    return palette.current().textPrimary;
}

QFont statusExpandedTitleFont()
{
    return HUDPaint::figtree(HUDPaint::Face::semibold, 13);
}

QFont statusDetailFont()
{
    return HUDPaint::figtree(HUDPaint::Face::medium, 11);
}

QFont statusActionFont()
{
    return HUDPaint::figtree(HUDPaint::Face::bold, 11);
}

constexpr qreal kStatusActionSpacing = 8;
constexpr qreal kStatusActionTextInset = 6;

// The action buttons in an area `width` wide, from its top left: equal widths while every title
// fits its share; otherwise each as wide as its title, the room left shared out, and a row that
// cannot hold the next title continued on a new row below.
QList<QRectF> layOutActions(const QList<StatusHUDController::Action>& actions, qreal width)
{
    QList<QRectF> rects;
    const qsizetype count = actions.size();
    if (count == 0)
        return rects;
    const qreal height = StatusViewModel::actionHeight;
    const qreal share = (width - kStatusActionSpacing * (count - 1)) / count;
    QList<qreal> natural;
    bool allFit = true;
    for (const StatusHUDController::Action& action : actions) {
        TrackedTextStyle style;
        style.font = statusActionFont();
        const qreal needed = std::ceil(TrackedTextLayout(action.title, style).idealSize().width()) + 2 * kStatusActionTextInset;
        natural.append(std::min(needed, width));
        allFit = allFit && needed <= share;
    }
    if (allFit) {
        for (qsizetype i = 0; i < count; ++i)
            rects.append(QRectF(i * (share + kStatusActionSpacing), 0, share, height));
        return rects;
    }
    QList<QList<qsizetype>> rows(1);
    qreal used = 0;
    for (qsizetype i = 0; i < count; ++i) {
        const qreal needed = natural[i] + (rows.last().isEmpty() ? 0 : kStatusActionSpacing);
        if (!rows.last().isEmpty() && used + needed > width) {
            rows.append(QList<qsizetype>());
            used = 0;
        }
        used += natural[i] + (rows.last().isEmpty() ? 0 : kStatusActionSpacing);
        rows.last().append(i);
    }
    qreal y = 0;
    for (const QList<qsizetype>& row : rows) {
        qreal taken = kStatusActionSpacing * (row.size() - 1);
        for (const qsizetype i : row)
            taken += natural[i];
        const qreal extra = (width - taken) / row.size();
        qreal x = 0;
        for (const qsizetype i : row) {
            rects.append(QRectF(x, y, natural[i] + extra, height));
            x += natural[i] + extra + kStatusActionSpacing;
        }
        y += height + kStatusActionSpacing;
    }
    return rects;
}

// Paints above the children (the progress bar), so the cancel button is never covered.
class StatusHUDOverlayWidget final : public QWidget {
public:
    StatusHUDOverlayWidget(QWidget* parent, std::function<void(QPainter&)> paint)
        : QWidget(parent), m_paint(std::move(paint))
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The painting is in the parent's coordinates.
        painter.translate(-pos());
        m_paint(painter);
    }

private:
    std::function<void(QPainter&)> m_paint;
};

StatusHUDViewWidget::CandidateListFactory& candidateListFactory()
{
    static StatusHUDViewWidget::CandidateListFactory factory;
    return factory;
}

} // namespace

void StatusHUDViewWidget::setCandidateListFactory(CandidateListFactory factory)
{
    candidateListFactory() = std::move(factory);
}

StatusHUDViewWidget::StatusHUDViewWidget(
    StatusHUDViewModel model, StatusHUDRecordingLevel& level, StatusHUDLivePreview* livePreview, QWidget* parent)
    : QWidget(parent), m_model(std::move(model))
{
    setObjectName(QStringLiteral("StatusHUDView"));
    HUDPanelSurface::configureView(*this);
    resize(m_model.panelSize);
    if (m_model.body() == StatusViewModel::Body::expandedCard && !m_model.presentation.candidateRows.isEmpty()
        && candidateListFactory()) {
        m_candidateList = candidateListFactory()(
            m_model.presentation.candidateRows, m_model.presentation.selectedCandidateIndex, this);
    }
    if (m_model.body() == StatusViewModel::Body::expandedCard)
        m_model.expandedContentHeight = expandedStack().height();
    if (m_candidateList) {
        const QRectF content = expandedContentRect();
        const ExpandedStack stack = expandedStack();
        m_candidateList->setGeometry(
            QRectF(content.left(), stack.top(content.top(), &ExpandedStack::rows), content.width(), stack.rows).toRect());
        m_candidateList->show();
    }
    const StatusHUDController::Presentation& presentation = m_model.presentation;
    if (m_model.showsLivePreviewCard() && livePreview) {
        m_livePreview = new LocalLivePreviewSectionWidget(*livePreview, this);
        const QRectF content = m_model.contentRect();
        m_livePreview->setGeometry(QRectF(content.left(), content.top(), content.width(), m_model.livePreviewHeight - 1).toRect());
    }
    if (m_model.body() == StatusViewModel::Body::processingBar) {
        ProcessingHUDBarModel bar;
        bar.title = presentation.title;
        bar.symbol = m_model.symbolName();
        bar.progressOverride = presentation.progressOverride;
        bar.progressStartedAt = presentation.progressStartedAt;
        bar.reservesCancelSpace = static_cast<bool>(presentation.onCancel);
        m_progress = new ProcessingHUDBarWidget(bar, this);
        m_progress->setSurfaceIsShared(m_model.showsLivePreviewCard() || m_model.surfaceIsShared);
        m_progress->setGeometry(m_model.cardRect().toRect());
    } else if (m_model.leadingVisual() == StatusViewModel::LeadingVisual::levelBars) {
        m_levelBars = new RecordingVisualizerWidget(level, this);
        m_levelBars->setGeometry(leadingVisualRect().toRect());
    }
    if (presentation.textInput && m_model.body() == StatusViewModel::Body::expandedCard) {
        const StatusHUDController::TextInput& input = *presentation.textInput;
        HUDInputFieldConfiguration configuration;
        configuration.text = input.text;
        configuration.placeholder = input.placeholder;
        configuration.isWarning = input.isWarning;
        configuration.autoFocus = input.autoFocus;
        configuration.fontSize = 11;
        configuration.onTextChange = input.onTextChange;
        configuration.onSubmit = input.onSubmit;
        configuration.usesHorizontalSelectionNavigation = true;
        auto* field = new HUDInputFieldWidget(configuration, this);
        field->setObjectName(QStringLiteral("textInput"));
        m_textField = field;
    }
    if (presentation.onCancel && m_model.body() != StatusViewModel::Body::expandedCard) {
        auto* overlay = new StatusHUDOverlayWidget(this, [this](QPainter& painter) { paintCancel(painter); });
        overlay->setObjectName(QStringLiteral("cancel"));
        overlay->setGeometry(cancelButtonRect().toAlignedRect());
    }
    // Lay the text field out where paintExpanded draws its box.
    if (m_textField) {
        const QRectF box = expandedStack().fieldRect(expandedContentRect());
        m_textField->setGeometry(box.adjusted(9, 0, -9, 0).toRect());
    }
    // The painted actions, for the keyboard and screen readers, after the field in reading
    // order. A title's Escape mark is for the eye; the name read out goes without it.
    const QList<QRectF> actions = actionRects();
    for (int i = 0; i < actions.size(); ++i) {
        const StatusHUDController::Action& action = presentation.actions[i];
        QString name = action.title;
        if (name.endsWith(QStringLiteral(" ⎋")))
            name.chop(2);
        auto* control = new HUDKeyboardControl(name, 4, action.handler, this);
        control->setObjectName(QStringLiteral("action-%1").arg(i));
        control->setGeometry(actions[i].toAlignedRect());
    }
    // The toast is painted: an alert over it is what a screen reader hears of it ("The
    // microphone stopped...", "Recording stops in 5 s").
    if (presentation.toast) {
        auto* toast = new QWidget(this);
        toast->setObjectName(QStringLiteral("toast"));
        toast->setAttribute(Qt::WA_TransparentForMouseEvents);
        toast->setGeometry(toastRect().toAlignedRect());
        toast->setAccessibleName(presentation.toast->message);
        AccessibleRole::set(*toast, QAccessible::AlertMessage);
    }
}

qreal StatusHUDViewWidget::ExpandedStack::height() const
{
    qreal total = header;
    for (const qreal part : { detail, field, rows, actions })
        if (part > 0)
            total += kStatusExpandedSpacing + part;
    return total;
}

qreal StatusHUDViewWidget::ExpandedStack::top(qreal contentTop, qreal ExpandedStack::*part) const
{
    qreal y = contentTop + header + kStatusExpandedSpacing;
    for (qreal ExpandedStack::*before : { &ExpandedStack::detail, &ExpandedStack::field, &ExpandedStack::rows }) {
        if (before == part)
            break;
        if (this->*before > 0)
            y += this->*before + kStatusExpandedSpacing;
    }
    return y;
}

QRectF StatusHUDViewWidget::ExpandedStack::fieldRect(const QRectF& content) const
{
    return QRectF(content.left(), top(content.top(), &ExpandedStack::field), content.width(), field);
}

StatusHUDViewWidget::ExpandedStack StatusHUDViewWidget::measuredStack(
    const StatusHUDController::Presentation& presentation, qreal cardWidth, std::optional<qreal> listHeight, bool showsActions)
{
    const qreal width = cardWidth - 2 * kStatusCardPadding;
    ExpandedStack stack;
    const qreal titleWidth = width - kStatusLeadingVisualSize - 8;
    stack.header = std::max(kStatusLeadingVisualSize,
        std::ceil(HUDPaint::textHeight(presentation.title, statusExpandedTitleFont(), titleWidth, 2)));
    // The detail has every line it needs: the panel grows to it rather than cut a sentence.
    if (presentation.showsDetail && !presentation.detail.isEmpty())
        stack.detail = std::ceil(HUDPaint::textHeight(presentation.detail, statusDetailFont(), width));
    if (presentation.textInput)
        stack.field = StatusViewModel::textFieldHeight;
    if (listHeight)
        stack.rows = *listHeight;
    else if (!presentation.candidateRows.isEmpty())
        stack.rows = std::min<int>(presentation.candidateRows.size(), StatusViewModel::maximumVisibleCandidateRows)
            * StatusViewModel::candidateRowHeight;
    if (showsActions && !presentation.actions.isEmpty())
        stack.actions = layOutActions(presentation.actions, width).last().bottom();
    return stack;
}

qreal StatusHUDViewWidget::expandedCardHeight(const StatusHUDController::Presentation& presentation)
{
    std::optional<qreal> listHeight;
    if (!presentation.candidateRows.isEmpty() && candidateListFactory()) {
        const std::unique_ptr<QWidget> list(
            candidateListFactory()(presentation.candidateRows, presentation.selectedCandidateIndex, nullptr));
        if (list)
            listHeight = list->sizeHint().height();
    }
    return measuredStack(presentation, StatusViewModel::expandedCardWidth, listHeight, true).height()
        + 2 * kStatusExpandedPadding;
}

StatusHUDViewWidget::ExpandedStack StatusHUDViewWidget::expandedStack() const
{
    const StatusHUDController::Presentation& presentation = m_model.presentation;
    std::optional<qreal> listHeight;
    if (m_candidateList)
        listHeight = m_candidateList->sizeHint().height();
    ExpandedStack stack = measuredStack(
        presentation, m_model.cardWidth(), listHeight, m_model.body() == StatusViewModel::Body::expandedCard);
    if (m_candidateList && stack.rows > 0) {
        // The list scrolls: it takes no more than the room the card has left above the actions.
        const qreal others = stack.height() - stack.rows - kStatusExpandedSpacing;
        const qreal room = m_model.bodyRect().height() - 2 * kStatusExpandedPadding - others - kStatusExpandedSpacing;
        stack.rows = std::max<qreal>(0, std::min(stack.rows, std::floor(room)));
    }
    return stack;
}

QSizeF StatusHUDViewWidget::toastSize(const QString& message, int panelWidth)
{
    const QFont font = HUDPaint::figtree(HUDPaint::Face::semibold, 11);
    // At most 236 wide, and never wider than the panel, whose edges clip it.
    const qreal textWidth = std::min<qreal>(StatusViewModel::toastMaximumWidth, panelWidth) - 2 * kStatusToastPaddingX;
    TrackedTextStyle style;
    style.font = font;
    const qreal ideal = std::min<qreal>(TrackedTextLayout(message, style).idealSize().width(), textWidth);
    const qreal height = HUDPaint::textHeight(message, font, textWidth) + 2 * kStatusToastPaddingY;
    return QSizeF(ideal + 2 * kStatusToastPaddingX, height);
}

QRectF StatusHUDViewWidget::toastRect() const
{
    if (!m_model.presentation.toast)
        return {};
    const QSizeF toast = toastSize(m_model.presentation.toast->message, width());
    const QRectF content = m_model.contentRect();
    return QRectF((width() - toast.width()) / 2, content.top() - StatusViewModel::stackSpacing - toast.height(),
        toast.width(), toast.height());
}

QPainterPath StatusHUDViewWidget::paintedShape() const
{
    QPainterPath shape;
    if (m_model.presentation.toast)
        shape.addPath(continuousRoundedRect(toastRect(), StatusViewModel::controlCornerRadius));
    if (m_model.showsLivePreviewCard())
        shape.addPath(continuousRoundedRect(m_model.contentRect(), StatusViewModel::cardCornerRadius));
    else
        shape.addPath(continuousRoundedRect(m_model.cardRect(), StatusViewModel::cardCornerRadius));
    return shape;
}

QRectF StatusHUDViewWidget::leadingVisualRect() const
{
    const QRectF card = m_model.cardRect();
    if (m_model.body() == StatusViewModel::Body::expandedCard) {
        // Centred on the header row, which grows with a two-line title.
        const QRectF content = expandedContentRect();
        const qreal header = expandedStack().header;
        return QRectF(content.left(), content.top() + (header - kStatusLeadingVisualSize) / 2, kStatusLeadingVisualSize,
            kStatusLeadingVisualSize);
    }
    return QRectF(card.left() + kStatusCardPadding, card.center().y() - 10, 20, 20);
}

QRectF StatusHUDViewWidget::expandedContentRect() const
{
    return m_model.cardRect().adjusted(kStatusCardPadding, kStatusExpandedPadding, -kStatusCardPadding, -kStatusExpandedPadding);
}

QRectF StatusHUDViewWidget::cancelButtonRect() const
{
    if (!m_model.presentation.onCancel || m_model.body() == StatusViewModel::Body::expandedCard)
        return {};
    const QRectF card = m_model.cardRect();
    return QRectF(card.right() - (m_model.body() == StatusViewModel::Body::processingBar ? 10 : kStatusCardPadding) - 20,
        card.center().y() - 10, 20, 20);
}

QList<QRectF> StatusHUDViewWidget::actionRects() const
{
    QList<QRectF> rects;
    const auto& actions = m_model.presentation.actions;
    if (actions.isEmpty() || m_model.body() != StatusViewModel::Body::expandedCard)
        return rects;
    const QRectF content = expandedContentRect();
    const qreal top = content.bottom() - expandedStack().actions;
    for (const QRectF& rect : layOutActions(actions, content.width()))
        rects.append(rect.translated(content.left(), top));
    return rects;
}

QList<StatusHUDViewWidget::PaintedText> StatusHUDViewWidget::expandedTexts() const
{
    QList<PaintedText> texts;
    if (m_model.body() != StatusViewModel::Body::expandedCard)
        return texts;
    const StatusHUDController::Presentation& presentation = m_model.presentation;
    const QRectF content = expandedContentRect();
    const ExpandedStack stack = expandedStack();
    const qreal titleLeft = content.left() + kStatusLeadingVisualSize + 8;
    texts.append({ presentation.title, statusExpandedTitleFont(),
        QRectF(titleLeft, content.top(), content.right() - titleLeft, stack.header), 2, 0.86 });
    if (stack.detail > 0) {
        texts.append({ presentation.detail, statusDetailFont(),
            QRectF(content.left(), stack.top(content.top(), &ExpandedStack::detail), content.width(), stack.detail), 0, 1.0,
            Qt::AlignLeft | Qt::AlignTop });
    }
    const QList<QRectF> rects = actionRects();
    for (int i = 0; i < rects.size(); ++i) {
        texts.append({ presentation.actions[i].title, statusActionFont(),
            rects[i].adjusted(kStatusActionTextInset, 0, -kStatusActionTextInset, 0), 1, 0.82, Qt::AlignCenter });
    }
    return texts;
}

void StatusHUDViewWidget::mousePressEvent(QMouseEvent* event)
{
    const QPointF point = event->position();
    const StatusHUDController::Presentation& presentation = m_model.presentation;
    if (presentation.onCancel && cancelButtonRect().contains(point)) {
        const std::function<void()> cancel = presentation.onCancel;
        cancel();
        return;
    }
    const QList<QRectF> rects = actionRects();
    for (int i = 0; i < rects.size(); ++i) {
        if (rects[i].contains(point) && presentation.actions[i].handler) {
            const std::function<void()> handler = presentation.actions[i].handler;
            handler();
            return;
        }
    }
    QWidget::mousePressEvent(event);
}

void StatusHUDViewWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    TarvoPalette& palette = TarvoPalette::shared();
    const QColor border = VenkalColorTokens::current().borderDefault;
    if (m_model.presentation.toast) {
        const QRectF toast = toastRect();
        paintRoundedSurface(painter, toast, 4, palette.hudToastBackground(), palette.outline());
        HUDPaint::text(painter, toast.adjusted(kStatusToastPaddingX, kStatusToastPaddingY, -kStatusToastPaddingX, -kStatusToastPaddingY),
            m_model.presentation.toast->message, HUDPaint::figtree(HUDPaint::Face::semibold, 11),
            palette.current().textPrimary, 0, 1.0, Qt::AlignHCenter | Qt::AlignVCenter);
    }
    const bool shared = m_model.showsLivePreviewCard() || m_model.surfaceIsShared;
    if (m_model.showsLivePreviewCard()) {
        const QRectF content = m_model.contentRect();
        HUDPaint::surfaceCard(painter, content, 8, border);
        painter.fillRect(QRectF(content.left(), content.top() + m_model.livePreviewHeight - 1, content.width(), 1), border);
    }
    const QRectF card = m_model.cardRect();
    if (m_model.body() != StatusViewModel::Body::processingBar) {
        if (!shared)
            HUDPaint::surfaceCard(painter, card, 8, border);
        if (m_model.body() == StatusViewModel::Body::expandedCard)
            paintExpanded(painter, card);
        else
            paintCompact(painter, card);
    }
}

void StatusHUDViewWidget::paintCompact(QPainter& painter, const QRectF& card)
{
    const StatusHUDController::Presentation& presentation = m_model.presentation;
    const QRectF leading = leadingVisualRect();
    if (m_model.leadingVisual() == StatusViewModel::LeadingVisual::glyph) {
        const bool lightStyle = m_model.glyphUsesLightStatusStyle();
        TarvoPalette& palette = TarvoPalette::shared();
        const QColor fill = lightStyle ? palette.hudStatusIconBackground() : statusAccent(m_model.accentRole(HUDPaint::isLightPalette()));
        paintRoundedSurface(painter, leading, 4, fill, QColor());
        HUDPaint::symbol(painter, leading, m_model.symbolName(), 14, QFont::Bold,
            lightStyle ? palette.hudStatusIconForeground() : palette.current().textOnAccent);
    } else if (m_model.leadingVisual() == StatusViewModel::LeadingVisual::applicationIcon) {
        paintRoundedSurface(painter, leading, 4, TarvoPalette::shared().current().neutralStrongFill, QColor());
        HUDPaint::text(painter, leading, presentation.appIconFallbackText, HUDPaint::figtree(HUDPaint::Face::semibold, 12),
            TarvoPalette::shared().current().textPrimary, 1, 0.5, Qt::AlignCenter);
    }
    const qreal right = card.right() - kStatusCardPadding - (presentation.onCancel ? 36 : 0);
    const QRectF title(leading.right() + 8, card.top(), right - leading.right() - 8, card.height());
    HUDPaint::text(painter, title, presentation.title, HUDPaint::figtree(HUDPaint::Face::medium, 12),
        statusTitleColour(m_model.titleRole()), 1, 0.9);
}

void StatusHUDViewWidget::paintExpanded(QPainter& painter, const QRectF& card)
{
    Q_UNUSED(card);
    TarvoPalette& palette = TarvoPalette::shared();
    const TarvoPaletteValues& values = palette.current();
    const StatusHUDController::Presentation& presentation = m_model.presentation;
    const QRectF content = expandedContentRect();
    const ExpandedStack stack = expandedStack();
    const QRectF leading = leadingVisualRect();
    if (m_model.leadingVisual() == StatusViewModel::LeadingVisual::glyph) {
        paintRoundedSurface(painter, leading, 4, statusAccent(m_model.accentRole(HUDPaint::isLightPalette())), QColor());
        HUDPaint::symbol(painter, leading, m_model.symbolName(), 14, QFont::Bold, values.textOnAccent);
    }
    const QList<PaintedText> texts = expandedTexts();
    const auto paintText = [&](const PaintedText& text, const QColor& colour) {
        HUDPaint::text(painter, text.rect, text.text, text.font, colour, text.maxLines, text.minimumScale, text.alignment);
    };
    paintText(texts[0], statusTitleColour(m_model.titleRole()));
    if (stack.detail > 0)
        paintText(texts[1], values.textSecondary);
    if (presentation.textInput) {
        const bool isError = presentation.kind == StatusViewKind::error;
        const QRectF box = stack.fieldRect(content);
        const QColor fill = isError ? (HUDPaint::isLightPalette() ? QColor(255, 253, 252) : QColor(27, 23, 26))
                                    : HUDPaint::withOpacity(values.neutralFill, 0.72);
        const QColor stroke = isError || presentation.textInput->isWarning ? values.danger : palette.outline();
        paintRoundedSurface(painter, box, 4, fill, stroke);
    }
    const qreal y = stack.top(content.top(), &ExpandedStack::rows);
    if (!presentation.candidateRows.isEmpty() && !m_candidateList) {
        const int visible = std::min<int>(presentation.candidateRows.size(), StatusViewModel::maximumVisibleCandidateRows);
        const int selected = presentation.selectedCandidateIndex;
        const int first = std::clamp(selected - visible + 1, 0, int(presentation.candidateRows.size()) - visible);
        for (int i = 0; i < visible; ++i) {
            const StatusHUDController::CandidateRow& row = presentation.candidateRows[first + i];
            const QRectF rowRect(content.left(), y + i * StatusViewModel::candidateRowHeight, content.width(), StatusViewModel::candidateRowHeight - 4);
            if (first + i == selected)
                paintRoundedSurface(painter, rowRect, 4, HUDPaint::withOpacity(values.neutralFill, 0.86), palette.outline());
            HUDPaint::text(painter, rowRect.adjusted(10, 6, -10, -rowRect.height() / 2), row.title,
                HUDPaint::figtree(HUDPaint::Face::semibold, 12), values.textPrimary);
            HUDPaint::text(painter, rowRect.adjusted(10, rowRect.height() / 2, -10, -6),
                row.subtitle.isEmpty() ? row.preview : row.subtitle, HUDPaint::figtree(HUDPaint::Face::regular, 11),
                values.textSecondary);
        }
    }
    const QList<QRectF> rects = actionRects();
    for (int i = 0; i < rects.size(); ++i) {
        const StatusHUDController::Action& action = presentation.actions[i];
        const bool primary = action.role == StatusHUDController::Action::Role::primary;
        QColor foreground = values.textOnAccent;
        // The brand under the words on it, deepened where they read too faintly (the creative
        // appearance's white on its blue) towards black just until they meet the floor.
        QColor background = colour_contrast::legibleOn(values.brand, foreground, colour_contrast::textFloor);
        if (!primary) {
            foreground = values.textPrimary;
            background = presentation.kind == StatusViewKind::error
                ? (HUDPaint::isLightPalette() ? QColor(255, 255, 255) : QColor(34, 36, 42))
                : HUDPaint::withOpacity(values.neutralFill, 0.86);
        }
        painter.fillPath(continuousRoundedRect(rects[i], 4), background);
        paintText(texts[texts.size() - rects.size() + i], foreground);
    }
}

void StatusHUDViewWidget::paintCancel(QPainter& painter)
{
    const QRectF button = cancelButtonRect();
    if (button.isNull())
        return;
    TarvoPalette& palette = TarvoPalette::shared();
    if (m_model.cancelStyle() == StatusViewModel::CancelStyle::statusChrome) {
        paintRoundedSurface(painter, button, 4, palette.current().neutralStrongFill,
            palette.usesDarkHUDSurface() ? palette.outline() : QColor(Qt::transparent));
        HUDPaint::symbol(painter, button, QStringLiteral("xmark"), 9.5, QFont::Bold, palette.hudStatusCloseForeground());
    } else {
        paintRoundedSurface(painter, button, 4, palette.hudIconButtonBackground(), palette.hudIconButtonOutline());
        HUDPaint::symbol(painter, button, QStringLiteral("xmark"), 9.5, QFont::Bold, palette.current().textPrimary);
    }
}

} // namespace venkal

#include "moc_status_hud_view_widget.cpp"
