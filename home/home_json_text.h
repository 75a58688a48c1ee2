#pragma once

#include "platform/system/time/reference_date.h"

#include <QByteArray>
#include <QDateTime>
#include <QtGlobal>

#include <charconv>

namespace venkal::home_json_text {

// The Home data's stored values are written as JSON text directly: they are rewritten on
// every counted run and hold a member per day of use, and a document object per member, or a
// temporary buffer per number, costs the GUI thread milliseconds.

inline void appendInteger(QByteArray& out, qint64 value)
{
    char buffer[24];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, written.ptr - buffer);
}

// The shortest text that reads back as the same number. Only finite numbers are written.
inline void appendNumber(QByteArray& out, double value)
{
    char buffer[32];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, written.ptr - buffer);
}

// A date as seconds since 2001-01-01T00:00:00Z, to the millisecond.
inline void appendDate(QByteArray& out, const QDateTime& date)
{
    appendNumber(out, referenceDateSeconds(date));
}

} // namespace venkal::home_json_text
