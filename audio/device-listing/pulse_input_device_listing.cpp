#include "audio/device-listing/pulse_input_device_listing.h"

#include "audio/capture/pulse_connection.h"

#include <cmath>

namespace venkal {

namespace {

QString sourceProperty(const PulseClientLibrary& pa, const pa_proplist* list, const char* key)
{
    const char* value = pa.proplist_gets(list, key);
    return value ? QString::fromUtf8(value) : QString();
}

struct SourceRecord {
    AudioInputDeviceInfo info;
    std::uint32_t card = PA_INVALID_INDEX;
};

SourceRecord recordOf(const PulseClientLibrary& pa, const pa_source_info* source)
{
    SourceRecord record;
    AudioInputDeviceInfo& info = record.info;
    info.id = source->index;
    if (source->name)
        info.uid = QString::fromUtf8(source->name);
    if (source->description)
        info.name = QString::fromUtf8(source->description);
    info.sampleRateHz = int(std::lround(double(source->sample_spec.rate)));
    // A monitor records what an output plays, not a microphone: it counts as no input.
    info.inputChannelCount = source->monitor_of_sink == PA_INVALID_INDEX ? int(source->sample_spec.channels) : 0;
    AudioInputTransport::SourceProperties properties;
    properties.bus = sourceProperty(pa, source->proplist, "device.bus");
    properties.api = sourceProperty(pa, source->proplist, "device.api");
    properties.formFactor = sourceProperty(pa, source->proplist, "device.form_factor");
    properties.deviceClass = sourceProperty(pa, source->proplist, "device.class");
    properties.driver = QString::fromUtf8(source->driver ? source->driver : "");
    info.transportType = AudioInputTransport::fromSourceProperties(properties);
    if (!properties.formFactor.isEmpty())
        info.formFactor = properties.formFactor;
    info.isAlive = source->state != PA_SOURCE_INVALID_STATE && source->state != PA_SOURCE_UNLINKED;
    record.card = source->card;
    return record;
}

std::vector<SourceRecord> listSources(const PulseConnection& connection)
{
    struct Listing {
        const PulseClientLibrary& pa;
        std::vector<SourceRecord> records;
    } listing { connection.pa(), {} };
    auto callback = [](pa_context*, const pa_source_info* source, int eol, void* userdata) {
        if (eol || !source)
            return;
        auto* into = static_cast<Listing*>(userdata);
        into->records.push_back(recordOf(into->pa, source));
    };
    if (!connection.run(connection.pa().context_get_source_info_list(connection.context(), callback, &listing)))
        return {};
    return std::move(listing.records);
}

std::uint32_t cardOfSink(const PulseConnection& connection, const QString& sinkName)
{
    if (sinkName.isEmpty())
        return PA_INVALID_INDEX;
    std::uint32_t card = PA_INVALID_INDEX;
    auto callback = [](pa_context*, const pa_sink_info* sink, int eol, void* userdata) {
        if (!eol && sink)
            *static_cast<std::uint32_t*>(userdata) = sink->card;
    };
    const QByteArray name = sinkName.toUtf8();
    connection.run(connection.pa().context_get_sink_info_by_name(connection.context(), name.constData(), callback, &card));
    return card;
}

// A device that is both the default input and the default output is one card doing both.
bool sharesCard(std::uint32_t sourceCard, std::uint32_t sinkCard)
{
    return sourceCard != PA_INVALID_INDEX && sourceCard == sinkCard;
}

}  // namespace

std::vector<AudioInputDeviceInfo> listPulseInputDevices(const PulseConnection& connection)
{
    PulseConnection::Lock lock(connection);
    PulseConnection::ServerDefaults defaults;
    if (!connection.readServerDefaults(defaults))
        defaults = {};
    const std::uint32_t defaultSinkCard = cardOfSink(connection, defaults.defaultSinkName);
    std::vector<AudioInputDeviceInfo> devices;
    for (auto& record : listSources(connection)) {
        if (record.info.inputChannelCount == 0)
            continue;
        record.info.isDefaultInput = !defaults.defaultSourceName.isEmpty() && record.info.uid == defaults.defaultSourceName;
        record.info.isDefaultOutput = sharesCard(record.card, defaultSinkCard);
        devices.push_back(std::move(record.info));
    }
    return devices;
}

std::optional<AudioInputDeviceInfo> readPulseDefaultInputDevice(const PulseConnection& connection)
{
    PulseConnection::Lock lock(connection);
    PulseConnection::ServerDefaults defaults;
    if (!connection.readServerDefaults(defaults) || defaults.defaultSourceName.isEmpty())
        return std::nullopt;
    struct Lookup {
        const PulseClientLibrary& pa;
        std::optional<SourceRecord> found;
    } lookup { connection.pa(), std::nullopt };
    auto callback = [](pa_context*, const pa_source_info* source, int eol, void* userdata) {
        auto* into = static_cast<Lookup*>(userdata);
        if (!eol && source)
            into->found = recordOf(into->pa, source);
    };
    const QByteArray name = defaults.defaultSourceName.toUtf8();
    if (!connection.run(connection.pa().context_get_source_info_by_name(connection.context(), name.constData(), callback, &lookup))
        || !lookup.found)
        return std::nullopt;
    std::optional<SourceRecord>& found = lookup.found;
    found->info.isDefaultInput = true;
    found->info.isDefaultOutput = sharesCard(found->card, cardOfSink(connection, defaults.defaultSinkName));
    return found->info;
}

}  // namespace venkal
