#pragma once

#include <QDateTime>
#include <QMap>
#include <QList>
#include <QString>
#include <QTimeZone>

#include <optional>
#include <variant>

namespace venkal {

// One writable calendar offered to the planner, named by an opaque token this application
// handed out, never by its title.
struct VoiceCommandCalendarTarget {
    QString targetToken;
    QString calendarIdentifier;
    QString displayName;
    // The account's title, numbered when several calendars share title and account.
    QString sourceName;
    bool isOfficialDefault = false;

    bool operator==(const VoiceCommandCalendarTarget&) const = default;
};

// One fully resolved calendar event write.
struct VoiceCommandCalendarWrite {
    QString calendarIdentifier;
    QString calendarName;
    QDateTime startDate;
    // Strictly after the start.
    QDateTime endDate;
    QTimeZone timeZone;
    // Minutes before the start for one alert; present only when positive.
    std::optional<int> alertMinutes;

    bool operator==(const VoiceCommandCalendarWrite&) const = default;
};

enum class VoiceCommandCalendarContractError {
    targetMissingOrAmbiguous,
    startMissingOrInvalid,
    endMissingOrInvalid,
    timeZoneMissingOrInvalid,
};

// The calendar target contract of a voice command: the token of a calendar, and the arguments
// of a confirmed calendar outcome turned into one write, or refused at the first broken rule.
class VoiceCommandCalendarContract {
public:
    using Prepared = std::variant<VoiceCommandCalendarWrite, VoiceCommandCalendarContractError>;

    // "calendar_target_" and 32 lower-case hexadecimal digits: the first half of the SHA-256 of
    // the lower-cased instance identifier, U+001F and the calendar identifier as it is.
    static QString targetToken(const QString& connectorInstanceID, const QString& calendarIdentifier);
    static Prepared prepare(const QMap<QString, QString>& arguments, const QList<VoiceCommandCalendarTarget>& writableTargets);
};

} // namespace venkal
