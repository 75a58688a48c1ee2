#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QPair>

#include <optional>

namespace venkal {

// The wait a backend's answer asks for before the next request: its "Retry-After" header, as
// delta-seconds or as an HTTP date (a date already past is no wait), in whole seconds from
// `now`; none without the header or with a value that is neither. A wait beyond a day is
// read as a day: no answer holds a person's dictation longer than that.
std::optional<qint64> backendRetryAfterSeconds(
    const QList<QPair<QByteArray, QByteArray>>& headers, const QDateTime& now);

} // namespace venkal
