// GLib's headers name a struct field "signals", which Qt defines as a keyword: they come first,
// with Qt's keyword put aside.
#pragma push_macro("signals")
#undef signals
#include <libecal/libecal.h>
#pragma pop_macro("signals")

#include "platform/linux/desktop-stores/eds_calendar_store.h"
#include "platform/linux/desktop-stores/eds_source_registry.h"

#include <QDeadlineTimer>
#include <QTimeZone>

#include <algorithm>
#include <atomic>

namespace venkal {

namespace {

// How long a calendar's backend on another store may take to report it is connected.
constexpr guint32 kConnectSeconds = 10;

// How long one request to the calendar service may go unanswered (beyond a backend's own
// connect wait). Without a bound a service that is stopped or hung costs the library's default
// of 25 s for each request, and an operation makes several: the person waited over a minute and
// a half to be told, in the words for a service that is not there.
constexpr int kAnswerMilliseconds = 8000;

QString timedOutText()
{
    return QStringLiteral("The calendar service did not answer in time.");
}

// One request of the calendar service, made asynchronously and answered on `context` (the
// registry's, the thread's default while a call lasts), which runs until the answer comes; past
// the bound the request is cancelled and the context runs on until the cancel is reported.
// `expired` says whether it was. The answer, to be finished by the caller, is the caller's.
// Asynchronous because the backend's reports reach a client through that context, which a
// blocking call would leave unrun.
struct EdsRequestWait {
    GAsyncResult* result = nullptr;
};

void edsAnswered(GObject*, GAsyncResult* result, gpointer data)
{
    static_cast<EdsRequestWait*>(data)->result = G_ASYNC_RESULT(g_object_ref(result));
}

// Tests only: called just before each request goes out (EdsCalendarStore::setBeforeRequestForTesting).
std::atomic<void (*)(const char*)> beforeRequest { nullptr };

// `request` names it for that hook.
template <class Start>
GAsyncResult* boundedRequest(
    GMainContext* context, const char* request, Start&& start, bool& expired, qint64 boundMilliseconds = kAnswerMilliseconds)
{
    if (void (*before)(const char*) = beforeRequest.load(std::memory_order_relaxed))
        before(request);
    GCancellable* cancellable = g_cancellable_new();
    EdsRequestWait wait;
    start(cancellable, &edsAnswered, &wait);
    expired = edsRunUntilAnswered(context, [&] { return wait.result != nullptr; }, QDeadlineTimer(boundMilliseconds), [&] {
        g_cancellable_cancel(cancellable);
        return true;
    });
    g_object_unref(cancellable);
    return wait.result;
}

template <class T> struct Owned {
    T* object = nullptr;
    explicit Owned(T* taken = nullptr)
        : object(taken)
    {
    }
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;
    ~Owned()
    {
        if (object)
            g_object_unref(object);
    }
    T* get() const { return object; }
    explicit operator bool() const { return object != nullptr; }
};

QString describe(GError* error, const char* fallback)
{
    const QString text = error && error->message ? QString::fromUtf8(error->message) : QString::fromLatin1(fallback);
    g_clear_error(&error);
    return text;
}

const char* extensionOf(CalendarEntityType type)
{
    return type == CalendarEntityType::reminder ? E_SOURCE_EXTENSION_TASK_LIST : E_SOURCE_EXTENSION_CALENDAR;
}

ECalClientSourceType clientTypeOf(CalendarEntityType type)
{
    return type == CalendarEntityType::reminder ? E_CAL_CLIENT_SOURCE_TYPE_TASKS : E_CAL_CLIENT_SOURCE_TYPE_EVENTS;
}

// How long to wait for the source's backend to report it is connected. A calendar or list kept
// on this computer (the "local" backend) has no data store to connect to: the wait only waits
// out the whole limit when the report of its state comes late, which it does now and then on a
// busy machine, so it is opened without one.
guint32 connectSecondsOf(ESource* source, CalendarEntityType type)
{
    const char* extension = type == CalendarEntityType::reminder ? E_SOURCE_EXTENSION_TASK_LIST : E_SOURCE_EXTENSION_CALENDAR;
    if (e_source_has_extension(source, extension)) {
        const gchar* backend = e_source_backend_get_backend_name(E_SOURCE_BACKEND(e_source_get_extension(source, extension)));
        if (g_strcmp0(backend, "local") == 0)
            return guint32(-1);
    }
    return kConnectSeconds;
}

std::optional<QString> optionalText(const gchar* text)
{
    if (!text)
        return std::nullopt;
    return QString::fromUtf8(text);
}

ICalTime* floatingTime(const QDateTime& local, bool dateOnly)
{
    ICalTime* time = i_cal_time_new_null_time();
    i_cal_time_set_date(time, local.date().year(), local.date().month(), local.date().day());
    if (dateOnly) {
        i_cal_time_set_is_date(time, TRUE);
    } else {
        i_cal_time_set_time(time, local.time().hour(), local.time().minute(), local.time().second());
        i_cal_time_set_is_date(time, FALSE);
    }
    return time;
}

// A new item with a fresh iCalendar UID, its title and its notes.
ICalComponent* newItem(ICalComponentKind kind, const QString& title, const std::optional<QString>& notes)
{
    ICalComponent* component = i_cal_component_new(kind);
    gchar* uid = e_util_generate_uid();
    i_cal_component_set_uid(component, uid);
    g_free(uid);
    i_cal_component_set_summary(component, title.toUtf8().constData());
    if (notes)
        i_cal_component_set_description(component, notes->toUtf8().constData());
    return component;
}

// The zone's definition added to the calendar an item is saved in, bounded as every request: a
// TZID whose VTIMEZONE the calendar lacks cannot be read back. Nothing of the item is sent yet,
// so a service silent here has written nothing.
struct ZoneAdding {
    bool added = false;
    bool expired = false;
    GError* error = nullptr;
};

ZoneAdding addZone(GMainContext* context, ECalClient* client, ICalTimezone* zone)
{
    ZoneAdding adding;
    GAsyncResult* answer = boundedRequest(
        context, "add zone",
        [&](GCancellable* cancellable, GAsyncReadyCallback answered, gpointer wait) {
            e_cal_client_add_timezone(client, zone, cancellable, answered, wait);
        },
        adding.expired);
    adding.added = e_cal_client_add_timezone_finish(client, answer, &adding.error);
    g_object_unref(answer);
    return adding;
}

// The TZID a time property names its zone by; empty for a floating or UTC time.
QByteArray tzidOf(ICalProperty* property)
{
    gchar* tzid = i_cal_property_get_parameter_as_string(property, "TZID");
    const QByteArray named(tzid ? tzid : "");
    g_free(tzid);
    return named;
}

} // namespace

// Calendars made from other data (the address book's birthdays, the weather) never take an
// item: they are listed as read-only without opening them, and never searched.
static bool isDerivedCalendar(ESource* source, CalendarEntityType type)
{
    if (type != CalendarEntityType::event || !e_source_has_extension(source, E_SOURCE_EXTENSION_CALENDAR))
        return false;
    const gchar* backend = e_source_backend_get_backend_name(
        E_SOURCE_BACKEND(e_source_get_extension(source, E_SOURCE_EXTENSION_CALENDAR)));
    return backend && (g_strcmp0(backend, "contacts") == 0 || g_strcmp0(backend, "weather") == 0);
}

// The registry and its context are the process's (EdsSourceRegistry); the clients this store
// opened, on that context, are its own.
struct EdsCalendarStore::State {
    // The session of the call in progress: every member below is used only inside one.
    EdsSourceRegistry::Session* session = nullptr;
    ESourceRegistry* registry = nullptr;
    QHash<QString, EClient*> clients;
    // Where this store saved each item: its read-back asks that source first.
    QHash<QString, QString> savedIn;
    // The service left a request of this store unanswered past the bound: the rest of the
    // operation is not made to wait for it again.
    bool silent = false;

