#include "app/recording/recording_session.h"

namespace venkal {

namespace {

bool startedFromHomeDashboard(const std::optional<QString>& surface)
{
    return surface && *surface == QLatin1String("home_dashboard");
}

} // namespace

std::optional<QString> RecordingSession::homeAnalyticsSurface(const std::optional<QString>& surface)
{
    return startedFromHomeDashboard(surface) ? surface : std::nullopt;
}

std::optional<QString> RecordingSession::homeAnalyticsEntrySource(
    const std::optional<QString>& surface, const std::optional<QString>& entrySource)
{
    return startedFromHomeDashboard(surface) ? entrySource : std::nullopt;
}

std::optional<QString> RecordingSession::homeAnalyticsSurface() const
{
    return homeAnalyticsSurface(analyticsSurface);
}

std::optional<QString> RecordingSession::homeAnalyticsEntrySource() const
{
    return homeAnalyticsEntrySource(analyticsSurface, analyticsEntrySource);
}

} // namespace venkal
