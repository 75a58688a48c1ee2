#include "platform/linux/mail_draft_opening.h"

#include "platform/session/desktop_handlers.h"
#include "platform/session/url_opener.h"

#include <QCoro/QCoroFuture>
#include <QLoggingCategory>
#include <QPromise>
#include <QThreadPool>
#include <QUrl>

namespace venkal {

namespace {

Q_LOGGING_CATEGORY(lcMailDraftOpening, "venkal.mail-drafts")

const QString mailMessageType = QStringLiteral("message/rfc822");

} // namespace

QCoro::Task<bool> openSavedMailDraft(MailDraftMessage like, std::shared_ptr<UrlOpener> opener, QString folder)
{
    auto promise = std::make_shared<QPromise<bool>>();
    QFuture<bool> answer = promise->future();
    promise->start();
    QThreadPool::globalInstance()->start([promise, like = std::move(like), opener = std::move(opener), folder = std::move(folder)] {
        const auto opened = [&] {
            if (!opener)
                return false;
            const std::optional<QString> file = MaildirDrafts(folder, QString()).savedDraftFile(like);
            if (!file) {
                qCWarning(lcMailDraftOpening) << "No saved draft matches the one to open";
                return false;
            }
            if (!desktop_handlers::hasDefaultForBlocking(mailMessageType)) {
                qCWarning(lcMailDraftOpening) << "The desktop has no application for mail messages";
                return false;
            }
            return opener->openWithHandlerOf(QUrl::fromLocalFile(*file), mailMessageType);
        };
        promise->addResult(opened());
        promise->finish();
    });
    co_return co_await answer;
}

} // namespace venkal
