// GLib's headers name a struct field "signals", which Qt defines as a keyword: they come first,
// with the keyword put aside.
#pragma push_macro("signals")
#undef signals
#include <libecal/libecal.h>
#pragma pop_macro("signals")

#include "tests/support/services/eds_task_list_reader.h"

#include <QDate>
#include <QTime>
#include <QTimeZone>

#include <utility>

namespace venkal::testing {

namespace {

QString takeError(GError*& error, const char* what)
{
    const QString text = QString::fromLatin1(what) + QStringLiteral(": ") + (error ? QString::fromUtf8(error->message) : QStringLiteral("no answer"));
    g_clear_error(&error);
    return text;
}

// A time property (DUE, DTSTART) as stored: its text and zone, and the instant they name.
struct StoredTime {
    QString text;
    QString zone;
    QDateTime instant;
    bool isDate = false;
};

std::optional<StoredTime> readTime(
    ECalClient* client, ICalComponent* component, ICalPropertyKind kind, ICalTime* (*timeOf)(ICalProperty*))
{
    ICalProperty* property = i_cal_component_get_first_property(component, kind);
    if (!property)
        return std::nullopt;
    StoredTime stored;
    gchar* text = i_cal_property_get_value_as_string(property);
    stored.text = QString::fromUtf8(text ? text : "");
    g_free(text);
    gchar* tzid = i_cal_property_get_parameter_as_string(property, "TZID");
    stored.zone = QString::fromUtf8(tzid ? tzid : "");
    ICalTime* time = timeOf(property);
    g_object_unref(property);
    if (!time) {
        g_free(tzid);
        return stored;
    }
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    i_cal_time_get_date(time, &year, &month, &day);
    stored.isDate = i_cal_time_is_date(time);
    if (stored.isDate) {
        stored.instant = QDateTime(QDate(year, month, day), QTime(0, 0));
    } else if (i_cal_time_is_utc(time)) {
        i_cal_time_get_time(time, &hour, &minute, &second);
        stored.instant = QDateTime(QDate(year, month, day), QTime(hour, minute, second), QTimeZone::utc());
    } else {
        i_cal_time_get_time(time, &hour, &minute, &second);
        ICalTimezone* zone = nullptr;
        GError* error = nullptr;
        // The zone as the source keeps it (its VTIMEZONE), else libical's own of that name.
        if (tzid && *tzid && !(e_cal_client_get_timezone_sync(client, tzid, &zone, nullptr, &error) && zone)) {
            g_clear_error(&error);
            zone = i_cal_timezone_get_builtin_timezone(tzid);
        }
        g_clear_error(&error);
        if (zone) {
            stored.instant = QDateTime::fromSecsSinceEpoch(qint64(i_cal_time_as_timet_with_zone(time, zone)), QTimeZone::utc());
        } else if (!tzid || !*tzid) {
            // A floating time is the reader's wall clock.
            stored.instant = QDateTime(QDate(year, month, day), QTime(hour, minute, second));
        }
    }
    g_free(tzid);
    g_object_unref(time);
    return stored;
}

void readDue(ECalClient* client, ICalComponent* component, EdsTaskListReader::Task& task)
{
    const std::optional<StoredTime> due = readTime(client, component, I_CAL_DUE_PROPERTY, &i_cal_property_get_due);
    if (!due)
        return;
    task.dueText = due->text;
    task.dueZone = due->zone;
    task.due = due->instant;
    task.dueIsDate = due->isDate;
}

} // namespace

EdsTaskListReader::EdsTaskListReader(QString busAddress)
    : m_busAddress(std::move(busAddress))
{
}

namespace {

// The client library lets go of its proxies, and with them of this process's session bus
// connection, from callbacks on GLib's default main context, which a Qt test's waits do not run.
// GLib keeps that connection as the session bus while anything holds it: one left held past a
// test outlives its bus, closed, and every read of the next test in the program would use it.
// Running what is pending lets it go, so the next read connects to the bus it is given.
void releaseHeldConnections()
{
    // Each pass runs what is ready and nothing waits; the bound only stops a source that
    // reschedules itself for good.
    for (int pass = 0; pass < 1000 && g_main_context_iteration(nullptr, FALSE); ++pass) {
    }
}

// The registry's source of `sourceUid`, over `busAddress`; none with `failure`.
ESource* registeredSource(const QString& busAddress, const QString& sourceUid, QString& failure)
{
    releaseHeldConnections();
    qputenv("DBUS_SESSION_BUS_ADDRESS", busAddress.toUtf8());
    // The client library reads its settings through GSettings, whose desktop backend keeps a
    // session bus connection of its own that ends the process when that bus goes away (with the
    // test's desktop, as the test ends): the reader's settings are the defaults, kept in memory.
    if (qEnvironmentVariableIsEmpty("GSETTINGS_BACKEND"))
        qputenv("GSETTINGS_BACKEND", "memory");
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!bus) {
        failure = takeError(error, "no session bus");
        return nullptr;
    }
    // GLib ends a process whose session bus goes away (SIGTERM to itself); this bus goes with
    // the test's desktop, while the test runs on.
    g_dbus_connection_set_exit_on_close(bus, FALSE);
    if (g_dbus_connection_is_closed(bus)) {
        g_object_unref(bus);
        failure = QStringLiteral("this process's session bus is still an earlier bus's closed connection, held past its test");
        return nullptr;
    }
    g_object_unref(bus);
    ESourceRegistry* registry = e_source_registry_new_sync(nullptr, &error);
    if (!registry) {
        failure = takeError(error, "no source registry on the bus");
        return nullptr;
    }
    ESource* source = e_source_registry_ref_source(registry, sourceUid.toUtf8().constData());
    g_object_unref(registry);
    if (!source) {
        failure = QStringLiteral("the registry knows no source %1 (is this process's session bus %2?)").arg(sourceUid, busAddress);
        return nullptr;
    }
    return source;
}

// The source's calendar client of the type, connected over `busAddress`; none with `failure`.
ECalClient* connectedClient(const QString& busAddress, const QString& sourceUid, ECalClientSourceType type, QString& failure)
{
    ESource* source = registeredSource(busAddress, sourceUid, failure);
    if (!source)
        return nullptr;
    GError* error = nullptr;
    EClient* opened = e_cal_client_connect_sync(source, type, guint32(-1), nullptr, &error);
    g_object_unref(source);
    if (!opened) {
        failure = takeError(error, "cannot open the source");
        return nullptr;
    }
    return E_CAL_CLIENT(opened);
}

} // namespace

