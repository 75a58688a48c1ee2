#include "studio/page/studio_overview_widgets.h"

#include "studio/page/studio_card_widgets.h"

#include "app/design/controls/buttons/venkal_button_widget.h"
#include "app/design/venkal_text_style.h"
#include "app/design/venkal_typography.h"
#include "app/shell/tarvo_palette.h"
#include "home/dashboard/home_dashboard_geometry_layout.h"
#include "ui-kit/access/accessible_role.h"
#include "ui-kit/surfaces/continuous_rounded_rect.h"
#include "voice-workflows/clarification/voice_workflow_app_icon_asset.h"
#include "voice-workflows/clarification/voice_workflow_app_icon_view.h"
#include "voice-workflows/clarification/voice_workflow_app_icon_view_model.h"
#include "ui-kit/text/plain_text.h"

#include <QBoxLayout>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace venkal {

StudioOverviewCard::StudioOverviewCard(
    const QString& title, const QString& actionTitle, std::function<void()> action, QWidget* content, QWidget* parent)
    : QWidget(parent)
    , m_fullTitle(title)
{
    const TarvoPaletteValues& palette = TarvoPalette::shared().current();
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(16, 16, 16, 16);
    stack->setSpacing(12);
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    m_title = studio_parts::label(title, VenkalTextStyle::cardTitle, palette.textPrimary, this);
    setPlainToolTip(*m_title, title);
    m_title->setMinimumWidth(0);
    m_title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(m_title, 1);
    row->addSpacing(8);
    m_action = new VenkalButtonWidget(VenkalButtonModel { actionTitle, {}, VenkalButtonKind::filled, VenkalButtonSize::small }, this);
    m_action->setAccessibleName(actionTitle + QStringLiteral(", ") + title);
    m_action->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(m_action, &QAbstractButton::clicked, this, [action] {
        if (action)
            action();
    });
    row->addWidget(m_action);
    stack->addLayout(row);
    if (content)
        stack->addWidget(content);
    stack->addStretch(1);
    setMinimumHeight(120);
}

void StudioOverviewCard::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const QFontMetricsF metrics(m_title->font());
    m_title->setText(metrics.elidedText(m_fullTitle, Qt::ElideRight, std::max(0, m_title->width())));
}

void StudioOverviewCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const TarvoPaletteValues& palette = TarvoPalette::shared().current();
    const QPainterPath shape = continuousRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12);
    painter.fillPath(shape, palette.subtleSurface);
    painter.setPen(QPen(palette.outline, 1));
    painter.drawPath(shape);
}

QWidget* makeStudioOverviewLayout(QWidget* profile, QWidget* connections, QWidget* parent)
{
    auto* row = new QWidget(parent);
    row->setObjectName(QStringLiteral("studio.overview"));
    auto* layout = new HomeResponsiveRowBox(HomeResponsiveRow { 736, 16, true, false, 0 }, row);
    profile->setParent(row);
    connections->setParent(row);
    layout->addWidget(profile);
    layout->addWidget(connections);
    return row;
}

StudioConnectedAppIcons::StudioConnectedAppIcons(
    const QList<VoiceWorkflowConnectorConfig>& connectors, const QString& emptyTitle, InterfaceLanguage language,
    QWidget* parent)
    : QWidget(parent)
    , m_connectors(connectors)
{
    setObjectName(QStringLiteral("studio.connectedApps"));
    const TarvoPaletteValues& palette = TarvoPalette::shared().current();
    if (connectors.isEmpty()) {
        m_empty = studio_parts::label(emptyTitle, VenkalTextStyle::meta, palette.textSecondary, this);
        setPlainToolTip(*m_empty, emptyTitle);
        setAccessibleName(emptyTitle);
        return;
    }
    for (const VoiceWorkflowConnectorConfig& connector : connectors) {
        const QString name = shownName(connector, language);
        m_names.append(name);
        auto* model = new VoiceWorkflowAppIconViewModel(VoiceWorkflowAppIconAsset::resourceName(connector), name, 4, 12, this);
        auto* icon = new VoiceWorkflowAppIconView(*model, this);
        icon->setFixedSize(24, 24);
        setPlainToolTip(*icon, name);
        AccessibleRole::setHidden(*icon, true);
        m_icons.append(icon);
    }
    m_overflow = studio_parts::label(QString(), VenkalTextStyle::meta, palette.textSecondary, this);
    AccessibleRole::setHidden(*m_overflow, true);
    setAccessibleName(m_names.join(QStringLiteral(", ")));
    AccessibleRole::set(*this, QAccessible::StaticText);
    setMinimumHeight(24);
    arrange();
}

int StudioConnectedAppIcons::limitFor(int count, double width, double overflowWidth)
{
    for (const int limit : { 6, 4, 2, 0 }) {
        const int shown = std::min(limit, count);
        const bool hidden = count > shown;
        const double natural = shown * 24 + std::max(0, shown - 1) * 8 + (hidden ? (shown > 0 ? 8 : 0) + overflowWidth : 0);
        if (natural <= width)
            return limit;
    }
    return 0;
}

QString StudioConnectedAppIcons::overflowText() const
{
    const int hidden = int(m_connectors.size()) - m_shown;
    return hidden > 0 ? QStringLiteral("+") + QString::number(hidden) : QString();
}

