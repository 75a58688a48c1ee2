#pragma once

#include "app/recording/voice_usage_stats.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

namespace venkal {

class ScopedDefaultsDataStore;
class UserDefaults;

// The account's tally of successful voice inputs, as one JSON value of the standard defaults
// under the account-scoped key "venkal.voice-usage.v1": {"ai": bucket, "local": bucket}, each
// bucket {"successfulSessions", "totalRecognizedCharacters", "totalRecordingSeconds"}, every
// key required. Never fails towards its caller.
class VoiceUsageStatsStore {
public:
    static QString standardKey() { return QStringLiteral("venkal.voice-usage.v1"); }

    explicit VoiceUsageStatsStore(std::shared_ptr<UserDefaults> defaults, QString key = standardKey());
    ~VoiceUsageStatsStore();

    ScopedDefaultsDataStore& storage() { return *m_storage; }

    // The empty tally when nothing usable is stored. A value that does not decode is kept
    // aside once (beside its key) before it is given up, so the save that follows never
    // destroys the only copy of the account's counts.
    VoiceUsageStats load();
    void save(const VoiceUsageStats& stats);

    static QByteArray encoded(const VoiceUsageStats& stats);
    // Nothing when a key is missing or of the wrong type.
    static std::optional<VoiceUsageStats> decoded(const QByteArray& bytes);

private:
    std::unique_ptr<ScopedDefaultsDataStore> m_storage;
    QString m_key;
};

} // namespace venkal
