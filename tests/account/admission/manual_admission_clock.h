#pragma once

#include "account/admission/broker/admission_clock.h"

#include <QDateTime>

namespace venkal::testing {

// A clock that moves only when the test says so; sleeps look at it every few milliseconds.
class ManualAdmissionClock final : public AdmissionClock {
public:
    QDateTime now() const override { return m_start.addMSecs(qint64(m_offset * 1000)); }
    double uptime() const override { return 1000 + m_offset; }
    double continuousNow() const override { return 5000 + m_offset; }
    std::chrono::milliseconds wakeInterval() const override { return std::chrono::milliseconds(2); }

    void advance(double seconds) { m_offset += seconds; }

private:
    QDateTime m_start = QDateTime(QDate(2026, 3, 1), QTime(10, 0), Qt::UTC);
    double m_offset = 0;
};

} // namespace venkal::testing
