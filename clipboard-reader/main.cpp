#include "clipboard-support/clipboard_support.h"

// The helper reads a pasteboard or the focused application on the application's behalf.
// Until those reads exist, every argument list is a usage error.
int main(int, char**)
{
    return venkal::clipboard::kExitUsage;
}
