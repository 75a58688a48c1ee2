#pragma once

#include "platform/system/tasks/result.h"

#include <QDBusConnection>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace venkal {

// The desktop's note store: Gnote's remote control on the session bus. Every call blocks for at
// most its time-out, so it belongs on a worker thread, never on the GUI thread.
class GnoteNoteStore {
public:
    enum class FailureKind {
        // Nobody owns the name and it cannot be started.
        notRunning,
        // The bus refused the call.
        accessRefused,
        // No connection to the bus, or it went away.
        disconnected,
        // No answer within the call's time-out.
        timedOut,
        // Any other error the store answered with.
        failed,
    };
    struct Failure {
        FailureKind kind = FailureKind::failed;
        QString message;
    };
    template <class T> using Answer = Result<T, Failure>;
    // A connection for the calling thread; the default is the session bus.
    using BusConnector = std::function<QDBusConnection()>;

    static const QString& serviceName();
    // The tag that files a note into a notebook.
    static QString notebookTag(const QString& notebook);
    static bool isNotebookTag(const QString& tag);

    // A note as Gnote wrote it into its file: what Gnote loads at its next start.
    struct SavedNote {
        QString title;
        // The whole text, its first line being the title.
        QString text;
        // When Gnote made the note and last changed its text, as its file says: the same moment
        // for a note that still holds the text Gnote gave it, untouched since.
        QString created;
        QString changed;
        bool untouchedSinceMade() const { return !created.isEmpty() && created == changed; }
        // When Gnote made it; invalid when its file does not say.
        QDateTime createdAt() const;
    };

    // `notesFolders` are where Gnote may keep its notes' files, the first holding one wins; the
    // default is the desktop's own and a sandboxed Gnote's.
    explicit GnoteNoteStore(BusConnector bus = {}, QStringList notesFolders = {});

    Answer<QString> version(int timeoutMs) const;
    // The bus's unique name of the Gnote process that owns the store's name now, asked of the bus
    // itself (it answers while Gnote is stopped); notRunning while no process owns it.
    Answer<QString> owner(int timeoutMs) const;
    // When the process behind a unique name started, read from /proc; none when it cannot be read.
    std::optional<QDateTime> ownerStartedAt(const QString& owner, int timeoutMs) const;
    // Calls `changed` on the calling thread's loop whenever the store's name changes owner, while
    // `context` lives. The calling thread must run an event loop: the application's.
    void watchOwner(QObject* context, std::function<void()> changed) const;
    // What a create left unanswered at its time-out answers once Gnote does, on the application's
    // thread: a stopped or busy Gnote still makes the note when it wakes. A time-out when it has
    // not answered within lateAnswerMs either.
    using LateAnswer = std::function<void(Answer<QString>)>;
    static constexpr int lateAnswerMs = 10 * 60 * 1000;

    // The new note's address, or empty when the title is taken already. With `late`, an answer
    // that comes after the time-out is handed to it instead of dropped.
    Answer<QString> createNamedNote(const QString& title, int timeoutMs, LateAnswer late = {}) const;
    Answer<QString> createNote(int timeoutMs, LateAnswer late = {}) const;
    Answer<bool> setNoteContents(const QString& uri, const QString& text, int timeoutMs) const;
    Answer<bool> addTagToNote(const QString& uri, const QString& tag, int timeoutMs) const;
    Answer<bool> noteExists(const QString& uri, int timeoutMs) const;
    // The address of the note of that title, empty when Gnote holds none.
    Answer<QString> findNote(const QString& title, int timeoutMs) const;
    // The whole text, its first line being the title.
    Answer<QString> noteContents(const QString& uri, int timeoutMs) const;
    Answer<QString> noteTitle(const QString& uri, int timeoutMs) const;
    Answer<QStringList> tagsForNote(const QString& uri, int timeoutMs) const;
    Answer<QStringList> notesWithTag(const QString& tag, int timeoutMs) const;
    // None while Gnote has not written the note's file (it does so a few seconds after a
    // change, and what it has not written is lost when it ends), or when the file does not parse.
    // Reads a file: never on the GUI thread either.
    std::optional<SavedNote> savedNote(const QString& uri) const;
    // savedNote once what it reads `holds`, looked at again as soon as a file in the notes
    // folders is written or moved into place; none at the deadline. Blocks: a worker's call.
    std::optional<SavedNote> awaitSavedNote(
        const QString& uri, const std::function<bool(const SavedNote&)>& holds, QDeadlineTimer deadline) const;

private:
    template <class T> Answer<T> call(const QString& method, const QVariantList& arguments, int timeoutMs) const;
    Answer<QString> callAnsweringLate(const QString& method, const QVariantList& arguments, int timeoutMs, LateAnswer late) const;

    BusConnector m_bus;
    QStringList m_notesFolders;
};

} // namespace venkal
