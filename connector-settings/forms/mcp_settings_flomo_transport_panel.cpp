#include "connector-settings/forms/mcp_settings_flomo_transport_panel.h"

#include "app/design/controls/buttons/venkal_button_widget.h"
#include "app/design/venkal_symbol_catalog.h"
#include "app/design/venkal_typography.h"
#include "app/shell/tarvo_palette.h"
#include "app/shell/tarvo_palette_values.h"
#include "connector-settings/view/mcp_settings_view_model.h"
#include "ui-kit/text/plain_label.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace venkal {

namespace {

QLabel* flomoPanelLabel(const QString& text, VenkalTextStyle style, const QColor& colour, const QString& name, QWidget* parent)
{
    auto* label = new PlainLabel(text, parent);
    label->setObjectName(name);
    label->setFont(VenkalTypography::font(style));
    QPalette colours = label->palette();
    colours.setColor(QPalette::WindowText, colour);
    label->setPalette(colours);
    return label;
}

QString flomoTransportName(ConnectedAppTransportKind transport)
{
    return transport == ConnectedAppTransportKind::mcp ? QStringLiteral("MCP") : QStringLiteral("Webhook");
}

// The check mark before the "Default" text, in the success colour.
class FlomoDefaultMarkWidget final : public QWidget {
public:
    FlomoDefaultMarkWidget(int side, QWidget* parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("flomoDefaultMark"));
        setFixedSize(side, side);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        VenkalSymbolCatalog::shared().paint(painter, QRectF(rect()), "checkmark.circle.fill"_symbol, TarvoPalette::shared().success(), height());
    }
};

} // namespace

MCPSettingsFlomoTransportPanelWidget::MCPSettingsFlomoTransportPanelWidget(MCPSettingsViewModel& model, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("flomoTransportPanel"));
    const TarvoPalette& palette = TarvoPalette::shared();
    const TarvoPaletteValues& colours = palette.current();
    const MCPSettingsViewState& state = model.state();
    const std::optional<ConnectedAppTransportKind> byDefault = model.effectiveFlomoDefaultTransport();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(8);

    auto* picker = new QHBoxLayout;
    picker->setSpacing(8);
    picker->addWidget(flomoPanelLabel(model.flomoConnectionMethodLabel(), VenkalTextStyle::caption, colours.textSecondary,
        QStringLiteral("flomoTransportTitle"), this));
    picker->addStretch(1);
    const bool locked = model.flomoTransportPickerLocked();
    for (ConnectedAppTransportKind transport : { ConnectedAppTransportKind::mcp, ConnectedAppTransportKind::webhook }) {
        VenkalButtonModel segment;
        segment.title = flomoTransportName(transport);
        segment.kind = state.selectedFlomoTransport == transport ? VenkalButtonKind::filled : VenkalButtonKind::outline;
        segment.size = VenkalButtonSize::small;
        auto* button = new VenkalButtonWidget(segment, this);
        button->setObjectName(QStringLiteral("flomoTransport-") + connectedAppTransportRawValue(transport));
        button->setCheckable(true);
        button->setChecked(state.selectedFlomoTransport == transport);
        button->setEnabled(!locked);
        connect(button, &QAbstractButton::clicked, this, [&model, transport] {
            if (model.state().selectedFlomoTransport == transport)
                return;
            model.setSelectedFlomoTransport(transport);
            // The draft just edited stays under the previous transport; the new one's is loaded.
            QCoro::connect(model.applyPreset(MCPSettingsConnectorPreset::flomo, false), &model, [] {});
        });
        picker->addWidget(button);
    }
    column->addLayout(picker);

    for (ConnectedAppTransportKind transport : { ConnectedAppTransportKind::mcp, ConnectedAppTransportKind::webhook }) {
        const QString id = connectedAppTransportRawValue(transport);
        const std::optional<VoiceWorkflowConnectorConfig> saved = model.flomoConnector(transport);
        auto* row = new QHBoxLayout;
        row->setSpacing(8);
        row->addWidget(flomoPanelLabel(flomoTransportName(transport), VenkalTextStyle::caption, colours.textPrimary,
            QStringLiteral("flomoRowName-") + id, this));
        row->addStretch(1);
        row->addWidget(flomoPanelLabel(model.flomoConnectionStatus(saved), VenkalTextStyle::caption,
            saved && saved->isEnabled ? palette.success() : colours.textTertiary, QStringLiteral("flomoRowStatus-") + id, this));
        if (byDefault == transport)
            row->addWidget(flomoPanelLabel(model.flomoDefaultLabel(), VenkalTextStyle::meta, colours.textSecondary,
                QStringLiteral("flomoRowDefault-") + id, this));
        column->addLayout(row);
    }

    auto* bottom = new QHBoxLayout;
    bottom->setSpacing(8);
    if (model.presentation() != MCPSettingsPresentation::studio) {
        auto* detail = flomoPanelLabel(model.flomoTransportDetail(), VenkalTextStyle::caption, colours.textSecondary,
            QStringLiteral("flomoTransportDetail"), this);
        detail->setWordWrap(true);
        bottom->addWidget(detail, 1);
    } else {
        bottom->addStretch(1);
    }
    if (MCPSettingsViewModel::flomoConnectionIsUsable(model.flomoConnector(state.selectedFlomoTransport))) {
        if (byDefault == state.selectedFlomoTransport) {
            auto* badge = new QHBoxLayout;
            badge->setSpacing(4);
            badge->addWidget(new FlomoDefaultMarkWidget(QFontMetrics(VenkalTypography::font(VenkalTextStyle::caption)).height(), this));
            badge->addWidget(flomoPanelLabel(model.flomoDefaultLabel(), VenkalTextStyle::caption, palette.success(),
                QStringLiteral("flomoDefaultLabel"), this));
            bottom->addLayout(badge);
        } else {
            VenkalButtonModel use;
            use.title = model.flomoUseDefaultLabel();
            use.kind = VenkalButtonKind::outline;
            use.size = VenkalButtonSize::small;
            auto* button = new VenkalButtonWidget(use, this);
            button->setObjectName(QStringLiteral("flomoUseDefault"));
            button->setEnabled(!model.flomoUseDefaultDisabled());
            connect(button, &QAbstractButton::clicked, &model, [&model] { model.useSelectedFlomoTransportByDefault(); });
            bottom->addWidget(button);
        }
    }
    column->addLayout(bottom);
    connect(&TarvoPalette::shared(), &TarvoPalette::appearanceModeDidChange, this, qOverload<>(&QWidget::update));
}

void MCPSettingsFlomoTransportPanelWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = TarvoPalette::shared().current().neutralFill;
    fill.setAlphaF(fill.alphaF() * 0.5f);
    QPainterPath surface;
    surface.addRoundedRect(QRectF(rect()), 12, 12);
    painter.fillPath(surface, fill);
}

} // namespace venkal

#include "moc_mcp_settings_flomo_transport_panel.cpp"
