#pragma once

#include "tests/support/desktop/accessible_tree.h"

#include <QDBusMessage>
#include <QList>
#include <QObject>
#include <QString>

#include <optional>

namespace venkal::testing {

// What a screen reader is told of a program's objects as they come and go: the accessibility
// bus's object events, each with the name and role of the object it is about read as it
// arrives (an alert may be gone a moment later). It asks the registry for those events as a
// screen reader does, without which a toolkit sends none. Events arrive while the test's event
// loop runs (waitUntil).
class AccessibilityEventRecorder final : public QObject {
    Q_OBJECT
public:
    struct Event {
        QString member; // "StateChanged", "ChildrenChanged"
        QString detail; // "showing", "add"...
        int detail1 = 0;
        AccessibleTree::Node about; // the source, or the child a ChildrenChanged names
        QString name;
        QString description;
        quint32 role = 0;
    };

    // ATSPI_ROLE_ALERT
    static constexpr quint32 alertRole = 2;

    explicit AccessibilityEventRecorder(AccessibleTree& tree);

    // Empty when the bus was reached and every event was registered, else why not.
    QString error() const { return m_error; }
    const QList<Event>& events() const { return m_events; }
    // The names of the alerts the events showed or added, in their order, each once in a row.
    QStringList alertsAnnounced() const;
    // The first alert of that name the events showed or added, from the event numbered `from`
    // on (events().size() before an action: what the action brought).
    std::optional<Event> alert(const QString& name, qsizetype from = 0) const;

private slots:
    void onObjectEvent(const QDBusMessage& message);

private:
    AccessibleTree& m_tree;
    QString m_error;
    QList<Event> m_events;
};

} // namespace venkal::testing
