#include "insertion/hud/content_action_wait_registry.h"

#include <QTextBoundaryFinder>

namespace venkal {

void ContentActionWaitRegistry::begin(const QUuid& scope, const QVariantMap& attribution, const QDateTime& now)
{
    m_waits.insert(scope, Wait { now, attribution });
}

void ContentActionWaitRegistry::discard(const QUuid& scope)
{
    m_waits.remove(scope);
}

std::optional<QVariantMap> ContentActionWaitRegistry::cancel(const QUuid& scope, const QDateTime& now)
{
    const auto found = m_waits.constFind(scope);
    if (found == m_waits.constEnd())
        return std::nullopt;
    const Wait wait = *found;
    m_waits.erase(found);
    QVariantMap parameters = wait.attribution;
    parameters.insert(QStringLiteral("route"), QStringLiteral("text_result"));
    parameters.insert(QStringLiteral("status"), QStringLiteral("canceled"));
    parameters.insert(QStringLiteral("duration_ms"), SelectionCaptureTelemetry::elapsedMilliseconds(wait.startedAt, now));
    return parameters;
}

qint64 SelectionCaptureTelemetry::elapsedMilliseconds(const QDateTime& start, const QDateTime& now)
{
    if (!start.isValid() || !now.isValid())
        return 0;
    return std::max<qint64>(start.msecsTo(now), 0);
}

qsizetype SelectionCaptureTelemetry::characterCount(const QString& text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

QVariantMap SelectionCaptureTelemetry::parameters(const QString& capturedText, const QDateTime& startedAt, const QDateTime& now)
{
    return {
        { QStringLiteral("source_kind"), QStringLiteral("selected_text") },
        { QStringLiteral("status"), capturedText.isEmpty() ? QStringLiteral("empty") : QStringLiteral("succeeded") },
        { QStringLiteral("character_count"), static_cast<qint64>(characterCount(capturedText)) },
        { QStringLiteral("duration_ms"), elapsedMilliseconds(startedAt, now) },
    };
}

} // namespace venkal
