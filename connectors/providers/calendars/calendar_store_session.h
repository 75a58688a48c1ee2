#pragma once

#include "platform/calendar/calendar_store.h"
#include "platform/system/tasks/labelled_serial_worker.h"

#include <QObject>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace venkal {

// One store opened for one operation, with the worker thread its blocking calls run on. Calls
// run one at a time in the order given; their answers come back on the caller's thread. A call
// still blocked when the session goes keeps its thread (detached) until the store lets go.
class CalendarStoreSession {
public:
    explicit CalendarStoreSession(std::shared_ptr<CalendarStore> store);

    const std::shared_ptr<CalendarStore>& store() const { return m_store; }

    // Runs `job` on the store's thread and hands its value to `deliver` there.
    void submit(std::function<void(CalendarStore&)> job);

    template <class T> QCoro::Task<T> run(std::function<T(CalendarStore&)> job)
    {
        using Completion = SerialWorkerCompletion<std::optional<T>>;
        auto completion = std::make_shared<Completion>(std::nullopt);
        auto resumer = std::make_unique<QObject>();
        completion->setResumer(resumer.get());
        submit([completion, job = std::move(job)](CalendarStore& store) { completion->resolve(job(store)); });
        typename Completion::Awaiter awaiter { completion };
        std::optional<T> value = co_await awaiter;
        resumer.reset();
        co_return std::move(*value);
    }

private:
    std::shared_ptr<CalendarStore> m_store;
    std::shared_ptr<LabelledSerialWorker> m_worker;
};

} // namespace venkal
