#pragma once

namespace venkal {

// Where the start-up's time goes: debug lines of "venkal.startup", each with the wall time
// since the process was made (exec; the kernel knows it to 10 ms) and the CPU time so far, of
// the process and of the calling thread
// (on a loaded machine the wall time waits for a core, the CPU time does not; the process's
// CPU time counts the loading before main() too). Show them with
// QT_LOGGING_RULES="venkal.startup.debug=true"; scripts/startup-figures times the whole start
// from outside.
namespace StartupTrace {

// Called first thing in main().
void begin();
// One line: "<wall> ms after exec, cpu <process> ms (<thread> ms on this thread): <what>";
// the first one also says when main() was entered.
void mark(const char* what);
// One line: "<count> threads <when>: <their names, sorted>".
void threadNames(const char* when);

}  // namespace StartupTrace

}  // namespace venkal