    ~State()
    {
        if (clients.isEmpty())
            return;
        const EdsSourceRegistry::Session closing(EdsSourceRegistry::shared());
        for (EClient* client : std::as_const(clients))
            g_object_unref(client);
    }

    Result<QString, CalendarStoreError> create(ECalClient* opened, ICalComponent* component, const QString& calendar, const char* failure)
    {
        GError* error = nullptr;
        gchar* created = nullptr;
        bool expired = false;
        GAsyncResult* answer = boundedRequest(
            session->context(), "create",
            [&](GCancellable* cancellable, GAsyncReadyCallback answered, gpointer wait) {
                e_cal_client_create_object(opened, component, E_CAL_OPERATION_FLAG_NONE, cancellable, answered, wait);
            },
            expired);
        const bool sent = e_cal_client_create_object_finish(opened, answer, &created, &error);
        g_object_unref(answer);
        if (!sent && expired) {
            // The request went out: the service may still carry it out when it wakes.
            silent = true;
            g_clear_error(&error);
            g_free(created);
            return Unexpected { CalendarStoreError { timedOutText(), false, true } };
        }
        if (!sent)
            return Unexpected { CalendarStoreError { describe(error, failure) } };
        const QString identifier = QString::fromUtf8(created);
        g_free(created);
        savedIn.insert(identifier, calendar);
        return identifier;
    }

