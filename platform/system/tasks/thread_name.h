#pragma once

#include <QByteArray>
#include <QByteArrayView>

namespace venkal {

// Names the calling thread as a debugger, `top -H` and /proc show it. The kernel keeps 15 bytes
// and refuses a longer name whole, leaving the program's own name on the thread: the label is
// made to fit (threadNameFor). Every thread of ours is named, so a backtrace or a thread count
// says whose it is.
void nameThisThread(QByteArrayView name);

// The name a thread labelled `label` carries: the label without the program's reverse-domain
// prefix, and when that is still over 15 bytes each of its words shortened alike, so that labels
// of one family that differ in a later word still differ.
QByteArray threadNameFor(QByteArrayView label);

} // namespace venkal
