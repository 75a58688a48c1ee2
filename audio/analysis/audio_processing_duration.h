#pragma once

#include <QJsonObject>

#include <optional>

namespace venkal {

// The length of a recording before and after preparation, as the history stores it.
struct AudioProcessingDuration {
    double originalSeconds = 0;
    double processedSeconds = 0;

    bool operator==(const AudioProcessingDuration&) const = default;

    QJsonObject toJson() const;
    // None unless both keys hold numbers.
    static std::optional<AudioProcessingDuration> fromJson(const QJsonObject& object);
};

size_t qHash(const AudioProcessingDuration& duration, size_t seed = 0) noexcept;

}  // namespace venkal
