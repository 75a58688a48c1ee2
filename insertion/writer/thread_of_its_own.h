#pragma once

#include <qcoro/qcorotask.h>

#include <functional>

namespace venkal {

// Runs `work` on a thread of its own and resumes the caller on its own thread once the work has
// returned, however soon that is. The call starts the thread before it returns: a caller can
// keep the task and await it later. Awaited on a thread with a Qt event loop.
QCoro::Task<void> runOnThreadOfItsOwn(std::function<void()> work);

} // namespace venkal
