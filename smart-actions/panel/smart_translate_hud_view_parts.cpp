// The action strip, the parameter area and the result body of the Smart Actions view.
#include "smart-actions/panel/smart_translate_hud_view_widget.h"

#include "app/design/hud/hud_paint.h"
#include "app/design/controls/surfaces/venkal_control_look.h"
#include "app/design/venkal_color_token_set.h"
#include "app/design/venkal_color_tokens.h"
#include "app/design/venkal_symbol_catalog.h"
#include "app/localization/vocabulary_titles.h"
#include "app/shell/tarvo_palette.h"
#include "catalog/official_parameter_labels.h"
#include "catalog/views/official_action_result_widget.h"
#include "catalog/views/official_parameter_picker_widget.h"
#include "smart-actions/panel/hud_view_pieces.h"
#include "smart-actions/panel/presentation_callback.h"
#include "ui-kit/surfaces/colour_contrast.h"
#include "smart-actions/panel/smart_translate_hud_controls.h"
#include "smart-actions/writing-check/writing_check_suggestions_view_widget.h"
#include "ui-kit/access/accessible_role.h"
#include "ui-kit/access/parts_in_view.h"
#include "ui-kit/surfaces/continuous_rounded_rect.h"
#include "ui-kit/layout/overlay_scroll_bar.h"
#include "ui-kit/text/plain_text.h"
#include "ui-kit/text/tracked_text.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEnterEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>

namespace venkal {

using HUDViewPieces::RoundedBox;
using HUDViewPieces::scrollArea;
using HUDViewPieces::textLabel;

namespace {

// The strip's step for its chevrons and the wheel: most of what it shows, so a chip cut at the
// edge comes whole into view.
int stripPage(const QScrollArea& strip)
{
    return std::max(1, strip.viewport()->width() * 3 / 4);
}

// What says that more chips lie past an edge of the action strip: a small pill with a chevron
// pointing there, laid over the strip's end while its content reaches past it, gone once the strip
// is scrolled to that end. A click on it scrolls the strip that way, and reaches no chip under it.
class StripEdgeHint final : public QWidget {
public:
    static constexpr int side = 24;

    StripEdgeHint(QScrollArea* strip, bool after, QColor fill, QColor stroke, QColor chevron)
        : QWidget(strip)
        , m_strip(strip)
        , m_after(after)
        , m_fill(std::move(fill))
        , m_stroke(std::move(stroke))
        , m_chevron(std::move(chevron))
    {
        setObjectName(after ? QStringLiteral("smart-actions-strip-more-after") : QStringLiteral("smart-actions-strip-more-before"));
        // The keyboard walks the chips with the arrows: the chevron is the pointer's way only.
        setFocusPolicy(Qt::NoFocus);
        setCursor(Qt::PointingHandCursor);
        QScrollBar* bar = strip->horizontalScrollBar();
        connect(bar, &QScrollBar::valueChanged, this, [this] { follow(); });
        connect(bar, &QScrollBar::rangeChanged, this, [this] { follow(); });
        strip->installEventFilter(this);
        follow();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_strip && (event->type() == QEvent::Resize || event->type() == QEvent::Show || event->type() == QEvent::LayoutRequest))
            follow();
        return QWidget::eventFilter(watched, event);
    }

    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() != Qt::LeftButton) {
            QWidget::mousePressEvent(event);
            return;
        }
        QScrollBar* bar = m_strip->horizontalScrollBar();
        bar->setValue(bar->value() + (m_after ? 1 : -1) * stripPage(*m_strip));
        event->accept();
    }
    void mouseReleaseEvent(QMouseEvent* event) override { event->accept(); }

    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF pill(QRectF(rect()).center() - QPointF(side / 2.0, side / 2.0), QSizeF(side, side));
        painter.setPen(QPen(m_stroke, 1));
        painter.setBrush(m_fill);
        painter.drawEllipse(pill.adjusted(0.5, 0.5, -0.5, -0.5));
        QPainterPath chevron;
        const QPointF centre = pill.center();
        const qreal towards = m_after ? 1.0 : -1.0;
        chevron.moveTo(centre + QPointF(-2 * towards, -4));
        chevron.lineTo(centre + QPointF(2 * towards, 0));
        chevron.lineTo(centre + QPointF(-2 * towards, 4));
        painter.setPen(QPen(m_chevron, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(chevron);
    }

private:
    void follow()
    {
        const QScrollBar* bar = m_strip->horizontalScrollBar();
        const bool more = m_after ? bar->value() < bar->maximum() : bar->value() > bar->minimum();
        const QRect room = m_strip->viewport()->geometry();
        setGeometry(m_after ? room.right() + 1 - (side + 4) : room.left(), room.top(), side + 4, room.height());
        raise();
        setVisible(more);
    }

    QScrollArea* m_strip;
    const bool m_after;
    const QColor m_fill;
    const QColor m_stroke;
    const QColor m_chevron;
};

