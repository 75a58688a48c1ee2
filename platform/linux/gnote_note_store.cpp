#include "platform/linux/gnote_note_store.h"

#include <QDBusError>
#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QScopeGuard>
#include <QThread>
#include <QXmlStreamReader>

#include <algorithm>

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace venkal {

namespace {

GnoteNoteStore::FailureKind failureKindOf(const QDBusError& error)
{
    switch (error.type()) {
    case QDBusError::ServiceUnknown:
    case QDBusError::NoServer:
        return GnoteNoteStore::FailureKind::notRunning;
    case QDBusError::AccessDenied:
        return GnoteNoteStore::FailureKind::accessRefused;
    case QDBusError::Disconnected:
        return GnoteNoteStore::FailureKind::disconnected;
    case QDBusError::NoReply:
    case QDBusError::Timeout:
    case QDBusError::TimedOut:
        return GnoteNoteStore::FailureKind::timedOut;
    default:
        break;
    }
    // An activation that could not start the store is as good as no store.
    if (error.name().startsWith(QStringLiteral("org.freedesktop.DBus.Error.Spawn"))
        || error.name() == QStringLiteral("org.freedesktop.DBus.Error.NameHasNoOwner"))
        return GnoteNoteStore::FailureKind::notRunning;
    return GnoteNoteStore::FailureKind::failed;
}

} // namespace

const QString& GnoteNoteStore::serviceName()
{
    static const QString name = QStringLiteral("org.gnome.Gnote");
    return name;
}

QString GnoteNoteStore::notebookTag(const QString& notebook)
{
    return QStringLiteral("system:notebook:") + notebook;
}

bool GnoteNoteStore::isNotebookTag(const QString& tag)
{
    return tag.startsWith(QStringLiteral("system:notebook:"), Qt::CaseInsensitive);
}

GnoteNoteStore::GnoteNoteStore(BusConnector bus, QStringList notesFolders)
    : m_bus(std::move(bus))
    , m_notesFolders(std::move(notesFolders))
{
    if (!m_bus)
        m_bus = [] { return QDBusConnection::sessionBus(); };
    if (m_notesFolders.isEmpty())
        m_notesFolders = { QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/gnote"),
            QDir::homePath() + QStringLiteral("/.var/app/org.gnome.Gnote/data/gnote") };
}

template <class T>
GnoteNoteStore::Answer<T> GnoteNoteStore::call(const QString& method, const QVariantList& arguments, int timeoutMs) const
{
    QDBusConnection bus = m_bus();
    if (!bus.isConnected())
        return Unexpected { Failure { FailureKind::disconnected, QStringLiteral("No connection to the session bus.") } };
    QDBusMessage message = QDBusMessage::createMethodCall(serviceName(), QStringLiteral("/org/gnome/Gnote/RemoteControl"),
        QStringLiteral("org.gnome.Gnote.RemoteControl"), method);
    message.setArguments(arguments);
    const QDBusMessage reply = bus.call(message, QDBus::Block, std::max(1, timeoutMs));
    if (reply.type() != QDBusMessage::ReplyMessage) {
        const QDBusError error(reply);
        return Unexpected { Failure { failureKindOf(error), error.message().isEmpty() ? error.name() : error.message() } };
    }
    const QVariant value = reply.arguments().value(0);
    if (!value.canConvert<T>())
        return Unexpected { Failure { FailureKind::failed, QStringLiteral("Gnote answered %1 with an unexpected type.").arg(method) } };
    return value.value<T>();
}

GnoteNoteStore::Answer<QString> GnoteNoteStore::version(int timeoutMs) const
{
    return call<QString>(QStringLiteral("Version"), {}, timeoutMs);
}

GnoteNoteStore::Answer<QString> GnoteNoteStore::createNamedNote(const QString& title, int timeoutMs) const
{
    return call<QString>(QStringLiteral("CreateNamedNote"), { title }, timeoutMs);
}

GnoteNoteStore::Answer<QString> GnoteNoteStore::createNote(int timeoutMs) const
{
    return call<QString>(QStringLiteral("CreateNote"), {}, timeoutMs);
}

GnoteNoteStore::Answer<bool> GnoteNoteStore::setNoteContents(const QString& uri, const QString& text, int timeoutMs) const
{
    return call<bool>(QStringLiteral("SetNoteContents"), { uri, text }, timeoutMs);
}

GnoteNoteStore::Answer<bool> GnoteNoteStore::addTagToNote(const QString& uri, const QString& tag, int timeoutMs) const
{
    return call<bool>(QStringLiteral("AddTagToNote"), { uri, tag }, timeoutMs);
}

GnoteNoteStore::Answer<bool> GnoteNoteStore::noteExists(const QString& uri, int timeoutMs) const
{
    return call<bool>(QStringLiteral("NoteExists"), { uri }, timeoutMs);
}

GnoteNoteStore::Answer<QString> GnoteNoteStore::noteContents(const QString& uri, int timeoutMs) const
{
    return call<QString>(QStringLiteral("GetNoteContents"), { uri }, timeoutMs);
}

GnoteNoteStore::Answer<QString> GnoteNoteStore::noteTitle(const QString& uri, int timeoutMs) const
{
    return call<QString>(QStringLiteral("GetNoteTitle"), { uri }, timeoutMs);
}

GnoteNoteStore::Answer<QStringList> GnoteNoteStore::tagsForNote(const QString& uri, int timeoutMs) const
{
    return call<QStringList>(QStringLiteral("GetTagsForNote"), { uri }, timeoutMs);
}

GnoteNoteStore::Answer<QStringList> GnoteNoteStore::notesWithTag(const QString& tag, int timeoutMs) const
{
    return call<QStringList>(QStringLiteral("GetAllNotesWithTag"), { tag }, timeoutMs);
}

std::optional<GnoteNoteStore::SavedNote> GnoteNoteStore::savedNote(const QString& uri) const
{
    // The address names the file: only Gnote's own form of it, so no address reaches another.
    static const QRegularExpression address(QStringLiteral("^note://gnote/([0-9A-Za-z-]{1,64})$"));
    const QRegularExpressionMatch match = address.match(uri);
    if (!match.hasMatch())
        return std::nullopt;
    for (const QString& folder : m_notesFolders) {
        QFile file(folder + QLatin1Char('/') + match.captured(1) + QStringLiteral(".note"));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        // A note's file is small; one that is not is not a note Gnote loads.
        if (file.size() > 64 * 1024 * 1024)
            return std::nullopt;
        QXmlStreamReader reader(&file);
        SavedNote saved;
        bool hasText = false;
        while (!reader.atEnd()) {
            if (reader.readNext() != QXmlStreamReader::StartElement)
                continue;
            if (reader.name() == u"title") {
                saved.title = reader.readElementText();
            } else if (reader.name() == u"note-content") {
                // The text's markup (links, styles) wraps the characters; the characters are the text.
                saved.text = reader.readElementText(QXmlStreamReader::IncludeChildElements);
                hasText = true;
            }
        }
        if (reader.hasError() || !hasText)
            return std::nullopt;
        return saved;
    }
    return std::nullopt;
}

std::optional<GnoteNoteStore::SavedNote> GnoteNoteStore::awaitSavedNote(
    const QString& uri, const std::function<bool(const SavedNote&)>& holds, QDeadlineTimer deadline) const
{
    // Gnote writes a note's file seconds after the change; woken by the folder's own events, the
    // wait ends as the file is in place rather than at a poll's next turn.
    const int events = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    const auto closing = qScopeGuard([events] {
        if (events >= 0)
            ::close(events);
    });
    bool watching = false;
    if (events >= 0) {
        for (const QString& folder : m_notesFolders) {
            if (::inotify_add_watch(events, QFile::encodeName(folder).constData(), IN_CLOSE_WRITE | IN_MOVED_TO | IN_ONLYDIR) >= 0)
                watching = true;
        }
    }
    for (;;) {
        std::optional<SavedNote> saved = savedNote(uri);
        if (saved && holds(*saved))
            return saved;
        if (deadline.hasExpired())
            return std::nullopt;
        // A folder Gnote has not made yet has no watch: it is looked at again soon. A watched one
        // is looked at now and then too, should an event be lost to a full queue.
        const qint64 left = deadline.isForever() ? 1000 : std::max<qint64>(deadline.remainingTime(), 0);
        const int wait = int(std::min<qint64>(left, watching ? 1000 : 100));
        if (!watching) {
            QThread::msleep(wait);
            continue;
        }
        pollfd ready { events, POLLIN, 0 };
        if (::poll(&ready, 1, wait) > 0) {
            char drained[4096];
            while (::read(events, drained, sizeof drained) > 0) {
            }
        }
    }
}

} // namespace venkal
