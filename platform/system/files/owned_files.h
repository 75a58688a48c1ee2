#pragma once

#include "platform/system/tasks/result.h"

#include <QByteArray>
#include <QString>

#include <optional>

struct stat;

namespace venkal {

// What stood in the place of a document the application owns, or what became of a write of
// it, for the log and the error center. Names only, never content.
struct StorageProblem {
    enum class Kind {
        // A symbolic link or other entry that is not a regular file, renamed aside as it
        // stood (a link itself, never its target); the document reads as missing.
        movedAside,
        // A document that exists and cannot be read: left as it is, and no write replaces it
        // for the rest of the run.
        unreadable,
        // A document that could be read only in part: its bytes are kept aside whole, and
        // what could be read is used (and written over it).
        keptAside,
        // A document of which nothing could be read: its bytes are kept aside whole, and the
        // defaults take its place (and are written over it).
        keptAsideUnread,
        // A write of the document failed; what it held stays in memory for this run, and
        // the next write tries again.
        notWritten,
    };
    Kind kind = Kind::unreadable;
    QString fileName; // the document's file name
    QString asideName; // movedAside, keptAside, keptAsideUnread: the name of the copy
    QString reason; // unreadable, keptAside, keptAsideUnread, notWritten: why, in the system's words

    // One sentence for the log and the error center.
    QString description() const;
};

// The one way the application touches the files it owns (the defaults documents and the
// file store's documents). A document is opened without following a symbolic link and
// without waiting on a pipe, so whatever stands in a document's place is classified and
// never written through; writes go to a locked temporary file beside the document that is
// flushed and renamed over it; folders are the owner's alone.
namespace OwnedFiles {

// Which file stands at a path, and as what version: a rename over it, or any write into it,
// changes it (the change time moves with every write, whoever makes it). Times come from the
// file system's clock, whose tick is a few milliseconds: a rewrite in place that keeps the
// size, within the tick of the version read, is not told apart.
struct FileIdentity {
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 modifiedNanoseconds = 0;
    qint64 changedNanoseconds = 0;

    bool operator==(const FileIdentity&) const = default;
};

enum class DocumentState {
    absent, // nothing at the path (or a folder on the way is missing)
    regular, // a regular file that was read whole
    notRegular, // a symbolic link, folder, pipe, socket or device: never read, never followed
    unreadable, // something is there and it cannot be read (permissions, I/O error)
};

struct Document {
    DocumentState state = DocumentState::absent;
    QByteArray bytes; // regular only
    FileIdentity identity; // regular only: the file that was read
    int error = 0; // errno of an unreadable document
    // Regular only: the mark the file was written naming (replaceAtomically's `mark`), empty
    // for a file written without one or in a folder that keeps no such names.
    QString mark;

    // Why the document could not be used, for logs: the system's error text or the kind of
    // entry that stands in its place. Never the content.
    QString reason() const;
};

// Reads the document at `path` whole (O_NOFOLLOW, O_NONBLOCK, O_CLOEXEC).
Document read(const QString& path);

// The regular file at `path` (a link is not followed), or nothing.
std::optional<FileIdentity> identify(const QString& path);
// The identity of the file a stat call described.
FileIdentity identityOf(const struct ::stat& info);

// Renames whatever stands at `path` (a link itself, never its target) to `path` + `suffix`,
// then `-2`, `-3`... and never replaces an existing entry. The new path, or nothing.
std::optional<QString> moveAside(const QString& path, const QString& suffix);

// A new file of mode 0600 holding the bytes, flushed to the disk; an existing entry is
// never replaced (then `nameTaken` is set). The path, or nothing.
std::optional<QString> writeNew(const QString& path, const QByteArray& bytes, bool* nameTaken = nullptr);

// Writes the bytes to ".<name>.tmp-XXXXXX" beside `path` (mode 0600, locked with flock for as
// long as it has a name before its rename: where the file system allows, it is written unnamed
// and locked first, so no sweep of stale temporaries can take it), flushes it and renames it
// over `path`, then flushes the folder. A reader, or the next launch after a crash, sees the old document or the new one;
// a symbolic link at `path` is replaced, never written through.
// With `mark`, the new file names it (an extended attribute of the file, set before the rename):
// a reader finds it with these bytes and never with others, whatever moment a kill comes; a
// folder whose file system keeps no such attributes gets the file without it.
Result<Done, QString> replaceAtomically(const QString& path, const QByteArray& bytes, const QString& mark = {});

// Whether a file name is one of replaceAtomically's temporary files.
bool isTemporaryName(const QString& fileName);

// Removes the temporary files that replaceAtomically left in `folder` when a process died
// while writing: only ours by name, only regular files, and only those whose lock can be
// taken (a live writer holds its own). The number removed.
int removeStaleTemporaries(const QString& folder);

// Creates the folder and any missing parent with mode 0700 and tightens an existing folder
// at `path` itself (never a parent the application does not own alone). Fails, saying so,
// when the folder does not let its owner write in it: that is the owner's choice, kept.
Result<Done, QString> makePrivateFolder(const QString& path);
// Takes every right of the group and of others from an existing folder of ours; the owner's
// own rights stay as they are, so a folder the user made read-only (0500) stays so and is
// never widened. A missing folder, a link or another user's folder is left alone.
void tightenFolder(const QString& path);

// The first sibling of `path` named `path` + `suffixPrefix` + anything that holds exactly
// these bytes (compared by size first), or nothing.
std::optional<QString> findIdenticalCopy(const QString& path, const QString& suffixPrefix, const QByteArray& bytes);

// Keeps the bytes of a damaged document beside it once: a copy named `path` + `suffixPrefix`
// + anything that holds them already is the answer (findIdenticalCopy), else a new file
// `path` + `suffixPrefix` + `stamp` (then "-2", "-3"...; writeNew never replaces an entry).
// The copy's path, or nothing when none could be written; `alreadyKept` says whether it was
// there before.
std::optional<QString> keepCopyAside(const QString& path, const QString& suffixPrefix, const QString& stamp,
    const QByteArray& bytes, bool* alreadyKept = nullptr);

// Makes a log of one record a line ready for its first append of a run. A process ended in
// the middle of writing a line (a kill, a power cut) leaves a last line without its line
// break, and the next record would be joined onto it, spoiling both: such a line is ended here,
// so the next record starts a line of its own; the torn record stays as it was. `descriptor` is
// a regular file open for reading and appending (O_RDWR | O_APPEND). False, with errno set,
// when its end could not be read or the break not written.
bool endTornLastLine(int descriptor);

} // namespace OwnedFiles

} // namespace venkal