QString StudioConnectedAppIcons::overflowToolTip() const
{
    return m_names.mid(m_shown).join(QStringLiteral(", "));
}

QString StudioConnectedAppIcons::shownName(const VoiceWorkflowConnectorConfig& connector, InterfaceLanguage language)
{
    switch (connector.kind) {
    case VoiceWorkflowConnectorKind::appleMail:
    case VoiceWorkflowConnectorKind::appleNotes:
    case VoiceWorkflowConnectorKind::appleReminders:
    case VoiceWorkflowConnectorKind::appleCalendar:
        return voiceWorkflowTitle(connector.kind, language);
    default:
        return connector.effectiveDisplayName();
    }
}

QSize StudioConnectedAppIcons::sizeHint() const
{
    if (m_empty)
        return m_empty->sizeHint();
    const int shown = std::min<int>(6, int(m_connectors.size()));
    return QSize(shown * 24 + (shown - 1) * 8 + 40, 24);
}

void StudioConnectedAppIcons::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    arrange();
}

void StudioConnectedAppIcons::arrange()
{
    if (m_empty) {
        const QFontMetricsF metrics(m_empty->font());
        m_empty->setText(metrics.elidedText(m_empty->toolTip(), Qt::ElideRight, width()));
        m_empty->setGeometry(0, 0, width(), std::max(24, int(std::ceil(metrics.height()))));
        return;
    }
    const QFontMetricsF metrics(m_overflow->font());
    const int count = int(m_connectors.size());
    const double overflowWidth = metrics.horizontalAdvance(QStringLiteral("+") + QString::number(count));
    const int limit = limitFor(count, width(), overflowWidth);
    m_shown = std::min(limit, count);
    int x = 0;
    for (int i = 0; i < count; ++i) {
        m_icons[i]->setVisible(i < m_shown);
        if (i < m_shown) {
            m_icons[i]->move(x, 0);
            x += 32;
        }
    }
    m_overflow->setText(overflowText());
    setPlainToolTip(*m_overflow, overflowToolTip());
    m_overflow->setVisible(m_shown < count);
    m_overflow->adjustSize();
    m_overflow->move(x, (24 - m_overflow->height()) / 2);
}

namespace {

constexpr int studioSectionPickerSpacing = 8;

} // namespace

StudioSectionPicker::StudioSectionPicker(const QStringList& titles, int selected, std::function<void(int)> select, QWidget* parent)
    : QWidget(parent)
    , m_selected(selected)
{
    m_layout = new QBoxLayout(QBoxLayout::LeftToRight, this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(studioSectionPickerSpacing);
    // The picker's own hints decide how narrow it may get; the layout follows the width given.
    m_layout->setSizeConstraint(QLayout::SetNoConstraint);
    for (qsizetype i = 0; i < titles.size(); ++i) {
        const bool isSelected = i == selected;
        auto* button = new VenkalButtonWidget(
            VenkalButtonModel { titles[i], {}, isSelected ? VenkalButtonKind::filled : VenkalButtonKind::gray, VenkalButtonSize::medium },
            this);
        button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        AccessibleRole::setSelected(*button, isSelected);
        const int index = int(i);
        connect(button, &QAbstractButton::clicked, this, [this, select, index] {
            if (select && index != m_selected)
                select(index);
        });
        m_layout->addWidget(button, 0, Qt::AlignLeft);
        m_buttons.append(button);
    }
    m_layout->addStretch(1);
    // As tall as its row or column needs at the width given, never squeezed below it.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setMinimumHeight(heightForWidth(sizeHint().width()));
}

bool StudioSectionPicker::rowFits(int width) const
{
    int needed = 0;
    for (const QAbstractButton* button : m_buttons)
        needed += button->sizeHint().width();
    needed += studioSectionPickerSpacing * int(qMax<qsizetype>(0, m_buttons.size() - 1));
    return needed <= width;
}

bool StudioSectionPicker::isStacked() const { return m_layout->direction() == QBoxLayout::TopToBottom; }

int StudioSectionPicker::heightForWidth(int width) const
{
    int row = 0;
    int column = 0;
    for (const QAbstractButton* button : m_buttons) {
        row = qMax(row, button->sizeHint().height());
        column += button->sizeHint().height();
    }
    column += studioSectionPickerSpacing * int(qMax<qsizetype>(0, m_buttons.size() - 1));
    return rowFits(width) ? row : column;
}

QSize StudioSectionPicker::sizeHint() const
{
    int width = 0;
    for (const QAbstractButton* button : m_buttons)
        width += button->sizeHint().width();
    width += studioSectionPickerSpacing * int(qMax<qsizetype>(0, m_buttons.size() - 1));
    return { width, heightForWidth(width) };
}

QSize StudioSectionPicker::minimumSizeHint() const
{
    int widest = 0;
    for (const QAbstractButton* button : m_buttons)
        widest = qMax(widest, button->sizeHint().width());
    return { widest, heightForWidth(widest) };
}

void StudioSectionPicker::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const QBoxLayout::Direction wanted = rowFits(width()) ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
    if (m_layout->direction() != wanted) {
        m_layout->setDirection(wanted);
        // The layout around reads the height of a row or of a column.
        setMinimumHeight(heightForWidth(width()));
        updateGeometry();
    }
}

}  // namespace venkal

#include "moc_studio_overview_widgets.cpp"
