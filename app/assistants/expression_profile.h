#pragma once

#include "app/storage/json_decoding.h"

#include <QJsonObject>
#include <QString>

namespace venkal {

// What the user told the system about themself. The record models the texts the hub reads;
// the other stored keys (identity, tone, sample phrase, avatar) stay in `otherFields` as read
// and are written back unchanged.
struct ExpressionProfile {
    QString displayName;
    QString commonScenarios;
    QString commonPlatforms;
    QJsonObject otherFields;

    static ExpressionProfile empty() { return {}; }

    // Every key is optional (missing or null gives the empty text); a value of the wrong type
    // fails the profile.
    static JsonResult<ExpressionProfile> decode(const QJsonValue& value, const QString& path = {});
    QJsonObject toJson() const;

    // Every text field trimmed (the stored identity, desired tone and sample phrase too);
    // inner spacing and the avatar untouched. Every path that stores a profile stores this.
    ExpressionProfile normalized() const;

    bool operator==(const ExpressionProfile&) const = default;
};

} // namespace venkal
