#include "platform/linux/gnote_note_store.h"

#include <QCoreApplication>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QScopeGuard>
#include <QThread>
#include <QTimeZone>
#include <QTimer>
#include <QXmlStreamReader>

#include <algorithm>
#include <memory>
#include <utility>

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

template <class T> GnoteNoteStore::Answer<T> answerOf(const QDBusMessage& reply, const QString& method)
{
    using Failure = GnoteNoteStore::Failure;
    if (reply.type() != QDBusMessage::ReplyMessage) {
        const QDBusError error(reply);
        return Unexpected { Failure { failureKindOf(error), error.message().isEmpty() ? error.name() : error.message() } };
    }
    const QVariant value = reply.arguments().value(0);
    if (!value.canConvert<T>())
        return Unexpected { Failure { GnoteNoteStore::FailureKind::failed, QStringLiteral("Gnote answered %1 with an unexpected type.").arg(method) } };
    return value.value<T>();
}

QDBusMessage remoteControlCall(const QString& method, const QVariantList& arguments)
{
    QDBusMessage message = QDBusMessage::createMethodCall(GnoteNoteStore::serviceName(), QStringLiteral("/org/gnome/Gnote/RemoteControl"),
        QStringLiteral("org.gnome.Gnote.RemoteControl"), method);
    message.setArguments(arguments);
    return message;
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
    return answerOf<T>(bus.call(remoteControlCall(method, arguments), QDBus::Block, std::max(1, timeoutMs)), method);
}

GnoteNoteStore::Answer<QString> GnoteNoteStore::callAnsweringLate(
    const QString& method, const QVariantList& arguments, int timeoutMs, LateAnswer late) const
{
    QDBusConnection bus = m_bus();
    if (!bus.isConnected())
        return Unexpected { Failure { FailureKind::disconnected, QStringLiteral("No connection to the session bus.") } };
    // The call's own time-out is the late one: the reply is kept past the caller's time-out.
    const QDBusPendingCall pending = bus.asyncCall(remoteControlCall(method, arguments), lateAnswerMs);
    {
        QEventLoop waiting;
        QDBusPendingCallWatcher watcher(pending);
        QObject::connect(&watcher, &QDBusPendingCallWatcher::finished, &waiting, &QEventLoop::quit);
        QTimer::singleShot(std::max(1, timeoutMs), &waiting, &QEventLoop::quit);
        if (!pending.isFinished())
            waiting.exec();
    }
    if (pending.isFinished())
        return answerOf<QString>(pending.reply(), method);
    QCoreApplication* application = QCoreApplication::instance();
    if (application && late) {
        // Watched where the application's loop runs, since the caller's thread may have none once
        // it returns. A call watched once already tells a new watcher nothing when it ended
        // meanwhile: that end is read at once, and the answer handed over once either way.
        QMetaObject::invokeMethod(
            application,
            [application, pending, late = std::move(late), method] {
                auto handed = std::make_shared<bool>(false);
                const auto hand = [late, method, handed](const QDBusPendingCall& answered) {
                    if (std::exchange(*handed, true))
                        return;
                    late(answerOf<QString>(answered.reply(), method));
                };
                auto* watcher = new QDBusPendingCallWatcher(pending, application);
                QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [hand](QDBusPendingCallWatcher* done) {
                    done->deleteLater();
                    hand(*done);
                });
                if (pending.isFinished()) {
                    watcher->deleteLater();
                    hand(pending);
                }
            },
            Qt::QueuedConnection);
    }
    return Unexpected { Failure { FailureKind::timedOut, QStringLiteral("Gnote did not answer %1 in time.").arg(method) } };
}

GnoteNoteStore::Answer<QString> GnoteNoteStore::version(int timeoutMs) const
{
    return call<QString>(QStringLiteral("Version"), {}, timeoutMs);
}

