#pragma once

#include "app/localization/interface_language.h"
#include "app/workflows/voice_workflow_connector_config.h"
#include "app/workflows/voice_workflow_connector_kind.h"
#include "app/workflows/voice_workflow_connector_settings_mutation.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace venkal {

// The connection settings' editor form of one connector that needs something typed in: a remote
// server (its endpoint and an optional bearer token), the token services (Notion, Todoist), an
// Obsidian vault (its folder), and Things (nothing to type, only the connection to save). The
// form edits only its own fields; its save hands one connector change to the settings commit and
// says when that failed. Opened to recover one voice command's connection (`recoveryFocus`), it
// drops the name row, which only a person setting up the connector at leisure needs.
//
// The token is a secret: it is held only until the save hands it on and is never part of a
// status text. GUI thread.
class MCPSettingsConnectorFormModel final : public QObject {
    Q_OBJECT
public:
    // The settings commit of one change; true when it was saved (and, where asked, tested).
    using Commit = std::function<QCoro::Task<bool>(VoiceWorkflowConnectorSettingsMutation mutation)>;

    // Whether this form can set up the kind. The desktop's own applications connect without a
    // form; the Google services through their sign-in; Flomo's two transports have a form of
    // their own that this build does not have.
    static bool edits(VoiceWorkflowConnectorKind kind);

    // `saved` is the connector the form edits, none for a new one; a saved connector of another
    // kind is not taken.
    MCPSettingsConnectorFormModel(VoiceWorkflowConnectorKind kind, std::optional<VoiceWorkflowConnectorConfig> saved,
        InterfaceLanguage language, bool hasRecoveryFocus, Commit commit, QObject* parent = nullptr);

    VoiceWorkflowConnectorKind kind() const { return m_kind; }
    InterfaceLanguage language() const { return m_language; }

    bool showsNameRow() const;
    QString nameTitle() const;
    QString namePlaceholder() const;
    // The endpoint or folder row (a remote server, an Obsidian vault).
    bool showsEndpointRow() const;
    QString endpointTitle() const;
    QString endpointPlaceholder() const;
    QString pasteEndpointTitle() const;
    // The masked token row: the token services' own token, a remote server's optional one.
    bool showsTokenRow() const;
    QString tokenTitle() const;
    QString tokenPlaceholder() const;
    QString pasteTokenTitle() const;
    QString saveTitle() const;
    // The vault's folder chooser: its button, the chooser's title and its confirm button.
    bool showsVaultChooser() const;
    QString chooseVaultTitle() const;
    QString vaultChooserTitle() const { return endpointPlaceholder(); }
    QString vaultChooserPrompt() const;

    // What the form does around a modal chooser while it serves a voice command's recovery: the
    // preview's panel hidden before, shown again after, and the chosen folder dropped when the
    // recovery is no longer current by then.
    struct RecoveryHooks {
        std::function<void()> suspend;
        std::function<void()> resume;
        std::function<bool()> isCurrent;
    };
    void setRecoveryHooks(RecoveryHooks hooks) { m_hooks = std::move(hooks); }

    QString displayName() const { return m_displayName; }
    QString endpoint() const { return m_endpoint; }
    QString bearerToken() const { return m_bearerToken; }
    void setDisplayName(const QString& value);
    void setEndpoint(const QString& value);
    void setBearerToken(const QString& value);

    // The pasteboard's plain text (none when it holds no text), trimmed at both ends, into the
    // field; without usable text the field stays and the status says so.
    void pasteEndpoint(const std::optional<QString>& clipboardText);
    void pasteToken(const std::optional<QString>& clipboardText);
    // Around the vault chooser: the panel steps aside first; the chosen folder's path (none when
    // the chooser was cancelled) becomes the vault, and the panel comes back, whatever was chosen.
    void beginChoosingVault();
    void finishChoosingVault(const std::optional<QString>& path);

    // Empty, or the last paste's or save's outcome.
    QString status() const { return m_status; }
    bool isSaving() const { return m_isSaving; }
    // Everything the kind needs is filled in and no save runs.
    bool canSave() const;
    // The change the save hands on: the saved connector (else a new one) enabled with the fields,
    // the trimmed token as its secret (an empty optional token leaves the stored one alone), to
    // be tested by the commit. None while something needed is missing or the endpoint is one
    // the connector rules do not allow.
    std::optional<VoiceWorkflowConnectorSettingsMutation> mutation(const QDateTime& now = QDateTime::currentDateTimeUtc()) const;
    // True when the commit saved the connector. A refused endpoint or a failed commit leaves the
    // fields as they are and says so.
    QCoro::Task<bool> save();

signals:
    void changed();
    void saved();

private:
    void setStatus(const QString& status);

    const VoiceWorkflowConnectorKind m_kind;
    const std::optional<VoiceWorkflowConnectorConfig> m_saved;
    const InterfaceLanguage m_language;
    const bool m_hasRecoveryFocus;
    Commit m_commit;
    RecoveryHooks m_hooks;
    QString m_displayName;
    QString m_endpoint;
    QString m_bearerToken;
    QString m_status;
    bool m_isSaving = false;
};

} // namespace venkal
