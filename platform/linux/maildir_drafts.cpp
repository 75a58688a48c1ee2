// GLib's headers name a struct field "signals", which Qt defines as a keyword: they come first,
// with Qt's keyword put aside.
#pragma push_macro("signals")
#undef signals
#include <gmime/gmime.h>
#pragma pop_macro("signals")

#include "platform/linux/maildir_drafts.h"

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
#include <memory>
#include <mutex>

namespace venkal {

namespace {

void initializeMime()
{
    static std::once_flag once;
    std::call_once(once, [] { g_mime_init(); });
}

template <class T> struct Unref {
    void operator()(T* object) const
    {
        if (object)
            g_object_unref(object);
    }
};
template <class T> using Owned = std::unique_ptr<T, Unref<T>>;

QString systemError(const char* what)
{
    return QString::fromUtf8(what) + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
}

// Encoded words of at most 45 bytes of UTF-8 each, cut at scalar boundaries, folded one to a
// line: blanks at the ends, tabs and every other character survive the round trip.
QByteArray encodedSubject(const QString& subject)
{
    QByteArrayList words;
    QByteArray chunk;
    for (const char32_t scalar : subject.toUcs4()) {
        const QByteArray bytes = QString::fromUcs4(&scalar, 1).toUtf8();
        if (chunk.size() + bytes.size() > 45) {
            words.append("=?UTF-8?B?" + chunk.toBase64() + "?=");
            chunk.clear();
        }
        chunk += bytes;
    }
    if (!chunk.isEmpty())
        words.append("=?UTF-8?B?" + chunk.toBase64() + "?=");
    return " " + words.join("\n ") + "\n";
}

QStringList addressesOf(InternetAddressList* list)
{
    QStringList addresses;
    if (!list)
        return addresses;
    const int count = internet_address_list_length(list);
    for (int i = 0; i < count; ++i) {
        InternetAddress* address = internet_address_list_get_address(list, i);
        if (INTERNET_ADDRESS_IS_MAILBOX(address))
            addresses.append(QString::fromUtf8(internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(address))));
    }
    return addresses;
}

bool syncPath(const QString& path, int flags)
{
    const int fd = ::open(QFile::encodeName(path).constData(), flags | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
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

Result<bool, QString> MaildirDrafts::ensureWritable() const
{
    QDir root(m_folder);
    for (const char* sub : { "tmp", "cur", "new" }) {
        if (!root.mkpath(QString::fromLatin1(sub)))
            return Unexpected { QStringLiteral("The drafts folder %1 cannot be made.").arg(m_folder) };
    }
    if (::access(QFile::encodeName(root.filePath(QStringLiteral("tmp"))).constData(), W_OK) != 0
        || ::access(QFile::encodeName(root.filePath(QStringLiteral("cur"))).constData(), W_OK) != 0)
        return Unexpected { systemError("The drafts folder cannot be written") };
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

QByteArray MaildirDrafts::serialized(const MailDraftMessage& draft)
{
    initializeMime();
    Owned<GMimeMessage> message(g_mime_message_new(TRUE));
    g_mime_message_add_mailbox(message.get(), GMIME_ADDRESS_TYPE_FROM, nullptr, draft.sender.toUtf8().constData());
    const struct {
        GMimeAddressType type;
        const QStringList& list;
    } recipients[] = { { GMIME_ADDRESS_TYPE_TO, draft.to }, { GMIME_ADDRESS_TYPE_CC, draft.cc }, { GMIME_ADDRESS_TYPE_BCC, draft.bcc } };
    for (const auto& recipient : recipients)
        for (const QString& address : recipient.list)
            g_mime_message_add_mailbox(message.get(), recipient.type, nullptr, address.toUtf8().constData());
    if (!draft.subject.isEmpty()) {
        g_mime_object_set_header(GMIME_OBJECT(message.get()), "Subject", "-", nullptr);
        GMimeHeader* header = g_mime_header_list_get_header(g_mime_object_get_header_list(GMIME_OBJECT(message.get())), "Subject");
        g_mime_header_set_raw_value(header, encodedSubject(draft.subject).constData());
    }
    g_mime_message_set_message_id(message.get(), draft.messageID.toUtf8().constData());
    GDateTime* now = g_date_time_new_now_local();
    g_mime_message_set_date(message.get(), now);
    g_date_time_unref(now);

    Owned<GMimeTextPart> part(g_mime_text_part_new_with_subtype("plain"));
    g_mime_text_part_set_charset(part.get(), "utf-8");
    const QByteArray body = draft.body.toUtf8();
    Owned<GMimeStream> content(g_mime_stream_mem_new_with_buffer(body.constData(), size_t(body.size())));
    Owned<GMimeDataWrapper> wrapper(g_mime_data_wrapper_new_with_stream(content.get(), GMIME_CONTENT_ENCODING_DEFAULT));
    g_mime_part_set_content(GMIME_PART(part.get()), wrapper.get());
    // Base64 keeps every byte: CR LF, long lines and a final line feed read back as written.
    g_mime_part_set_content_encoding(GMIME_PART(part.get()), GMIME_CONTENT_ENCODING_BASE64);
    g_mime_message_set_mime_part(message.get(), GMIME_OBJECT(part.get()));

    Owned<GMimeStream> out(g_mime_stream_mem_new());
    g_mime_object_write_to_stream(GMIME_OBJECT(message.get()), nullptr, out.get());
    GByteArray* bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(out.get()));
    return QByteArray(reinterpret_cast<const char*>(bytes->data), int(bytes->len));
}

Result<MaildirDrafts::Issued, QString> MaildirDrafts::issue(const MailDraftMessage& message) const
{
    const QByteArray data = serialized(message);
    const QString unique = QStringLiteral("%1.%2.venkal").arg(QDateTime::currentSecsSinceEpoch())
                               .arg(QUuid::createUuid().toString(QUuid::Id128));
    const QString path = QDir(m_folder).filePath(QStringLiteral("tmp/") + unique);
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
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
    const QString target = QDir(m_folder).filePath(QStringLiteral("cur/") + issued.uniqueName + QStringLiteral(":2,D"));
    if (::link(QFile::encodeName(issued.temporaryPath).constData(), QFile::encodeName(target).constData()) != 0)
        return Unexpected { systemError("The draft cannot be saved") };
    ::unlink(QFile::encodeName(issued.temporaryPath).constData());
    if (!syncPath(QDir(m_folder).filePath(QStringLiteral("cur")), O_RDONLY | O_DIRECTORY))
        return Unexpected { systemError("The drafts folder cannot be synced") };
    return target;
}

Result<MailDraftMessage, QString> MaildirDrafts::parsed(const QByteArray& data)
{
    initializeMime();
    Owned<GMimeStream> stream(g_mime_stream_mem_new_with_buffer(data.constData(), size_t(data.size())));
    Owned<GMimeParser> parser(g_mime_parser_new_with_stream(stream.get()));
    Owned<GMimeMessage> message(g_mime_parser_construct_message(parser.get(), nullptr));
    if (!message)
        return Unexpected { QStringLiteral("The saved draft is not a message.") };
    MailDraftMessage draft;
    draft.messageID = QString::fromUtf8(g_mime_message_get_message_id(message.get()));
    const QStringList from = addressesOf(g_mime_message_get_from(message.get()));
    draft.sender = from.value(0);
    draft.to = addressesOf(g_mime_message_get_addresses(message.get(), GMIME_ADDRESS_TYPE_TO));
    draft.cc = addressesOf(g_mime_message_get_addresses(message.get(), GMIME_ADDRESS_TYPE_CC));
    draft.bcc = addressesOf(g_mime_message_get_addresses(message.get(), GMIME_ADDRESS_TYPE_BCC));
    draft.subject = QString::fromUtf8(g_mime_message_get_subject(message.get()));
    GMimeObject* body = g_mime_message_get_mime_part(message.get());
    if (!body || !GMIME_IS_TEXT_PART(body))
        return Unexpected { QStringLiteral("The saved draft has no text.") };
    char* text = g_mime_text_part_get_text(GMIME_TEXT_PART(body));
    draft.body = QString::fromUtf8(text);
    g_free(text);
    return draft;
}

Result<MailDraftMessage, QString> MaildirDrafts::readBack(const QString& messageID) const
{
    QDir saved(QDir(m_folder).filePath(QStringLiteral("cur")));
    const QStringList names = saved.entryList({ QStringLiteral("*.venkal:2,*") }, QDir::Files);
    for (const QString& name : names) {
        QFile file(saved.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        // A draft is small; one that is not cannot be ours.
        if (file.size() > 4 * 1024 * 1024)
            continue;
        auto draft = parsed(file.readAll());
        if (draft && draft->messageID == messageID)
            return draft;
    }
    return Unexpected { QStringLiteral("No saved draft has that Message-ID.") };
}

} // namespace venkal
