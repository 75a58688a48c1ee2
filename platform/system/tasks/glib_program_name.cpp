#include "platform/system/tasks/glib_program_name.h"

#include "platform/system/tasks/thread_name.h"

#include <glib.h>

namespace venkal {

void nameGLibThreadsAfterTheProgram()
{
    // The name GTK gives a program it starts, from its file: what GIO tells a peer of it reads
    // as it did under a GTK theme.
    g_set_prgname(kGLibProgramName);
}

} // namespace venkal
