#pragma once

#include "platform/session/lifecycle_notices.h"

#include <QPointer>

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

    // Routes SIGTERM, SIGINT and SIGHUP into QCoreApplication::quit() on the GUI thread. Only one
    // object of the process can hold the handlers; false when another one does or the
    // pipe cannot be made. The previous handlers come back when this object goes.
    bool installTerminationSignalHandlers();

private:
    void onApplicationStateChanged(Qt::ApplicationState state);
    void onTerminationSignal();
    void restoreSignalHandlers();

    bool m_active = false;
    bool m_terminationNoticed = false;
    bool m_handlersInstalled = false;
    QPointer<QSocketNotifier> m_signalNotifier;
};

} // namespace venkal