// The pointer in the action strip: the wheel scrolls it sideways, as a horizontal wheel does, and
// a press on a chip the strip cuts brings it whole into view instead of running it.
class StripPointer final : public QObject {
public:
    explicit StripPointer(QScrollArea* strip)
        : QObject(strip)
        , m_strip(strip)
    {
        strip->viewport()->installEventFilter(this);
    }
    void watchChip(QWidget* chip) { chip->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Only the pointer's own events: the rest come also while the strip is being taken down.
        const QEvent::Type type = event->type();
        if (type != QEvent::Wheel && type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick
            && type != QEvent::MouseButtonRelease)
            return false;
        if (event->type() == QEvent::Wheel && watched == m_strip->viewport()) {
            auto* wheel = static_cast<QWheelEvent*>(event);
            const QPoint pixels = wheel->pixelDelta();
            const QPoint angle = wheel->angleDelta();
            // A horizontal wheel is the scroll area's own.
            if (angle.x() != 0 || pixels.x() != 0)
                return false;
            QScrollBar* bar = m_strip->horizontalScrollBar();
            const int step = !pixels.isNull() ? pixels.y() : angle.y() * bar->singleStep() * QApplication::wheelScrollLines() / 120;
            bar->setValue(bar->value() - step);
            return true;
        }
        auto* chip = qobject_cast<QWidget*>(watched);
        if (!chip || watched == m_strip->viewport())
            return false;
        if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) {
            if (static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton)
                return false;
            const QRect shown(chip->mapTo(m_strip->viewport(), QPoint()), chip->size());
            if (m_strip->viewport()->rect().contains(shown))
                return false;
            // The whole chip (its frame, with its disclosure) into view.
            QWidget* frame = chip->parentWidget() && chip->parentWidget() != m_strip->widget() ? chip->parentWidget() : chip;
            m_strip->ensureWidgetVisible(frame, 8, 0);
            m_swallowed = chip;
            return true;
        }
        if (event->type() == QEvent::MouseButtonRelease && m_swallowed == chip) {
            m_swallowed = nullptr;
            return true;
        }
        return false;
    }

private:
    QScrollArea* m_strip;
    QPointer<QWidget> m_swallowed;
};

// The result header: 30 high, with a close tile that may be taller (44 in the light palette)
// and stands centred on the row, over the spacing around it, as a sibling that is not clipped.
class ResultHeaderRow final : public QWidget {
public:
    using QWidget::QWidget;
    QPointer<QWidget> overlay;
    int overlayWidth = 0;

protected:
    void resizeEvent(QResizeEvent*) override { place(); }
    void moveEvent(QMoveEvent*) override { place(); }
    void showEvent(QShowEvent*) override { place(); }

private:
    void place()
    {
        if (!overlay || !parentWidget())
            return;
        const QPoint topRight = mapTo(overlay->parentWidget(), QPoint(width(), 0));
        overlay->move(topRight.x() - overlay->width(), topRight.y() + (height() - overlay->height()) / 2);
        overlay->raise();
    }
};

// The popover of the languages that are not inline: a list 220 wide and up to 300 high
// under an arrow whose tip stands on the middle of the control's bottom edge (kept over the
// popover when the screen's edge moves the list aside). Escape or a click outside closes it.
class LanguagePickerPopup final : public QWidget {
public:
    static constexpr int arrowHeight = 8;
    static constexpr int arrowHalfWidth = 8;

    // `layers` are painted bottom first.
    LanguagePickerPopup(QWidget* parent, std::vector<QColor> layers, QColor stroke)
        : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint)
        , m_layers(std::move(layers))
        , m_stroke(std::move(stroke))
    {
        setObjectName(QStringLiteral("content-action-language-picker"));
        setAttribute(Qt::WA_TranslucentBackground);
    }
    std::function<void()> onDismiss;

    // Places the popover under `anchor`, the list `listHeight` high.
    void place(QWidget* anchor, int listHeight)
    {
        setFixedSize(220, listHeight + arrowHeight);
        const QPoint tip = anchor->mapToGlobal(QPoint(anchor->width() / 2, anchor->height()));
        int x = tip.x() - width() / 2;
        if (const QScreen* screen = anchor->screen()) {
            const QRect room = screen->availableGeometry();
            x = std::clamp(x, room.left(), std::max(room.left(), room.right() + 1 - width()));
        }
        m_arrowX = std::clamp(tip.x() - x, 4 + arrowHalfWidth, width() - 4 - arrowHalfWidth);
        move(x, tip.y());
        setProperty("arrowTip", QPoint(x + m_arrowX, tip.y()));
        setMask(QRegion(shape().toFillPolygon().toPolygon()));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        for (const QColor& layer : m_layers)
            painter.fillPath(shape(), layer);
        painter.setPen(QPen(m_stroke, 1));
        painter.drawPath(shape());
    }
    void hideEvent(QHideEvent*) override
    {
        if (onDismiss)
            onDismiss();
    }

private:
    QPainterPath shape() const
    {
        QPainterPath body = continuousRoundedRect(QRectF(0.5, arrowHeight + 0.5, width() - 1, height() - arrowHeight - 1), 8);
        QPainterPath arrow;
        arrow.moveTo(m_arrowX - arrowHalfWidth, arrowHeight + 1);
        arrow.lineTo(m_arrowX, 0.5);
        arrow.lineTo(m_arrowX + arrowHalfWidth, arrowHeight + 1);
        arrow.closeSubpath();
        return body.united(arrow);
    }

    std::vector<QColor> m_layers;
    QColor m_stroke;
    int m_arrowX = 110;
};

} // namespace

void SmartTranslateHUDViewWidget::setHoveredAction(const std::optional<QString>& id, bool entering)
{
    if (entering)
        m_state.hoveredActionID = id;
    else if (m_state.hoveredActionID == id)
        // A late leave of the previous chip never clears the chip just entered.
        m_state.hoveredActionID.reset();
    if (!m_content)
        return;
    for (HUDActionChipFrame* frame : m_content->findChildren<HUDActionChipFrame*>(QStringLiteral("smart-actions-chip-frame")))
        frame->setHovered(
            m_state.hoveredActionID && frame->property("actionID").toString() == *m_state.hoveredActionID);
}

