#pragma once

#include "app/recording/recording_session.h"

#include <QDateTime>
#include <QJsonObject>
#include <QUuid>

#include <optional>

namespace venkal {

// What a kept recording was for, written beside it so that a later start can send it again:
// the operation and its style or language, the assistant, the dictation mode and when it was
// recorded; for an instruction spoken to the Smart Actions panel, the content it was about
// (the person's own, kept as privately as the recording). Never the words, the field or
// anything of the window it was for.
namespace KeptRecordingSession {

QJsonObject describe(const RecordingSession& session);
// The dictation of a kept recording, to send again after a restart: its own identifier (the
// same request), what it was for; the field it was for is gone with the last run, so the words
// wait in the fallback panel (a voice command's go to the planner again, a Smart Actions
// instruction is planned again for its content). None for a description that names no
// operation this program sends (an unknown name or language), and for a Smart Actions
// instruction whose content was not kept. `dataNamespace` is the account whose folder
// holds the recording (its words are accounted to it, as a run it starts is): without it, the
// words of a signed-in account's recording would be counted nowhere.
std::optional<RecordingSession> restore(const QUuid& dictationID, const QJsonObject& about, const QDateTime& keptAt,
    const std::optional<QString>& dataNamespace);

} // namespace KeptRecordingSession

} // namespace venkal
