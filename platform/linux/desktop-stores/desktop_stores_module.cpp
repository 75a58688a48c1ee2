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
        GAppInfo* handler = ownHandlerOf(mimeType);
        if (!handler)
            return false;
        g_object_unref(handler);
        return true;
    }
    bool openWithMimeTypeHandler(const QString& mimeType, const QByteArray& fileURL) const override
    {
        GAppInfo* handler = ownHandlerOf(mimeType);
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

    void setBeforeCalendarRequestForTesting(void (*before)(const char* request)) const override
    {
        EdsCalendarStore::setBeforeRequestForTesting(before);
    }

private:
    // The application registered for `mimeType` itself, never one GIO falls back to through the
    // type's parents: a mail message is also text, and the desktop's text editor on a saved
    // draft's raw file is no mail program. The default when it names the type among its own
    // (its desktop file's MimeType) or the desktop's index lists it for the type, else the first
    // one the index lists; null when none (a new reference otherwise).
    static GAppInfo* ownHandlerOf(const QString& mimeType)
    {
        const QByteArray type = mimeType.toUtf8();
        GList* own = g_app_info_get_recommended_for_type(type.constData());
        GAppInfo* fallback = g_app_info_get_default_for_type(type.constData(), FALSE);
        GAppInfo* chosen = nullptr;
        if (fallback && namesType(fallback, type.constData()))
            chosen = G_APP_INFO(g_object_ref(fallback));
        for (GList* item = own; item && fallback && !chosen; item = item->next) {
            if (g_app_info_equal(static_cast<GAppInfo*>(item->data), fallback))
                chosen = G_APP_INFO(g_object_ref(fallback));
        }
        if (!chosen && own)
            chosen = G_APP_INFO(g_object_ref(own->data));
        if (fallback)
            g_object_unref(fallback);
        g_list_free_full(own, g_object_unref);
        return chosen;
    }
    static bool namesType(GAppInfo* application, const char* type)
    {
        const char** types = g_app_info_get_supported_types(application);
        for (; types && *types; ++types) {
            if (g_content_type_equals(*types, type))
                return true;
        }
        return false;
    }
};

} // namespace

} // namespace venkal

extern "C" __attribute__((visibility("default"))) const venkal::DesktopStores* venkal_desktop_stores(int revision)
{
    static const venkal::ModuleDesktopStores stores;
    return revision == venkalDesktopStoresRevision ? &stores : nullptr;
}
