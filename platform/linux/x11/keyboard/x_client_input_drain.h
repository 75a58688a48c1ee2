#pragma once

#include <sys/types.h>

namespace venkal {

// Whether a local X client's process has taken every event the server sent it so far.
//
// A client that answers no ping can still be seen to have read its keys: the bytes the server
// wrote to its connection wait in the socket's receive queue until it reads them, and a process
// that has read them all and sleeps waiting for input has handled what it read (a toolkit's loop
// handles the events it read before it waits again). Either alone is not enough: the queue is
// empty as soon as the client read its events into its own buffer, and a process sleeps in poll
// too while events it has not read yet wait for it.
enum class XClientInputDrain {
    // Every X connection of the process has nothing unread and the process waits for input.
    drained,
    // Something is unread, or the process runs, is stopped or waits for something else.
    pending,
    // Cannot be told: the process is not ours to look at, its connection is not a local socket,
    // or the kernel does not say.
    unknown,
};

XClientInputDrain xClientInputDrain(pid_t pid);

} // namespace venkal
