#pragma once

#include "dictation/pipeline/voice_success_accounting.h"

#include <QUuid>

#include <qcoro/qcorotask.h>

namespace venkal {

class AppState;
struct VoiceSuccessRecord;

// The hub's records a delivered run is counted in, for that one run: the time savings are
// recorded under the account the run was recorded for. The pipeline timing statistics are
// not kept in this build, so their sink stays empty.
VoiceSuccessSinks hubVoiceSuccessSinks(AppState& hub, const VoiceSuccessRecord& record);

// Whether an accounted dictation's words outlive a kill without anything else holding them:
// History's document with them is on disk, or the writeback ledger's file keeps their record
// for a later start to put into History. Until then a kept recording of them must stay.
QCoro::Task<bool> historyKeepsWordsOf(AppState& hub, QUuid sessionID);

} // namespace venkal
