#include "insertion/writer/unicode_typing.h"

#include "insertion/focus/focus_target_search.h"
#include "insertion/focus/focus_workspace.h"
#include "insertion/injector/system_paste_focus_capture.h"
#include "insertion/selection/selected_text_reader.h"
#include "insertion/writer/delivered_text_cleaning.h"
#include "insertion/writer/thread_of_its_own.h"
#include "insertion/writer/typing_runs.h"
#include "insertion/writer/venkal_key_focus_release.h"
#include "platform/input/synthetic_keyboard.h"
#include "platform/system/files/plain_stored_text.h"

#include <QTimer>
#include <qcoro/qcorotimer.h>

#include <thread>

namespace venkal {

namespace {

constexpr qsizetype kTypingSegmentUnits = 20;
constexpr auto kTypingSegmentPause = std::chrono::milliseconds(3);

QCoro::Task<void> typingTimerSleep(int milliseconds)
{
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    timer.start(std::max(0, milliseconds));
    co_await timer;
}

} // namespace

std::vector<QString> unicodeTypingSegments(const QString& text)
{
    std::vector<QString> segments;
    QString buffer;
    for (qsizetype i = 0; i < text.size(); ++i) {
        buffer.append(text.at(i));
        // Keep a pair together: the low half joins its high half before the length check.
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            buffer.append(text.at(++i));
        if (buffer.size() >= kTypingSegmentUnits) {
            segments.push_back(buffer);
            buffer.clear();
        }
    }
    if (!buffer.isEmpty())
        segments.push_back(buffer);
    return segments;
}

namespace {

// typeUnicode, telling each piece's outcome and how much of it went out to `eachPiece`.
bool typeUnicodeCounted(SyntheticKeyboard& keyboard, const QString& text, const std::function<void(std::chrono::milliseconds)>& pause,
    const std::function<bool(const std::function<Result<Done, SyntheticKeyError>(qsizetype&)>& typePiece)>& eachPiece,
    TypingRun* typing = nullptr)
{
    const std::vector<QString> segments = unicodeTypingSegments(text);
    if (segments.empty())
        return false;
    bool failed = false;
    // One run: a key remapped for one piece serves the next, and the mapping goes back after
    // the typing instead of holding up every piece.
    SyntheticTypingRun run(keyboard, text);
    if (typing)
        keyboard.setRunStopKey([typing] { return typing->stopKey(); });
    for (const QString& segment : segments) {
        bool typed = false;
        const auto typePiece = [&](qsizetype& typedUnits) {
            Result<Done, SyntheticKeyError> outcome = keyboard.typeTextCounted(segment, typedUnits);
            typed = bool(outcome);
            return outcome;
        };
        if (eachPiece) {
            if (!eachPiece(typePiece))
                return false;
        } else {
            qsizetype typedUnits = 0;
            typePiece(typedUnits);
        }
        if (!typed)
            failed = true;
        if (pause)
            pause(kTypingSegmentPause);
        else
            std::this_thread::sleep_for(kTypingSegmentPause);
    }
    return !failed;
}

} // namespace

bool typeUnicode(SyntheticKeyboard& keyboard, const QString& text, const std::function<void(std::chrono::milliseconds)>& pause,
    const std::function<bool(const std::function<void()>& typePiece)>& eachPiece)
{
    if (eachPiece) {
        return typeUnicodeCounted(keyboard, text, pause, [&](const std::function<Result<Done, SyntheticKeyError>(qsizetype&)>& typePiece) {
            return eachPiece([&] {
                qsizetype typedUnits = 0;
                typePiece(typedUnits);
            });
        });
    }
    return typeUnicodeCounted(keyboard, text, pause, {});
}

TypingReport typeUnicodeWhileFocusHolds(SyntheticKeyboard& keyboard, const QString& text, const std::function<bool()>& focusHolds,
    const std::function<void(std::chrono::milliseconds)>& pause, TypingRun* run)
{
    TypingReport report;
    const bool typed = typeUnicodeCounted(keyboard, text, pause, [&](const std::function<Result<Done, SyntheticKeyError>(qsizetype&)>& typePiece) {
        if (run && run->stopRequested()) {
            report.stopped = true;
            return false;
        }
        if ((run && run->focusLeft()) || (focusHolds && !focusHolds())) {
            report.focusLeft = true;
            return false;
        }
        // The keyboard checks the focus with the keys themselves: what it stopped before never
        // went out, anywhere; what another client's move of the focus came among is told as
        // possibly gone to the other window.
        qsizetype units = 0;
        const Result<Done, SyntheticKeyError> outcome = typePiece(units);
        // Below zero when another layout stopped the run before its client had handled an
        // earlier piece's keys: those are taken back from the count, and told uncertain.
        report.typedUnits += units;
        if (run)
            run->addTyped(units);
        // Why a piece ends the typing, as the report tells it; another failure (a refused key)
        // leaves the next piece to try. The rest is offered instead of typed: into another
        // window, into a client that stopped answering, after the person's stop (the piece's
        // keys would have gone to its grab), over the person's keys or in their new layout (they
        // would combine or come out as other characters), over their pending dead key.
        static constexpr std::pair<SyntheticKeyError, bool TypingReport::*> endings[] {
            { SyntheticKeyError::focusMoved, &TypingReport::focusLeft },
            { SyntheticKeyError::clientUnresponsive, &TypingReport::clientUnresponsive },
            { SyntheticKeyError::stopKeyDown, &TypingReport::stopped },
            { SyntheticKeyError::modifiersHeld, &TypingReport::keyboardInUse },
            { SyntheticKeyError::keymapChanged, &TypingReport::layoutChanged },
            { SyntheticKeyError::composePending, &TypingReport::composePending },
        };
        for (const auto& [error, told] : endings) {
            if (!outcome && outcome.error() == error) {
                report.*told = true;
                if (error == SyntheticKeyError::keymapChanged || error == SyntheticKeyError::focusMoved || error == SyntheticKeyError::modifiersHeld)
                    report.uncertainUnits = keyboard.uncertainUnitsOfLastTyping();
                return false;
            }
        }
        return true;
    }, run);
    report.complete = typed && !report.focusLeft && !report.stopped;
    return report;
}

QCoro::Task<TypingReport> typeUnicodeOnWorker(std::shared_ptr<SyntheticKeyboard> keyboard, QString text,
    std::function<bool()> focusHolds, std::function<bool()> fieldHolds)
{
    if (!keyboard)
        co_return TypingReport {};
    const std::shared_ptr<TypingRun> run = TypingRuns::instance().begin(text.size());
    std::optional<QTimer> fieldCheck;
    if (fieldHolds) {
        fieldCheck.emplace();
        fieldCheck->setInterval(fieldCheckInterval);
        QObject::connect(&*fieldCheck, &QTimer::timeout, [run, fieldHolds, timer = &*fieldCheck] {
            if (!fieldHolds()) {
                run->markFocusLeft();
                timer->stop();
            }
        });
        fieldCheck->start();
    }
    auto report = std::make_shared<TypingReport>();
    auto typing = runOnThreadOfItsOwn([keyboard, text, focusHolds, report, run] {
        *report = typeUnicodeWhileFocusHolds(*keyboard, text, focusHolds, {}, run.get());
    });
    co_await typing;
    fieldCheck.reset();
    TypingRuns::instance().end(run);
    co_return *report;
}

std::function<bool()> focusedElementHolds(FocusTargetSearch& search, FocusWorkspace& workspace)
{
    const std::optional<RunningApplication> frontmost = workspace.frontmostApplication();
    if (!frontmost || frontmost->processIdentifier < 1)
        return {};
    const qint64 process = frontmost->processIdentifier;
    const SystemPasteFocusRead start = search.systemPasteFocusRead(process);
    if (start.owner != SystemPasteFocusOwner::frontmostProcess || !start.element)
        return {};
    // Only another field of the same application counts here: another application, or a
    // focus that cannot be read, is the window check's to tell.
    return [&search, process, field = *start.element] {
        const SystemPasteFocusRead now = search.systemPasteFocusRead(process);
        return now.owner != SystemPasteFocusOwner::frontmostProcess || !now.element || *now.element == field;
    };
}

std::function<bool()> frontmostWindowHolds(const std::shared_ptr<FocusWorkspace>& workspace)
{
    if (!workspace)
        return {};
    const std::optional<quint32> window = workspace->frontmostWindowIdentifier();
    const std::optional<RunningApplication> application = window ? std::nullopt : workspace->frontmostApplication();
    if (!window && !application)
        return {};
    const qint64 process = application ? application->processIdentifier : 0;
    return [workspace, window, process] {
        if (window)
            return workspace->frontmostWindowIdentifier() == window;
        const std::optional<RunningApplication> now = workspace->frontmostApplication();
        return now && now->processIdentifier == process;
    };
}

QString rawText(TextInjectorError error)
{
    switch (error) {
    case TextInjectorError::accessibilityDenied:
        return QStringLiteral("accessibilityDenied");
    case TextInjectorError::pasteboardWriteFailed:
        return QStringLiteral("pasteboardWriteFailed");
    case TextInjectorError::keyboardEventUnavailable:
        return QStringLiteral("keyboardEventUnavailable");
    case TextInjectorError::focusLeft:
        return QStringLiteral("focusLeft");
    case TextInjectorError::terminalLineBreak:
        return QStringLiteral("terminalLineBreak");
    case TextInjectorError::stopped:
        return QStringLiteral("stopped");
    case TextInjectorError::clientUnresponsive:
        return QStringLiteral("clientUnresponsive");
    }
    return {};
}

UnicodeTypingWriter::UnicodeTypingWriter(Dependencies dependencies) : m_dependencies(std::move(dependencies))
{
    if (!m_dependencies.sleep)
        m_dependencies.sleep = typingTimerSleep;
    if (!m_dependencies.releaseKeyFocus)
        m_dependencies.releaseKeyFocus = releaseVenkalKeyFocusIfPossible;
}

uint64_t UnicodeTypingWriter::now() const
{
    return m_dependencies.uptime ? m_dependencies.uptime() : InputTransportTransactionCoordinator::uptimeNanoseconds();
}

QCoro::Task<bool> UnicodeTypingWriter::awaitExternalKeyboardFocus(int timeoutMilliseconds, CancellationToken cancellation)
{
    const uint64_t deadline = now() + uint64_t(std::max(0, timeoutMilliseconds)) * 1'000'000ULL;
    bool released = false;
    for (;;) {
        if (cancellation.isCancelled())
            co_return false;
        const std::optional<RunningApplication> frontmost = m_dependencies.workspace->frontmostApplication();
        if (frontmost && frontmost->processIdentifier > 0
            && frontmost->processIdentifier != m_dependencies.workspace->ownProcessIdentifier()) {
            const SystemPasteFocusOwner owner = m_dependencies.search->systemPasteFocusRead(frontmost->processIdentifier).owner;
            if (owner == SystemPasteFocusOwner::frontmostProcess || owner == SystemPasteFocusOwner::unreadable)
                co_return true;
            if (!released)
                released = m_dependencies.releaseKeyFocus();
        }
        if (now() >= deadline)
            co_return false;
        co_await m_dependencies.sleep(20);
    }
}

QCoro::Task<Result<Done, TextInjectorError>> UnicodeTypingWriter::simulateTyping(QString text)
{
    using Answer = Result<Done, TextInjectorError>;
    text = PlainStoredText::cleaned(text);
    if (text.isEmpty())
        co_return Answer(Done {});
    FocusWorkspace& workspace = *m_dependencies.workspace;
    if (!workspace.isAccessibilityTrusted() || workspace.isSecureEventInputEnabled())
        co_return Answer(Unexpected { TextInjectorError::accessibilityDenied });
    const std::optional<RunningApplication> frontmost = workspace.frontmostApplication();
    if (!frontmost || frontmost->processIdentifier <= 0 || frontmost->processIdentifier == workspace.ownProcessIdentifier())
        co_return Answer(Unexpected { TextInjectorError::accessibilityDenied });
    if (isSystemAuthorizationApplication(frontmost->bundleIdentifier))
        co_return Answer(Unexpected { TextInjectorError::accessibilityDenied });
    FocusTargetSearch& search = *m_dependencies.search;
    std::optional<QString> focusedRole;
    if (const std::optional<AccessibilityElement> focused = search.focusedElement(ExpressionWritebackFocusReadPolicy::resultTimeCompatible)) {
        for (const char* attribute : { "AXRole", "AXSubrole" }) {
            const std::optional<QString> read = search.reader().stringAttribute(QString::fromLatin1(attribute), *focused);
            if (!focusedRole)
                focusedRole = read;
            const QString value = read.value_or(QString()).toLower();
            if (value.contains(QLatin1String("secure")) || value.contains(QLatin1String("password")))
                co_return Answer(Unexpected { TextInjectorError::accessibilityDenied });
        }
    }
    const SystemPasteFocusOwner owner = search.systemPasteFocusRead(frontmost->processIdentifier).owner;
    if (owner != SystemPasteFocusOwner::frontmostProcess && owner != SystemPasteFocusOwner::unreadable)
        co_return Answer(Unexpected { TextInjectorError::accessibilityDenied });
    if (!m_dependencies.keyboard)
        co_return Answer(Unexpected { TextInjectorError::keyboardEventUnavailable });
    // A field of one line: a typed Return submits its form, a typed Tab moves on to the next.
    if (DeliveredTextCleaning::isSingleLineField(focusedRole)) {
        text = DeliveredTextCleaning::forField(focusedRole, text);
    } else if (TerminalClipboardChordPolicy::isTerminal(frontmost->bundleIdentifier)) {
        text = DeliveredTextCleaning::forTypingIntoTerminal(text);
        if (DeliveredTextCleaning::holdsLineBreak(text))
            co_return Answer(Unexpected { TextInjectorError::terminalLineBreak });
        if (text.isEmpty())
            co_return Answer(Done {});
    }

    // Another delivery may be holding Control for its paste: typing into that turns letters
    // into shortcuts, so the keys wait for the transport, but not for ever.
    std::optional<InputTransportTransactionCoordinator::Lease> lease;
    if (m_dependencies.inputTransport) {
        const uint64_t leaseDeadline = InputTransportTransactionCoordinator::uptimeNanoseconds()
            + uint64_t(m_dependencies.leaseWait.count()) * 1'000'000ULL;
        auto acquiring = m_dependencies.inputTransport->acquire(
            QUuid::createUuid(), InputTransportTransactionPurpose::deliveryWrite, leaseDeadline, CancellationToken {});
        lease = co_await acquiring;
        if (!lease)
            co_return Answer(Unexpected { TextInjectorError::keyboardEventUnavailable });
    }
    InputTransportLeaseGuard guard = lease ? InputTransportLeaseGuard(m_dependencies.inputTransport, *lease) : InputTransportLeaseGuard();

    // Not owned: the workspace outlives the typing, which is awaited here.
    auto typing = typeUnicodeOnWorker(m_dependencies.keyboard, text,
        frontmostWindowHolds(std::shared_ptr<FocusWorkspace>(std::shared_ptr<void> {}, m_dependencies.workspace)),
        focusedElementHolds(*m_dependencies.search, *m_dependencies.workspace));
    const TypingReport report = co_await typing;
    guard.release();
    if (report.focusLeft)
        co_return Answer(Unexpected { TextInjectorError::focusLeft });
    // The person's own keys or layout stopped it: told as a stop, the whole text offered again.
    if (report.stopped || report.keyboardInUse || report.layoutChanged || report.composePending)
        co_return Answer(Unexpected { TextInjectorError::stopped });
    if (report.clientUnresponsive)
        co_return Answer(Unexpected { TextInjectorError::clientUnresponsive });
    if (!report.complete)
        co_return Answer(Unexpected { TextInjectorError::keyboardEventUnavailable });
    co_return Answer(Done {});
}

} // namespace venkal
