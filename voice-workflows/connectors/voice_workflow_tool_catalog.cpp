#include "voice-workflows/connectors/voice_workflow_tool_catalog.h"

#include "voice-workflows/plan/voice_workflow_destination.h"

#include <algorithm>

namespace venkal {

namespace {

using plan_coding::insertPresent;

JsonResult<QString> requiredString(const QJsonObject& object, const char* key, const QString& path)
{
    return json::readRequiredNonNull(object, QString::fromLatin1(key), path, json::readString);
}

JsonResult<std::optional<QString>> optionalString(const QJsonObject& object, const char* key, const QString& path)
{
    return json::readOptional(object, QString::fromLatin1(key), path, json::readString);
}

template <class T> size_t hashCatalogOptional(const std::optional<T>& value, size_t seed)
{
    return value ? qHashMulti(seed, true, *value) : qHashMulti(seed, false);
}

} // namespace

JsonResult<VoiceWorkflowToolTargetDescriptor> VoiceWorkflowToolTargetDescriptor::decode(const QJsonValue& value, const QString& path)
{
    VENKAL_JSON_TRY(object, json::readObject(value, path));
    VENKAL_JSON_TRY(token, requiredString(object, "target_token", path));
    VENKAL_JSON_TRY(label, requiredString(object, "display_label", path));
    VENKAL_JSON_TRY(detail, optionalString(object, "detail_label", path));
    VENKAL_JSON_TRY(isDefault, json::readRequiredNonNull(object, QStringLiteral("is_official_default"), path, json::readBool));
    return VoiceWorkflowToolTargetDescriptor { token, label, detail, isDefault };
}

OrderedJsonObject VoiceWorkflowToolTargetDescriptor::encode() const
{
    OrderedJsonObject object;
    object.insert(QStringLiteral("target_token"), targetToken);
    object.insert(QStringLiteral("display_label"), displayLabel);
    insertPresent(object, QStringLiteral("detail_label"), detailLabel);
    object.insert(QStringLiteral("is_official_default"), isOfficialDefault);
    return object;
}

JsonResult<VoiceWorkflowToolDescriptor> VoiceWorkflowToolDescriptor::decode(const QJsonValue& value, const QString& path)
{
    VENKAL_JSON_TRY(object, json::readObject(value, path));
    VoiceWorkflowToolDescriptor descriptor;
    VENKAL_JSON_TRY(serverID, requiredString(object, "server_id", path));
    VENKAL_JSON_TRY(serverName, requiredString(object, "server_name", path));
    VENKAL_JSON_TRY(providerID, optionalString(object, "provider_id", path));
    VENKAL_JSON_TRY(toolName, requiredString(object, "tool_name", path));
    VENKAL_JSON_TRY(toolDescription, requiredString(object, "tool_description", path));
    VENKAL_JSON_TRY(schema, optionalString(object, "input_schema", path));
    VENKAL_JSON_TRY(safety, json::readRequiredNonNull(object, QStringLiteral("safety_policy"), path,
                                json::readRawValue<VoiceWorkflowActionSafetyPolicy>));
    VENKAL_JSON_TRY(transport,
        json::readRequiredNonNull(object, QStringLiteral("transport"), path, json::readRawValue<VoiceWorkflowTransport>));
    VENKAL_JSON_TRY(rank, json::readOptional(object, QStringLiteral("device_preference_rank"), path, json::readInt64));
    VENKAL_JSON_TRY(preferred, optionalString(object, "device_preferred_target", path));
    VENKAL_JSON_TRY(targets, json::readOptional(object, QStringLiteral("target_catalog"), path, [](const QJsonValue& v, const QString& p) {
        return plan_coding::readList<VoiceWorkflowToolTargetDescriptor>(
            v, p, [](const QJsonValue& e, const QString& ep) { return VoiceWorkflowToolTargetDescriptor::decode(e, ep); });
    }));
    VENKAL_JSON_TRY(defaultTarget, optionalString(object, "device_default_target", path));
    descriptor.serverID = serverID;
    descriptor.serverName = serverName;
    descriptor.providerID = providerID;
    descriptor.toolName = toolName;
    descriptor.toolDescription = toolDescription;
    descriptor.inputSchemaJSON = schema;
    descriptor.safetyPolicy = safety;
    descriptor.transport = transport;
    descriptor.devicePreferenceRank = rank;
    descriptor.devicePreferredTarget = preferred;
    descriptor.targetCatalog = targets;
    descriptor.deviceDefaultTarget = defaultTarget;
    return descriptor;
}

OrderedJsonObject VoiceWorkflowToolDescriptor::encode() const
{
    OrderedJsonObject object;
    object.insert(QStringLiteral("server_id"), serverID);
    object.insert(QStringLiteral("server_name"), serverName);
    insertPresent(object, QStringLiteral("provider_id"), providerID);
    object.insert(QStringLiteral("tool_name"), toolName);
    object.insert(QStringLiteral("tool_description"), toolDescription);
    insertPresent(object, QStringLiteral("input_schema"), inputSchemaJSON);
    object.insert(QStringLiteral("safety_policy"), rawValue(safetyPolicy));
    object.insert(QStringLiteral("transport"), rawValue(transport));
    insertPresent(object, QStringLiteral("device_preference_rank"), devicePreferenceRank);
    insertPresent(object, QStringLiteral("device_preferred_target"), devicePreferredTarget);
    if (targetCatalog) {
        OrderedJsonArray targets;
        for (const VoiceWorkflowToolTargetDescriptor& target : *targetCatalog)
            targets.append(target.encode());
        object.insert(QStringLiteral("target_catalog"), std::move(targets));
    }
    insertPresent(object, QStringLiteral("device_default_target"), deviceDefaultTarget);
    return object;
}

bool VoiceWorkflowQuickCommandRequestContext::catalogsMatch(
    const QList<VoiceWorkflowToolDescriptor>& first, const QList<VoiceWorkflowToolDescriptor>& second)
{
    if (first.size() != second.size())
        return false;
    const auto normalizedSorted = [](QList<VoiceWorkflowToolDescriptor> catalog) {
        const auto key = [](const VoiceWorkflowToolDescriptor& d) {
            return d.serverID + QChar(0x1F) + d.providerID.value_or(QString()) + QChar(0x1F) + d.toolName;
        };
        std::stable_sort(catalog.begin(), catalog.end(),
            [&key](const VoiceWorkflowToolDescriptor& a, const VoiceWorkflowToolDescriptor& b) { return key(a) < key(b); });
        for (VoiceWorkflowToolDescriptor& descriptor : catalog) {
            descriptor.devicePreferenceRank.reset();
            descriptor.devicePreferredTarget.reset();
            descriptor.deviceDefaultTarget.reset();
            if (descriptor.targetCatalog) {
                for (VoiceWorkflowToolTargetDescriptor& target : *descriptor.targetCatalog)
                    target.isOfficialDefault = false;
            }
        }
        return catalog;
    };
    return normalizedSorted(first) == normalizedSorted(second);
}

bool VoiceWorkflowQuickCommandRequestContext::containsExactFrozenRoute(const VoiceWorkflowDestinationBinding& binding) const
{
    if (!binding.hasLockedExactRoute() || !binding.serverID || !binding.toolName)
        return false;
    const bool anyProvider = !binding.providerID || binding.providerID->isEmpty();
    return std::any_of(toolCatalog.cbegin(), toolCatalog.cend(), [&](const VoiceWorkflowToolDescriptor& descriptor) {
        return descriptor.serverID == *binding.serverID && descriptor.toolName == *binding.toolName
            && (anyProvider || descriptor.providerID == binding.providerID);
    });
}

size_t qHash(const VoiceWorkflowToolTargetDescriptor& target, size_t seed)
{
    return hashCatalogOptional(target.detailLabel, qHashMulti(seed, target.targetToken, target.displayLabel, target.isOfficialDefault));
}

size_t qHash(const VoiceWorkflowLocalTargetBinding& binding, size_t seed)
{
    return qHashMulti(seed, binding.targetToken, binding.targetContainerID);
}

size_t qHash(const VoiceWorkflowToolDescriptor& descriptor, size_t seed)
{
    size_t hash = qHashMulti(seed, descriptor.serverID, descriptor.serverName, descriptor.toolName, descriptor.toolDescription,
        static_cast<int>(descriptor.safetyPolicy), static_cast<int>(descriptor.transport));
    hash = hashCatalogOptional(descriptor.providerID, hash);
    hash = hashCatalogOptional(descriptor.inputSchemaJSON, hash);
    hash = hashCatalogOptional(descriptor.devicePreferenceRank, hash);
    hash = hashCatalogOptional(descriptor.devicePreferredTarget, hash);
    hash = hashCatalogOptional(descriptor.deviceDefaultTarget, hash);
    hash = hashCatalogOptional(descriptor.localDestinationRevision, hash);
    if (descriptor.targetCatalog) {
        for (const VoiceWorkflowToolTargetDescriptor& target : *descriptor.targetCatalog)
            hash = qHash(target, hash);
    } else {
        hash = qHashMulti(hash, false);
    }
    for (const VoiceWorkflowLocalTargetBinding& binding : descriptor.localTargetBindings)
        hash = qHash(binding, hash);
    return hash;
}

size_t qHash(const VoiceWorkflowAppContext& context, size_t seed)
{
    return hashCatalogOptional(context.windowTitle, hashCatalogOptional(context.appBundleIdentifier, hashCatalogOptional(context.appName, seed)));
}

size_t qHash(const VoiceWorkflowQuickCommandRequestContext& context, size_t seed)
{
    size_t hash = qHashMulti(seed, static_cast<int>(context.interfaceLanguage), context.currentDateTime,
        context.currentTimeZone, context.currentLocale);
    for (const VoiceWorkflowToolDescriptor& descriptor : context.toolCatalog)
        hash = qHash(descriptor, hash);
    return context.appContext ? qHash(*context.appContext, hash) : qHashMulti(hash, false);
}

} // namespace venkal
