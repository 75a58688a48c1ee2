#pragma once

#include "platform/system/tasks/result.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace venkal {

// One enabled mail account of the desktop's account registry: its source's identifier and name,
// and the identity's address followed by its aliases.
struct DesktopMailAccount {
    QString uid;
    QString displayName;
    QStringList addresses;

    bool operator==(const DesktopMailAccount&) const = default;
};

// Evolution's mail accounts, as Evolution Data Server's registry keeps them. Blocks for the
// registry's answer: call it on a worker thread. The built-in local folders and search folders
// are no accounts to send from and are left out.
class EdsMailAccounts {
public:
    // The enabled accounts in the registry's order; a registry that cannot be reached is an
    // error with its description.
    static Result<QList<DesktopMailAccount>, QString> enabledAccounts();
};

} // namespace venkal
