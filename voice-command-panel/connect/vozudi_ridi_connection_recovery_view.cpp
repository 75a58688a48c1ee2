#include "voice-command-panel/connect/vozudi_ridi_connection_recovery_view.h"

#include "app/hub/hub_panel_state.h"
#include "app/workflows/connected_app_id.h"
#include "app/workflows/voice_workflow_connector_kind.h"
#include "connector-settings/mcp_settings_connector_form_model.h"
#include "connector-settings/mcp_settings_connector_form_widget.h"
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

MCPSettingsConnectorFormModel* VozudiRidiConnectionRecoveryView::makeForm(VoiceCommandPreviewFlow& flow,
    const VozudiRidiConnectionRecoveryRequest& request, const Option& option, InterfaceLanguage language, QObject* parent)
{
    std::optional<VoiceWorkflowConnectorConfig> saved;
    if (option.connectorID) {
        const QList<VoiceWorkflowConnectorConfig> connectors = flow.host().savedVoiceWorkflowConnectors();
        const auto named = std::find_if(connectors.begin(), connectors.end(),
            [&option](const VoiceWorkflowConnectorConfig& connector) { return connector.id == *option.connectorID; });
        if (named != connectors.end())
            saved = *named;
    }
    QPointer<VoiceCommandPreviewFlow> weakFlow(&flow);
    auto commit = [weakFlow, request](VoiceWorkflowConnectorSettingsMutation mutation) -> QCoro::Task<bool> {
        if (!weakFlow)
            co_return false;
        VoiceWorkflowConnectorSettingsMutationScope scope;
        scope.value = VoiceWorkflowConnectorSettingsMutationScope::SelectedInstances { QSet<QUuid> { mutation.connector.id } };
        auto committing = weakFlow->commitVoiceWorkflowConnectorSettings({ std::move(mutation) }, {}, scope, request, false);
        co_return co_await std::move(committing);
    };
    auto* form = new MCPSettingsConnectorFormModel(option.kind, std::move(saved), language, true, std::move(commit), parent);
    // The panel hides while a modal chooser of the form is up.
    form->setRecoveryHooks({ [weakFlow, request] {
                                if (weakFlow)
                                    weakFlow->suspendVozudiRidiConnectionForSystemUI(request);
                            },
        [weakFlow, request] {
            if (weakFlow)
                weakFlow->resumeVozudiRidiConnectionFromSystemUI(request);
        },
        [weakFlow, request] { return weakFlow && weakFlow->isVozudiRidiConnectionRecoveryCurrent(request); } });
    return form;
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
        m_flow->openVozudiRidiConnectionSettings(m_request, *chosen);
        return []() -> QCoro::Task<void> { co_return; }();
    }
    if (route == Route::embeddedSettings && m_readyOptionID != chosen->id())
        return []() -> QCoro::Task<void> { co_return; }();
    const QPointer<VoiceCommandPreviewFlow> flow = m_flow;
    const VozudiRidiConnectionRecoveryRequest request = m_request;
    const QPointer<MCPSettingsConnectorFormModel> form = m_form;
    // The embedded form keeps no record of what was saved: whatever it holds is saved again.
    const bool hasChanges = route == Route::embeddedSettings;
    auto isCurrent = [flow, request] { return flow && flow->isVozudiRidiConnectionRecoveryCurrent(request); };
    auto save = [flow, request, form, route](Option option) -> QCoro::Task<bool> {
        if (!flow)
            co_return false;
        if (route == Route::embeddedSettings) {
            if (!form)
                co_return false;
            auto saving = form->save();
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
        = chosen && routeOf(*chosen) == Route::embeddedSettings && MCPSettingsConnectorFormModel::edits(chosen->kind)
        ? std::optional(chosen->id())
        : std::nullopt;
    if (wanted == m_formOptionID)
        return;
    // A fresh form for every change of choice: fresh fields and a fresh readiness report.
    delete m_formWidget.data();
    delete m_form;
    m_form = nullptr;
    m_formOptionID = wanted;
    if (!wanted || !m_flow)
        return;
    m_form = makeForm(*m_flow, m_request, *chosen, m_language, this);
    auto* widget = new MCPSettingsConnectorFormWidget(*m_form, this);
    // The card's confirm button is the form's save.
    if (auto* ownSave = widget->findChild<QPushButton*>(QStringLiteral("connectorSave")))
        ownSave->hide();
    m_formWidget = widget;
    // The form is ready once it is shown; a report for a choice given up meanwhile is dropped.
    const QString id = *wanted;
    QTimer::singleShot(0, this, [this, id] {
        if (m_model->selectedOptionID() == id && m_formOptionID == id) {
            m_readyOptionID = id;
            sync();
        }
    });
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
    values.configuration = m_formWidget;
    values.checkingAfterSettings = m_hasVisitedExternalSettings;
    values.optionName = [this](const Option& option) { return optionName(option); };
    m_content->setValues(std::move(values));
}

} // namespace venkal
