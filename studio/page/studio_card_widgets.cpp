#include "studio/page/studio_card_widgets.h"

#include "app/design/venkal_symbol_catalog.h"
#include "app/design/venkal_text_style.h"
#include "app/design/venkal_typography.h"
#include "app/localization/interface_language.h"
#include "app/localization/venkal_copy.h"
#include "app/shell/tarvo_palette.h"
#include "studio/page/studio_card_rules.h"
#include "ui-kit/access/accessible_role.h"
#include "ui-kit/access/accessible_subtree.h"
#include "ui-kit/surfaces/continuous_rounded_rect.h"
#include "ui-kit/access/keyboard_focus.h"
#include "ui-kit/text/painted_text.h"
#include "ui-kit/text/plain_text.h"

#include <QElapsedTimer>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <utility>

namespace venkal {

namespace {

const TarvoPaletteValues& studioPalette()
{
    return TarvoPalette::shared().current();
}

}  // namespace

namespace studio_parts {

bool isLightPalette()
{
    const TarvoAppearanceMode mode = TarvoPalette::shared().mode();
    return mode != TarvoAppearanceMode::dark && mode != TarvoAppearanceMode::creative;
}

QColor withAlpha(QColor colour, qreal alpha)
{
    colour.setAlphaF(colour.alphaF() * alpha);
    return colour;
}

QLabel* label(const QString& text, VenkalTextStyle style, const QColor& colour, QWidget* parent, bool wraps)
{
    auto* made = new PlainLabel(text, parent);
    made->setFont(venkalFont(style).trackedFont());
    QPalette palette = made->palette();
    palette.setColor(QPalette::WindowText, colour);
    made->setPalette(palette);
    made->setWordWrap(wraps);
    return made;
}

QString editItemLabel(const QString& item, InterfaceLanguage language)
{
    return VenkalCopy(language).templateText(QStringLiteral("编辑{0}"), QStringLiteral("Edit {0}"), { item });
}

QString addItemLabel(const QString& item, InterfaceLanguage language)
{
    return VenkalCopy(language).templateText(QStringLiteral("添加{0}"), QStringLiteral("Add {0}"), { item });
}

void retire(QWidget* widget)
{
    widget->hide();
    widget->setParent(nullptr);
    widget->deleteLater();
}

void showBatch(QLayout& grid, const QList<QWidget*>& batch)
{
    if (batch.isEmpty())
        return;
    // Each card reads through the kit from before it is shown: the view's reading of which cards
    // are in view sets their hidden state later, and a card first given a state then would become
    // a new object to a screen reader that had already met it (its focus or review cursor lost).
    for (QWidget* card : batch)
        AccessibleRole::setHidden(*card, AccessibleRole::isHidden(*card));
    const AccessibleSubtreeShownWhole toldWhole({ batch.cbegin(), batch.cend() });
    batch.first()->show();
    grid.setEnabled(false);
    for (qsizetype index = 1; index < batch.size(); ++index)
        batch.at(index)->show();
    grid.setEnabled(true);
}

QList<QWidget*> tabStops(QWidget& card)
{
    QList<QWidget*> stops;
    const auto takesTab = [](const QWidget& widget) { return (widget.focusPolicy() & Qt::TabFocus) == Qt::TabFocus; };
    if (takesTab(card))
        stops << &card;
    for (QWidget* child : card.findChildren<QWidget*>()) {
        if (takesTab(*child))
            stops << child;
    }
    return stops;
}

void linkAfter(QWidget* previous, const QList<QWidget*>& cards)
{
    for (QWidget* card : cards) {
        for (QWidget* stop : tabStops(*card)) {
            if (previous)
                QWidget::setTabOrder(previous, stop);
            previous = stop;
        }
    }
}

QString focusKey(const QWidget& part, const QWidget& control)
{
    if (!control.objectName().isEmpty())
        return control.objectName();
    return KeyboardFocus::HeldFocus::namePath(part, control) + QLatin1Char('|') + QLatin1String(control.metaObject()->className());
}

}  // namespace studio_parts

StudioFillPace::StudioFillPace(Clock clock)
    : m_clock(std::move(clock))
{
    if (!m_clock) {
        m_clock = [] {
            static const QElapsedTimer started = [] {
                QElapsedTimer timer;
                timer.start();
                return timer;
            }();
            return started.nsecsElapsed() / 1000;
        };
    }
}

void StudioFillPace::begin()
{
    m_start = m_madeSince = m_clock();
}

bool StudioFillPace::spent(int made, qint64 budgetMilliseconds) const
{
    if (made <= 0)
        return false;
    const qint64 now = m_clock();
    const double toShow = double(now - m_madeSince) * m_showPerMake;
    return double(now - m_start) + toShow >= double(budgetMilliseconds) * 1000.0;
}

void StudioFillPace::show(QLayout& grid, const QList<QWidget*>& batch)
{
    const qint64 shownFrom = m_clock();
    const qint64 making = shownFrom - m_madeSince;
    studio_parts::showBatch(grid, batch);
    m_madeSince = m_clock();
    // The last batch's measure: the cards of one fill cost alike. A pause of the machine in the
    // making overshoots one turn at most; one in the showing only makes the next turn shorter.
    if (!batch.isEmpty() && making > 0)
        m_showPerMake = std::clamp(double(m_madeSince - shownFrom) / double(making), 0.0, 16.0);
}

StudioFramedBox::StudioFramedBox(QColor fill, QColor stroke, qreal radius, QWidget* parent)
    : QWidget(parent)
    , m_fill(fill)
    , m_stroke(stroke)
    , m_radius(radius)
{
}

void StudioFramedBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath shape = continuousRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), m_radius);
    painter.fillPath(shape, m_fill);
    painter.setPen(QPen(m_stroke, 1));
    painter.drawPath(shape);
}

