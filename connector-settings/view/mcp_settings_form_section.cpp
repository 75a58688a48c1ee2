#include "connector-settings/view/mcp_settings_form_section.h"

#include "app/design/venkal_symbol_catalog.h"
#include "app/hub/app_state.h"
#include "app/settings/settings_model.h"
#include "app/shell/root/tarvo_root_view_model.h"
#include "app/shell/settings/settings_building_blocks.h"
#include "ui-kit/access/parts_in_view.h"
#include "ui-kit/text/tracked_text.h"
#include "connector-settings/view/mcp_settings_app_card_widget.h"
#include "connector-settings/view/mcp_settings_connector_operations.h"
#include "connector-settings/view/mcp_settings_view_model.h"
#include "connector-settings/view/mcp_settings_view_widget.h"

#include <QVBoxLayout>

#include <utility>

namespace venkal {

MCPSettingsFormSectionWidget::MCPSettingsFormSectionWidget(AppState& state, QWidget* parent)
    : QWidget(parent)
    , m_operations(std::make_unique<AppStateMCPSettingsConnectorOperations>(state))
{
    setObjectName(QStringLiteral("settings-section-connections"));
    MCPSettingsViewModel::Inputs inputs;
    inputs.presentation = MCPSettingsPresentation::formSection;
    m_model = new MCPSettingsViewModel(*m_operations, std::move(inputs), this);
    m_view = new MCPSettingsViewWidget(*m_model, this);
    // A section of the page as the page's others are: their card, their heading, their inset,
    // so its grid stands in the same column as the rows above it.
    m_section = new SettingsSectionWidget(m_model->sectionTitle(), "link"_symbol, std::nullopt, m_view, this);
    m_section->setObjectName(QStringLiteral("settings-section-connections-card"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_section);
    // Below the page's own sections, the connections lie out of view at first: they read as
    // showing only while in view, part by part (each app's card among them), as the page's do.
    new PartsInView(*this, [this] {
        QList<QWidget*> parts = m_section->partsInView();
        for (QWidget* card : m_view->findChildren<MCPSettingsAppCardWidget*>())
            parts << card;
        return parts;
    });
    connect(m_model, &MCPSettingsViewModel::changed, m_section, [this] {
        if (m_section->titleLabel()->text() != m_model->sectionTitle())
            m_section->setTitle(m_model->sectionTitle());
    });
    // The page's own sections follow the interface language as it is chosen above them: the
    // connections read theirs again (the heading, the grid's title and count, the editor).
    connect(&state.settingsModel(), &SettingsModel::valueChanged, m_model,
        [this, language = m_model->language()](const AppSettings& settings) mutable {
            if (std::exchange(language, settings.interfaceLanguage) != settings.interfaceLanguage)
                m_model->stateChanged();
        });
}

// The view goes before the model and the operations it works through.
MCPSettingsFormSectionWidget::~MCPSettingsFormSectionWidget()
{
    delete m_view;
    delete m_model;
}

namespace mcp_settings_form_section {

TarvoSheetFactories::PageMaker maker()
{
    return [](TarvoRootViewModel& root, QWidget* parent) -> QWidget* { return new MCPSettingsFormSectionWidget(root.state(), parent); };
}

} // namespace mcp_settings_form_section

} // namespace venkal

#include "moc_mcp_settings_form_section.cpp"
