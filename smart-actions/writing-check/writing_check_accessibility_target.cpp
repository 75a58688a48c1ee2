#include "smart-actions/writing-check/writing_check_accessibility_target.h"

#include "insertion/selection/bounded_input_read_coordinator.h"
#include "insertion/selection/selected_text_reader.h"
#include "insertion/transport/input_transport_transaction_coordinator.h"
#include "insertion/transport/paste_shortcut_key_resolver.h"
#include "insertion/transport/pasteboard_promise_transport.h"
#include "insertion/writer/unicode_typing.h"
#include "platform/access/accessibility_client.h"
#include "platform/system/tasks/labelled_serial_worker.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QObject>
#include <QScopeGuard>

#include <chrono>
#include <thread>
#include <variant>

Q_LOGGING_CATEGORY(lcWritingCheckTarget, "venkal.writing-check.target")

namespace venkal {

namespace {

constexpr double kBoundedReadSeconds = 0.75;
// How long a replacement waits for another synthetic-input transaction (a paste) to end.
constexpr std::chrono::nanoseconds kLeaseWait { 2'000'000'000 };
// How long typed keys may take to show in the field, and how often it is read meanwhile.
constexpr std::chrono::milliseconds kTypedEffectWait { 1500 };
constexpr std::chrono::milliseconds kTypedEffectPoll { 20 };
// How long the user's clipboard may take to be read before a paste.
constexpr double kClipboardReadSeconds = 0.75;

using Outcome = WritingCheckMutationOutcome;

// What one replacement's job gets: everything it proves and writes against, by value.
struct ReplaceInput {
    std::shared_ptr<WritingCheckAXReader> reader;
    std::shared_ptr<WritingCheckAuthority> authority;
    WritingCheckIdentity identity;
    QString source;
    AccessibilityRange sourceRange;
    AccessibilityRange expectedSelection;
    QByteArray digest;
    AccessibilityRange range;
    QString replacement;
};

struct ReplaceAnswer {
    Outcome outcome = Outcome::stale;
    AccessibilityRange selection;
    QByteArray digest;
    // Why a replacement was refused, for the log: never the field's text.
    const char* reason = "";
};

ReplaceAnswer refused(Outcome outcome, const char* reason)
{
    ReplaceAnswer answer;
    answer.outcome = outcome;
    answer.reason = reason;
    return answer;
}

// After a write the field did not take: it is still the proven field holding exactly `first`,
// so nothing was written.
bool holdsAsProven(const ReplaceInput& in, const AccessibilityAttributedString& first)
{
    const WritingCheckAXReader& reader = *in.reader;
    return reader.snapshot(in.identity.element) == std::optional<AccessibilityAttributedString>(first)
        && reader.sameTarget(in.identity.element, in.identity.window);
}

// A write that failed leaves the field's text as it was: its selection goes back to where the
// person had it, under the authority (an invalidated target touches the field no more).
void restoreSelection(const ReplaceInput& in, const std::optional<AccessibilityRange>& before)
{
    const WritingCheckAXReader& reader = *in.reader;
    if (!before || reader.selection(in.identity.element) == before)
        return;
    in.authority->whileValid([&] {
        reader.client().setAttributeValue(
            in.identity.element, QStringLiteral("AXSelectedTextRange"), *before, WritingCheckAXReader::messagingTimeout);
    });
}

// The field is the captured one, focused, with the expected selection holding the source.
bool selectionStands(
    const WritingCheckAXReader& reader, const WritingCheckIdentity& identity, AccessibilityRange expected, const QString& source)
{
    return reader.sameTarget(identity.element, identity.window)
        && reader.selection(identity.element) == std::optional<AccessibilityRange>(expected)
        && reader.selectedText(identity.element) == std::optional<QString>(source);
}

// The road a replacement's text takes into the field.
enum class WritingCheckWriteRoad { accessibility, typing, paste };

// What a replacement proved and selected before its text goes in: the field as it was, the
// field as it must become, the range selected and what goes over it.
struct SelectedForWrite {
    AccessibilityAttributedString first;
    AccessibilityAttributedString expected;
    // The person's selection (or caret) as the field had it before the range was selected.
    std::optional<AccessibilityRange> before;
    AccessibilityRange selected;
    QString written;
    WritingCheckWriteRoad road = WritingCheckWriteRoad::accessibility;
};

// The proofs of a replacement and the write of its range; a refusal, or what was selected.
std::variant<ReplaceAnswer, SelectedForWrite> selectReplacedRange(const ReplaceInput& in, bool pasteOffered)
{
    const WritingCheckAXReader& reader = *in.reader;
    const AccessibilityElement& element = in.identity.element;
    const auto proven = [&] { return reader.sameTarget(element, in.identity.window); };

    const std::optional<AccessibilityAttributedString> first = reader.snapshot(element);
    if (!first)
        return refused(Outcome::stale, "no snapshot");
    if (WritingCheckAXReader::fingerprint(*first) != std::optional<QByteArray>(in.digest))
        return refused(Outcome::stale, "the field changed");
    if (!proven())
        return refused(Outcome::stale, "the focus moved");
    // The text proves the field as it was checked; where its caret or selection went since (End
    // pressed, a click) changes nothing of it, and the write selects its own range.
    const std::optional<AccessibilityRange> before = reader.selection(element);
    if (!WritingCheckAXReader::validRange(in.sourceRange, first->text)
        || first->text.mid(in.sourceRange.location, in.sourceRange.length) != in.source)
        return refused(Outcome::stale, "the checked text is not where it was");
    if (!WritingCheckAXReader::validRange(in.range, in.source))
        return refused(Outcome::stale, "the range is outside the checked text");

    const qint64 length = first->text.size();
    const qint64 position = in.sourceRange.location + in.range.location;
    const AccessibilityRange absolute { position, in.range.length };
    const AccessibilityAttributedString::Run* run = first->runAt(position < length ? position : length - 1);
    if (!run)
        return refused(Outcome::stale, "no formatting at the range");
    const QMap<QString, QString> attributes = run->attributes;
    if (in.range.length > 0
        && (position < run->range.location || position + in.range.length > run->range.location + run->range.length))
        return refused(Outcome::unsupported, "the range crosses a formatting boundary");
    if (in.replacement.isEmpty()) {
        const qint64 neighbour = position > 0 ? position - 1 : position + in.range.length;
        const AccessibilityAttributedString::Run* beside = neighbour < length ? first->runAt(neighbour) : nullptr;
        if (!beside || beside->attributes != attributes)
            return refused(Outcome::unsupported, "a deletion beside other formatting");
    }
    SelectedForWrite selected { *first, first->replacing(absolute, in.replacement, attributes), before, absolute, in.replacement };
    if (selected.expected.text.size() > WritingCheckAXReader::maximumLength)
        return refused(Outcome::unsupported, "the field would grow too long");
    // The field's own text editing where it has it, else the layer's keyboard roads over the
    // selected range: its paste chord where it is offered, its typing otherwise.
    if (!reader.editsSelectedText(element)) {
        if (!reader.keyboard())
            return refused(Outcome::stale, "the field can no longer be written");
        selected.road = pasteOffered ? WritingCheckWriteRoad::paste : WritingCheckWriteRoad::typing;
    }
    // What is selected and what goes over it. Keys only add text: a deletion selects the
    // character beside the range with it and puts that character in again, which the check
    // above proved formatted as the range.
    if (selected.road != WritingCheckWriteRoad::accessibility && in.replacement.isEmpty()) {
        const QString& text = first->text;
        if (position > 0) {
            const qint64 width = position > 1 && text.at(position - 1).isLowSurrogate() && text.at(position - 2).isHighSurrogate() ? 2 : 1;
            selected.selected = { position - width, in.range.length + width };
            selected.written = text.mid(position - width, width);
        } else {
            const qint64 after = in.range.length;
            const qint64 width = after + 1 < length && text.at(after).isHighSurrogate() && text.at(after + 1).isLowSurrogate() ? 2 : 1;
            selected.selected = { 0, in.range.length + width };
            selected.written = text.mid(after, width);
        }
    }

    if (!proven())
        return refused(Outcome::stale, "the focus moved");
    AccessibilityStatus status = AccessibilityStatus::failure;
    if (!in.authority->whileValid([&] {
            status = reader.client().setAttributeValue(
                element, QStringLiteral("AXSelectedTextRange"), selected.selected, WritingCheckAXReader::messagingTimeout);
        }))
        return refused(Outcome::stale, "invalidated");
    // A field that will not select the range, read back unchanged, refused the write: it did
    // not change under the check, and gets the person's selection back (a field may clear it
    // on the failed attempt).
    if (status != AccessibilityStatus::success || reader.selection(element) != std::optional<AccessibilityRange>(selected.selected)) {
        const char* why = status != AccessibilityStatus::success ? "the range could not be selected" : "the range did not take";
        if (!holdsAsProven(in, *first))
            return refused(Outcome::stale, why);
        restoreSelection(in, before);
        return refused(Outcome::failed, why);
    }
    if (reader.snapshot(element) != first || !proven())
        return refused(Outcome::stale, "the field changed while the range was selected");
    return selected;
}

// The text over the selected range, by its road, and the field read back. `chord` is the
// paste road's, pressed while the replacement is on the clipboard; none: the text is typed.
ReplaceAnswer writeOverSelectedRange(const ReplaceInput& in, const SelectedForWrite& selected, const PasteChord* chord)
{
    const WritingCheckAXReader& reader = *in.reader;
    const AccessibilityElement& element = in.identity.element;
    const bool keys = selected.road != WritingCheckWriteRoad::accessibility;
    AccessibilityStatus status = AccessibilityStatus::failure;
    if (keys && chord) {
        // The chord under the authority: an invalidation before it presses nothing.
        bool pressed = false;
        if (!in.authority->whileValid([&] { pressed = chord->press(*reader.keyboard(), {}).has_value(); }))
            return refused(Outcome::stale, "invalidated");
        status = pressed ? AccessibilityStatus::success : AccessibilityStatus::failure;
    } else if (keys) {
        // Each piece is typed under the authority: an invalidation stops the pieces after it.
        if (!in.authority->isValid())
            return refused(Outcome::stale, "invalidated");
        const bool typed = typeUnicode(*reader.keyboard(), selected.written, {},
            [&](const std::function<void()>& typePiece) { return in.authority->whileValid(typePiece); });
        status = typed ? AccessibilityStatus::success : AccessibilityStatus::failure;
    } else if (!in.authority->whileValid([&] {
                   status = reader.client().setAttributeValue(
                       element, QStringLiteral("AXSelectedText"), selected.written, WritingCheckAXReader::messagingTimeout);
               })) {
        return refused(Outcome::stale, "invalidated");
    }

    // From here on the text may be in the field: anything short of the exact expected field is
    // an effect nobody can vouch for. Keys reach the field after their posting: the field is
    // read until it shows the expected text or the wait is over.
    // A text edit the field refused, its text read back as it was, wrote nothing (an edit that
    // put the new text in and then failed to take the old out reads back as both: unknown).
    if (!keys && status != AccessibilityStatus::success && holdsAsProven(in, selected.first)) {
        restoreSelection(in, selected.before);
        return refused(Outcome::failed, "the field refused the text");
    }
    std::optional<AccessibilityAttributedString> third = reader.snapshot(element);
    if (keys && status == AccessibilityStatus::success) {
        const auto until = std::chrono::steady_clock::now() + kTypedEffectWait;
        while (third != selected.expected && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(kTypedEffectPoll);
            third = reader.snapshot(element);
        }
    }
    const std::optional<AccessibilityRange> selection = reader.selection(element);
    // The new selection lies within what was written over the range (a caret right after it too).
    if (!third || !reader.sameTarget(element, in.identity.window) || status != AccessibilityStatus::success
        || *third != selected.expected || !selection || selection->location < selected.selected.location
        || selection->location + selection->length > selected.selected.location + selected.written.size())
        return refused(Outcome::unknown, "the write could not be confirmed");
    ReplaceAnswer answer;
    answer.outcome = Outcome::confirmed;
    answer.selection = *selection;
    answer.digest = WritingCheckAXReader::fingerprint(*third).value_or(QByteArray());
    return answer;
}

// The proof, the two writes and the confirmation of one replacement, with nothing in between;
// a paste stops once the range is selected (its clipboard belongs to the GUI thread).
std::variant<ReplaceAnswer, SelectedForWrite> runReplacement(const ReplaceInput& in, bool pasteOffered)
{
    std::variant<ReplaceAnswer, SelectedForWrite> selected = selectReplacedRange(in, pasteOffered);
    if (const auto* range = std::get_if<SelectedForWrite>(&selected); range && range->road != WritingCheckWriteRoad::paste)
        return writeOverSelectedRange(in, *range, nullptr);
    return selected;
}

// The paste's second half, with the replacement on the clipboard (or, `chord` none, typed):
// the field proven again as it was left, for the clipboard was read meanwhile.
ReplaceAnswer pasteOverSelectedRange(const ReplaceInput& in, const SelectedForWrite& selected, const PasteChord* chord)
{
    const WritingCheckAXReader& reader = *in.reader;
    const AccessibilityElement& element = in.identity.element;
    if (!reader.sameTarget(element, in.identity.window) || reader.selection(element) != std::optional<AccessibilityRange>(selected.selected)
        || reader.snapshot(element) != std::optional<AccessibilityAttributedString>(selected.first))
        return refused(Outcome::stale, "the field changed while the clipboard was read");
    return writeOverSelectedRange(in, selected, chord);
}

} // namespace

bool WritingCheckAuthority::isValid() const
{
    std::lock_guard lock(m_lock);
    return m_valid;
}

void WritingCheckAuthority::invalidate()
{
    std::lock_guard lock(m_lock);
    m_valid = false;
}

bool WritingCheckAuthority::whileValid(const std::function<void()>& write)
{
    std::lock_guard lock(m_lock);
    if (!m_valid)
        return false;
    write();
    return true;
}

WritingCheckAXTarget::WritingCheckAXTarget(
    qint64 processID, std::shared_ptr<WritingCheckAuthority> authority, WritingCheckTargetEnvironment environment)
    : m_authority(std::move(authority))
    , m_reader(std::make_shared<WritingCheckAXReader>(processID, environment.reading))
    , m_environment(std::move(environment))
    , m_worker(std::make_unique<LabelledSerialWorker>(QStringLiteral("com.venkal.writing-check.target")))
{
}

WritingCheckAXTarget::~WritingCheckAXTarget()
{
    *m_alive = false;
}

void WritingCheckAXTarget::invalidate()
{
    m_valid = false;
    m_identity.reset();
    m_source.clear();
    m_digest.clear();
}

QCoro::Task<bool> WritingCheckAXTarget::frontmostIsTarget(std::optional<QString>* bundleIdentifier)
{
    if (!m_environment.frontmostApplication)
        co_return false;
    const qint64 expected = m_reader->processID();
    auto lookup = m_environment.frontmostApplication();
    const std::optional<RunningApplication> frontmost = co_await std::move(lookup);
    if (frontmost && bundleIdentifier)
        *bundleIdentifier = frontmost->bundleIdentifier;
    co_return frontmost && frontmost->processIdentifier == expected;
}

QCoro::Task<bool> WritingCheckAXTarget::capture(std::optional<QString> sourceText, CancellationToken token)
{
    if (token.isCancelled())
        co_return false;
    const std::shared_ptr<bool> alive = m_alive;
    const std::shared_ptr<WritingCheckAXReader> reader = m_reader;
    auto reading = WritingCheckAXReader::coordinator().read<std::optional<WritingCheckIdentity>>(
        kBoundedReadSeconds, [reader, sourceText] { return reader->captureIdentity(sourceText); }, token);
    const std::optional<std::optional<WritingCheckIdentity>> identity = co_await std::move(reading);
    if (!*alive || !identity || !*identity || !m_valid || token.isCancelled())
        co_return false;
    auto looking = frontmostIsTarget();
    const bool frontmost = co_await std::move(looking);
    if (!*alive || !frontmost || !m_valid || token.isCancelled())
        co_return false;
    m_identity = **identity;
    m_source = m_identity->selectedText;
    m_sourceRange = m_identity->selection;
    m_expectedSelection = m_identity->selection;
    co_return true;
}

QCoro::Task<bool> WritingCheckAXTarget::matchesCapture(QString sourceText, CancellationToken token)
{
    if (!m_valid || token.isCancelled() || sourceText != m_source || !m_identity)
        co_return false;
    const std::shared_ptr<bool> alive = m_alive;
    auto looking = frontmostIsTarget();
    if (!co_await std::move(looking) || !*alive || !m_identity)
        co_return false;
    const std::shared_ptr<WritingCheckAXReader> reader = m_reader;
    const WritingCheckIdentity identity = *m_identity;
    const AccessibilityRange expected = m_expectedSelection;
    const QString source = m_source;
    auto reading = WritingCheckAXReader::coordinator().read<bool>(
        kBoundedReadSeconds,
        [reader, identity, expected, source] { return selectionStands(*reader, identity, expected, source); },
        token);
    const std::optional<bool> matched = co_await std::move(reading);
    co_return *alive && matched.value_or(false) && m_valid && !token.isCancelled();
}

QCoro::Task<bool> WritingCheckAXTarget::prepare(QString sourceText, CancellationToken token)
{
    if (!m_valid || token.isCancelled() || !m_digest.isEmpty() || sourceText != m_source || !m_identity)
        co_return false;
    const std::shared_ptr<bool> alive = m_alive;
    auto looking = frontmostIsTarget();
    if (!co_await std::move(looking) || !*alive || !m_identity)
        co_return false;
    const std::shared_ptr<WritingCheckAXReader> reader = m_reader;
    const WritingCheckIdentity identity = *m_identity;
    const AccessibilityRange expected = m_expectedSelection;
    const QString source = m_source;
    auto reading = WritingCheckAXReader::coordinator().read<std::optional<QByteArray>>(
        kBoundedReadSeconds,
        [reader, identity, expected, source]() -> std::optional<QByteArray> {
            if (!selectionStands(*reader, identity, expected, source))
                return std::nullopt;
            const std::optional<AccessibilityAttributedString> snapshot = reader->snapshot(identity.element);
            if (!snapshot || !WritingCheckAXReader::validRange(expected, snapshot->text)
                || snapshot->text.mid(expected.location, expected.length) != source)
                return std::nullopt;
            return WritingCheckAXReader::fingerprint(*snapshot);
        },
        token);
    const std::optional<std::optional<QByteArray>> digest = co_await std::move(reading);
    if (!*alive || !digest || !*digest || !m_valid || token.isCancelled() || !m_identity)
        co_return false;
    if (m_expectedSelection != expected || m_source != source || !m_digest.isEmpty())
        co_return false;
    m_digest = **digest;
    co_return true;
}

QCoro::Task<WritingCheckMutationOutcome> WritingCheckAXTarget::replace(
    QString expectedSource, AccessibilityRange range, QString replacement, CancellationToken token)
{
    if (!m_valid || token.isCancelled() || m_digest.isEmpty() || expectedSource != m_source || !m_identity) {
        invalidate();
        co_return Outcome::stale;
    }
    const std::shared_ptr<bool> alive = m_alive;
    std::optional<QString> application;
    auto looking = frontmostIsTarget(&application);
    const bool frontmost = co_await std::move(looking);
    if (!*alive)
        co_return Outcome::stale;
    if (!frontmost || token.isCancelled() || !m_valid || !m_identity || expectedSource != m_source) {
        invalidate();
        co_return Outcome::stale;
    }
    // No other synthetic input reaches the field from the first proof to the confirmation.
    InputTransportLeaseGuard lease;
    if (m_environment.transactions) {
        auto acquiring = m_environment.transactions->acquire(QUuid::createUuid(), InputTransportTransactionPurpose::deliveryWrite,
            InputTransportTransactionCoordinator::uptimeNanoseconds() + quint64(kLeaseWait.count()), token);
        const std::optional<InputTransportTransactionCoordinator::Lease> granted = co_await std::move(acquiring);
        if (!*alive)
            co_return Outcome::stale;
        if (!granted || !m_valid || !m_identity || token.isCancelled()) {
            invalidate();
            co_return Outcome::stale;
        }
        lease = InputTransportLeaseGuard(m_environment.transactions, *granted);
    }
    // One replacement at a time: a second one while the first runs is refused for good.
    if (!m_worker->tryAdmit()) {
        invalidate();
        co_return Outcome::stale;
    }
    ReplaceInput input { m_reader, m_authority, *m_identity, m_source, m_sourceRange, m_expectedSelection, m_digest, range, replacement };
    const WritingCheckTargetEnvironment::PasteRoad road = m_environment.paste;
    const bool pasteOffered = road.pasteboard && road.keyResolver && m_reader->keyboard();
    using FirstHalf = std::variant<ReplaceAnswer, SelectedForWrite>;
    auto completion = std::make_shared<SerialWorkerCompletion<FirstHalf>>(FirstHalf { ReplaceAnswer {} });
    auto resumer = std::make_unique<QObject>();
    completion->setResumer(resumer.get());
    m_worker->submit([completion, release = m_worker->busyRelease(), input, pasteOffered] {
        FirstHalf half = runReplacement(input, pasteOffered);
        // A paste keeps the worker for its second half.
        if (std::holds_alternative<ReplaceAnswer>(half))
            release();
        completion->resolve(std::move(half));
    });
    SerialWorkerCompletion<FirstHalf>::Awaiter awaiter { completion };
    FirstHalf half = co_await awaiter;
    ReplaceAnswer answer;
    if (const auto* selected = std::get_if<SelectedForWrite>(&half)) {
        // The paste road: the user's clipboard read whole, the replacement put on it in its
        // place, the chord pressed and the field read back on the worker, then the user's
        // clipboard given back. A clipboard that cannot be read whole or taken, or a layout
        // without a paste key, gets the replacement typed instead.
        auto reading = PasteboardSnapshot::readBounded(*road.pasteboard, kClipboardReadSeconds, road.clipboardRead, token);
        const std::optional<ClipboardReadReply> reply = co_await std::move(reading);
        if (!*alive)
            co_return Outcome::stale;
        // Given up while the clipboard was read: the user's clipboard is never taken for it.
        if (!m_authority->isValid() || token.isCancelled()) {
            m_worker->clearBusy();
            invalidate();
            qCInfo(lcWritingCheckTarget) << "replacement refused: invalidated";
            co_return Outcome::stale;
        }
        PasteboardSnapshot snapshot;
        std::optional<PasteChord> chord;
        std::optional<PasteboardPromiseOwnership> ownership;
        const char* typedBecause = nullptr;
        if (!reply || !reply->complete || reply->start != reply->end) {
            typedBecause = "the clipboard could not be read whole";
        } else {
            snapshot = PasteboardSnapshot::fromReply(*reply);
            // A terminal pastes with Shift as well; one whose chords paste nothing from the
            // clipboard is typed into, as the layer does.
            const TerminalClipboardChordPolicy::PasteChord kind = TerminalClipboardChordPolicy::pasteChord(application);
            const std::optional<std::uint16_t> key = road.keyResolver->resolvePasteKeyCode();
            if (key && kind != TerminalClipboardChordPolicy::PasteChord::none)
                chord = PasteChord::make(*m_reader->keyboard(), *key, kind == TerminalClipboardChordPolicy::PasteChord::controlShift);
            if (kind == TerminalClipboardChordPolicy::PasteChord::none) {
                typedBecause = "the application pastes nothing on a chord";
            } else if (!chord) {
                typedBecause = "no paste chord on this layout";
            } else {
                const PasteboardPromisePublication publication
                    = PasteboardPromiseTransport::publish(selected->written, *road.pasteboard, snapshot);
                ownership = publication.ownership;
                if (!ownership) {
                    chord.reset();
                    typedBecause = "the clipboard could not be taken";
                }
            }
        }
        if (typedBecause)
            qCInfo(lcWritingCheckTarget) << "typed instead of pasted:" << typedBecause;
        // Whichever way this ends, the user's clipboard goes back while the promise is still ours.
        const std::shared_ptr<SystemPasteboard> pasteboard = road.pasteboard;
        const auto giveBack = [&] {
            if (!ownership)
                return;
            const PasteboardRestorationResult restored = PasteboardPromiseTransport::restore(snapshot, *pasteboard, *ownership);
            ownership.reset();
            if (restored != PasteboardRestorationResult::restored)
                qCInfo(lcWritingCheckTarget) << "the clipboard was not given back:"
                                             << (restored == PasteboardRestorationResult::ownershipLost ? "another owner took it" : "failed");
        };
        const auto givenBack = qScopeGuard(giveBack);
        auto second = std::make_shared<SerialWorkerCompletion<ReplaceAnswer>>(ReplaceAnswer {});
        second->setResumer(resumer.get());
        m_worker->submit([second, release = m_worker->busyRelease(), input, picked = *selected, chord] {
            const ReplaceAnswer pasted = pasteOverSelectedRange(input, picked, chord ? &*chord : nullptr);
            release();
            second->resolve(pasted);
        });
        SerialWorkerCompletion<ReplaceAnswer>::Awaiter pasting { second };
        answer = co_await pasting;
        giveBack();
    } else {
        answer = std::get<ReplaceAnswer>(half);
    }
    lease = InputTransportLeaseGuard();
    if (!*alive)
        co_return answer.outcome;
    if (answer.outcome != Outcome::confirmed)
        qCInfo(lcWritingCheckTarget) << "replacement refused:" << answer.reason;
    if (answer.outcome == Outcome::stale || answer.outcome == Outcome::unknown || answer.outcome == Outcome::failed) {
        invalidate();
        co_return answer.outcome;
    }
    if (answer.outcome == Outcome::confirmed && m_valid) {
        m_source = expectedSource.left(range.location) + replacement + expectedSource.mid(range.location + range.length);
        m_sourceRange.length = m_source.size();
        m_expectedSelection = answer.selection;
        m_digest = answer.digest;
    }
    co_return answer.outcome;
}

QCoro::Task<std::shared_ptr<AccessibilityWritingCheckTarget>> AccessibilityWritingCheckTarget::capture(
    std::optional<QString> sourceText, WritingCheckTargetEnvironment environment, CancellationToken token)
{
    if (token.isCancelled() || !environment.frontmostApplication)
        co_return std::shared_ptr<AccessibilityWritingCheckTarget>();
    auto looking = environment.frontmostApplication();
    const std::optional<RunningApplication> frontmost = co_await std::move(looking);
    const qint64 own = environment.reading.ownProcessID;
    if (token.isCancelled() || !frontmost || frontmost->processIdentifier < 1 || frontmost->processIdentifier == own) {
        qCInfo(lcWritingCheckTarget) << "no target: no other application frontmost";
        co_return std::shared_ptr<AccessibilityWritingCheckTarget>();
    }
    const qint64 processID = frontmost->processIdentifier;
    auto authority = std::make_shared<WritingCheckAuthority>();
    auto worker = std::make_shared<WritingCheckAXTarget>(processID, authority, environment);
    auto capturing = worker->capture(std::move(sourceText), token);
    if (!co_await std::move(capturing) || token.isCancelled()) {
        qCInfo(lcWritingCheckTarget) << "no target: the focused field could not be captured";
        co_return std::shared_ptr<AccessibilityWritingCheckTarget>();
    }
    auto relooking = environment.frontmostApplication();
    const std::optional<RunningApplication> after = co_await std::move(relooking);
    if (!after || after->processIdentifier != processID) {
        qCInfo(lcWritingCheckTarget) << "no target: the frontmost application changed";
        co_return std::shared_ptr<AccessibilityWritingCheckTarget>();
    }
    qCInfo(lcWritingCheckTarget) << "target captured";
    co_return std::make_shared<AccessibilityWritingCheckTarget>(std::move(authority), std::move(worker));
}

AccessibilityWritingCheckTarget::AccessibilityWritingCheckTarget(
    std::shared_ptr<WritingCheckAuthority> authority, std::shared_ptr<WritingCheckAXTarget> worker)
    : m_authority(std::move(authority))
    , m_worker(std::move(worker))
{
}

bool AccessibilityWritingCheckTarget::isValid() const
{
    return m_authority->isValid();
}

void AccessibilityWritingCheckTarget::invalidate()
{
    m_authority->invalidate();
    // The worker's state lives on the GUI thread: cleared there, from whichever thread this is.
    std::weak_ptr<WritingCheckAXTarget> worker = m_worker;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [worker] {
            if (const std::shared_ptr<WritingCheckAXTarget> held = worker.lock())
                held->invalidate();
        },
        Qt::QueuedConnection);
}

QCoro::Task<bool> AccessibilityWritingCheckTarget::matchesCapture(QString sourceText)
{
    if (!m_authority->isValid())
        co_return false;
    const std::shared_ptr<WritingCheckAXTarget> worker = m_worker;
    auto matching = worker->matchesCapture(std::move(sourceText));
    co_return co_await std::move(matching);
}

QCoro::Task<bool> AccessibilityWritingCheckTarget::prepare(QString sourceText)
{
    if (!m_authority->isValid()) {
        qCInfo(lcWritingCheckTarget) << "not prepared: the target was given up";
        co_return false;
    }
    const std::shared_ptr<WritingCheckAXTarget> worker = m_worker;
    auto preparing = worker->prepare(std::move(sourceText));
    const bool prepared = co_await std::move(preparing);
    qCInfo(lcWritingCheckTarget) << (prepared ? "prepared" : "not prepared: the field no longer holds the checked selection");
    co_return prepared;
}

QCoro::Task<WritingCheckMutationOutcome> AccessibilityWritingCheckTarget::replace(
    QString expectedSource, AccessibilityRange range, QString replacement)
{
    if (!m_authority->isValid())
        co_return Outcome::stale;
    const std::shared_ptr<WritingCheckAXTarget> worker = m_worker;
    auto replacing = worker->replace(std::move(expectedSource), range, std::move(replacement));
    co_return co_await std::move(replacing);
}

} // namespace venkal
