#pragma once

#include "audio/devices/audio_input_device_quality_history.h"

#include "platform/system/files/user_defaults.h"

#include <QDateTime>
#include <QHash>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace venkal {

// The per-device history of good and bad recordings, kept in user defaults as a JSON array
// (most recently seen first, at most `maxEntries` records). It keeps no copy: every load and
// update reads the defaults again, so two stores on one key see each other's writes.
class AudioInputDeviceHistoryStore {
public:
    using Clock = std::function<QDateTime()>;

    static inline const QString kDefaultKey = QStringLiteral("venkal.audio-input.device-history.v1");
    static constexpr int kDefaultMaxEntries = 48;

    explicit AudioInputDeviceHistoryStore(std::shared_ptr<UserDefaults> defaults, QString key = kDefaultKey,
                                          int maxEntries = kDefaultMaxEntries, Clock now = {});

    // The stored records keyed by UID; empty when nothing is stored or it does not decode.
    QHash<QString, AudioInputDeviceQualityHistory> load() const;

    // Records the outcome of one recording on the device; a missing or blank UID records
    // nothing. The only write to the history.
    void update(const std::optional<QString>& uid, bool isGood, const std::optional<QString>& badReason,
                const std::optional<QString>& selectedBy);

private:
    void save(const QHash<QString, AudioInputDeviceQualityHistory>& histories);

    std::shared_ptr<UserDefaults> m_defaults;
    QString m_key;
    int m_maxEntries;
    Clock m_now;
};

}  // namespace venkal
