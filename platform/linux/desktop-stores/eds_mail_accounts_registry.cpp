// GLib's headers name a struct field "signals", which Qt defines as a keyword: they come first,
// with Qt's keyword put aside.
#pragma push_macro("signals")
#undef signals
#include <gmime/gmime.h>
#include <libedataserver/libedataserver.h>
#pragma pop_macro("signals")

#include "platform/linux/desktop_stores.h"
#include "platform/linux/desktop-stores/desktop_store_functions.h"
#include "platform/linux/desktop-stores/eds_source_registry.h"

namespace venkal {

namespace {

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
    EdsSourceRegistry::Session session(EdsSourceRegistry::shared());
    bool unknownService = false;
    QString problem;
    ESourceRegistry* registry = session.registry(&unknownService, &problem);
    if (!registry)
        return Unexpected { unknownService ? QStringLiteral("The account registry could not be started.") : problem };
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
    return accounts;
}

} // namespace venkal
