#pragma once

#include "app/storage/json_decoding.h"

#include <QJsonObject>
#include <QString>

namespace venkal {

// The texts a card was asked for, kept on its entry when they differ from the entry's own.
struct LearningCardTextBasis {
    QString source;
    QString translation;

    // "source" and "translation", both required strings; other keys ignored.
    static JsonResult<LearningCardTextBasis> decode(const QJsonValue& value, const QString& path = QString());
    QJsonObject toJson() const;
    bool operator==(const LearningCardTextBasis&) const = default;
};

} // namespace venkal
