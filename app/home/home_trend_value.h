#pragma once

#include <QDateTime>
#include <QtGlobal>

namespace venkal {

// One point of a per-day trend line on the Home page.
struct HomeTrendValue {
    QDateTime dayStart;
    qint64 value = 0;

    bool operator==(const HomeTrendValue&) const = default;
};

} // namespace venkal
