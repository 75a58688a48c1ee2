#include "app/recording/recording_session.h"

namespace venkal {

namespace {

bool startedFromHomeDashboard(const std::optional<QString>& surface)
{
    return surface && *surface == QLatin1String("home_dashboard");
}

} // namespace

std::optional<QString> RecordingSession::homeAnalyticsSurface() const
{
    return startedFromHomeDashboard(analyticsSurface) ? analyticsSurface : std::nullopt;
}

std::optional<QString> RecordingSession::homeAnalyticsEntrySource() const
{
    return startedFromHomeDashboard(analyticsSurface) ? analyticsEntrySource : std::nullopt;
}

} // namespace venkal