    // The zone named `name`, its definition added to the calendar an item is saved in. Nothing of
    // the item is sent yet: a service silent here has written nothing.
    Result<ICalTimezone*, CalendarStoreError> zoneFor(ECalClient* opened, const QString& name, const char* unknown, const char* unsaved)
    {
        ICalTimezone* zone = i_cal_timezone_get_builtin_timezone(name.toUtf8().constData());
        if (!zone)
            return Unexpected { CalendarStoreError { QString::fromLatin1(unknown) } };
        ZoneAdding adding = addZone(session->context(), opened, zone);
        if (!adding.added && adding.expired) {
            silent = true;
            g_clear_error(&adding.error);
            return Unexpected { CalendarStoreError { timedOutText(), true, true } };
        }
        if (!adding.added)
            return Unexpected { CalendarStoreError { describe(adding.error, unsaved) } };
        return zone;
    }

    // A zone as the calendar defines it (a component read alone cannot resolve its TZID), and
    // its database name.
    struct ResolvedZone {
        ICalTimezone* zone = nullptr;
        QString name;
    };

    // The zone `tzid` names in the calendar `opened`; none when the calendar has none of that
    // name or the service does not answer within the bound, which leaves it silent for the rest
    // of the operation as every unanswered request does. A zone of the library's own database
    // (every zone this store writes) the client answers itself, without asking the service.
    ResolvedZone zoneNamed(ECalClient* opened, const QByteArray& tzid)
    {
        if (silent)
            return {};
        bool expired = false;
        GAsyncResult* answer = boundedRequest(
            session->context(), "read zone",
            [&](GCancellable* cancellable, GAsyncReadyCallback answered, gpointer wait) {
                e_cal_client_get_timezone(opened, tzid.constData(), cancellable, answered, wait);
            },
            expired);
        ICalTimezone* zone = nullptr;
        GError* error = nullptr;
        const bool found = e_cal_client_get_timezone_finish(opened, answer, &zone, &error) && zone;
        g_object_unref(answer);
        g_clear_error(&error);
        if (!found) {
            silent = silent || expired;
            return {};
        }
        const gchar* location = i_cal_timezone_get_location(zone);
        return { zone, QString::fromUtf8(location && *location ? location : tzid.constData()) };
    }

