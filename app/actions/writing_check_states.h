#pragma once

#include "app/actions/writing_suggestion.h"
#include "insertion/selection/writing_check_native_target.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>

namespace venkal {

// A writing check shown in the smart-actions panel. Compared by value, so writing the same
// result again does not reset what the user already did with its suggestions.
struct WritingCheckResult {
    QString officialID;
    QString sourceText;
    // In the order the backend sent them.
    QList<WritingSuggestion> suggestions;
    int droppedCount = 0;

    bool operator==(const WritingCheckResult&) const = default;
};

// The per-suggestion delivery states of the writing check on screen. Shared with the work that
// replaces or copies a suggestion; once invalidated, that work must not report into it any more.
// Made with the content it shows, the field it may write back into (none without one) and a
// currency test; it refuses to act while the test fails.
class WritingCheckDelivery {
public:
    struct AnalyticsEvent {
        enum class Kind { acted, closed };
        Kind kind = Kind::closed;
        // acted
        QString action;
        QString outcome;
        int affectedCount = 0;
        // closed
        int appliedCount = 0;
        int ignoredCount = 0;
        int copiedCount = 0;
        bool revisedCopied = false;
        int suggestionCount = 0;
        int droppedCount = 0;
        bool inPlaceAvailable = false;

        bool operator==(const AnalyticsEvent&) const = default;
    };

    WritingCheckDelivery() = default;
    WritingCheckDelivery(WritingCheckResult content, std::shared_ptr<WritingCheckNativeTarget> target,
        std::function<bool()> isCurrent)
        : m_content(std::move(content)), m_target(std::move(target)), m_isCurrent(std::move(isCurrent))
    {
    }

    std::function<void(const AnalyticsEvent&)> onAnalyticsEvent;

    const WritingCheckResult& content() const { return m_content; }
    bool hasTarget() const { return m_target != nullptr; }
    bool isValid() const { return !m_invalidated; }
    bool isInvalidated() const { return m_invalidated; }
    bool isCurrent() const { return !m_invalidated && (!m_isCurrent || m_isCurrent()); }
    // A copy made through the panel: counted for the closing report.
    void noteCopied() { ++m_copied; }

    void invalidate()
    {
        m_invalidated = true;
        if (m_target)
            m_target->invalidate();
        m_target.reset();
    }
    // The panel's close: while the delivery is valid and current it reports the closing,
    // invalidates itself and runs `afterClose`; otherwise it only invalidates itself, so a
    // replaced panel never closes what replaced it.
    std::function<void()> closeAction(std::function<void()> afterClose)
    {
        return [this, afterClose = std::move(afterClose)] {
            if (!isCurrent()) {
                invalidate();
                return;
            }
            AnalyticsEvent closed;
            closed.kind = AnalyticsEvent::Kind::closed;
            closed.copiedCount = m_copied;
            closed.suggestionCount = int(m_content.suggestions.size());
            closed.droppedCount = m_content.droppedCount;
            closed.inPlaceAvailable = m_target != nullptr;
            if (onAnalyticsEvent)
                onAnalyticsEvent(closed);
            invalidate();
            if (afterClose)
                afterClose();
        };
    }

private:
    WritingCheckResult m_content;
    std::shared_ptr<WritingCheckNativeTarget> m_target;
    std::function<bool()> m_isCurrent;
    bool m_invalidated = false;
    int m_copied = 0;
};

} // namespace venkal