QWidget* SmartTranslateHUDViewWidget::buildActionStrip(QWidget* parent)
{
    const SmartTranslateHUDViewModel look = model();
    const bool blocked = look.isActionBlocked();
    auto row = new QWidget;
    row->setObjectName(QStringLiteral("smart-actions-strip-row"));
    auto layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    QWidget* selectedChip = nullptr;
    const auto chrome = [&look](bool isSelected) {
        HUDActionChipFrame::Look chip;
        chip.fill = look.actionFill(false, false);
        chip.hoveredFill = look.actionFill(false, true);
        chip.selectedFill = look.actionFill(true, false);
        chip.stroke = look.actionStroke(false, false);
        chip.selectedStroke = look.actionStroke(true, false);
        chip.hasShadow = look.appearance() == TarvoAppearanceMode::creative && isSelected;
        chip.shadow = HUDPaint::withOpacity(look.palette().brand, 0.16);
        return chip;
    };

    for (const ContentActionPresentationItem& item : m_presentation.actionOptions) {
        const QString id = item.definition.id;
        const bool isSelected = id == m_presentation.selectedActionID;
        const bool hasArrow = m_presentation.exposesExpansion(item);
        auto frame = new HUDActionChipFrame(row, chrome(isSelected), isSelected, m_state.hoveredActionID == id,
            [this, id](bool entering) { setHoveredAction(id, entering); });
        frame->setObjectName(QStringLiteral("smart-actions-chip-frame"));
        frame->setProperty("actionID", id);
        auto chipLayout = new QHBoxLayout(frame);
        chipLayout->setContentsMargins(0, 0, 0, 0);
        chipLayout->setSpacing(0);

        HUDChipButton::Look run;
        run.title = item.title;
        run.font = HUDPaint::figtree(HUDPaint::Face::medium, 12);
        run.textColour = isSelected ? look.selectedActionForeground() : look.hudPrimaryText();
        run.fill = Qt::transparent;
        run.stroke = Qt::transparent;
        run.height = 32;
        // The design's width, widened where a language's title is longer.
        run.minimumWidth = hasArrow ? 116 : 144;
        run.horizontalPadding = 10;
        if (!item.definition.systemImageName.isEmpty())
            run.leadingSymbol = item.definition.systemImageName;
        auto button = new HUDChipButton(run, frame);
        button->setObjectName(QStringLiteral("official.action.") + id + QStringLiteral(".run"));
        button->setAccessibleName(item.wholeTitle.isEmpty() ? item.title : item.wholeTitle);
        setPlainDescription(*button, item.definition.helpText);
        setPlainToolTip(*button, item.definition.helpText);
        button->setEnabled(!blocked && !m_presentation.invalidOfficialParameterActionIDs.contains(id));
        connect(button, &QAbstractButton::clicked, this, [this, item] {
            runPresentationCallback(m_presentation.onActionExecute, item);
        });
        chipLayout->addWidget(button);

        if (hasArrow) {
            const bool isOpen = m_presentation.expandedActionID == id;
            const auto arrowColour = [&look, isSelected](bool open) {
                return open ? look.palette().brand
                            : (isSelected ? look.selectedActionForeground()
                                          : HUDPaint::withOpacity(look.hudPrimaryText(), 0.7));
            };
            HUDTileButton::Look arrow;
            arrow.size = QSize(28, 32);
            arrow.stroke = Qt::transparent;
            arrow.symbol = "pencil"_symbol;
            arrow.symbolSize = 12;
            arrow.glyphColour = arrowColour(isOpen);
            auto disclosure = new HUDTileButton(arrow, frame);
            const bool wasOpen = m_shownExpandedActionID == id;
            if (hadDraft() && wasOpen != isOpen && !reducesMotion())
                disclosure->animateGlyphColourFrom(arrowColour(wasOpen));
            disclosure->setObjectName(QStringLiteral("official.action.") + id + QStringLiteral(".options"));
            disclosure->setAccessibleName(look.expansionLabel(item, isOpen));
            setPlainDescription(*disclosure, look.expansionHint(item));
            disclosure->setCheckable(true);
            disclosure->setChecked(isOpen);
            disclosure->setEnabled(!blocked);
            connect(disclosure, &QAbstractButton::clicked, this, [this, item] {
                runPresentationCallback(m_presentation.onToggleActionExpansion, item);
            });
            chipLayout->addWidget(disclosure);
        }
        frame->setFixedWidth(button->width() + (hasArrow ? 28 : 0));
        if (blocked) {
            auto dimmed = new QGraphicsOpacityEffect(frame);
            dimmed->setOpacity(0.58);
            frame->setGraphicsEffect(dimmed);
        }
        layout->addWidget(frame);
        if (isSelected)
            selectedChip = frame;
    }

    if (!m_presentation.moreActionOptions.empty()) {
        const QString hoverID = QString::fromLatin1(SmartTranslateHUDViewModel::moreActionsHoverID);
        const bool isSelected = look.isMoreTriggerSelected();
        auto frame = new HUDActionChipFrame(row, chrome(isSelected), isSelected, m_state.hoveredActionID == hoverID,
            [this, hoverID](bool entering) { setHoveredAction(hoverID, entering); });
        frame->setObjectName(QStringLiteral("smart-actions-chip-frame"));
        frame->setProperty("actionID", hoverID);
        frame->setFixedSize(32, 32);
        auto frameLayout = new QHBoxLayout(frame);
        frameLayout->setContentsMargins(0, 0, 0, 0);
        HUDTileButton::Look glyph;
        glyph.size = QSize(32, 32);
        glyph.stroke = Qt::transparent;
        glyph.symbol = "ellipsis"_symbol;
        glyph.glyphColour = isSelected ? look.selectedActionForeground() : look.hudPrimaryText();
        auto trigger = new HUDTileButton(glyph, frame);
        trigger->setObjectName(QStringLiteral("smart-actions-more-actions"));
        trigger->setAccessibleName(look.moreActionsLabel());
        AccessibleRole::opensMenu(*trigger);
        trigger->setEnabled(!blocked);
        connect(trigger, &QAbstractButton::clicked, this, [this, trigger] {
            auto menu = new QMenu(trigger);
            menu->setAttribute(Qt::WA_DeleteOnClose);
            menu->setObjectName(QStringLiteral("smart-actions-more-actions-menu"));
            for (const ContentActionPresentationItem& item : m_presentation.moreActionOptions) {
                QAction* action = menu->addAction(plainMenuText(item.title));
                action->setObjectName(QStringLiteral("official.action.") + item.definition.id + QStringLiteral(".run"));
                action->setEnabled(!m_presentation.invalidOfficialParameterActionIDs.contains(item.definition.id));
                connect(action, &QAction::triggered, this, [this, item] {
                    runPresentationCallback(m_presentation.onActionExecute, item);
                });
            }
            AccessibleRole::anchorMenu(*trigger, *menu);
            menu->popup(trigger->mapToGlobal(QPoint(0, trigger->height())));
        });
        frameLayout->addWidget(trigger);
        layout->addWidget(frame);
    }
    layout->addStretch();

    QScrollArea* strip = scrollArea(parent, row, Qt::Horizontal);
    strip->setObjectName(QStringLiteral("smart-actions-strip"));
    strip->setFixedHeight(32);
    strip->setWidgetResizable(false);
    row->adjustSize();
    // The chips past the strip's edges are said to be there, not found only with the arrow keys.
    for (const bool after : { false, true })
        new StripEdgeHint(strip, after, TarvoPalette::shared().hudStatusBackground(), look.tokens().borderDefault, look.hudSecondaryText());
    auto* pointer = new StripPointer(strip);
    for (QAbstractButton* chip : row->findChildren<QAbstractButton*>())
        pointer->watchChip(chip);
    // A chip scrolled wholly past the strip's edge reads as hidden to a screen reader, its
    // options' disclosure with it, until it scrolls in again.
    new PartsInView(*row, [row] {
        return row->findChildren<QWidget*>(QStringLiteral("smart-actions-chip-frame"), Qt::FindDirectChildrenOnly);
    });
    // The selected chip is centred once the strip is laid out; user scrolling is left alone. A
    // change of the selection scrolls with an ease-out of 0.18 s; the first layout of a newly
    // mounted strip, and every change with reduce motion on, jumps.
    const bool animates = m_state.isActionStripMounted && m_shownSelectedActionID
        && *m_shownSelectedActionID != m_presentation.selectedActionID && !reducesMotion();
    const bool mounted = m_state.isActionStripMounted;
    m_state.isActionStripMounted = true;
    if (selectedChip && model().stripScrollTarget(m_state)) {
        QPointer<QScrollArea> guard(strip);
        QPointer<QWidget> chip(selectedChip);
        const int previous = mounted ? m_shownStripOffset : 0;
        strip->horizontalScrollBar()->setValue(previous);
        QTimer::singleShot(0, strip, [this, guard, chip, animates] {
            if (!guard || !chip)
                return;
            QScrollBar* bar = guard->horizontalScrollBar();
            const int centred = std::clamp(
                chip->geometry().center().x() - guard->viewport()->width() / 2, bar->minimum(), bar->maximum());
            m_shownStripOffset = centred;
            if (!animates) {
                bar->setValue(centred);
                return;
            }
            const HUDMotion::Tween scroll = HUDMotion::Tween::now(bar->value(), centred, HUDMotion::stripScroll());
            QPointer<QScrollBar> target(bar);
            auto ticker = new HUDMotionTicker(guard, [target, scroll] {
                if (!target)
                    return false;
                target->setValue(int(std::lround(scroll.value())));
                return scroll.isRunning();
            });
            ticker->start();
        });
    }
    return strip;
}

