#pragma once

// The type lives in the platform layer, which reports it.
#include "platform/session/running_application.h"
