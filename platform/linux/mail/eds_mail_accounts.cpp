#include "platform/linux/mail/eds_mail_accounts.h"

#include "platform/linux/desktop_stores.h"

namespace venkal {

Result<QList<DesktopMailAccount>, QString> EdsMailAccounts::enabledAccounts()
{
    QString why;
    if (const DesktopStores* stores = DesktopStores::shared(&why))
        return stores->enabledMailAccounts();
    return Unexpected { QStringLiteral("The mail accounts cannot be read: %1").arg(why) };
}

} // namespace venkal
