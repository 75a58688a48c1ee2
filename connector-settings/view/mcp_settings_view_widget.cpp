#include "connector-settings/view/mcp_settings_view_widget.h"

#include "app/design/controls/buttons/venkal_button_widget.h"
#include "app/design/venkal_symbol_catalog.h"
#include "app/design/feedback/venkal_toast_widget.h"
#include "app/shell/tarvo_palette.h"
#include "app/shell/tarvo_palette_values.h"
#include "app/workflows/voice_workflow_intent_category.h"
#include "connector-settings/forms/mcp_settings_connector_editor_widget.h"
#include "connector-settings/view/mcp_settings_app_card_widget.h"
#include "connector-settings/view/mcp_settings_connector_operations.h"
#include "connector-settings/view/mcp_settings_labels.h"
#include "connector-settings/view/mcp_settings_view_model.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

namespace venkal {

namespace {

using Preset = MCPSettingsConnectorPreset;


VenkalButtonWidget* mcpSettingsActionButton(
    const QString& title, const QString& symbol, bool prominent, const QString& name, QWidget* parent)
{
    VenkalButtonModel model;
    model.title = title;
    model.systemImage = symbol;
    model.kind = prominent ? VenkalButtonKind::filled : VenkalButtonKind::outline;
    model.size = VenkalButtonSize::small;
    auto* button = new VenkalButtonWidget(model, parent);
    button->setObjectName(name);
    return button;
}

// A block whose content is made again: the old content leaves before the new one is laid out.
// The new one is filled hidden and shown by the caller with the change that made it: a widget
// put into a shown layout would appear only at a later turn of the event loop, so a status told
// by a save's answer would be missing when the save returns, and any change of the view in
// between (a desktop's late answer) would hide it again for another turn.
QWidget* mcpSettingsFreshBlock(QPointer<QWidget>& block, QWidget* host)
{
    if (block) {
        block->hide();
        block->deleteLater();
    }
    block = new QWidget(host);
    block->hide();
    host->layout()->addWidget(block);
    return block;
}

constexpr int mcpSettingsCardMinimumWidth = 158;
constexpr int mcpSettingsGridSpacing = 12;

} // namespace

MCPSettingsViewWidget::MCPSettingsViewWidget(MCPSettingsViewModel& model, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_modelAlive(&model)
{
    setObjectName(QStringLiteral("mcpSettingsView"));
    m_column = new QVBoxLayout(this);
    const bool section = m_model.presentation() == MCPSettingsPresentation::formSection;
    m_column->setContentsMargins(0, section ? 4 : 0, 0, section ? 4 : 0);
    m_column->setSpacing(16);
    // In the form the section's heading is the Settings section's around this view.

    const bool focused = m_model.recoveryFocus().has_value();
    if (!focused) {
        auto* header = new QHBoxLayout;
        header->setSpacing(8);
        m_title = mcp_settings_labels::secondary(m_model.localized(QStringLiteral("应用"), QStringLiteral("App")), QStringLiteral("gridTitle"), this);
        m_summary = mcp_settings_labels::secondary(QString(), QStringLiteral("gridSummary"), this);
        header->addWidget(m_title);
        header->addWidget(m_summary);
        header->addStretch(1);
        m_column->addLayout(header);
        m_grid = new QWidget(this);
        m_gridLayout = new QGridLayout(m_grid);
        m_gridLayout->setContentsMargins(0, 0, 0, 0);
        m_gridLayout->setSpacing(mcpSettingsGridSpacing);
        for (Preset preset : mcp_settings_preset::allCases()) {
            auto* card = new MCPSettingsAppCardWidget(m_model, preset, m_grid);
            connect(card, &QAbstractButton::clicked, this, [this, preset] { QCoro::connect(m_model.selectAppCard(preset), this, [] {}); });
            m_cards.append(card);
        }
        m_column->addWidget(m_grid);
    }
    m_editor = new MCPSettingsConnectorEditorWidget(m_model, this);
    m_column->addWidget(m_editor);
    if (!focused) {
        m_hint = mcp_settings_labels::secondary(QString(), QStringLiteral("connectorHelpLine"), this);
        m_column->addWidget(m_hint);
        for (QWidget** host : { &m_actionsHost, &m_preferencesHost, &m_statusHost }) {
            *host = new QWidget(this);
            auto* hostLayout = new QVBoxLayout(*host);
            hostLayout->setContentsMargins(0, 0, 0, 0);
            m_column->addWidget(*host);
        }
    }
    m_column->addStretch(1);
    connect(&m_model, &MCPSettingsViewModel::changed, this, &MCPSettingsViewWidget::sync);
    connect(&TarvoPalette::shared(), &TarvoPalette::appearanceModeDidChange, this, qOverload<>(&QWidget::update));
    layOutCards();
    sync();
}

MCPSettingsViewWidget::~MCPSettingsViewWidget()
{
    if (m_appeared && m_modelAlive)
        m_model.settingsViewDisappeared();
}

void MCPSettingsViewWidget::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_appeared)
        return;
    m_appeared = true;
    m_model.initializeSettingsView();
}

