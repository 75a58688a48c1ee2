#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace venkal {

// What recent recordings on one input device produced. `lastSeenAt` is stored as seconds
// since 2001-01-01 00:00:00 UTC.
struct AudioInputDeviceQualityHistory {
    QString uid;
    QDateTime lastSeenAt;
    int badCount = 0;
    int goodCount = 0;
    std::optional<QString> lastBadReason;
    std::optional<QString> lastSelectedBy;

    bool operator==(const AudioInputDeviceQualityHistory&) const = default;

    // At least two good recordings and fewer bad than good ones.
    bool isReliable() const { return goodCount >= 2 && badCount < goodCount; }

    QJsonObject toJson() const;
    // None unless the four required fields are present with the right types.
    static std::optional<AudioInputDeviceQualityHistory> fromJson(const QJsonObject& object);
};

}  // namespace venkal
