#include "app/workflows/vozudi_ridi_connection_settings_focus.h"

#include "app/storage/raw_value_enum.h"

#include <QDateTime>

#include <algorithm>
#include <array>

namespace venkal {

namespace {

using ConnectorKind = VoiceWorkflowConnectorKind;

// The kinds an option names by its connected application alone, in declaration order. The
// Google services and remote servers come in several instances of one application and are
// named only by their instance.
constexpr std::array<ConnectorKind, 9> kindsFoundByApp { ConnectorKind::flomoMCP, ConnectorKind::obsidianVault, ConnectorKind::appleMail, ConnectorKind::appleNotes,
    ConnectorKind::appleReminders, ConnectorKind::appleCalendar, ConnectorKind::thingsURLScheme, ConnectorKind::todoistAPI, ConnectorKind::notionAPI };

VozudiRidiConnectionSettingsFocus::Option savedOption(const VoiceWorkflowConnectorConfig& connector, VoiceCommandRecoveryAction action)
{
    return { connector.kind, connector.id, action,
        connector.connectedAppTransport.value_or(voiceWorkflowDefaultConnectedAppTransport(connector.kind)) };
}

QString upperID(const QUuid& id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

} // namespace

VozudiRidiConnectionSettingsFocus::VozudiRidiConnectionSettingsFocus(
    const QList<VoiceCommandConnectionRecoveryOption>& recoveryOptions, const QList<VoiceWorkflowConnectorConfig>& connectors)
{
    for (const VoiceCommandConnectionRecoveryOption& recovery : recoveryOptions) {
        const std::optional<VoiceCommandRecoveryAction> action = fromRawValue<VoiceCommandRecoveryAction>(recovery.action);
        if (!action || !voiceCommandRecoveryActionConnects(*action))
            continue;
        if (recovery.connectorInstanceID) {
            const QString instance = recovery.connectorInstanceID->toUpper();
            const auto saved = std::find_if(connectors.begin(), connectors.end(),
                [&](const VoiceWorkflowConnectorConfig& connector) { return upperID(connector.id) == instance; });
            if (saved == connectors.end())
                continue;
            // A remote server named by its instance is accepted under whatever application the
            // backend files it.
            if (saved->kind != ConnectorKind::remoteMCP && rawValue(connectedAppID(saved->kind)) != recovery.connectorID)
                continue;
            options.append(savedOption(*saved, *action));
            continue;
        }
        const auto kind = std::find_if(kindsFoundByApp.begin(), kindsFoundByApp.end(),
            [&](ConnectorKind candidate) { return rawValue(connectedAppID(candidate)) == recovery.connectorID; });
        if (kind == kindsFoundByApp.end())
            continue;
        bool anySaved = false;
        for (const VoiceWorkflowConnectorConfig& connector : connectors) {
            if (connector.kind != *kind)
                continue;
            anySaved = true;
            options.append(savedOption(connector, *action));
        }
        if (!anySaved)
            options.append(Option { *kind, std::nullopt, *action, std::nullopt });
    }
}

QString VozudiRidiConnectionSettingsFocus::Option::id() const
{
    return rawValue(kind) + QLatin1Char(':') + (connectorID ? upperID(*connectorID) : QStringLiteral("new"));
}

bool VozudiRidiConnectionSettingsFocus::Option::usesNativeAuthorization() const
{
    return kind == ConnectorKind::appleMail || kind == ConnectorKind::appleNotes || kind == ConnectorKind::appleReminders || kind == ConnectorKind::appleCalendar;
}

bool VozudiRidiConnectionSettingsFocus::Option::authorizesWithSignIn() const
{
    return kind == ConnectorKind::gmailAPI || kind == ConnectorKind::googleCalendarAPI;
}

std::optional<VoiceWorkflowConnectorSettingsMutation> VozudiRidiConnectionSettingsFocus::Option::nativeMutation(
    const QList<VoiceWorkflowConnectorConfig>& connectors, InterfaceLanguage language) const
{
    if (!usesNativeAuthorization())
        return std::nullopt;
    VoiceWorkflowConnectorSettingsMutation mutation;
    if (connectorID) {
        const auto named = std::find_if(connectors.begin(), connectors.end(), [this](const VoiceWorkflowConnectorConfig& connector) {
            return connector.id == *connectorID && connector.kind == kind;
        });
        // A connector deleted meanwhile is not brought back under its identifier.
        if (named == connectors.end())
            return std::nullopt;
        mutation.connector = *named;
        mutation.connector.isEnabled = true;
    } else {
        // A connector of the kind saved meanwhile is what the focus, made anew, now offers.
        if (std::any_of(connectors.begin(), connectors.end(), [this](const VoiceWorkflowConnectorConfig& connector) {
                return connector.kind == kind;
            }))
            return std::nullopt;
        mutation.connector = newVoiceWorkflowConnector(kind, language);
    }
    mutation.requiresValidation = true;
    return mutation;
}

VoiceWorkflowConnectorConfig newVoiceWorkflowConnector(VoiceWorkflowConnectorKind kind, InterfaceLanguage language)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    VoiceWorkflowConnectorConfig connector;
    connector.id = QUuid::createUuid();
    connector.displayName = voiceWorkflowTitle(kind, language);
    connector.kind = kind;
    connector.transport = VoiceWorkflowTransport::streamableHTTP;
    connector.isEnabled = true;
    connector.autoDispatchPersonalCapture = false;
    connector.createdAt = now;
    connector.updatedAt = now;
    return connector;
}

} // namespace venkal
