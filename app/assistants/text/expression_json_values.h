#pragma once

#include "app/storage/json_decoding.h"

#include <QDateTime>
#include <QJsonValue>
#include <QString>
#include <QUuid>

namespace venkal::expression_json {

// The value forms of the assistant documents: identifiers as upper-case hyphenated text
// (read in either case), dates as seconds since 2001-01-01 00:00:00 UTC, whole numbers as
// JSON numbers without a fraction.

JsonResult<bool> readBool(const QJsonValue& value, const QString& path);
JsonResult<qint64> readInt64(const QJsonValue& value, const QString& path);
JsonResult<QUuid> readUuid(const QJsonValue& value, const QString& path);
JsonResult<QDateTime> readDate(const QJsonValue& value, const QString& path);

QJsonValue uuidValue(const QUuid& id);
QJsonValue dateValue(const QDateTime& date);
// The date a number of seconds since 2001-01-01 00:00:00 UTC stands for, to the millisecond.
QDateTime dateFromReferenceSeconds(double seconds);

} // namespace venkal::expression_json
