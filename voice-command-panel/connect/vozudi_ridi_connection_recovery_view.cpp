#include "voice-command-panel/connect/vozudi_ridi_connection_recovery_view.h"

#include "app/hub/hub_panel_state.h"
#include "app/workflows/connected_app_id.h"
#include "app/workflows/voice_workflow_connector_kind.h"
#include "connector-settings/forms/mcp_settings_connector_editor_widget.h"
#include "connector-settings/view/mcp_settings_view_model.h"
#include "connector-settings/view/mcp_settings_view_widget.h"
#include "connector-settings/view/starter_pack_settings_save_coordinator.h"
#include "voice-command-flow/copy/voice_command_preview_copy.h"
#include "voice-command-flow/voice_command_preview_flow.h"
#include "voice-command-panel/connect/vozudi_ridi_inline_connection_content.h"
#include "voice-commands/preview/voice_command_preview_store.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSet>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace venkal {

VozudiRidiConnectionRecoveryView::EmbeddedSettings VozudiRidiConnectionRecoveryView::makeEmbeddedSettings(
    VoiceCommandPreviewFlow& flow, MCPSettingsConnectorOperations& operations, StarterPackSettingsSaveCoordinator& coordinator,
    const VozudiRidiConnectionRecoveryRequest& request, const Option& option, std::function<void()> onReady,
    std::function<void()> didOpenExternalSettings, bool stepsPanelAside, QWidget* parent)
{
    MCPSettingsViewModel::Inputs inputs;
    inputs.presentation = MCPSettingsPresentation::embedded;
    inputs.saveCoordinator = &coordinator;
    inputs.recoveryFocus = option;
    inputs.recoveryRequest = request;
    inputs.onRecoveryReady = std::move(onReady);
    inputs.didOpenExternalSettings = std::move(didOpenExternalSettings);
    auto* host = new QWidget(parent);
    host->setObjectName(QStringLiteral("vozudi-ridi-connection-settings"));
    auto* layout = new QVBoxLayout(host);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* model = new MCPSettingsViewModel(operations, std::move(inputs));
    auto* view = new MCPSettingsViewWidget(*model, host);
    // Owned by the host after the view, so that the view goes first and still ends the model's
    // registration with the coordinator.
    model->setParent(host);
    layout->addWidget(view);
    QPointer<VoiceCommandPreviewFlow> weakFlow(&flow);
    MCPSettingsConnectorEditorWidget::RecoveryHooks hooks;
    hooks.isCurrent = [weakFlow, request] { return weakFlow && weakFlow->isVozudiRidiConnectionRecoveryCurrent(request); };
    if (stepsPanelAside) {
        hooks.suspend = [weakFlow, request] {
            if (weakFlow)
                weakFlow->suspendVozudiRidiConnectionForSystemUI(request);
        };
        hooks.resume = [weakFlow, request] {
            if (weakFlow)
                weakFlow->resumeVozudiRidiConnectionFromSystemUI(request);
        };
        hooks.yieldToSettings = [weakFlow, request] {
            if (weakFlow)
                weakFlow->yieldVozudiRidiConnectionToSettings(request);
        };
    }
    view->editor()->setRecoveryHooks(std::move(hooks));
    return { model, host };
}

QString VozudiRidiConnectionRecoveryView::privacyAnchor(VoiceWorkflowConnectorKind kind)
{
    switch (kind) {
    case VoiceWorkflowConnectorKind::appleReminders:
        return QStringLiteral("Privacy_Reminders");
    case VoiceWorkflowConnectorKind::appleCalendar:
        return QStringLiteral("Privacy_Calendars");
    default:
        return QStringLiteral("Privacy_Automation");
    }
}

VozudiRidiConnectionRecoveryView::Route VozudiRidiConnectionRecoveryView::routeOf(const Option& option)
{
    // The Google services connect through their sign-in: nothing typed into a form stands for it.
    if (option.usesNativeAuthorization() || option.authorizesWithSignIn())
        return Route::inPlace;
    if (option.kind == VoiceWorkflowConnectorKind::remoteMCP)
        return Route::settingsWindow;
    return Route::embeddedSettings;
}

