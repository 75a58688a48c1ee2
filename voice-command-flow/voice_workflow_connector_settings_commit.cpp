#include "voice-command-flow/voice_workflow_connector_settings_commit.h"

#include "voice-command-flow/vozudi_ridi_connection_settings_focus.h"

#include <algorithm>
#include <utility>
#include <variant>

namespace venkal {

VoiceWorkflowConnectorSettingsCommit::VoiceWorkflowConnectorSettingsCommit(Dependencies dependencies)
    : m_dependencies(std::move(dependencies))
{
}

QCoro::Task<bool> VoiceWorkflowConnectorSettingsCommit::commit(QList<VoiceWorkflowConnectorSettingsMutation> mutations,
    QSet<QUuid> deletions, VoiceWorkflowConnectorSettingsMutationScope scope)
{
    // The dependencies are copied: the commit may outlive the object that started it.
    const Dependencies dependencies = m_dependencies;
    const auto isAlive = [&dependencies] { return !dependencies.isAlive || dependencies.isAlive(); };
    if (!dependencies.connectors || !dependencies.saveConnectors || !isAlive())
        co_return false;
    const auto* selected = std::get_if<VoiceWorkflowConnectorSettingsMutationScope::SelectedInstances>(&scope.value);
    const QDateTime now = dependencies.now ? dependencies.now() : QDateTime::currentDateTimeUtc();
    QList<VoiceWorkflowConnectorSettingsMutation> tested;
    for (VoiceWorkflowConnectorSettingsMutation& mutation : mutations) {
        if (selected && !selected->ids.contains(mutation.connector.id))
            co_return false;
        if (mutation.requiresValidation) {
            const VozudiRidiConnectionSettingsFocus::Option option { mutation.connector.kind, std::nullopt,
                VoiceCommandRecoveryAction::connectApp, std::nullopt };
            bool passed = false;
            if (option.isNative()) {
                if (dependencies.nativeAccessGranted) {
                    auto asking = dependencies.nativeAccessGranted(mutation.connector.kind);
                    passed = co_await std::move(asking);
                }
            } else if (dependencies.validate) {
                auto validating = dependencies.validate(mutation.connector, mutation.secret);
                passed = co_await std::move(validating);
            }
            if (!passed || !isAlive())
                co_return false;
            mutation.connector.validatedAt = now;
            mutation.connector.validationError.reset();
        }
        tested.append(std::move(mutation));
    }
    // The secrets before the list: a saved connector whose secret is missing would fail its
    // first write, while a stored secret of an unsaved connector is only unused.
    for (const VoiceWorkflowConnectorSettingsMutation& mutation : tested) {
        if (!mutation.secret)
            continue;
        if (!dependencies.saveSecret)
            co_return false;
        auto saving = dependencies.saveSecret(mutation.connector.id, *mutation.secret);
        const bool stored = co_await std::move(saving);
        if (!stored || !isAlive())
            co_return false;
    }
    QList<VoiceWorkflowConnectorConfig> connectors = dependencies.connectors();
    connectors.removeIf([&deletions](const VoiceWorkflowConnectorConfig& connector) { return deletions.contains(connector.id); });
    for (const VoiceWorkflowConnectorSettingsMutation& mutation : tested) {
        const auto found = std::find_if(connectors.begin(), connectors.end(),
            [&mutation](const VoiceWorkflowConnectorConfig& saved) { return saved.id == mutation.connector.id; });
        if (found != connectors.end())
            *found = mutation.connector;
        else
            connectors.append(mutation.connector);
    }
    dependencies.saveConnectors(connectors);
    co_return true;
}

} // namespace venkal
