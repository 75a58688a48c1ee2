#pragma once

#include "app/storage/json_decoding.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QUuid>

#include <optional>

namespace venkal {

// One failure kept in the error center: what the feature said about it, what the error
// itself carried, and the short context facts that survived the privacy filter.
//
// Stored as one object of a JSON array: "id" (36-character upper-case hyphenated),
// "recordedAt" (seconds since 2001-01-01 00:00:00 UTC), "title", "detail", "area", "context"
// (string to string) always; "httpStatus", "serverDetail", "errorType", "nsDomain" and
// "nsCode" only when present.
struct AppErrorLogEntry {
    QUuid id;
    QDateTime recordedAt;
    QString title;
    QString detail;
    QString area;
    std::optional<int> httpStatus;
    std::optional<QString> serverDetail;
    std::optional<QString> errorType;
    std::optional<QString> nsDomain;
    std::optional<qint64> nsCode;
    QMap<QString, QString> context;

    bool operator==(const AppErrorLogEntry&) const = default;

    QJsonObject toJson() const;
    // Requires the six keys above; the optional ones may be missing or null. Dates keep
    // millisecond precision.
    static JsonResult<AppErrorLogEntry> decode(const QJsonValue& value, const QString& path);

    // The whole log as the document stores it, in list order.
    static QByteArray encodeList(const QList<AppErrorLogEntry>& entries);
    // Fails only for a document that is not an array. Each entry stands on its own: one that
    // does not decode is left out, its reason added to `skipped`, and the others are kept.
    static JsonResult<QList<AppErrorLogEntry>> decodeList(const QByteArray& bytes, QStringList& skipped);
};

} // namespace venkal
