#pragma once

namespace venkal {

// A core file of this process would hold what it holds in memory: the account's tokens, the
// connectors' secrets, the installation secret and the text the person dictated. Made
// non-dumpable, the kernel writes no core file for it (whatever the shell's limit or the
// machine's crash collector), and other processes of the same user can no longer attach to
// it or read its memory through /proc.
struct CoreDumpGuard {
    // Marks this process non-dumpable; true when the kernel took it. Called once at program
    // start, before any secret is read. A debugging build keeps its core files.
    static bool forbidCoreDumps();

    // Whether the kernel would write a core file of this process.
    static bool isDumpable();
};

} // namespace venkal
