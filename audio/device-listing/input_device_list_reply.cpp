#include "audio/device-listing/input_device_list_reply.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <cmath>
#include <limits>

namespace venkal {

namespace {

constexpr auto kDevicesKey = "devices";
constexpr auto kIdKey = "id";
constexpr auto kUidKey = "uid";
constexpr auto kNameKey = "name";
constexpr auto kSampleRateKey = "sampleRateHz";
constexpr auto kChannelsKey = "inputChannelCount";
constexpr auto kTransportKey = "transportType";
constexpr auto kDefaultInputKey = "isDefaultInput";
constexpr auto kDefaultOutputKey = "isDefaultOutput";
constexpr auto kAliveKey = "isAlive";
constexpr auto kHiddenKey = "isHidden";
constexpr auto kFormFactorKey = "formFactor";

// A whole number in [minimum, maximum]; JSON numbers are doubles, so a fraction or a number out
// of range is no integer.
std::optional<std::int64_t> listedInteger(const QJsonValue& value, std::int64_t minimum, std::int64_t maximum)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    if (!std::isfinite(number) || number != std::floor(number) || number < double(minimum) || number > double(maximum))
        return std::nullopt;
    return std::int64_t(number);
}

// An optional field: absent is none, present must have its type (`present` false otherwise).
template <class Value, class Read>
bool readListedOptional(const QJsonObject& object, const char* key, std::optional<Value>& into, Read read)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isUndefined())
        return true;
    std::optional<Value> found = read(value);
    if (!found)
        return false;
    into = std::move(found);
    return true;
}

std::optional<QString> listedString(const QJsonValue& value)
{
    return value.isString() ? std::optional(value.toString()) : std::nullopt;
}

std::optional<bool> listedBool(const QJsonValue& value)
{
    return value.isBool() ? std::optional(value.toBool()) : std::nullopt;
}

std::optional<AudioInputDeviceInfo> listedDevice(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    AudioInputDeviceInfo device;
    const auto id = listedInteger(object.value(QLatin1String(kIdKey)), 0, std::numeric_limits<std::uint32_t>::max());
    const auto channels = listedInteger(object.value(QLatin1String(kChannelsKey)), 0, std::numeric_limits<int>::max());
    const auto transport = listedString(object.value(QLatin1String(kTransportKey)));
    const auto defaultInput = listedBool(object.value(QLatin1String(kDefaultInputKey)));
    const auto defaultOutput = listedBool(object.value(QLatin1String(kDefaultOutputKey)));
    if (!id || !channels || !transport || !defaultInput || !defaultOutput)
        return std::nullopt;
    const auto transportType = AudioInputTransport::fromRawValue(*transport);
    if (!transportType)
        return std::nullopt;
    device.id = std::uint32_t(*id);
    device.inputChannelCount = int(*channels);
    device.transportType = *transportType;
    device.isDefaultInput = *defaultInput;
    device.isDefaultOutput = *defaultOutput;
    const auto sampleRate = [](const QJsonValue& rate) -> std::optional<int> {
        const auto hz = listedInteger(rate, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
        return hz ? std::optional(int(*hz)) : std::nullopt;
    };
    if (!readListedOptional(object, kUidKey, device.uid, listedString)
        || !readListedOptional(object, kNameKey, device.name, listedString)
        || !readListedOptional(object, kSampleRateKey, device.sampleRateHz, sampleRate)
        || !readListedOptional(object, kAliveKey, device.isAlive, listedBool)
        || !readListedOptional(object, kHiddenKey, device.isHidden, listedBool)
        || !readListedOptional(object, kFormFactorKey, device.formFactor, listedString))
        return std::nullopt;
    return device;
}

}  // namespace

QByteArray InputDeviceListReply::encoded() const
{
    QJsonArray list;
    for (const AudioInputDeviceInfo& device : devices) {
        QJsonObject object;
        object.insert(QLatin1String(kIdKey), qint64(device.id));
        if (device.uid)
            object.insert(QLatin1String(kUidKey), *device.uid);
        if (device.name)
            object.insert(QLatin1String(kNameKey), *device.name);
        if (device.sampleRateHz)
            object.insert(QLatin1String(kSampleRateKey), *device.sampleRateHz);
        object.insert(QLatin1String(kChannelsKey), device.inputChannelCount);
        object.insert(QLatin1String(kTransportKey), AudioInputTransport::rawValue(device.transportType));
        object.insert(QLatin1String(kDefaultInputKey), device.isDefaultInput);
        object.insert(QLatin1String(kDefaultOutputKey), device.isDefaultOutput);
        if (device.isAlive)
            object.insert(QLatin1String(kAliveKey), *device.isAlive);
        if (device.isHidden)
            object.insert(QLatin1String(kHiddenKey), *device.isHidden);
        if (device.formFactor)
            object.insert(QLatin1String(kFormFactorKey), *device.formFactor);
        list.append(object);
    }
    return QJsonDocument(QJsonObject {{QLatin1String(kDevicesKey), list}}).toJson(QJsonDocument::Compact);
}

std::optional<InputDeviceListReply> InputDeviceListReply::decode(const QByteArray& bytes)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonValue list = document.object().value(QLatin1String(kDevicesKey));
    if (!list.isArray())
        return std::nullopt;
    InputDeviceListReply reply;
    for (const QJsonValue& entry : list.toArray()) {
        std::optional<AudioInputDeviceInfo> device = listedDevice(entry);
        if (!device)
            return std::nullopt;
        reply.devices.push_back(std::move(*device));
    }
    return reply;
}

}  // namespace venkal
