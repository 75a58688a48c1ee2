#include "voice-command-flow/vozudi_ridi_connection_settings_focus.h"

#include "app/onboarding/onboarding_apple_apps.h"
#include "app/storage/raw_value_enum.h"

#include <QDateTime>

#include <algorithm>
#include <array>

namespace venkal {

namespace {

using Kind = VoiceWorkflowConnectorKind;

constexpr std::array<Kind, 12> allKinds { Kind::flomoMCP, Kind::obsidianVault, Kind::appleMail, Kind::appleNotes,
    Kind::appleReminders, Kind::appleCalendar, Kind::thingsURLScheme, Kind::todoistAPI, Kind::notionAPI, Kind::gmailAPI,
    Kind::googleCalendarAPI, Kind::remoteMCP };

// A product the backend names: the kind's own raw value or one of the names the planner uses for it.
std::optional<Kind> kindNamed(const QString& text)
{
    const QString normalized = voiceWorkflowNormalizedIdentifier(text);
    if (normalized.isEmpty())
        return std::nullopt;
    for (const Kind kind : allKinds) {
        if (normalized == rawValue(kind) || voiceWorkflowServerAliases(kind).contains(normalized))
            return kind;
    }
    return std::nullopt;
}

const VoiceWorkflowConnectorConfig* savedNamed(const QList<VoiceWorkflowConnectorConfig>& connectors, const QString& text)
{
    const QUuid id = QUuid::fromString(text.trimmed());
    if (id.isNull())
        return nullptr;
    const auto found = std::find_if(connectors.begin(), connectors.end(),
        [&id](const VoiceWorkflowConnectorConfig& connector) { return connector.id == id; });
    return found == connectors.end() ? nullptr : &*found;
}

} // namespace

VozudiRidiConnectionSettingsFocus::VozudiRidiConnectionSettingsFocus(
    const QList<VoiceCommandConnectionRecoveryOption>& recoveryOptions, const QList<VoiceWorkflowConnectorConfig>& connectors)
{
    for (const VoiceCommandConnectionRecoveryOption& recovery : recoveryOptions) {
        const std::optional<VoiceCommandRecoveryAction> action = fromRawValue<VoiceCommandRecoveryAction>(recovery.action.trimmed());
        if (!action)
            continue;
        Option option;
        option.action = *action;
        const VoiceWorkflowConnectorConfig* saved
            = recovery.connectorInstanceID ? savedNamed(connectors, *recovery.connectorInstanceID) : nullptr;
        if (!saved)
            saved = savedNamed(connectors, recovery.connectorID);
        if (saved) {
            option.kind = saved->kind;
            option.connectorID = saved->id;
            option.transport = saved->connectedAppTransport;
        } else if (const std::optional<Kind> kind = kindNamed(recovery.connectorID)) {
            option.kind = *kind;
        } else {
            continue;
        }
        if (!options.contains(option))
            options.append(option);
    }
}

bool VozudiRidiConnectionSettingsFocus::Option::isNative() const
{
    return std::find(OnboardingAppleApps::kinds.begin(), OnboardingAppleApps::kinds.end(), kind) != OnboardingAppleApps::kinds.end();
}

bool VozudiRidiConnectionSettingsFocus::Option::authorizesWithSignIn() const
{
    return kind == Kind::gmailAPI || kind == Kind::googleCalendarAPI;
}

std::optional<VoiceWorkflowConnectorSettingsMutation> VozudiRidiConnectionSettingsFocus::Option::nativeMutation(
    const QList<VoiceWorkflowConnectorConfig>& connectors, InterfaceLanguage language) const
{
    if (!isNative())
        return std::nullopt;
    return enablingMutation(connectors, language);
}

std::optional<VoiceWorkflowConnectorSettingsMutation> VozudiRidiConnectionSettingsFocus::Option::authorizedMutation(
    const QList<VoiceWorkflowConnectorConfig>& connectors, InterfaceLanguage language) const
{
    if (!authorizesWithSignIn())
        return std::nullopt;
    return enablingMutation(connectors, language);
}

std::optional<VoiceWorkflowConnectorSettingsMutation> VozudiRidiConnectionSettingsFocus::Option::enablingMutation(
    const QList<VoiceWorkflowConnectorConfig>& connectors, InterfaceLanguage language) const
{
    const auto named = std::find_if(connectors.begin(), connectors.end(), [this](const VoiceWorkflowConnectorConfig& connector) {
        return connectorID ? connector.id == *connectorID : connector.kind == kind;
    });
    // A connector the option names but that was deleted meanwhile is not brought back under its id.
    if (connectorID && named == connectors.end())
        return std::nullopt;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    VoiceWorkflowConnectorSettingsMutation mutation;
    if (named != connectors.end()) {
        mutation.connector = *named;
    } else {
        mutation.connector.id = QUuid::createUuid();
        mutation.connector.kind = kind;
        mutation.connector.displayName = voiceWorkflowTitle(kind, language);
        mutation.connector.connectedAppTransport = transport;
        mutation.connector.createdAt = now;
    }
    mutation.connector.isEnabled = true;
    mutation.connector.updatedAt = now;
    mutation.requiresValidation = true;
    return mutation;
}

} // namespace venkal