    ECalClient* client(const QString& uid, CalendarEntityType type, GError** error)
    {
        const QString key = QString::number(int(type)) + QLatin1Char(':') + uid;
        if (EClient* known = clients.value(key))
            return E_CAL_CLIENT(known);
        if (!registry)
            return nullptr;
        Owned<ESource> source(e_source_registry_ref_source(registry, uid.toUtf8().constData()));
        if (!source)
            return nullptr;
        if (silent) {
            g_set_error_literal(error, G_IO_ERROR, G_IO_ERROR_TIMED_OUT, "The calendar service did not answer in time.");
            return nullptr;
        }
        // The open ends by itself within the backend's own connect wait, or is cancelled past it
        // and the bound.
        const guint32 connectSeconds = connectSecondsOf(source.get(), type);
        bool expired = false;
        GAsyncResult* answer = boundedRequest(
            session->context(), "connect",
            [&](GCancellable* cancellable, GAsyncReadyCallback answered, gpointer wait) {
                e_cal_client_connect(source.get(), clientTypeOf(type), connectSeconds, cancellable, answered, wait);
            },
            expired, kAnswerMilliseconds + (connectSeconds == guint32(-1) ? 0 : qint64(connectSeconds) * 1000));
        GError* failure = nullptr;
        EClient* opened = e_cal_client_connect_finish(answer, &failure);
        g_object_unref(answer);
        if (!opened) {
            if (expired) {
                silent = true;
                g_clear_error(&failure);
                g_set_error_literal(error, G_IO_ERROR, G_IO_ERROR_TIMED_OUT, "The calendar service did not answer in time.");
                return nullptr;
            }
            g_propagate_error(error, failure);
            return nullptr;
        }
        clients.insert(key, opened);
        return E_CAL_CLIENT(opened);
    }

    CalendarInfo info(ESource* source, CalendarEntityType type)
    {
        CalendarInfo calendar;
        calendar.identifier = QString::fromUtf8(e_source_get_uid(source));
        calendar.title = QString::fromUtf8(e_source_get_display_name(source));
        if (const gchar* parent = e_source_get_parent(source); parent && *parent) {
            Owned<ESource> account(e_source_registry_ref_source(registry, parent));
            if (account)
                calendar.sourceTitle = QString::fromUtf8(e_source_get_display_name(account.get()));
        }
        if (isDerivedCalendar(source, type))
            return calendar;
        GError* error = nullptr;
        if (ECalClient* opened = client(calendar.identifier, type, &error)) {
            calendar.allowsContentModifications = !e_client_is_readonly(E_CLIENT(opened));
        } else {
            calendar.reached = false;
            calendar.timedOut = edsTimedOut(error);
        }
        g_clear_error(&error);
        return calendar;
    }

    // The source holding the item: the one it was saved to by this store, else every source of
    // the kind in turn; none once the service is silent.
    std::pair<ECalClient*, ICalComponent*> find(const QString& identifier, CalendarEntityType type)
    {
        if (!registry || silent)
            return { nullptr, nullptr };
        GList* sources = e_source_registry_list_enabled(registry, extensionOf(type));
        QStringList order;
        if (const QString saved = savedIn.value(identifier); !saved.isEmpty())
            order.append(saved);
        for (GList* link = sources; link; link = link->next) {
            ESource* source = E_SOURCE(link->data);
            const QString uid = QString::fromUtf8(e_source_get_uid(source));
            if (!isDerivedCalendar(source, type) && !order.contains(uid))
                order.append(uid);
        }
        g_list_free_full(sources, g_object_unref);
        for (const QString& uid : std::as_const(order)) {
            GError* error = nullptr;
            ECalClient* opened = client(uid, type, &error);
            g_clear_error(&error);
            if (!opened)
                continue;
            ICalComponent* component = nullptr;
            bool expired = false;
            const QByteArray wanted = identifier.toUtf8();
            GAsyncResult* answer = boundedRequest(
                session->context(), "read",
                [&](GCancellable* cancellable, GAsyncReadyCallback answered, gpointer wait) {
                    e_cal_client_get_object(opened, wanted.constData(), nullptr, cancellable, answered, wait);
                },
                expired);
            const bool read = e_cal_client_get_object_finish(opened, answer, &component, &error);
            g_object_unref(answer);
            g_clear_error(&error);
            if (!read && expired) {
                silent = true;
                if (component)
                    g_object_unref(component);
                return { nullptr, nullptr };
            }
            if (read && component)
                return { opened, component };
        }
        return { nullptr, nullptr };
    }
};

// One call's hold on the shared registry, bound to the store's state while it lasts.
class EdsCalendarCall {
public:
    explicit EdsCalendarCall(EdsCalendarStore::State& state)
        : m_state(state)
        , m_session(EdsSourceRegistry::shared())
    {
        m_state.session = &m_session;
        m_state.registry = m_session.existing();
    }
    ~EdsCalendarCall() { m_state.session = nullptr; }
    EdsCalendarCall(const EdsCalendarCall&) = delete;
    EdsCalendarCall& operator=(const EdsCalendarCall&) = delete;

