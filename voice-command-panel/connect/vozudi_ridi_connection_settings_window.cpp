#include "voice-command-panel/connect/vozudi_ridi_connection_settings_window.h"

#include "app/workflows/voice_workflow_connector_kind.h"
#include "connector-settings/mcp_settings_connector_form_model.h"
#include "connector-settings/mcp_settings_connector_form_widget.h"
#include "voice-command-flow/voice_command_preview_flow.h"
#include "voice-command-panel/connect/vozudi_ridi_inline_connection_model.h"
#include "voice-command-flow/copy/voice_command_preview_copy.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>
#include <QString>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

#include <array>
#include <utility>

namespace venkal {

namespace {

constexpr std::array<const char*, 8> windowTitleRow { "Connection settings", "Ajustes de conexión", "Verbindungseinstellungen",
    "Paramètres de connexion", "Configurações de conexão", "连接设置", "接続設定", "연결 설정" };

} // namespace

VozudiRidiConnectionSettingsWindow::VozudiRidiConnectionSettingsWindow(VoiceCommandPreviewFlow& flow,
    VozudiRidiConnectionRecoveryRequest request, VozudiRidiConnectionSettingsFocus::Option option, InterfaceLanguage language,
    std::function<void()> onClose, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , m_flow(&flow)
    , m_request(std::move(request))
    , m_option(std::move(option))
    , m_language(language)
    , m_onClose(std::move(onClose))
{
    setObjectName(QStringLiteral("vozudiRidiConnectionSettingsWindow"));
    setWindowTitle(interface_language::textInRow(language, windowTitleRow));
    auto* layout = new QVBoxLayout(this);
    auto* connector = new QLabel(voiceWorkflowTitle(m_option.kind, language), this);
    connector->setObjectName(QStringLiteral("settingsConnector"));
    connector->setTextFormat(Qt::PlainText);
    layout->addWidget(connector);
    if (MCPSettingsConnectorFormModel::edits(m_option.kind)) {
        m_form = VozudiRidiInlineConnectionModel::makeForm(flow, m_request, m_option, language, this);
        layout->addWidget(new MCPSettingsConnectorFormWidget(*m_form, this));
        // A saved connection is what the return waits for.
        connect(m_form, &MCPSettingsConnectorFormModel::saved, this, [this] { QCoro::connect(returnToPreview(), this, [](bool) {}); });
    }
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("settingsStatus"));
    m_status->setTextFormat(Qt::PlainText);
    m_status->setVisible(false);
    layout->addWidget(m_status);
    m_done = new QPushButton(VoiceCommandPreviewCopy::text(VoiceCommandPreviewCopy::Key::done, language), this);
    m_done->setObjectName(QStringLiteral("settingsDone"));
    connect(m_done, &QPushButton::clicked, this, [this] { QCoro::connect(returnToPreview(), this, [](bool) {}); });
    layout->addWidget(m_done);
}

QCoro::Task<bool> VozudiRidiConnectionSettingsWindow::returnToPreview()
{
    if (!m_flow)
        co_return false;
    QPointer<VozudiRidiConnectionSettingsWindow> self(this);
    m_done->setEnabled(false);
    auto returning = m_flow->returnFromVozudiRidiConnectionSettings(m_request);
    const Result<Done, VoiceCommandPreviewFlow::Failure> returned = co_await std::move(returning);
    if (!self)
        co_return returned.hasValue();
    m_done->setEnabled(true);
    if (!returned && !returned.error().isCancelled()) {
        m_status->setText(VoiceCommandPreviewCopy::text(VoiceCommandPreviewCopy::Key::connectionRecoveryFailed, m_language));
        m_status->setVisible(true);
    }
    co_return returned.hasValue();
}

VozudiRidiConnectionSettingsWindow::~VozudiRidiConnectionSettingsWindow()
{
    // A window deleted without a close still settles its recovery.
    if (std::function<void()> onClose = std::exchange(m_onClose, nullptr))
        onClose();
}

void VozudiRidiConnectionSettingsWindow::closeEvent(QCloseEvent* event)
{
    if (std::function<void()> onClose = std::exchange(m_onClose, nullptr))
        onClose();
    QWidget::closeEvent(event);
}

} // namespace venkal
