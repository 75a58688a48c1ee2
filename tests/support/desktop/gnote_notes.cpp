#include "tests/support/desktop/gnote_notes.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QScopeGuard>
#include <QUuid>

namespace venkal::testing {
namespace {

QDBusMessage askGnote(const QString& busAddress, const QString& method, const QVariantList& arguments)
{
    // A connection of its own for each question, closed after: a name used again would stand for
    // the bus of an earlier desktop of the same test program, long gone.
    const QString name = QStringLiteral("venkal-test-gnote-notes-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    const auto close = qScopeGuard([&] { QDBusConnection::disconnectFromBus(name); });
    QDBusConnection bus = QDBusConnection::connectToBus(busAddress, name);
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.gnome.Gnote"), QStringLiteral("/org/gnome/Gnote/RemoteControl"),
        QStringLiteral("org.gnome.Gnote.RemoteControl"), method);
    call.setArguments(arguments);
    return bus.call(call);
}

} // namespace

QStringList gnoteNotes(const QString& busAddress)
{
    const QDBusMessage answer = askGnote(busAddress, QStringLiteral("ListAllNotes"), {});
    return answer.type() == QDBusMessage::ReplyMessage && !answer.arguments().isEmpty() ? answer.arguments().first().toStringList()
                                                                                      : QStringList {};
}

QString gnoteNoteText(const QString& busAddress, const QString& uri)
{
    const QDBusMessage answer = askGnote(busAddress, QStringLiteral("GetNoteContents"), { uri });
    return answer.type() == QDBusMessage::ReplyMessage && !answer.arguments().isEmpty() ? answer.arguments().first().toString() : QString();
}

} // namespace venkal::testing
