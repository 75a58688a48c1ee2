#pragma once

#include "app/storage/json_decoding.h"
#include "app/storage/ordered_json_writer.h"

#include <QHashFunctions>
#include <QString>

#include <memory>

namespace venkal {

class UserDefaults;

// The partition of per-account voice-command preferences: an account scope and an environment
// ("live", or "test" in internal test mode). Its keys are its field names.
struct VoiceCommandCapabilityProfileScope {
    QString accountScope;
    QString environment;

    bool operator==(const VoiceCommandCapabilityProfileScope&) const = default;
    static JsonResult<VoiceCommandCapabilityProfileScope> decode(const QJsonValue& value, const QString& path = QString());
    OrderedJsonObject encode() const;
};

size_t qHash(const VoiceCommandCapabilityProfileScope& scope, size_t seed = 0);

// The user-defaults key reserved for capability profiles. Made once at start-up and held; it
// reads and writes nothing.
class VoiceCommandCapabilityProfileStore {
public:
    static constexpr const char* defaultNamespace = "voice_command_capability_profiles_v1";

    VoiceCommandCapabilityProfileStore(std::shared_ptr<UserDefaults> defaults, const QString& storageNamespace);

    // "venkal.voiceCommand.capabilityProfiles." and the namespace.
    const QString& storageKey() const { return m_storageKey; }

private:
    const std::shared_ptr<UserDefaults> m_defaults;
    const QString m_storageKey;
};

} // namespace venkal
