#pragma once

#include <QDateTime>
#include <QtGlobal>

#include <optional>

namespace venkal {

// The workflow activity shown on the dashboard.
struct HomeWorkflowActivitySnapshot {
    qint64 successfulRunCount = 0;
    std::optional<QDateTime> firstSuccessfulRunAt;

    static HomeWorkflowActivitySnapshot empty() { return {}; }

    bool operator==(const HomeWorkflowActivitySnapshot&) const = default;
};

} // namespace venkal
