#pragma once

#include "app/actions/writing_suggestion.h"
#include "insertion/selection/writing_check_target_transport.h"
#include "platform/access/accessibility_value.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUuid>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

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

// The writing check on screen and what the user does with its suggestions: replace one or all
// in the field the text came from, undo the last replace step, ignore or restore one, copy one
// or the whole revised text, close. Made with the shown content (validated suggestions), the
// field it may write back into (none: copies only) and the presenter's currency test; it
// refuses every action while the test fails and once invalidated. Every asynchronous action
// takes the generation when it starts and touches nothing after a suspension unless the
// generation, validity and currency still hold; a refused action does nothing at all. At most
// one action runs at a time. `changed()` follows every change of what it shows. GUI thread.
class WritingCheckDelivery final : public QObject, public std::enable_shared_from_this<WritingCheckDelivery> {
    Q_OBJECT
public:
    // Per suggestion, keyed by its offset; a suggestion without a stored state is pending.
    enum class ItemState { pending, ignored, replacing, replaced, copying, copied, failed, unknown };
    // The panel-wide message; the latest problem wins and nothing clears it.
    enum class Notice { stale, unsupported, unknown, copyFailed };

    struct AnalyticsEvent {
        enum class Kind { acted, closed };
        Kind kind = Kind::closed;
        // acted: "replace", "replace_all", "undo", "ignore", "unignore", "copy_one",
        // "copy_revised"; outcome "confirmed", "stale", "unsupported", "unknown", "copied",
        // "copy_failed".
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

    // Puts a text on the clipboard; answers whether it was written.
    using CopyWriter = std::function<QCoro::Task<bool>(QString text)>;

    // A delivery with nothing to show.
    WritingCheckDelivery();
    // Without `isCurrent` the delivery is always current.
    WritingCheckDelivery(WritingCheckResult content, std::shared_ptr<WritingCheckTargetTransport> target,
        std::function<bool()> isCurrent = {});
    ~WritingCheckDelivery() override;

    std::function<void(const AnalyticsEvent&)> onAnalyticsEvent;

    const WritingCheckResult& content() const { return m_content; }
    bool hasTarget() const { return m_target != nullptr; }
    bool isValid() const { return m_valid; }
    bool isInvalidated() const { return !m_valid; }
    // Valid and the presenter's test holds.
    bool isCurrent() const;
    bool isBusy() const { return m_busy; }
    std::optional<Notice> notice() const { return m_notice; }
    bool copiedRevised() const { return m_copiedRevised; }
    ItemState itemState(const WritingSuggestion& suggestion) const;

    bool canEditInPlace() const;
    bool canUndo() const;
    // Not while suggestions were left out: the field would get only part of the check.
    bool canReplaceAll() const;
    // The source text with the replaced suggestions: what the field should hold now.
    QString currentText() const;
    // The source text with every suggestion that is not ignored.
    QString revisedText() const;

    void toggleIgnore(const WritingSuggestion& suggestion);
    QCoro::Task<> replace(WritingSuggestion suggestion);
    // The open suggestions in one write of the text they make, in one undo step; where the
    // field refuses that write before making it (a span across formatting), one after the
    // other, stopping at the first refusal.
    QCoro::Task<> replaceAll();
    // Reverts the last replace step, newest edit first.
    QCoro::Task<> undo();
    QCoro::Task<> copy(WritingSuggestion suggestion, CopyWriter writer);
    QCoro::Task<> copyRevised(CopyWriter writer);

    // The panel's close: while the delivery is current it reports the closing, invalidates
    // itself and runs `afterClose`; otherwise it only invalidates itself, so a replaced panel
    // never closes what replaced it.
    std::function<void()> closeAction(std::function<void()> afterClose);
    // Ends the delivery for good: a new generation, not valid, not busy, the target
    // invalidated and dropped.
    void invalidate();

signals:
    void changed();

private:
    // One confirmed edit: where it stood in `currentText()` when it was made, the length of
    // its original.
    struct Edit {
        WritingSuggestion suggestion;
        AccessibilityRange range;
    };

    bool presenterCurrent() const;
    bool stillCurrent(const QUuid& token) const;
    bool isOpen(const WritingSuggestion& suggestion) const;
    void setState(qint64 offset, ItemState state);
    void setBusy(bool busy);
    void setNotice(Notice notice);
    void stop(Notice notice);
    void send(const QString& action, const QString& outcome, int affectedCount);
    QString withSuggestions(const std::function<bool(const WritingSuggestion&)>& included) const;
    QCoro::Task<std::optional<WritingCheckMutationOutcome>> perform(WritingSuggestion suggestion, QUuid token);
    // Several open suggestions as one edit: the span of `currentText()` from the first one's
    // start to the last one's end, that span with all of them replaced, and the receipt of each
    // as if they had been written one after the other (undo reverts them so). None when two
    // of them overlap.
    struct Batch {
        AccessibilityRange span;
        QString replacement;
        QList<Edit> edits;
    };
    std::optional<Batch> batchOf(const QList<WritingSuggestion>& open) const;
    QCoro::Task<std::optional<WritingCheckMutationOutcome>> performAll(QList<WritingSuggestion> open, QUuid token);

    WritingCheckResult m_content;
    std::shared_ptr<WritingCheckTargetTransport> m_target;
    std::function<bool()> m_isCurrent;
    bool m_inPlaceAvailable = false;
    QMap<qint64, ItemState> m_states;
    QSet<qint64> m_applied;
    QSet<qint64> m_uncertainEffects;
    QList<QList<Edit>> m_receipts;
    bool m_busy = false;
    std::optional<Notice> m_notice;
    bool m_copiedRevised = false;
    bool m_valid = true;
    QUuid m_generation;
};

} // namespace venkal
