#include "studio/sheets/official_item_remove_model.h"

#include "app/hub/app_state.h"
#include "app/localization/venkal_copy.h"
#include "discover/discover_flow_host.h"

#include <qcoro/qcorotask.h>

namespace venkal {

OfficialItemRemoveModel::OfficialItemRemoveModel(QString officialID, OfficialSheetServices services,
    DiscoverAnalytics::Surface surface, std::function<void()> onRemoved)
    : m_officialID(std::move(officialID))
    , m_services(services)
    , m_surface(surface)
    , m_onRemoved(std::move(onRemoved))
{
}

QString OfficialItemRemoveModel::buttonTitle() const
{
    return VenkalCopy(official_sheet::language(*m_services.hub)).text(QStringLiteral("移除"), QStringLiteral("Remove"));
}

QString OfficialItemRemoveModel::confirmationTitle() const
{
    return VenkalCopy(official_sheet::language(*m_services.hub))
        .text(QStringLiteral("移除此项？"), QStringLiteral("Remove this item?"));
}

QString OfficialItemRemoveModel::cancelTitle() const
{
    return VenkalCopy(official_sheet::language(*m_services.hub)).text(QStringLiteral("取消"), QStringLiteral("Cancel"));
}

std::optional<QString> OfficialItemRemoveModel::confirmationMessage() const
{
    const DiscoverState& discover = official_sheet::discover(*m_services.hub);
    const auto added = discover.added.constFind(m_officialID);
    if (added == discover.added.cend() || !added->needsReAdd)
        return std::nullopt;
    return VenkalCopy(official_sheet::language(*m_services.hub))
        .text(QStringLiteral("移除后将从这台电脑清除。"), QStringLiteral("Removing it clears it from this computer."));
}

void OfficialItemRemoveModel::confirm()
{
    m_isConfirmationPresented = false;
    // Copies: the sheet (and this model) may be gone before the removal ends.
    const QString officialID = m_officialID;
    DiscoverFlowHost* host = m_services.host;
    const DiscoverAnalytics::Surface surface = m_surface;
    if (m_onRemoved)
        m_onRemoved();
    if (host)
        QCoro::connect(host->removeOfficialItem(officialID, surface), m_services.hub, [](bool) { });
}

} // namespace venkal
