#include "studio/page/studio_discover_model.h"

#include "app/assistants/workspace/expression_workspace.h"
#include "app/hub/app_state.h"
#include "app/hub/hub_user_data_state.h"
#include "catalog/discover_analytics.h"
#include "catalog/official_parameter_selection.h"
#include "discover/discover_flow_host.h"

#include <QPointer>

namespace venkal {

StudioDiscoverModel::StudioDiscoverModel(AppState& state, DiscoverFlowHost& host, QObject* parent)
    : QObject(parent)
    , m_state(state)
    , m_host(host)
{
}

InterfaceLanguage StudioDiscoverModel::language() const
{
    return m_host.discoverInterfaceLanguage();
}

const DiscoverState& StudioDiscoverModel::discover() const
{
    return m_state.userData().workspace().discover;
}

const OfficialCatalog* StudioDiscoverModel::catalog() const
{
    return discover().cachedCatalog.get();
}

QString StudioDiscoverModel::text(const char* chinese, const char* english) const
{
    return interface_language::localized(language(), QString::fromUtf8(chinese), QString::fromUtf8(english));
}

StudioDiscoverModel::Content StudioDiscoverModel::content() const
{
    if (StudioDiscoverViewModel::showsCatalogError(m_state.userData().discoverCatalogError(), catalog()))
        return Content::error;
    return catalog() ? Content::sections : Content::loading;
}

bool StudioDiscoverModel::showsPausedBanner() const
{
    return catalog() && !catalog()->discoverEnabled;
}

std::optional<QString> StudioDiscoverModel::refusedCatalogNotice() const
{
    if (!catalog() || !m_state.userData().discoverRuntime().newCatalogRefused)
        return std::nullopt;
    return text("无法读取新的目录，已保留之前的目录。", "The new catalog couldn't be read, so the one you had stays.");
}

QList<DiscoverSection> StudioDiscoverModel::sections() const
{
    if (!catalog())
        return {};
    return DiscoverPresentation::sections(*catalog(), m_category, StudioDiscoverViewModel::functionalAddedIDs(discover()));
}

void StudioDiscoverModel::setCategory(DiscoverCategory category)
{
    if (m_category == category)
        return;
    m_category = category;
    emit changed();
}

QString StudioDiscoverModel::title(const OfficialCatalogEntry& entry) const
{
    const std::optional<OfficialCatalogCopy> copy = entry.localizedCopy(OfficialCatalog::languageCode(language()));
    const QString name = copy ? copy->name.trimmed() : QString();
    return name.isEmpty() ? entry.id : name;
}

QString StudioDiscoverModel::summary(const OfficialCatalogEntry& entry) const
{
    const std::optional<OfficialCatalogCopy> copy = entry.localizedCopy(OfficialCatalog::languageCode(language()));
    return copy ? copy->summary : QString();
}

bool StudioDiscoverModel::isAgent(const OfficialCatalogEntry& entry) const
{
    const std::optional<DiscoverGroup> group = discoverGroup(entry.host);
    return !group || *group == DiscoverGroup::agents;
}

bool StudioDiscoverModel::hasFooterMetadata(const OfficialCatalogEntry& entry) const
{
    return isAgent(entry) || m_category == DiscoverCategory::all;
}

std::optional<ExpressionAgent> StudioDiscoverModel::officialAgent(const QString& officialID, bool anyOrigin) const
{
    for (const ExpressionAgent& agent : m_state.userData().workspace().agents) {
        if (agent.officialAgentID == officialID && (anyOrigin || agent.origin == ExpressionAgentOrigin::officialAgent))
            return agent;
    }
    return std::nullopt;
}

std::optional<QString> StudioDiscoverModel::footerText(const OfficialCatalogEntry& entry) const
{
    if (!isAgent(entry)) {
        const std::optional<DiscoverGroup> group = discoverGroup(entry.host);
        if (m_category == DiscoverCategory::all && group)
            return StudioDiscoverViewModel::groupTitle(*group, language());
        return std::nullopt;
    }
    const std::optional<ExpressionAgent> agent = officialAgent(entry.id, true);
    const Hotkey shortcut = agent ? agent->shortcut : draft(entry).shortcut;
    return shortcut.isOff() ? text("未设置", "Not set") : shortcut.displayString();
}

std::optional<QString> StudioDiscoverModel::feedbackMessage(const QString& officialID) const
{
    const auto found = m_feedbackByID.constFind(officialID);
    if (found == m_feedbackByID.constEnd())
        return std::nullopt;
    return discover_add_copy::failureMessage(StudioDiscoverViewModel::result(*found), language());
}

StudioDiscoverModel::CardButton StudioDiscoverModel::cardButton(const OfficialCatalogEntry& entry) const
{
    if (StudioDiscoverViewModel::cardState(entry.id, discover()) == DiscoverCardState::added)
        return CardButton::added;
    if (m_addingIDs.contains(entry.id) && discoverGroup(entry.host) == DiscoverGroup::smartActions)
        return CardButton::spinner;
    return CardButton::add;
}

StudioDiscoverDraft StudioDiscoverModel::draft(const OfficialCatalogEntry& entry) const
{
    const auto saved = m_draftsByID.constFind(entry.id);
    const AddedOfficialItem* added = discover().addedItem(entry.id);
    StudioDiscoverDraft result;
    if (const std::optional<ExpressionAgent> agent = officialAgent(entry.id, false))
        result.shortcut = agent->shortcut;
    else if (entry.id == QLatin1String("official.agent.voice_prompt"))
        result.shortcut = Hotkey { 35, 2048 };
    else if (entry.id == QLatin1String("official.agent.email_writer"))
        result.shortcut = Hotkey { 46, 2048 };
    OfficialParameterSelectionMap parameters;
    if (added && !added->needsReAdd) {
        parameters = added->parameters;
    } else if (saved != m_draftsByID.constEnd()) {
        parameters = saved->parameters;
        result.shortcut = saved->shortcut;
    } else if (added) {
        parameters = added->parameters;
    }
    result.parameters = discover_items::normalizeExplanationLanguage(
        OfficialParameterSelection::validated(entry, parameters), entry.id);
    return result;
}

void StudioDiscoverModel::saveDraft(const QString& officialID, const StudioDiscoverDraft& draft)
{
    m_draftsByID.insert(officialID, draft);
    emit changed();
}

void StudioDiscoverModel::add(const OfficialCatalogEntry& pressed)
{
    // A copy: the card that handed the entry is redrawn before the add starts.
    const OfficialCatalogEntry entry = pressed;
    if (m_addingIDs.contains(entry.id))
        return;
    const std::optional<ExpressionAgent> existing = officialAgent(entry.id, false);
    const StudioDiscoverDraft itemDraft = draft(entry);
    std::optional<Hotkey> shortcut;
    if (entry.slotKind == QLatin1String("official_agent")) {
        if (m_host.discoverShortcutFeedback(itemDraft.shortcut, existing ? std::optional(existing->id) : std::nullopt)) {
            edit(entry);
            return;
        }
        shortcut = itemDraft.shortcut;
    }
    m_addingIDs.insert(entry.id);
    m_feedbackByID.remove(entry.id);
    emit changed();
    // Not cancelled with the page: the add completes in the host; a page that went is not touched.
    QCoro::connect(runAdd(entry, itemDraft, shortcut), this, [] {});
}

QCoro::Task<void> StudioDiscoverModel::runAdd(
    OfficialCatalogEntry entry, StudioDiscoverDraft draft, std::optional<Hotkey> shortcut)
{
    QPointer<StudioDiscoverModel> self(this);
    DiscoverFlowHost& host = m_host;
    QCoro::Task<DiscoverAddResult> adding = host.addOfficialItem(entry, draft.parameters, shortcut, DiscoverAnalytics::Surface::studioDiscover);
    const DiscoverAddResult result = co_await adding;
    if (!self)
        co_return;
    if (result == DiscoverAddResult::added)
        self->m_draftsByID.remove(entry.id);
    self->m_addingIDs.remove(entry.id);
    if (const std::optional<DiscoverAddFeedback> feedback = StudioDiscoverViewModel::feedback(result))
        self->m_feedbackByID.insert(entry.id, *feedback);
    else
        self->m_feedbackByID.remove(entry.id);
    emit self->changed();
}

StudioDiscoverModel::~StudioDiscoverModel()
{
    m_retryCancellation.cancel();
}

void StudioDiscoverModel::retry()
{
    m_retryCancellation.cancel();
    m_retryCancellation = CancellationToken();
    QCoro::connect(m_host.refreshDiscoverCatalog(m_retryCancellation), this, [](bool) {});
}

void StudioDiscoverModel::left()
{
    m_retryCancellation.cancel();
}

void StudioDiscoverModel::edit(const OfficialCatalogEntry& pressed)
{
    m_editingEntry = pressed;
    emit changed();
    emit editorRequested();
}

void StudioDiscoverModel::editorDismissed()
{
    m_editingEntry.reset();
    emit changed();
}

StudioDiscoverModel::Editor StudioDiscoverModel::editor(const OfficialCatalogEntry& entry) const
{
    const AddedOfficialItem* added = discover().addedItem(entry.id);
    if (!added || added->needsReAdd)
        return Editor::detail;
    if (entry.slotKind == QLatin1String("official_agent"))
        return Editor::agentEdit;
    if (entry.id == QLatin1String(discover_items::learningExtensionID))
        return Editor::learningEdit;
    return Editor::itemEdit;
}

void StudioDiscoverModel::viewed()
{
    const OfficialCatalog* current = catalog();
    std::optional<DiscoverAnalytics::CatalogState> catalogState;
    if (current) {
        catalogState = !current->discoverEnabled ? DiscoverAnalytics::CatalogState::paused
            : m_state.userData().discoverRuntime().catalogRefreshedThisSession ? DiscoverAnalytics::CatalogState::loaded
                                                                               : DiscoverAnalytics::CatalogState::cached;
    } else if (m_state.userData().discoverCatalogError()) {
        catalogState = DiscoverAnalytics::CatalogState::failed;
    }
    m_host.trackDiscoverEvent(DiscoverAnalytics::discoverViewed(
        m_category, current ? std::optional<qint64>(current->catalogVersion) : std::nullopt, catalogState));
}

}  // namespace venkal

#include "moc_studio_discover_model.cpp"
