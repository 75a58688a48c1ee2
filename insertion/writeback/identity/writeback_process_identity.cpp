#include "insertion/writeback/identity/writeback_process_identity.h"

namespace venkal {

QJsonObject WritebackProcessIdentity::toJson() const
{
    QJsonObject object {
        { QStringLiteral("pid"), pid },
        { QStringLiteral("launchGeneration"), writeback_json::encodeUInt64(launchGeneration) },
    };
    if (bundleIdentifier)
        object.insert(QStringLiteral("bundleIdentifier"), *bundleIdentifier);
    return object;
}

WritebackDecoded<WritebackProcessIdentity> WritebackProcessIdentity::fromJson(const QJsonValue& value)
{
    if (!value.isObject())
        return Unexpected { writeback_json::typeMismatch({}, "an object") };
    const QJsonObject object = value.toObject();
    WritebackProcessIdentity identity;
    auto pidValue = writeback_json::required(object, QStringLiteral("pid"));
    if (!pidValue)
        return Unexpected { pidValue.error() };
    auto pid = writeback_json::readInt32(*pidValue, QStringLiteral("pid"));
    if (!pid)
        return Unexpected { pid.error() };
    identity.pid = *pid;
    auto launchValue = writeback_json::required(object, QStringLiteral("launchGeneration"));
    if (!launchValue)
        return Unexpected { launchValue.error() };
    auto launch = writeback_json::readUInt64(*launchValue, QStringLiteral("launchGeneration"));
    if (!launch)
        return Unexpected { launch.error() };
    identity.launchGeneration = *launch;
    const QJsonValue bundle = object.value(QStringLiteral("bundleIdentifier"));
    if (!bundle.isUndefined() && !bundle.isNull()) {
        auto text = writeback_json::readString(bundle, QStringLiteral("bundleIdentifier"));
        if (!text)
            return Unexpected { text.error() };
        identity.bundleIdentifier = *text;
    }
    return identity;
}

} // namespace venkal
