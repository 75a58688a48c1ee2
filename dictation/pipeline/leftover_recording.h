#pragma once

#include "dictation/pipeline/failed_recording_store.h"

#include <QDateTime>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>

namespace venkal {

struct RecordingSession;

// A take whose run ended before it was answered (a kill, a quit, a crash while it was recorded
// or processed) is the person's words as much as a take whose request failed. While it is
// recorded, what it is for is written beside it; the next start keeps it with the account it was
// spoken for, to be offered like any take that could not be sent.
namespace LeftoverRecording {

// Where what a recording in flight is for is written: its own name with ".json".
QString descriptionPath(const QString& recordingPath);
// Writes what the take is for (its dictation, its account, its operation) beside the recording
// at 0600. False when it could not be written; the take is still kept at the next start, as a
// dictation of no account.
bool describe(const QString& recordingPath, const RecordingSession& session);
// The take is done with where it was recorded (sent, kept, dropped or cancelled): the recording,
// if it is still there, and what it was for go, so that nothing of it is left in the temporary
// folder. A description without its recording would hold room there until the next start.
void remove(const QString& recordingPath);

// What a leftover recording was found to be.
enum class Outcome {
    kept,        // moved into its account's kept recordings
    empty,       // no sound in it: nothing was said
    unreadable,  // not a recording this program writes (a header never finished)
    notKept,     // it holds sound, but the store could not take it (it stays where it is)
};

// Keeps a leftover recording with what its description says (no description: a dictation of
// the file's own identifier, of no account). The header's sizes are mended first: a recording
// cut by a kill still reads 0. `storeOf` gives the folder of an account (none: no account).
// `kept`, when given, is told the dictation it was kept as and how many older kept recordings
// the bound removed to make room for it.
struct Kept {
    QUuid dictationID;
    int displaced = 0;
};
Outcome keep(const QString& recordingPath,
    const std::function<FailedRecordingStore(const std::optional<QString>&)>& storeOf, const QDateTime& now,
    Kept* kept = nullptr);

} // namespace LeftoverRecording

} // namespace venkal
