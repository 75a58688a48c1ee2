#include "platform/linux/desktop_stores.h"

#include "platform/linux/loadable_module.h"

#include <QLoggingCategory>

#include <mutex>

namespace venkal {

namespace {

Q_LOGGING_CATEGORY(desktopStoresLog, "venkal.desktop-stores")

constexpr auto kDesktopStoresFileName = "libvenkal-desktop-stores.so";

struct LoadedStores {
    const DesktopStores* stores = nullptr;
    QString error;
};

QString desktopStoresPath()
{
#ifdef VENKAL_DESKTOP_STORES_BUILD_PATH
    return loadableModulePath(kDesktopStoresFileName, VENKAL_DESKTOP_STORES_BUILD_PATH);
#else
    return loadableModulePath(kDesktopStoresFileName, nullptr);
#endif
}

// Every operation fails with why the stores are missing, so a connector reports it as the
// calendar's own failure instead of writing nothing silently.
class UnavailableCalendarStore final : public CalendarStore {
public:
    explicit UnavailableCalendarStore(QString why) : m_error { QStringLiteral("The desktop's calendars cannot be used: %1").arg(why) } { }

    bool hasFullAccess(CalendarEntityType) override { return false; }
    CalendarAccessAnswer requestFullAccess(CalendarEntityType) override { return { false, m_error }; }
    std::optional<CalendarInfo> defaultCalendar(CalendarEntityType) override { return std::nullopt; }
    QList<CalendarInfo> calendars(CalendarEntityType) override { return {}; }
    Result<QString, CalendarStoreError> saveReminder(const CalendarReminder&) override { return Unexpected { m_error }; }
    Result<QString, CalendarStoreError> saveEvent(const CalendarEvent&) override { return Unexpected { m_error }; }
    std::optional<CalendarReminder> reminder(const QString&) override { return std::nullopt; }
    std::optional<CalendarEvent> event(const QString&) override { return std::nullopt; }
    Result<bool, CalendarStoreError> removeReminder(const QString&) override { return Unexpected { m_error }; }
    Result<bool, CalendarStoreError> removeEvent(const QString&) override { return Unexpected { m_error }; }

private:
    CalendarStoreError m_error;
};

} // namespace

const DesktopStores* DesktopStores::shared(QString* error)
{
    static std::once_flag once;
    static LoadedStores* loaded = nullptr; // lives as long as the process, as the module does
    std::call_once(once, [] {
        loaded = new LoadedStores;
        loaded->stores = load(desktopStoresPath(), loaded->error);
        if (!loaded->stores)
            qCWarning(desktopStoresLog).noquote() << "The desktop's calendars, mail accounts and drafts are unavailable:"
                                                  << loaded->error;
    });
    if (error)
        *error = loaded->error;
    return loaded->stores;
}

const DesktopStores* DesktopStores::load(const QString& path, QString& error)
{
    return openLoadableModuleTable<DesktopStores>(
        path, kDesktopStoresFileName, VENKAL_DESKTOP_STORES_ENTRY, venkalDesktopStoresRevision, error);
}

std::shared_ptr<CalendarStore> makeDesktopCalendarStore()
{
    QString why;
    if (const DesktopStores* stores = DesktopStores::shared(&why))
        return stores->calendarStore();
    return std::make_shared<UnavailableCalendarStore>(why);
}

} // namespace venkal
