#include "platform/fake/in_memory_calendar_store.h"

#include <QUuid>

namespace venkal {

struct InMemoryCalendarStore::State {
    mutable std::mutex lock;
    std::condition_variable released;
    QList<CalendarInfo> calendars[2];
    std::optional<QString> defaults[2];
    QList<CalendarReminder> reminders;
    QList<CalendarEvent> events;
    bool granted = true;
    bool alreadyHeld = false;
    std::optional<QString> accessError;
    bool holding = false;
    bool saveFails = false;
    bool removeFails = false;
    int accessRequests = 0;
    std::function<void(CalendarReminder&)> reminderTransform;
    std::function<void(CalendarEvent&)> eventTransform;
};

namespace {

int slot(CalendarEntityType type)
{
    return type == CalendarEntityType::reminder ? 0 : 1;
}

} // namespace

class InMemoryCalendarStoreView final : public CalendarStore {
public:
    explicit InMemoryCalendarStoreView(std::shared_ptr<InMemoryCalendarStore::State> state)
        : m_state(std::move(state))
    {
    }

    bool hasFullAccess(CalendarEntityType) override
    {
        std::lock_guard guard(m_state->lock);
        return m_state->alreadyHeld;
    }

    CalendarAccessAnswer requestFullAccess(CalendarEntityType) override
    {
        std::unique_lock guard(m_state->lock);
        ++m_state->accessRequests;
        m_state->released.wait(guard, [this] { return !m_state->holding; });
        if (m_state->accessError)
            return { false, CalendarStoreError { *m_state->accessError } };
        return { m_state->granted, std::nullopt };
    }

    std::optional<CalendarInfo> defaultCalendar(CalendarEntityType type) override
    {
        std::lock_guard guard(m_state->lock);
        const auto& identifier = m_state->defaults[slot(type)];
        if (!identifier)
            return std::nullopt;
        for (const CalendarInfo& calendar : m_state->calendars[slot(type)]) {
            if (calendar.identifier == *identifier)
                return calendar;
        }
        return std::nullopt;
    }

    QList<CalendarInfo> calendars(CalendarEntityType type) override
    {
        std::lock_guard guard(m_state->lock);
        return m_state->calendars[slot(type)];
    }

    Result<QString, CalendarStoreError> saveReminder(const CalendarReminder& reminder) override
    {
        std::lock_guard guard(m_state->lock);
        if (m_state->saveFails)
            return Unexpected { CalendarStoreError { QStringLiteral("The store refused the item.") } };
        CalendarReminder saved = reminder;
        saved.identifier = QUuid::createUuid().toString(QUuid::WithoutBraces);
        m_state->reminders.append(saved);
        return saved.identifier;
    }

    Result<QString, CalendarStoreError> saveEvent(const CalendarEvent& event) override
    {
        std::lock_guard guard(m_state->lock);
        if (m_state->saveFails)
            return Unexpected { CalendarStoreError { QStringLiteral("The store refused the item.") } };
        CalendarEvent saved = event;
        saved.identifier = QUuid::createUuid().toString(QUuid::WithoutBraces);
        m_state->events.append(saved);
        return saved.identifier;
    }

    std::optional<CalendarReminder> reminder(const QString& identifier) override
    {
        std::lock_guard guard(m_state->lock);
        for (CalendarReminder item : m_state->reminders) {
            if (item.identifier == identifier) {
                if (m_state->reminderTransform)
                    m_state->reminderTransform(item);
                return item;
            }
        }
        return std::nullopt;
    }

    std::optional<CalendarEvent> event(const QString& identifier) override
    {
        std::lock_guard guard(m_state->lock);
        for (CalendarEvent item : m_state->events) {
            if (item.identifier == identifier) {
                if (m_state->eventTransform)
                    m_state->eventTransform(item);
                return item;
            }
        }
        return std::nullopt;
    }

