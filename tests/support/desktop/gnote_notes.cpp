#include "tests/support/desktop/gnote_notes.h"

#include <QDBusConnection>
#include <QDBusMessage>

namespace venkal::testing {
namespace {

QDBusMessage askGnote(const QString& busAddress, const QString& method, const QVariantList& arguments)
{
    QDBusConnection bus = QDBusConnection::connectToBus(busAddress, QStringLiteral("venkal-test-gnote-notes"));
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
