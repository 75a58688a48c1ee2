#include "audio/capture/pulse_connection.h"

#include "platform/linux/loadable_module.h"
#include "platform/system/tasks/thread_name.h"

#include <QLoggingCategory>

namespace venkal {

namespace {

Q_LOGGING_CATEGORY(lcPulseConnection, "venkal.audio.pulse")

void contextStateChanged(pa_context*, void* userdata)
{
    static_cast<const PulseConnection*>(userdata)->signal();
}

struct TimerState {
    const PulseConnection* connection = nullptr;
    bool fired = false;
};

void timerFired(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* userdata)
{
    auto* state = static_cast<TimerState*>(userdata);
    state->fired = true;
    state->connection->signal();
}

void operationStateChanged(pa_operation*, void* userdata)
{
    static_cast<const PulseConnection*>(userdata)->signal();
}

}  // namespace

bool PulseConnection::clientLibraryIsLoaded()
{
    return systemLibraryIsLoaded(PulseClientLibrary::soname);
}

std::unique_ptr<PulseConnection> PulseConnection::open(
    const char* clientName, QByteArrayView threadLabel, int timeoutMs, QString* libraryError)
{
    const LateLoadedLibrary<PulseClientLibrary>& library = systemLibrary<PulseClientLibrary>();
    if (!library.functions) {
        // Said once: every later connection finds the same library missing.
        [[maybe_unused]] static const bool logged = [&] {
            qCWarning(lcPulseConnection) << library.error;
            return true;
        }();
        if (libraryError)
            *libraryError = library.error;
        return nullptr;
    }
    const PulseClientLibrary& pa = *library.functions;
    std::unique_ptr<PulseConnection> connection(new PulseConnection(pa));
    connection->m_mainloop = pa.threaded_mainloop_new();
    if (!connection->m_mainloop)
        return nullptr;
    pa.threaded_mainloop_set_name(connection->m_mainloop, threadNameToGive(threadLabel).constData());
    connection->m_context = pa.context_new(pa.threaded_mainloop_get_api(connection->m_mainloop), clientName);
    if (!connection->m_context)
        return nullptr;
    pa.context_set_state_callback(connection->m_context, contextStateChanged, connection.get());
    if (pa.context_connect(connection->m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
        return nullptr;
    if (pa.threaded_mainloop_start(connection->m_mainloop) < 0)
        return nullptr;
    Lock lock(*connection);
    const bool ready = connection->waitUntil(
        [&] {
            const auto state = pa.context_get_state(connection->m_context);
            return state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state);
        },
        timeoutMs);
    if (!ready || pa.context_get_state(connection->m_context) != PA_CONTEXT_READY)
        return nullptr;
    return connection;
}

PulseConnection::~PulseConnection()
{
    if (m_mainloop)
        m_pa->threaded_mainloop_stop(m_mainloop);
    if (m_context) {
        m_pa->context_set_state_callback(m_context, nullptr, nullptr);
        m_pa->context_disconnect(m_context);
        m_pa->context_unref(m_context);
    }
    if (m_mainloop)
        m_pa->threaded_mainloop_free(m_mainloop);
}

bool PulseConnection::isReady() const
{
    Lock lock(*this);
    return m_pa->context_get_state(m_context) == PA_CONTEXT_READY;
}

bool PulseConnection::waitUntil(const std::function<bool()>& done, int timeoutMs) const
{
    if (done())
        return true;
    pa_mainloop_api* api = m_pa->threaded_mainloop_get_api(m_mainloop);
    TimerState timer { this, false };
    struct timeval when;
    m_pa->timeval_add(m_pa->gettimeofday(&when), pa_usec_t(timeoutMs) * PA_USEC_PER_MSEC);
    pa_time_event* event = api->time_new(api, &when, timerFired, &timer);
    bool result = false;
    for (;;) {
        if (done()) {
            result = true;
            break;
        }
        if (timer.fired || !PA_CONTEXT_IS_GOOD(m_pa->context_get_state(m_context)))
            break;
        m_pa->threaded_mainloop_wait(m_mainloop);
    }
    api->time_free(event);
    return result;
}

bool PulseConnection::run(pa_operation* operation, int timeoutMs) const
{
    if (!operation)
        return false;
    m_pa->operation_set_state_callback(operation, operationStateChanged, const_cast<PulseConnection*>(this));
    const bool finished
        = waitUntil([&] { return m_pa->operation_get_state(operation) != PA_OPERATION_RUNNING; }, timeoutMs);
    const bool done = finished && m_pa->operation_get_state(operation) == PA_OPERATION_DONE;
    if (!finished)
        m_pa->operation_cancel(operation);
    m_pa->operation_set_state_callback(operation, nullptr, nullptr);
    m_pa->operation_unref(operation);
    return done;
}

bool PulseConnection::readServerDefaults(ServerDefaults& out) const
{
    struct Reply {
        ServerDefaults* out;
        bool received = false;
    } reply { &out };
    auto callback = [](pa_context*, const pa_server_info* info, void* userdata) {
        auto* r = static_cast<Reply*>(userdata);
        if (info) {
            r->out->defaultSourceName = QString::fromUtf8(info->default_source_name ? info->default_source_name : "");
            r->out->defaultSinkName = QString::fromUtf8(info->default_sink_name ? info->default_sink_name : "");
            r->received = true;
        }
    };
    if (!run(m_pa->context_get_server_info(m_context, callback, &reply)))
        return false;
    return reply.received;
}

}  // namespace venkal
