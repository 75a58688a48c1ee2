#include "voice-command-panel/connect/vozudi_ridi_connection_recovery_view.h"

#include "connector-settings/mcp_settings_connector_form_model.h"
#include "connector-settings/mcp_settings_connector_form_widget.h"
#include "voice-command-panel/connect/vozudi_ridi_inline_connection_model.h"
#include "voice-command-flow/copy/voice_command_preview_copy.h"

#include <QLabel>
#include <QList>
#include <QPushButton>
#include <QString>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

#include <algorithm>

namespace venkal {

VozudiRidiConnectionRecoveryView::VozudiRidiConnectionRecoveryView(VozudiRidiInlineConnectionModel& model, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
{
    setObjectName(QStringLiteral("vozudiRidiConnectionRecoveryView"));
    auto* layout = new QVBoxLayout(this);
    auto* title = new QLabel(m_model.title(), this);
    title->setObjectName(QStringLiteral("connectTitle"));
    title->setTextFormat(Qt::PlainText);
    layout->addWidget(title);
    for (qsizetype index = 0; index < m_model.options().size(); ++index) {
        auto* button = new QPushButton(m_model.optionTitle(index), this);
        button->setObjectName(QStringLiteral("connectOption_%1").arg(index));
        connect(button, &QPushButton::clicked, this, [this, index] {
            switch (m_model.setupOf(index)) {
            case VozudiRidiInlineConnectionModel::Setup::settingsWindow:
                m_model.openSettings(index);
                return;
            case VozudiRidiInlineConnectionModel::Setup::form:
                m_model.openForm(index);
                return;
            case VozudiRidiInlineConnectionModel::Setup::connect:
                QCoro::connect(m_model.connect(index), this, [](bool) {});
                return;
            case VozudiRidiInlineConnectionModel::Setup::unavailable:
                return;
            }
        });
        layout->addWidget(button);
        m_optionButtons.append(button);
    }
    // The settings form of an option opened here sits between the options and the status.
    m_formSlot = new QVBoxLayout;
    layout->addLayout(m_formSlot);
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("connectStatus"));
    m_status->setTextFormat(Qt::PlainText);
    m_status->setWordWrap(true);
    layout->addWidget(m_status);
    m_cancel = new QPushButton(VoiceCommandPreviewCopy::text(VoiceCommandPreviewCopy::Key::cancel, m_model.language()), this);
    m_cancel->setObjectName(QStringLiteral("connectCancel"));
    connect(m_cancel, &QPushButton::clicked, this, [this] { m_model.cancel(); });
    layout->addWidget(m_cancel);
    connect(&m_model, &VozudiRidiInlineConnectionModel::changed, this, &VozudiRidiConnectionRecoveryView::sync);
    sync();
    // The keyboard lands on the first option that can be set up, else on cancel.
    const auto first = std::find_if(m_optionButtons.begin(), m_optionButtons.end(), [](QPushButton* button) { return button->isEnabled(); });
    setFocusProxy(first != m_optionButtons.end() ? *first : m_cancel);
}

void VozudiRidiConnectionRecoveryView::sync()
{
    for (qsizetype index = 0; index < m_optionButtons.size(); ++index)
        m_optionButtons.at(index)->setEnabled(
            !m_model.isConnecting() && m_model.setupOf(index) != VozudiRidiInlineConnectionModel::Setup::unavailable);
    if (m_model.form() && (!m_formWidget || &m_formWidget->model() != m_model.form())) {
        delete m_formWidget.data();
        m_formWidget = new MCPSettingsConnectorFormWidget(*m_model.form(), this);
        m_formSlot->addWidget(m_formWidget);
        m_formWidget->setFocus();
    }
    m_cancel->setEnabled(!m_model.isConnecting());
    m_status->setText(m_model.status());
    m_status->setVisible(!m_model.status().isEmpty());
}

} // namespace venkal
