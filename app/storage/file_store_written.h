#pragma once

#include <qcoro/qcorotask.h>

#include <functional>

namespace venkal {

// A store's afterWriting(done) call, whose `done` runs on the store's own thread.
using AfterWritingRequest = std::function<void(std::function<void(bool written)> done)>;

// Whether the document the request names is on disk, handed back to the awaiting thread.
QCoro::Task<bool> writtenToDisk(AfterWritingRequest afterWriting);

} // namespace venkal
