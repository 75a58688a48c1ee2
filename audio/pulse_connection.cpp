#include "audio/pulse_connection.h"

#include <pulse/error.h>
#include <pulse/timeval.h>

#include <chrono>

namespace venkal {

namespace {

void contextStateChanged(pa_context*, void* userdata)
{
    pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(userdata), 0);
}

struct TimerState {
    pa_threaded_mainloop* loop = nullptr;
    bool fired = false;
};

void timerFired(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* userdata)
{
    auto* state = static_cast<TimerState*>(userdata);
    state->fired = true;
    pa_threaded_mainloop_signal(state->loop, 0);
}

void operationStateChanged(pa_operation*, void* userdata)
{
    pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(userdata), 0);
}

}  // namespace

std::unique_ptr<PulseConnection> PulseConnection::open(const char* clientName, int timeoutMs)
{
    std::unique_ptr<PulseConnection> connection(new PulseConnection);
    connection->m_mainloop = pa_threaded_mainloop_new();
    if (!connection->m_mainloop)
        return nullptr;
    pa_threaded_mainloop_set_name(connection->m_mainloop, "venkal-pulse");
    connection->m_context = pa_context_new(pa_threaded_mainloop_get_api(connection->m_mainloop), clientName);
    if (!connection->m_context)
        return nullptr;
    pa_context_set_state_callback(connection->m_context, contextStateChanged, connection->m_mainloop);
    if (pa_context_connect(connection->m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
        return nullptr;
    if (pa_threaded_mainloop_start(connection->m_mainloop) < 0)
        return nullptr;
    Lock lock(*connection);
    const bool ready = connection->waitUntil(
        [&] {
            const auto state = pa_context_get_state(connection->m_context);
            return state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state);
        },
        timeoutMs);
    if (!ready || pa_context_get_state(connection->m_context) != PA_CONTEXT_READY)
        return nullptr;
    return connection;
}

PulseConnection::~PulseConnection()
{
    if (m_mainloop)
        pa_threaded_mainloop_stop(m_mainloop);
    if (m_context) {
        pa_context_set_state_callback(m_context, nullptr, nullptr);
        pa_context_disconnect(m_context);
        pa_context_unref(m_context);
    }
    if (m_mainloop)
        pa_threaded_mainloop_free(m_mainloop);
}

bool PulseConnection::isReady() const
{
    Lock lock(*this);
    return pa_context_get_state(m_context) == PA_CONTEXT_READY;
}

bool PulseConnection::waitUntil(const std::function<bool()>& done, int timeoutMs) const
{
    if (done())
        return true;
    pa_mainloop_api* api = pa_threaded_mainloop_get_api(m_mainloop);
    TimerState timer { m_mainloop, false };
    struct timeval when;
    pa_timeval_add(pa_gettimeofday(&when), pa_usec_t(timeoutMs) * PA_USEC_PER_MSEC);
    pa_time_event* event = api->time_new(api, &when, timerFired, &timer);
    bool result = false;
    for (;;) {
        if (done()) {
            result = true;
            break;
        }
        if (timer.fired || !PA_CONTEXT_IS_GOOD(pa_context_get_state(m_context)))
            break;
        pa_threaded_mainloop_wait(m_mainloop);
    }
    api->time_free(event);
    return result;
}

bool PulseConnection::run(pa_operation* operation, int timeoutMs) const
{
    if (!operation)
        return false;
    pa_operation_set_state_callback(operation, operationStateChanged, m_mainloop);
    const bool finished
        = waitUntil([&] { return pa_operation_get_state(operation) != PA_OPERATION_RUNNING; }, timeoutMs);
    const bool done = finished && pa_operation_get_state(operation) == PA_OPERATION_DONE;
    if (!finished)
        pa_operation_cancel(operation);
    pa_operation_set_state_callback(operation, nullptr, nullptr);
    pa_operation_unref(operation);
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
    if (!run(pa_context_get_server_info(m_context, callback, &reply)))
        return false;
    return reply.received;
}

}  // namespace venkal
