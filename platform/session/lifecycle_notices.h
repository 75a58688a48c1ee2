#pragma once

#include <QObject>

namespace venkal {

// Application-level lifecycle notices: activation, resignation and termination.
// willTerminate fires once, on the GUI thread, before the event loop ends, for a normal
// quit as well as for SIGTERM and SIGINT, so pending writes can be flushed.
class LifecycleNotices : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~LifecycleNotices() override;

signals:
    void didBecomeActive();
    void didResignActive();
    void willTerminate();
};

}  // namespace venkal
