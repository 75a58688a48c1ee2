#include "connector-settings/view/mcp_settings_app_card_widget.h"

#include "app/design/controls/surfaces/venkal_control_look.h"
#include "app/design/venkal_symbol_catalog.h"
#include "app/shell/tarvo_palette.h"
#include "app/shell/tarvo_palette_values.h"
#include "connector-settings/view/mcp_settings_view_model.h"
#include "ui-kit/access/keyboard_focus.h"
#include "ui-kit/text/painted_text.h"
#include "voice-workflows/clarification/voice_workflow_app_icon_asset.h"
#include "ui-kit/text/plain_text.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace venkal {

namespace {

using Preset = MCPSettingsConnectorPreset;

constexpr qreal mcpSettingsCardPadding = 12.0;
constexpr qreal mcpSettingsCardLogo = 34.0;
constexpr qreal mcpSettingsCardBadge = 32.0;
constexpr qreal mcpSettingsCardTextGap = 12.0;
constexpr qreal mcpSettingsCardBadgeGap = 8.0;

QFont mcpSettingsCardFont(qreal pixelSize, QFont::Weight weight)
{
    QFont font(QStringLiteral("Figtree"));
    font.setPixelSize(qRound(pixelSize));
    font.setWeight(weight);
    return font;
}

} // namespace

MCPSettingsAppCardWidget::MCPSettingsAppCardWidget(MCPSettingsViewModel& model, Preset preset, QWidget* parent)
    : QAbstractButton(parent)
    , m_model(model)
    , m_preset(preset)
{
    setObjectName(QStringLiteral("appCard-") + mcp_settings_preset::id(preset));
    setCursor(Qt::PointingHandCursor);
    KeyboardFocus::enable(*this);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    refresh();
}

void MCPSettingsAppCardWidget::refresh()
{
    const InterfaceLanguage language = m_model.language();
    setAccessibleName(mcp_settings_preset::title(m_preset, language));
    setPlainDescription(*this, mcp_settings_preset::connectionMethodLabel(m_preset, language));
    update();
}

QSize MCPSettingsAppCardWidget::sizeHint() const { return minimumSizeHint().expandedTo(QSize(180, 64)); }

// Room for the logo, the badge and the longer of the title and the connection method as the
// language writes them, whole.
QSize MCPSettingsAppCardWidget::minimumSizeHint() const
{
    const InterfaceLanguage language = m_model.language();
    const qreal words = std::max(QFontMetricsF(mcpSettingsCardFont(16, QFont::Medium)).horizontalAdvance(mcp_settings_preset::title(m_preset, language)),
        QFontMetricsF(mcpSettingsCardFont(12, QFont::Normal)).horizontalAdvance(mcp_settings_preset::connectionMethodLabel(m_preset, language)));
    const qreal chrome = 2 + 2 * mcpSettingsCardPadding + mcpSettingsCardLogo + mcpSettingsCardTextGap + mcpSettingsCardBadgeGap
        + mcpSettingsCardBadge;
    return QSize(std::max(158, int(std::ceil(chrome + words)) + 1), 64);
}

QColor MCPSettingsAppCardWidget::statusColor(bool isConnected, bool isEnabled, Preset preset)
{
    const TarvoPalette& palette = TarvoPalette::shared();
    if (isConnected)
        return isEnabled ? palette.success() : palette.current().textTertiary;
    if (preset == Preset::notion && palette.mode() != TarvoAppearanceMode::light)
        return palette.current().textPrimary;
    return mcp_settings_preset::brandColor(preset);
}

QColor MCPSettingsAppCardWidget::selectedStrokeColor(const QColor& status, Preset preset)
{
    if (preset == Preset::customMCP)
        return QColor(154, 168, 255);
    QColor stroke = status;
    stroke.setAlphaF(0.92f);
    return stroke;
}

