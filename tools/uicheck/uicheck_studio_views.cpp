#include "tools/uicheck/uicheck_studio_views.h"

#include "app/assistants/workspace/expression_workspace.h"
#include "app/hub/app_state.h"
#include "app/hub/hub_user_data_state.h"
#include "app/settings/settings_model.h"
#include "app/shell/root/tarvo_root_view_model.h"
#include "discover/discover_flow_host.h"
#include "studio/page/studio_agents_page.h"
#include "studio/page/studio_discover_view.h"
#include "studio/page/studio_mine_view.h"
#include "tests/support/functions/fake_official_catalog_function.h"
#include "tools/uicheck/uicheck_shell_views.h"

#include <QBoxLayout>
#include <QLabel>
#include <QScrollArea>

#include <algorithm>

namespace venkal {

// A card's add under way, as a host that works over the network shows it.
class StudioDiscoverAddingPicture {
public:
    static void hold(StudioDiscoverModel& model, const QString& officialID)
    {
        model.m_addingIDs.insert(officialID);
        emit model.changed();
    }
};

}  // namespace venkal

namespace venkal::uicheck {

namespace {

DiscoverFlowHost& studioHost(AppState& hub)
{
    static std::unique_ptr<DiscoverFlowHost> host;
    if (!host) {
        host = std::make_unique<DiscoverFlowHost>();
        host->attach(hub);
    }
    return *host;
}

std::shared_ptr<const OfficialCatalog> studioCatalog(const QString& scenario)
{
    const std::optional<QJsonObject> json = testing::FakeOfficialCatalogFunction::catalogOf(scenario);
    if (!json)
        return nullptr;
    JsonResult<OfficialCatalog> decoded = OfficialCatalog::decode(*json);
    return decoded ? std::make_shared<const OfficialCatalog>(std::move(*decoded)) : nullptr;
}

AddedOfficialItem studioAdded(const QString& id, int minutesAgo, bool needsReAdd = false)
{
    AddedOfficialItem item;
    item.officialID = id;
    item.addedAt = QDateTime(QDate(2026, 3, 5), QTime(15, 7), Qt::UTC).addSecs(-60 * minutesAgo);
    item.needsReAdd = needsReAdd;
    return item;
}

// The workspace's Discover part for a view, and the catalog error flag.
void prepare(AppState& hub, const QString& name)
{
    ExpressionWorkspace workspace = hub.userData().workspace();
    workspace.discover = DiscoverState {};
    bool error = false;
    if (name == QLatin1String("studio-discover-error")) {
        error = true;
    } else if (name != QLatin1String("studio-discover-loading")) {
        workspace.discover.cachedCatalog
            = studioCatalog(name == QLatin1String("studio-discover-paused") ? QStringLiteral("paused") : QStringLiteral("studio"));
        workspace.discover.added.insert(QStringLiteral("official.draft_email"), studioAdded(QStringLiteral("official.draft_email"), 30));
        workspace.discover.added.insert(
            QStringLiteral("official.voice_translation.learning"), studioAdded(QStringLiteral("official.voice_translation.learning"), 20));
    }
    if (name == QLatin1String("studio-mine-notice"))
        workspace.discover.retiredItemNotices.append(RetiredOfficialItemNotice { QStringLiteral("official.writing_check"), QStringLiteral("Writing check") });
    if (name == QLatin1String("studio-mine-flagged"))
        workspace.discover.added.insert(QStringLiteral("official.writing_check"), studioAdded(QStringLiteral("official.writing_check"), 10, true));
    workspace.agents.removeIf([](const ExpressionAgent& agent) { return !agent.isBuiltIn && agent.origin != ExpressionAgentOrigin::officialAgent; });
    hub.userData().setWorkspace(workspace);
    hub.userData().setDiscoverCatalogError(error);
}

QWidget* scrolled(QWidget* host, QWidget* page, const QSize& size)
{
    auto* scroll = new QScrollArea(host);
    scroll->setObjectName(QStringLiteral("studio-scroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    auto* slot = new QWidget;
    slot->setObjectName(QStringLiteral("page-slot-agents"));
    auto* stack = new QVBoxLayout(slot);
    stack->setContentsMargins(0, 0, 0, 0);
    page->setParent(slot);
    page->setFixedWidth(std::max(320, size.width() - 48));
    stack->addWidget(page);
    stack->addStretch(1);
    scroll->setWidget(slot);
    slot->setAutoFillBackground(false);
    static_cast<QBoxLayout*>(host->layout())->addWidget(scroll, 1000);
    return scroll;
}

}  // namespace

QStringList studioViewNames()
{
    return { QStringLiteral("studio-discover-loading"), QStringLiteral("studio-discover-error"),
        QStringLiteral("studio-discover-paused"), QStringLiteral("studio-discover"), QStringLiteral("studio-discover-feedback"),
        QStringLiteral("studio-mine-notice"), QStringLiteral("studio-mine-flagged"), QStringLiteral("studio-mine-no-custom"),
        QStringLiteral("studio-page"), QStringLiteral("studio-discover-adding") };
}

void studioView(QWidget* host, const QString& name, const QString& language, const QSize& size)
{
    AppState& hub = uicheckSampleHub(uicheckLanguage(language));
    DiscoverFlowHost& discover = studioHost(hub);
    prepare(hub, name);
    if (name == QLatin1String("studio-page")) {
        static std::unique_ptr<TarvoRootViewModel> root;
        root = std::make_unique<TarvoRootViewModel>(hub);
        StudioAgentsPageServices services;
        services.host = &discover;
        services.configuredConnections = [](const QList<VoiceWorkflowConnectorConfig>&) { return 2; };
        auto* page = new StudioAgentsPage(*root, services);
        scrolled(host, page, size);
        return;
    }
    if (name.startsWith(QLatin1String("studio-mine"))) {
        StudioMineView::Inputs inputs;
        inputs.customEmptyState = [&hub](QWidget* parent) {
            QWidget* empty = new QLabel(interface_language::localized(hub.settingsModel().value().interfaceLanguage,
                                         QString::fromUtf8("还没有自定义 Agent"), QStringLiteral("No custom agents yet.")),
                parent);
            return empty;
        };
        scrolled(host, new StudioMineView(hub, discover, inputs), size);
        return;
    }
    auto* view = new StudioDiscoverView(hub, discover, {});
    if (name == QLatin1String("studio-discover-feedback")) {
        // The writing check with every check switched off: the host refuses it, the card says so.
        if (const OfficialCatalog* catalog = hub.userData().workspace().discover.cachedCatalog.get()) {
            if (const OfficialCatalogEntry* entry = catalog->entry(QStringLiteral("official.writing_check"))) {
                StudioDiscoverDraft draft;
                for (const OfficialCatalogParameter& parameter : entry->parameters) {
                    if (parameter.type == OfficialCatalogParameter::ValueType::boolean)
                        draft.parameters.insert(parameter.key, false);
                }
                view->model().saveDraft(entry->id, draft);
                view->model().add(*entry);
            }
        }
    }
    if (name == QLatin1String("studio-discover-adding"))
        StudioDiscoverAddingPicture::hold(view->model(), QStringLiteral("official.writing_check"));
    scrolled(host, view, size);
}

}  // namespace venkal::uicheck
