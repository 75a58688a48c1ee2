#include "app/shell/settings/settings_building_blocks.h"

#include "app/design/controls/buttons/venkal_button_widget.h"
#include "app/design/controls/surfaces/venkal_control_look.h"
#include "app/design/venkal_symbol_catalog.h"
#include "app/design/venkal_typography.h"
#include "app/shell/chrome/tarvo_design_icon_glyph.h"
#include "ui-kit/access/accessible_role.h"
#include "ui-kit/access/accessible_text.h"
#include "ui-kit/surfaces/continuous_rounded_rect.h"
#include "ui-kit/surfaces/symbol_glyph.h"
#include "ui-kit/text/tracked_text.h"

#include <QAccessible>
#include <QBoxLayout>
#include <QPainter>
#include <QPointer>

#include <algorithm>
#include <cmath>

namespace venkal {

namespace {

constexpr qreal settingsCardRadius = 12.0;
constexpr qreal permissionPillRadius = 4.0;
constexpr int permissionPillHeight = 40;
constexpr int permissionPillPadding = 8;
constexpr qreal permissionPillFontSize = 14.0;

void paintSettingsCard(QWidget& widget, bool outlined)
{
    QPainter painter(&widget);
    paintRoundedSurface(painter, QRectF(widget.rect()), settingsCardRadius,
        VenkalControlLook::card(), outlined ? VenkalControlLook::outline() : QColor(), 1.0);
}

VenkalTextFormat plainFormat(const QFont& font)
{
    VenkalTextFormat format;
    format.font = font;
    return format;
}

}  // namespace

TrackedTextLabel* makeSettingsLabel(
    const VenkalTextFormat& format, std::function<QColor()> colour, int maxLines, qreal minimumScale, QWidget* parent)
{
    auto* label = new TrackedTextLabel(parent);
    TrackedTextStyle style;
    style.font = format.font;
    style.tracking = format.tracking;
    style.lineSpacing = format.lineSpacing;
    style.maxLines = maxLines;
    style.minimumScale = minimumScale;
    label->setTextStyle(style);
    label->setColourSource(std::move(colour));
    return label;
}

// ---- Icon

SettingsIconWidget::SettingsIconWidget(
    QString systemName, std::optional<QString> designIcon, qreal side, qreal symbolSize, QWidget* parent)
    : QWidget(parent)
    , m_systemName(std::move(systemName))
    , m_designIcon(std::move(designIcon))
    , m_side(side)
    , m_symbolSize(symbolSize)
{
    setFixedSize(QSize(int(std::ceil(side)), int(std::ceil(side))));
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void SettingsIconWidget::setSymbol(const QString& systemName, const std::optional<QString>& designIcon)
{
    m_systemName = systemName;
    m_designIcon = designIcon;
    update();
}

void SettingsIconWidget::setColourSource(std::function<QColor()> colour)
{
    m_colour = std::move(colour);
    update();
}

bool SettingsIconWidget::drawsDesignIcon() const
{
    return TarvoDesignIconGlyph::make(m_designIcon, m_systemName, m_side, m_symbolSize).showsDesignIcon();
}

QSize SettingsIconWidget::sizeHint() const
{
    return QSize(int(std::ceil(m_side)), int(std::ceil(m_side)));
}

void SettingsIconWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QColor colour = m_colour ? m_colour() : VenkalControlLook::textPrimary();
    TarvoDesignIconGlyph::make(m_designIcon, m_systemName, m_side, m_symbolSize).paint(painter, QRectF(rect()), colour);
}

// ---- Section

SettingsSectionWidget::SettingsSectionWidget(const QString& title, const std::optional<QString>& iconSystemName,
    const std::optional<QString>& designIcon, QWidget* content, QWidget* parent)
    : QWidget(parent)
    , m_content(content)
{
    setAttribute(Qt::WA_StyledBackground, false);
    AccessibleRole::set(*this, QAccessible::Grouping);
    setAccessibleName(title);
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(padding, padding, padding, padding);
    stack->setSpacing(spacing);
    auto* header = m_header = new QWidget(this);
    header->setObjectName(QStringLiteral("settings-section-header"));
    header->setFixedHeight(headerHeight);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    // Without a symbol there is no icon, whatever design icon is named.
    if (iconSystemName) {
        m_icon = new SettingsIconWidget(*iconSystemName, designIcon, 28, 26, header);
        row->addWidget(m_icon, 0, Qt::AlignVCenter);
    }
    m_title = makeSettingsLabel(plainFormat(VenkalControlLook::sourceSerif(VenkalControlLook::Weight::semibold, 24)),
        &VenkalControlLook::textPrimary, 1, 1.0, header);
    m_title->setObjectName(QStringLiteral("settings-section-title"));
    AccessibleRole::set(*m_title, QAccessible::Heading);
    m_title->setText(title);
    m_title->setAccessibleName(title);
    row->addWidget(m_title, 1, Qt::AlignVCenter);
    stack->addWidget(header);
    if (content)
        stack->addWidget(content);
}

void SettingsSectionWidget::setTitle(const QString& title)
{
    m_title->setText(title);
    AccessibleText::setName(*m_title, title);
    // The section is the group its heading names.
    AccessibleText::setName(*this, title);
}

QList<QWidget*> SettingsSectionWidget::partsInView() const
{
    QList<QWidget*> parts { const_cast<SettingsSectionWidget*>(this), m_header };
    if (m_content)
        parts << m_content->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    return parts;
}

void SettingsSectionWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintRoundedSurface(painter, QRectF(rect()), settingsCardRadius, VenkalControlLook::content(), QColor(), 0);
}

