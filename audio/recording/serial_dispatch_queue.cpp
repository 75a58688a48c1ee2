#include "audio/recording/serial_dispatch_queue.h"

#include "platform/system/tasks/thread_name.h"

#include <QMetaObject>

namespace venkal {

SerialDispatchQueue::SerialDispatchQueue(const QString& label)
{
    nameQtThreads(m_thread, label.toUtf8());
    m_context = new QObject;
    m_context->moveToThread(&m_thread);
    m_start = AfterFirstWindow([this] { m_thread.start(); });
}

SerialDispatchQueue::~SerialDispatchQueue()
{
    m_start.cancel();
    m_thread.quit();
    m_thread.wait();
    delete m_context;
}

void SerialDispatchQueue::async(std::function<void()> work)
{
    QMetaObject::invokeMethod(m_context, std::move(work), Qt::QueuedConnection);
}

void SerialDispatchQueue::sync(const std::function<void()>& work)
{
    if (isCurrent()) {
        work();
        return;
    }
    m_start.startNow();
    QMetaObject::invokeMethod(m_context, [&work] { work(); }, Qt::BlockingQueuedConnection);
}

}  // namespace venkal
