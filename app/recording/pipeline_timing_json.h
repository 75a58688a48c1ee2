#pragma once

#include "app/storage/json_decoding.h"

#include <QJsonObject>

namespace venkal {

struct PipelineTimingSnapshot;

// The stored form of a run's timings, as history entries keep it under "pipelineTiming": the
// field names as keys, required fields always written, absent optional fields left out.
QJsonObject pipelineTimingJson(const PipelineTimingSnapshot& timing);

// The one reader of that form, for every store and view that reads it: a missing required
// field ("totalDurationSeconds", a present step's "modelName" and "durationSeconds") or a
// value of the wrong type fails the whole record; a missing or null optional field is
// absent; keys it does not know are ignored.
JsonResult<PipelineTimingSnapshot> decodePipelineTiming(const QJsonValue& value, const QString& path = QString());

} // namespace venkal
