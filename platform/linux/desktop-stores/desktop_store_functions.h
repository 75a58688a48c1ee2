#pragma once

// What the desktop stores' module is made of, behind its one entry point
// (desktop_stores_module.cpp). Only the module's own files include this.

#include "platform/linux/mail/eds_mail_accounts.h"
#include "platform/linux/mail/maildir_drafts.h"
#include "platform/system/tasks/result.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

struct _InternetAddressList;

namespace venkal {

// Evolution Data Server's enabled mail accounts; blocks for the registry.
Result<QList<DesktopMailAccount>, QString> registryMailAccounts();

// A draft as an RFC 5322 message, and back.
QByteArray serializedMailDraft(const MailDraftMessage& draft);
Result<MailDraftMessage, QString> parsedMailDraft(const QByteArray& data);
// GMime set up once for the process, before its first use.
void initializeMime();
// The mailboxes' addresses of a parsed address list, in order (groups left out).
QStringList mailboxAddresses(_InternetAddressList* list);

} // namespace venkal
