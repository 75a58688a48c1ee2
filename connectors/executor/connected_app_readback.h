#pragma once

#include "platform/calendar/calendar_store.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace venkal {

// What the calendar store holds for one event, compared field by field with what was meant.
// The same function builds it from the item we filled and from the item the store gave back, so
// both sides are read alike.
struct ConnectedAppCalendarReadback {
    QString objectID;
    QString targetID;
    QString title;
    std::optional<QString> notes;
    std::optional<QString> location;
    QDateTime start;
    QDateTime end;
    std::optional<QString> timeZone;
    bool isAllDay = false;
    // Relative offsets in seconds, ascending.
    QList<double> alarms;
    bool hasNonRelativeAlarm = false;

    static ConnectedAppCalendarReadback of(const CalendarEvent& event);
    bool operator==(const ConnectedAppCalendarReadback& other) const;
};

struct ConnectedAppReminderReadback {
    QString objectID;
    QString targetID;
    QString title;
    std::optional<QString> notes;
    std::optional<CalendarDateComponents> due;
    int priority = 0;
    bool completed = false;

    static ConnectedAppReminderReadback of(const CalendarReminder& reminder);
    bool operator==(const ConnectedAppReminderReadback&) const = default;
};

} // namespace venkal
