// The read-back of a confirmed voice-command outcome whose write ended unknown: the object the
// write named is looked up and compared with what the outcome alone makes. Never writes.

#include "connectors/executor/voice_command_outcome_support.h"
#include "platform/system/tasks/thread_name.h"

#include "connectors/apple-notes/apple_notes_automation.h"
#include "connectors/apple-notes/apple_notes_document.h"
#include "connectors/providers/calendars/calendar_store_session.h"
#include "connectors/providers/calendars/event_kit_access_waiter.h"
#include "connectors/providers/flomo/flomo_connection.h"
#include "voice-commands/effects/voice_command_preview_dispatch_projection.h"
#include "voice-workflows/clarification/voice_workflow_presentation_surface.h"
#include "voice-workflows/payloads/voice_workflow_content_sanitizer.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QStringDecoder>

#include <algorithm>
#include <thread>

namespace venkal {

namespace {

using namespace voice_command_outcome;
using Error = MCPClientManagerError;
using Kind = VoiceWorkflowConnectorKind;

ConnectorFailure cancelled()
{
    return ConnectorFailure(ConnectorCancelled {});
}

// What the Flomo read-back of a memo needs: the token of the official server and the text.
QCoro::Task<Outcome<MCPDispatchResult>> reconcileFlomo(MCPClientManager self, VoiceCommandConfirmedOutcome outcome,
    VoiceWorkflowConnectorConfig connector, QString reference, CancellationToken cancellation)
{
    if (outcome.targetToken != QStringLiteral("flomo.default") || outcome.projectedFields.size() != 1)
        co_return Unexpected { missingConnector() };
    const auto content = outcome.projectedFields.constFind(QStringLiteral("content"));
    const auto* text = content == outcome.projectedFields.constEnd() ? nullptr : std::get_if<VoiceCommandFieldValue::Text>(&content->value);
    if (!text)
        co_return Unexpected { missingConnector() };
    auto resolving = self.flomoConnection(connector);
    const Outcome<FlomoConnection> connection = co_await resolving;
    if (!connection)
        co_return Unexpected { connection.error() };
    if (connection->kind != FlomoConnection::Kind::officialMCP)
        co_return Unexpected { missingConnector() };
    auto qualifying = self.flomoMCPQualification(connector, connection->token);
    const Outcome<FlomoMCPQualification> qualification = co_await qualifying;
    if (!qualification)
        co_return Unexpected { qualification.error() };
    if (qualification->create.name != outcome.toolName)
        co_return Unexpected { missingConnector() };
    auto reading = self.readFlomoMemo(connector, qualification->readback, reference, text->value, connection->token);
    const Outcome<Done> read = co_await reading;
    if (!read)
        co_return Unexpected { read.error() };
    if (cancellation.isCancelled())
        co_return Unexpected { cancelled() };
    co_return MCPDispatchResult { connector.effectiveDisplayName(), outcome.toolName, std::nullopt,
        MCPDispatchCreatedEvidence { MCPDispatchCreatedEvidence::Kind::providerObjectID, reference,
            MCPClientManager::flomoMCPEndpoint().toString() },
        MCPDispatchResult::Outcome::createdVerified };
}

// Runs one store read on the store's own thread, bounded: a store that never answers releases
// the caller with the time-out, and its late answer is dropped.
template <class T>
QCoro::Task<Outcome<T>> boundedStoreRead(std::shared_ptr<CalendarStoreSession> session,
    std::function<Outcome<T>(CalendarStore&)> job, CancellationToken cancellation)
{
    EventKitAccessWaiter::Request<T> request = [session, job](std::function<void(Outcome<T>)> resolve) {
        session->submit([job, resolve](CalendarStore& store) { resolve(job(store)); });
    };
    auto waiting = EventKitAccessWaiter::wait<T>(MCPClientManager::reconciliationWaitSeconds, std::move(request), cancellation);
    co_return co_await waiting;
}

struct StoreReadback {
    MCPDispatchCreatedEvidence evidence;
    QString title;
};

} // namespace

QCoro::Task<MCPClientManager::Outcome<MCPDispatchResult>> MCPClientManager::reconcileVoiceCommandPreviewOutcome(
    VoiceCommandConfirmedOutcome outcome, QString providerObjectReference, QList<VoiceWorkflowConnectorConfig> connectors,
    InterfaceLanguage interfaceLanguage, QString confirmedAt, std::optional<VoiceCommandPreviewFormattingContext> formattingContext,
    VoiceWorkflowPresentationSurface originSurface, CancellationToken cancellation) const
{
    const MCPClientManager self = *this;
    const QString reference = providerObjectReference;
    const std::optional<ConnectedAppWriteAdapterDescriptor> adapter = ConnectedAppWriteAdapterCatalog::descriptor(outcome);
    if (!adapter)
        co_return Unexpected { ConnectorFailure(Error::unsupportedWorkflowCapability(outcome.toolName)) };
    if (!adapter->supportsReadbackReconciliation)
        co_return Unexpected { missingConnector() };
    const std::optional<VoiceWorkflowConnectorConfig> resolved = resolvedConnector(outcome, connectors);
    // An empty reference asks for the one item the write would have made, where it can be found.
    const bool search = reference.isEmpty();
    if (!resolved || (search ? !adapter->supportsSearchReconciliation : reference.trimmed().isEmpty()))
        co_return Unexpected { missingConnector() };
    const VoiceWorkflowConnectorConfig connector = *resolved;
    auto checking = requireMatchingPreviewAdapter(self, *adapter, outcome, connector);
    const Outcome<Done> matched = co_await checking;
    if (!matched)
        co_return Unexpected { matched.error() };
    if (destinationRevision(connector) != outcome.destinationRevision)
        co_return Unexpected { missingConnector() };
    if (cancellation.isCancelled())
        co_return Unexpected { cancelled() };

    if (adapter->app == ConnectedAppID::flomo) {
        auto reading = reconcileFlomo(self, outcome, connector, reference, cancellation);
        co_return co_await reading;
    }

    // The tool and target the write was bound to, as the catalog gives them now.
    auto listing = self.toolCatalog(QList<VoiceWorkflowConnectorConfig> { connector }, true);
    const QList<VoiceWorkflowToolDescriptor> catalog = co_await listing;
    std::optional<VoiceWorkflowToolDescriptor> found;
    const QString instance = outcome.connectorInstanceID.value_or(QString()).toLower();
    for (const VoiceWorkflowToolDescriptor& tool : catalog) {
        if (tool.serverID.toLower() == instance && tool.providerID == outcome.connectorID && tool.toolName == outcome.toolName) {
            found = tool;
            break;
        }
    }
    if (!found || found->localDestinationRevision != outcome.destinationRevision || !outcome.targetToken)
        co_return Unexpected { missingConnector() };
    const VoiceWorkflowToolDescriptor tool = *found;
    const QString token = *outcome.targetToken;
    bool offered = false;
    for (const VoiceWorkflowToolTargetDescriptor& target : tool.targetCatalog.value_or(QList<VoiceWorkflowToolTargetDescriptor> {}))
        offered = offered || target.targetToken == token;
    if (!offered && tool.deviceDefaultTarget != token)
        co_return Unexpected { missingConnector() };
    const auto binding = std::find_if(tool.localTargetBindings.cbegin(), tool.localTargetBindings.cend(),
        [&token](const VoiceWorkflowLocalTargetBinding& entry) { return entry.targetToken == token; });
    if (binding == tool.localTargetBindings.cend())
        co_return Unexpected { missingConnector() };
    const QString container = binding->targetContainerID;

    auto projected = VoiceCommandPreviewDispatchProjection::arguments(outcome.projectedFields, connector.kind);
    if (!projected) {
        if (const auto* error = std::get_if<MCPClientManagerError>(&projected.error()))
            co_return Unexpected { ConnectorFailure(*error) };
        co_return Unexpected { ConnectorFailure(Error::unsupportedWorkflowCapability(outcome.toolName)) };
    }
    QMap<QString, QString> arguments = projected.value();
    std::optional<CalendarDateComponents> dueComponents;
    if (connector.kind == Kind::appleCalendar)
        arguments.insert(QStringLiteral("calendar_target_token"), token);
    if (connector.kind == Kind::appleReminders) {
        const Outcome<std::optional<CalendarDateComponents>> due = previewReminderDueComponents(reminderDueText(arguments), formattingContext);
        if (!due)
            co_return Unexpected { due.error() };
        dueComponents = due.value();
    }
    const VoiceWorkflowCandidate candidate = confirmedCandidate(tool, std::move(arguments), QStringLiteral("confirmed_preview_v1_reconciliation"));
    // The title an untitled item was written under: that of the surface the write came from.
    const InterfaceLanguage language = formattingContext ? formattingContext->interfaceLanguage : interfaceLanguage;
    const QString defaultTitle = VoiceWorkflowPresentationAssets::defaultArtifactTitle(originSurface, language);
    const QString destinationName = connector.effectiveDisplayName();

    if (connector.kind == Kind::obsidianVault) {
        static const QSet<QString> noteFields { QStringLiteral("title"), QStringLiteral("content"), QStringLiteral("tags") };
        for (auto field = outcome.projectedFields.cbegin(); field != outcome.projectedFields.cend(); ++field) {
            if (!noteFields.contains(field.key()))
                co_return Unexpected { ConnectorFailure(Error::unsupportedWorkflowCapability(outcome.toolName)) };
        }
        if (!outcome.projectedFields.contains(QStringLiteral("content")))
            co_return Unexpected { ConnectorFailure(Error::unsupportedWorkflowCapability(outcome.toolName)) };
        const VoiceWorkflowNotePayload payload = VoiceWorkflowContentSanitizer::notePayload(candidate, QString(), defaultTitle);
        std::optional<QStringList> exactTags;
        const auto tags = outcome.projectedFields.constFind(QStringLiteral("tags"));
        if (tags != outcome.projectedFields.constEnd()) {
            if (const auto* list = std::get_if<VoiceCommandFieldValue::TextList>(&tags->value))
                exactTags = list->values;
        }
        const bool authoritativeTitle = candidate.hasAuthoritativeAIText(QStringLiteral("title"));
        // A note is written after its plan was confirmed: one found by its text must be no older
        // (the confirmation's time is the backend's, so a local clock behind it is allowed for).
        std::optional<QDateTime> writtenAfter;
        if (search) {
            const Outcome<QDateTime> confirmed = confirmedPlanDate(confirmedAt);
            if (!confirmed)
                co_return Unexpected { confirmed.error() };
            writtenAfter = confirmed.value().addSecs(-obsidianSearchClockAllowanceSeconds);
        }
        // The file is read on a thread of its own, so a hanging file system releases the caller.
        EventKitAccessWaiter::Request<MCPDispatchCreatedEvidence> request = [reference, container, payload, exactTags,
                                                                                authoritativeTitle, writtenAfter](
                                                                                std::function<void(Outcome<MCPDispatchCreatedEvidence>)> resolve) {
            std::thread([=] {
                nameThisThread("note-readback");
                // The note at `path` when it is exactly what the outcome makes (with the time it
                // was created, no earlier than `writtenAfter` when that is given).
                const auto matching = [&](const QString& path) -> Outcome<MCPDispatchCreatedEvidence> {
                    const Outcome<ObsidianReadback> read = readObsidianRegularFile(path, container);
                    if (!read)
                        return Unexpected { read.error() };
                    const ConnectorFailure invalid(Error::invalidResponse(QStringLiteral("Obsidian exact readback metadata is invalid.")));
                    QStringDecoder utf8(QStringDecoder::Utf8);
                    const QString text = utf8.decode(read->data);
                    if (utf8.hasError())
                        return Unexpected { invalid };
                    const QStringList lines = text.split(QLatin1Char('\n'));
                    if (lines.size() < 3 || !lines.at(2).startsWith(QLatin1String("created: ")))
                        return Unexpected { invalid };
                    const Outcome<QDateTime> created = confirmedPlanDate(lines.at(2).mid(9));
                    if (!created || (writtenAfter && created.value() < *writtenAfter))
                        return Unexpected { invalid };
                    const QString rebuilt = obsidianStandaloneNote(payload.title, payload.content, std::nullopt, exactTags,
                        std::nullopt, authoritativeTitle, true, created.value());
                    if (rebuilt != text)
                        return Unexpected { ConnectorFailure(Error::invalidResponse(QStringLiteral("Obsidian exact readback did not match."))) };
                    return MCPDispatchCreatedEvidence { MCPDispatchCreatedEvidence::Kind::localPath, path, read->targetPath };
                };
                if (!writtenAfter) {
                    resolve(matching(reference));
                    return;
                }
                // Every note of the inbox of the note's exact length (its time of creation has a
                // fixed width), read back as above; the write is found only when one matches.
                const qint64 length = obsidianStandaloneNote(payload.title, payload.content, std::nullopt, exactTags, std::nullopt,
                    authoritativeTitle, true, *writtenAfter)
                                          .toUtf8()
                                          .size();
                const QDir inbox(QDir::cleanPath(QFileInfo(container).canonicalFilePath() + QLatin1Char('/') + obsidianInboxName()));
                QList<MCPDispatchCreatedEvidence> found;
                for (const QFileInfo& file : inbox.entryInfoList({ QStringLiteral("*.md") }, QDir::Files | QDir::NoSymLinks)) {
                    if (file.size() != length)
                        continue;
                    if (Outcome<MCPDispatchCreatedEvidence> evidence = matching(file.absoluteFilePath()))
                        found.append(evidence.value());
                }
                if (found.size() != 1) {
                    resolve(Unexpected { ConnectorFailure(Error::invalidResponse(found.isEmpty()
                            ? QStringLiteral("Obsidian search found no note the write would have made.")
                            : QStringLiteral("Obsidian search found more than one note the write would have made."))) });
                    return;
                }
                resolve(found.first());
            }).detach();
        };
        auto waiting = EventKitAccessWaiter::wait<MCPDispatchCreatedEvidence>(reconciliationWaitSeconds, std::move(request), cancellation);
        const Outcome<MCPDispatchCreatedEvidence> evidence = co_await waiting;
        if (!evidence)
            co_return Unexpected { evidence.error() };
        if (cancellation.isCancelled())
            co_return Unexpected { cancelled() };
        co_return MCPDispatchResult { destinationName, outcome.toolName, std::nullopt, evidence.value(), MCPDispatchResult::Outcome::createdVerified };
    }

    if (connector.kind == Kind::appleReminders || connector.kind == Kind::appleCalendar) {
        const bool reminders = connector.kind == Kind::appleReminders;
        auto access = self.accessibleCalendarStore(reminders ? CalendarEntityType::reminder : CalendarEntityType::event);
        const Outcome<std::shared_ptr<CalendarStore>> accessible = co_await access;
        if (!accessible)
            co_return Unexpected { accessible.error() };
        auto session = std::make_shared<CalendarStoreSession>(accessible.value());
        std::function<Outcome<MCPDispatchCreatedEvidence>(CalendarStore&)> job;
        if (reminders) {
            job = [container, candidate, defaultTitle, dueComponents, reference](CalendarStore& store) -> Outcome<MCPDispatchCreatedEvidence> {
                const QList<CalendarInfo> lists = store.calendars(CalendarEntityType::reminder);
                if (std::none_of(lists.cbegin(), lists.cend(), [&](const CalendarInfo& list) { return list.identifier == container; }))
                    return Unexpected { ConnectorFailure(Error::invalidResponse(QStringLiteral("The confirmed reminders list is no longer available."))) };
                const CalendarReminder expected = prepareAppleReminder(container, candidate, defaultTitle, dueComponents);
                const std::optional<CalendarReminder> stored = store.reminder(reference);
                return reminderReadbackEvidence(ConnectedAppReminderReadback::of(expected),
                    stored ? std::optional(ConnectedAppReminderReadback::of(*stored)) : std::nullopt, reference);
            };
        } else {
            job = [connector, candidate, defaultTitle, reference](CalendarStore& store) -> Outcome<MCPDispatchCreatedEvidence> {
                const Outcome<CalendarEvent> expected = prepareAppleCalendarEvent(store, connector, candidate, std::nullopt, defaultTitle);
                if (!expected)
                    return Unexpected { expected.error() };
                const std::optional<CalendarEvent> stored = store.event(reference);
                return calendarReadbackEvidence(ConnectedAppCalendarReadback::of(expected.value()),
                    stored ? std::optional(ConnectedAppCalendarReadback::of(*stored)) : std::nullopt, reference);
            };
        }
        auto reading = boundedStoreRead<MCPDispatchCreatedEvidence>(session, std::move(job), cancellation);
        const Outcome<MCPDispatchCreatedEvidence> evidence = co_await reading;
        if (!evidence)
            co_return Unexpected { evidence.error() };
        if (cancellation.isCancelled())
            co_return Unexpected { cancelled() };
        co_return MCPDispatchResult { destinationName, outcome.toolName, std::nullopt, evidence.value(), MCPDispatchResult::Outcome::createdVerified };
    }

    // Notes.
    QString fallbackTitle;
    if (needsAppleNotesFallbackTitle(candidate)) {
        if (!formattingContext)
            co_return Unexpected { ConnectorFailure(Error::unsupportedWorkflowCapability(Error::frozenFormattingCapability())) };
        const Outcome<QString> title = localizedConfirmedDateNoteTitle(formattingContext->interfaceLanguage, formattingContext->timeZoneIdentifier, confirmedAt);
        if (!title)
            co_return Unexpected { title.error() };
        fallbackTitle = title.value();
    }
    const VoiceWorkflowNotePayload payload = VoiceWorkflowContentSanitizer::notePayload(candidate, QString(), fallbackTitle);
    Result<AppleNotesCanonicalDocument, ConnectorFailure> document
        = AppleNotesCanonicalDocument::make(payload.title.trimmed().isEmpty() ? fallbackTitle : payload.title, payload.content);
    if (!document)
        co_return Unexpected { document.error() };
    const std::shared_ptr<AppleNotesAutomating> notes = self.appleNotesAutomation();
    if (!notes)
        co_return Unexpected { ConnectorFailure(Error::plain(Error::Case::localNotesAutomationDenied)) };
    auto finding = notes->defaultDestination(cancellation);
    const Outcome<AppleNotesDestination> destination = co_await finding;
    if (!destination)
        co_return Unexpected { destination.error() };
    if (destination->targetContainerID() != container)
        co_return Unexpected { missingConnector() };
    auto verifying = notes->verifyNote(reference, document.value(), destination.value(), cancellation);
    const Outcome<AppleNotesCreatedNote> note = co_await verifying;
    if (!note)
        co_return Unexpected { note.error() };
    if (note->readbackDepth != AppleNotesReadbackDepth::body || !document->matches(note.value(), reference, destination.value()))
        co_return Unexpected { ConnectorFailure(AppleNotesOutcomeUnknownError { reference, QString::fromLatin1(appleNotesExactReadbackDidNotSettle) }) };
    co_return MCPDispatchResult { destinationName, outcome.toolName, document->title(),
        MCPDispatchCreatedEvidence { MCPDispatchCreatedEvidence::Kind::providerObjectID, note->noteID, destination->targetContainerID() },
        MCPDispatchResult::Outcome::createdVerified };
}

} // namespace venkal
