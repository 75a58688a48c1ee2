#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <span>
#include <string_view>

class QObject;

namespace venkal {

// Names the calling thread as a debugger, `top -H` and /proc show it. The kernel keeps 15 bytes
// and refuses a longer name whole, leaving the program's own name on the thread: the label is
// made to fit (threadNameFor). Every thread of ours is named, so a backtrace or a thread count
// says whose it is.
void nameThisThread(QByteArrayView label);

// The same for the threads Qt starts itself: a QThread, or a QThreadPool whose threads Qt names
// after the pool. Qt gives a thread its object's name as it starts and the kernel cuts it to 15
// bytes ("com.venkal.resp"); the name made from the label is what it is given instead.
void nameQtThreads(QObject& threadOrPool, QByteArrayView label);

// The program's name as GLib knows it (platform/system/tasks/glib_program_name.h): its pools
// name their threads after it, "pool-" and the name.
inline constexpr char kGLibProgramName[] = "Venkal";

// The name a thread labelled `label` carries: the label without the program's reverse-domain
// prefix, and when that is still over 15 bytes each of its words shortened alike, so that labels
// of one family that differ in a later word still differ.
QByteArray threadNameFor(QByteArrayView label);

// The name to hand a library that starts and names a thread of its own from a string we give it
// (a sound server connection's main loop): threadNameFor, with the label checked against the
// table as every other naming does.
QByteArray threadNameToGive(QByteArrayView label);

// Every label a thread of the program is started with. Two kinds of thread whose names read
// alike cannot be told apart in a thread list, and the shortening cannot see that alone: a new
// kind is declared here, where a test holds every name made from them distinct. A label named
// without being declared is logged.
std::span<const std::string_view> declaredThreadLabels();

// The names the program's libraries give the threads they start and name themselves, as a
// thread list shows them.
std::span<const std::string_view> libraryThreadNames();

// The declared labels, and the library names, of the kinds that run as several threads at once
// (a pool's, one a store's session, one a network manager): two threads of any other kind showing
// one name at once are two kinds sharing a label.
std::span<const std::string_view> manyAtOnceThreadKinds();

} // namespace venkal
