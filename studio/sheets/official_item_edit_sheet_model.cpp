#include "studio/sheets/official_item_edit_sheet_model.h"

#include "app/localization/venkal_copy.h"
#include "catalog/official_parameter_selection.h"
#include "discover/discover_flow_host.h"

namespace venkal {

OfficialItemEditSheetModel::OfficialItemEditSheetModel(
    OfficialCatalogEntry entry, OfficialSheetServices services, std::function<void()> dismiss, DiscoverAnalytics::Surface surface)
    : m_entry(std::move(entry))
    , m_services(services)
    , m_dismiss(std::move(dismiss))
    , m_surface(surface)
    , m_selection(official_sheet::savedSelection(m_entry, official_sheet::discover(*services.hub)))
    , m_saved(m_selection)
{
}

InterfaceLanguage OfficialItemEditSheetModel::language() const
{
    return official_sheet::language(*m_services.hub);
}

QList<OfficialCatalogParameter> OfficialItemEditSheetModel::visibleParameters() const
{
    return OfficialParameterSelection::visibleParameters(m_entry);
}

QString OfficialItemEditSheetModel::cancelTitle() const
{
    return VenkalCopy(language()).text(QStringLiteral("取消"), QStringLiteral("Cancel"));
}

QString OfficialItemEditSheetModel::saveTitle() const
{
    return VenkalCopy(language()).text(QStringLiteral("保存"), QStringLiteral("Save"));
}

QString OfficialItemEditSheetModel::title() const
{
    return official_sheet::title(m_entry, language());
}

QString OfficialItemEditSheetModel::editParametersTitle() const
{
    return VenkalCopy(language()).text(QStringLiteral("编辑参数"), QStringLiteral("Edit parameters"));
}

QString OfficialItemEditSheetModel::doneTitle() const
{
    return VenkalCopy(language()).text(QStringLiteral("完成"), QStringLiteral("Done"));
}

bool OfficialItemEditSheetModel::canSave() const
{
    return OfficialParameterSelection::passesParameterTest(m_entry, m_selection);
}

bool OfficialItemEditSheetModel::save()
{
    if (!m_services.host->updateOfficialItemParameters(m_entry.id, m_selection, m_surface))
        return false;
    dismiss();
    return true;
}

void OfficialItemEditSheetModel::dismiss() const
{
    if (m_dismiss)
        m_dismiss();
}

} // namespace venkal
