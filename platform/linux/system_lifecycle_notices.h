#pragma once

#include "platform/session/lifecycle_notices.h"

#include <QPointer>

#include <chrono>
#include <optional>

class QSocketNotifier;

namespace venkal {

// Lifecycle notices of this process: activation follows the application state, and
// termination is the application's about-to-quit, which also ends a SIGTERM, SIGINT or
// SIGHUP once the handlers are installed, so that those take the normal quit path.
class SystemLifecycleNotices final : public LifecycleNotices {
    Q_OBJECT
public:
    explicit SystemLifecycleNotices(QObject* parent = nullptr);
    ~SystemLifecycleNotices() override;

    // Routes SIGTERM, SIGINT and SIGHUP into the end of the event loop on the GUI thread, whatever
    // windows are open: a window that ignores its close (a sheet asking whether to save) does
    // not keep the program alive, as it would refuse QCoreApplication::quit(). Only one object
    // of the process can hold the handlers; false when another one does or the pipe cannot be
    // made. The previous handlers come back when this object goes. With a deadline, a quit that
    // has not ended the process that long after the signal (a step of the way out that hangs)
    // ends it by that signal.
    bool installTerminationSignalHandlers(std::optional<std::chrono::milliseconds> quitDeadline = std::nullopt);

private:
    void onApplicationStateChanged(Qt::ApplicationState state);
    void onTerminationSignal();
    void restoreSignalHandlers();

    bool m_active = false;
    bool m_terminationNoticed = false;
    bool m_handlersInstalled = false;
    std::optional<std::chrono::milliseconds> m_quitDeadline;
    QPointer<QSocketNotifier> m_signalNotifier;
};

} // namespace venkal