void MCPSettingsViewWidget::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // Only a hide of this view itself, not of a window it is shown in being minimised.
    if (!m_appeared || !isHidden())
        return;
    m_appeared = false;
    m_model.settingsViewDisappeared();
}

void MCPSettingsViewWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layOutCards();
}

void MCPSettingsViewWidget::layOutCards()
{
    if (!m_gridLayout)
        return;
    // Only the offered apps take a place in the grid (the model decides, as for the studio).
    QList<MCPSettingsAppCardWidget*> offered;
    // Every card of a column as wide as the widest one's words need: no name is shortened.
    int cardWidth = mcpSettingsCardMinimumWidth;
    for (MCPSettingsAppCardWidget* card : std::as_const(m_cards)) {
        if (m_model.offersPreset(card->preset())) {
            offered.append(card);
            cardWidth = std::max(cardWidth, card->minimumSizeHint().width());
        }
    }
    const int available = std::max(width(), cardWidth);
    const int columns = std::max(1, (available + mcpSettingsGridSpacing) / (cardWidth + mcpSettingsGridSpacing));
    if (columns == m_gridColumns && offered == m_gridCards)
        return;
    m_gridColumns = columns;
    m_gridCards = offered;
    for (MCPSettingsAppCardWidget* card : std::as_const(m_cards)) {
        m_gridLayout->removeWidget(card);
        card->setVisible(offered.contains(card));
    }
    for (int index = 0; index < offered.size(); ++index)
        m_gridLayout->addWidget(offered[index], index / columns, index % columns);
}

void MCPSettingsViewWidget::sync()
{
    if (m_title)
        m_title->setText(m_model.localized(QStringLiteral("应用"), QStringLiteral("App")));
    if (m_summary)
        m_summary->setText(m_model.connectionSummaryText());
    layOutCards();
    for (MCPSettingsAppCardWidget* card : std::as_const(m_cards))
        card->refresh();
    if (m_hint) {
        const bool showsHint = m_model.presentation() == MCPSettingsPresentation::formSection && m_model.showsConnectorEditor();
        m_hint->setVisible(showsHint);
        m_hint->setText(mcp_settings_preset::setupHint(m_model.state().selectedPreset, m_model.language()));
    }
    if (m_actionsHost) {
        const bool showsActions = rebuildActions();
        m_actions->setVisible(showsActions);
        const bool showsPreferences = rebuildPreferences();
        m_preferences->setVisible(showsPreferences);
        const bool showsStatus = rebuildStatus();
        m_status->setVisible(showsStatus);
    }
}

bool MCPSettingsViewWidget::rebuildActions()
{
    QWidget* block = mcpSettingsFreshBlock(m_actions, m_actionsHost);
    if (!m_model.showsConnectorActions())
        return false;
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    const MCPSettingsViewState& state = m_model.state();
    const std::optional<VoiceWorkflowConnectorConfig> shown = m_model.connector(state.selectedPreset);
    if (m_model.showsSaveButton()) {
        auto* save = mcpSettingsActionButton(state.isSaving ? m_model.localized(QStringLiteral("保存中"), QStringLiteral("Saving"))
                                                            : m_model.saveConnectorButtonTitle(),
            "checkmark"_symbol, true, QStringLiteral("connectorSave"), block);
        save->setEnabled(!state.isSaving && m_model.canSaveSelectedConnector());
        connect(save, &QAbstractButton::clicked, this, [this] { QCoro::connect(m_model.saveConnector(), this, [] {}); });
        row->addWidget(save);
    }
    if (shown) {
        auto* test = mcpSettingsActionButton(state.isTestingConnector
                ? m_model.localized(QStringLiteral("测试中"), QStringLiteral("Testing"))
                : m_model.localized(QStringLiteral("测试连接"), QStringLiteral("Test connection")),
            "bolt.fill"_symbol, false, QStringLiteral("connectorTest"), block);
        test->setEnabled(!state.isSaving && !state.isTestingConnector);
        connect(test, &QAbstractButton::clicked, this, [this, connector = *shown] { QCoro::connect(m_model.testConnector(connector), this, [] {}); });
        row->addWidget(test);
    }
    auto* reset = mcpSettingsActionButton(m_model.localized(QStringLiteral("重置偏好"), QStringLiteral("Reset")),
        "arrow.counterclockwise"_symbol, false, QStringLiteral("connectorReset"), block);
    reset->setEnabled(!state.isSaving);
    connect(reset, &QAbstractButton::clicked, this, [this] { m_model.resetPreferences(); });
    row->addWidget(reset);
    if (shown) {
        auto* remove = mcpSettingsActionButton(m_model.localized(QStringLiteral("删除连接"), QStringLiteral("Delete")), "trash"_symbol,
            false, QStringLiteral("connectorDelete"), block);
        remove->setEnabled(!state.isSaving);
        connect(remove, &QAbstractButton::clicked, this, [this, connector = *shown] { QCoro::connect(m_model.deleteConnector(connector), this, [] {}); });
        row->addWidget(remove);
    }
    row->addStretch(1);
    column->addLayout(row);
    if (m_model.showsSafetyNote())
        column->addWidget(mcp_settings_labels::secondary(m_model.actionSafetyCopy(), QStringLiteral("actionSafetyCopy"), block));
    return true;
}