    EdsSourceRegistry::Session& session() { return m_session; }

private:
    EdsCalendarStore::State& m_state;
    EdsSourceRegistry::Session m_session;
};

EdsCalendarStore::EdsCalendarStore()
    : m_state(std::make_unique<State>())
{
}

EdsCalendarStore::~EdsCalendarStore() = default;

void EdsCalendarStore::setBeforeRequestForTesting(void (*before)(const char* request))
{
    beforeRequest.store(before);
}

bool EdsCalendarStore::hasFullAccess(CalendarEntityType)
{
    const EdsCalendarCall call(*m_state);
    return m_state->registry != nullptr;
}

CalendarAccessAnswer EdsCalendarStore::requestFullAccess(CalendarEntityType)
{
    EdsCalendarCall call(*m_state);
    bool unknownService = false;
    QString problem;
    bool late = false;
    m_state->registry = call.session().registry(&unknownService, &problem, &late);
    if (m_state->registry)
        return { true, std::nullopt };
    if (unknownService)
        return { false, std::nullopt };
    return { false, CalendarStoreError { problem, late, late } };
}

std::optional<CalendarInfo> EdsCalendarStore::defaultCalendar(CalendarEntityType type)
{
    EdsCalendarCall call(*m_state);
    if (!m_state->registry)
        return std::nullopt;
    Owned<ESource> source(type == CalendarEntityType::reminder ? e_source_registry_ref_default_task_list(m_state->registry)
                                                               : e_source_registry_ref_default_calendar(m_state->registry));
    if (!source || !e_source_get_enabled(source.get()))
        return std::nullopt;
    return m_state->info(source.get(), type);
}

QList<CalendarInfo> EdsCalendarStore::calendars(CalendarEntityType type)
{
    EdsCalendarCall call(*m_state);
    QList<CalendarInfo> calendars;
    if (!m_state->registry)
        return calendars;
    GList* sources = e_source_registry_list_enabled(m_state->registry, extensionOf(type));
    for (GList* link = sources; link; link = link->next)
        calendars.append(m_state->info(E_SOURCE(link->data), type));
    g_list_free_full(sources, g_object_unref);
    // The registry lists its sources in no fixed order: by title, then identifier, so every
    // store lists them alike.
    std::stable_sort(calendars.begin(), calendars.end(), [](const CalendarInfo& a, const CalendarInfo& b) {
        if (a.title != b.title)
            return a.title < b.title;
        return a.identifier < b.identifier;
    });
    return calendars;
}

Result<QString, CalendarStoreError> EdsCalendarStore::saveReminder(const CalendarReminder& reminder)
{
    EdsCalendarCall call(*m_state);
    GError* error = nullptr;
    ECalClient* opened = m_state->client(reminder.calendarIdentifier, CalendarEntityType::reminder, &error);
    if (!opened) {
        const bool late = edsTimedOut(error);
        return Unexpected { CalendarStoreError { describe(error, "The task list is not available."), true, late } };
    }
    Owned<ICalComponent> component(newItem(I_CAL_VTODO_COMPONENT, reminder.title, reminder.notes));
    if (reminder.due) {
        const CalendarDateComponents& due = *reminder.due;
        const bool timed = due.hour && due.minute;
        // A due on its own zone's clock is written with the zone's TZID, as an event's times are;
        // one without is floating, the reader's own clock.
        ICalTimezone* zone = nullptr;
        if (timed && due.timeZone) {
            auto added = m_state->zoneFor(opened, *due.timeZone, "The reminder's time zone is unknown.",
                "The reminder's time zone could not be saved.");
            if (!added)
                return Unexpected { added.error() };
            zone = added.value();
        }
        Owned<ICalTime> time(i_cal_time_new_null_time());
        i_cal_time_set_date(time.get(), due.year, due.month, due.day);
        if (timed) {
            i_cal_time_set_time(time.get(), *due.hour, *due.minute, 0);
            i_cal_time_set_is_date(time.get(), FALSE);
        } else {
            i_cal_time_set_is_date(time.get(), TRUE);
        }
        ICalProperty* property = i_cal_property_new_due(time.get());
        if (zone)
            i_cal_property_take_parameter(property, i_cal_parameter_new_tzid(i_cal_timezone_get_tzid(zone)));
        i_cal_component_take_property(component.get(), property);
    }
    if (reminder.priority > 0)
        i_cal_component_take_property(component.get(), i_cal_property_new_priority(reminder.priority));
    if (reminder.completed)
        i_cal_component_set_status(component.get(), I_CAL_STATUS_COMPLETED);
    return m_state->create(opened, component.get(), reminder.calendarIdentifier, "The task could not be saved.");
}

Result<QString, CalendarStoreError> EdsCalendarStore::saveEvent(const CalendarEvent& event)
{
    EdsCalendarCall call(*m_state);
    GError* error = nullptr;
    ECalClient* opened = m_state->client(event.calendarIdentifier, CalendarEntityType::event, &error);
    if (!opened) {
        const bool late = edsTimedOut(error);
        return Unexpected { CalendarStoreError { describe(error, "The calendar is not available."), true, late } };
    }
    Owned<ICalComponent> component(newItem(I_CAL_VEVENT_COMPONENT, event.title, event.notes));
    if (event.location)
        i_cal_component_set_location(component.get(), event.location->toUtf8().constData());
    ICalTimezone* zone = nullptr;
    if (event.timeZone && !event.isAllDay) {
        auto added = m_state->zoneFor(opened, *event.timeZone, "The event's time zone is unknown.", "The event's time zone could not be saved.");
        if (!added)
            return Unexpected { added.error() };
        zone = added.value();
    }
    // A zoned time is written as its local values with the zone's TZID, whose VTIMEZONE the
    // calendar now holds; a floating time as local values alone; an all-day event as dates.
    const QTimeZone qtZone = event.timeZone ? QTimeZone(event.timeZone->toUtf8()) : QTimeZone();
    const auto addTime = [&](const QDateTime& instant, bool start) {
        ICalTime* time = nullptr;
        if (event.isAllDay)
            time = floatingTime(instant.toLocalTime(), true);
        else if (zone)
            time = floatingTime(instant.toTimeZone(qtZone), false);
        else
            time = floatingTime(instant.toLocalTime(), false);
        ICalProperty* property = start ? i_cal_property_new_dtstart(time) : i_cal_property_new_dtend(time);
        g_object_unref(time);
        if (zone && !event.isAllDay)
            i_cal_property_take_parameter(property, i_cal_parameter_new_tzid(i_cal_timezone_get_tzid(zone)));
        i_cal_component_take_property(component.get(), property);
    };
    addTime(event.start, true);
    addTime(event.end, false);
    for (const CalendarAlarm& alarm : event.alarms) {
        if (!alarm.relativeOffsetSeconds)
            continue;
        ICalComponent* valarm = i_cal_component_new(I_CAL_VALARM_COMPONENT);
        i_cal_component_take_property(valarm, i_cal_property_new_action(I_CAL_ACTION_DISPLAY));
        i_cal_component_take_property(valarm, i_cal_property_new_description(event.title.toUtf8().constData()));
        Owned<ICalTrigger> trigger(i_cal_trigger_new_from_int(int(*alarm.relativeOffsetSeconds)));
        i_cal_component_take_property(valarm, i_cal_property_new_trigger(trigger.get()));
        i_cal_component_take_component(component.get(), valarm);
    }
    return m_state->create(opened, component.get(), event.calendarIdentifier, "The event could not be saved.");
}

std::optional<CalendarReminder> EdsCalendarStore::reminder(const QString& identifier)
{
    EdsCalendarCall call(*m_state);
    const auto [opened, found] = m_state->find(identifier, CalendarEntityType::reminder);
    if (!found)
        return std::nullopt;
    Owned<ICalComponent> component(found);
    CalendarReminder reminder;
    reminder.identifier = identifier;
    ESource* source = e_client_get_source(E_CLIENT(opened));
    reminder.calendarIdentifier = QString::fromUtf8(e_source_get_uid(source));
    reminder.title = optionalText(i_cal_component_get_summary(component.get())).value_or(QString());
    reminder.notes = optionalText(i_cal_component_get_description(component.get()));
    if (Owned<ICalProperty> due(i_cal_component_get_first_property(component.get(), I_CAL_DUE_PROPERTY)); due) {
        Owned<ICalTime> time(i_cal_component_get_due(component.get()));
        int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
        i_cal_time_get_date(time.get(), &year, &month, &day);
        CalendarDateComponents components { year, month, day, std::nullopt, std::nullopt };
        if (!i_cal_time_is_date(time.get())) {
            i_cal_time_get_time(time.get(), &hour, &minute, &second);
            components.hour = hour;
            components.minute = minute;
            if (const QByteArray tzid = tzidOf(due.get()); !tzid.isEmpty()) {
                if (const EdsCalendarStore::State::ResolvedZone zone = m_state->zoneNamed(opened, tzid); zone.zone)
                    components.timeZone = zone.name;
            }
        }
        reminder.due = components;
    }
    if (Owned<ICalProperty> priority(i_cal_component_get_first_property(component.get(), I_CAL_PRIORITY_PROPERTY)); priority)
        reminder.priority = i_cal_property_get_priority(priority.get());
    Owned<ICalProperty> completed(i_cal_component_get_first_property(component.get(), I_CAL_COMPLETED_PROPERTY));
    reminder.completed = i_cal_component_get_status(component.get()) == I_CAL_STATUS_COMPLETED || bool(completed);
    return reminder;
}

std::optional<CalendarEvent> EdsCalendarStore::event(const QString& identifier)
{
    EdsCalendarCall call(*m_state);
    const auto [opened, found] = m_state->find(identifier, CalendarEntityType::event);
    if (!found)
        return std::nullopt;
    Owned<ICalComponent> component(found);
    CalendarEvent event;
    event.identifier = identifier;
    ESource* source = e_client_get_source(E_CLIENT(opened));
    event.calendarIdentifier = QString::fromUtf8(e_source_get_uid(source));
    event.title = optionalText(i_cal_component_get_summary(component.get())).value_or(QString());
    event.notes = optionalText(i_cal_component_get_description(component.get()));
    event.location = optionalText(i_cal_component_get_location(component.get()));
    // The client is named again for the lambda: clang before 16 (the fuzz configuration's) cannot
    // capture a structured binding.
    ECalClient* const zoneClient = opened;
    // The start and the end name one zone as a rule: it is asked for once.
    QHash<QByteArray, EdsCalendarStore::State::ResolvedZone> zones;
    const auto zoneOf = [&](ICalProperty* property, std::optional<QString>& zoneName) -> ICalTimezone* {
        const QByteArray tzid = tzidOf(property);
        if (tzid.isEmpty())
            return nullptr;
        auto known = zones.find(tzid);
        if (known == zones.end())
            known = zones.insert(tzid, m_state->zoneNamed(zoneClient, tzid));
        if (known->zone)
            zoneName = known->name;
        return known->zone;
    };
    const auto readTime = [&](ICalPropertyKind kind, std::optional<QString>& zoneName, bool& isDate) -> QDateTime {
        Owned<ICalProperty> property(i_cal_component_get_first_property(component.get(), kind));
        if (!property)
            return {};
        Owned<ICalTime> time(kind == I_CAL_DTSTART_PROPERTY ? i_cal_property_get_dtstart(property.get())
                                                            : i_cal_property_get_dtend(property.get()));
        int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
        i_cal_time_get_date(time.get(), &year, &month, &day);
        isDate = i_cal_time_is_date(time.get());
        if (isDate)
            return QDateTime(QDate(year, month, day), QTime(0, 0), Qt::LocalTime);
        i_cal_time_get_time(time.get(), &hour, &minute, &second);
        if (ICalTimezone* zone = zoneOf(property.get(), zoneName)) {
            Owned<ICalTime> local(i_cal_time_new_null_time());
            i_cal_time_set_date(local.get(), year, month, day);
            i_cal_time_set_time(local.get(), hour, minute, second);
            i_cal_time_set_is_date(local.get(), FALSE);
            return QDateTime::fromSecsSinceEpoch(qint64(i_cal_time_as_timet_with_zone(local.get(), zone)), QTimeZone::utc());
        }
        if (i_cal_time_is_utc(time.get()))
            return QDateTime(QDate(year, month, day), QTime(hour, minute, second), QTimeZone::utc());
        return QDateTime(QDate(year, month, day), QTime(hour, minute, second), Qt::LocalTime);
    };
    std::optional<QString> endZone;
    bool endIsDate = false;
    event.start = readTime(I_CAL_DTSTART_PROPERTY, event.timeZone, event.isAllDay);
    event.end = readTime(I_CAL_DTEND_PROPERTY, endZone, endIsDate);
    for (ICalComponent* alarm = i_cal_component_get_first_component(component.get(), I_CAL_VALARM_COMPONENT); alarm;
         alarm = i_cal_component_get_next_component(component.get(), I_CAL_VALARM_COMPONENT)) {
        Owned<ICalComponent> held(alarm);
        CalendarAlarm read;
        if (Owned<ICalProperty> property(i_cal_component_get_first_property(alarm, I_CAL_TRIGGER_PROPERTY)); property) {
            Owned<ICalTrigger> trigger(i_cal_property_get_trigger(property.get()));
            Owned<ICalTime> when(i_cal_trigger_get_time(trigger.get()));
            if (when && !i_cal_time_is_null_time(when.get())) {
                read.absoluteDate = QDateTime::fromSecsSinceEpoch(qint64(i_cal_time_as_timet(when.get())), QTimeZone::utc());
            } else {
                Owned<ICalDuration> offset(i_cal_trigger_get_duration(trigger.get()));
                read.relativeOffsetSeconds = double(i_cal_duration_as_int(offset.get()));
            }
        }
        event.alarms.append(read);
    }
    return event;
}

bool EdsCalendarStore::leftUnanswered() const
{
    return m_state->silent;
}

Result<bool, CalendarStoreError> EdsCalendarStore::removeItem(
    const QString& identifier, CalendarEntityType type, const char* failure)
{
    EdsCalendarCall call(*m_state);
    const auto [opened, found] = m_state->find(identifier, type);
    // A service silent to an earlier request of the operation is not asked again: nothing is sent.
    if (!found && m_state->silent)
        return Unexpected { CalendarStoreError { timedOutText(), true, true } };
    if (!found)
        return false;
    g_object_unref(found);
    // Bounded as every request: a service that stops answering here would hold the caller for
    // the library's 25 s.
    GError* error = nullptr;
    bool expired = false;
    const QByteArray uid = identifier.toUtf8();
    // Named again for the lambda: clang before 16 cannot capture a structured binding.
    ECalClient* const client = opened;
    GAsyncResult* answer = boundedRequest(
        call.session().context(), "remove",
        [&](GCancellable* cancellable, GAsyncReadyCallback answered, gpointer wait) {
            e_cal_client_remove_object(client, uid.constData(), nullptr, E_CAL_OBJ_MOD_THIS, E_CAL_OPERATION_FLAG_NONE, cancellable,
                answered, wait);
        },
        expired);
    const bool removed = e_cal_client_remove_object_finish(opened, answer, &error);
    g_object_unref(answer);
    if (!removed && expired) {
        // The request went out: the service may still carry it out when it wakes.
        m_state->silent = true;
        g_clear_error(&error);
        return Unexpected { CalendarStoreError { timedOutText(), false, true } };
    }
    if (!removed)
        return Unexpected { CalendarStoreError { describe(error, failure) } };
    return true;
}

Result<bool, CalendarStoreError> EdsCalendarStore::removeReminder(const QString& identifier)
{
    return removeItem(identifier, CalendarEntityType::reminder, "The task could not be removed.");
}

Result<bool, CalendarStoreError> EdsCalendarStore::removeEvent(const QString& identifier)
{
    return removeItem(identifier, CalendarEntityType::event, "The event could not be removed.");
}

} // namespace venkal
