#pragma once

// GLib's headers name a struct field "signals", which Qt defines as a keyword: they come first,
// with Qt's keyword put aside.
#pragma push_macro("signals")
#undef signals
#include <libedataserver/libedataserver.h>
#pragma pop_macro("signals")

#include <QDeadlineTimer>
#include <QString>

#include <mutex>

namespace venkal {

// The process's one client of Evolution Data Server's source registry, made at the first call
// that reaches the registry and kept. A registry made per operation cost 50-70 ms to load its
// sources, and one made after another in the same process now and then never received them,
// so that its wait ran out after two seconds: the calendars, task lists and mail accounts of
// every capability presentation and every write paid that. The registry keeps itself current
// through its context, which each session runs before and after its work.
class EdsSourceRegistry {
public:
    // One caller's use of the registry: holds it against every other thread and makes the
    // registry's context the calling thread's default until it ends. Clients connected meanwhile
    // report through that context, which the caller runs while it waits on them.
    class Session {
    public:
        explicit Session(EdsSourceRegistry& owner);
        ~Session();
        Session(const Session&) = delete;
        Session& operator=(const Session&) = delete;

        // The registry with its sources loaded, made now if need be; none when it cannot be
        // reached, with `unknownService` set when no registry is installed on the session bus
        // (a refusal, not a failure) and `problem` the reason otherwise; `timedOut` set when the
        // registry is there but did not answer within the store's bound.
        ESourceRegistry* registry(bool* unknownService = nullptr, QString* problem = nullptr, bool* timedOut = nullptr);
        // The registry if one was made already; none otherwise (nothing is started).
        ESourceRegistry* existing() const { return m_owner.m_registry; }
        GMainContext* context() const { return m_owner.m_context; }
        // Runs everything pending on the context.
        void pump();

    private:
        EdsSourceRegistry& m_owner;
        std::unique_lock<std::recursive_mutex> m_lock;
    };

    static EdsSourceRegistry& shared();

private:
    EdsSourceRegistry();

    std::recursive_mutex m_mutex;
    GMainContext* m_context = nullptr;
    GDBusConnection* m_bus = nullptr;
    ESourceRegistry* m_registry = nullptr;
};

// Whether a request failed because the library's own wait for the service ran out.
inline bool edsTimedOut(const GError* error)
{
    return error && error->domain == G_IO_ERROR && error->code == G_IO_ERROR_TIMED_OUT;
}

// Runs `context` (idle turns sleep briefly) until `answered` holds. Once `bound` passes,
// `expire` is called once: it returns whether to wait on for the answer (a cancelled request
// still reports) or to leave it. Whether the bound passed.
template <class Answered, class Expire>
bool edsRunUntilAnswered(GMainContext* context, Answered&& answered, const QDeadlineTimer& bound, Expire&& expire)
{
    bool expired = false;
    while (!answered()) {
        if (!expired && bound.hasExpired()) {
            expired = true;
            if (!expire())
                break;
        }
        if (!g_main_context_iteration(context, FALSE))
            g_usleep(2000);
    }
    return expired;
}

} // namespace venkal
