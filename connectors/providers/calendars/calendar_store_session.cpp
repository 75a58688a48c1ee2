#include "connectors/providers/calendars/calendar_store_session.h"

namespace venkal {

CalendarStoreSession::CalendarStoreSession(std::shared_ptr<CalendarStore> store)
    : m_store(std::move(store))
    , m_worker(std::make_shared<LabelledSerialWorker>(QStringLiteral("com.venkal.calendar-store")))
{
}

void CalendarStoreSession::submit(std::function<void(CalendarStore&)> job)
{
    m_worker->submit([store = m_store, job = std::move(job)] { job(*store); });
}

} // namespace venkal
