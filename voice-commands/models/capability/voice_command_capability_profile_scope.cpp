#include "voice-commands/models/capability/voice_command_capability_profile_scope.h"

#include "voice-commands/models/voice_command_coding.h"

namespace venkal {

using namespace voice_command_coding;

JsonResult<VoiceCommandCapabilityProfileScope> VoiceCommandCapabilityProfileScope::decode(const QJsonValue& value, const QString& path)
{
    VENKAL_JSON_TRY(object, json::readObject(value, path));
    VENKAL_JSON_TRY(account, requiredString(object, QStringLiteral("accountScope"), path));
    VENKAL_JSON_TRY(environment, requiredString(object, QStringLiteral("environment"), path));
    return VoiceCommandCapabilityProfileScope { account, environment };
}

OrderedJsonObject VoiceCommandCapabilityProfileScope::encode() const
{
    OrderedJsonObject object;
    object.insert(QStringLiteral("accountScope"), accountScope);
    object.insert(QStringLiteral("environment"), environment);
    return object;
}

size_t qHash(const VoiceCommandCapabilityProfileScope& scope, size_t seed)
{
    return qHashMulti(seed, scope.accountScope, scope.environment);
}

VoiceCommandCapabilityProfileStore::VoiceCommandCapabilityProfileStore(std::shared_ptr<UserDefaults> defaults, const QString& storageNamespace)
    : m_defaults(std::move(defaults))
    , m_storageKey(QStringLiteral("venkal.voiceCommand.capabilityProfiles.") + storageNamespace)
{
}

} // namespace venkal
