#pragma once

#include "connectors/apple-mail/apple_mail_draft.h"
#include "connectors/apple-mail/apple_mail_script_executor.h"
#include "platform/linux/mail/eds_mail_accounts.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace venkal {

class MaildirDrafts;

// The text of a `stringLiteral` expression, the texts of a `listLiteral`; none for anything else.
std::optional<QString> parseMailStringLiteral(const QString& expression);
std::optional<QStringList> parseMailListLiteral(const QString& expression);
// The request a creation script stands for, when the text is exactly the script built for it.
std::optional<AppleMailDraftRequest> compiledCreationRequest(const QString& script);

// What the mail scripts are answered from: the desktop's mail accounts and a Maildir drafts
// folder. Nothing here can refuse permission: an unreachable registry or folder is
// "unavailable", never "denied".
struct DesktopMailHost {
    std::function<Result<QList<DesktopMailAccount>, QString>()> accounts;
    std::shared_ptr<MaildirDrafts> drafts;
    // Seconds on a clock that only moves forward: the script's own 8 s deadline.
    std::function<double()> now;
    // Opens the desktop's mail application on its mail; false when it could not be started.
    std::function<bool()> openMailApplication;

    // Evolution's accounts and local Drafts folder, the outgoing id kept in the data folder.
    static DesktopMailHost desktop();
};

// The discovery and creation scripts answered by the host: only their exact texts compile.
AppleMailScriptRunner desktopMailScriptRunner(DesktopMailHost host = DesktopMailHost::desktop());

} // namespace venkal
