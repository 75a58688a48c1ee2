#include "platform/system/tasks/labelled_serial_worker.h"
#include "platform/system/tasks/thread_name.h"


#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace venkal {

struct LabelledSerialWorker::Thread {
    std::mutex jobLock;
    std::condition_variable wake;
    // Told whenever a job returns.
    std::condition_variable jobReturned;
    std::deque<std::function<void()>> jobs;
    bool stopping = false;
    bool running = false;
    // Guards only `busy`; never held together with a waiter's lock.
    mutable std::mutex stateLock;
    bool busy = false;
    std::thread thread;

    void loop()
    {
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock guard(jobLock);
                wake.wait(guard, [this] { return stopping || !jobs.empty(); });
                if (jobs.empty())
                    return;
                job = std::move(jobs.front());
                jobs.pop_front();
                running = true;
            }
            job();
            // What the job holds goes with it, before anyone waiting for it is told it returned.
            job = nullptr;
            {
                std::lock_guard guard(jobLock);
                running = false;
            }
            jobReturned.notify_all();
        }
    }
};

LabelledSerialWorker::LabelledSerialWorker(const QString& label)
    : m_label(label)
    , m_thread(std::make_shared<Thread>())
{
    // The thread starts with the first job: most workers wait for a recording or a
    // shortcut, and a start-up that makes them all must not pay a thread for each.
}

LabelledSerialWorker::~LabelledSerialWorker()
{
    bool stalled = false;
    bool started = false;
    {
        std::lock_guard guard(m_thread->jobLock);
        m_thread->stopping = true;
        stalled = m_thread->running || !m_thread->jobs.empty();
        started = m_thread->thread.joinable();
    }
    m_thread->wake.notify_all();
    if (!started)
        return;
    if (stalled)
        m_thread->thread.detach();
    else
        m_thread->thread.join();
}

void LabelledSerialWorker::awaitSubmittedJobs()
{
    std::unique_lock guard(m_thread->jobLock);
    if (!m_thread->thread.joinable() || m_thread->thread.get_id() == std::this_thread::get_id())
        return;
    m_thread->jobReturned.wait(guard, [this] { return !m_thread->running && m_thread->jobs.empty(); });
}

bool LabelledSerialWorker::tryAdmit()
{
    {
        std::lock_guard guard(m_thread->jobLock);
        if (m_thread->stopping)
            return false;
    }
    std::lock_guard guard(m_thread->stateLock);
    if (m_thread->busy)
        return false;
    m_thread->busy = true;
    return true;
}

void LabelledSerialWorker::clearBusy()
{
    std::lock_guard guard(m_thread->stateLock);
    m_thread->busy = false;
}

std::function<void()> LabelledSerialWorker::busyRelease() const
{
    return [thread = m_thread] {
        std::lock_guard guard(thread->stateLock);
        thread->busy = false;
    };
}

bool LabelledSerialWorker::isBusy() const
{
    std::lock_guard guard(m_thread->stateLock);
    return m_thread->busy;
}

void LabelledSerialWorker::submit(std::function<void()> job)
{
    {
        std::lock_guard guard(m_thread->jobLock);
        m_thread->jobs.push_back(std::move(job));
        if (!m_thread->thread.joinable()) {
            // Named by itself before its first job: the job is queued already and may ask.
            m_thread->thread = std::thread([thread = m_thread, name = m_label.toUtf8()] {
                nameThisThread(name);
                thread->loop();
            });
        }
    }
    m_thread->wake.notify_one();
}

} // namespace venkal
