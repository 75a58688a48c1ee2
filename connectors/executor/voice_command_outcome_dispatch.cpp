// The write of one confirmed voice-command outcome: proved, against the connectors and their
// tool catalog as they are now, to describe exactly the connector, adapter, tool, destination
// and target it was confirmed for, then handed to one provider route.

#include "connectors/executor/voice_command_outcome_support.h"

#include "connector-errors/apple-mail/apple_mail_native_error.h"
#include "connectors/executor/mcp_candidate_dispatch.h"
#include "connectors/providers/calendars/calendar_store_session.h"
#include "connectors/providers/flomo/flomo_connection.h"
#include "platform/system/time/time_zone_names.h"
#include "voice-commands/effects/voice_command_preview_dispatch_projection.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTimeZone>

namespace venkal {

namespace voice_command_outcome {

using Error = MCPClientManagerError;
using Kind = VoiceWorkflowConnectorKind;

ConnectorFailure missingConnector()
{
    return ConnectorFailure(Error::plain(Error::Case::missingConnector));
}

std::optional<VoiceWorkflowConnectorConfig> resolvedConnector(
    const VoiceCommandConfirmedOutcome& outcome, const QList<VoiceWorkflowConnectorConfig>& connectors)
{
    if (!outcome.connectorInstanceID)
        return std::nullopt;
    const QString instance = outcome.connectorInstanceID->toLower();
    for (const VoiceWorkflowConnectorConfig& connector : connectors) {
        if (connector.isEnabled && connector.id.toString(QUuid::WithoutBraces).toLower() == instance
            && connector.kind == outcome.connectorKind)
            return connector;
    }
    return std::nullopt;
}

QCoro::Task<Outcome<Done>> requireMatchingPreviewAdapter(MCPClientManager manager,
    ConnectedAppWriteAdapterDescriptor descriptor, VoiceCommandConfirmedOutcome outcome, VoiceWorkflowConnectorConfig connector)
{
    auto selecting = manager.selectedWriteAdapter(connector, outcome.toolName);
    const Outcome<std::optional<ConnectedAppWriteAdapterDescriptor>> selected = co_await selecting;
    if (!selected)
        co_return Unexpected { selected.error() };
    if (!selected.value() || *selected.value() != descriptor)
        co_return Unexpected { ConnectorFailure(Error::unsupportedWorkflowCapability(outcome.toolName)) };
    co_return Done {};
}

std::optional<VoiceWorkflowToolDescriptor> matchingTool(
    const QList<VoiceWorkflowToolDescriptor>& catalog, const VoiceCommandConfirmedOutcome& outcome)
{
    const QString instance = outcome.connectorInstanceID.value_or(QString()).toLower();
    std::optional<VoiceWorkflowToolDescriptor> found;
    for (const VoiceWorkflowToolDescriptor& tool : catalog) {
        if (tool.serverID.toLower() != instance || tool.providerID != outcome.connectorID || tool.toolName != outcome.toolName)
            continue;
        if (found)
            return std::nullopt;
        found = tool;
    }
    return found;
}

Outcome<std::optional<CalendarDateComponents>> previewReminderDueComponents(
    const std::optional<QString>& text, const std::optional<VoiceCommandPreviewFormattingContext>& formattingContext)
{
    const auto ambiguous = [] { return Unexpected { ConnectorFailure(Error::plain(Error::Case::calendarTimeMissingOrAmbiguous)) }; };
    if (!text)
        return std::optional<CalendarDateComponents> {};
    static const QRegularExpression dateOnly(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    if (dateOnly.match(*text).hasMatch()) {
        QList<int> numbers;
        for (const QString& piece : text->split(QLatin1Char('-'), Qt::SkipEmptyParts)) {
            bool ok = false;
            const int number = piece.toInt(&ok);
            if (ok)
                numbers.append(number);
        }
        if (numbers.size() != 3)
            return ambiguous();
        return std::optional(CalendarDateComponents { numbers[0], numbers[1], numbers[2], std::nullopt, std::nullopt });
    }
    if (!formattingContext)
        return ambiguous();
    const std::optional<QTimeZone> zone = timeZoneNamed(formattingContext->timeZoneIdentifier);
    if (!zone)
        return ambiguous();
    const Outcome<QDateTime> instant = MCPClientManager::confirmedPlanDate(*text);
    if (!instant)
        return ambiguous();
    // Kept with the person's zone: the task list shows the due on that clock, wherever the
    // machine is when it is read.
    const QDateTime local = instant->toTimeZone(*zone);
    return std::optional(CalendarDateComponents { local.date().year(), local.date().month(), local.date().day(),
        local.time().hour(), local.time().minute(), QString::fromUtf8(zone->id()) });
}

std::optional<QString> reminderDueText(const QMap<QString, QString>& arguments)
{
    for (const char* key : { "due_date", "due_datetime" }) {
        const auto found = arguments.constFind(QString::fromLatin1(key));
        if (found != arguments.constEnd())
            return found.value();
    }
    return std::nullopt;
}

VoiceWorkflowCandidate confirmedCandidate(const VoiceWorkflowToolDescriptor& tool, QMap<QString, QString> arguments, const QString& reason)
{
    VoiceWorkflowCandidate candidate;
    candidate.serverID = tool.serverID;
    candidate.serverName = tool.serverName;
    candidate.toolName = tool.toolName;
    candidate.displayName = tool.serverName;
    candidate.score = 1.0;
    candidate.reason = reason;
    candidate.safetyPolicy = tool.safetyPolicy;
    candidate.requiresConfirmation = true;
    candidate.actionMode = VoiceWorkflowActionMode::structure;
    candidate.formatProfile = VoiceWorkflowFormatProfile::plainText;
    // The confirmed texts are written exactly as the user saw them.
    QMap<QString, QString> sources;
    for (const char* key : { "title", "subject", "content", "body", "notes", "markdown" }) {
        if (arguments.contains(QString::fromLatin1(key)))
            sources.insert(QString::fromLatin1(key), QStringLiteral("ai_text_authoritative"));
    }
    if (!sources.isEmpty())
        candidate.fieldSources = sources;
    candidate.arguments = std::move(arguments);
    return candidate;
}

} // namespace voice_command_outcome

namespace {

using namespace voice_command_outcome;
using Error = MCPClientManagerError;
using Kind = VoiceWorkflowConnectorKind;
using OutcomeAnswer = Result<MCPDispatchResult, AppleMailDispatchFailure>;

Unexpected<AppleMailDispatchFailure> failed(ConnectorFailure failure)
{
    return Unexpected { AppleMailDispatchFailure(std::move(failure)) };
}

// The task app offers its default list alone, so a confirmed list it no longer offers may have
// been deleted or made read-only, or only have stopped being the default: told as gone in the
// first two cases alone, and as not reached when the service does not answer.
QCoro::Task<ConnectorFailure> unofferedTaskListFailure(MCPClientManager self, VoiceWorkflowConnectorConfig connector, QString token)
{
    const QString ownPrefix = QStringLiteral("apple_reminders.") + connector.id.toString(QUuid::WithoutBraces).toLower() + QLatin1Char('.');
    if (!token.startsWith(ownPrefix))
        co_return ConnectorFailure(missingConnector());
    auto access = self.accessibleCalendarStore(CalendarEntityType::reminder);
    const MCPClientManager::Outcome<std::shared_ptr<CalendarStore>> accessible = co_await access;
    if (!accessible)
        co_return accessible.error();
    CalendarStoreSession session(*accessible);
    auto looking = session.run<bool>([listID = token.mid(ownPrefix.size())](CalendarStore& store) {
        for (const CalendarInfo& list : store.calendars(CalendarEntityType::reminder)) {
            if (list.identifier == listID)
                return !list.reached || list.allowsContentModifications;
        }
        return false;
    });
    const bool stillWritable = co_await looking;
    co_return stillWritable ? ConnectorFailure(missingConnector()) : ConnectorFailure(Error::taskListNotAvailable());
}

// The catalog lists no tool for a desktop store it could not reach (Gnote silent, the calendar
// service gone, no mail account left): the person is told that, before anything was written,
// not that the app was removed.
QCoro::Task<AppleMailDispatchFailure> unlistedToolFailure(MCPClientManager self, VoiceWorkflowConnectorConfig connector, CancellationToken cancellation)
{
    if (connector.kind != Kind::appleNotes && connector.kind != Kind::appleCalendar && connector.kind != Kind::appleMail)
        co_return ConnectorFailure(missingConnector());
    auto checking = self.checkConnectionReadOnly(connector, std::nullopt, cancellation);
    const MCPClientManager::Outcome<Done> checked = co_await checking;
    if (checked)
        co_return ConnectorFailure(missingConnector());
    if (const auto* mail = checked.error().as<AppleMailNativeError>()) {
        if (mail->errorCase() != AppleMailNativeError::Case::noEnabledAccounts)
            co_return ConnectorFailure(missingConnector());
        // The draft's own refusal of the same name, in the same words and with the same retry.
        const QString reason = QStringLiteral("mail_no_account");
        co_return VoiceCommandEffectAdapterError { VoiceCommandEffectAdapterError::Case::failedBeforeWrite,
            AppleMailNativeError::refusalText(reason, InterfaceLanguage::english).value_or(QString()), reason };
    }
    if (!checked.error().as<MCPClientManagerError>())
        co_return ConnectorFailure(missingConnector());
    co_return ConnectorFailure(Error::preflightFailure(checked.error()));
}

} // namespace

QCoro::Task<Result<MCPDispatchResult, AppleMailDispatchFailure>> MCPClientManager::dispatchVoiceCommandPreviewOutcome(
    VoiceCommandConfirmedOutcome outcome, QList<VoiceWorkflowConnectorConfig> connectors, InterfaceLanguage interfaceLanguage,
    std::optional<QString> confirmedAt, std::optional<VoiceCommandPreviewFormattingContext> formattingContext,
    VoiceWorkflowPresentationSurface originSurface, AuthorizeWrite authorizeWrite, CancellationToken cancellation) const
{
    const MCPClientManager self = *this;
    const std::optional<ConnectedAppWriteAdapterDescriptor> adapter = ConnectedAppWriteAdapterCatalog::descriptor(outcome);
    if (!adapter)
        co_return failed(Error::unsupportedWorkflowCapability(outcome.toolName));

    auto projected = VoiceCommandPreviewDispatchProjection::arguments(outcome.projectedFields, outcome.connectorKind);
    if (!projected) {
        if (const auto* error = std::get_if<MCPClientManagerError>(&projected.error()))
            co_return failed(*error);
        co_return Unexpected { AppleMailDispatchFailure(VoiceCommandEffectAdapterError {
            VoiceCommandEffectAdapterError::Case::failedBeforeWrite, QStringLiteral("A duration of no positive length.") }) };
    }
    QMap<QString, QString> arguments = projected.value();

    std::optional<CalendarDateComponents> dueComponents;
    if (outcome.connectorKind == Kind::appleReminders) {
        const Outcome<std::optional<CalendarDateComponents>> due = previewReminderDueComponents(reminderDueText(arguments), formattingContext);
        if (!due)
            co_return failed(due.error());
        dueComponents = due.value();
    }

    const std::optional<VoiceWorkflowConnectorConfig> resolved = resolvedConnector(outcome, connectors);
    if (!resolved)
        co_return failed(missingConnector());
    const VoiceWorkflowConnectorConfig connector = *resolved;
    auto checking = requireMatchingPreviewAdapter(self, *adapter, outcome, connector);
    const Outcome<Done> matched = co_await checking;
    if (!matched)
        co_return failed(matched.error());

    // Read again on every call: a connector saved since the confirmation has a new revision.
    auto listing = self.toolCatalog(QList<VoiceWorkflowConnectorConfig> { connector }, true);
    const QList<VoiceWorkflowToolDescriptor> catalog = co_await listing;
    const std::optional<VoiceWorkflowToolDescriptor> found = matchingTool(catalog, outcome);
    if (!found) {
        auto explaining = unlistedToolFailure(self, connector, cancellation);
        co_return Unexpected { co_await explaining };
    }
    if (!found->localDestinationRevision || *found->localDestinationRevision != outcome.destinationRevision)
        co_return failed(missingConnector());
    const VoiceWorkflowToolDescriptor tool = *found;
    if (outcome.profileID.isEmpty() || outcome.schemaFingerprint.isEmpty() || outcome.capabilityRevision.isEmpty())
        co_return failed(missingConnector());
    if (outcome.targetToken && tool.targetCatalog) {
        bool offered = tool.deviceDefaultTarget == outcome.targetToken;
        for (const VoiceWorkflowToolTargetDescriptor& target : *tool.targetCatalog)
            offered = offered || target.targetToken == *outcome.targetToken;
        // A calendar or task list deleted or made read-only since the preview is no longer offered:
        // that is what the person is told, not that the app is gone.
        if (!offered && connector.kind == Kind::appleCalendar)
            co_return failed(Error::calendarNotAvailable());
        if (!offered && connector.kind == Kind::appleReminders) {
            auto explaining = unofferedTaskListFailure(self, connector, *outcome.targetToken);
            co_return failed(co_await explaining);
        }
        if (!offered)
            co_return failed(missingConnector());
    }
    std::optional<QString> container;
    if (outcome.targetToken) {
        for (const VoiceWorkflowLocalTargetBinding& binding : tool.localTargetBindings) {
            if (binding.targetToken == *outcome.targetToken) {
                container = binding.targetContainerID;
                break;
            }
        }
    }

    if (connector.kind == Kind::obsidianVault) {
        const QString vault = QDir::cleanPath(QFileInfo(connector.endpointURLString.trimmed()).absoluteFilePath());
        if (!outcome.targetToken || tool.deviceDefaultTarget != outcome.targetToken || !container || *container != vault)
            co_return failed(missingConnector());
    } else if (connector.kind == Kind::appleMail) {
        if (!container)
            co_return failed(missingConnector());
        auto drafting = self.dispatchAppleMail(outcome, connector, *container, std::move(authorizeWrite), cancellation);
        co_return co_await drafting;
    }

    if (outcome.connectorID == QLatin1String("apple_calendar") && outcome.targetToken)
        arguments.insert(QStringLiteral("calendar_target_token"), *outcome.targetToken);
    std::optional<QStringList> exactTags;
    if (connector.kind == Kind::obsidianVault) {
        const auto tags = outcome.projectedFields.constFind(QStringLiteral("tags"));
        if (tags != outcome.projectedFields.constEnd()) {
            if (const auto* list = std::get_if<VoiceCommandFieldValue::TextList>(&tags->value))
                exactTags = list->values;
        }
    }
    MCPCandidateDispatchRequest request;
    request.candidate = confirmedCandidate(tool, std::move(arguments), QStringLiteral("confirmed_preview_v1"));

    if (connector.kind == Kind::appleNotes) {
        if (!confirmedAt)
            co_return failed(Error::invalidResponse(QStringLiteral("The confirmed Apple Notes plan date is missing.")));
        if (needsAppleNotesFallbackTitle(request.candidate)) {
            if (!formattingContext)
                co_return failed(Error::unsupportedWorkflowCapability(Error::frozenFormattingCapability()));
            const Outcome<QString> title = localizedConfirmedDateNoteTitle(
                formattingContext->interfaceLanguage, formattingContext->timeZoneIdentifier, *confirmedAt);
            if (!title)
                co_return failed(title.error());
            request.appleNotesFallbackTitle = title.value();
        }
    }
    // A cancel before the write leaves nothing written.
    if (cancellation.isCancelled())
        co_return Unexpected { AppleMailDispatchFailure(ConnectorCancelled {}) };

    request.connectors = std::move(connectors);
    request.lockedTargetContainerID = container;
    request.originSurface = originSurface;
    request.interfaceLanguage = formattingContext ? formattingContext->interfaceLanguage : interfaceLanguage;
    request.exactObsidianTags = exactTags;
    request.frozenReminderDueDateComponents = dueComponents;
    request.authorizeWrite = std::move(authorizeWrite);
    auto writing = self.dispatch(std::move(request));
    Outcome<MCPDispatchResult> written = co_await writing;
    if (!written)
        co_return failed(written.error());
    co_return written.value();
}

} // namespace venkal
