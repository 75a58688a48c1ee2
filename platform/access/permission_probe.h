#pragma once

#include <qcoro/qcorotask.h>

namespace venkal {

// Reads whether one system permission the application relies on is held right now. The
// answer may take a round trip to a desktop service, so it is awaited; it never blocks the
// GUI thread and never shows a prompt. A probe that cannot reach what it asks reports
// "not granted".
class PermissionProbe {
public:
    virtual ~PermissionProbe();
    virtual QCoro::Task<bool> isGranted() = 0;
};

} // namespace venkal
