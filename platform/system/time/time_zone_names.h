#pragma once

#include <QTimeZone>

#include <optional>

class QString;

namespace venkal {

// The zone a time-zone database name (Europe/Berlin, Etc/UTC, Asia/Calcutta) stands for, when this
// machine's database holds it; nothing for anything else. Qt's own list of available ids is built
// from the database's table of places, which leaves out the Etc/ zones and the older links, so a
// machine whose own zone is Etc/UTC would refuse its own zone by that list. An offset text such as
// "UTC+08:00" is not a name of the database, though Qt builds a zone from it. Names come from
// outside (a plan, a stored record), so only the database's name shape is looked up: no empty
// part, no dot part, nothing that would read another file than the database's own.
std::optional<QTimeZone> timeZoneNamed(const QString& name);

inline bool isTimeZoneDatabaseName(const QString& name)
{
    return timeZoneNamed(name).has_value();
}

} // namespace venkal
