#pragma once

#include "account/admission/lifecycle/preparation_timing.h"

namespace venkal {

// How long the task authority took to prepare for an upload, and how it ended.
using AuthorityPreparationTiming = PreparationTiming;

}  // namespace venkal
