#include "audio/pulse_audio_device_system.h"

#include "audio/pulse_audio_input_engine.h"
#include "audio/pulse_connection.h"

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>
#include <QDBusVariant>

#include <cmath>
#include <mutex>

namespace venkal {

namespace {

QString property(const PulseClientLibrary& pa, const pa_proplist* list, const char* key)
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
    properties.bus = property(pa, source->proplist, "device.bus");
    properties.api = property(pa, source->proplist, "device.api");
    properties.formFactor = property(pa, source->proplist, "device.form_factor");
    properties.deviceClass = property(pa, source->proplist, "device.class");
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

std::mutex& liveLock()
{
    static std::mutex lock;
    return lock;
}

std::shared_ptr<AudioDeviceSystem>& liveSlot()
{
    static std::shared_ptr<AudioDeviceSystem> slot;
    return slot;
}

}  // namespace

std::shared_ptr<AudioDeviceSystem> AudioDeviceSystem::live()
{
    std::lock_guard guard(liveLock());
    if (!liveSlot())
        liveSlot() = std::make_shared<PulseAudioDeviceSystem>();
    return liveSlot();
}

void AudioDeviceSystem::setLiveForTesting(std::shared_ptr<AudioDeviceSystem> system)
{
    std::lock_guard guard(liveLock());
    liveSlot() = std::move(system);
}

namespace {

std::vector<AudioInputDeviceInfo> listInputDevices(const PulseConnection& connection)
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

std::optional<AudioInputDeviceInfo> readDefaultInputDevice(const PulseConnection& connection)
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

std::int32_t writeDefaultInputDevice(const PulseConnection& connection, const QByteArray& name)
{
    PulseConnection::Lock lock(connection);
    struct Reply {
        bool received = false;
        int success = 0;
    } reply;
    auto callback = [](pa_context*, int success, void* userdata) {
        auto* r = static_cast<Reply*>(userdata);
        r->received = true;
        r->success = success;
    };
    if (!connection.run(connection.pa().context_set_default_source(connection.context(), name.constData(), callback, &reply))
        || !reply.received)
        return PA_ERR_TIMEOUT;
    if (!reply.success) {
        const int error = connection.pa().context_errno(connection.context());
        return error != 0 ? error : PA_ERR_UNKNOWN;
    }
    return 0;
}

}  // namespace

PulseAudioDeviceSystem::PulseAudioDeviceSystem() = default;

PulseAudioDeviceSystem::~PulseAudioDeviceSystem() = default;

template <class Answer, class Work>
Answer PulseAudioDeviceSystem::onSharedConnection(Answer unreachable, Work work)
{
    std::lock_guard serial(m_lock);
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (m_connection && !m_connection->isReady())
            m_connection.reset();
        if (!m_connection)
            m_connection = PulseConnection::open("Venkal devices");
        if (!m_connection)
            return unreachable;
        Answer answer = work(*m_connection);
        // A connection the server dropped during the work (it restarted) may have answered
        // with nothing: once more on a new one.
        if (attempt == 1 || m_connection->isReady())
            return answer;
        m_connection.reset();
    }
    return unreachable;
}

std::vector<AudioInputDeviceInfo> PulseAudioDeviceSystem::allInputDevices()
{
    return onSharedConnection(std::vector<AudioInputDeviceInfo> {}, &listInputDevices);
}

std::optional<AudioInputDeviceInfo> PulseAudioDeviceSystem::currentDefaultInputDevice()
{
    return onSharedConnection(std::optional<AudioInputDeviceInfo> {}, &readDefaultInputDevice);
}

std::int32_t PulseAudioDeviceSystem::setDefaultInputDevice(const AudioInputDeviceInfo& device)
{
    if (!device.uid)
        return PA_ERR_NOENTITY;
    const QByteArray name = device.uid->toUtf8();
    return onSharedConnection(std::int32_t(PA_ERR_CONNECTIONREFUSED),
        [&name](const PulseConnection& connection) { return writeDefaultInputDevice(connection, name); });
}

bool PulseAudioDeviceSystem::isClamshellClosed()
{
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected())
        return false;
    QDBusInterface properties(QStringLiteral("org.freedesktop.UPower"), QStringLiteral("/org/freedesktop/UPower"),
        QStringLiteral("org.freedesktop.DBus.Properties"), bus);
    if (!properties.isValid())
        return false;
    properties.setTimeout(1000);
    QDBusReply<QDBusVariant> reply = properties.call(
        QStringLiteral("Get"), QStringLiteral("org.freedesktop.UPower"), QStringLiteral("LidIsClosed"));
    if (!reply.isValid())
        return false;
    const QVariant value = reply.value().variant();
    return value.typeId() == QMetaType::Bool && value.toBool();
}

std::unique_ptr<AudioInputEngine> PulseAudioDeviceSystem::makeInputEngine()
{
    return std::make_unique<PulseAudioInputEngine>();
}

}  // namespace venkal