QWidget* SmartTranslateHUDViewWidget::buildExpansionPanel(QWidget* parent)
{
    const SmartTranslateHUDViewModel look = model();
    const ContentActionPresentationItem& item = *look.expansionItem();
    auto panel = new RoundedBox(parent, look.tokens().fillSubtle, look.tokens().borderDefault);
    panel->setObjectName(QStringLiteral("smart-actions-expansion"));
    panel->setEnabled(look.isExpansionEnabled());
    auto column = new QVBoxLayout(panel);
    column->setContentsMargins(12, 14, 12, 12);
    column->setSpacing(8);

    TrackedTextLabel* title = textLabel(
        panel, look.expansionTitle(item), HUDPaint::figtree(HUDPaint::Face::semibold, 12), look.hudPrimaryText());
    title->setObjectName(QStringLiteral("smart-actions-expansion-title"));
    setPlainToolTip(*title, look.expansionTitle(item));
    title->setFixedHeight(16);
    column->addWidget(title);

    const auto official = m_presentation.officialParametersByActionID.constFind(item.definition.id);
    if (official != m_presentation.officialParametersByActionID.cend() && !official->empty()) {
        const QString id = item.definition.id;
        OfficialParameterPickerModel::Inputs inputs;
        inputs.parameters = QList<OfficialCatalogParameter>(official->begin(), official->end());
        inputs.selection = OfficialParameterSelectionMap(m_presentation.expandedOfficialParameters);
        inputs.language = m_presentation.interfaceLanguage;
        inputs.isEnabled = look.isExpansionEnabled();
        auto picker = new OfficialParameterPickerWidget(std::move(inputs), panel);
        picker->setCaptionColour(look.hudSecondaryText());
        picker->onChange = [this, id](const OfficialParameterSelectionMap& values) {
            runPresentationCallback(m_presentation.onOfficialParameterChange, id, values.toStdMap());
        };
        column->addWidget(picker);
    } else {
        const std::vector<ContentActionParameterKind> kinds = parameterKinds(item.definition.kind);
        const bool stacked = m_presentation.stacksParameterGroups();
        QBoxLayout* groups = stacked ? static_cast<QBoxLayout*>(new QVBoxLayout) : new QHBoxLayout;
        groups->setSpacing(stacked ? 12 : 20);
        for (const ContentActionParameterKind kind : kinds)
            groups->addWidget(buildParameterGroup(panel, item, kind, stacked), 0, Qt::AlignTop | Qt::AlignLeft);
        if (!stacked)
            groups->addStretch();
        column->addLayout(groups);
    }

    auto footer = new QWidget(panel);
    footer->setFixedHeight(16);
    auto footerLayout = new QHBoxLayout(footer);
    footerLayout->setContentsMargins(0, 0, 0, 0);
    footerLayout->setSpacing(4);
    HUDTileButton::Look check;
    check.size = QSize(12, 16);
    check.stroke = Qt::transparent;
    check.symbol = "checkmark"_symbol;
    check.symbolSize = 11;
    check.glyphColour = look.hudSecondaryText();
    auto mark = new HUDTileButton(check, footer);
    mark->setEnabled(false);
    // A mark beside its text, no button to announce: assistive technology reads the text.
    AccessibleRole::setHidden(*mark, true);
    footerLayout->addWidget(mark);
    footerLayout->addWidget(textLabel(
        footer, look.keptForNextTimeText(), HUDPaint::figtree(HUDPaint::Face::regular, 11), look.hudSecondaryText()), 1);
    column->addWidget(footer);
    return panel;
}

