#include "connector-settings/forms/mcp_settings_connector_editor_widget.h"

#include "app/design/controls/buttons/venkal_button_widget.h"
#include "app/design/venkal_symbol_catalog.h"
#include "app/design/controls/buttons/venkal_switch_widget.h"
#include "app/design/controls/text/venkal_text_field_widget.h"
#include "app/design/feedback/venkal_toast_presenter.h"
#include "app/localization/interface_language.h"
#include "app/shell/tarvo_palette.h"
#include "app/shell/tarvo_palette_values.h"
#include "connector-settings/forms/mcp_settings_flomo_transport_panel.h"
#include "connector-settings/forms/mcp_settings_setup_panels.h"
#include "connector-settings/view/mcp_settings_connector_operations.h"
#include "connector-settings/view/mcp_settings_labels.h"
#include "connector-settings/view/mcp_settings_view_model.h"

#include <QApplication>
#include <QDesktopServices>
#include <QScopeGuard>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

#include <array>

namespace venkal {

namespace {

using Preset = MCPSettingsConnectorPreset;

constexpr std::array<const char*, 8> mcpSettingsVaultChooserPrompt { "Choose", "Elegir", "Wählen", "Choisir", "Escolher", "选择", "選択", "선택" };


// Filled when prominent, else outlined; medium.
VenkalButtonWidget* mcpSettingsButton(const QString& title, const QString& symbol, bool prominent, const QString& name, QWidget* parent)
{
    VenkalButtonModel model;
    model.title = title;
    model.systemImage = symbol;
    model.kind = prominent ? VenkalButtonKind::filled : VenkalButtonKind::outline;
    model.size = VenkalButtonSize::medium;
    auto* button = new VenkalButtonWidget(model, parent);
    button->setObjectName(name);
    return button;
}

VenkalTextFieldWidget* mcpSettingsTextField(const QString& text, const QString& placeholder, bool isSecure, const QString& name, QWidget* parent)
{
    auto* field = new VenkalTextFieldWidget(parent);
    field->setObjectName(name);
    field->setPlaceholderText(placeholder);
    field->setText(text);
    if (isSecure) {
        field->setEchoMode(QLineEdit::Password);
        // A secret never leaves through the clipboard or a drag from this field.
        field->setContextMenuPolicy(Qt::NoContextMenu);
        field->setDragEnabled(false);
    }
    return field;
}

bool mcpSettingsPresetTypesEndpoint(Preset preset)
{
    return preset == Preset::obsidian || preset == Preset::slack || preset == Preset::linear || preset == Preset::customMCP;
}

} // namespace

MCPSettingsConnectorEditorWidget::MCPSettingsConnectorEditorWidget(MCPSettingsViewModel& model, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
{
    setObjectName(QStringLiteral("connectorForm"));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    connect(&m_model, &MCPSettingsViewModel::changed, this, &MCPSettingsConnectorEditorWidget::sync);
    // The panels colour their texts as they are built: a new palette lays the form out again.
    connect(&TarvoPalette::shared(), &TarvoPalette::appearanceModeDidChange, this, &MCPSettingsConnectorEditorWidget::sync);
    sync();
}

void MCPSettingsConnectorEditorWidget::setRecoveryHooks(RecoveryHooks hooks)
{
    m_hooks = std::move(hooks);
    // The Notion Inbox panel keeps the hooks it was made with.
    m_signature.clear();
    sync();
}

QString MCPSettingsConnectorEditorWidget::layoutSignature() const
{
    const MCPSettingsViewState& state = m_model.state();
    QStringList parts { mcp_settings_preset::id(state.selectedPreset), connectedAppTransportRawValue(state.selectedFlomoTransport),
        m_model.connector(state.selectedPreset) ? QStringLiteral("saved") : QStringLiteral("new"),
        state.isLoadingNotionInboxes ? QStringLiteral("loading") : QString(),
        state.showsNotionInboxChoices ? QString::number(state.notionInboxCandidates.size()) : QString(),
        state.editorNotionInbox ? state.editorNotionInbox->id : QString(),
        state.notionLookupFailed ? QStringLiteral("failed") : QString(),
        QString::number(state.mcpServerImportCandidates.size()), QString::number(state.mcpServerImportSkipped.size()),
        state.isSaving ? QStringLiteral("saving") : QString(), QString::number(int(m_model.language())),
        QString::number(int(TarvoPalette::shared().mode())) };
    if (state.selectedPreset == Preset::flomo) {
        // What the transport panel shows of the saved connections and the default.
        for (ConnectedAppTransportKind transport : { ConnectedAppTransportKind::mcp, ConnectedAppTransportKind::webhook }) {
            const std::optional<VoiceWorkflowConnectorConfig> saved = m_model.flomoConnector(transport);
            parts << m_model.flomoConnectionStatus(saved) + (saved && saved->isEnabled ? QStringLiteral("+") : QString());
        }
        const std::optional<ConnectedAppTransportKind> byDefault = m_model.effectiveFlomoDefaultTransport();
        parts << (byDefault ? connectedAppTransportRawValue(*byDefault) : QString())
              << QString::number(m_model.flomoTransportPickerLocked()) << QString::number(m_model.flomoUseDefaultDisabled());
    }
    if (const std::optional<VoiceWorkflowConnectorConfig> shown = m_model.connector(state.selectedPreset); shown && shown->notionInbox)
        parts << shown->notionInbox->type + QLatin1Char(':') + shown->notionInbox->id + QLatin1Char(':') + shown->notionInbox->displayName;
    for (const VoiceWorkflowMCPServerImportSkip& skip : state.mcpServerImportSkipped)
        parts << skip.id();
    for (const VoiceWorkflowMCPServerImportCandidate& candidate : state.mcpServerImportCandidates)
        parts << candidate.id();
    return parts.join(QLatin1Char('\n'));
}

void MCPSettingsConnectorEditorWidget::sync()
{
    const QString signature = layoutSignature();
    if (signature != m_signature) {
        m_signature = signature;
        rebuild();
        return;
    }
    const MCPSettingsViewState& state = m_model.state();
    const auto keep = [](QLineEdit* field, const QString& value) {
        if (field && field->text() != value)
            field->setText(value);
    };
    keep(m_name, state.displayName);
    keep(m_primary, m_model.selectedUsesPrimaryTokenField() ? state.bearerToken : state.endpointOrWebhook);
    keep(m_bearer, state.bearerToken);
    if (m_importText && m_importText->toPlainText() != state.mcpServerImportText)
        m_importText->setPlainText(state.mcpServerImportText);
}

void MCPSettingsConnectorEditorWidget::rebuild()
{
    // The field being typed into keeps the keyboard across the new layout.
    QString focusedName;
    int cursor = -1;
    if (m_content) {
        if (auto* focused = qobject_cast<QLineEdit*>(QApplication::focusWidget()); focused && m_content->isAncestorOf(focused)) {
            focusedName = focused->objectName();
            cursor = focused->cursorPosition();
        }
        m_content->hide();
        m_content->deleteLater();
    }
    // Filled hidden and shown with the change that laid it out: a widget put into a shown layout
    // would appear only at a later turn of the event loop, and the form would be missing its rows
    // (a save's answer, a person's next press) until then.
    m_content = new QWidget(this);
    m_content->hide();
    const auto restoreFocus = qScopeGuard([this, focusedName, cursor] {
        if (focusedName.isEmpty())
            return;
        if (auto* field = m_content->findChild<QLineEdit*>(focusedName)) {
            field->setFocus(Qt::OtherFocusReason);
            field->setCursorPosition(cursor);
        }
    });
    // Before the focus comes back (the guards end in reverse order): a hidden field takes none.
    const auto showContent = qScopeGuard([this] { m_content->show(); });
    m_layout->addWidget(m_content);
    auto* column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    const MCPSettingsViewState& state = m_model.state();
    const Preset preset = state.selectedPreset;
    const InterfaceLanguage language = m_model.language();
    const bool focused = m_model.recoveryFocus().has_value();
    const bool studio = m_model.presentation() == MCPSettingsPresentation::studio;
    const bool busy = state.isSaving;

    if (!m_model.showsConnectorEditor()) {
        // The Google services connect from a voice command's connect card, never from typed text.
        column->addWidget(mcp_settings_labels::secondary(mcp_settings_preset::endpointPlaceholder(preset, language),
            QStringLiteral("connectorGoogleNote"), m_content));
        return;
    }

    if (m_model.showsGuidedProviderPanel())
        column->addWidget(new MCPSettingsGuidedProviderPanelWidget(m_model, m_content));

    if (preset == Preset::flomo)
        column->addWidget(new MCPSettingsFlomoTransportPanelWidget(m_model, m_content));

    // The name, after the smart paste row; in the studio only a remote server is named.
    if (!focused && (!studio || preset == Preset::customMCP)) {
        if (!studio) {
            auto* smartRow = new QHBoxLayout;
            smartRow->setSpacing(8);
            auto* smart = mcpSettingsButton(m_model.localized(QStringLiteral("智能粘贴"), QStringLiteral("Smart paste")),
                "wand.and.stars"_symbol, false, QStringLiteral("smartPaste"), m_content);
            smart->setEnabled(!busy);
            connect(smart, &QAbstractButton::clicked, this, [this] { QCoro::connect(m_model.smartPasteFromClipboard(), this, [] {}); });
            smartRow->addWidget(smart);
            smartRow->addStretch(1);
            column->addLayout(smartRow);
        }
        const QString nameTitle = m_model.localized(QStringLiteral("名称"), QStringLiteral("Name"));
        column->addWidget(mcp_settings_labels::secondary(nameTitle, QStringLiteral("connectorNameTitle"), m_content));
        // A remote server's placeholder is its protocol's name, the same in every language.
        m_name = mcpSettingsTextField(state.displayName,
            preset == Preset::customMCP ? QStringLiteral("Remote MCP") : mcp_settings_preset::title(preset, language), false,
            QStringLiteral("connectorName"), m_content);
        // A screen reader names the field by the label above it, as the endpoint's.
        m_name->setAccessibleName(nameTitle);
        connect(m_name, &QLineEdit::textEdited, this, [this](const QString& text) { m_model.setDisplayName(text); });
        column->addWidget(m_name);
    } else {
        m_name = nullptr;
    }

    // The one credential or endpoint of the preset, or how a desktop program connects.
    const bool secret = m_model.selectedUsesPrimaryTokenField();
    m_primary = nullptr;
    if (secret || mcpSettingsPresetTypesEndpoint(preset)) {
        const QString label = secret ? m_model.flomoCredentialLabel() : mcp_settings_preset::endpointLabel(preset, language);
        column->addWidget(mcp_settings_labels::secondary(label, QStringLiteral("connectorEndpointTitle"), m_content));
        m_primary = mcpSettingsTextField(secret ? state.bearerToken : state.endpointOrWebhook,
            secret ? m_model.flomoCredentialPlaceholder() : mcp_settings_preset::endpointPlaceholder(preset, language), secret,
            secret ? QStringLiteral("connectorToken") : QStringLiteral("connectorEndpoint"), m_content);
        // A screen reader names the field by the label above it.
        m_primary->setAccessibleName(label);
        connect(m_primary, &QLineEdit::textEdited, this, [this, secret](const QString& text) {
            if (secret)
                m_model.setBearerToken(text);
            else
                m_model.setEndpointOrWebhook(text);
        });
        column->addWidget(m_primary);
    } else if (mcp_settings_preset::isLocalApp(preset) && !studio) {
        column->addWidget(new MCPSettingsLocalConnectionPanelWidget(preset, language, m_content));
    }

    // The setup actions: the vault chooser, the provider's page and the paste of the field.
    const bool hasConnector = m_model.connector(preset).has_value();
    auto* actions = new QHBoxLayout;
    actions->setSpacing(8);
    if (preset == Preset::obsidian) {
        auto* choose = mcpSettingsButton(m_model.localized(QStringLiteral("选择 Vault"), QStringLiteral("Choose vault")), "folder"_symbol,
            !hasConnector, QStringLiteral("connectorChooseVault"), m_content);
        choose->setEnabled(!busy);
        connect(choose, &QAbstractButton::clicked, this, &MCPSettingsConnectorEditorWidget::chooseVault);
        actions->addWidget(choose);
    }
    const std::optional<QUrl> page = mcp_settings_preset::setupURL(preset);
    if (page && !(preset == Preset::flomo && state.selectedFlomoTransport == ConnectedAppTransportKind::mcp)) {
        auto* open = mcpSettingsButton(mcp_settings_preset::setupButtonTitle(preset, language), "arrow.up.right.square"_symbol, false,
            QStringLiteral("connectorSetupPage"), m_content);
        open->setEnabled(!busy);
        connect(open, &QAbstractButton::clicked, this, [this, url = *page] {
            // The recovery's panel steps aside while the user is in the browser.
            if (m_model.inputs().recoveryRequest && m_hooks.yieldToSettings)
                m_hooks.yieldToSettings();
            if (QDesktopServices::openUrl(url))
                m_model.externalSettingsOpened();
        });
        actions->addWidget(open);
    }
    if (secret || mcpSettingsPresetTypesEndpoint(preset)) {
        const bool flomoWebhook = preset == Preset::flomo && state.selectedFlomoTransport == ConnectedAppTransportKind::webhook;
        const QString pasteTitle = flomoWebhook ? m_model.localized(QStringLiteral("粘贴 Webhook URL"), QStringLiteral("Paste webhook URL"))
            : secret                            ? m_model.localized(QStringLiteral("从剪贴板填入令牌"), QStringLiteral("Paste token"))
            : preset == Preset::obsidian        ? m_model.localized(QStringLiteral("从剪贴板填入路径"), QStringLiteral("Paste path"))
                                                : m_model.localized(QStringLiteral("从剪贴板填入端点"), QStringLiteral("Paste endpoint"));
        auto* paste = mcpSettingsButton(pasteTitle, "doc.on.clipboard"_symbol, preset == Preset::flomo && !hasConnector,
            QStringLiteral("connectorPastePrimary"), m_content);
        paste->setEnabled(!busy);
        connect(paste, &QAbstractButton::clicked, this, [this, secret, preset] {
            if (secret) {
                answerPaste(m_model.pasteBearerTokenFromClipboard());
                return;
            }
            const MCPSettingsViewModel::ClipboardText pasted = m_model.trimmedClipboardText();
            if (!pasted.text) {
                m_model.operations().setStatusMessage(m_model.clipboardRefusal(pasted));
                m_model.stateChanged();
                answerPaste(false);
                return;
            }
            m_model.setEndpointOrWebhook(*pasted.text);
            m_model.operations().setStatusMessage(preset == Preset::obsidian
                    ? m_model.localized(QStringLiteral("已从剪贴板填入路径。"), QStringLiteral("Filled path from clipboard."))
                    : m_model.localized(QStringLiteral("已从剪贴板填入 MCP 端点。"), QStringLiteral("Filled MCP endpoint from clipboard.")));
            m_model.stateChanged();
        });
        actions->addWidget(paste);
    }
    actions->addStretch(1);
    column->addLayout(actions);

    if (preset == Preset::customMCP) {
        const QString bearerTitle = m_model.localized(QStringLiteral("Bearer 令牌（可选）"), QStringLiteral("Bearer Token (optional)"));
        column->addWidget(mcp_settings_labels::secondary(bearerTitle, QStringLiteral("connectorBearerTitle"), m_content));
        auto* row = new QHBoxLayout;
        m_bearer = mcpSettingsTextField(state.bearerToken,
            m_model.localized(QStringLiteral("如果 MCP Server 需要鉴权，填这里"), QStringLiteral("Add this if your MCP server requires auth")), true,
            QStringLiteral("connectorBearer"), m_content);
        // A screen reader names the field by the label above it, as the primary field.
        m_bearer->setAccessibleName(bearerTitle);
        connect(m_bearer, &QLineEdit::textEdited, this, [this](const QString& text) { m_model.setBearerToken(text); });
        row->addWidget(m_bearer, 1);
        auto* paste = mcpSettingsButton(m_model.localized(QStringLiteral("从剪贴板填入令牌"), QStringLiteral("Paste token")),
            "doc.on.clipboard"_symbol, false, QStringLiteral("connectorPasteBearer"), m_content);
        paste->setEnabled(!busy);
        connect(paste, &QAbstractButton::clicked, this, [this] { answerPaste(m_model.pasteBearerTokenFromClipboard()); });
        row->addWidget(paste);
        column->addLayout(row);
        if (!focused && !studio) {
            column->addWidget(mcp_settings_labels::secondary(
                m_model.localized(QStringLiteral("从 mcpServers JSON 导入"), QStringLiteral("Import mcpServers JSON"))
                    + (state.mcpServerImportCandidates.isEmpty() ? QString() : QStringLiteral("  ") + QString::number(state.mcpServerImportCandidates.size())),
                QStringLiteral("mcpImportTitle"), m_content));
            m_importText = new QPlainTextEdit(m_content);
            m_importText->setObjectName(QStringLiteral("mcpImportText"));
            m_importText->setMinimumHeight(84);
            m_importText->setPlainText(state.mcpServerImportText);
            connect(m_importText, &QPlainTextEdit::textChanged, this, [this] {
                if (m_importText && m_importText->toPlainText() != m_model.state().mcpServerImportText)
                    m_model.setMCPServerImportText(m_importText->toPlainText());
            });
            column->addWidget(m_importText);
            auto* buttons = new QHBoxLayout;
            auto* read = mcpSettingsButton(m_model.localized(QStringLiteral("从剪贴板读取 JSON"), QStringLiteral("Read JSON from clipboard")),
                "doc.on.clipboard"_symbol, false, QStringLiteral("mcpImportRead"), m_content);
            read->setEnabled(!busy);
            connect(read, &QAbstractButton::clicked, this, [this] { QCoro::connect(m_model.importMCPServersJSONFromClipboard(), this, [] {}); });
            auto* parse = mcpSettingsButton(m_model.localized(QStringLiteral("解析 JSON"), QStringLiteral("Parse JSON")),
                "curlybraces"_symbol, false, QStringLiteral("mcpImportParse"), m_content);
            parse->setEnabled(!busy && !state.mcpServerImportText.trimmed().isEmpty());
            connect(parse, &QAbstractButton::clicked, this, [this] { QCoro::connect(m_model.parseMCPServersImportText(true), this, [] {}); });
            buttons->addWidget(read);
            buttons->addWidget(parse);
            buttons->addStretch(1);
            column->addLayout(buttons);
            for (const VoiceWorkflowMCPServerImportCandidate& candidate : state.mcpServerImportCandidates) {
                auto* candidateRow = new QHBoxLayout;
                // The candidate's token stays in memory: rows show its name and address only.
                candidateRow->addWidget(mcp_settings_labels::secondary(candidate.name + QLatin1Char('\n') + candidate.endpointURLString,
                    QStringLiteral("mcpImportCandidate"), m_content), 1);
                auto* fill = mcpSettingsButton(m_model.localized(QStringLiteral("填入"), QStringLiteral("Fill")), QString(), false,
                    QStringLiteral("mcpImportFill"), m_content);
                fill->setEnabled(!busy);
                connect(fill, &QAbstractButton::clicked, this, [this, candidate] {
                    QCoro::connect(m_model.applyMCPServerImportCandidate(candidate), this, [] {});
                });
                candidateRow->addWidget(fill);
                column->addLayout(candidateRow);
            }
            for (const VoiceWorkflowMCPServerImportSkip& skip : state.mcpServerImportSkipped)
                column->addWidget(mcp_settings_labels::secondary(m_model.mcpServerImportSkipMessage(skip), QStringLiteral("mcpImportSkipped"), m_content));
        } else {
            m_importText = nullptr;
        }
        if (m_model.showsCapabilityProfilePanel())
            column->addWidget(new MCPSettingsCapabilityProfilePanelWidget(m_model, m_content));
    } else {
        m_bearer = nullptr;
        m_importText = nullptr;
    }

    if (const std::optional<VoiceWorkflowConnectorConfig> shown = m_model.connector(preset)) {
        if (preset == Preset::notion)
            column->addWidget(new MCPSettingsNotionInboxPanelWidget(m_model, *shown, { m_hooks.yieldToSettings, m_hooks.resume }, m_content));
        if (!focused) {
            auto* row = new QHBoxLayout;
            const QString enabledTitle = m_model.localized(QStringLiteral("启用连接"), QStringLiteral("Enabled"));
            row->addWidget(mcp_settings_labels::secondary(enabledTitle, QStringLiteral("connectorEnabledTitle"), m_content));
            row->addStretch(1);
            auto* enabled = new VenkalSwitchWidget(m_content);
            enabled->setObjectName(QStringLiteral("connectorEnabled"));
            enabled->setAccessibleName(enabledTitle);
            enabled->setChecked(m_model.connectorEnabled(*shown));
            connect(enabled, &QAbstractButton::toggled, this, [this, connector = *shown](bool on) { m_model.setConnectorEnabled(connector, on); });
            row->addWidget(enabled);
            column->addLayout(row);
        }
    }
    if (!focused && !studio) {
        column->addWidget(new MCPSettingsAutoWriteNoteWidget(
            m_model.localized(QStringLiteral("信息完整时会自动写入；缺少关键内容、时间不明确或涉及发送/删除/修改等高风险操作时会先确认。"),
                QStringLiteral("Complete requests write automatically; missing critical details, ambiguous time, or send/delete/edit "
                               "actions ask for confirmation first.")),
            m_content));
    }
}

void MCPSettingsConnectorEditorWidget::chooseVault()
{
    if (m_hooks.suspend)
        m_hooks.suspend();
    std::optional<QString> chosen;
    if (m_chooser) {
        chosen = m_chooser(this);
    } else {
        QFileDialog dialog(this, mcp_settings_preset::endpointPlaceholder(Preset::obsidian, m_model.language()));
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly, true);
        // Only an existing folder is chosen: no folder is made from here.
        dialog.setOption(QFileDialog::ReadOnly, true);
        dialog.setLabelText(QFileDialog::Accept, interface_language::textInRow(m_model.language(), mcpSettingsVaultChooserPrompt));
        dialog.setModal(true);
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            chosen = dialog.selectedFiles().front();
    }
    if (m_hooks.resume)
        m_hooks.resume();
    if (!chosen || (m_hooks.isCurrent && !m_hooks.isCurrent()))
        return;
    m_model.setEndpointOrWebhook(*chosen);
    m_model.operations().setStatusMessage(m_model.localized(QStringLiteral("已选择 Obsidian Vault。"), QStringLiteral("Obsidian vault selected.")));
    m_model.stateChanged();
}

void MCPSettingsConnectorEditorWidget::answerPaste(bool filled)
{
    // The settings' status block shows a paste's answer beside the form; the studio's line holds
    // only the sheet's own outcomes, so there a refusal would go unseen (and a field left as it
    // was reads as a paste that worked): it shows over the sheet.
    if (filled || m_model.presentation() != MCPSettingsPresentation::studio)
        return;
    const QString message = m_model.operations().statusMessage();
    if (!message.isEmpty())
        VenkalToastPresenter::present(*this, VenkalToastModel::answer(VenkalToastModel::Kind::error, message, m_model.language()));
}

} // namespace venkal

#include "moc_mcp_settings_connector_editor_widget.cpp"