// ---- Grouped list

int SettingsGroupedListLayout::columnCount(int width)
{
    return std::max(1, (std::max(0, width) + gridSpacing) / (minimumColumnWidth + gridSpacing));
}

SettingsGroupedListLayout::SettingsGroupedListLayout(QWidget* parent)
    : QLayout(parent)
{
    setContentsMargins(0, 0, 0, 0);
    setSpacing(gridSpacing);
}

SettingsGroupedListLayout::~SettingsGroupedListLayout()
{
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void SettingsGroupedListLayout::addItem(QLayoutItem* item)
{
    m_items.append(item);
}

int SettingsGroupedListLayout::count() const
{
    return int(m_items.size());
}

QLayoutItem* SettingsGroupedListLayout::itemAt(int index) const
{
    return index >= 0 && index < m_items.size() ? m_items.at(index) : nullptr;
}

QLayoutItem* SettingsGroupedListLayout::takeAt(int index)
{
    return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
}

QSize SettingsGroupedListLayout::sizeHint() const
{
    return QSize(minimumColumnWidth, heightForWidth(minimumColumnWidth));
}

QSize SettingsGroupedListLayout::minimumSize() const
{
    int widest = 0;
    for (QLayoutItem* item : m_items) {
        if (!item->isEmpty())
            widest = std::max(widest, item->minimumSize().width());
    }
    return QSize(widest, 0);
}

int SettingsGroupedListLayout::heightForWidth(int width) const
{
    return arrange(QRect(0, 0, width, 0), false);
}

void SettingsGroupedListLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int SettingsGroupedListLayout::arrange(const QRect& rect, bool apply) const
{
    QList<QLayoutItem*> visible;
    for (QLayoutItem* item : m_items) {
        if (!item->isEmpty())
            visible.append(item);
    }
    if (visible.isEmpty())
        return 0;
    const int columns = columnCount(rect.width());
    const qreal columnWidth = std::max<qreal>(0, (rect.width() - gridSpacing * (columns - 1)) / qreal(columns));
    int y = rect.top();
    for (qsizetype first = 0; first < visible.size(); first += columns) {
        int rowHeight = 0;
        const qsizetype last = std::min<qsizetype>(visible.size(), first + columns);
        for (qsizetype i = first; i < last; ++i) {
            QLayoutItem* item = visible.at(i);
            const int w = int(std::floor(columnWidth));
            const int h = item->hasHeightForWidth() ? item->heightForWidth(w) : item->sizeHint().height();
            rowHeight = std::max(rowHeight, std::max(h, item->minimumSize().height()));
        }
        if (apply) {
            for (qsizetype i = first; i < last; ++i) {
                QLayoutItem* item = visible.at(i);
                const qreal x = rect.left() + (i - first) * (columnWidth + gridSpacing);
                const int w = int(std::floor(columnWidth));
                const int h = item->hasHeightForWidth() ? item->heightForWidth(w) : item->sizeHint().height();
                item->setGeometry(QRect(int(std::round(x)), y, w, std::max(h, item->minimumSize().height())));
            }
        }
        y += rowHeight + gridSpacing;
    }
    return y - gridSpacing - rect.top();
}

// ---- Item card

SettingsItemCardWidget::SettingsItemCardWidget(QWidget* content, QWidget* parent)
    : QWidget(parent)
    , m_content(content)
{
    setMinimumHeight(minimumHeight);
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(horizontalPadding, 0, horizontalPadding, 0);
    stack->setSpacing(0);
    if (content)
        stack->addWidget(content, 1);
}

void SettingsItemCardWidget::paintEvent(QPaintEvent*)
{
    paintSettingsCard(*this, true);
}

// ---- Control rows

SettingsControlRowWidget::SettingsControlRowWidget(const QString& title, QWidget* control, bool titleShrinks, QWidget* parent)
    : QWidget(parent)
    , m_control(control)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 1, 0, 1);
    row->setSpacing(0);
    m_title = makeSettingsLabel(plainFormat(VenkalControlLook::figtree(VenkalControlLook::Weight::medium, 16)),
        &VenkalControlLook::textPrimary, 1, titleShrinks ? 0.75 : 1.0, this);
    m_title->setObjectName(QStringLiteral("settings-row-title"));
    m_title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setTitle(title);
    row->addWidget(m_title, 1, Qt::AlignVCenter);
    row->addSpacing(16);
    if (control) {
        control->setParent(this);
        control->setSizePolicy(QSizePolicy::Fixed, control->sizePolicy().verticalPolicy());
        row->addWidget(control, 0, Qt::AlignVCenter);
    }
}

