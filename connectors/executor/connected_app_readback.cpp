#include "connectors/executor/connected_app_readback.h"

#include <algorithm>

namespace venkal {

ConnectedAppCalendarReadback ConnectedAppCalendarReadback::of(const CalendarEvent& event)
{
    ConnectedAppCalendarReadback readback;
    readback.objectID = event.identifier;
    readback.targetID = event.calendarIdentifier;
    readback.title = event.title;
    readback.notes = event.notes;
    readback.location = event.location;
    readback.start = event.start;
    readback.end = event.end;
    readback.timeZone = event.timeZone;
    readback.isAllDay = event.isAllDay;
    for (const CalendarAlarm& alarm : event.alarms) {
        if (alarm.relativeOffsetSeconds)
            readback.alarms.append(*alarm.relativeOffsetSeconds);
        if (alarm.absoluteDate || alarm.hasStructuredLocation)
            readback.hasNonRelativeAlarm = true;
    }
    std::sort(readback.alarms.begin(), readback.alarms.end());
    return readback;
}

bool ConnectedAppCalendarReadback::operator==(const ConnectedAppCalendarReadback& other) const
{
    // Instants compare as instants and must also agree on being valid; the zone is its own field.
    return objectID == other.objectID && targetID == other.targetID && title == other.title && notes == other.notes
        && location == other.location && start.isValid() == other.start.isValid() && start == other.start
        && end.isValid() == other.end.isValid() && end == other.end && timeZone == other.timeZone
        && isAllDay == other.isAllDay && alarms == other.alarms && hasNonRelativeAlarm == other.hasNonRelativeAlarm;
}

ConnectedAppReminderReadback ConnectedAppReminderReadback::of(const CalendarReminder& reminder)
{
    return { reminder.identifier, reminder.calendarIdentifier, reminder.title, reminder.notes, reminder.due,
        reminder.priority, reminder.completed };
}

} // namespace venkal
