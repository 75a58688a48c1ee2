#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

namespace venkal {

// The recordings of dictations whose recognition failed, kept in the account's own folder
// until they are sent again or discarded: the person's words are never lost to a failed
// request. The folder is the owner's alone and each recording readable by the owner alone;
// it holds at most eight recordings, none older than a week (older ones and those past the
// count go first, oldest first). A recording is named by its dictation ("<id>.<ext>"), and
// what it was for beside it ("<id>.json"), so a later start can still send it.
class FailedRecordingStore {
public:
    // One kept recording: its dictation, the file, when it was kept and what it was for (the
    // description given to keep(); empty when there was none or it cannot be read).
    struct Kept {
        QUuid dictationID;
        QString path;
        QDateTime keptAt;
        QJsonObject about;
    };

    static constexpr int kMaximumRecordings = 8;
    static constexpr qint64 kMaximumAgeSeconds = 7 * 24 * 3600;

    explicit FailedRecordingStore(QString folder);

    // The name of an account's folder of kept recordings, from the account's data namespace
    // ("local" before any account): every character but ASCII letters, digits, '.', '_' and '-'
    // becomes one '_' (a character beyond the basic plane, or a lone half of one, too), and a
    // name that would be empty or hidden starts with "account". Read at every start, before the
    // window: plain character tests, no pattern to compile.
    static QString accountFolderName(const std::optional<QString>& dataNamespace);

    // Moves the recording into the folder (a copy when it cannot be moved; the source then
    // goes) and answers where it is kept; none when it could not be kept, and then `error`
    // holds the system's reason (ENOSPC: the disk is full; 0: there was nothing to keep). A
    // copy is whole or absent: a copy cut short by the disk is never offered as the words. A
    // recording that is already the kept one stays as it is; a recording of a dictation already
    // kept (its copy sent again) replaces it in its place, and so removes no other; when that
    // copy is gone or the disk has no room for it, the one kept before stays as it is and is
    // answered (the copy goes). `displaced` counts the older recordings the bound removed to make
    // room for this one.
    std::optional<QString> keep(const QString& recordingPath, const QUuid& dictationID, const QDateTime& now,
        const QJsonObject& about = {}, int* error = nullptr, int* displaced = nullptr);
    // The kept recording of a dictation; none when there is none.
    std::optional<QString> recording(const QUuid& dictationID) const;
    // Removes a dictation's recording (sent, or discarded by the person); true when one went.
    bool remove(const QUuid& dictationID);
    // Moves every recording of `other` (with what it was for) into this folder: the data of
    // another account is taken over, its kept words with it. One already here stays as it is;
    // the bound holds after, and `displaced` counts the recordings it removed (for the person
    // to be told). The number moved.
    int takeOver(const FailedRecordingStore& other, const QDateTime& now, int* displaced = nullptr);
    // What a run that ended mid-way left, cleared before anything is offered: the copies of a
    // Send again or a keep that a kill interrupted, and recordings past the bound in count or
    // age. Only at start, while nothing is being sent.
    void tidy(const QDateTime& now);
    // Every kept recording, newest first.
    QStringList recordings() const;
    // The same with what each was for.
    QList<Kept> kept() const;

    const QString& folder() const { return m_folder; }

    // Copies `source` whole to `target` through a temporary name beside it: written at 0600,
    // flushed and renamed, the folder flushed. 0 when done, else the system's error number,
    // and then nothing is left behind.
    static int copyWhole(const QString& source, const QString& target);

private:
    // The number removed for the count (not for their age).
    int prune(int keepAtMost, const QDateTime& now);
    QString descriptionPath(const QString& recordingPath) const;

    QString m_folder;
};

} // namespace venkal