void SettingsControlRowWidget::setTitle(const QString& title)
{
    m_title->setText(title);
    // The visible title names the control for assistive technologies.
    if (m_control)
        AccessibleText::setName(*m_control, title);
}

// ---- Menu selector

SettingsMenuSelectorWidget::SettingsMenuSelectorWidget(std::function<void(int value)> chosen, QWidget* parent)
    : VenkalMenuChromeWidget(VenkalButtonSize::medium, parent)
    , m_chosen(std::move(chosen))
{
    setLabelStyle(VenkalControlLook::figtree(VenkalControlLook::Weight::semibold, 14), &VenkalControlLook::textPrimary);
    // The kit's rows, not the platform's menu: that one is drawn white in every appearance.
    setRows([this] { return choices(); });
}

QString SettingsMenuSelectorWidget::label(const QList<SettingsMenuOption>& options, int selection)
{
    const auto found = std::find_if(
        options.cbegin(), options.cend(), [&](const SettingsMenuOption& option) { return option.value == selection; });
    return found == options.cend() ? QString() : found->title;
}

void SettingsMenuSelectorWidget::setOptions(const QList<SettingsMenuOption>& options, int selection)
{
    m_options = options;
    m_selection = selection;
    const QString shown = label(options, selection);
    if (text() != shown) {
        setText(shown);
        updateGeometry();
        QAccessibleValueChangeEvent event(this, shown);
        QAccessible::updateAccessibility(&event);
    }
}

QList<MenuRowEntry> SettingsMenuSelectorWidget::choices() const
{
    QList<MenuRowEntry> entries;
    const QPointer<const SettingsMenuSelectorWidget> self(this);
    for (const SettingsMenuOption& option : m_options) {
        entries.append({ option.title, option.value == m_selection, [self, value = option.value] {
                            if (self && self->m_chosen)
                                self->m_chosen(value);
                        } });
    }
    return entries;
}

// ---- Permission pill and row

PermissionStatusPillWidget::PermissionStatusPillWidget(QWidget* parent)
    : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void PermissionStatusPillWidget::setState(bool granted, const QString& text)
{
    if (m_granted == granted && m_text == text)
        return;
    m_granted = granted;
    m_text = text;
    updateGeometry();
    update();
}

