#pragma once

#include "tests/support/desktop/accessible_tree.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QThread>

#include <memory>
#include <optional>

namespace venkal::testing {

// What a screen reader is told of a program's objects as they come and go: the accessibility
// bus's object events, each with the name, description and role of the object it is about read
// as it arrives (an alert or a status card may be gone a moment later). It asks the registry for
// those events as a screen reader does, without which a toolkit sends none. Events are taken and
// read on a thread of the recorder's own, so a test busy elsewhere (a long walk of the tree, a
// machine slow to give it a turn) still reads each object while it is there.
class AccessibilityEventRecorder final {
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

    // The tree must outlive the recorder.
    explicit AccessibilityEventRecorder(AccessibleTree& tree);
    ~AccessibilityEventRecorder();
    AccessibilityEventRecorder(const AccessibilityEventRecorder&) = delete;
    AccessibilityEventRecorder& operator=(const AccessibilityEventRecorder&) = delete;

    // Empty when the bus was reached and every event was registered, else why not.
    QString error() const { return m_error; }
    // The events so far.
    QList<Event> events() const;
    // The names of the alerts the events showed or added, in their order, each once in a row.
    QStringList alertsAnnounced() const;
    // The first alert of that name the events showed or added, from the event numbered `from`
    // on (events().size() before an action: what the action brought).
    std::optional<Event> alert(const QString& name, qsizetype from = 0) const;
    // Every event that showed or added an object of that name, of any role, in their order: a
    // card shown for a moment is read here as it was when it showed, however late the test looks.
    QList<Event> shown(const QString& name) const;

private:
    class Listener;

    QString m_error;
    QThread m_thread;
    std::unique_ptr<Listener> m_listener;
};

} // namespace venkal::testing