// ---- Grid

StudioGridLayout::StudioGridLayout(QWidget* parent, qreal spacing)
    : RowGridLayout(spacing, spacing, parent)
    , m_spacing(spacing)
{
}

QSize StudioGridLayout::sizeHint() const
{
    const QList<QLayoutItem*>& all = items();
    const StudioGridMeasurements measured = studio_grid::measure(-1, m_spacing, int(all.size()),
        [&](int i) { return double(all[i]->sizeHint().width()); },
        [&](int i, double columnWidth) { return double(itemHeight(all[i], int(std::floor(columnWidth)))); });
    return QSize(int(std::ceil(measured.width)), int(std::ceil(measured.height(m_spacing))));
}

QSize StudioGridLayout::minimumSize() const
{
    return QSize(0, 0);
}

RowGridLayout::Columns StudioGridLayout::columnsFor(qreal width) const
{
    // The rule's columns at this width; the heights are the rows' own to measure.
    const QList<QLayoutItem*>& all = items();
    const StudioGridMeasurements measured = studio_grid::measure(width, m_spacing, int(all.size()),
        [&](int i) { return double(all[i]->sizeHint().width()); }, [](int, double) { return 0.0; });
    return { measured.columns, measured.columnWidth };
}

// ---- Buttons

StudioButtonBase::StudioButtonBase(QWidget* parent)
    : QAbstractButton(parent)
{
    KeyboardFocus::enable(*this);
    setCursor(Qt::PointingHandCursor);
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (onPress)
            onPress();
    });
}

void StudioButtonBase::keyPressEvent(QKeyEvent* event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && isEnabled()) {
        click();
        event->accept();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

StudioPrimaryTab::StudioPrimaryTab(const QString& title, bool isSelected, QWidget* parent)
    : StudioButtonBase(parent)
    , m_selected(isSelected)
{
    setText(title);
    setAccessibleName(title);
    setFont(venkalFont(VenkalTextStyle::bodyStrong).trackedFont());
    AccessibleRole::setSelected(*this, isSelected);
}

void StudioPrimaryTab::setSelected(bool isSelected)
{
    m_selected = isSelected;
    AccessibleRole::setSelected(*this, isSelected);
    update();
}

QSize StudioPrimaryTab::sizeHint() const
{
    const QFontMetricsF metrics(font());
    return QSize(int(std::ceil(metrics.horizontalAdvance(text()))) + 8, std::max(44, int(std::ceil(metrics.height()))));
}

void StudioPrimaryTab::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const TarvoPaletteValues& palette = studioPalette();
    painter.setFont(font());
    painter.setPen(m_selected ? palette.textPrimary : palette.textSecondary);
    painted_text::draw(painter, rect().adjusted(4, 0, -4, 0), Qt::AlignCenter, text());
    if (m_selected)
        painter.fillRect(QRectF(4, height() - 2, width() - 8, 2), palette.textPrimary);
    if (KeyboardFocus::showsRing(*this)) {
        painter.setPen(QPen(palette.brand, KeyboardFocus::ringWidth));
        painter.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
    }
}

