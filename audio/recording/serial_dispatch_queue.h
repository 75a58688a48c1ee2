#pragma once

#include "platform/system/process/after_first_window.h"

#include <QString>
#include <QThread>

#include <functional>

namespace venkal {

// A serial queue: one worker thread, named with the queue's label, that runs the work handed
// to it one item at a time in order. The thread waits for the program's first window; work
// handed over before waits in its queue, and a sync() starts it at once.
class SerialDispatchQueue {
public:
    explicit SerialDispatchQueue(const QString& label);
    ~SerialDispatchQueue();
    SerialDispatchQueue(const SerialDispatchQueue&) = delete;
    SerialDispatchQueue& operator=(const SerialDispatchQueue&) = delete;

    void async(std::function<void()> work);
    // Runs the work and returns when it ran; runs it in place when called on the queue itself.
    void sync(const std::function<void()>& work);
    bool isCurrent() const { return QThread::currentThread() == &m_thread; }
    QString label() const { return m_thread.objectName(); }

private:
    QThread m_thread;
    QObject* m_context = nullptr;
    AfterFirstWindow m_start;
};

}  // namespace venkal
