#include "voice-command-panel/connect/vozudi_ridi_inline_connection_model.h"

#include "app/workflows/voice_workflow_connector_kind.h"
#include "connector-settings/mcp_settings_connector_form_model.h"
#include "voice-command-flow/voice_command_preview_flow.h"
#include "voice-command-flow/copy/voice_command_preview_copy.h"

#include <QSet>

#include <algorithm>
#include <array>
#include <utility>

namespace venkal {

namespace {

constexpr std::array<const char*, 8> titleRow { "Connect an app to continue", "Conecta una app para continuar",
    "Verbinde eine App, um fortzufahren", "Connectez une app pour continuer", "Conecte um app para continuar",
    "连接一个应用以继续", "続けるにはアプリを接続してください", "계속하려면 앱을 연결하세요" };

} // namespace

MCPSettingsConnectorFormModel* VozudiRidiInlineConnectionModel::makeForm(VoiceCommandPreviewFlow& flow,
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

VozudiRidiInlineConnectionModel::VozudiRidiInlineConnectionModel(VoiceCommandPreviewFlow& flow,
    VozudiRidiConnectionRecoveryRequest request, QList<Option> options, InterfaceLanguage language, QObject* parent)
    : QObject(parent)
    , m_flow(&flow)
    , m_request(std::move(request))
    , m_options(std::move(options))
    , m_language(language)
{
}

QString VozudiRidiInlineConnectionModel::title() const { return interface_language::textInRow(m_language, titleRow); }

QString VozudiRidiInlineConnectionModel::optionTitle(qsizetype index) const
{
    if (index < 0 || index >= m_options.size())
        return {};
    return voiceWorkflowTitle(m_options.at(index).kind, m_language);
}

VozudiRidiInlineConnectionModel::Setup VozudiRidiInlineConnectionModel::setupOf(qsizetype index) const
{
    if (index < 0 || index >= m_options.size())
        return Setup::unavailable;
    const Option& option = m_options.at(index);
    if (option.usesNativeAuthorization() || option.authorizesWithSignIn())
        return Setup::connect;
    if (option.kind == VoiceWorkflowConnectorKind::remoteMCP)
        return Setup::settingsWindow;
    return MCPSettingsConnectorFormModel::edits(option.kind) ? Setup::form : Setup::unavailable;
}

bool VozudiRidiInlineConnectionModel::canConnect(qsizetype index) const { return setupOf(index) == Setup::connect; }

bool VozudiRidiInlineConnectionModel::opensSettings(qsizetype index) const { return setupOf(index) == Setup::settingsWindow; }

bool VozudiRidiInlineConnectionModel::opensForm(qsizetype index) const { return setupOf(index) == Setup::form; }

void VozudiRidiInlineConnectionModel::openSettings(qsizetype index)
{
    if (m_flow && !m_isConnecting && opensSettings(index))
        m_flow->openVozudiRidiConnectionSettings(m_request, m_options.at(index));
}

void VozudiRidiInlineConnectionModel::openForm(qsizetype index)
{
    if (!m_flow || m_isConnecting || !opensForm(index) || index == m_formIndex)
        return;
    if (m_form)
        m_form->deleteLater();
    m_form = makeForm(*m_flow, m_request, m_options.at(index), m_language, this);
    m_formIndex = index;
    // The form says itself why a save failed; a saved connector goes on to the requalification.
    QObject::connect(m_form, &MCPSettingsConnectorFormModel::saved, this, [this] { QCoro::connect(complete(true), this, [](bool) {}); });
    emit changed();
}

QCoro::Task<bool> VozudiRidiInlineConnectionModel::connect(qsizetype index)
{
    if (m_isConnecting || !m_flow || !canConnect(index))
        co_return false;
    const QPointer<VoiceCommandPreviewFlow> flow = m_flow;
    const Option option = m_options.at(index);
    const VozudiRidiConnectionRecoveryRequest request = m_request;
    QPointer<VozudiRidiInlineConnectionModel> self(this);
    setConnecting(true, QString());

    auto connecting = option.authorizesWithSignIn() ? flow->authorizeConnectorForVozudiRidi(option, request)
                                                    : flow->connectNativeAppForVozudiRidi(option, request);
    const bool saved = co_await std::move(connecting);
    if (!self)
        co_return false;
    auto completing = complete(saved);
    co_return co_await std::move(completing);
}

QCoro::Task<bool> VozudiRidiInlineConnectionModel::complete(bool saved)
{
    QPointer<VozudiRidiInlineConnectionModel> self(this);
    const QPointer<VoiceCommandPreviewFlow> flow = m_flow;
    const VozudiRidiConnectionRecoveryRequest request = m_request;
    setConnecting(true, QString());
    bool completed = false;
    // A request that went stale meanwhile is not this view's failure to tell.
    bool stale = false;
    if (saved && flow) {
        auto completing = flow->completeVozudiRidiConnectionRecovery(request);
        const Result<Done, VoiceCommandPreviewFlow::Failure> done = co_await std::move(completing);
        completed = done.hasValue();
        stale = !completed && done.error().isCancelled();
    } else {
        stale = !flow || !flow->isVozudiRidiConnectionRecoveryCurrent(request);
    }
    if (!self)
        co_return completed;
    setConnecting(false,
        completed || stale ? QString()
                           : VoiceCommandPreviewCopy::text(VoiceCommandPreviewCopy::Key::connectionRecoveryFailed, m_language));
    co_return completed;
}

void VozudiRidiInlineConnectionModel::cancel()
{
    if (m_flow)
        m_flow->cancelVozudiRidiConnectionRecovery(m_request);
}

void VozudiRidiInlineConnectionModel::setConnecting(bool connecting, const QString& status)
{
    if (m_isConnecting == connecting && m_status == status)
        return;
    m_isConnecting = connecting;
    m_status = status;
    emit changed();
}

} // namespace venkal
