#pragma once

// The binding is made by the common-text read in insertion/.
#include "insertion/focus/common_text_source_binding.h"
