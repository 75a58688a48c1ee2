#include "platform/linux/mail/maildir_drafts.h"

#include "platform/linux/desktop_stores.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QStandardPaths>
#include <QUuid>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace venkal {

namespace {

QString systemError(const char* what)
{
    return QString::fromUtf8(what) + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
}

struct Descriptor {
    int fd = -1;
    Descriptor() = default;
    explicit Descriptor(int opened)
        : fd(opened)
    {
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// One of the drafts folder's own folders, opened without following a link: a drafts folder, a
// "tmp" or a "cur" linked elsewhere would carry the person's draft out of the mail store. The
// folders above the drafts folder are the person's own layout and are followed.
Descriptor openSubfolder(const QString& folder, const char* name)
{
    const Descriptor root(::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (root.fd < 0)
        return Descriptor();
    return Descriptor(::openat(root.fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

bool isLink(const QString& path)
{
    return QFileInfo(path).isSymLink();
}

} // namespace

QString MaildirDrafts::defaultFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
        + QStringLiteral("/evolution/mail/local/.Drafts");
}

MaildirDrafts::MaildirDrafts(QString folder, QString counterFile)
    : m_folder(std::move(folder))
    , m_counterFile(std::move(counterFile))
{
}

Result<bool, MaildirDrafts::Unusable> MaildirDrafts::ensureWritable() const
{
    using Kind = Unusable::Kind;
    if (isLink(m_folder))
        return Unexpected { Unusable { Kind::linked, QStringLiteral("The drafts folder %1 is a link to another place.").arg(m_folder) } };
    QDir root(m_folder);
    for (const char* sub : { "tmp", "cur", "new" }) {
        // A link that leads nowhere is still a link: refused as one, not as a folder that cannot
        // be made (which making it over the link would be).
        if (isLink(root.filePath(QString::fromLatin1(sub))))
            return Unexpected { Unusable { Kind::linked,
                QStringLiteral("The drafts folder's %1 is not a folder of its own (a link to another place?).").arg(QString::fromLatin1(sub)) } };
        if (!root.mkpath(QString::fromLatin1(sub)))
            return Unexpected { Unusable { Kind::unwritable, QStringLiteral("The drafts folder %1 cannot be made.").arg(m_folder) } };
        const Descriptor opened = openSubfolder(m_folder, sub);
        if (opened.fd < 0) {
            if (errno == ELOOP || errno == ENOTDIR)
                return Unexpected { Unusable { Kind::linked,
                    QStringLiteral("The drafts folder's %1 is not a folder of its own (a link to another place?).").arg(QString::fromLatin1(sub)) } };
            return Unexpected { Unusable { Kind::unwritable, systemError("The drafts folder cannot be opened") } };
        }
        if (std::strcmp(sub, "new") != 0 && ::faccessat(opened.fd, ".", W_OK, 0) != 0)
            return Unexpected { Unusable { Kind::unwritable, systemError("The drafts folder cannot be written") } };
    }
    return true;
}

Result<qint64, QString> MaildirDrafts::nextOutgoingID() const
{
    QDir().mkpath(QFileInfo(m_counterFile).absolutePath());
    const int fd = ::open(QFile::encodeName(m_counterFile).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return Unexpected { systemError("The outgoing id cannot be kept") };
    // Two processes never hand out one id.
    ::flock(fd, LOCK_EX);
    char buffer[32] = {};
    const ssize_t read = ::pread(fd, buffer, sizeof buffer - 1, 0);
    bool ok = false;
    qint64 last = read > 0 ? QByteArray(buffer, int(read)).trimmed().toLongLong(&ok) : 0;
    if (!ok || last < 0)
        last = 0;
    const QByteArray next = QByteArray::number(last + 1) + '\n';
    const bool written = ::ftruncate(fd, 0) == 0 && ::pwrite(fd, next.constData(), size_t(next.size()), 0) == next.size()
        && ::fsync(fd) == 0;
    ::flock(fd, LOCK_UN);
    ::close(fd);
    if (!written)
        return Unexpected { systemError("The outgoing id cannot be kept") };
    return last + 1;
}

Result<QByteArray, QString> MaildirDrafts::serialized(const MailDraftMessage& draft)
{
    QString why;
    if (const DesktopStores* stores = DesktopStores::shared(&why))
        return stores->serializedMailDraft(draft);
    return Unexpected { QStringLiteral("The draft cannot be written: %1").arg(why) };
}

Result<MaildirDrafts::Issued, QString> MaildirDrafts::issue(const MailDraftMessage& message) const
{
    const auto serializedMessage = serialized(message);
    if (!serializedMessage)
        return Unexpected { serializedMessage.error() };
    const QByteArray& data = *serializedMessage;
    const QString unique = QStringLiteral("%1.%2.venkal").arg(QDateTime::currentSecsSinceEpoch())
                               .arg(QUuid::createUuid().toString(QUuid::Id128));
    const QString path = QDir(m_folder).filePath(QStringLiteral("tmp/") + unique);
    const Descriptor temporary = openSubfolder(m_folder, "tmp");
    if (temporary.fd < 0)
        return Unexpected { systemError("The drafts folder's tmp cannot be opened") };
    const int fd = ::openat(temporary.fd, QFile::encodeName(unique).constData(),
        O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return Unexpected { systemError("The draft cannot be written") };
    qsizetype written = 0;
    while (written < data.size()) {
        const ssize_t step = ::write(fd, data.constData() + written, size_t(data.size() - written));
        if (step < 0 && errno == EINTR)
            continue;
        if (step <= 0)
            break;
        written += step;
    }
    const bool complete = written == data.size() && ::fsync(fd) == 0;
    ::close(fd);
    if (!complete)
        return Unexpected { systemError("The draft cannot be written") };
    return Issued { path, unique };
}

Result<QString, QString> MaildirDrafts::save(const Issued& issued) const
{
    // The draft flag in the name: mail programs list it with the drafts, never as mail to send.
    const QString savedName = issued.uniqueName + QStringLiteral(":2,D");
    const QString target = QDir(m_folder).filePath(QStringLiteral("cur/") + savedName);
    const Descriptor temporary = openSubfolder(m_folder, "tmp");
    const Descriptor current = openSubfolder(m_folder, "cur");
    if (temporary.fd < 0 || current.fd < 0)
        return Unexpected { systemError("The drafts folder cannot be opened") };
    const QByteArray temporaryName = QFile::encodeName(issued.uniqueName);
    if (::linkat(temporary.fd, temporaryName.constData(), current.fd, QFile::encodeName(savedName).constData(), 0) != 0)
        return Unexpected { systemError("The draft cannot be saved") };
    ::unlinkat(temporary.fd, temporaryName.constData(), 0);
    if (::fsync(current.fd) != 0)
        return Unexpected { systemError("The drafts folder cannot be synced") };
    return target;
}

Result<MailDraftMessage, QString> MaildirDrafts::parsed(const QByteArray& data)
{
    QString why;
    if (const DesktopStores* stores = DesktopStores::shared(&why))
        return stores->parsedMailDraft(data);
    return Unexpected { QStringLiteral("The saved draft cannot be read: %1").arg(why) };
}

namespace {

// Each saved draft of ours in `folder`, newest first, until `found` says it is the one; its path.
template <typename Found> std::optional<QString> findSaved(const QString& folder, Found&& found)
{
    QDir saved(QDir(folder).filePath(QStringLiteral("cur")));
    const QFileInfoList files = saved.entryInfoList({ QStringLiteral("*.venkal:2,*") }, QDir::Files, QDir::Time);
    for (const QFileInfo& info : files) {
        QFile file(info.filePath());
        // A draft is small; one that is not cannot be ours.
        if (info.size() > 4 * 1024 * 1024 || !file.open(QIODevice::ReadOnly))
            continue;
        const auto draft = MaildirDrafts::parsed(file.readAll());
        if (draft && found(*draft))
            return info.filePath();
    }
    return std::nullopt;
}

} // namespace

Result<MailDraftMessage, QString> MaildirDrafts::readBack(const QString& messageID) const
{
    std::optional<MailDraftMessage> read;
    findSaved(m_folder, [&](const MailDraftMessage& draft) {
        if (draft.messageID != messageID)
            return false;
        read = draft;
        return true;
    });
    if (read)
        return *read;
    return Unexpected { QStringLiteral("No saved draft has that Message-ID.") };
}

std::optional<QString> MaildirDrafts::savedDraftFile(const MailDraftMessage& like) const
{
    return findSaved(m_folder, [&](const MailDraftMessage& draft) {
        return draft.to == like.to && draft.cc == like.cc && draft.bcc == like.bcc && draft.subject == like.subject
            && draft.body == like.body;
    });
}

} // namespace venkal