bool MCPSettingsViewWidget::rebuildPreferences()
{
    QWidget* block = mcpSettingsFreshBlock(m_preferences, m_preferencesHost);
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto* header = new QHBoxLayout;
    header->addWidget(mcp_settings_labels::secondary(m_model.intentPreferencesTitle(), QStringLiteral("preferencesTitle"), block));
    header->addStretch(1);
    const QString count = m_model.intentPreferencesCount();
    if (!count.isEmpty())
        header->addWidget(mcp_settings_labels::secondary(count, QStringLiteral("preferencesCount"), block));
    column->addLayout(header);
    const QList<MCPIntentPreference> visible = m_model.visibleIntentPreferences();
    if (visible.isEmpty()) {
        column->addWidget(mcp_settings_labels::secondary(m_model.intentPreferencesEmptyNote(), QStringLiteral("preferencesEmpty"), block));
        return true;
    }
    for (const MCPIntentPreference& preference : visible) {
        auto* row = new QHBoxLayout;
        row->setSpacing(10);
        const QString route = m_model.intentPreferenceRoute(preference);
        row->addWidget(mcp_settings_labels::secondary(voice_workflow_intent_category::title(preference.intentCategory, m_model.language())
                + QLatin1Char('\n') + route,
            QStringLiteral("preferenceRow"), block), 1);
        row->addWidget(mcp_settings_labels::secondary(m_model.intentPreferenceHits(preference), QStringLiteral("preferenceHits"), block));
        auto* clear = mcpSettingsActionButton(m_model.intentPreferenceClearTitle(), "xmark"_symbol, false,
            QStringLiteral("preferenceClear"), block);
        clear->setEnabled(!m_model.state().isSaving);
        connect(clear, &QAbstractButton::clicked, this,
            [this, category = preference.intentCategory] { m_model.clearIntentPreferenceCategory(category); });
        row->addWidget(clear);
        column->addLayout(row);
    }
    return true;
}

bool MCPSettingsViewWidget::rebuildStatus()
{
    QWidget* block = mcpSettingsFreshBlock(m_status, m_statusHost);
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    const QString message = m_model.operations().statusMessage();
    if (message.isEmpty())
        return false;
    const std::optional<bool> success = m_model.operations().statusIsSuccess();
    if (!success) {
        QLabel* plain = mcp_settings_labels::secondary(message, QStringLiteral("statusMessage"), block);
        plain->setTextInteractionFlags(Qt::TextSelectableByMouse);
        column->addWidget(plain);
        return true;
    }
    VenkalToastModel toast;
    toast.kind = *success ? VenkalToastModel::Kind::success : VenkalToastModel::Kind::error;
    toast.message = message;
    toast.dismissLabel = m_model.localized(QStringLiteral("关闭提示"), QStringLiteral("Dismiss"));
    toast.onDismiss = [this] {
        m_model.operations().setStatusMessage(QString());
        m_model.stateChanged();
    };
    auto* shown = new VenkalToastWidget(toast, block);
    shown->setObjectName(QStringLiteral("statusToast"));
    column->addWidget(shown);
    return true;
}

} // namespace venkal

#include "moc_mcp_settings_view_widget.cpp"
