#pragma once

// The connection settings view over the application state's own operations, and that view
// shown as its widget, for the tests that run it against real keyrings, desktop services and
// providers on the loopback.

#include "app/design/feedback/venkal_toast_widget.h"
#include "app/hub/app_state.h"
#include "app/hub/hub_panel_state.h"
#include "connector-settings/forms/mcp_settings_connector_editor_widget.h"
#include "connector-settings/view/mcp_settings_app_card_widget.h"
#include "connector-settings/view/mcp_settings_connector_operations.h"
#include "connector-settings/view/mcp_settings_view_model.h"
#include "connector-settings/view/mcp_settings_view_widget.h"
#include "connector-settings/view/starter_pack_settings_save_coordinator.h"
#include "platform/fake/in_memory_secret_store.h"
#include "platform/fake/in_memory_user_defaults.h"
#include "platform/session/lifecycle_notices.h"
#include "tests/app/hub_test_environment.h"
#include "tests/support/runner/test_wait.h"
#include "voice-workflows/connectors/voice_workflow_credential_store.h"
#include "voice-workflows/connectors/voice_workflow_hub_service.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace venkal::testing {

// The application state over a profile folder and a keyring, and the view's operations over it.
struct SettingsOverHub {
    QTemporaryDir store;
    LifecycleNotices lifecycle;
    std::shared_ptr<InMemoryUserDefaults> defaults = std::make_shared<InMemoryUserDefaults>();
    std::shared_ptr<SecretStore> keyring;
    std::shared_ptr<VoiceWorkflowCredentialStore> credentials;
    std::unique_ptr<AppState> state;
    std::unique_ptr<AppStateMCPSettingsConnectorOperations> operations;

    explicit SettingsOverHub(std::shared_ptr<SecretStore> secrets = std::make_shared<InMemorySecretStore>())
        : keyring(std::move(secrets))
        , credentials(std::make_shared<VoiceWorkflowCredentialStore>(keyring))
    {
        HubServices services;
        services.voiceWorkflows = std::make_unique<LiveVoiceWorkflowHubService>(defaults, credentials);
        state = std::make_unique<AppState>(testing::hubTestEnvironment(defaults, store.path(), lifecycle, keyring), std::move(services));
        operations = std::make_unique<AppStateMCPSettingsConnectorOperations>(*state, credentials);
    }
    // An embedded view staging into `coordinator`, started.
    std::unique_ptr<MCPSettingsViewModel> view(StarterPackSettingsSaveCoordinator& coordinator) const
    {
        MCPSettingsViewModel::Inputs inputs;
        inputs.presentation = MCPSettingsPresentation::embedded;
        inputs.saveCoordinator = &coordinator;
        auto made = std::make_unique<MCPSettingsViewModel>(*operations, std::move(inputs));
        made->initializeSettingsView();
        return made;
    }
    QList<VoiceWorkflowConnectorConfig> saved() const { return state->panels().voiceWorkflowConnectors(); }
    std::optional<VoiceWorkflowConnectorConfig> savedOfKind(VoiceWorkflowConnectorKind kind,
        std::optional<ConnectedAppTransportKind> transport = std::nullopt) const
    {
        for (const VoiceWorkflowConnectorConfig& connector : saved()) {
            if (connector.kind == kind && (!transport || connector.connectedAppTransport == transport))
                return connector;
        }
        return std::nullopt;
    }
    QString status() const { return state->voiceWorkflowStatusMessage(); }
    // Where `text` was found outside the keyring: a setting's key, a file of the profile, the
    // status line; empty when nowhere.
    QStringList placesHolding(const QString& text) const
    {
        QStringList places;
        const QByteArray bytes = text.toUtf8();
        for (const QString& key : defaults->keys()) {
            const QVariant value = defaults->object(key);
            if (value.toString().contains(text) || value.toByteArray().contains(bytes))
                places << key;
        }
        QDirIterator files(store.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QFile file(files.next());
            if (file.open(QIODevice::ReadOnly) && file.readAll().contains(bytes))
                places << file.fileName();
        }
        if (status().contains(text))
            places << QStringLiteral("the status line");
        return places;
    }
};

// The embedded view over the hub, shown as the connect card and the settings window show it:
// its cards, its editor, its status line; the host's Save is the coordinator's.
struct ShownSettingsOverHub {
    SettingsOverHub& hub;
    StarterPackSettingsSaveCoordinator coordinator;
    std::unique_ptr<MCPSettingsViewModel> model;
    std::unique_ptr<MCPSettingsViewWidget> widget;

    explicit ShownSettingsOverHub(SettingsOverHub& over)
        : hub(over)
    {
        MCPSettingsViewModel::Inputs inputs;
        inputs.presentation = MCPSettingsPresentation::embedded;
        inputs.saveCoordinator = &coordinator;
        model = std::make_unique<MCPSettingsViewModel>(*hub.operations, std::move(inputs));
        widget = std::make_unique<MCPSettingsViewWidget>(*model);
        widget->resize(720, 900);
        widget->show();
    }
    ~ShownSettingsOverHub() { widget.reset(); }

    bool started() const { return waitUntil([this] { return model->editorHoldsCurrentKey(); }, "the first draft"); }
    // The one shown: a form laid out again leaves its old rows hidden until they go.
    template <class T> T* shown(const char* name) const
    {
        for (T* found : widget->findChildren<T*>(QString::fromLatin1(name))) {
            if (found->isVisibleTo(widget.get()))
                return found;
        }
        return nullptr;
    }
    // Presses the app's card and waits until the editor holds its draft and shows `field`.
    bool pressCard(MCPSettingsConnectorPreset preset, const char* field) const
    {
        auto* card = widget->findChild<MCPSettingsAppCardWidget*>(QStringLiteral("appCard-") + mcp_settings_preset::id(preset));
        if (!card)
            return false;
        card->click();
        return waitUntil([&] {
            return model->state().selectedPreset == preset && model->editorHoldsCurrentKey() && (!field || shown<QWidget>(field));
        }, "the app's editor");
    }
    // Types into the shown field as a person does.
    bool type(const char* field, const QString& text) const
    {
        QLineEdit* edit = shown<QLineEdit>(field);
        if (!edit)
            return false;
        // Cleared unheard; the keys typed then tell the view the whole text.
        edit->clear();
        QTest::keyClicks(edit, text);
        return edit->text() == text;
    }
    bool save() { return resultOf(coordinator.save()); }
    // The status line as the view shows it now, with no turn of the event loop first: a save's
    // answer comes with its status shown. A notice's message or the plain line; empty when hidden.
    QString statusShown() const
    {
        if (const auto* toast = shown<VenkalToastWidget>("statusToast"))
            return toast->model().message;
        if (const auto* plain = shown<QLabel>("statusMessage"))
            return plain->text();
        return {};
    }
    // Every text the view shows in a label or an unmasked field.
    QStringList textsShown() const
    {
        QStringList texts;
        for (const QLabel* label : widget->findChildren<QLabel*>())
            texts << label->text();
        for (const QLineEdit* edit : widget->findChildren<QLineEdit*>()) {
            if (edit->echoMode() == QLineEdit::Normal)
                texts << edit->text();
        }
        return texts;
    }
};

} // namespace venkal::testing
