#pragma once

class QThreadPool;

namespace venkal {

// The pool the program's own background work runs on (file reads and writes, analyses, probes),
// in place of Qt's global pool: its threads carry the program's name for them, "venkal-worker",
// so that a backtrace, `top -H` or a thread count tells the program's work from Qt's, which
// runs on the global pool under a name of its own (program/main.cpp). Made on first use and
// kept for the life of the process; safe from any thread.
QThreadPool* programPool();

} // namespace venkal
