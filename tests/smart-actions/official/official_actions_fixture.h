#pragma once

// The Smart Actions hub with the official catalog's sync against the test backend, the four
// catalog actions added to the workspace and on the panel, the real "smart_translate" client
// and the reply-intent question in a window of its own.

#include "app/account/hub_account_state.h"
#include "catalog/official_catalog_service.h"
#include "discover/discover_flow_host.h"
#include "content-actions/content_action_configuration.h"
#include "smart-actions/official/official_actions_flow.h"
#include "smart-actions/reply/smart_reply_intent_panel_controller.h"
#include "smart-actions/smart_actions_panel_service.h"
#include "tests/smart-actions/flow/smart_actions_flow_fixture.h"
#include "tests/support/fixtures/discover_fixture.h"
#include "tests/support/functions/fake_official_catalog_function.h"

#include <QJsonArray>

namespace venkal::testing {

inline ContentActionDefinition officialDefinition(const QString& id, const QString& title)
{
    ContentActionDefinition definition;
    definition.id = id;
    definition.kind = ContentActionKind::official;
    definition.origin = ContentActionOrigin::official;
    definition.title = title;
    return definition;
}

class OfficialActionsFixture : public SmartActionsFlowFixture {
protected:
    void SetUp() override
    {
        prepareServices = [this](HubServices& services) {
            // The hub's panels: the workspace's reactions reach the run through them, and the
            // reply-intent question closes with them.
            auto panels = std::make_unique<SmartActionsPanelService>(false, nullptr);
            panelService = panels.get();
            replyIntentPanel = &panels->smartReplyIntentPanel();
            services.panels = std::move(panels);
            OfficialCatalogServiceOptions options;
            options.endpoint = [this] { return backend.functionURL(QStringLiteral("official_catalog")).toString(); };
            DiscoverFlowHost::Dependencies dependencies;
            dependencies.fetcher = std::make_shared<OfficialCatalogService>(&network, options);
            dependencies.idToken = []() -> QCoro::Task<Result<QString, IdentityOperationError>> {
                co_return smartActionsTestToken;
            };
            auto made = std::make_unique<DiscoverFlowHost>(std::move(dependencies));
            sync = made.get();
            services.catalog = std::move(made);
        };
        SmartActionsFlowFixture::SetUp();
        panelService->attach(*hub);
        if (catalogScenario != QLatin1String("ok"))
            catalogFunction.setScenario(catalogScenario);
        addOfficialActions();
        // The start-up sync runs for a signed-in account.
        hub->account().setFirebaseAuthenticatedUser(FirebaseAuthenticatedUser { QStringLiteral("account-1") });
        sync->attach(*hub);
        if (catalogScenario != QLatin1String("failing")) {
            ASSERT_TRUE(waitUntil([&] { return sync->cachedCatalogConfirmed(); }, "the start-up sync"));
        }
        agent = smartActionsAgent();
    }

    void addOfficialActions()
    {
        ExpressionWorkspace workspace = hub->userData().workspace();
        ContentActionConfiguration configuration = ContentActionConfiguration::of(workspace);
        for (const auto& [id, title] : titles) {
            configuration.customActions.append(officialDefinition(id, title));
            workspace.discover.added.insert(id, addedOfficialItem(id));
        }
        workspace = configuration.storedIn(workspace);
        hub->userData().setWorkspace(workspace);
    }

    OfficialActionsFlow& official() { return flow->officialActions(); }
    OfficialActionsFlow::Run runOf(const QString& id, const QString& text)
    {
        OfficialActionsFlow::Run run;
        for (const auto& [known, title] : titles) {
            if (known == id)
                run.definition = officialDefinition(id, title);
        }
        run.agent = agent;
        run.sourceText = text;
        return run;
    }
    void run(OfficialActionsFlow::Run run) { resultOf(official().runOfficialSmartAction(std::move(run)), "the official run"); }
    QList<RecordingAnalyticsService::Event> eventsNamed(const QStringList& names) const
    {
        QList<RecordingAnalyticsService::Event> found;
        for (const auto& event : analytics->events) {
            if (names.contains(event.name))
                found << event;
        }
        return found;
    }
    QList<RecordingAnalyticsService::Event> contentActionEvents() const
    {
        return eventsNamed({ QStringLiteral("content_action_completed"), QStringLiteral("content_action_resolved") });
    }
    std::optional<SmartReplyIntentSession> session() const { return hub->panels().smartReplyIntentLifecycle().session; }
    QList<QJsonObject> officialRequests() const
    {
        QList<QJsonObject> found;
        for (const QJsonObject& request : function.requests()) {
            if (request.contains(QStringLiteral("official_id")))
                found << request;
        }
        return found;
    }

    const std::vector<std::pair<QString, QString>> titles {
        { QStringLiteral("official.writing_check"), QStringLiteral("Writing check") },
        { QStringLiteral("official.smart_reply"), QStringLiteral("Smart reply") },
        { QStringLiteral("official.draft_email"), QStringLiteral("Draft e-mail") },
        { QStringLiteral("official.convert_to_markdown"), QStringLiteral("Convert to Markdown") },
    };
    QNetworkAccessManager network;
    FakeOfficialCatalogFunction catalogFunction { backend };
    // Set before SetUp: the catalog's scenario at start-up.
    QString catalogScenario = QStringLiteral("ok");
    SmartActionsPanelService* panelService = nullptr;
    SmartReplyIntentPanelController& intentPanel() { return *replyIntentPanel; }
    DiscoverFlowHost* sync = nullptr;
    ExpressionAgent agent;
};

} // namespace venkal::testing
