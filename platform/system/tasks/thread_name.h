#pragma once

#include <QByteArrayView>

namespace venkal {

// Names the calling thread as a debugger, `top -H` and /proc show it. The kernel keeps 15 bytes
// and refuses a longer name whole, leaving the program's own name on the thread: the name is cut
// to fit instead. Every thread of ours is named, so a backtrace or a thread count says whose it is.
void nameThisThread(QByteArrayView name);

} // namespace venkal