QWidget* SmartTranslateHUDViewWidget::buildParameterGroup(
    QWidget* parent, const ContentActionPresentationItem&, ContentActionParameterKind kind, bool)
{
    const SmartTranslateHUDViewModel look = model();
    const InterfaceLanguage language = m_presentation.interfaceLanguage;
    const ContentActionParameterValues& values = m_presentation.expandedParameters;
    auto group = new QWidget(parent);
    group->setObjectName(QStringLiteral("smart-actions-parameter-group"));
    auto column = new QVBoxLayout(group);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    TrackedTextLabel* heading
        = textLabel(group, look.parameterGroupTitle(kind), HUDPaint::figtree(HUDPaint::Face::medium, 12), look.hudSecondaryText());
    TrackedTextStyle headingStyle = heading->textStyle();
    headingStyle.tracking = 0.6;
    heading->setTextStyle(headingStyle);
    heading->setFixedHeight(14);
    column->addWidget(heading);

    auto row = new QHBoxLayout;
    row->setSpacing(8);
    const auto optionLook = [&look](const QString& title, bool isSelected) {
        HUDChipButton::Look option;
        option.title = title;
        option.font = HUDPaint::figtree(isSelected ? HUDPaint::Face::semibold : HUDPaint::Face::medium, 12);
        option.textColour
            = isSelected ? look.selectedActionForeground() : HUDPaint::withOpacity(look.hudPrimaryText(), 0.82);
        option.fill = look.parameterOptionFill(isSelected);
        option.stroke = isSelected ? look.palette().brand : HUDPaint::withOpacity(look.hudPrimaryText(), 0.12);
        option.strokeWidth = isSelected ? 1.5 : 1;
        return option;
    };
    const auto chip = [&](const QString& title, bool isSelected, const QString& name,
                          std::function<void()> choose) {
        auto button = new HUDChipButton(optionLook(title, isSelected), group);
        // A chip that took or lost the selection since the last build eases into its look.
        const QString key = m_presentation.expandedActionID.value_or(QString()) + QLatin1Char('/') + name;
        const auto shown = m_shownChipSelection.constFind(key);
        if (shown != m_shownChipSelection.cend() && *shown != isSelected && !reducesMotion())
            button->animateFrom(optionLook(title, *shown));
        m_builtChipSelection.insert(key, isSelected);
        button->setObjectName(name);
        button->setAccessibleName(title);
        button->setCheckable(true);
        button->setChecked(isSelected);
        connect(button, &QAbstractButton::clicked, this, [choose = std::move(choose)] { choose(); });
        row->addWidget(button);
    };
    const auto report = [this](ContentActionParameterValues changed) {
        runPresentationCallback(m_presentation.onParameterChange, changed);
    };

    if (kind == ContentActionParameterKind::targetLanguage || kind == ContentActionParameterKind::outputLanguage) {
        const std::optional<TranslationTargetLanguage> current = look.languageInEffect();
        if (kind == ContentActionParameterKind::outputLanguage) {
            chip(m_presentation.defaultLanguageTitle(), !values.outputLanguage,
                QStringLiteral("content-action-language-default"), [values, report] {
                    ContentActionParameterValues changed = values;
                    changed.outputLanguage.reset();
                    report(changed);
                });
        }
        for (const TranslationTargetLanguage target : look.inlineLanguages()) {
            const ContentActionParameterValues changed = look.choosingLanguage(target, kind);
            chip(title(target, language), current == target,
                QStringLiteral("content-action-language-") + rawValue(target), [changed, report] { report(changed); });
        }
        HUDChipButton::Look more;
        more.title = look.moreLanguagesTitle();
        more.font = HUDPaint::figtree(HUDPaint::Face::medium, 12);
        more.textColour = HUDPaint::withOpacity(look.hudPrimaryText(), 0.92);
        more.fill = HUDPaint::withOpacity(look.hudPrimaryText(), 0.10);
        more.stroke = HUDPaint::withOpacity(look.hudPrimaryText(), 0.28);
        more.trailingSymbol = "chevron.down"_symbol;
        auto overflow = new HUDChipButton(more, group);
        overflow->setObjectName(QStringLiteral("content-action-language-overflow"));
        overflow->setAccessibleName(look.moreLanguagesLabel());
        connect(overflow, &QAbstractButton::clicked, this, [this, overflow] {
            m_state.isLanguagePickerPresented = !m_state.isLanguagePickerPresented;
            if (m_state.isLanguagePickerPresented)
                showLanguagePicker(overflow);
        });
        row->addWidget(overflow);
    } else if (kind == ContentActionParameterKind::register_) {
        for (const ContentActionRegister value :
            { ContentActionRegister::formal, ContentActionRegister::neutral, ContentActionRegister::casual }) {
            ContentActionParameterValues changed = values;
            changed.register_ = value;
            chip(title(value, language), values.register_ == value,
                QStringLiteral("content-action-register-") + QString::number(int(value)),
                [changed, report] { report(changed); });
        }
    } else if (kind == ContentActionParameterKind::length) {
        for (const ExpressionOutputLength value :
            { ExpressionOutputLength::concise, ExpressionOutputLength::balanced, ExpressionOutputLength::detailed }) {
            ContentActionParameterValues changed = values;
            changed.length = value;
            chip(title(value, language), values.length == value,
                QStringLiteral("content-action-length-") + QString::number(int(value)),
                [changed, report] { report(changed); });
        }
    } else {
        const QString key = parameterKey(kind);
        HUDChipButton::Look label;
        label.title = OfficialParameterLabels::valueLabel(values.selectedOption(key), key, language);
        label.font = HUDPaint::figtree(HUDPaint::Face::semibold, 12);
        label.textColour = look.hudPrimaryText();
        label.fill = Qt::transparent;
        label.stroke = Qt::transparent;
        label.horizontalPadding = 0;
        label.trailingSymbol = "chevron.down"_symbol;
        auto menuButton = new HUDChipButton(label, group);
        menuButton->setObjectName(QStringLiteral("content-action-menu-") + key);
        menuButton->setAccessibleName(look.parameterGroupTitle(kind));
        AccessibleRole::opensMenu(*menuButton);
        connect(menuButton, &QAbstractButton::clicked, this, [this, menuButton, key, kind, values, report, language] {
            auto menu = new QMenu(menuButton);
            menu->setAttribute(Qt::WA_DeleteOnClose);
            for (const QString& option : menuOptions(kind)) {
                QAction* action = menu->addAction(plainMenuText(OfficialParameterLabels::valueLabel(option, key, language)));
                connect(action, &QAction::triggered, this,
                    [values, key, option, report] { report(values.withOption(key, option)); });
            }
            AccessibleRole::anchorMenu(*menuButton, *menu);
            menu->popup(menuButton->mapToGlobal(QPoint(0, menuButton->height())));
        });
        row->addWidget(menuButton);
    }
    row->addStretch();
    column->addLayout(row);
    return group;
}

