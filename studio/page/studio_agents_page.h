#pragma once

#include "studio/page/studio_discover_view.h"
#include "studio/page/studio_mine_view.h"

#include "app/workflows/voice_workflow_connector_config.h"
#include "platform/system/tasks/cancellation_token.h"

#include <QWidget>

#include <functional>

class QLabel;

namespace venkal {

class TarvoRootViewModel;

// What the program hands the Studio page beyond the root view: the Discover host, the count of
// configured connections, and the makers of the official item sheets (none presents nothing).
struct StudioAgentsPageServices {
    DiscoverFlowHost* host = nullptr;
    std::function<int(const QList<VoiceWorkflowConnectorConfig>&)> configuredConnections;
    StudioDiscoverView::EditorMaker discoverEditor;
    std::function<void(const MineSheetRequest&, QWidget* window)> mineSheet;
};

// The Studio page of the main window: the hero panel (profile and connections), the Discover and
// Mine tabs, the chosen section's content, and the resources (the personal dictionary). Each
// appearance asks the host to refresh the catalog; a page that goes cancels it, so its answer is
// not stored.
class StudioAgentsPage : public QWidget {
    Q_OBJECT
public:
    StudioAgentsPage(TarvoRootViewModel& root, StudioAgentsPageServices services, QWidget* parent = nullptr);
    ~StudioAgentsPage() override;

    StudioDiscoverView* discoverView() const { return m_discover; }
    StudioMineView* mineView() const { return m_mine; }

    // The texts of the page's own blocks.
    static QString resourcesTitle(InterfaceLanguage language);
    static QString viewAllLabel(InterfaceLanguage language);
    // The profile's headline ("My Profile" for a blank name) and secondary line (none when blank).
    static QString profileHeadline(const QString& displayName, InterfaceLanguage language);
    static std::optional<QString> profileSecondaryLine(const QString& identity);
    static std::optional<QString> configuredLine(int count, InterfaceLanguage language);

private:
    void rebuild();
    QWidget* heroPanel(QWidget* parent);
    // The profile and App Connections cards drawn again from the data now, in their place.
    void refreshHero();
    QWidget* toolbar(QWidget* parent);
    QWidget* resources(QWidget* parent);
    QString dictionaryCountText() const;
    QWidget* agentCard(const ExpressionAgent& agent, QWidget* parent);
    QWidget* customEmptyState(QWidget* parent);

    TarvoRootViewModel& m_root;
    StudioAgentsPageServices m_services;
    QWidget* m_body = nullptr;
    QWidget* m_hero = nullptr;
    QPointer<QLabel> m_dictionaryCount;
    QPointer<StudioDiscoverView> m_discover;
    QPointer<StudioMineView> m_mine;
    int m_shownSection = -1;
    CancellationToken m_refreshCancellation;
};

namespace studio_agents_page {
// The official item sheets the pages open: the detail, edit, learning extension and remove-only
// sheets over the hub and the Discover host.
void addOfficialSheets(StudioAgentsPageServices& services, AppState& hub);
// The window's maker of the Studio page over these services.
std::function<QWidget*(TarvoRootViewModel& root, QWidget* parent)> pageMaker(StudioAgentsPageServices services);
}  // namespace studio_agents_page

}  // namespace venkal
