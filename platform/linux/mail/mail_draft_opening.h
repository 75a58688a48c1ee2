#pragma once

#include "platform/linux/mail/maildir_drafts.h"

#include <QCoro/QCoroTask>

#include <memory>

namespace venkal {

class UrlOpener;

// How an open of a saved draft ended.
enum class MailDraftOpening {
    opened,
    // No saved draft is like the one to open.
    noSavedDraft,
    // The desktop has no application for mail messages.
    noMailApplication,
    // The application for mail messages did not start.
    notStarted,
};

// Opens the saved draft like `like` (MaildirDrafts::savedDraftFile) with the desktop's default
// application for mail messages ("message/rfc822") through `opener`: the draft itself, not a
// new message made from its fields. All on a worker thread: the folder's drafts are parsed and
// the desktop's application files read.
QCoro::Task<MailDraftOpening> openSavedMailDraft(
    MailDraftMessage like, std::shared_ptr<UrlOpener> opener, QString folder = MaildirDrafts::defaultFolder());

} // namespace venkal
