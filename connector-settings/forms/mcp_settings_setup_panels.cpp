#include "connector-settings/forms/mcp_settings_setup_panels.h"

#include "app/design/controls/buttons/venkal_button_widget.h"
#include "app/design/venkal_symbol_catalog.h"
#include "app/design/venkal_typography.h"
#include "app/shell/tarvo_palette.h"
#include "app/shell/tarvo_palette_values.h"
#include "connector-settings/view/mcp_settings_app_card_widget.h"
#include "connector-settings/view/mcp_settings_connector_preset.h"
#include "connector-settings/view/mcp_settings_labels.h"
#include "connector-settings/view/mcp_settings_view_model.h"
#include "ui-kit/surfaces/colour_contrast.h"
#include "ui-kit/text/painted_text.h"
#include "ui-kit/text/plain_text.h"

#include <QDesktopServices>
#include <QScrollArea>
#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QtMath>

namespace venkal {

namespace {

using Preset = MCPSettingsConnectorPreset;

QColor mcpSettingsPanelAlpha(QColor colour, qreal opacity)
{
    colour.setAlphaF(float(colour.alphaF() * opacity));
    return colour;
}

void mcpSettingsPanelTextColour(QLabel* label, const QColor& colour)
{
    QPalette colours = label->palette();
    colours.setColor(QPalette::WindowText, colour);
    label->setPalette(colours);
}

// The provider's logo in its 38-point frame, over a soft shadow in the accent.
class MCPSettingsGuidedLogoWidget final : public QWidget {
public:
    MCPSettingsGuidedLogoWidget(Preset preset, QString title, QWidget* parent)
        : QWidget(parent)
        , m_preset(preset)
        , m_title(std::move(title))
    {
        setFixedSize(38, 44);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF frame(0, 0, 38, 38);
        QPainterPath shadow;
        shadow.addRoundedRect(frame.translated(0, 4).adjusted(2, 2, -2, 0), 10, 10);
        painter.fillPath(shadow, mcpSettingsPanelAlpha(MCPSettingsGuidedProviderPanelWidget::accent(m_preset), 0.18));
        MCPSettingsAppCardWidget::paintPresetLogo(painter, frame, m_preset, m_title);
    }

private:
    Preset m_preset;
    QString m_title;
};

// The badge beside the title: caption text in the accent on a capsule of the accent.
class MCPSettingsGuidedBadgeWidget final : public QWidget {
public:
    MCPSettingsGuidedBadgeWidget(Preset preset, QString text, QWidget* parent)
        : QWidget(parent)
        , m_preset(preset)
        , m_text(std::move(text))
    {
        setObjectName(QStringLiteral("guidedProviderBadge"));
        setFont(VenkalTypography::font(VenkalTextStyle::caption));
        setFixedSize(qCeil(QFontMetricsF(font()).horizontalAdvance(m_text)) + 16, 22);
    }
    const QString& text() const { return m_text; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor accent = MCPSettingsGuidedProviderPanelWidget::accent(m_preset);
        QPainterPath capsule;
        capsule.addRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
        painter.fillPath(capsule, mcpSettingsPanelAlpha(accent, 0.13));
        painter.setPen(accent);
        painted_text::draw(painter, rect(), Qt::AlignCenter, m_text);
    }

private:
    Preset m_preset;
    QString m_text;
};

// One setup step: its number in a filled circle of the accent, then the step's one line,
// shrunk to 82 % before it is cut short.
class MCPSettingsGuidedStepChipWidget final : public QWidget {
public:
    MCPSettingsGuidedStepChipWidget(Preset preset, int number, QString text, QWidget* parent)
        : QWidget(parent)
        , m_preset(preset)
        , m_number(number)
        , m_text(std::move(text))
    {
        setObjectName(QStringLiteral("guidedProviderStep"));
        setFixedHeight(34);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setMinimumWidth(60);
        setPlainToolTip(*this, m_text);
    }
    const QString& text() const { return m_text; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const TarvoPaletteValues& colours = TarvoPalette::shared().current();
        const QColor accent = MCPSettingsGuidedProviderPanelWidget::accent(m_preset);
        QPainterPath chip;
        chip.addRoundedRect(QRectF(rect()), 4, 4);
        painter.fillPath(chip, mcpSettingsPanelAlpha(colours.neutralFill, 0.6));
        const QRectF circle(8, (height() - 20) / 2.0, 20, 20);
        painter.setPen(Qt::NoPen);
        painter.setBrush(accent);
        painter.drawEllipse(circle);
        painter.setPen(MCPSettingsGuidedProviderPanelWidget::onAccent(m_preset));
        painter.setFont(VenkalTypography::sans(12, QFont::DemiBold));
        painted_text::draw(painter, circle, Qt::AlignCenter, QString::number(m_number));

        const QRectF line(circle.right() + 6, 0, width() - circle.right() - 6 - 8, height());
        QFont font = VenkalTypography::font(VenkalTextStyle::caption);
        const qreal advance = QFontMetricsF(font).horizontalAdvance(m_text);
        if (advance > line.width() && advance > 0) {
            const qreal scale = qMax(0.82, line.width() / advance);
            if (font.pixelSize() > 0)
                font.setPixelSize(qMax(1, qFloor(font.pixelSize() * scale)));
            else
                font.setPointSizeF(font.pointSizeF() * scale);
        }
        painter.setFont(font);
        painter.setPen(colours.textSecondary);
        painted_text::draw(painter, line, Qt::AlignLeft | Qt::AlignVCenter, m_text, Qt::ElideRight);
    }

private:
    Preset m_preset;
    int m_number;
    QString m_text;
};

// One parent the Notion token reaches: its symbol, its name on one line and its kind.
class MCPSettingsNotionInboxRowWidget final : public QAbstractButton {
public:
    MCPSettingsNotionInboxRowWidget(VoiceWorkflowNotionInbox inbox, QString kind, QWidget* parent)
        : QAbstractButton(parent)
        , m_inbox(std::move(inbox))
        , m_kind(std::move(kind))
    {
        setObjectName(QStringLiteral("notionInboxCandidate"));
        setText(m_inbox.displayName);
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setFixedHeight(QFontMetrics(VenkalTypography::font(VenkalTextStyle::caption)).height() + 16);
    }
    const VoiceWorkflowNotionInbox& inbox() const { return m_inbox; }
    QSize sizeHint() const override { return QSize(240, height()); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const TarvoPaletteValues& colours = TarvoPalette::shared().current();
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 4, 4);
        painter.fillPath(shape, mcpSettingsPanelAlpha(colours.neutralFill, 0.62));
        const QFont caption = VenkalTypography::font(VenkalTextStyle::caption);
        const QFont meta = VenkalTypography::font(VenkalTextStyle::meta);
        const qreal symbolSide = QFontMetricsF(caption).height();
        const QRectF symbol(10, (height() - symbolSide) / 2, symbolSide, symbolSide);
        VenkalSymbolCatalog::shared().paint(painter, symbol,
            MCPSettingsViewModel::notionInboxIsPage(m_inbox) ? "doc.text"_symbol : "tablecells"_symbol, colours.textSecondary, symbolSide);
        const qreal kindWidth = QFontMetricsF(meta).horizontalAdvance(m_kind);
        const QRectF kind(width() - 10 - kindWidth, 0, kindWidth, height());
        painter.setFont(meta);
        painter.setPen(colours.textTertiary);
        painted_text::draw(painter, kind, Qt::AlignVCenter | Qt::AlignRight, m_kind);
        const QRectF name(symbol.right() + 9, 0, qMax(0.0, kind.left() - 9 - symbol.right() - 9), height());
        painter.setFont(caption);
        painter.setPen(colours.textPrimary);
        painted_text::draw(painter, name, Qt::AlignVCenter | Qt::AlignLeft, m_inbox.displayName, Qt::ElideRight);
    }

private:
    VoiceWorkflowNotionInbox m_inbox;
    QString m_kind;
};

// A symbol drawn in a colour of the palette at a fixed size.
class MCPSettingsPanelSymbolWidget final : public QWidget {
public:
    MCPSettingsPanelSymbolWidget(QString symbol, std::function<QColor()> colour, int side, QWidget* parent)
        : QWidget(parent)
        , m_symbol(std::move(symbol))
        , m_colour(std::move(colour))
    {
        setFixedSize(side, side);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        VenkalSymbolCatalog::shared().paint(painter, QRectF(rect()), m_symbol, m_colour(), height());
    }

private:
    QString m_symbol;
    std::function<QColor()> m_colour;
};

VenkalButtonWidget* mcpSettingsPanelButton(const QString& title, const QString& symbol, VenkalButtonKind kind, const QString& name,
    QWidget* parent)
{
    VenkalButtonModel model;
    model.title = title;
    model.systemImage = symbol;
    model.kind = kind;
    model.size = VenkalButtonSize::medium;
    auto* button = new VenkalButtonWidget(model, parent);
    button->setObjectName(name);
    return button;
}

void paintMCPSettingsPanelSurface(QWidget& widget, const QColor& fill, const QColor& stroke)
{
    QPainter painter(&widget);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath surface;
    surface.addRoundedRect(QRectF(widget.rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    painter.fillPath(surface, fill);
    painter.setPen(QPen(stroke, 1));
    painter.drawPath(surface);
}

} // namespace

MCPSettingsGuidedProviderPanelWidget::MCPSettingsGuidedProviderPanelWidget(MCPSettingsViewModel& model, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
{
    setObjectName(QStringLiteral("guidedProviderPanel"));
    const Preset preset = m_model.state().selectedPreset;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(14);

    auto* header = new QHBoxLayout;
    header->setSpacing(12);
    header->addWidget(new MCPSettingsGuidedLogoWidget(preset, mcp_settings_preset::title(preset, m_model.language()), this), 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(5);
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    m_title = mcp_settings_labels::styled(m_model.guidedProviderTitle(), VenkalTextStyle::bodyStrong, QStringLiteral("guidedProviderTitle"), this);
    titleRow->addWidget(m_title);
    titleRow->addWidget(new MCPSettingsGuidedBadgeWidget(preset, m_model.guidedProviderBadgeText(), this));
    titleRow->addStretch(1);
    texts->addLayout(titleRow);
    m_summary = mcp_settings_labels::styled(m_model.guidedProviderSummary(), VenkalTextStyle::meta, QStringLiteral("guidedProviderSummary"), this);
    m_summary->setWordWrap(true);
    texts->addWidget(m_summary);
    header->addLayout(texts, 1);
    column->addLayout(header);

    auto* steps = new QHBoxLayout;
    steps->setSpacing(8);
    int number = 0;
    for (const QString& step : m_model.guidedProviderSteps())
        steps->addWidget(new MCPSettingsGuidedStepChipWidget(preset, ++number, step, this), 1);
    column->addLayout(steps);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    const bool busy = m_model.state().isSaving;
    auto* integrations = mcpSettingsPanelButton(m_model.guidedProviderIntegrationsButtonTitle(), "safari"_symbol, VenkalButtonKind::filled,
        QStringLiteral("guidedProviderIntegrations"), this);
    auto* connections = mcpSettingsPanelButton(m_model.guidedProviderConnectionsButtonTitle(), "rectangle.connected.to.line.below"_symbol,
        VenkalButtonKind::outline, QStringLiteral("guidedProviderConnections"), this);
    for (VenkalButtonWidget* button : { integrations, connections }) {
        button->setEnabled(!busy);
        buttons->addWidget(button);
    }
    connect(integrations, &QAbstractButton::clicked, this, [this] { open(integrationsURL()); });
    connect(connections, &QAbstractButton::clicked, this, [this] { open(connectionsURL()); });
    buttons->addStretch(1);
    column->addLayout(buttons);

    restyle();
    connect(&TarvoPalette::shared(), &TarvoPalette::appearanceModeDidChange, this, &MCPSettingsGuidedProviderPanelWidget::restyle);
}

QColor MCPSettingsGuidedProviderPanelWidget::accent(Preset preset)
{
    const TarvoPalette& palette = TarvoPalette::shared();
    return palette.usesDarkHUDSurface() ? palette.current().textPrimary : mcp_settings_preset::brandColor(preset);
}

QColor MCPSettingsGuidedProviderPanelWidget::onAccent(Preset preset)
{
    return colour_contrast::legibleOn(TarvoPalette::shared().current().textOnAccent, accent(preset));
}

QUrl MCPSettingsGuidedProviderPanelWidget::integrationsURL()
{
    return QUrl(QStringLiteral(VENKAL_NOTION_WEB_APP_ORIGIN "/developers"));
}

QUrl MCPSettingsGuidedProviderPanelWidget::connectionsURL()
{
    return QUrl(QStringLiteral(VENKAL_NOTION_WEB_APP_ORIGIN "/developers/connections/"));
}

void MCPSettingsGuidedProviderPanelWidget::restyle()
{
    const TarvoPaletteValues& colours = TarvoPalette::shared().current();
    mcpSettingsPanelTextColour(m_title, colours.textPrimary);
    mcpSettingsPanelTextColour(m_summary, colours.textSecondary);
    update();
}

void MCPSettingsGuidedProviderPanelWidget::open(const QUrl& page)
{
    // A waiting voice command's panel steps aside before the browser takes the screen.
    m_model.externalSettingsOpened();
    if (m_opener)
        m_opener(page);
    else
        QDesktopServices::openUrl(page);
}

void MCPSettingsGuidedProviderPanelWidget::paintEvent(QPaintEvent*)
{
    const TarvoPaletteValues& colours = TarvoPalette::shared().current();
    paintMCPSettingsPanelSurface(*this, mcpSettingsPanelAlpha(colours.neutralFill, 0.58),
        mcpSettingsPanelAlpha(accent(m_model.state().selectedPreset), 0.26));
}

MCPSettingsCapabilityProfilePanelWidget::MCPSettingsCapabilityProfilePanelWidget(MCPSettingsViewModel& model, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("capabilityProfilePanel"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(12, 12, 12, 12);
    outer->setSpacing(10);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    // The feature's name is the same in every language.
    m_title = mcp_settings_labels::styled(QStringLiteral("Vozudi Ridi"), VenkalTextStyle::caption, QStringLiteral("capabilityProfileTitle"), this);
    m_notice = mcp_settings_labels::styled(model.capabilityProfileNotice(), VenkalTextStyle::meta, QStringLiteral("capabilityProfileNotice"), this);
    m_notice->setWordWrap(true);
    texts->addWidget(m_title);
    texts->addWidget(m_notice);
    outer->addLayout(texts);
    restyle();
    connect(&TarvoPalette::shared(), &TarvoPalette::appearanceModeDidChange, this, &MCPSettingsCapabilityProfilePanelWidget::restyle);
}

void MCPSettingsCapabilityProfilePanelWidget::restyle()
{
    const TarvoPaletteValues& colours = TarvoPalette::shared().current();
    mcpSettingsPanelTextColour(m_title, colours.textPrimary);
    mcpSettingsPanelTextColour(m_notice, colours.textSecondary);
    update();
}

void MCPSettingsCapabilityProfilePanelWidget::paintEvent(QPaintEvent*)
{
    const TarvoPalette& palette = TarvoPalette::shared();
    paintMCPSettingsPanelSurface(*this, mcpSettingsPanelAlpha(palette.current().neutralFill, 0.45), mcpSettingsPanelAlpha(palette.outline(), 0.62));
}

MCPSettingsNotionInboxPanelWidget::MCPSettingsNotionInboxPanelWidget(MCPSettingsViewModel& model,
    const VoiceWorkflowConnectorConfig& connector, RecoveryHooks hooks, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_hooks(std::move(hooks))
{
    setObjectName(QStringLiteral("notionInboxPanel"));
    const TarvoPaletteValues& colours = TarvoPalette::shared().current();
    const MCPSettingsViewState& state = m_model.state();
    const bool plainSettings = !m_model.recoveryFocus() && m_model.presentation() != MCPSettingsPresentation::studio;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(10);

    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    header->addWidget(new MCPSettingsPanelSymbolWidget("tray.full"_symbol, [] { return TarvoPalette::shared().current().brand; }, 15, this));
    auto* title = new PlainLabel(m_model.localized(QStringLiteral("默认 Inbox"), QStringLiteral("Default Inbox")), this);
    title->setObjectName(QStringLiteral("notionInboxTitle"));
    title->setFont(VenkalTypography::sans(12, QFont::Medium));
    mcpSettingsPanelTextColour(title, colours.textPrimary);
    header->addWidget(title);
    header->addStretch(1);
    const bool isSet = MCPSettingsViewModel::notionInboxIsSet(connector.notionInbox);
    // A workspace's page title comes from outside: plain text, one line.
    auto* current = mcp_settings_labels::styled(isSet ? connector.notionInbox->displayName : m_model.localized(QStringLiteral("尚未设置"), QStringLiteral("Not set")),
        VenkalTextStyle::meta, QStringLiteral("notionInbox"), this);
    mcpSettingsPanelTextColour(current, isSet ? colours.brand : colours.textSecondary);
    header->addWidget(current);
    column->addLayout(header);

    if (plainSettings) {
        auto* explanation = mcp_settings_labels::styled(m_model.localized(
            QStringLiteral("先在 Notion Connections 中授权页面或数据库，再返回这里选择 Inbox。之后，Vozudi Ridi 和智能操作只会在这个位置新建内容。"),
            QStringLiteral("First authorize your page or database in Notion Connections, then return here to choose its Inbox. Vozudi Ridi and "
                           "Smart Actions will create new content only in this location.")),
            VenkalTextStyle::meta, QStringLiteral("notionInboxExplanation"), this);
        explanation->setWordWrap(true);
        mcpSettingsPanelTextColour(explanation, colours.textSecondary);
        column->addWidget(explanation);
    }

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    auto* manage = mcpSettingsPanelButton(m_model.localized(QStringLiteral("管理 Connections"), QStringLiteral("Manage Connections")),
        "safari"_symbol, VenkalButtonKind::outline, QStringLiteral("notionManageConnections"), this);
    connect(manage, &QAbstractButton::clicked, this, &MCPSettingsNotionInboxPanelWidget::manageConnections);
    buttons->addWidget(manage);
    auto* lookup = mcpSettingsPanelButton(state.isLoadingNotionInboxes ? m_model.localized(QStringLiteral("正在读取…"), QStringLiteral("Loading…"))
                                                                       : m_model.localized(QStringLiteral("选择 Inbox"), QStringLiteral("Choose Inbox")),
        "tray.and.arrow.down"_symbol, VenkalButtonKind::filled, QStringLiteral("notionChooseInbox"), this);
    lookup->setEnabled(!state.isLoadingNotionInboxes);
    connect(lookup, &QAbstractButton::clicked, this, [this, connector] { m_model.startNotionInboxLookup(connector); });
    buttons->addWidget(lookup);
    buttons->addStretch(1);
    column->addLayout(buttons);

    if (!state.showsNotionInboxChoices)
        return;
    if (state.notionInboxCandidates.isEmpty()) {
        auto* empty = mcp_settings_labels::styled(m_model.notionInboxEmptyText(), VenkalTextStyle::meta, QStringLiteral("notionInboxEmpty"), this);
        empty->setWordWrap(true);
        empty->setContentsMargins(0, 2, 0, 0);
        mcpSettingsPanelTextColour(empty, colours.textTertiary);
        column->addWidget(empty);
        return;
    }
    auto* rows = new QWidget;
    rows->setObjectName(QStringLiteral("notionInboxRows"));
    auto* list = new QVBoxLayout(rows);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(6);
    for (const VoiceWorkflowNotionInbox& candidate : state.notionInboxCandidates) {
        const QString kind = MCPSettingsViewModel::notionInboxIsPage(candidate) ? m_model.localized(QStringLiteral("页面"), QStringLiteral("Page"))
                                                                                : m_model.localized(QStringLiteral("数据库"), QStringLiteral("Database"));
        auto* row = new MCPSettingsNotionInboxRowWidget(candidate, kind, rows);
        connect(row, &QAbstractButton::clicked, this, [this, connector, candidate] { m_model.chooseNotionInbox(connector, candidate); });
        list->addWidget(row);
    }
    if (m_model.presentation() == MCPSettingsPresentation::embedded) {
        rows->setParent(this);
        column->addWidget(rows);
        return;
    }
    // Outside the embedded editor a long list scrolls within a bounded height.
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("notionInboxScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    rows->setAutoFillBackground(false);
    scroll->setWidget(rows);
    scroll->setMaximumHeight(220);
    scroll->setFixedHeight(qMin(220, rows->sizeHint().height()));
    column->addWidget(scroll);
}

void MCPSettingsNotionInboxPanelWidget::manageConnections()
{
    const QUrl page = MCPSettingsGuidedProviderPanelWidget::connectionsURL();
    if (!page.isValid())
        return;
    const bool recovering = m_model.inputs().recoveryRequest.has_value();
    if (recovering && m_hooks.yieldToSettings)
        m_hooks.yieldToSettings();
    const bool opened = m_opener ? m_opener(page) : QDesktopServices::openUrl(page);
    if (opened)
        m_model.externalSettingsOpened();
    else if (recovering && m_hooks.resume)
        m_hooks.resume();
}

void MCPSettingsNotionInboxPanelWidget::paintEvent(QPaintEvent*)
{
    const TarvoPaletteValues& colours = TarvoPalette::shared().current();
    paintMCPSettingsPanelSurface(*this, mcpSettingsPanelAlpha(colours.neutralFill, 0.48), mcpSettingsPanelAlpha(colours.brand, 0.2));
}

MCPSettingsLocalConnectionPanelWidget::MCPSettingsLocalConnectionPanelWidget(
    MCPSettingsConnectorPreset preset, InterfaceLanguage language, QWidget* parent)
    : QWidget(parent)
    , m_preset(preset)
{
    setObjectName(QStringLiteral("localConnectionPanel"));
    auto* row = new QHBoxLayout(this);
    // The icon's square is painted in the left inset.
    row->setContentsMargins(12 + 24 + 10, 10, 12, 10);
    row->setSpacing(10);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(3);
    m_title = mcp_settings_labels::styled(mcp_settings_preset::endpointLabel(preset, language), VenkalTextStyle::caption,
        QStringLiteral("localConnectionTitle"), this);
    m_detail = mcp_settings_labels::styled(mcp_settings_preset::endpointPlaceholder(preset, language), VenkalTextStyle::bodyStrong,
        QStringLiteral("localConnectionDetail"), this);
    m_detail->setWordWrap(true);
    texts->addWidget(m_title);
    texts->addWidget(m_detail);
    row->addLayout(texts, 1);
    restyle();
    connect(&TarvoPalette::shared(), &TarvoPalette::appearanceModeDidChange, this, &MCPSettingsLocalConnectionPanelWidget::restyle);
}

void MCPSettingsLocalConnectionPanelWidget::restyle()
{
    const TarvoPaletteValues& colours = TarvoPalette::shared().current();
    mcpSettingsPanelTextColour(m_title, colours.textSecondary);
    mcpSettingsPanelTextColour(m_detail, colours.textPrimary);
    update();
}

void MCPSettingsLocalConnectionPanelWidget::paintEvent(QPaintEvent*)
{
    const TarvoPalette& palette = TarvoPalette::shared();
    const TarvoPaletteValues& colours = palette.current();
    paintMCPSettingsPanelSurface(*this, mcpSettingsPanelAlpha(colours.neutralFill, 0.56), mcpSettingsPanelAlpha(palette.outline(), 0.7));
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF square(12, (height() - 24) / 2.0, 24, 24);
    QPainterPath tile;
    tile.addRoundedRect(square, 4, 4);
    painter.fillPath(tile, mcpSettingsPanelAlpha(colours.neutralFill, 0.78));
    VenkalSymbolCatalog::shared().paint(painter, square,
        m_preset == MCPSettingsConnectorPreset::things ? "link"_symbol : "lock.open"_symbol, colours.textSecondary, 13);
}

MCPSettingsAutoWriteNoteWidget::MCPSettingsAutoWriteNoteWidget(const QString& text, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("autoWritePolicyNote"));
    auto* row = new QHBoxLayout(this);
    // The bolt's 18-point frame is painted in the left inset, beside the first line.
    row->setContentsMargins(18 + 8, 0, 0, 0);
    m_text = mcp_settings_labels::styled(text, VenkalTextStyle::caption, QStringLiteral("autoWritePolicyText"), this);
    m_text->setWordWrap(true);
    row->addWidget(m_text, 1);
    const auto restyle = [this] {
        mcpSettingsPanelTextColour(m_text, TarvoPalette::shared().current().textSecondary);
        update();
    };
    restyle();
    connect(&TarvoPalette::shared(), &TarvoPalette::appearanceModeDidChange, this, restyle);
}

void MCPSettingsAutoWriteNoteWidget::paintEvent(QPaintEvent*)
{
    const TarvoPaletteValues& colours = TarvoPalette::shared().current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    VenkalSymbolCatalog::shared().paint(painter, QRectF(0, 0, 18, 18), "bolt.fill"_symbol, colours.textSecondary, 12);
}

} // namespace venkal

#include "moc_mcp_settings_setup_panels.cpp"
