#pragma once

#include "account/admission/lifecycle/preparation_timing.h"

namespace venkal {

// How long the anonymous (guest) session took to prepare, and how it ended.
using AnonymousSessionPreparationTiming = PreparationTiming;

}  // namespace venkal
