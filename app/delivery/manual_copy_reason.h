#pragma once

// The type lives with the target captures in insertion/, which report it.
#include "insertion/focus/manual_copy_reason.h"