GnoteNoteStore::Answer<QString> GnoteNoteStore::owner(int timeoutMs) const
{
    QDBusConnection bus = m_bus();
    if (!bus.isConnected())
        return Unexpected { Failure { FailureKind::disconnected, QStringLiteral("No connection to the session bus.") } };
    QDBusMessage ask = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetNameOwner"));
    ask.setArguments({ serviceName() });
    return answerOf<QString>(bus.call(ask, QDBus::Block, std::max(1, timeoutMs)), QStringLiteral("GetNameOwner"));
}

std::optional<QDateTime> GnoteNoteStore::ownerStartedAt(const QString& owner, int timeoutMs) const
{
    QDBusConnection bus = m_bus();
    if (!bus.isConnected())
        return std::nullopt;
    QDBusMessage ask = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetConnectionUnixProcessID"));
    ask.setArguments({ owner });
    const QDBusMessage reply = bus.call(ask, QDBus::Block, std::max(1, timeoutMs));
    if (reply.type() != QDBusMessage::ReplyMessage)
        return std::nullopt;
    const uint pid = reply.arguments().value(0).toUInt();
    if (pid == 0)
        return std::nullopt;
    // The process's start in clock ticks after boot (the 22nd field, counted after the name's
    // closing parenthesis, since the name may hold spaces), and the boot's own time.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray line = stat.readAll();
    const qsizetype nameEnd = line.lastIndexOf(')');
    if (nameEnd < 0)
        return std::nullopt;
    const QList<QByteArray> fields = line.mid(nameEnd + 2).split(' ');
    bool ok = false;
    const qulonglong ticks = fields.value(19).toULongLong(&ok);
    if (!ok)
        return std::nullopt;
    QFile system(QStringLiteral("/proc/stat"));
    if (!system.open(QIODevice::ReadOnly))
        return std::nullopt;
    qint64 bootSeconds = -1;
    for (const QByteArray& entry : system.readAll().split('\n')) {
        if (entry.startsWith("btime "))
            bootSeconds = entry.mid(6).trimmed().toLongLong(&ok);
    }
    const long perSecond = ::sysconf(_SC_CLK_TCK);
    if (!ok || bootSeconds < 0 || perSecond <= 0)
        return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(bootSeconds * 1000 + qint64(ticks) * 1000 / perSecond, QTimeZone::utc());
}

void GnoteNoteStore::watchOwner(QObject* context, std::function<void()> changed) const
{
    auto* watcher = new QDBusServiceWatcher(serviceName(), m_bus(), QDBusServiceWatcher::WatchForOwnerChange, context);
    QObject::connect(watcher, &QDBusServiceWatcher::serviceOwnerChanged, context, [changed = std::move(changed)] { changed(); });
}

GnoteNoteStore::Answer<QString> GnoteNoteStore::createNamedNote(const QString& title, int timeoutMs, LateAnswer late) const
{
    if (late)
        return callAnsweringLate(QStringLiteral("CreateNamedNote"), { title }, timeoutMs, std::move(late));
    return call<QString>(QStringLiteral("CreateNamedNote"), { title }, timeoutMs);
}

GnoteNoteStore::Answer<QString> GnoteNoteStore::createNote(int timeoutMs, LateAnswer late) const
{
    if (late)
        return callAnsweringLate(QStringLiteral("CreateNote"), {}, timeoutMs, std::move(late));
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

GnoteNoteStore::Answer<QString> GnoteNoteStore::findNote(const QString& title, int timeoutMs) const
{
    return call<QString>(QStringLiteral("FindNote"), { title }, timeoutMs);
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

QDateTime GnoteNoteStore::SavedNote::createdAt() const
{
    // Gnote writes microseconds; the milliseconds are precision enough to order it.
    static const QRegularExpression fraction(QStringLiteral("(\\.\\d{3})\\d+"));
    QString at = created;
    at.replace(fraction, QStringLiteral("\\1"));
    return QDateTime::fromString(at, Qt::ISODateWithMs);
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
            } else if (reader.name() == u"create-date") {
                saved.created = reader.readElementText().trimmed();
            } else if (reader.name() == u"last-change-date") {
                saved.changed = reader.readElementText().trimmed();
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