StudioFilterChip::StudioFilterChip(const QString& title, bool isSelected, QWidget* parent)
    : StudioButtonBase(parent)
    , m_selected(isSelected)
{
    setText(title);
    setAccessibleName(title);
    setFont(venkalFont(VenkalTextStyle::filterControl).trackedFont());
    AccessibleRole::setSelected(*this, isSelected);
}

void StudioFilterChip::setSelected(bool isSelected)
{
    m_selected = isSelected;
    AccessibleRole::setSelected(*this, isSelected);
    update();
}

QSize StudioFilterChip::sizeHint() const
{
    const QFontMetricsF metrics(font());
    return QSize(int(std::ceil(metrics.horizontalAdvance(text()))) + 24, std::max(32, int(std::ceil(metrics.height()))));
}

void StudioFilterChip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const TarvoPaletteValues& palette = studioPalette();
    const QPainterPath shape = continuousRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6);
    painter.fillPath(shape, studio_parts::withAlpha(palette.textPrimary, m_selected ? 0.12 : 0.035));
    painter.setPen(QPen(studio_parts::withAlpha(palette.textPrimary, m_selected ? 0.28 : 0.14), 1));
    painter.drawPath(shape);
    painter.setFont(font());
    painter.setPen(m_selected ? palette.textPrimary : palette.textSecondary);
    painted_text::draw(painter, rect().adjusted(12, 0, -12, 0), Qt::AlignCenter, text());
    if (KeyboardFocus::showsRing(*this)) {
        painter.setPen(QPen(palette.brand, KeyboardFocus::ringWidth));
        painter.drawPath(shape);
    }
}

StudioCardIconButton::StudioCardIconButton(
    const QString& symbol, const QString& accessibilityLabel, bool isLightMode, bool isEnabled, QWidget* parent)
    : StudioButtonBase(parent)
    , m_symbol(symbol)
    , m_isLightMode(isLightMode)
{
    setAccessibleName(accessibilityLabel);
    setPlainToolTip(*this, accessibilityLabel);
    setEnabled(isEnabled);
    setFixedSize(32, 32);
}

void StudioCardIconButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(isEnabled() ? 1.0 : 0.5);
    const TarvoPaletteValues& palette = studioPalette();
    const QPainterPath shape = continuousRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4);
    painter.setPen(QPen(studio_parts::withAlpha(palette.textPrimary, m_isLightMode ? 0.15 : 0.18), 1));
    painter.drawPath(shape);
    VenkalSymbolCatalog::shared().paint(painter, QRectF(rect()), m_symbol, palette.textPrimary, 13);
    if (KeyboardFocus::showsRing(*this)) {
        painter.setPen(QPen(palette.brand, KeyboardFocus::ringWidth));
        painter.drawPath(shape);
    }
}

// ---- Panel, footer, symbol

StudioContentPanel::StudioContentPanel(TarvoAppearanceMode mode, QWidget* content, QWidget* parent)
    : QWidget(parent)
    , m_mode(mode)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(22, 22, 22, 22);
    layout->addWidget(content);
}

void StudioContentPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath shape = continuousRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16);
    painter.fillPath(shape, StudioSurfaceStyle(m_mode).panel());
    painter.setPen(QPen(studioPalette().outline, 1));
    painter.drawPath(shape);
}

StudioCardFooterMetadata::StudioCardFooterMetadata(
    const std::optional<QString>& systemName, const QString& title, QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    const QColor colour = studioPalette().textSecondary;
    if (systemName)
        layout->addWidget(new StudioSymbolView(*systemName, 10, colour, QSize(12, 12), this));
    m_title = studio_parts::label(title, VenkalTextStyle::studioAgentFooter, colour, this);
    layout->addWidget(m_title);
    setFixedHeight(28);
}

QString StudioCardFooterMetadata::title() const
{
    return m_title->text();
}

