#pragma once

#include <QObject>

namespace venkal {

// Notices of the machine's power and session state: it is about to sleep, it woke up, its
// displays went dark or woke up, the screen was locked, the user's session stopped being the
// active one. Delivered on the thread the object lives on. A platform that cannot observe one
// of them simply never sends it.
class MachineSleepNotices : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~MachineSleepNotices() override;

signals:
    void willSleep();
    void didWake();
    void screensDidWake();
    void screensDidSleep();
    void screenDidLock();
    void sessionDidResignActive();
};

} // namespace venkal
