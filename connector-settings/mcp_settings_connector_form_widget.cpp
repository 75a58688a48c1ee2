#include "connector-settings/mcp_settings_connector_form_widget.h"

#include "connector-settings/mcp_settings_connector_form_model.h"

#include <QClipboard>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QString>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

#include <optional>

namespace venkal {

namespace {

std::optional<QString> clipboardText()
{
    const QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return std::nullopt;
    const QString text = clipboard->text();
    return text.isNull() ? std::nullopt : std::optional<QString>(text);
}

QLabel* plainLabel(const QString& text, const QString& name, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

MCPSettingsConnectorFormWidget::MCPSettingsConnectorFormWidget(MCPSettingsConnectorFormModel& model, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
{
    setObjectName(QStringLiteral("connectorForm"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    if (m_model.showsNameRow()) {
        layout->addWidget(plainLabel(m_model.nameTitle(), QStringLiteral("connectorNameTitle"), this));
        m_name = new QLineEdit(m_model.displayName(), this);
        m_name->setObjectName(QStringLiteral("connectorName"));
        m_name->setPlaceholderText(m_model.namePlaceholder());
        connect(m_name, &QLineEdit::textEdited, this, [this](const QString& text) { m_model.setDisplayName(text); });
        layout->addWidget(m_name);
    }
    if (m_model.showsEndpointRow()) {
        layout->addWidget(plainLabel(m_model.endpointTitle(), QStringLiteral("connectorEndpointTitle"), this));
        auto* row = new QHBoxLayout;
        m_endpoint = new QLineEdit(m_model.endpoint(), this);
        m_endpoint->setObjectName(QStringLiteral("connectorEndpoint"));
        m_endpoint->setPlaceholderText(m_model.endpointPlaceholder());
        connect(m_endpoint, &QLineEdit::textEdited, this, [this](const QString& text) { m_model.setEndpoint(text); });
        row->addWidget(m_endpoint, 1);
        if (m_model.showsVaultChooser()) {
            m_chooseVault = new QPushButton(m_model.chooseVaultTitle(), this);
            m_chooseVault->setObjectName(QStringLiteral("connectorChooseVault"));
            connect(m_chooseVault, &QPushButton::clicked, this, [this] { chooseVault(); });
            row->addWidget(m_chooseVault);
        }
        m_pasteEndpoint = new QPushButton(m_model.pasteEndpointTitle(), this);
        m_pasteEndpoint->setObjectName(QStringLiteral("connectorPasteEndpoint"));
        connect(m_pasteEndpoint, &QPushButton::clicked, this, [this] { m_model.pasteEndpoint(clipboardText()); });
        row->addWidget(m_pasteEndpoint);
        layout->addLayout(row);
    }
    if (m_model.showsTokenRow()) {
        layout->addWidget(plainLabel(m_model.tokenTitle(), QStringLiteral("connectorTokenTitle"), this));
        auto* row = new QHBoxLayout;
        m_token = new QLineEdit(m_model.bearerToken(), this);
        m_token->setObjectName(QStringLiteral("connectorToken"));
        m_token->setEchoMode(QLineEdit::Password);
        m_token->setPlaceholderText(m_model.tokenPlaceholder());
        connect(m_token, &QLineEdit::textEdited, this, [this](const QString& text) { m_model.setBearerToken(text); });
        row->addWidget(m_token, 1);
        m_pasteToken = new QPushButton(m_model.pasteTokenTitle(), this);
        m_pasteToken->setObjectName(QStringLiteral("connectorPasteToken"));
        connect(m_pasteToken, &QPushButton::clicked, this, [this] { m_model.pasteToken(clipboardText()); });
        row->addWidget(m_pasteToken);
        layout->addLayout(row);
    }
    m_status = plainLabel(QString(), QStringLiteral("connectorFormStatus"), this);
    m_status->setWordWrap(true);
    layout->addWidget(m_status);
    m_save = new QPushButton(m_model.saveTitle(), this);
    m_save->setObjectName(QStringLiteral("connectorSave"));
    connect(m_save, &QPushButton::clicked, this, [this] { QCoro::connect(m_model.save(), this, [](bool) {}); });
    layout->addWidget(m_save);
    connect(&m_model, &MCPSettingsConnectorFormModel::changed, this, &MCPSettingsConnectorFormWidget::sync);
    sync();
}

void MCPSettingsConnectorFormWidget::chooseVault()
{
    m_model.beginChoosingVault();
    QPointer<MCPSettingsConnectorFormWidget> self(this);
    QFileDialog dialog(this, m_model.vaultChooserTitle());
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setLabelText(QFileDialog::Accept, m_model.vaultChooserPrompt());
    std::optional<QString> chosen;
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
        chosen = dialog.selectedFiles().constFirst();
    if (self)
        m_model.finishChoosingVault(chosen);
}

void MCPSettingsConnectorFormWidget::sync()
{
    const bool editable = !m_model.isSaving();
    // A field keeps its cursor unless a paste replaced its text.
    if (m_endpoint && m_endpoint->text() != m_model.endpoint())
        m_endpoint->setText(m_model.endpoint());
    if (m_token && m_token->text() != m_model.bearerToken())
        m_token->setText(m_model.bearerToken());
    for (QWidget* field : { static_cast<QWidget*>(m_name), static_cast<QWidget*>(m_endpoint), static_cast<QWidget*>(m_token),
             static_cast<QWidget*>(m_chooseVault), static_cast<QWidget*>(m_pasteEndpoint), static_cast<QWidget*>(m_pasteToken) }) {
        if (field)
            field->setEnabled(editable);
    }
    m_save->setEnabled(m_model.canSave());
    m_status->setText(m_model.status());
    m_status->setVisible(!m_model.status().isEmpty());
}

} // namespace venkal