    Result<bool, CalendarStoreError> removeReminder(const QString& identifier) override
    {
        std::lock_guard guard(m_state->lock);
        if (m_state->removeFails)
            return Unexpected { CalendarStoreError { QStringLiteral("The store refused the removal.") } };
        return m_state->reminders.removeIf([&](const CalendarReminder& item) { return item.identifier == identifier; }) > 0;
    }

    Result<bool, CalendarStoreError> removeEvent(const QString& identifier) override
    {
        std::lock_guard guard(m_state->lock);
        if (m_state->removeFails)
            return Unexpected { CalendarStoreError { QStringLiteral("The store refused the removal.") } };
        return m_state->events.removeIf([&](const CalendarEvent& item) { return item.identifier == identifier; }) > 0;
    }

private:
    std::shared_ptr<InMemoryCalendarStore::State> m_state;
};

InMemoryCalendarStore::InMemoryCalendarStore()
    : m_state(std::make_shared<State>())
{
}

CalendarStoreFactory InMemoryCalendarStore::factory()
{
    return [state = m_state] { return std::make_shared<InMemoryCalendarStoreView>(state); };
}

void InMemoryCalendarStore::addCalendar(CalendarEntityType type, CalendarInfo calendar)
{
    std::lock_guard guard(m_state->lock);
    m_state->calendars[slot(type)].append(std::move(calendar));
}

void InMemoryCalendarStore::removeCalendar(CalendarEntityType type, const QString& identifier)
{
    std::lock_guard guard(m_state->lock);
    m_state->calendars[slot(type)].removeIf([&](const CalendarInfo& calendar) { return calendar.identifier == identifier; });
}

void InMemoryCalendarStore::setDefaultCalendar(CalendarEntityType type, std::optional<QString> identifier)
{
    std::lock_guard guard(m_state->lock);
    m_state->defaults[slot(type)] = std::move(identifier);
}

void InMemoryCalendarStore::setAccessGranted(bool granted)
{
    std::lock_guard guard(m_state->lock);
    m_state->granted = granted;
}

void InMemoryCalendarStore::setAccessAlreadyHeld(bool held)
{
    std::lock_guard guard(m_state->lock);
    m_state->alreadyHeld = held;
}

void InMemoryCalendarStore::setAccessError(std::optional<QString> description)
{
    std::lock_guard guard(m_state->lock);
    m_state->accessError = std::move(description);
}

void InMemoryCalendarStore::holdAccessAnswers()
{
    std::lock_guard guard(m_state->lock);
    m_state->holding = true;
}

void InMemoryCalendarStore::releaseAccessAnswers()
{
    {
        std::lock_guard guard(m_state->lock);
        m_state->holding = false;
    }
    m_state->released.notify_all();
}

void InMemoryCalendarStore::setSaveFails(bool fails)
{
    std::lock_guard guard(m_state->lock);
    m_state->saveFails = fails;
}

void InMemoryCalendarStore::setRemoveFails(bool fails)
{
    std::lock_guard guard(m_state->lock);
    m_state->removeFails = fails;
}

void InMemoryCalendarStore::setReminderReadTransform(std::function<void(CalendarReminder&)> transform)
{
    std::lock_guard guard(m_state->lock);
    m_state->reminderTransform = std::move(transform);
}

void InMemoryCalendarStore::setEventReadTransform(std::function<void(CalendarEvent&)> transform)
{
    std::lock_guard guard(m_state->lock);
    m_state->eventTransform = std::move(transform);
}

QList<CalendarReminder> InMemoryCalendarStore::reminders() const
{
    std::lock_guard guard(m_state->lock);
    return m_state->reminders;
}

QList<CalendarEvent> InMemoryCalendarStore::events() const
{
    std::lock_guard guard(m_state->lock);
    return m_state->events;
}

int InMemoryCalendarStore::accessRequests() const
{
    std::lock_guard guard(m_state->lock);
    return m_state->accessRequests;
}

} // namespace venkal
