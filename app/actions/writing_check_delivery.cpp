#include "app/actions/writing_check_applier.h"
#include "app/actions/writing_check_states.h"

#include <QPointer>
#include <QSet>
#include <QStringView>

#include <algorithm>
#include <utility>

namespace venkal {
namespace {

QString outcomeValue(WritingCheckMutationOutcome outcome)
{
    switch (outcome) {
    case WritingCheckMutationOutcome::confirmed:
        return QStringLiteral("confirmed");
    case WritingCheckMutationOutcome::stale:
        return QStringLiteral("stale");
    // A write the field refused is, to the record, as unsupported as one refused before it.
    case WritingCheckMutationOutcome::unsupported:
    case WritingCheckMutationOutcome::failed:
        return QStringLiteral("unsupported");
    case WritingCheckMutationOutcome::unknown:
        return QStringLiteral("unknown");
    }
    return QStringLiteral("unknown");
}

} // namespace

WritingCheckDelivery::WritingCheckDelivery() : m_generation(QUuid::createUuid()) { }

WritingCheckDelivery::WritingCheckDelivery(
    WritingCheckResult content, std::shared_ptr<WritingCheckTargetTransport> target, std::function<bool()> isCurrent)
    : m_content(std::move(content))
    , m_target(std::move(target))
    , m_isCurrent(std::move(isCurrent))
    , m_inPlaceAvailable(m_target != nullptr)
    , m_generation(QUuid::createUuid())
{
}

WritingCheckDelivery::~WritingCheckDelivery() = default;

bool WritingCheckDelivery::presenterCurrent() const { return !m_isCurrent || m_isCurrent(); }

bool WritingCheckDelivery::isCurrent() const { return m_valid && presenterCurrent(); }

bool WritingCheckDelivery::stillCurrent(const QUuid& token) const
{
    return m_generation == token && m_valid && presenterCurrent();
}

WritingCheckDelivery::ItemState WritingCheckDelivery::itemState(const WritingSuggestion& suggestion) const
{
    return m_states.value(suggestion.offset, ItemState::pending);
}

bool WritingCheckDelivery::isOpen(const WritingSuggestion& suggestion) const
{
    return m_content.suggestions.contains(suggestion) && !m_applied.contains(suggestion.offset)
        && itemState(suggestion) != ItemState::ignored;
}

bool WritingCheckDelivery::canEditInPlace() const { return m_valid && m_target && presenterCurrent(); }

bool WritingCheckDelivery::canUndo() const { return canEditInPlace() && !m_busy && !m_receipts.isEmpty(); }

bool WritingCheckDelivery::canReplaceAll() const
{
    if (!canEditInPlace() || m_busy || m_content.droppedCount != 0)
        return false;
    return std::any_of(m_content.suggestions.cbegin(), m_content.suggestions.cend(), [this](const WritingSuggestion& s) {
        return isOpen(s) && itemState(s) != ItemState::unknown;
    });
}

QString WritingCheckDelivery::withSuggestions(const std::function<bool(const WritingSuggestion&)>& included) const
{
    QList<WritingSuggestion> chosen;
    for (const WritingSuggestion& suggestion : m_content.suggestions) {
        if (included(suggestion))
            chosen.append(suggestion);
    }
    return WritingCheckApplier::apply(chosen, m_content.sourceText);
}

QString WritingCheckDelivery::currentText() const
{
    return withSuggestions([this](const WritingSuggestion& s) { return m_applied.contains(s.offset); });
}

QString WritingCheckDelivery::revisedText() const
{
    return withSuggestions([this](const WritingSuggestion& s) { return itemState(s) != ItemState::ignored; });
}

void WritingCheckDelivery::setState(qint64 offset, ItemState state)
{
    if (m_states.contains(offset) && m_states.value(offset) == state)
        return;
    m_states.insert(offset, state);
    emit changed();
}

void WritingCheckDelivery::setBusy(bool busy)
{
    if (m_busy == busy)
        return;
    m_busy = busy;
    emit changed();
}

void WritingCheckDelivery::setNotice(Notice notice)
{
    if (m_notice == notice)
        return;
    m_notice = notice;
    emit changed();
}

// The field is no longer to be written: copies and ignore decisions go on without it.
void WritingCheckDelivery::stop(Notice notice)
{
    setNotice(notice);
    if (const std::shared_ptr<WritingCheckTargetTransport> target = std::exchange(m_target, nullptr)) {
        target->invalidate();
        emit changed();
    }
}

void WritingCheckDelivery::send(const QString& action, const QString& outcome, int affectedCount)
{
    if (!onAnalyticsEvent)
        return;
    AnalyticsEvent event;
    event.kind = AnalyticsEvent::Kind::acted;
    event.action = action;
    event.outcome = outcome;
    event.affectedCount = affectedCount;
    onAnalyticsEvent(event);
}

void WritingCheckDelivery::toggleIgnore(const WritingSuggestion& suggestion)
{
    if (!m_valid || m_busy || m_applied.contains(suggestion.offset) || !m_content.suggestions.contains(suggestion))
        return;
    const bool wasIgnored = itemState(suggestion) == ItemState::ignored;
    setState(suggestion.offset, wasIgnored ? ItemState::pending : ItemState::ignored);
    if (m_copiedRevised) {
        m_copiedRevised = false;
        emit changed();
    }
    send(wasIgnored ? QStringLiteral("unignore") : QStringLiteral("ignore"), QStringLiteral("confirmed"), 1);
}

QCoro::Task<std::optional<WritingCheckMutationOutcome>> WritingCheckDelivery::perform(
    WritingSuggestion suggestion, QUuid token)
{
    if (!m_valid || !m_target || !presenterCurrent())
        co_return std::nullopt;
    // Where the suggestion stands in the field now: the replaced ones before it moved it.
    qint64 shift = 0;
    for (const WritingSuggestion& applied : m_content.suggestions) {
        if (m_applied.contains(applied.offset) && applied.offset < suggestion.offset)
            shift += applied.replacement.size() - applied.original.size();
    }
    const AccessibilityRange range { suggestion.offset + shift, suggestion.original.size() };
    setState(suggestion.offset, ItemState::replacing);
    const std::shared_ptr<WritingCheckTargetTransport> target = m_target;
    auto writing = target->replace(currentText(), range, suggestion.replacement);
    const WritingCheckMutationOutcome outcome = co_await std::move(writing);
    if (!stillCurrent(token)) {
        invalidate();
        co_return std::nullopt;
    }
    switch (outcome) {
    case WritingCheckMutationOutcome::confirmed:
        m_applied.insert(suggestion.offset);
        if (!m_receipts.isEmpty())
            m_receipts.last().append(Edit { suggestion, range });
        setState(suggestion.offset, ItemState::replaced);
        break;
    case WritingCheckMutationOutcome::stale:
        setState(suggestion.offset, ItemState::failed);
        stop(Notice::stale);
        break;
    // Refused by the field, which still holds its text: the change is left to be copied.
    case WritingCheckMutationOutcome::unsupported:
    case WritingCheckMutationOutcome::failed:
        setState(suggestion.offset, ItemState::failed);
        stop(Notice::unsupported);
        break;
    case WritingCheckMutationOutcome::unknown:
        // Perhaps written: never written again, and never counted as applied.
        m_uncertainEffects.insert(suggestion.offset);
        setState(suggestion.offset, ItemState::unknown);
        stop(Notice::unknown);
        break;
    }
    co_return outcome;
}

std::optional<WritingCheckDelivery::Batch> WritingCheckDelivery::batchOf(const QList<WritingSuggestion>& open) const
{
    QSet<qint64> opened;
    for (const WritingSuggestion& suggestion : open)
        opened.insert(suggestion.offset);
    QList<WritingSuggestion> ordered = m_content.suggestions;
    std::stable_sort(ordered.begin(), ordered.end(),
        [](const WritingSuggestion& a, const WritingSuggestion& b) { return a.offset < b.offset; });
    const QString current = currentText();
    Batch batch;
    qint64 appliedShift = 0; // of the replaced ones before: where a suggestion stands in `current`
    qint64 batchShift = 0; // of the batch's own before it: where it stands once they are in
    qint64 cursor = -1;
    for (const WritingSuggestion& suggestion : ordered) {
        const qint64 difference = suggestion.replacement.size() - suggestion.original.size();
        if (m_applied.contains(suggestion.offset)) {
            appliedShift += difference;
            continue;
        }
        if (!opened.remove(suggestion.offset))
            continue;
        const qint64 location = suggestion.offset + appliedShift;
        if (cursor < 0) {
            batch.span.location = location;
            cursor = location;
        }
        if (location < cursor || location + suggestion.original.size() > current.size())
            return std::nullopt;
        batch.replacement += QStringView(current).sliced(cursor, location - cursor);
        batch.replacement += suggestion.replacement;
        cursor = location + suggestion.original.size();
        batch.edits.append(Edit { suggestion, AccessibilityRange { location + batchShift, suggestion.original.size() } });
        batchShift += difference;
    }
    if (cursor < 0)
        return std::nullopt;
    batch.span.length = cursor - batch.span.location;
    return batch;
}

QCoro::Task<std::optional<WritingCheckMutationOutcome>> WritingCheckDelivery::performAll(
    QList<WritingSuggestion> open, QUuid token)
{
    if (!m_valid || !m_target || !presenterCurrent())
        co_return std::nullopt;
    std::optional<Batch> batch = batchOf(open);
    if (!batch)
        co_return WritingCheckMutationOutcome::unsupported;
    // The states change together, so the panel redraws once for the whole run, not per item.
    QMap<qint64, ItemState> before;
    for (const Edit& edit : batch->edits) {
        before.insert(edit.suggestion.offset, itemState(edit.suggestion));
        m_states.insert(edit.suggestion.offset, ItemState::replacing);
    }
    emit changed();
    const std::shared_ptr<WritingCheckTargetTransport> target = m_target;
    auto writing = target->replace(currentText(), batch->span, batch->replacement);
    const WritingCheckMutationOutcome outcome = co_await std::move(writing);
    if (!stillCurrent(token)) {
        invalidate();
        co_return std::nullopt;
    }
    switch (outcome) {
    case WritingCheckMutationOutcome::confirmed:
        for (const Edit& edit : batch->edits) {
            m_applied.insert(edit.suggestion.offset);
            m_states.insert(edit.suggestion.offset, ItemState::replaced);
        }
        if (!m_receipts.isEmpty())
            m_receipts.last().append(batch->edits);
        emit changed();
        break;
    case WritingCheckMutationOutcome::unsupported:
        // Refused before anything was written: the states are as they were, for the walk.
        for (auto it = before.cbegin(); it != before.cend(); ++it)
            m_states.insert(it.key(), it.value());
        emit changed();
        break;
    case WritingCheckMutationOutcome::stale:
    case WritingCheckMutationOutcome::failed:
        // Nothing was written: the first of them is the one the field refused.
        for (auto it = before.cbegin(); it != before.cend(); ++it)
            m_states.insert(it.key(), it.value());
        m_states.insert(batch->edits.first().suggestion.offset, ItemState::failed);
        emit changed();
        stop(outcome == WritingCheckMutationOutcome::stale ? Notice::stale : Notice::unsupported);
        break;
    case WritingCheckMutationOutcome::unknown:
        // Perhaps written, all of them: none is written again or counted as applied.
        for (const Edit& edit : batch->edits) {
            m_uncertainEffects.insert(edit.suggestion.offset);
            m_states.insert(edit.suggestion.offset, ItemState::unknown);
        }
        emit changed();
        stop(Notice::unknown);
        break;
    }
    co_return outcome;
}

QCoro::Task<> WritingCheckDelivery::replace(WritingSuggestion suggestion)
{
    if (!m_valid || !m_target || !presenterCurrent() || m_busy || !m_content.suggestions.contains(suggestion)
        || m_applied.contains(suggestion.offset) || itemState(suggestion) == ItemState::ignored
        || itemState(suggestion) == ItemState::unknown)
        co_return;
    // The panel may let go of the delivery while the field is written.
    const std::shared_ptr<WritingCheckDelivery> keep = weak_from_this().lock();
    setBusy(true);
    const QUuid token = m_generation;
    m_receipts.append(QList<Edit> {});
    auto writing = perform(suggestion, token);
    const std::optional<WritingCheckMutationOutcome> outcome = co_await std::move(writing);
    if (!m_receipts.isEmpty() && m_receipts.last().isEmpty())
        m_receipts.removeLast();
    if (m_generation == token)
        setBusy(false);
    if (outcome)
        send(QStringLiteral("replace"), outcomeValue(*outcome), *outcome == WritingCheckMutationOutcome::confirmed ? 1 : 0);
}

QCoro::Task<> WritingCheckDelivery::replaceAll()
{
    if (!canReplaceAll())
        co_return;
    const std::shared_ptr<WritingCheckDelivery> keep = weak_from_this().lock();
    setBusy(true);
    const QUuid token = m_generation;
    m_receipts.append(QList<Edit> {});
    int confirmed = 0;
    bool wrote = false;
    bool silent = false;
    std::optional<WritingCheckMutationOutcome> failure;
    const QList<WritingSuggestion> suggestions = m_content.suggestions;
    QList<WritingSuggestion> open;
    for (const WritingSuggestion& suggestion : suggestions) {
        if (isOpen(suggestion) && itemState(suggestion) != ItemState::unknown)
            open.append(suggestion);
    }
    // One write for all of them: a field proves and reads back its whole text for each write,
    // so writing them one by one costs the field's length once per suggestion.
    bool walk = true;
    if (open.size() > 1) {
        walk = false;
        auto writing = performAll(open, token);
        const std::optional<WritingCheckMutationOutcome> outcome = co_await std::move(writing);
        if (!outcome)
            silent = true;
        else if (*outcome == WritingCheckMutationOutcome::confirmed)
            confirmed = int(open.size());
        else if (*outcome == WritingCheckMutationOutcome::unsupported)
            walk = true;
        else
            failure = outcome;
    }
    // Each write is awaited before the next; the walk reads the states as the writes leave them.
    for (const WritingSuggestion& suggestion : suggestions) {
        if (!walk)
            break;
        if (!isOpen(suggestion) || itemState(suggestion) == ItemState::unknown)
            continue;
        if (!m_valid || !m_target || !presenterCurrent() || m_generation != token) {
            silent = !wrote;
            break;
        }
        wrote = true;
        auto writing = perform(suggestion, token);
        const std::optional<WritingCheckMutationOutcome> outcome = co_await std::move(writing);
        if (!outcome) {
            silent = true;
            break;
        }
        if (*outcome != WritingCheckMutationOutcome::confirmed) {
            failure = outcome;
            break;
        }
        ++confirmed;
    }
    if (!m_receipts.isEmpty() && m_receipts.last().isEmpty())
        m_receipts.removeLast();
    if (m_generation == token)
        setBusy(false);
    if (!silent)
        send(QStringLiteral("replace_all"), outcomeValue(failure.value_or(WritingCheckMutationOutcome::confirmed)), confirmed);
}

QCoro::Task<> WritingCheckDelivery::undo()
{
    if (!canUndo())
        co_return;
    const std::shared_ptr<WritingCheckDelivery> keep = weak_from_this().lock();
    const QList<Edit> group = m_receipts.last();
    const std::shared_ptr<WritingCheckTargetTransport> target = m_target;
    setBusy(true);
    const QUuid token = m_generation;
    int reverted = 0;
    // Newest first: every stored location is valid again once the edits after it are reverted.
    for (qsizetype index = group.size() - 1; index >= 0; --index) {
        const Edit& edit = group[index];
        if (!stillCurrent(token)) {
            invalidate();
            co_return;
        }
        auto writing = target->replace(currentText(),
            AccessibilityRange { edit.range.location, edit.suggestion.replacement.size() }, edit.suggestion.original);
        const WritingCheckMutationOutcome outcome = co_await std::move(writing);
        if (!stillCurrent(token)) {
            invalidate();
            co_return;
        }
        if (outcome == WritingCheckMutationOutcome::confirmed) {
            if (!m_receipts.isEmpty() && !m_receipts.last().isEmpty())
                m_receipts.last().removeLast();
            m_applied.remove(edit.suggestion.offset);
            setState(edit.suggestion.offset, ItemState::pending);
            ++reverted;
            continue;
        }
        if (outcome == WritingCheckMutationOutcome::unknown) {
            m_uncertainEffects.insert(edit.suggestion.offset);
            setState(edit.suggestion.offset, ItemState::unknown);
        }
        // A refused reversion leaves its suggestion replaced, applied and in the step.
        stop(outcome == WritingCheckMutationOutcome::unknown ? Notice::unknown
                : outcome == WritingCheckMutationOutcome::stale ? Notice::stale
                                                                : Notice::unsupported);
        setBusy(false);
        send(QStringLiteral("undo"), outcomeValue(outcome), reverted);
        co_return;
    }
    if (!m_receipts.isEmpty() && m_receipts.last().isEmpty())
        m_receipts.removeLast();
    setBusy(false);
    send(QStringLiteral("undo"), outcomeValue(WritingCheckMutationOutcome::confirmed), int(group.size()));
}

QCoro::Task<> WritingCheckDelivery::copy(WritingSuggestion suggestion, CopyWriter writer)
{
    if (!writer || !m_valid || !presenterCurrent() || m_busy || !m_content.suggestions.contains(suggestion)
        || itemState(suggestion) == ItemState::ignored)
        co_return;
    const std::shared_ptr<WritingCheckDelivery> keep = weak_from_this().lock();
    const ItemState before = itemState(suggestion);
    setState(suggestion.offset, ItemState::copying);
    setBusy(true);
    const QUuid token = m_generation;
    auto copying = writer(suggestion.replacement);
    const bool copied = co_await std::move(copying);
    if (!stillCurrent(token)) {
        invalidate();
        co_return;
    }
    if (!copied)
        setState(suggestion.offset, before);
    else if (m_applied.contains(suggestion.offset) && !m_uncertainEffects.contains(suggestion.offset))
        setState(suggestion.offset, ItemState::replaced);
    else
        setState(suggestion.offset, ItemState::copied);
    setBusy(false);
    if (!copied)
        setNotice(Notice::copyFailed);
    send(QStringLiteral("copy_one"), copied ? QStringLiteral("copied") : QStringLiteral("copy_failed"), copied ? 1 : 0);
}

QCoro::Task<> WritingCheckDelivery::copyRevised(CopyWriter writer)
{
    if (!writer || !m_valid || !presenterCurrent() || m_busy || m_content.droppedCount != 0
        || std::none_of(m_content.suggestions.cbegin(), m_content.suggestions.cend(),
            [this](const WritingSuggestion& s) { return itemState(s) != ItemState::ignored; }))
        co_return;
    const std::shared_ptr<WritingCheckDelivery> keep = weak_from_this().lock();
    const QString revised = revisedText();
    setBusy(true);
    const QUuid token = m_generation;
    auto copying = writer(revised);
    const bool copied = co_await std::move(copying);
    if (!stillCurrent(token)) {
        invalidate();
        co_return;
    }
    if (m_copiedRevised != copied) {
        m_copiedRevised = copied;
        emit changed();
    }
    setBusy(false);
    if (!copied)
        setNotice(Notice::copyFailed);
    send(QStringLiteral("copy_revised"), copied ? QStringLiteral("copied") : QStringLiteral("copy_failed"), copied ? 1 : 0);
}

std::function<void()> WritingCheckDelivery::closeAction(std::function<void()> afterClose)
{
    return [self = QPointer<WritingCheckDelivery>(this), afterClose = std::move(afterClose)] {
        if (!self)
            return;
        if (!self->isCurrent()) {
            self->invalidate();
            return;
        }
        if (self->onAnalyticsEvent) {
            AnalyticsEvent closed;
            closed.kind = AnalyticsEvent::Kind::closed;
            for (const qint64 offset : self->m_applied)
                closed.appliedCount += self->m_uncertainEffects.contains(offset) ? 0 : 1;
            for (const WritingSuggestion& suggestion : self->m_content.suggestions) {
                const ItemState state = self->itemState(suggestion);
                closed.ignoredCount += state == ItemState::ignored ? 1 : 0;
                closed.copiedCount += state == ItemState::copied ? 1 : 0;
            }
            closed.revisedCopied = self->m_copiedRevised;
            closed.suggestionCount = int(self->m_content.suggestions.size());
            closed.droppedCount = self->m_content.droppedCount;
            closed.inPlaceAvailable = self->m_inPlaceAvailable;
            self->onAnalyticsEvent(closed);
        }
        self->invalidate();
        if (afterClose)
            afterClose();
    };
}

void WritingCheckDelivery::invalidate()
{
    m_generation = QUuid::createUuid();
    m_valid = false;
    m_busy = false;
    if (const std::shared_ptr<WritingCheckTargetTransport> target = std::exchange(m_target, nullptr))
        target->invalidate();
    emit changed();
}

} // namespace venkal
