#pragma once

namespace venkal {

// Gives GLib the program's name (kGLibProgramName), which its pools name their threads after
// ("pool" alone when it was given none; the desktop data server's client runs its calls on one)
// and which GIO tells a peer of the program. Call it before any thread starts: each pool thread
// reads it as it starts.
void nameGLibThreadsAfterTheProgram();

} // namespace venkal
