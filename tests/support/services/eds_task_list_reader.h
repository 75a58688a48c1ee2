#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace venkal::testing {

// The VTODOs of an Evolution Data Server task list, read by a libecal client of the test's own,
// from outside the program that wrote them: what a person's task application would find.
// GLib keeps one session bus connection for the process while anything holds it, so the reader
// points this process's session bus at `busAddress` before each read and lets go of the
// connection after it: each test of one program reads its own desktop's bus.
class EdsTaskListReader {
public:
    struct Task {
        QString uid;
        QString summary;
        // DUE as it is stored ("20261221T090000", with its TZID or "Z"), and as an instant;
        // a date without a time is `dueIsDate` with `due` at that day's local midnight.
        QString dueText;
        QString dueZone;
        QDateTime due;
        bool dueIsDate = false;
    };

    struct Event {
        QString uid;
        QString summary;
        // DTSTART as it is stored ("20270314T100000" with its TZID), and as an instant.
        QString startText;
        QString startZone;
        QDateTime start;
        // DTEND as an instant; invalid without one.
        QDateTime end;
    };

    explicit EdsTaskListReader(QString busAddress);

    // Every VTODO of the source (a task list's uid, "system-task-list" for the built-in
    // one), in the order the service lists them; none with error() when the list cannot be read.
    std::optional<QList<Task>> tasks(const QString& sourceUid);
    // The SUMMARY of every VEVENT of a calendar source ("system-calendar" for the built-in
    // one), as a person's calendar application reads it.
    std::optional<QStringList> eventSummaries(const QString& sourceUid);
    // Every VEVENT of a calendar source with its start, as a calendar application reads it.
    std::optional<QList<Event>> events(const QString& sourceUid);
    // Removes the source (a mail account with its identity left behind) from the registry, as a
    // person removing it in their mail application does; false with error() when it cannot.
    bool removeSource(const QString& sourceUid);
    QString error() const { return m_error; }

private:
    QString m_busAddress;
    QString m_error;
};

} // namespace venkal::testing
