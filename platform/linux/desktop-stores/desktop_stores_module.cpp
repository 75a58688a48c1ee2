// GLib's headers name a struct field "signals", which Qt defines as a keyword: they come first,
// with Qt's keyword put aside.
#pragma push_macro("signals")
#undef signals
#include <gio/gio.h>
#pragma pop_macro("signals")

#include "platform/linux/desktop-stores/desktop_store_functions.h"
#include "platform/linux/desktop-stores/eds_calendar_store.h"
#include "platform/linux/desktop_stores.h"

namespace venkal {

namespace {

class ModuleDesktopStores final : public DesktopStores {
public:
    std::shared_ptr<CalendarStore> calendarStore() const override { return std::make_shared<EdsCalendarStore>(); }
    Result<QList<DesktopMailAccount>, QString> enabledMailAccounts() const override { return registryMailAccounts(); }
    QByteArray serializedMailDraft(const MailDraftMessage& draft) const override { return venkal::serializedMailDraft(draft); }
    Result<MailDraftMessage, QString> parsedMailDraft(const QByteArray& data) const override
    {
        return venkal::parsedMailDraft(data);
    }
    bool hasMimeTypeHandler(const QString& mimeType) const override
    {
        GAppInfo* handler = g_app_info_get_default_for_type(mimeType.toUtf8().constData(), FALSE);
        if (!handler)
            return false;
        g_object_unref(handler);
        return true;
    }
    bool openWithMimeTypeHandler(const QString& mimeType, const QByteArray& fileURL) const override
    {
        GAppInfo* handler = g_app_info_get_default_for_type(mimeType.toUtf8().constData(), FALSE);
        if (!handler)
            return false;
        GList* uris = g_list_append(nullptr, const_cast<char*>(fileURL.constData()));
        GError* error = nullptr;
        const bool launched = g_app_info_launch_uris(handler, uris, nullptr, &error);
        if (error)
            g_error_free(error);
        g_list_free(uris);
        g_object_unref(handler);
        return launched;
    }
};

} // namespace

} // namespace venkal

extern "C" __attribute__((visibility("default"))) const venkal::DesktopStores* venkal_desktop_stores(int revision)
{
    static const venkal::ModuleDesktopStores stores;
    return revision == venkalDesktopStoresRevision ? &stores : nullptr;
}
