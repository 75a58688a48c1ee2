#include "studio/sheets/official_action_sheets_model.h"

#include "app/hub/app_state.h"
#include "app/localization/venkal_copy.h"
#include "discover/discover_flow_host.h"

#include <QPointer>

namespace venkal {

OfficialActionPickerSheetModel::OfficialActionPickerSheetModel(
    OfficialSheetServices services, std::function<void()> dismiss, QObject* parent)
    : QObject(parent)
    , m_services(services)
    , m_dismiss(std::move(dismiss))
{
}

InterfaceLanguage OfficialActionPickerSheetModel::language() const
{
    return official_sheet::language(*m_services.hub);
}

QList<OfficialCatalogEntry> OfficialActionPickerSheetModel::entries() const
{
    const DiscoverState& discover = official_sheet::discover(*m_services.hub);
    if (!discover.cachedCatalog)
        return {};
    const QSet<QString> usable = StudioDiscoverViewModel::functionalAddedIDs(discover);
    QList<OfficialCatalogEntry> listed;
    for (const OfficialCatalogEntry& entry : discover.cachedCatalog->entries)
        if (entry.host == QLatin1String("smart_actions") && (discover.cachedCatalog->discoverEnabled || usable.contains(entry.id)))
            listed.append(entry);
    return listed;
}

DiscoverCardState OfficialActionPickerSheetModel::cardState(const OfficialCatalogEntry& entry) const
{
    return official_sheet::discover(*m_services.hub).added.contains(entry.id) ? DiscoverCardState::added : DiscoverCardState::add;
}

QString OfficialActionPickerSheetModel::rowTitle(const OfficialCatalogEntry& entry) const
{
    return official_sheet::title(entry, language());
}

QString OfficialActionPickerSheetModel::rowSummary(const OfficialCatalogEntry& entry) const
{
    const std::optional<OfficialCatalogCopy> copy = official_sheet::localizedCopy(entry, language());
    return copy ? copy->summary : QString();
}

OfficialActionPickerSheetModel::Button OfficialActionPickerSheetModel::button(const OfficialCatalogEntry& entry) const
{
    const VenkalCopy copy(language());
    if (cardState(entry) == DiscoverCardState::added)
        return { copy.text(QStringLiteral("已添加"), QStringLiteral("Added")) + QStringLiteral(" \u2713"), QString(), false, false };
    if (m_addingIDs.contains(entry.id))
        return { copy.text(QStringLiteral("添加中…"), QStringLiteral("Adding…")), QStringLiteral("plus"), true, false };
    return { copy.text(QStringLiteral("添加"), QStringLiteral("Add")), QStringLiteral("plus"), true, true };
}

std::optional<QString> OfficialActionPickerSheetModel::failureLine(const OfficialCatalogEntry& entry) const
{
    const auto feedback = m_feedbackByID.constFind(entry.id);
    if (feedback == m_feedbackByID.cend())
        return std::nullopt;
    return discover_add_copy::failureMessage(StudioDiscoverViewModel::result(*feedback), language());
}

QString OfficialActionPickerSheetModel::headerTitle() const
{
    return VenkalCopy(language()).text(QStringLiteral("从官方目录添加"), QStringLiteral("Add from catalog"));
}

QString OfficialActionPickerSheetModel::emptyText() const
{
    return VenkalCopy(language()).text(
        QStringLiteral("暂时没有可添加的官方智能操作。"), QStringLiteral("No official Smart Actions are available right now."));
}

QString OfficialActionPickerSheetModel::closeTitle() const
{
    return VenkalCopy(language()).text(QStringLiteral("关闭"), QStringLiteral("Close"));
}

QString OfficialActionPickerSheetModel::betaTitle() const
{
    return VenkalCopy(language()).text(QStringLiteral("Beta"), QStringLiteral("Beta"));
}

void OfficialActionPickerSheetModel::add(const OfficialCatalogEntry& entry)
{
    if (m_addingIDs.contains(entry.id))
        return;
    m_addingIDs.insert(entry.id);
    m_feedbackByID.remove(entry.id);
    emit changed();
    const QMap<QString, OfficialParameterValue> defaults = official_sheet::preparedSelection(entry, {});
    QPointer<OfficialActionPickerSheetModel> self(this);
    const QString id = entry.id;
    QCoro::connect(m_services.host->addOfficialItem(entry, defaults, std::nullopt, DiscoverAnalytics::Surface::smartActionsEditor),
        m_services.hub, [self, id](DiscoverAddResult result) {
            if (!self)
                return;
            self->m_addingIDs.remove(id);
            if (const std::optional<DiscoverAddFeedback> feedback = StudioDiscoverViewModel::feedback(result))
                self->m_feedbackByID.insert(id, *feedback);
            emit self->changed();
        });
}

void OfficialActionPickerSheetModel::dismiss() const
{
    if (m_dismiss)
        m_dismiss();
}

} // namespace venkal

#include "moc_official_action_sheets_model.cpp"
