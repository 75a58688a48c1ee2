#include "platform/linux/mail/mail_draft_opening.h"

#include "platform/session/desktop_handlers.h"
#include "platform/session/url_opener.h"
#include "platform/system/tasks/worker_thread_task.h"

#include <QLoggingCategory>
#include <QUrl>

namespace venkal {

namespace {

Q_LOGGING_CATEGORY(lcMailDraftOpening, "venkal.mail-drafts")

const QString mailMessageType = QStringLiteral("message/rfc822");

} // namespace

QCoro::Task<MailDraftOpening> openSavedMailDraft(MailDraftMessage like, std::shared_ptr<UrlOpener> opener, QString folder)
{
    return onWorkerThread([like = std::move(like), opener = std::move(opener), folder = std::move(folder)] {
        if (!opener)
            return MailDraftOpening::notStarted;
        const std::optional<QString> file = MaildirDrafts(folder, QString()).savedDraftFile(like);
        if (!file) {
            qCWarning(lcMailDraftOpening) << "No saved draft matches the one to open";
            return MailDraftOpening::noSavedDraft;
        }
        if (!desktop_handlers::hasDefaultForBlocking(mailMessageType)) {
            qCWarning(lcMailDraftOpening) << "The desktop has no application for mail messages";
            return MailDraftOpening::noMailApplication;
        }
        return opener->openWithHandlerOf(QUrl::fromLocalFile(*file), mailMessageType) ? MailDraftOpening::opened
                                                                                      : MailDraftOpening::notStarted;
    });
}

} // namespace venkal