void MCPSettingsAppCardWidget::paintPresetLogo(QPainter& painter, const QRectF& frame, Preset preset, const QString& title)
{
    const TarvoPaletteValues& colours = TarvoPalette::shared().current();
    QPainterPath tile;
    if (const std::optional<QString> resource = mcp_settings_preset::officialIconResourceName(preset)) {
        tile.addRoundedRect(frame, 4, 4);
        const qreal scale = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
        if (const std::optional<QImage> icon = VoiceWorkflowAppIconAsset::image(*resource, qRound(frame.width() * scale))) {
            painter.save();
            painter.setClipPath(tile);
            painter.drawImage(frame, *icon);
            painter.restore();
        } else {
            painter.fillPath(tile, colours.neutralFill);
            painter.setPen(colours.textPrimary);
            painter.setFont(mcpSettingsCardFont(16, QFont::Bold));
            painted_text::draw(painter, frame, Qt::AlignCenter, title.left(1));
        }
        QColor hairline(Qt::white);
        hairline.setAlphaF(0.1f);
        painter.setPen(QPen(hairline, 0.8));
        painter.drawPath(tile);
        return;
    }
    tile.addRoundedRect(frame, 12, 12);
    painter.fillPath(tile, colours.brandSoft);
    QColor stroke = colours.brandDeep;
    stroke.setAlphaF(0.28f);
    painter.setPen(QPen(stroke, 1));
    painter.drawPath(tile);
    VenkalSymbolCatalog::shared().paint(painter, frame, "point.3.connected.trianglepath.dotted"_symbol, colours.brandDeep, 16);
}

void MCPSettingsAppCardWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const TarvoPalette& palette = TarvoPalette::shared();
    const TarvoPaletteValues& colours = palette.current();
    const MCPSettingsViewModel::AppCard card = m_model.appCard(m_preset);
    const bool isSelected = m_model.state().selectedPreset == m_preset;
    const QColor status = statusColor(card.isConnected, card.isEnabled, m_preset);

    const QRectF bounds = QRectF(rect()).adjusted(1, 1, -1, -1);
    QPainterPath shape;
    shape.addRoundedRect(bounds, 12, 12);
    painter.fillPath(shape, colours.card);
    painter.setPen(isSelected ? QPen(selectedStrokeColor(status, m_preset), 1.5) : QPen(palette.outline(), 1));
    painter.drawPath(shape);
    if (KeyboardFocus::showsRing(*this))
        KeyboardFocus::paintRing(painter, shape, VenkalControlLook::focusRing());

    const QRectF logo(bounds.left() + mcpSettingsCardPadding, bounds.center().y() - mcpSettingsCardLogo / 2, mcpSettingsCardLogo,
        mcpSettingsCardLogo);
    QColor shadow = status;
    shadow.setAlphaF(card.isConnected || isSelected ? 0.2f : 0.06f);
    QPainterPath shadowShape;
    shadowShape.addRoundedRect(logo.translated(0, 3).adjusted(-2, -2, 2, 2), 8, 8);
    painter.fillPath(shadowShape, shadow);
    const QString title = mcp_settings_preset::title(m_preset, m_model.language());
    paintPresetLogo(painter, logo, m_preset, title);

    const QRectF badge(bounds.right() - mcpSettingsCardPadding - mcpSettingsCardBadge, bounds.center().y() - mcpSettingsCardBadge / 2,
        mcpSettingsCardBadge, mcpSettingsCardBadge);
    QPainterPath badgeShape;
    badgeShape.addRoundedRect(badge, 4, 4);
    painter.setPen(QPen(palette.outline(), 1));
    painter.drawPath(badgeShape);
    const QString symbol = !card.isConnected ? "plus.circle"_symbol
        : card.isEnabled                     ? "checkmark.circle.fill"_symbol
                                             : "pause.circle.fill"_symbol;
    VenkalSymbolCatalog::shared().paint(painter, badge, symbol, card.isConnected ? colours.textPrimary : colours.textSecondary, 16);

    const qreal textLeft = logo.right() + mcpSettingsCardTextGap;
    const QRectF text(textLeft, bounds.top() + mcpSettingsCardPadding, badge.left() - mcpSettingsCardBadgeGap - textLeft,
        bounds.height() - 2 * mcpSettingsCardPadding);
    painter.setPen(colours.textPrimary);
    painter.setFont(mcpSettingsCardFont(16, QFont::Medium));
    const QFontMetricsF titleMetrics(painter.font());
    // The title and the method are the program's own words, never shortened: the grid gives every
    // card their room, and a card without it is told by the text fit witness as a cut text.
    painted_text::draw(painter, QRectF(text.left(), text.top(), text.width(), titleMetrics.height()),
        Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, title);
    painter.setPen(colours.textSecondary);
    painter.setFont(mcpSettingsCardFont(12, QFont::Normal));
    const QFontMetricsF methodMetrics(painter.font());
    painted_text::draw(painter,
        QRectF(text.left(), text.top() + titleMetrics.height() + 4, text.width(), methodMetrics.height()),
        Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, mcp_settings_preset::connectionMethodLabel(m_preset, m_model.language()));
}

} // namespace venkal

#include "moc_mcp_settings_app_card_widget.cpp"
