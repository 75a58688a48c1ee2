#pragma once

#include "platform/linux/mail/maildir_drafts.h"

#include <QCoro/QCoroTask>

#include <memory>

namespace venkal {

class UrlOpener;

// Opens the saved draft like `like` (MaildirDrafts::savedDraftFile) with the desktop's default
// application for mail messages ("message/rfc822") through `opener`: the draft itself, not a
// new message made from its fields. All on a worker thread: the folder's drafts are parsed and
// the desktop's application files read. False when no saved draft is like it, when the desktop
// has no application for mail messages, or when that application did not start.
QCoro::Task<bool> openSavedMailDraft(
    MailDraftMessage like, std::shared_ptr<UrlOpener> opener, QString folder = MaildirDrafts::defaultFolder());

} // namespace venkal
