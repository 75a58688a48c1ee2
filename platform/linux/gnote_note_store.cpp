#include "platform/linux/gnote_note_store.h"

#include <QDBusError>
#include <QDBusMessage>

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

GnoteNoteStore::GnoteNoteStore(BusConnector bus)
    : m_bus(std::move(bus))
{
    if (!m_bus)
        m_bus = [] { return QDBusConnection::sessionBus(); };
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

} // namespace venkal