namespace studio_card_footer {

QLabel* separator(QWidget* parent)
{
    QLabel* dot = studio_parts::label(QString::fromUtf8("·"), VenkalTextStyle::studioAgentFooter, studioPalette().textTertiary, parent);
    AccessibleRole::setHidden(*dot, true);
    return dot;
}

QWidget* row(const QStringList& items, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (i > 0)
            layout->addWidget(separator(row));
        layout->addWidget(new StudioCardFooterMetadata(std::nullopt, items[i], row));
    }
    layout->addStretch(1);
    row->setMinimumHeight(28);
    return row;
}

}  // namespace studio_card_footer

StudioSymbolView::StudioSymbolView(const QString& symbol, qreal pointSize, QColor colour, QSize frame, QWidget* parent)
    : QWidget(parent)
    , m_symbol(symbol)
    , m_size(pointSize)
    , m_colour(colour)
    , m_frame(frame)
{
    setFixedSize(frame);
    AccessibleRole::setHidden(*this, true);
}

void StudioSymbolView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    VenkalSymbolCatalog::shared().paint(painter, QRectF(rect()), m_symbol, m_colour, m_size);
}

// ---- Resource card

StudioResourceCard::StudioResourceCard(const Model& model, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
{
    const TarvoPaletteValues& palette = studioPalette();
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(20, 20, 20, 20);
    stack->setSpacing(12);

    m_header = new QHBoxLayout;
    m_header->setSpacing(12);
    const QColor iconColour = StudioSurfaceStyle(TarvoPalette::shared().mode()).iconColor(model.isAgent);
    auto* tile = new StudioSymbolView(model.symbol, 20, iconColour, QSize(40, 40), this);
    tile->setObjectName(QStringLiteral("studio.card.icon"));
    m_header->addWidget(tile, 0, Qt::AlignVCenter);
    m_title = studio_parts::label(model.title, VenkalTextStyle::studioAgentTitle, palette.textPrimary, this);
    m_title->setWordWrap(true);
    // A policy set whole drops the height-for-width that word wrap gave the label: the header
    // would then keep the title's two-line hint and cut a third line top and bottom.
    QSizePolicy titlePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    titlePolicy.setHeightForWidth(true);
    m_title->setSizePolicy(titlePolicy);
    m_header->addWidget(m_title, 1, Qt::AlignVCenter);
    stack->addLayout(m_header);

    m_title->setAccessibleName(model.title);
    m_summary = studio_parts::label(model.summary, VenkalTextStyle::body, model.isWarning ? palette.warning : palette.textSecondary, this);
    const QString wholeSummary = model.wholeSummary.isEmpty() ? model.summary : model.wholeSummary;
    setPlainToolTip(*m_summary, wholeSummary);
    m_summary->setAccessibleName(wholeSummary);
    m_summary->setWordWrap(true);
    m_summary->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Two lines' height, always: a one-line summary keeps the cards of a row aligned.
    m_summary->setFixedHeight(int(std::ceil(QFontMetricsF(m_summary->font()).lineSpacing() * 2)));
    stack->addWidget(m_summary);

    m_feedbackSlot = new QVBoxLayout;
    m_feedbackSlot->setContentsMargins(0, 0, 0, 0);
    stack->addLayout(m_feedbackSlot);
    stack->addStretch(1);

    m_footerRow = new QHBoxLayout;
    m_footerRow->setSpacing(6);
    m_footerRow->addWidget(studio_parts::label(
        studioCardKindLabel(model.isAgent, model.language), VenkalTextStyle::caption, palette.textSecondary, this));
    if (model.hasFooterMetadata)
        m_footerRow->addWidget(studio_card_footer::separator(this));
    stack->addLayout(m_footerRow);
    setMinimumHeight(minimumHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void StudioResourceCard::setAccessory(QWidget* accessory)
{
    m_accessory = accessory;
    m_header->addWidget(accessory, 0, Qt::AlignVCenter);
}

void StudioResourceCard::setFeedback(QWidget* feedback)
{
    m_feedbackSlot->addWidget(feedback);
}

void StudioResourceCard::setFooter(QWidget* footer)
{
    m_footer = footer;
    m_footerRow->addWidget(footer, 1);
}

void StudioResourceCard::setActivation(const QString& label, std::function<void()> action)
{
    m_action = std::move(action);
    setAccessibleName(label);
    AccessibleRole::set(*this, QAccessible::Button);
    // A screen reader's press opens the card as Space and a click do.
    AccessibleRole::setPress(*this, [this] {
        if (m_action)
            m_action();
    });
    KeyboardFocus::enable(*this);
    setCursor(Qt::PointingHandCursor);
}

int StudioResourceCard::heightForWidth(int width) const
{
    return std::max(minimumHeight, layout()->heightForWidth(width));
}

void StudioResourceCard::elideSummary()
{
    const QFontMetricsF metrics(m_summary->font());
    // The card's inner width: the label's own width is the layout's, set only after this pass.
    const qreal width = std::max(1, this->width() - 40);
    // Cut after the second line: as much of the text as two lines hold, then an ellipsis.
    QString text = m_model.summary;
    const QRectF bounds = metrics.boundingRect(QRectF(0, 0, width, 1e6), Qt::TextWordWrap, text);
    if (bounds.height() <= metrics.lineSpacing() * 2 + 0.5) {
        m_summary->setText(text);
        return;
    }
    qsizetype low = 0;
    qsizetype high = text.size();
    while (low < high) {
        const qsizetype mid = (low + high + 1) / 2;
        const QString candidate = text.left(mid) + QString::fromUtf8("…");
        if (metrics.boundingRect(QRectF(0, 0, width, 1e6), Qt::TextWordWrap, candidate).height()
            <= metrics.lineSpacing() * 2 + 0.5)
            low = mid;
        else
            high = mid - 1;
    }
    m_summary->setText(text.left(low).trimmed() + QString::fromUtf8("…"));
}

void StudioResourceCard::elideTitle()
{
    const QFontMetricsF metrics(m_title->font());
    // The header's room for the title: the card's inner width less the icon tile, the accessory
    // and the spaces between them (the label's own width is set only after this pass).
    qreal width = this->width() - 40 - 40 - m_header->spacing();
    if (m_accessory)
        width -= m_accessory->sizeHint().width() + m_header->spacing();
    width = std::max<qreal>(1, width);
    const auto fits = [&](const QString& text) {
        return metrics.boundingRect(QRectF(0, 0, width, 1e6), Qt::TextWordWrap, text).width() <= width + 0.5;
    };
    const QString& text = m_model.title;
    if (fits(text)) {
        if (m_title->text() != text) {
            m_title->setText(text);
            setPlainToolTip(*m_title, QString());
        }
        return;
    }
    qsizetype low = 0;
    qsizetype high = text.size();
    while (low < high) {
        const qsizetype mid = (low + high + 1) / 2;
        if (fits(text.left(mid) + QString::fromUtf8("…")))
            low = mid;
        else
            high = mid - 1;
    }
    // Never between the halves of a letter written with two units.
    if (low > 0 && low < text.size() && text.at(low - 1).isHighSurrogate())
        --low;
    m_title->setText(text.left(low) + QString::fromUtf8("…"));
    setPlainToolTip(*m_title, text);
}

void StudioResourceCard::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    elideTitle();
    elideSummary();
}

void StudioResourceCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const TarvoPaletteValues& palette = studioPalette();
    const TarvoAppearanceMode mode = TarvoPalette::shared().mode();
    const bool light = studio_parts::isLightPalette();
    const QRectF frame = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
    const QPainterPath shape = continuousRoundedRect(frame, 12);
    painter.fillPath(shape, StudioSurfaceStyle(mode).card());
    if (m_model.selectionAccent) {
        painter.setPen(QPen(studio_parts::withAlpha(*m_model.selectionAccent, 0.52), 1.5));
        painter.drawPath(shape);
        painter.fillPath(continuousRoundedRect(QRectF(frame.left(), frame.top() + 18, 3, frame.height() - 36), 4),
            studio_parts::withAlpha(*m_model.selectionAccent, 0.82));
    } else {
        painter.setPen(QPen(studio_parts::withAlpha(palette.textPrimary, light ? 0.14 : 0.12), 1));
        painter.drawPath(shape);
    }
    if (m_action && KeyboardFocus::showsRing(*this)) {
        painter.setPen(QPen(palette.brand, KeyboardFocus::ringWidth));
        painter.drawPath(shape);
    }
}

void StudioResourceCard::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_action && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        event->accept();
        m_action();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void StudioResourceCard::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    if (m_action && (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space)) {
        event->accept();
        m_action();
        return;
    }
    QWidget::keyPressEvent(event);
}

}  // namespace venkal

#include "moc_studio_card_widgets.cpp"
