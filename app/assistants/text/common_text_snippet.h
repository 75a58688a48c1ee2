#pragma once

#include "app/storage/json_decoding.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUuid>

namespace venkal {

// One saved snippet of the workspace: a short text the user drops into other applications.
// Stored keys this build does not model stay in `otherFields` and are written back unchanged.
struct CommonTextSnippet {
    QUuid id;
    QString title;
    QString body;
    QDateTime createdAt;
    QDateTime updatedAt;
    qint64 sortOrder = 0;
    QJsonObject otherFields;

    // All six modelled keys are required; a value of the wrong type fails the record.
    static JsonResult<CommonTextSnippet> decode(const QJsonValue& value, const QString& path = {});
    QJsonObject toJson() const;

    // Both the title and the body hold more than white space and line breaks.
    bool isValid() const;
    // The body on one line for list rows: trimmed, white space folded, at most 88 characters
    // and "…".
    QString preview() const;

    // The order wherever snippets are listed: `sortOrder` ascending, then the most recently
    // changed first, then the title in the user's collation ignoring case. Stable.
    static QList<CommonTextSnippet> ordered(QList<CommonTextSnippet> snippets);

    bool operator==(const CommonTextSnippet&) const = default;
};

} // namespace venkal
