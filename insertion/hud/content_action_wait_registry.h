#pragma once

#include <QDateTime>
#include <QHash>
#include <QUuid>
#include <QVariantMap>

#include <optional>

namespace venkal {

// The content actions whose AI request runs behind a HUD processing scope: when each wait
// began and how it is attributed in analytics. A cancelled wait becomes the parameters of
// "content_action_resolved". Values missing from an attribution are invalid QVariants.
// GUI thread; kept by the hub, nothing persisted.
class ContentActionWaitRegistry {
public:
    // Records a wait under the scope's identifier, replacing one already there.
    void begin(const QUuid& scope, const QVariantMap& attribution, const QDateTime& now);
    // Forgets the wait, if any.
    void discard(const QUuid& scope);
    // Forgets the wait and returns its attribution with "route" "text_result", "status"
    // "canceled" and "duration_ms" in place; none without a wait.
    std::optional<QVariantMap> cancel(const QUuid& scope, const QDateTime& now);

    int count() const { return static_cast<int>(m_waits.size()); }

private:
    struct Wait {
        QDateTime startedAt;
        QVariantMap attribution;
    };
    QHash<QUuid, Wait> m_waits;
};

// The parameters of "content_source_prepared" for a selection read.
struct SelectionCaptureTelemetry {
    SelectionCaptureTelemetry() = delete;

    // "source_kind", "status" ("empty" only for a text without characters), "character_count"
    // in user-perceived characters, "duration_ms".
    static QVariantMap parameters(const QString& capturedText, const QDateTime& startedAt, const QDateTime& now);
    // Whole milliseconds from `start` to `now`, 0 when negative.
    static qint64 elapsedMilliseconds(const QDateTime& start, const QDateTime& now);
    // Grapheme clusters.
    static qsizetype characterCount(const QString& text);
};

} // namespace venkal
