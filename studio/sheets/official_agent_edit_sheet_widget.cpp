#include "studio/sheets/official_agent_edit_sheet_widget.h"

#include "app/design/controls/buttons/venkal_button_widget.h"
#include "app/shell/venkal_sheet_window.h"
#include "catalog/views/official_parameter_picker_widget.h"
#include "catalog/discover_presentation.h"
#include "learning/views/dictionary_view_parts.h"
#include "studio/sheets/official_agent_shortcut_field_widget.h"
#include "studio/sheets/official_item_remove_button_widget.h"
#include "ui-kit/text/tracked_text.h"

#include <QBoxLayout>
#include <QScrollArea>

namespace venkal {

OfficialAgentEditSheetWidget::OfficialAgentEditSheetWidget(
    OfficialCatalogEntry entry, OfficialSheetServices services, std::function<void()> dismiss, QWidget* parent)
    : QWidget(parent)
    , m_model(new OfficialAgentEditSheetModel(std::move(entry), services, std::move(dismiss), this))
{
    setObjectName(QStringLiteral("official-agent-edit-sheet"));
    // The sheet's window takes this name: a screen reader says which agent the dialog is for.
    setAccessibleName(m_model->title());
    QBoxLayout* column = official_sheet::column(this);
    setMaximumHeight(official_sheet::maximumHeight);

    column->addWidget(new OfficialItemSheetHeaderWidget(
        OfficialItemIcon::systemImageName(m_model->entry().id), m_model->title(), m_model->notesLine(), this));

    QScrollArea* scroll = dictionary_view::scrollArea(this, QStringLiteral("official-agent-edit-body"));
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto body = new QWidget(scroll);
    auto bodyColumn = new QVBoxLayout(body);
    bodyColumn->setContentsMargins(0, 0, 0, 0);
    bodyColumn->setSpacing(official_sheet::spacing);
    OfficialAgentShortcutFieldModel::Inputs field = OfficialAgentShortcutFieldModel::boundTo(*m_model);
    if (m_model->agent())
        field.registrationFeedback = [this](const Hotkey& candidate) { return m_model->registrationFeedback(candidate); };
    m_shortcut = new OfficialAgentShortcutFieldWidget(std::move(field), services.keyboard, body);
    bodyColumn->addWidget(m_shortcut);
    if (!m_model->entry().parameters.isEmpty()) {
        OfficialParameterPickerModel::Inputs picker { m_model->visibleParameters(), m_model->selection(), m_model->language(), true };
        auto pickerWidget = new OfficialParameterPickerWidget(std::move(picker), body);
        pickerWidget->onChange = [this](const OfficialParameterSelectionMap& selection) { m_model->setSelection(selection); };
        bodyColumn->addWidget(pickerWidget);
    }
    bodyColumn->addStretch(1);
    scroll->setWidget(body);
    column->addWidget(scroll, 1);

    auto footer = new QHBoxLayout;
    footer->setSpacing(official_sheet::footerSpacing);
    OfficialAgentEditSheetModel* shown = m_model;
    footer->addWidget(new OfficialItemRemoveButtonWidget(OfficialItemRemoveModel(m_model->entry().id, services,
                                                             DiscoverAnalytics::Surface::studioMine, [shown] { shown->dismiss(); }),
        this));
    footer->addStretch(1);
    footer->addWidget(dictionary_view::button(this, QStringLiteral("official-agent-cancel"), m_model->cancelTitle(),
        VenkalButtonKind::outline, [shown] { shown->dismiss(); }, QString(), VenkalButtonSize::small));
    m_save = dictionary_view::button(this, QStringLiteral("official-agent-save"), m_model->saveTitle(), VenkalButtonKind::filled,
        [shown] { shown->save(); }, QString(), VenkalButtonSize::small);
    footer->addWidget(m_save);
    column->addLayout(footer);
    official_sheet::bindDefaultButton(this, m_save);
    connect(m_model, &OfficialAgentEditSheetModel::changed, this, &OfficialAgentEditSheetWidget::refresh);
    refresh();
}

VenkalSheetWindow* OfficialAgentEditSheetWidget::present(QWidget* window, const OfficialCatalogEntry& entry, OfficialSheetServices services)
{
    return official_sheet::present(window, QStringLiteral("official-agent-edit-window"), [&](std::function<void()> dismiss) {
        return new OfficialAgentEditSheetWidget(entry, services, std::move(dismiss));
    });
}

void OfficialAgentEditSheetWidget::refresh()
{
    m_save->setEnabled(m_model->canSave());
    m_shortcut->refresh();
}

} // namespace venkal

#include "moc_official_agent_edit_sheet_widget.cpp"
