#pragma once

#include "app/storage/background_file_store.h"

#include <QString>

#include <future>

namespace venkal::testing {

// Holds a file store's writer on a task of its own until released (or destroyed), so that what
// the store does on the caller's thread alone is seen as a kill at that moment would leave it.
class HeldWriter {
public:
    explicit HeldWriter(BackgroundFileStore& store)
    {
        store.afterWriting(QStringLiteral("held.writer"), [opened = m_opened.get_future().share()](bool) { opened.wait(); });
    }
    ~HeldWriter() { release(); }
    HeldWriter(const HeldWriter&) = delete;
    HeldWriter& operator=(const HeldWriter&) = delete;
    void release()
    {
        if (!m_released)
            m_opened.set_value();
        m_released = true;
    }

private:
    std::promise<void> m_opened;
    bool m_released = false;
};

} // namespace venkal::testing
