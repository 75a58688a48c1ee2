#pragma once

// The type lives in the platform layer, which reports it.
#include "platform/running_application.h"
