#include "clipboard-support/clipboard_support.h"