void SmartTranslateHUDViewWidget::showLanguagePicker(QWidget* anchor)
{
    const SmartTranslateHUDViewModel look = model();
    const std::vector<TranslationTargetLanguage> rest = look.overflowLanguages();
    // The HUD surface over the light canvas in the light appearances, the dark one otherwise.
    const bool light = &VenkalColorTokens::forMode(look.appearance()) == &VenkalColorTokens::light();
    std::vector<QColor> layers { (light ? VenkalColorTokens::light() : VenkalColorTokens::dark()).bgCanvas };
    for (const QColor& layer : VenkalControlLook::hudSurfaceLayers())
        layers.push_back(layer);
    auto popup = new LanguagePickerPopup(anchor, std::move(layers), look.tokens().borderDefault);
    popup->setAttribute(Qt::WA_DeleteOnClose);
    m_languagePicker = popup;
    QPointer<SmartTranslateHUDViewWidget> view(this);
    popup->onDismiss = [view] {
        if (!view)
            return;
        view->m_state.isLanguagePickerPresented = false;
        // The rows leave the screen, and the pointer with them.
        view->m_state.hoveredLanguage.reset();
    };
    auto background = new QWidget(popup);
    auto outer = new QVBoxLayout(popup);
    outer->setContentsMargins(0, LanguagePickerPopup::arrowHeight, 0, 0);
    outer->addWidget(background);
    auto list = new QWidget;
    auto rows = new QVBoxLayout(list);
    rows->setContentsMargins(6, 6, 6, 6);
    rows->setSpacing(2);
    for (const TranslationTargetLanguage language : rest) {
        HUDChipButton::Look row;
        row.title = title(language, m_presentation.interfaceLanguage);
        row.font = HUDPaint::figtree(HUDPaint::Face::medium, 12);
        row.textColour = look.palette().textPrimary;
        row.fill = Qt::transparent;
        row.stroke = Qt::transparent;
        row.height = 32;
        row.width = 220 - 12 - 14;
        // The hovered language's row takes the strong fill.
        row.hoverFill = look.tokens().fillStrong;
        auto button = new HUDChipButton(row, list);
        button->setObjectName(QStringLiteral("content-action-language-picker-") + rawValue(language));
        button->setProperty("language", int(language));
        button->setHighlighted(m_state.hoveredLanguage == language);
        button->onHover = [view, language](bool entering) {
            if (view)
                view->setHoveredLanguage(entering ? std::optional(language) : std::nullopt);
        };
        const ContentActionParameterValues changed = look.choosingPickerLanguage(language);
        connect(button, &QAbstractButton::clicked, this, [view, changed, popup] {
            if (view && view->m_presentation.onParameterChange) {
                const auto report = view->m_presentation.onParameterChange;
                popup->close();
                report(changed);
                return;
            }
            popup->close();
        });
        rows->addWidget(button);
    }
    auto inner = new QVBoxLayout(background);
    inner->setContentsMargins(0, 0, 0, 0);
    QScrollArea* scroll = scrollArea(background, list, Qt::Vertical);
    // The desktop style's light trough would stand out on the dark surface.
    OverlayScrollBar::apply(*scroll->verticalScrollBar(), HUDPaint::withOpacity(look.palette().textPrimary, 0.35));
    inner->addWidget(scroll);
    popup->place(anchor, SmartTranslateHUDViewModel::languagePickerHeight(int(rest.size())));
    popup->show();
}

