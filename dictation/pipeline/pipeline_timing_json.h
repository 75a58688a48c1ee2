#pragma once

#include <QJsonObject>

namespace venkal {

struct PipelineTimingSnapshot;

// The stored form of a run's timings, as history entries keep it under "pipelineTiming": the
// field names as keys, required fields always written, absent optional fields left out.
QJsonObject pipelineTimingJson(const PipelineTimingSnapshot& timing);

} // namespace venkal
