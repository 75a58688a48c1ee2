#pragma once

#include "platform/calendar/calendar_store.h"

#include <condition_variable>
#include <functional>
#include <mutex>

namespace venkal {

// The calendar store in memory, for the unit tests of its callers. Every store object made by
// `factory()` shares the one state, as stores over one service do; the state is scripted: access
// answers (granted, refused, an error, or held until released), refused saves, and a change to
// what a read gives back.
class InMemoryCalendarStore {
public:
    InMemoryCalendarStore();

    CalendarStoreFactory factory();

    void addCalendar(CalendarEntityType type, CalendarInfo calendar);
    // As when the person deletes it in the desktop's calendar: its items go with it.
    void removeCalendar(CalendarEntityType type, const QString& identifier);
    void setDefaultCalendar(CalendarEntityType type, std::optional<QString> identifier);
    void setAccessGranted(bool granted);
    void setAccessAlreadyHeld(bool held);
    void setAccessError(std::optional<QString> description);
    // Access requests wait until released (a store that never answers).
    void holdAccessAnswers();
    void releaseAccessAnswers();
    void setSaveFails(bool fails);
    void setRemoveFails(bool fails);
    // Applied to every item a read gives back.
    void setReminderReadTransform(std::function<void(CalendarReminder&)> transform);
    void setEventReadTransform(std::function<void(CalendarEvent&)> transform);

    QList<CalendarReminder> reminders() const;
    QList<CalendarEvent> events() const;
    int accessRequests() const;

    struct State;

private:
    std::shared_ptr<State> m_state;
};

} // namespace venkal
