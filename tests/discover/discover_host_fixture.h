#pragma once

#include "discover/discover_flow_host.h"

#include "app/account/hub_account_state.h"
#include "app/assistants/workspace/expression_workspace.h"
#include "app/hub/hub_user_data_state.h"
#include "app/settings/settings_model.h"
#include "catalog/official_catalog_service.h"

#include "tests/dictation/recording/recording_control_fixture.h"
#include "tests/support/functions/fake_official_catalog_function.h"
#include "tests/support/services/venkal_fake_backend.h"

#include <QNetworkAccessManager>

namespace venkal::testing {

inline const QString discoverHostToken = QStringLiteral("discover-host-token");

// The program's Discover host on a real hub (its file store in a temporary folder) for a
// signed-in account, against the test backend's catalog function.
class DiscoverHostFixture : public RecordingControlFixture {
protected:
    void SetUp() override
    {
        backend.acceptIDToken(discoverHostToken, QStringLiteral("account-1"));
        prepareHub = [this](AppState::Environment&, HubServices& services) {
            OfficialCatalogServiceOptions options;
            options.endpoint = [this] { return backend.functionURL(QStringLiteral("official_catalog")).toString(); };
            DiscoverFlowHost::Dependencies dependencies;
            dependencies.fetcher = std::make_shared<OfficialCatalogService>(&network, options);
            dependencies.idToken = []() -> QCoro::Task<Result<QString, IdentityOperationError>> {
                co_return discoverHostToken;
            };
            auto made = std::make_unique<DiscoverFlowHost>(std::move(dependencies));
            host = made.get();
            services.catalog = std::move(made);
        };
        makeHub();
        QObject::connect(&hub->userData(), &HubUserDataState::workspaceChanged, [this] { ++workspaceWrites; });
        hub->account().setFirebaseAuthenticatedUser(FirebaseAuthenticatedUser { QStringLiteral("account-1") });
        host->attach(*hub);
    }

    const ExpressionWorkspace& workspace() const { return hub->userData().workspace(); }
    QJsonValue stored() const { return workspace().discover.toJson().value(QStringLiteral("cachedCatalog")); }
    void setLanguage(InterfaceLanguage language)
    {
        AppSettings settings = hub->settingsModel().value();
        settings.interfaceLanguage = language;
        hub->settingsModel().setValue(settings);
    }
    const OfficialCatalogEntry& entry(const QString& id) const
    {
        const OfficialCatalogEntry* found = workspace().discover.cachedCatalog->entry(id);
        EXPECT_TRUE(found) << id.toStdString();
        return *found;
    }
    DiscoverAddResult add(const QString& id, const OfficialParameterSelectionMap& parameters = {},
        std::optional<Hotkey> shortcut = std::nullopt, DiscoverSurface surface = DiscoverSurface::studioDiscover)
    {
        return resultOf(host->addOfficialItem(entry(id), parameters, shortcut, surface), "the add");
    }
    QStringList customIDs() const
    {
        QStringList ids;
        for (const ContentActionDefinition& definition : ContentActionConfiguration::of(workspace()).customActions)
            ids << definition.id;
        return ids;
    }
    // The parameter of every event of that name, in order; "<none>" where it is absent.
    QStringList textsOf(const QString& name, const QString& key) const
    {
        QStringList texts;
        for (const auto& event : analytics->events) {
            if (event.name != name)
                continue;
            const auto found = event.parameters.find(key);
            if (found == event.parameters.end())
                texts << QStringLiteral("<none>");
            else if (found->second.kind == AnalyticsValue::Kind::integer)
                texts << QString::number(found->second.integer);
            else if (found->second.kind == AnalyticsValue::Kind::boolean)
                texts << (found->second.boolean ? QStringLiteral("true") : QStringLiteral("false"));
            else
                texts << found->second.text;
        }
        return texts;
    }

    QNetworkAccessManager network;
    VenkalFakeBackend backend;
    FakeOfficialCatalogFunction function { backend };
    DiscoverFlowHost* host = nullptr;
    int workspaceWrites = 0;
};

} // namespace venkal::testing