void SmartTranslateHUDViewWidget::setHoveredLanguage(std::optional<TranslationTargetLanguage> language)
{
    m_state.hoveredLanguage = language;
    if (!m_languagePicker)
        return;
    for (HUDChipButton* row : m_languagePicker->findChildren<HUDChipButton*>())
        row->setHighlighted(language && row->property("language").toInt() == int(*language));
}

QWidget* SmartTranslateHUDViewWidget::buildResultBody(QWidget* parent)
{
    auto body = new QWidget(parent);
    body->setObjectName(QStringLiteral("smart-actions-result"));
    auto column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(buildResultHeader(body));
    const SmartTranslateHUDViewModel look = model();
    if (m_presentation.officialResult) {
        auto official = new OfficialActionResultWidget(*m_presentation.officialResult, m_presentation.interfaceLanguage,
            m_presentation.onOfficialResultCopy, { look.hudPrimaryText(), look.hudSecondaryText() }, body);
        column->addWidget(official, 1);
    } else if (m_presentation.writingCheck) {
        WritingCheckSuggestionsViewWidget::Style style;
        style.primaryText = look.hudPrimaryText();
        // The change lines and the preview are read on the cards' fill: their faint and
        // highlighted words are made to read there (the brand came to 4.12:1 in the dark).
        const QColor card = look.shownOn(look.resultCardFill());
        style.secondaryText = colour_contrast::legibleOn(look.hudSecondaryText(), card);
        style.accent = colour_contrast::legibleOn(look.hudAccent(), card);
        style.rowFill = look.resultCardFill();
        style.rowStroke = look.resultCardStroke();
        style.controlFill = QColor(Qt::transparent);
        style.controlStroke = look.controlButtonStroke();
        style.prominentFill = look.prominentFill();
        style.prominentStroke = look.prominentStroke();
        style.prominentForeground = look.selectedActionForeground();
        // A presentation without a delivery gets a copy-only one of its own.
        auto check = new WritingCheckSuggestionsViewWidget(*m_presentation.writingCheck, m_presentation.interfaceLanguage,
            style, m_presentation.writingCheckListHeight(), m_presentation.writingCheckDelivery,
            m_presentation.onWritingCheckCopy, body);
        column->addWidget(check, 1);
    } else {
        column->addWidget(buildTextCard(body));
        column->addWidget(buildResultFooter(body));
    }
    return body;
}

QWidget* SmartTranslateHUDViewWidget::buildResultHeader(QWidget* parent)
{
    const SmartTranslateHUDViewModel look = model();
    auto header = new ResultHeaderRow(parent);
    QHBoxLayout* row = HUDViewPieces::fixedRow(header, QStringLiteral("smart-actions-result-header"), 30, 8);
    HUDTileButton::Look icon;
    icon.size = QSize(30, 30);
    icon.fill = look.tokens().fillDefault;
    icon.stroke = look.tokens().borderDefault;
    icon.symbol = "sparkles"_symbol;
    icon.symbolSize = 14;
    icon.glyphColour = look.hudAccent();
    auto tile = new HUDTileButton(icon, header);
    tile->setEnabled(false);
    AccessibleRole::setHidden(*tile, true);
    row->addWidget(tile);

    auto badge = new RoundedBox(header, look.tokens().fillDefault, look.tokens().borderDefault);
    badge->setObjectName(QStringLiteral("smart-actions-result-title"));
    auto badgeLayout = new QHBoxLayout(badge);
    badgeLayout->setContentsMargins(10, 5, 10, 5);
    const QFont badgeFont = HUDPaint::figtree(HUDPaint::Face::semibold, 12);
    TrackedTextLabel* title = textLabel(badge, look.resultBadgeText(), badgeFont, look.palette().textPrimary, 1, 0.82);
    badgeLayout->addWidget(title);
    badge->setAccessibleName(look.resultBadgeText());
    row->addWidget(badge);
    if (const std::optional<QString> subtitle = look.visibleResultSubtitle()) {
        TrackedTextLabel* secondary
            = textLabel(header, *subtitle, HUDPaint::figtree(HUDPaint::Face::medium, 12), look.hudSecondaryText(), 1, 0.78);
        secondary->setObjectName(QStringLiteral("smart-actions-result-subtitle"));
        row->addWidget(secondary, 1);
    } else {
        row->addStretch();
    }
    if (m_presentation.onClose) {
        QWidget* close = closeTile(m_content ? m_content.data() : parent);
        header->overlay = close;
        row->addSpacing(close->width());
    }
    return header;
}

QWidget* SmartTranslateHUDViewWidget::buildTextCard(QWidget* parent)
{
    const SmartTranslateHUDViewModel look = model();
    const QString text = m_presentation.displayedResultText();
    const bool expanded = look.isResultExpanded(m_state);
    const int visible = m_presentation.resultVisibleTextHeight(text, expanded);
    int cardHeight = std::max(visible + 24, 44);
    if (m_presentation.resultPanelMaxHeight)
        cardHeight = std::min(cardHeight, std::max(*m_presentation.resultPanelMaxHeight - 100, 1));

    auto card = new RoundedBox(parent, look.resultCardFill(), look.resultCardStroke());
    card->setObjectName(QStringLiteral("smart-actions-result-card"));
    card->setFixedHeight(cardHeight);
    auto layout = new QVBoxLayout(card);
    layout->setContentsMargins(14, 12, 14, 12);

    const QFont font = HUDPaint::figtree(HUDPaint::Face::medium, 14);
    const bool fits = look.resultFitsCollapsed();
    if (!expanded || fits) {
        TrackedTextLabel* label = textLabel(card, text, font, look.hudPrimaryText(), 4);
        TrackedTextStyle style = label->textStyle();
        style.lineSpacing = 3;
        style.alignment = Qt::AlignLeft | Qt::AlignTop;
        label->setTextStyle(style);
        label->setObjectName(QStringLiteral("smart-actions-result-text"));
        label->setFixedHeight(visible);
        layout->addWidget(label, 0, Qt::AlignTop);
    } else {
        auto label = new PlainLabel(text);
        label->setObjectName(QStringLiteral("smart-actions-result-text"));
        label->setWordWrap(true);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        label->setFont(font);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        QPalette colours = label->palette();
        colours.setColor(QPalette::WindowText, look.hudPrimaryText());
        label->setPalette(colours);
        QScrollArea* area = scrollArea(card, label, Qt::Vertical);
        area->setFixedHeight(visible);
        layout->addWidget(area, 0, Qt::AlignTop);
    }
    layout->addStretch();
    return card;
}