bool EdsTaskListReader::removeSource(const QString& sourceUid)
{
    m_error.clear();
    ESource* source = registeredSource(m_busAddress, sourceUid, m_error);
    if (!source)
        return false;
    GError* error = nullptr;
    const gboolean removed = e_source_remove_sync(source, nullptr, &error);
    g_object_unref(source);
    if (!removed)
        m_error = takeError(error, "the registry did not remove the source");
    releaseHeldConnections();
    return removed;
}

std::optional<QList<EdsTaskListReader::Task>> EdsTaskListReader::tasks(const QString& sourceUid)
{
    m_error.clear();
    ECalClient* client = connectedClient(m_busAddress, sourceUid, E_CAL_CLIENT_SOURCE_TYPE_TASKS, m_error);
    if (!client)
        return std::nullopt;
    GError* error = nullptr;
    GSList* components = nullptr;
    if (!e_cal_client_get_object_list_sync(client, "#t", &components, nullptr, &error)) {
        m_error = takeError(error, "cannot list the task list");
        g_object_unref(client);
        return std::nullopt;
    }
    QList<Task> read;
    for (GSList* item = components; item; item = item->next) {
        ICalComponent* component = I_CAL_COMPONENT(item->data);
        if (i_cal_component_isa(component) != I_CAL_VTODO_COMPONENT)
            continue;
        Task task;
        const gchar* uid = i_cal_component_get_uid(component);
        task.uid = QString::fromUtf8(uid ? uid : "");
        const gchar* summary = i_cal_component_get_summary(component);
        task.summary = QString::fromUtf8(summary ? summary : "");
        readDue(client, component, task);
        read.append(task);
    }
    g_slist_free_full(components, g_object_unref);
    g_object_unref(client);
    releaseHeldConnections();
    return read;
}

std::optional<QStringList> EdsTaskListReader::eventSummaries(const QString& sourceUid)
{
    const std::optional<QList<Event>> read = events(sourceUid);
    if (!read)
        return std::nullopt;
    QStringList summaries;
    for (const Event& event : *read)
        summaries.append(event.summary);
    return summaries;
}

std::optional<QList<EdsTaskListReader::Event>> EdsTaskListReader::events(const QString& sourceUid)
{
    m_error.clear();
    ECalClient* client = connectedClient(m_busAddress, sourceUid, E_CAL_CLIENT_SOURCE_TYPE_EVENTS, m_error);
    if (!client)
        return std::nullopt;
    GError* error = nullptr;
    GSList* components = nullptr;
    if (!e_cal_client_get_object_list_sync(client, "#t", &components, nullptr, &error)) {
        m_error = takeError(error, "cannot list the calendar");
        g_object_unref(client);
        return std::nullopt;
    }
    QList<Event> read;
    for (GSList* item = components; item; item = item->next) {
        ICalComponent* component = I_CAL_COMPONENT(item->data);
        if (i_cal_component_isa(component) != I_CAL_VEVENT_COMPONENT)
            continue;
        Event event;
        const gchar* uid = i_cal_component_get_uid(component);
        event.uid = QString::fromUtf8(uid ? uid : "");
        const gchar* summary = i_cal_component_get_summary(component);
        event.summary = QString::fromUtf8(summary ? summary : "");
        if (const std::optional<StoredTime> start = readTime(client, component, I_CAL_DTSTART_PROPERTY, &i_cal_property_get_dtstart)) {
            event.startText = start->text;
            event.startZone = start->zone;
            event.start = start->instant;
        }
        if (const std::optional<StoredTime> end = readTime(client, component, I_CAL_DTEND_PROPERTY, &i_cal_property_get_dtend))
            event.end = end->instant;
        read.append(event);
    }
    g_slist_free_full(components, g_object_unref);
    g_object_unref(client);
    releaseHeldConnections();
    return read;
}

} // namespace venkal::testing
