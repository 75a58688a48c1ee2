#include "audio/devices/pulse_audio_device_system.h"

#include "audio/device-listing/pulse_input_device_listing.h"
#include "audio/capture/pulse_audio_input_engine.h"
#include "audio/capture/pulse_connection.h"

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>
#include <QDBusVariant>

#include <mutex>

namespace venkal {

namespace {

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
            m_connection = PulseConnection::open("Venkal devices", "pulse-devices");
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
    return onSharedConnection(std::vector<AudioInputDeviceInfo> {}, &listPulseInputDevices);
}

std::optional<AudioInputDeviceInfo> PulseAudioDeviceSystem::currentDefaultInputDevice()
{
    return onSharedConnection(std::optional<AudioInputDeviceInfo> {}, &readPulseDefaultInputDevice);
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
