#include "insertion/writer/common_text_insertion.h"

#include "insertion/focus/focus_target_search.h"
#include "insertion/focus/focus_workspace.h"
#include "insertion/injector/current_frontmost_paste_receiver_safety.h"

namespace venkal {

CommonTextInserter::CommonTextInserter(CommonTextReader& reader, FocusTargetSearch& search) : m_reader(reader), m_search(search) { }

QCoro::Task<CommonTextInsertionAttempt> CommonTextInserter::insertCommonText(QString text, std::optional<CommonTextSourceBinding> binding)
{
    using Attempt = CommonTextInsertionAttempt;
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        co_return Attempt { Attempt::Kind::emptyText, ManualCopyReason::noFocusedEditableElement };
    if (!binding)
        co_return Attempt { Attempt::Kind::fallback, ManualCopyReason::noFocusedEditableElement };
    auto admitting = m_reader.captureCommonTextReadAdmission();
    const std::optional<CommonTextReadAdmission> first = co_await admitting;
    auto reading = m_reader.readCommonTextObservation(first);
    const std::optional<CommonTextObservation> observation = co_await reading;
    if (!observation)
        co_return Attempt { Attempt::Kind::fallback, ManualCopyReason::noFocusedEditableElement };
    const std::optional<TextInsertionSafetyPlan> plan
        = TextInsertionSafetyPolicy::plan(observation->direct.currentValue, observation->direct.selectedRange, trimmed);
    FocusWorkspace& workspace = m_search.workspace();
    if (!workspace.isAccessibilityTrusted())
        co_return Attempt { Attempt::Kind::fallback, ManualCopyReason::noAccessibilityPermission };
    if (observation->binding != *binding)
        co_return Attempt { Attempt::Kind::fallback, ManualCopyReason::inputTargetChanged };
    if (!plan)
        co_return Attempt { Attempt::Kind::fallback, ManualCopyReason::noFocusedEditableElement };

    // The last checks and the write run in one stretch, within 250 ms.
    auto admittingAgain = m_reader.captureCommonTextReadAdmission();
    const std::optional<CommonTextReadAdmission> second = co_await admittingAgain;
    AccessibilityReader& reader = m_search.reader();
    const std::optional<ExpressionFocusObservationBudget> saved = reader.activeExpressionFocusObservationBudget;
    const quint64 windowEnd = reader.uptimeNanoseconds() + writeWindowNanoseconds;
    reader.activeExpressionFocusObservationBudget = ExpressionFocusObservationBudget { windowEnd };
    const FocusedExternalTarget& target = observation->target;
    const AccessibilityElement& field = observation->direct.element;
    const auto stillTheSame = [&] {
        if (!workspace.isAccessibilityTrusted() || workspace.isSecureEventInputEnabled())
            return false;
        if (m_search.focusedElement(ExpressionWritebackFocusReadPolicy::readOnly) != target.focusedElement)
            return false;
        const std::optional<AccessibilityElement> window = m_search.focusedWindowElement(target.appElement);
        if (!window || !target.windowElement || *window != *target.windowElement)
            return false;
        if (reader.stringAttribute(QStringLiteral("AXValue"), field) != observation->direct.currentValue)
            return false;
        if (reader.rangeAttribute(QStringLiteral("AXSelectedTextRange"), field) != observation->direct.selectedRange)
            return false;
        return second == first && reader.uptimeNanoseconds() < windowEnd;
    };
    Attempt answer { Attempt::Kind::fallback, ManualCopyReason::inputTargetChanged };
    if (stillTheSame()) {
        const AccessibilityReply written = reader.withExpressionFocusObservationTimeout(
            [&](AccessibilityClient& client, AccessibilityClient::Timeout timeout) {
                return AccessibilityReply { client.setAttributeValue(field, QStringLiteral("AXValue"), AccessibilityValue(plan->text), timeout), {} };
            });
        answer = Attempt { Attempt::Kind::fallback, ManualCopyReason::writeFailed };
        if (written.succeeded()) {
            // A field may cut what it is given (a line edit's length limit) and still answer the
            // write as done: only what it reads back counts, under a window of its own.
            reader.activeExpressionFocusObservationBudget
                = ExpressionFocusObservationBudget { reader.uptimeNanoseconds() + writeWindowNanoseconds };
            const bool whole = reader.stringAttribute(QStringLiteral("AXValue"), field) == std::optional<QString>(plan->text);
            answer = whole ? Attempt { Attempt::Kind::inserted, ManualCopyReason::noFocusedEditableElement }
                           : Attempt { Attempt::Kind::unconfirmed, ManualCopyReason::insertionNotConfirmed };
        }
    }
    reader.activeExpressionFocusObservationBudget = saved;
    co_return answer;
}

} // namespace venkal
