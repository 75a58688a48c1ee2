#pragma once

// The helper's exit statuses and the rest of what the application and the helper agree on.
#include "clipboard-support/core/clipboard_reader_protocol.h"
