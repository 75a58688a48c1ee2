#include "platform/system/process/after_first_window.h"

#include <mutex>
#include <utility>
#include <vector>

namespace venkal {

// One start. Its own lock is held while it runs, so that cancelling waits for a start in flight
// and the owner's members are never made and dropped at once.
struct AfterFirstWindow::Entry {
    std::mutex lock;
    std::function<void()> start;

    void run()
    {
        std::lock_guard guard(lock);
        if (!start)
            return;
        const std::function<void()> once = std::exchange(start, nullptr);
        once();
    }

    void drop()
    {
        std::lock_guard guard(lock);
        start = nullptr;
    }
};

namespace {

struct Held {
    std::mutex lock;
    bool held = false;
    std::vector<std::weak_ptr<AfterFirstWindow::Entry>> waiting;
};

Held& held()
{
    static Held shared;
    return shared;
}

} // namespace

AfterFirstWindow::AfterFirstWindow(std::function<void()> start) : m_entry(std::make_shared<Entry>())
{
    m_entry->start = std::move(start);
    {
        Held& state = held();
        std::lock_guard guard(state.lock);
        if (state.held) {
            state.waiting.push_back(m_entry);
            return;
        }
    }
    m_entry->run();
}

AfterFirstWindow::~AfterFirstWindow()
{
    cancel();
}

AfterFirstWindow::AfterFirstWindow(AfterFirstWindow&& other) noexcept : m_entry(std::move(other.m_entry)) { }

AfterFirstWindow& AfterFirstWindow::operator=(AfterFirstWindow&& other) noexcept
{
    if (this != &other) {
        cancel();
        m_entry = std::move(other.m_entry);
    }
    return *this;
}

void AfterFirstWindow::startNow()
{
    if (m_entry)
        m_entry->run();
}

void AfterFirstWindow::cancel()
{
    if (m_entry)
        m_entry->drop();
}

void AfterFirstWindow::hold()
{
    Held& state = held();
    std::lock_guard guard(state.lock);
    state.held = true;
}

void AfterFirstWindow::release()
{
    std::vector<std::weak_ptr<Entry>> waiting;
    {
        Held& state = held();
        std::lock_guard guard(state.lock);
        state.held = false;
        waiting.swap(state.waiting);
    }
    for (const std::weak_ptr<Entry>& weak : waiting) {
        if (const std::shared_ptr<Entry> entry = weak.lock())
            entry->run();
    }
}

bool AfterFirstWindow::isHeld()
{
    Held& state = held();
    std::lock_guard guard(state.lock);
    return state.held;
}

} // namespace venkal
