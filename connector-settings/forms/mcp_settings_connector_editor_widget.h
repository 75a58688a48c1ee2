#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QVBoxLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace venkal {

class MCPSettingsViewModel;

// The connector editor of the connection settings view: the fields of the selected provider
// (name, its token or endpoint, masked where it is a secret), Flomo's two connections, the
// Obsidian vault chooser, the Notion inbox, a remote server's token and mcpServers import, the
// smart paste row and the provider's setup page. Every change goes to the model; the fields
// are laid out again when the provider or its draft changes. Names, Notion titles and
// endpoints are shown as plain text.
class MCPSettingsConnectorEditorWidget final : public QWidget {
    Q_OBJECT
public:
    // Around a modal folder chooser while a voice command's recovery waits: its panel steps
    // aside first and comes back after, and a chosen folder counts only while it is current.
    struct RecoveryHooks {
        std::function<void()> suspend;
        std::function<void()> resume;
        std::function<bool()> isCurrent;
        // Before an outside page opens: the panel steps aside while the user is in the browser.
        std::function<void()> yieldToSettings;
    };

    explicit MCPSettingsConnectorEditorWidget(MCPSettingsViewModel& model, QWidget* parent = nullptr);
    // The panels laid out already are made again with them.
    void setRecoveryHooks(RecoveryHooks hooks);
    // Replaces the modal chooser (tests): the chosen folder, none when cancelled.
    void setFolderChooser(std::function<std::optional<QString>(QWidget*)> chooser) { m_chooser = std::move(chooser); }

private:
    void sync();
    void rebuild();
    QString layoutSignature() const;
    void chooseVault();
    void answerPaste(bool filled);

    MCPSettingsViewModel& m_model;
    RecoveryHooks m_hooks;
    std::function<std::optional<QString>(QWidget*)> m_chooser;
    QVBoxLayout* m_layout = nullptr;
    QPointer<QWidget> m_content;
    QString m_signature;
    QPointer<QLineEdit> m_name;
    QPointer<QLineEdit> m_primary;
    QPointer<QLineEdit> m_bearer;
    QPointer<QPlainTextEdit> m_importText;
};

} // namespace venkal
