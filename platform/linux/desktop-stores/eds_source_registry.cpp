#include "platform/linux/desktop-stores/eds_source_registry.h"

#include "platform/linux/desktop_stores.h"

#include <QDeadlineTimer>
#include <QThread>

namespace venkal {

namespace {

QString describedError(GError* error, const char* fallback)
{
    const QString text = error && error->message ? QString::fromUtf8(error->message) : QString::fromUtf8(fallback);
    g_clear_error(&error);
    return text;
}

bool isUnknownService(const GError* error)
{
    if (!error)
        return false;
    if (error->domain == G_DBUS_ERROR
        && (error->code == G_DBUS_ERROR_SERVICE_UNKNOWN || error->code == G_DBUS_ERROR_NAME_HAS_NO_OWNER))
        return true;
    const QString text = QString::fromUtf8(error->message);
    return text.contains(QLatin1String("ServiceUnknown")) || text.contains(QLatin1String("NameHasNoOwner"));
}

// Whether the registry's sources have arrived: the built-in local account, task list and
// calendar are there and the number of sources has stopped moving.
bool sourcesLoaded(ESourceRegistry* registry, GMainContext* context)
{
    const QDeadlineTimer loaded(2000);
    guint lastCount = 0;
    int steadyTurns = 0;
    while (!loaded.hasExpired()) {
        while (g_main_context_iteration(context, FALSE)) { }
        GList* all = e_source_registry_list_sources(registry, nullptr);
        const guint count = g_list_length(all);
        g_list_free_full(all, g_object_unref);
        bool builtins = true;
        for (const char* uid : { "local-stub", "system-task-list", "system-calendar" }) {
            ESource* source = e_source_registry_ref_source(registry, uid);
            builtins = builtins && source;
            if (source)
                g_object_unref(source);
        }
        steadyTurns = builtins && count == lastCount ? steadyTurns + 1 : 0;
        lastCount = count;
        if (steadyTurns >= 5)
            return true;
        QThread::msleep(10);
    }
    return false;
}

// A registry that is there but frozen would hold the caller for GLib's 25 s per request, more
// than once, before a generic timeout: bounded like the calendar service's own requests.
constexpr qint64 kRegistryAnswerMilliseconds = 8000;

// Shared by the caller and the answer: a caller past the bound leaves it to the answer, which
// may come long after. Not cancelled: cancelling does not cut the registry's own wait for its
// bus objects, and a cancelled registry left the next one made in the process cancelled too.
struct RegistryWait {
    GAsyncResult* result = nullptr;
    bool abandoned = false;
};

void registryAnswered(GObject*, GAsyncResult* result, gpointer data)
{
    auto* wait = static_cast<RegistryWait*>(data);
    if (!wait->abandoned) {
        wait->result = G_ASYNC_RESULT(g_object_ref(result));
        return;
    }
    if (ESourceRegistry* late = e_source_registry_new_finish(result, nullptr))
        g_object_unref(late);
    delete wait;
}

// The registry made asynchronously on `context`; none once the bound passes, with `expired` set.
ESourceRegistry* boundedNewRegistry(GMainContext* context, bool& expired, GError** error)
{
    auto* wait = new RegistryWait;
    e_source_registry_new(nullptr, &registryAnswered, wait);
    expired = edsRunUntilAnswered(
        context, [&] { return wait->result != nullptr; }, QDeadlineTimer(kRegistryAnswerMilliseconds), [] { return false; });
    if (!wait->result) {
        wait->abandoned = true;
        return nullptr;
    }
    ESourceRegistry* made = e_source_registry_new_finish(wait->result, error);
    g_object_unref(wait->result);
    delete wait;
    return made;
}

} // namespace

EdsSourceRegistry::EdsSourceRegistry()
    : m_context(g_main_context_new())
{
}

EdsSourceRegistry& EdsSourceRegistry::shared()
{
    // Never destroyed: stores may still be in use on worker threads while the process ends.
    static EdsSourceRegistry* registry = new EdsSourceRegistry();
    return *registry;
}

EdsSourceRegistry::Session::Session(EdsSourceRegistry& owner)
    : m_owner(owner)
    , m_lock(owner.m_mutex)
{
    g_main_context_push_thread_default(m_owner.m_context);
    pump();
}

EdsSourceRegistry::Session::~Session()
{
    pump();
    g_main_context_pop_thread_default(m_owner.m_context);
}

void EdsSourceRegistry::Session::pump()
{
    while (g_main_context_iteration(m_owner.m_context, FALSE)) { }
}

ESourceRegistry* EdsSourceRegistry::Session::registry(bool* unknownService, QString* problem, bool* timedOut)
{
    if (unknownService)
        *unknownService = false;
    if (timedOut)
        *timedOut = false;
    if (m_owner.m_registry)
        return m_owner.m_registry;
    const auto refuse = [&](GError* error, const char* fallback) -> ESourceRegistry* {
        if (isUnknownService(error)) {
            g_clear_error(&error);
            if (unknownService)
                *unknownService = true;
            return nullptr;
        }
        const QString text = describedError(error, fallback);
        if (problem)
            *problem = text;
        return nullptr;
    };
    GError* error = nullptr;
    // The registry's client object comes up even when nobody owns its name: a running registry
    // is taken as it is, else the bus is asked to start it, and "unknown" is the refusal.
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!bus)
        return refuse(error, "The session bus could not be reached.");
    // The registry keeps GLib's connection to the session bus for as long as the process runs;
    // by default GLib ends a process whose session bus connection closes (SIGTERM to itself).
    // A bus that goes away takes the desktop's stores with it, not Venkal. The connection is
    // held from here on, so that the registry made below gets this one and not a new one.
    g_dbus_connection_set_exit_on_close(bus, FALSE);
    if (!m_owner.m_bus)
        m_owner.m_bus = G_DBUS_CONNECTION(g_object_ref(bus));
    const auto callBus = [&](const char* method, GVariant* arguments, const char* replyType, int timeout) {
        return g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
            method, arguments, G_VARIANT_TYPE(replyType), G_DBUS_CALL_FLAGS_NONE, timeout, nullptr, &error);
    };
    bool running = false;
    if (GVariant* owned = callBus("NameHasOwner", g_variant_new("(s)", desktopCalendarRegistryService), "(b)", 5000)) {
        g_variant_get(owned, "(b)", &running);
        g_variant_unref(owned);
    }
    g_clear_error(&error);
    if (!running) {
        GVariant* started
            = callBus("StartServiceByName", g_variant_new("(su)", desktopCalendarRegistryService, 0u), "(u)", 8000);
        if (!started) {
            g_object_unref(bus);
            return refuse(error, "The calendar registry could not be started.");
        }
        g_variant_unref(started);
    }
    g_object_unref(bus);
    // A registry made while an earlier one of this process was being released now and then
    // never gets its sources: it is dropped and made again, at most three times.
    for (int attempt = 0; attempt < 3; ++attempt) {
        bool expired = false;
        ESourceRegistry* made = boundedNewRegistry(m_owner.m_context, expired, &error);
        if (!made) {
            // A registry that is there but silent may also be reported by the library's own wait
            // (an earlier request of this process to it still unanswered): the same silence.
            const bool late = expired || edsTimedOut(error);
            if (late && timedOut)
                *timedOut = true;
            return refuse(error, late ? "The calendar registry did not answer in time." : "The calendar registry could not be reached.");
        }
        if (sourcesLoaded(made, m_owner.m_context) || attempt == 2) {
            m_owner.m_registry = made;
            return made;
        }
        g_object_unref(made);
        pump();
    }
    return nullptr;
}

} // namespace venkal
