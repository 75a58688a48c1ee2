#pragma once

#include "app/workflows/voice_workflow_connector_config.h"

#include <QColor>
#include <QUrl>
#include <QWidget>

#include <functional>

class QLabel;

namespace venkal {

class MCPSettingsViewModel;
enum class MCPSettingsConnectorPreset;
enum class InterfaceLanguage;

// The guided Notion setup shown first in the connector editor: the provider's logo, a title
// and badge that follow whether a Notion connector is saved or staged, the three setup steps
// and the two buttons that open Notion's developer pages in the browser. Built from the model
// when the editor lays itself out; colours are read from the palette at paint time.
class MCPSettingsGuidedProviderPanelWidget final : public QWidget {
    Q_OBJECT
public:
    explicit MCPSettingsGuidedProviderPanelWidget(MCPSettingsViewModel& model, QWidget* parent = nullptr);

    // The panel's accent: the palette's primary text in the dark and creative palettes (the
    // brand's near-black would vanish there), otherwise the provider's brand colour.
    static QColor accent(MCPSettingsConnectorPreset preset);
    // Words drawn on a fill of the accent: the palette's words on the accent where they read
    // there, else turned until they do (the creative palette's are as white as its accent).
    static QColor onAccent(MCPSettingsConnectorPreset preset);
    static QUrl integrationsURL();
    static QUrl connectionsURL();
    // Replaces the browser (tests): called with each page a button opens.
    void setPageOpener(std::function<void(const QUrl&)> opener) { m_opener = std::move(opener); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void restyle();
    void open(const QUrl& page);

    MCPSettingsViewModel& m_model;
    std::function<void(const QUrl&)> m_opener;
    QLabel* m_title = nullptr;
    QLabel* m_summary = nullptr;
};

// The read-only notice closing the remote server's section: the voice-command feature cannot
// create items through a custom server yet. No state and no action.
class MCPSettingsCapabilityProfilePanelWidget final : public QWidget {
    Q_OBJECT
public:
    explicit MCPSettingsCapabilityProfilePanelWidget(MCPSettingsViewModel& model, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void restyle();

    QLabel* m_title = nullptr;
    QLabel* m_notice = nullptr;
};

// The Notion connection's Inbox: the parent every new item is created in. Shows the current
// one, opens Notion's connection management, looks up the parents the token reaches and lets
// the user pick one. Built from the model each time the editor lays itself out.
class MCPSettingsNotionInboxPanelWidget final : public QWidget {
    Q_OBJECT
public:
    // Around the outside page while a voice command's recovery waits: its panel steps aside
    // before the browser opens and comes back when the page could not be opened.
    struct RecoveryHooks {
        std::function<void()> yieldToSettings;
        std::function<void()> resume;
    };

    MCPSettingsNotionInboxPanelWidget(MCPSettingsViewModel& model, const VoiceWorkflowConnectorConfig& connector, RecoveryHooks hooks,
        QWidget* parent = nullptr);
    // Replaces the browser (tests): whether the page opened.
    void setPageOpener(std::function<bool(const QUrl&)> opener) { m_opener = std::move(opener); }
    void manageConnections();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    MCPSettingsViewModel& m_model;
    RecoveryHooks m_hooks;
    std::function<bool(const QUrl&)> m_opener;
};

// In place of the credential row for the presets that work through this desktop's own
// programs (notes, mail, task lists, calendars, Things): how they connect, read-only.
class MCPSettingsLocalConnectionPanelWidget final : public QWidget {
    Q_OBJECT
public:
    MCPSettingsLocalConnectionPanelWidget(MCPSettingsConnectorPreset preset, InterfaceLanguage language, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void restyle();

    const MCPSettingsConnectorPreset m_preset;
    QLabel* m_title = nullptr;
    QLabel* m_detail = nullptr;
};

// The fixed note closing the form: when a voice request is written without asking first.
class MCPSettingsAutoWriteNoteWidget final : public QWidget {
    Q_OBJECT
public:
    explicit MCPSettingsAutoWriteNoteWidget(const QString& text, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* m_text = nullptr;
};

} // namespace venkal
