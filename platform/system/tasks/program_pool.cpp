#include "platform/system/tasks/program_pool.h"

#include "platform/system/tasks/thread_name.h"

#include <QCoreApplication>
#include <QString>
#include <QThreadPool>

namespace venkal {

namespace {

// A pool thread idles 30 s after its last job by default: the few jobs of a dictation would
// keep their threads' stacks for that long each time.
constexpr int kIdleThreadMilliseconds = 3000;

} // namespace

QThreadPool* programPool()
{
    // Waited for where Qt waits for its global pool, as the application object ends: a durable
    // write started before the quit finishes before the process does. Never destroyed itself: a
    // static's destructor would wait after the objects its last jobs use are gone.
    static QThreadPool* const pool = [] {
        auto* made = new QThreadPool;
        nameQtThreads(*made, "venkal-worker");
        made->setExpiryTimeout(kIdleThreadMilliseconds);
        qAddPostRoutine([] { programPool()->waitForDone(); });
        return made;
    }();
    return pool;
}

} // namespace venkal
