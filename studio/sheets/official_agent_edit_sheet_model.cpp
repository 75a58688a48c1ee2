#include "studio/sheets/official_agent_edit_sheet_model.h"

#include "app/assistants/workspace/expression_workspace.h"
#include "app/hub/app_state.h"
#include "app/hub/hub_user_data_state.h"
#include "app/localization/venkal_copy.h"
#include "app/shortcuts/shortcut_validation_scope.h"
#include "catalog/official_parameter_selection.h"
#include "discover/discover_flow_host.h"

#include <QPointer>
#include <QTimer>

namespace venkal {

OfficialAgentEditSheetModel::OfficialAgentEditSheetModel(
    OfficialCatalogEntry entry, OfficialSheetServices services, std::function<void()> dismiss, QObject* parent)
    : QObject(parent)
    , m_entry(std::move(entry))
    , m_services(services)
    , m_dismiss(std::move(dismiss))
    , m_selection(official_sheet::savedSelection(m_entry, official_sheet::discover(*services.hub)))
{
    const std::optional<ExpressionAgent> found = agent();
    m_shortcut = found ? found->shortcut : Hotkey::off();
}

InterfaceLanguage OfficialAgentEditSheetModel::language() const
{
    return official_sheet::language(*m_services.hub);
}

QString OfficialAgentEditSheetModel::title() const
{
    return official_sheet::title(m_entry, language());
}

QString OfficialAgentEditSheetModel::notesLine() const
{
    return VenkalCopy(language()).text(QStringLiteral("结果插入光标处，不会发送"), QStringLiteral("Inserts at your cursor. Nothing is sent."));
}

QString OfficialAgentEditSheetModel::cancelTitle() const
{
    return VenkalCopy(language()).text(QStringLiteral("取消"), QStringLiteral("Cancel"));
}

QString OfficialAgentEditSheetModel::saveTitle() const
{
    return VenkalCopy(language()).text(QStringLiteral("保存"), QStringLiteral("Save"));
}

QList<OfficialCatalogParameter> OfficialAgentEditSheetModel::visibleParameters() const
{
    return OfficialParameterSelection::visibleParameters(m_entry);
}

std::optional<ExpressionAgent> OfficialAgentEditSheetModel::agent() const
{
    return m_services.host->localOfficialAgent(m_entry.id);
}

void OfficialAgentEditSheetModel::setSelection(QMap<QString, OfficialParameterValue> selection)
{
    m_selection = std::move(selection);
    emit changed();
}

void OfficialAgentEditSheetModel::setShortcut(const Hotkey& shortcut)
{
    m_shortcut = shortcut;
    emit changed();
}

std::optional<HotkeyValidationFeedback> OfficialAgentEditSheetModel::validate(const Hotkey& candidate) const
{
    const std::optional<ExpressionAgent> found = agent();
    return m_services.host->discoverShortcutFeedback(candidate, found ? std::optional(found->id) : std::nullopt);
}

std::optional<HotkeyValidationFeedback> OfficialAgentEditSheetModel::shortcutFeedback() const
{
    return validate(m_shortcut);
}

std::optional<HotkeyValidationFeedback> OfficialAgentEditSheetModel::registrationFeedback(const Hotkey& candidate) const
{
    const std::optional<ExpressionAgent> found = agent();
    if (!found)
        return std::nullopt;
    return m_services.hub->hotkeyRegistrationFeedback(candidate, ShortcutValidationScope::agent(found->id));
}

bool OfficialAgentEditSheetModel::canSave() const
{
    return !m_isSaving && agent() && !shortcutFeedback();
}

void OfficialAgentEditSheetModel::save()
{
    if (m_isSaving)
        return;
    const DiscoverState& discover = official_sheet::discover(*m_services.hub);
    const auto stored = discover.added.constFind(m_entry.id);
    if (stored == discover.added.cend() || stored->needsReAdd)
        return;
    const std::optional<ExpressionAgent> captured = agent();
    if (!captured)
        return;
    m_isSaving = true;
    emit changed();
    QPointer<OfficialAgentEditSheetModel> self(this);
    QTimer::singleShot(0, m_services.hub, [self, agent = *captured] {
        if (self)
            self->runSave(agent);
    });
}

void OfficialAgentEditSheetModel::runSave(ExpressionAgent captured)
{
    const auto finish = [this] {
        m_isSaving = false;
        emit changed();
    };
    const DiscoverState& discover = official_sheet::discover(*m_services.hub);
    const auto stored = discover.added.constFind(m_entry.id);
    if (stored == discover.added.cend() || stored->needsReAdd)
        return finish();
    const QList<ExpressionAgent>& agents = m_services.hub->userData().workspace().agents;
    if (std::none_of(agents.cbegin(), agents.cend(), [&](const ExpressionAgent& agent) { return agent.id == captured.id; }))
        return finish();
    if (!(captured.shortcut == m_shortcut)) {
        // The assistant as it was when Save was pressed, with the new shortcut.
        ExpressionAgent changed = captured;
        changed.shortcut = m_shortcut;
        if (!m_services.hub->upsertExpressionAgent(changed))
            return finish();
    }
    const bool saved = m_services.host->updateOfficialItemParameters(m_entry.id, m_selection, DiscoverAnalytics::Surface::studioMine);
    finish();
    if (saved)
        dismiss();
}

void OfficialAgentEditSheetModel::dismiss() const
{
    if (m_dismiss)
        m_dismiss();
}

} // namespace venkal

#include "moc_official_agent_edit_sheet_model.cpp"
