#pragma once

#include "platform/calendar/calendar_store.h"

#include <QHash>

#include <memory>

namespace venkal {

// The calendar store over Evolution Data Server, so items show in GNOME Calendar, GNOME To Do
// and Evolution. Task lists hold reminders as VTODOs, calendars hold events as VEVENTs; a
// calendar's identifier is its source's UID and an item's identity its iCalendar UID. A due
// date alone is a VALUE=DATE, one with a time floats; event times carry a TZID with its
// VTIMEZONE (an all-day event keeps dates only), and alarms are relative VALARMs.
//
// Access is the registry answering on the session bus: no registry there (the service is
// unknown) is a refusal. Every call blocks on the bus; callers keep them off the GUI thread.
class EdsCalendarStore final : public CalendarStore {
public:
    EdsCalendarStore();
    ~EdsCalendarStore() override;

    bool hasFullAccess(CalendarEntityType type) override;
    CalendarAccessAnswer requestFullAccess(CalendarEntityType type) override;
    std::optional<CalendarInfo> defaultCalendar(CalendarEntityType type) override;
    QList<CalendarInfo> calendars(CalendarEntityType type) override;
    Result<QString, CalendarStoreError> saveReminder(const CalendarReminder& reminder) override;
    Result<QString, CalendarStoreError> saveEvent(const CalendarEvent& event) override;
    std::optional<CalendarReminder> reminder(const QString& identifier) override;
    std::optional<CalendarEvent> event(const QString& identifier) override;
    bool leftUnanswered() const override;
    Result<bool, CalendarStoreError> removeReminder(const QString& identifier) override;
    Result<bool, CalendarStoreError> removeEvent(const QString& identifier) override;

    // Tests only (DesktopStores::setBeforeCalendarRequestForTesting).
    static void setBeforeRequestForTesting(void (*before)(const char* request));

private:
    // Removes the item of one kind; false when there is none.
    Result<bool, CalendarStoreError> removeItem(const QString& identifier, CalendarEntityType type, const char* failure);
    struct State;
    // Each call's hold on the process's registry, over the state (eds_calendar_store.cpp).
    friend class EdsCalendarCall;
    std::unique_ptr<State> m_state;
};

} // namespace venkal
