#pragma once

#include "platform/system/tasks/result.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace venkal {

// The desktop's store of calendars (events) and task lists (reminders). Every operation may
// block on the store's service: callers run them on a worker thread of their own, never on the
// GUI thread. One store object serves one operation at a time.
enum class CalendarEntityType { reminder, event };

// One calendar or task list. `identifier` is the key that targets, tokens and read-backs compare.
struct CalendarInfo {
    QString identifier;
    QString title;
    bool allowsContentModifications = false;
    // The title of the account the calendar belongs to; none when it belongs to none.
    std::optional<QString> sourceTitle;
    // False when the store's calendar service could not be reached for it: whether it can be
    // written is then unknown, not "read-only".
    bool reached = true;
    // Not reached because the service did not answer within the store's bound (it may be
    // frozen or overloaded), rather than because it is not there.
    bool timedOut = false;

    bool operator==(const CalendarInfo&) const = default;
};

// A date with an optional time of day, as a reminder's due date is kept: a date alone has
// neither hour nor minute.
struct CalendarDateComponents {
    int year = 0;
    int month = 0;
    int day = 0;
    std::optional<int> hour;
    std::optional<int> minute;
    // The zone database name whose clock the hour and minute are on, as the item's own zone: the
    // task list shows the due there, wherever the machine is later. None: floating, on the
    // reader's own clock (and always for a date without a time).
    std::optional<QString> timeZone;

    bool operator==(const CalendarDateComponents&) const = default;
};

struct CalendarReminder {
    // Empty until the store saved it.
    QString identifier;
    // Empty when it belongs to no list.
    QString calendarIdentifier;
    QString title;
    std::optional<QString> notes;
    std::optional<CalendarDateComponents> due;
    // 0 (none) to 9.
    int priority = 0;
    bool completed = false;

    bool operator==(const CalendarReminder&) const = default;
};

struct CalendarAlarm {
    // Seconds relative to the start, negative before it.
    std::optional<double> relativeOffsetSeconds;
    std::optional<QDateTime> absoluteDate;
    bool hasStructuredLocation = false;

    bool operator==(const CalendarAlarm&) const = default;
};

struct CalendarEvent {
    QString identifier;
    QString calendarIdentifier;
    QString title;
    std::optional<QString> notes;
    std::optional<QString> location;
    QDateTime start;
    QDateTime end;
    // The IANA identifier of the event's zone; none for a floating event.
    std::optional<QString> timeZone;
    bool isAllDay = false;
    QList<CalendarAlarm> alarms;

    bool operator==(const CalendarEvent&) const = default;
};

struct CalendarStoreError {
    QString description;
    // The store's calendar service could not be reached for the item's calendar, so nothing
    // was written.
    bool notReached = false;
    // The service did not answer within the store's bound. With `notReached` nothing was sent
    // that writes; without it the write was sent and may still be carried out.
    bool timedOut = false;
};

struct CalendarAccessAnswer {
    bool granted = false;
    // The store's own failure, when it reported one instead of an answer.
    std::optional<CalendarStoreError> error;
};

class CalendarStore {
public:
    virtual ~CalendarStore() = default;

    // The years whose dates and times the desktop's store keeps as written: its iCalendar reader
    // drops a DTSTART past the year 3000 (the event is saved with no start), and past 2582 its
    // time zones no longer follow their rules, so a time reads back an hour apart. An item outside
    // them is refused before it is written.
    static constexpr int firstKeptYear = 1900;
    static constexpr int lastKeptYear = 2582;
    static bool keepsYear(int year) { return year >= firstKeptYear && year <= lastKeptYear; }

    // Whether the store already holds full access for the kind, without asking.
    virtual bool hasFullAccess(CalendarEntityType type) = 0;
    // Asks for full access; blocks until the store answers (which it may never do).
    virtual CalendarAccessAnswer requestFullAccess(CalendarEntityType type) = 0;

    virtual std::optional<CalendarInfo> defaultCalendar(CalendarEntityType type) = 0;
    // In the store's order.
    virtual QList<CalendarInfo> calendars(CalendarEntityType type) = 0;

    // Saves a new item and commits it; answers the item's new identifier.
    virtual Result<QString, CalendarStoreError> saveReminder(const CalendarReminder& reminder) = 0;
    virtual Result<QString, CalendarStoreError> saveEvent(const CalendarEvent& event) = 0;
    virtual std::optional<CalendarReminder> reminder(const QString& identifier) = 0;
    virtual std::optional<CalendarEvent> event(const QString& identifier) = 0;
    // Whether the store's service left one of its requests unanswered past the store's bound: an
    // item not read since is missing for that reason, not for want of the item.
    virtual bool leftUnanswered() const { return false; }
    // Only connection tests remove what they created.
    virtual Result<bool, CalendarStoreError> removeReminder(const QString& identifier) = 0;
    virtual Result<bool, CalendarStoreError> removeEvent(const QString& identifier) = 0;
};

// Opens a fresh store for one operation.
using CalendarStoreFactory = std::function<std::shared_ptr<CalendarStore>()>;

} // namespace venkal
