// GLib's headers name a struct field "signals", which Qt defines as a keyword: they come first,
// with Qt's keyword put aside.
#pragma push_macro("signals")
#undef signals
#include <gmime/gmime.h>
#include <libedataserver/libedataserver.h>
#pragma pop_macro("signals")

#include "platform/linux/desktop_stores.h"
#include "platform/linux/desktop-stores/desktop_store_functions.h"

#include <QDeadlineTimer>
#include <QThread>

#include <memory>
#include <mutex>

namespace venkal {

namespace {

constexpr const char* kSourcesBusName = desktopCalendarRegistryService;

QString described(GError* error, const char* fallback)
{
    const QString text = error && error->message ? QString::fromUtf8(error->message) : QString::fromUtf8(fallback);
    g_clear_error(&error);
    return text;
}

// The registry only answers once somebody owns its name: a running registry is taken as it is,
// else the bus is asked to start it.
bool registryReachable(QString& why)
{
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!bus) {
        why = described(error, "The session bus could not be reached.");
        return false;
    }
    bool running = false;
    if (GVariant* owned = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
            "org.freedesktop.DBus", "NameHasOwner", g_variant_new("(s)", kSourcesBusName), G_VARIANT_TYPE("(b)"),
            G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error)) {
        g_variant_get(owned, "(b)", &running);
        g_variant_unref(owned);
    }
    g_clear_error(&error);
    if (!running) {
        GVariant* started = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
            "org.freedesktop.DBus", "StartServiceByName", g_variant_new("(su)", kSourcesBusName, 0u), G_VARIANT_TYPE("(u)"),
            G_DBUS_CALL_FLAGS_NONE, 8000, nullptr, &error);
        if (!started) {
            g_object_unref(bus);
            why = described(error, "The account registry could not be started.");
            return false;
        }
        g_variant_unref(started);
    }
    g_object_unref(bus);
    return true;
}

QStringList aliasesOf(const char* aliases)
{
    if (!aliases || !*aliases)
        return {};
    initializeMime();
    InternetAddressList* list = internet_address_list_parse(nullptr, aliases);
    if (!list)
        return {};
    QStringList addresses = mailboxAddresses(list);
    g_object_unref(list);
    return addresses;
}

} // namespace

Result<QList<DesktopMailAccount>, QString> registryMailAccounts()
{
    QString why;
    if (!registryReachable(why))
        return Unexpected { why };
    // The registry delivers its sources through this thread's own context, run here.
    GMainContext* context = g_main_context_new();
    g_main_context_push_thread_default(context);
    GError* error = nullptr;
    ESourceRegistry* registry = e_source_registry_new_sync(nullptr, &error);
    Result<QList<DesktopMailAccount>, QString> answer = QList<DesktopMailAccount>();
    if (!registry) {
        answer = Unexpected { described(error, "The account registry could not be read.") };
    } else {
        // Loaded once the built-in local account is there and the count stops moving.
        const QDeadlineTimer loaded(3000);
        guint lastCount = 0;
        int steadyTurns = 0;
        while (steadyTurns < 5 && !loaded.hasExpired()) {
            while (g_main_context_iteration(context, FALSE)) { }
            GList* all = e_source_registry_list_sources(registry, nullptr);
            const guint count = g_list_length(all);
            g_list_free_full(all, g_object_unref);
            ESource* local = e_source_registry_ref_source(registry, "local");
            steadyTurns = local && count == lastCount ? steadyTurns + 1 : 0;
            if (local)
                g_object_unref(local);
            lastCount = count;
            if (steadyTurns < 5)
                QThread::msleep(10);
        }
        QList<DesktopMailAccount> accounts;
        GList* sources = e_source_registry_list_enabled(registry, E_SOURCE_EXTENSION_MAIL_ACCOUNT);
        for (GList* item = sources; item; item = item->next) {
            ESource* source = E_SOURCE(item->data);
            const char* uid = e_source_get_uid(source);
            if (g_strcmp0(uid, "local") == 0 || g_strcmp0(uid, "vfolder") == 0)
                continue;
            DesktopMailAccount account { QString::fromUtf8(uid), QString::fromUtf8(e_source_get_display_name(source)), {} };
            auto* extension = static_cast<ESourceMailAccount*>(e_source_get_extension(source, E_SOURCE_EXTENSION_MAIL_ACCOUNT));
            if (const char* identityUID = e_source_mail_account_get_identity_uid(extension)) {
                if (ESource* identity = e_source_registry_ref_source(registry, identityUID)) {
                    if (e_source_has_extension(identity, E_SOURCE_EXTENSION_MAIL_IDENTITY)) {
                        auto* mail = static_cast<ESourceMailIdentity*>(e_source_get_extension(identity, E_SOURCE_EXTENSION_MAIL_IDENTITY));
                        const char* address = e_source_mail_identity_get_address(mail);
                        if (address && *address)
                            account.addresses.append(QString::fromUtf8(address));
                        account.addresses.append(aliasesOf(e_source_mail_identity_get_aliases(mail)));
                    }
                    g_object_unref(identity);
                }
            }
            accounts.append(std::move(account));
        }
        g_list_free_full(sources, g_object_unref);
        answer = std::move(accounts);
        g_object_unref(registry);
    }
    while (g_main_context_iteration(context, FALSE)) { }
    g_main_context_pop_thread_default(context);
    g_main_context_unref(context);
    return answer;
}

} // namespace venkal