QWidget* SmartTranslateHUDViewWidget::buildResultFooter(QWidget* parent)
{
    const SmartTranslateHUDViewModel look = model();
    auto footer = new QWidget(parent);
    QHBoxLayout* row = HUDViewPieces::fixedRow(footer, QStringLiteral("smart-actions-result-footer"), 34, 10);
    HUDTileButton::Look control;
    control.size = QSize(34, 34);
    control.stroke = look.controlButtonStroke();
    control.glyphColour = look.hudPrimaryText();
    if (look.showsResultExpansionButton()) {
        const bool expanded = look.isResultExpanded(m_state);
        HUDTileButton::Look chevron = control;
        chevron.symbol = expanded ? "chevron.up"_symbol : "chevron.down"_symbol;
        chevron.symbolSize = 14;
        chevron.weight = QFont::Bold;
        auto toggle = new HUDTileButton(chevron, footer);
        toggle->setObjectName(QStringLiteral("smart-actions-result-expand"));
        const QString label = expanded ? look.collapseResultText() : look.expandResultText();
        toggle->setAccessibleName(label);
        setPlainToolTip(*toggle, label);
        connect(toggle, &QAbstractButton::clicked, this, [this] { toggleResultExpansion(); });
        row->addWidget(toggle);
    }
    row->addStretch();
    const auto review = [&](const QString& title, const QString& symbol, bool prominent, std::function<void()> action,
                            const QString& name) {
        HUDChipButton::Look button;
        button.title = title;
        button.font = HUDPaint::figtree(HUDPaint::Face::semibold, 12);
        button.textColour = prominent ? look.selectedActionForeground() : look.hudPrimaryText();
        button.fill = prominent ? look.prominentFill() : QColor(Qt::transparent);
        button.stroke = prominent ? look.prominentStroke() : look.controlButtonStroke();
        button.height = 34;
        button.horizontalPadding = 14;
        button.leadingSymbol = symbol;
        auto widget = new HUDChipButton(button, footer);
        widget->setObjectName(name);
        widget->setAccessibleName(title);
        connect(widget, &QAbstractButton::clicked, this, [action = std::move(action)] { action(); });
        row->addWidget(widget);
    };
    if (look.showsSecondaryAction())
        review(*m_presentation.secondaryActionLabel, "xmark"_symbol, false, m_presentation.onSecondaryAction,
            QStringLiteral("smart-actions-result-secondary"));
    if (look.showsPrimaryAction()) {
        review(*m_presentation.primaryActionLabel, "checkmark"_symbol, true, m_presentation.onPrimaryAction,
            QStringLiteral("smart-actions-result-primary"));
    } else if (look.showsCopyButton()) {
        QAbstractButton* copy = nullptr;
        if (m_state.isCopyAcknowledged) {
            HUDChipButton::Look copied;
            copied.title = look.copiedText();
            copied.font = HUDPaint::figtree(HUDPaint::Face::semibold, 12);
            copied.textColour = look.hudPrimaryText();
            copied.fill = Qt::transparent;
            copied.stroke = look.controlButtonStroke();
            copied.height = 34;
            copied.minimumWidth = 84;
            copied.horizontalPadding = 8;
            copied.leadingSymbol = "checkmark"_symbol;
            copy = new HUDChipButton(copied, footer);
            copy->setEnabled(false);
        } else {
            HUDTileButton::Look tile = control;
            tile.symbol = "doc.on.doc"_symbol;
            tile.symbolSize = 14;
            copy = new HUDTileButton(tile, footer);
            connect(copy, &QAbstractButton::clicked, this, [this] { copyResult(); });
        }
        copy->setObjectName(QStringLiteral("smart-actions-result-copy"));
        copy->setAccessibleName(look.copyAccessibleLabel(m_state));
        row->addWidget(copy);
    }
    return footer;
}

void SmartTranslateHUDViewWidget::toggleResultExpansion()
{
    const bool expanded = model().isResultExpanded(m_state);
    if (expanded)
        m_state.expandedResultText.reset();
    else
        m_state.expandedResultText = m_presentation.displayedResultText();
    setFixedSize(m_presentation.panelWidth(), m_presentation.panelHeight(!expanded));
    rebuild();
    runPresentationCallback(m_presentation.onResultExpansionChange, !expanded);
}

void SmartTranslateHUDViewWidget::copyResult()
{
    if (m_state.isCopyAcknowledged || !m_presentation.onCopy)
        return;
    // Only a copy that reports success is acknowledged, and only for the result it was made
    // for: a failed copy leaves the result on screen to try again.
    const quint64 generation = m_copyGeneration;
    QPointer<SmartTranslateHUDViewWidget> view(this);
    runPresentationCallback(m_presentation.onCopy, [view, generation](bool copied) {
        if (!view || !copied || view->m_copyGeneration != generation || view->m_state.isCopyAcknowledged)
            return;
        view->m_state.isCopyAcknowledged = true;
        view->m_copyDismiss->start();
        view->rebuild();
    });
}

} // namespace venkal