QSize PermissionStatusPillWidget::sizeHint() const
{
    const QFont font = VenkalControlLook::figtree(VenkalControlLook::Weight::semibold, permissionPillFontSize);
    TrackedTextStyle style;
    style.font = font;
    qreal width = TrackedTextLayout(m_text, style).idealSize().width();
    if (m_granted)
        width += permissionPillFontSize + 2;
    return QSize(int(std::ceil(width)) + 2 * permissionPillPadding, permissionPillHeight);
}

void PermissionStatusPillWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintRoundedSurface(painter, QRectF(rect()), permissionPillRadius, QColor(),
        VenkalControlLook::outline(), 1.0);
    const QColor colour = VenkalControlLook::textPrimary();
    qreal x = permissionPillPadding;
    if (m_granted) {
        const VenkalControlLook::Symbol check = VenkalControlLook::symbol("checkmark"_symbol, permissionPillFontSize);
        if (check.codepoint)
            drawSymbolGlyph(painter, QRectF(x, 0, permissionPillFontSize, height()), check.font, check.codepoint, colour);
        x += permissionPillFontSize + 2;
    }
    TrackedTextStyle style;
    style.font = VenkalControlLook::figtree(VenkalControlLook::Weight::semibold, permissionPillFontSize);
    style.maxLines = 1;
    TrackedTextLayout(m_text, style).draw(painter, QRectF(x, 0, width() - x - permissionPillPadding, height()), colour);
}

PermissionActionRowWidget::PermissionActionRowWidget(std::function<void()> action, QWidget* parent)
    : QWidget(parent)
{
    setMinimumHeight(SettingsItemCardWidget::minimumHeight);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(SettingsItemCardWidget::horizontalPadding, 0, SettingsItemCardWidget::horizontalPadding, 0);
    row->setSpacing(16);
    auto* column = new QVBoxLayout;
    column->setSpacing(6);
    m_title = makeSettingsLabel(plainFormat(VenkalControlLook::figtree(VenkalControlLook::Weight::medium, 16)),
        &VenkalControlLook::textPrimary, 1, 0.75, this);
    m_title->setObjectName(QStringLiteral("permission-row-title"));
    m_title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_subtitle = makeSettingsLabel(plainFormat(VenkalControlLook::figtree(VenkalControlLook::Weight::medium, 13)),
        &VenkalControlLook::textSecondary, 0, 1.0, this);
    m_subtitle->setObjectName(QStringLiteral("permission-row-subtitle"));
    m_subtitle->hide();
    column->addStretch(1);
    column->addWidget(m_title);
    column->addWidget(m_subtitle);
    column->addStretch(1);
    row->addLayout(column, 1);
    m_pill = new PermissionStatusPillWidget(this);
    m_pill->setObjectName(QStringLiteral("permission-status-pill"));
    row->addWidget(m_pill, 0, Qt::AlignVCenter);
    VenkalButtonModel button;
    button.kind = VenkalButtonKind::filled;
    button.size = VenkalButtonSize::medium;
    m_button = new VenkalButtonWidget(button, this);
    m_button->setObjectName(QStringLiteral("permission-authorize"));
    connect(m_button, &QAbstractButton::clicked, this, [action = std::move(action)] {
        if (action)
            action();
    });
    row->addWidget(m_button, 0, Qt::AlignVCenter);
}

void PermissionActionRowWidget::setState(const Texts& texts, bool granted)
{
    m_title->setText(texts.title);
    m_subtitle->setText(texts.subtitle);
    m_subtitle->setVisible(!texts.subtitle.isEmpty());
    const QString state = granted ? texts.granted : texts.pending;
    m_pill->setState(granted, state);
    // Heard alone, "Granted" would not say which permission it is; joined as the button's
    // name is, from two texts of the catalog.
    AccessibleText::setName(*m_pill, texts.title + QStringLiteral(" — ") + state);
    AccessibleText::setName(*this, texts.title);
    m_button->setTitle(texts.authorize);
    // The button names what it authorizes, not only "Authorize".
    AccessibleText::setName(*m_button, texts.authorize + QStringLiteral(" — ") + texts.title);
    m_button->setVisible(!granted);
}

void PermissionActionRowWidget::paintEvent(QPaintEvent*)
{
    paintSettingsCard(*this, true);
}

}  // namespace venkal

#include "moc_settings_building_blocks.cpp"
