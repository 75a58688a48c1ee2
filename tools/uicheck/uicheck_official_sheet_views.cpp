#include "tools/uicheck/uicheck_official_sheet_views.h"

#include "app/assistants/workspace/expression_workspace.h"
#include "app/design/theme/venkal_themed_sheet_widget.h"
#include "app/home/discover_flow_runtime_state.h"
#include "app/hub/app_state.h"
#include "app/hub/hub_user_data_state.h"
#include "app/settings/settings_model.h"
#include "app/shell/tarvo_palette.h"
#include "catalog/views/official_action_result_widget.h"
#include "discover/discover_flow_host.h"
#include "studio/sheets/learning_extension_settings_view_widget.h"
#include "studio/sheets/official_action_sheets_widget.h"
#include "studio/sheets/official_agent_edit_sheet_widget.h"
#include "studio/sheets/official_item_detail_sheet_widget.h"
#include "studio/sheets/official_item_edit_sheet_widget.h"
#include "tests/support/functions/fake_official_catalog_function.h"
#include "tools/uicheck/uicheck_shell_views.h"

#include <QBoxLayout>

namespace venkal::uicheck {

namespace {

// The sample hub with the Studio catalog cached, a few added items, and another assistant
// holding Ctrl+Alt+K.
OfficialSheetServices officialSheetServices(InterfaceLanguage language)
{
    AppState& hub = uicheckSampleHub(language);
    static std::unique_ptr<DiscoverFlowHost> host;
    if (!host) {
        host = std::make_unique<DiscoverFlowHost>();
        host->attach(hub);
        const std::optional<QJsonObject> served = testing::FakeOfficialCatalogFunction::catalogOf(QStringLiteral("studio"));
        ExpressionWorkspace workspace = hub.userData().workspace();
        if (served) {
            if (auto catalog = OfficialCatalog::decode(*served))
                workspace.discover.cachedCatalog = std::make_shared<const OfficialCatalog>(catalog.value());
        }
        const QDateTime now = QDateTime::currentDateTimeUtc();
        for (const char* id : { "official.writing_check", "official.voice_translation.learning", "official.agent.email_writer" })
            workspace.discover.added.insert(QString::fromLatin1(id), AddedOfficialItem { QString::fromLatin1(id), {}, now, true, false });
        workspace.discover.learningLevels.insert(QStringLiteral("fr"), QStringLiteral("advanced"));
        ExpressionAgent writer = ExpressionAgent::newCustomDraft();
        writer.origin = ExpressionAgentOrigin::officialAgent;
        writer.officialAgentID = QStringLiteral("official.agent.email_writer");
        writer.name = QStringLiteral("Email writer");
        writer.shortcut = Hotkey { 46, Hotkey::option };
        writer.sortOrder = 60;
        workspace.agents.append(writer);
        ExpressionAgent mine = ExpressionAgent::newCustomDraft();
        mine.name = QStringLiteral("Mine");
        mine.shortcut = Hotkey { 40, Hotkey::command | Hotkey::option };
        mine.sortOrder = 61;
        workspace.agents.append(mine);
        hub.userData().setWorkspace(workspace);
    }
    return { &hub, host.get(), nullptr };
}

const OfficialCatalogEntry* officialSheetEntry(const OfficialSheetServices& services, const char* id)
{
    const DiscoverState& discover = services.hub->userData().workspace().discover;
    return discover.cachedCatalog ? discover.cachedCatalog->entry(QString::fromLatin1(id)) : nullptr;
}

void officialSheetInHost(QWidget* host, QWidget* sheet)
{
    auto* frame = new VenkalThemedSheetWidget(TarvoPalette::shared().mode(), sheet, {}, host);
    auto* layout = static_cast<QBoxLayout*>(host->layout());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(frame, 1000);
}

} // namespace

QStringList officialSheetViewNames()
{
    return { QStringLiteral("official-detail-agent"), QStringLiteral("official-detail-failed"),
        QStringLiteral("official-item-edit"), QStringLiteral("official-item-remove-only"), QStringLiteral("official-agent-edit"),
        QStringLiteral("official-action-parameters"), QStringLiteral("official-action-picker"),
        QStringLiteral("learning-extension-edit"), QStringLiteral("official-result-email"), QStringLiteral("official-result-local") };
}

void officialSheetView(QWidget* host, const QString& name, const QString& language)
{
    const InterfaceLanguage interfaceLanguage = uicheckLanguage(language);
    if (name.startsWith(QLatin1String("official-result-"))) {
        OfficialStructuredResult result = OfficialStructuredResult::email(QStringLiteral("Pricing for the spring order"),
            QStringLiteral("Hi Anna,\n\nThanks for the call today. Here are the prices we talked about.\n\nBest,\nAda"));
        if (name == QLatin1String("official-result-local")) {
            using Warning = LocalContentActionResult::Warning;
            result = OfficialStructuredResult::fromLocal({ QStringLiteral("Plan\nShip the build\nAsk Anna"),
                QStringLiteral("# Plan\n\n- Ship the build\n- Ask Anna\n"),
                { Warning::plainTextOnly, Warning::unsupportedStructure, Warning::unsafeReference } });
        }
        const TarvoPaletteValues& palette = TarvoPalette::shared().current();
        auto* view = new OfficialActionResultWidget(result, interfaceLanguage,
            [](const QString&, std::function<void(bool)> done) { done(true); }, { palette.textPrimary, palette.textSecondary });
        view->setFixedSize(480, OfficialActionResultLayout::preferredHeight(result, interfaceLanguage, 480));
        view->model().copy();
        auto* layout = static_cast<QBoxLayout*>(host->layout());
        layout->addWidget(view);
        return;
    }
    const OfficialSheetServices services = officialSheetServices(interfaceLanguage);
    AppSettings settings = services.hub->settingsModel().value();
    settings.interfaceLanguage = interfaceLanguage;
    services.hub->settingsModel().setValue(settings);
    QWidget* sheet = nullptr;
    if (name == QLatin1String("official-detail-agent") || name == QLatin1String("official-detail-failed")) {
        const bool failed = name == QLatin1String("official-detail-failed");
        auto* detail = new OfficialItemDetailSheetWidget(OfficialItemDetailSheetModel::Inputs {
            *officialSheetEntry(services, failed ? "official.draft_email" : "official.agent.voice_prompt"), services, std::nullopt, {}, {}, {} });
        if (failed) {
            // An add already running for the item: this one is refused.
            DiscoverFlowRuntimeState running = services.hub->userData().discoverRuntime();
            running.inFlightKeys.insert(QStringLiteral("official:official.draft_email"));
            services.hub->userData().setDiscoverRuntime(running);
            detail->model().primary();
        } else {
            detail->model().setShortcut(Hotkey { 40, Hotkey::command | Hotkey::option });
        }
        sheet = detail;
    } else if (name == QLatin1String("official-item-edit")) {
        sheet = new OfficialItemEditSheetWidget(std::make_unique<OfficialItemEditSheetModel>(
            *officialSheetEntry(services, "official.writing_check"), services, [] { }));
    } else if (name == QLatin1String("official-item-remove-only")) {
        sheet = new OfficialItemRemoveOnlySheetWidget(
            { QStringLiteral("official.retired"), QStringLiteral("Meeting notes"), QStringLiteral("puzzlepiece.extension") }, services,
            [] { });
    } else if (name == QLatin1String("official-agent-edit")) {
        sheet = new OfficialAgentEditSheetWidget(*officialSheetEntry(services, "official.agent.email_writer"), services, [] { });
    } else if (name == QLatin1String("official-action-parameters")) {
        sheet = new OfficialActionParameterSheetWidget(std::make_unique<OfficialItemEditSheetModel>(
            *officialSheetEntry(services, "official.writing_check"), services, [] { }, DiscoverAnalytics::Surface::smartActionsEditor));
    } else if (name == QLatin1String("official-action-picker")) {
        sheet = new OfficialActionPickerSheetWidget(services, [] { });
    } else {
        sheet = new LearningExtensionEditSheetWidget(services, [] { });
    }
    officialSheetInHost(host, sheet);
}

} // namespace venkal::uicheck
