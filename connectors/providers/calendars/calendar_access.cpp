// Access to the calendar store and the targets planning offers: the default task list and the
// writable calendars.

#include "connectors/executor/mcp_client_manager.h"

#include "app/workflows/voice_workflow_connector_config.h"
#include "connectors/providers/calendars/calendar_service_failure.h"
#include "connectors/providers/calendars/calendar_store_session.h"
#include "connectors/providers/calendars/event_kit_access_waiter.h"

namespace venkal {

QCoro::Task<MCPClientManager::Outcome<bool>> MCPClientManager::requestAccess(
    std::shared_ptr<CalendarStore> store, CalendarEntityType type, CancellationToken cancellation) const
{
    const MCPClientManagerError denied = MCPClientManagerError::plain(type == CalendarEntityType::reminder
            ? MCPClientManagerError::Case::localRemindersPermissionDenied
            : MCPClientManagerError::Case::localCalendarPermissionDenied);
    auto session = std::make_shared<CalendarStoreSession>(store);
    auto check = session->run<bool>([type](CalendarStore& s) { return s.hasFullAccess(type); });
    const bool held = co_await check;
    if (held)
        co_return true;
    EventKitAccessWaiter::Request<bool> request = [session, type](std::function<void(Outcome<bool>)> resolve) {
        session->submit([type, resolve = std::move(resolve)](CalendarStore& s) {
            const CalendarAccessAnswer answer = s.requestFullAccess(type);
            // A registry that did not answer in time is told as the silent service it is; nothing
            // was sent, so it fails before the write.
            if (std::optional<ConnectorFailure> silent = answer.error ? calendarServiceFailure(*answer.error, type) : std::nullopt)
                resolve(Unexpected { std::move(*silent) });
            else if (answer.error)
                resolve(Unexpected { ConnectorFailure(ConnectorStoreFailure { answer.error->description }) });
            else
                resolve(answer.granted);
        });
    };
    auto wait = EventKitAccessWaiter::wait<bool>(accessTimeoutSeconds, std::move(request), cancellation);
    const Outcome<bool> granted = co_await wait;
    if (!granted)
        co_return Unexpected { granted.error() };
    if (!granted.value())
        co_return Unexpected { ConnectorFailure(denied) };
    co_return true;
}

QCoro::Task<MCPClientManager::Outcome<std::shared_ptr<CalendarStore>>> MCPClientManager::accessibleCalendarStore(
    CalendarEntityType type) const
{
    const std::shared_ptr<CalendarStore> store = m_calendarStores ? m_calendarStores() : nullptr;
    if (!store)
        co_return Unexpected { ConnectorFailure(MCPClientManagerError::plain(type == CalendarEntityType::reminder
                ? MCPClientManagerError::Case::localRemindersPermissionDenied
                : MCPClientManagerError::Case::localCalendarPermissionDenied)) };
    auto access = requestAccess(store, type);
    const Outcome<bool> granted = co_await access;
    if (!granted)
        co_return Unexpected { granted.error() };
    co_return store;
}

QCoro::Task<MCPClientManager::Outcome<MCPClientManager::ReminderListTarget>> MCPClientManager::defaultReminderListTarget(
    const VoiceWorkflowConnectorConfig& connector) const
{
    const QString connectorID = connector.id.toString(QUuid::WithoutBraces).toLower();
    auto access = accessibleCalendarStore(CalendarEntityType::reminder);
    const Outcome<std::shared_ptr<CalendarStore>> accessible = co_await access;
    if (!accessible)
        co_return Unexpected { accessible.error() };
    const std::shared_ptr<CalendarStore> store = *accessible;
    CalendarStoreSession session(store);
    auto lookup = session.run<std::optional<CalendarInfo>>(
        [](CalendarStore& s) { return s.defaultCalendar(CalendarEntityType::reminder); });
    const std::optional<CalendarInfo> list = co_await lookup;
    if (!list)
        co_return Unexpected { ConnectorFailure(MCPClientManagerError::plain(MCPClientManagerError::Case::localRemindersPermissionDenied)) };
    // A list the service did not open in time is not offered as if it could be written: the
    // connection check says the service is silent, as it says for the calendars.
    if (!list->reached && list->timedOut)
        co_return Unexpected { ConnectorFailure(MCPClientManagerError::appDidNotAnswer(MCPClientManagerError::calendarServiceName())) };
    co_return ReminderListTarget { QStringLiteral("apple_reminders.") + connectorID + QLatin1Char('.') + list->identifier,
        list->title, list->identifier };
}

QCoro::Task<MCPClientManager::Outcome<QList<VoiceCommandCalendarTarget>>> MCPClientManager::writableAppleCalendarTargets(
    QString connectorInstanceID) const
{
    auto access = accessibleCalendarStore(CalendarEntityType::event);
    const Outcome<std::shared_ptr<CalendarStore>> accessible = co_await access;
    if (!accessible)
        co_return Unexpected { accessible.error() };
    const std::shared_ptr<CalendarStore> store = *accessible;
    CalendarStoreSession session(store);
    struct Listing {
        QList<CalendarInfo> writable;
        std::optional<QString> defaultIdentifier;
        bool silent = false;
    };
    auto list = session.run<Listing>([](CalendarStore& s) {
        Listing result;
        for (const CalendarInfo& calendar : s.calendars(CalendarEntityType::event)) {
            if (calendar.allowsContentModifications)
                result.writable.append(calendar);
            result.silent = result.silent || calendar.timedOut;
        }
        if (const auto fallback = s.defaultCalendar(CalendarEntityType::event))
            result.defaultIdentifier = fallback->identifier;
        return result;
    });
    const Listing listing = co_await list;
    // No calendar to offer because the service did not answer in time: said so, not as a
    // desktop without calendars or without the service.
    if (listing.writable.isEmpty() && listing.silent)
        co_return Unexpected { ConnectorFailure(MCPClientManagerError::appDidNotAnswer(MCPClientManagerError::calendarServiceName())) };
    co_return appleCalendarTargets(listing.writable, listing.defaultIdentifier, connectorInstanceID);
}

} // namespace venkal