VozudiRidiConnectionRecoveryView::VozudiRidiConnectionRecoveryView(VoiceCommandPreviewFlow& flow,
    VozudiRidiConnectionRecoveryRequest request, const QList<Option>& options, InterfaceLanguage language, Services services,
    QWidget* parent)
    : QWidget(parent)
    , m_flow(&flow)
    , m_request(std::move(request))
    , m_language(language)
    , m_services(std::move(services))
{
    setObjectName(QStringLiteral("vozudiRidiConnectionRecoveryView"));
    m_model = new VozudiRidiInlineConnectionModel(options, this);
    m_coordinator = new StarterPackSettingsSaveCoordinator(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    VozudiRidiInlineConnectionContent::Actions actions;
    actions.onSelect = [this](const QString& id) { selectOption(id); };
    actions.onCancel = [this] { cancel(); };
    actions.onConnect = [this] { QCoro::connect(connectChoice(), this, [] {}); };
    actions.onOpenSettings = [this] { openSystemSettings(); };
    m_content = new VozudiRidiInlineConnectionContent(*m_model, std::move(actions), this);
    layout->addWidget(m_content);
    connect(m_model, &VozudiRidiInlineConnectionModel::phaseChanged, this, [this] {
        runDeniedCheck();
        sync();
    });
    connect(m_model, &VozudiRidiInlineConnectionModel::selectedOptionIDChanged, this, [this] {
        runDeniedCheck();
        rebuildConfiguration();
        sync();
    });
    connect(m_content, &VozudiRidiInlineConnectionContent::connectionErrorChanged, this, [this] {
        if (m_content->connectionErrorID())
            QTimer::singleShot(0, this, [this] { scrollErrorIntoView(); });
    });
    // The stale-request check: on every change of the issuing preview and of the offered request.
    if (const std::shared_ptr<VoiceCommandPreviewStore> store = flow.connectionRecoveryStore(m_request))
        connect(store.get(), &VoiceCommandPreviewStore::changed, this, &VozudiRidiConnectionRecoveryView::checkStillCurrent);
    connect(&flow.host().panels(), &HubPanelState::vozudiRidiConnectionRecoveryRequestChanged, this,
        &VozudiRidiConnectionRecoveryView::checkStillCurrent);
    rebuildConfiguration();
    runDeniedCheck();
    sync();
    checkStillCurrent();
    setFocusProxy(m_content);
}

VozudiRidiConnectionRecoveryView::~VozudiRidiConnectionRecoveryView()
{
    // The card going away ends its recovery, unless the settings window took this request over.
    if (m_flow && m_flow->host().panels().vozudiRidiSettingsRecoveryID() == m_request.request.toUuid())
        return;
    m_model->cancel();
    // Later, on the flow: the card goes with the panel that holds it, which must not hear of the
    // withdrawal while it is being torn down.
    if (m_flow) {
        QMetaObject::invokeMethod(
            m_flow.data(),
            [flow = m_flow, request = m_request] {
                if (flow)
                    flow->cancelVozudiRidiConnectionRecovery(request);
            },
            Qt::QueuedConnection);
    }
}

bool VozudiRidiConnectionRecoveryView::denied() const
{
    return m_model->phase() == VozudiRidiInlineConnectionModel::Phase::failed && m_deniedOptionID
        && m_deniedOptionID == m_model->selectedOptionID();
}

bool VozudiRidiConnectionRecoveryView::canConnect() const
{
    const std::optional<Option> chosen = m_model->selectedOption();
    if (!chosen)
        return false;
    if (routeOf(*chosen) != Route::embeddedSettings)
        return true;
    return m_readyOptionID == chosen->id();
}

QString VozudiRidiConnectionRecoveryView::optionName(const Option& option) const
{
    if (option.connectorID && m_flow) {
        for (const VoiceWorkflowConnectorConfig& connector : m_flow->host().savedVoiceWorkflowConnectors()) {
            if (connector.id == *option.connectorID)
                return connector.effectiveDisplayName();
        }
    }
    return VoiceCommandPreviewCopy::appName(
        rawValue(connectedAppID(option.kind)), voiceWorkflowTitle(option.kind, m_language), m_language, std::nullopt);
}

void VozudiRidiConnectionRecoveryView::selectOption(const QString& optionID)
{
    if (m_model->selectedOptionID() == optionID)
        return;
    m_readyOptionID.reset();
    m_hasVisitedExternalSettings = false;
    m_model->select(optionID);
    sync();
}

void VozudiRidiConnectionRecoveryView::cancel()
{
    m_model->cancel();
    if (m_flow)
        m_flow->cancelVozudiRidiConnectionRecovery(m_request);
}

QCoro::Task<void> VozudiRidiConnectionRecoveryView::connectChoice()
{
    const std::optional<Option> chosen = m_model->selectedOption();
    if (!chosen || !m_flow)
        return []() -> QCoro::Task<void> { co_return; }();
    const Route route = routeOf(*chosen);
    if (route == Route::settingsWindow) {
        // The window takes over from the preview, whose card (this view, and the button being
        // pressed) may go with it: it opens once the press has returned, with its own copies.
        QTimer::singleShot(0, m_flow.data(), [flow = m_flow, request = m_request, option = *chosen] {
            if (flow)
                flow->openVozudiRidiConnectionSettings(request, option);
        });
        return []() -> QCoro::Task<void> { co_return; }();
    }
    if (route == Route::embeddedSettings && m_readyOptionID != chosen->id())
        return []() -> QCoro::Task<void> { co_return; }();
    const QPointer<VoiceCommandPreviewFlow> flow = m_flow;
    const VozudiRidiConnectionRecoveryRequest request = m_request;
    const QPointer<StarterPackSettingsSaveCoordinator> coordinator = m_coordinator;
    const bool hasChanges = m_coordinator->hasConnectorChanges();
    auto isCurrent = [flow, request] { return flow && flow->isVozudiRidiConnectionRecoveryCurrent(request); };
    auto save = [flow, request, coordinator, route](Option option) -> QCoro::Task<bool> {
        if (!flow)
            co_return false;
        // The embedded settings registered how their staged connector is committed.
        if (route == Route::embeddedSettings) {
            if (!coordinator)
                co_return false;
            auto saving = coordinator->save();
            co_return co_await std::move(saving);
        }
        auto connecting = option.authorizesWithSignIn() ? flow->authorizeConnectorForVozudiRidi(option, request)
                                                        : flow->connectNativeAppForVozudiRidi(option, request);
        co_return co_await std::move(connecting);
    };
    auto refresh = [flow, request]() -> QCoro::Task<bool> {
        if (!flow)
            co_return false;
        auto completing = flow->completeVozudiRidiConnectionRecovery(request);
        const Result<Done, VoiceCommandPreviewFlow::Failure> completed = co_await std::move(completing);
        co_return completed.hasValue();
    };
    return m_model->connect(hasChanges, std::move(isCurrent), std::move(save), std::move(refresh));
}

void VozudiRidiConnectionRecoveryView::openSystemSettings()
{
    const std::optional<Option> chosen = m_model->selectedOption();
    if (!chosen || !m_flow)
        return;
    m_flow->yieldVozudiRidiConnectionToSettings(m_request);
    const bool opened = m_services.openPrivacySettings && m_services.openPrivacySettings(privacyAnchor(chosen->kind));
    if (opened) {
        m_hasVisitedExternalSettings = true;
        sync();
    } else if (m_flow) {
        m_flow->resumeVozudiRidiConnectionFromSystemUI(m_request);
    }
}

void VozudiRidiConnectionRecoveryView::rebuildConfiguration()
{
    const std::optional<Option> chosen = m_model->selectedOption();
    const std::optional<QString> wanted
        = chosen && routeOf(*chosen) == Route::embeddedSettings && m_services.settings ? std::optional(chosen->id()) : std::nullopt;
    if (wanted == m_settingsOptionID)
        return;
    // A fresh settings view for every change of choice: fresh drafts and a fresh readiness report.
    delete m_settingsWidget.data();
    m_settings = nullptr;
    m_settingsOptionID = wanted;
    if (!wanted || !m_flow)
        return;
    const QString id = *wanted;
    QPointer<VozudiRidiConnectionRecoveryView> self(this);
    // A report for a choice given up meanwhile is dropped.
    auto onReady = [self, id] {
        if (self && self->m_model->selectedOptionID() == id && self->m_settingsOptionID == id) {
            self->m_readyOptionID = id;
            self->sync();
        }
    };
    auto openedOutside = [self] {
        if (!self)
            return;
        self->m_hasVisitedExternalSettings = true;
        self->sync();
    };
    const EmbeddedSettings made = makeEmbeddedSettings(
        *m_flow, *m_services.settings, *m_coordinator, m_request, *chosen, std::move(onReady), std::move(openedOutside), true, this);
    m_settings = made.model;
    m_settingsWidget = made.widget;
}

void VozudiRidiConnectionRecoveryView::runDeniedCheck()
{
    const std::optional<Option> chosen = m_model->selectedOption();
    const bool failed = m_model->phase() == VozudiRidiInlineConnectionModel::Phase::failed;
    const std::optional<QString> key = failed && chosen ? std::optional(chosen->id()) : std::nullopt;
    if (key == m_deniedKey && m_deniedRun > 0)
        return;
    m_deniedKey = key;
    const quint64 run = ++m_deniedRun;
    m_deniedOptionID.reset();
    if (!failed || !chosen || !chosen->usesNativeAuthorization() || !m_flow)
        return;
    QPointer<VozudiRidiConnectionRecoveryView> self(this);
    const QString id = chosen->id();
    QCoro::connect(m_flow->nativeAuthorization(chosen->kind), this, [self, run, id](OnboardingAppleApps::Authorization access) {
        if (!self || self->m_deniedRun != run || self->m_model->phase() != VozudiRidiInlineConnectionModel::Phase::failed
            || self->m_model->selectedOptionID() != id)
            return;
        self->m_deniedOptionID = access == OnboardingAppleApps::Authorization::denied ? std::optional(id) : std::nullopt;
        self->sync();
    });
}

void VozudiRidiConnectionRecoveryView::checkStillCurrent()
{
    if (m_staleCheckQueued)
        return;
    m_staleCheckQueued = true;
    QTimer::singleShot(0, this, [this] {
        m_staleCheckQueued = false;
        if (m_flow && m_flow->isVozudiRidiConnectionRecoveryCurrent(m_request))
            return;
        if (m_model->phase() == VozudiRidiInlineConnectionModel::Phase::cancelled)
            return;
        m_model->cancel();
        if (m_flow)
            m_flow->cancelVozudiRidiConnectionRecovery(m_request);
    });
}

void VozudiRidiConnectionRecoveryView::scrollErrorIntoView()
{
    for (QWidget* ancestor = parentWidget(); ancestor; ancestor = ancestor->parentWidget()) {
        if (auto* scroll = qobject_cast<QScrollArea*>(ancestor)) {
            scroll->ensureWidgetVisible(m_content->errorLine(), 0, 12);
            return;
        }
    }
}

void VozudiRidiConnectionRecoveryView::sync()
{
    VozudiRidiInlineConnectionContent::Values values;
    values.language = m_language;
    values.outcomeID = m_request.outcome.toString();
    values.denied = denied();
    values.canConnect = canConnect();
    values.configuration = m_settingsWidget;
    values.checkingAfterSettings = m_hasVisitedExternalSettings;
    values.optionName = [this](const Option& option) { return optionName(option); };
    m_content->setValues(std::move(values));
}

} // namespace venkal

#include "moc_vozudi_ridi_connection_recovery_view.cpp"
