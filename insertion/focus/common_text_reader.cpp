#include "insertion/focus/common_text_reader.h"

#include "insertion/focus/expression_protection_assessor.h"
#include "insertion/focus/focus_target_search.h"
#include "insertion/focus/focus_workspace.h"
#include "insertion/focus/target_identity_tokens.h"
#include "insertion/selection/bounded_input_read_coordinator.h"
#include "platform/session/desktop_session.h"

#include <QCoreApplication>

#include <limits>

namespace venkal {

CommonTextReader::CommonTextReader(Dependencies dependencies)
    : m_dependencies(std::make_shared<Dependencies>(std::move(dependencies)))
{ }

CommonTextReader::BoundedRun CommonTextReader::boundedRun(std::shared_ptr<BoundedInputReadCoordinator> coordinator)
{
    return [coordinator = std::move(coordinator)](double timeoutSeconds,
               std::function<std::optional<CommonTextObservation>()> operation)
               -> QCoro::Task<std::optional<std::optional<CommonTextObservation>>> {
        // The coordinator stays alive while its waiter waits, even if the reader goes.
        const std::shared_ptr<BoundedInputReadCoordinator> held = coordinator;
        QCoro::Task<std::optional<std::optional<CommonTextObservation>>> reading =
            held->read<std::optional<CommonTextObservation>>(timeoutSeconds, std::move(operation));
        co_return co_await reading;
    };
}

CommonTextReader::BoundedRun CommonTextReader::standardRun()
{
    return boundedRun(std::make_shared<BoundedInputReadCoordinator>(QStringLiteral("com.venkal.common-text-read")));
}

QCoro::Task<std::optional<CommonTextReadAdmission>> CommonTextReader::captureCommonTextReadAdmission()
{
    // The dependencies outlive a reader that goes away while this waits.
    const std::shared_ptr<Dependencies> dependencies = m_dependencies;
    if (!dependencies->session)
        co_return std::nullopt;
    auto lookup = dependencies->session->frontmostApplication();
    const std::optional<RunningApplication> frontmost = co_await lookup;
    if (!frontmost || frontmost->processIdentifier < 1 || frontmost->processIdentifier == QCoreApplication::applicationPid())
        co_return std::nullopt;
    const std::optional<PhysicalInputCounters> counters = dependencies->session->physicalInputCounters();
    if (!counters)
        co_return std::nullopt; // without counters, no press could be ruled out
    CommonTextReadAdmission admission;
    admission.pid = qint32(frontmost->processIdentifier);
    admission.launchDate = frontmost->launchDate;
    // The counters wrap as the window server's 32-bit ones do.
    admission.physicalInput = ExpressionWritebackPhysicalInputSnapshot { quint32(counters->keyDown),
        quint32(counters->leftMouseDown), quint32(counters->rightMouseDown), quint32(counters->otherMouseDown) };
    co_return admission;
}

QCoro::Task<bool> CommonTextReader::admissionStillHolds(const CommonTextReadAdmission& admission)
{
    auto capture = captureCommonTextReadAdmission();
    const std::optional<CommonTextReadAdmission> now = co_await capture;
    co_return now && *now == admission;
}

QCoro::Task<std::optional<CommonTextObservation>> CommonTextReader::readCommonTextObservation(
    std::optional<CommonTextReadAdmission> admission, CancellationToken token)
{
    const std::shared_ptr<Dependencies> dependencies = m_dependencies;
    if (token.isCancelled() || !admission)
        co_return std::nullopt;
    auto first = admissionStillHolds(*admission);
    if (!co_await first)
        co_return std::nullopt;
    const bool trusted = dependencies->accessibilityTrusted && dependencies->accessibilityTrusted();
    const bool secure = dependencies->secureEventInput && dependencies->secureEventInput();
    if (!trusted || secure)
        co_return std::nullopt;
    if (dependencies->mainSearch && dependencies->session) {
        auto lookup = dependencies->session->frontmostApplication();
        const std::optional<RunningApplication> frontmost = co_await lookup;
        if (!frontmost)
            co_return std::nullopt;
        // Only the attempt is recorded on this desktop: no message, so no deadline to set.
        dependencies->mainSearch->prepareAccessibilityForFrontmostAppIfNeeded(*frontmost, AccessibilityElement {});
    }
    if (token.isCancelled())
        co_return std::nullopt;
    auto second = admissionStillHolds(*admission);
    if (!co_await second)
        co_return std::nullopt;
    if (!dependencies->run || !dependencies->observe)
        co_return std::nullopt;
    const qint32 pid = admission->pid;
    const Observe observe = dependencies->observe;
    auto bounded = dependencies->run(readTimeoutSeconds, [observe, pid] { return observe(pid); });
    const std::optional<std::optional<CommonTextObservation>> read = co_await bounded;
    if (token.isCancelled() || !read)
        co_return std::nullopt;
    auto third = admissionStillHolds(*admission);
    if (!co_await third)
        co_return std::nullopt;
    std::optional<CommonTextObservation> observation = *read;
    co_return observation;
}

std::optional<CommonTextObservation> observeCommonText(
    FocusTargetSearch& search, qint32 expectedProcessIdentifier, ExpressionProtectionAssessor& assessor)
{
    FocusWorkspace& workspace = search.workspace();
    AccessibilityReader& reader = search.reader();
    auto frontmostIsExpected = [&] {
        const std::optional<RunningApplication> frontmost = workspace.frontmostApplication();
        return frontmost && frontmost->processIdentifier == expectedProcessIdentifier;
    };
    if (!workspace.isAccessibilityTrusted() || workspace.isSecureEventInputEnabled() || !frontmostIsExpected())
        return std::nullopt;

    // A fresh scope of this read alone, cleared (not restored) on every way out.
    const uint64_t now = reader.uptimeNanoseconds();
    reader.activeExpressionFocusObservationBudget = ExpressionFocusObservationBudget {
        now > std::numeric_limits<uint64_t>::max() - AccessibilityReader::scopeDurationNanoseconds
            ? std::numeric_limits<uint64_t>::max()
            : now + AccessibilityReader::scopeDurationNanoseconds
    };
    reader.activeAccessibilityReadBudget = AccessibilityReadBudget {
        AccessibilityReader::freshBudgetMessages, false, AccessibilityReader::freshBudgetElements
    };
    struct ScopeClearing {
        AccessibilityReader& reader;
        ~ScopeClearing()
        {
            reader.activeExpressionFocusObservationBudget.reset();
            reader.activeAccessibilityReadBudget.reset();
        }
    } clearing { reader };
    // The capture and the direct-write read after it ask about the same field: once each.
    const std::unique_ptr<AccessibilityReadMemo> memo = reader.client().openReadMemo();

    const FocusedExternalTargetResult captured = search.captureFocusedExternalTarget(ExpressionWritebackFocusReadPolicy::readOnly);
    const auto* target = std::get_if<FocusedExternalTarget>(&captured);
    if (!target)
        return std::nullopt;
    if (target->appPID != expectedProcessIdentifier || target->snapshot.routeHint != VoiceDeliveryRouteHint::axStrict
        || target->snapshot.surfaceCategory != TextInputSurfaceCategory::verifiedCaretTarget
        || !target->snapshot.editabilityConfirmed)
        return std::nullopt;
    if (assessor.expressionProtectionAssessment(*target) != ProtectionAssessment::ordinary)
        return std::nullopt;
    const std::optional<DirectWriteTarget> direct = search.captureDirectWriteTarget(*target);
    if (!direct)
        return std::nullopt;
    CommonTextSourceBinding binding { expressionProcessIdentity(*target, workspace), expressionWindowToken(*target),
        expressionSurfaceToken(*target) };
    const bool spent = reader.activeAccessibilityReadBudget && reader.activeAccessibilityReadBudget->exhausted;
    if (reader.deadlineHasPassed() || spent || !frontmostIsExpected())
        return std::nullopt;
    return CommonTextObservation { std::move(binding), *target, *direct };
}

CommonTextReader::Observe makeCommonTextObserver(std::shared_ptr<AccessibilityClient> client,
    std::shared_ptr<FocusWorkspace> workspace, std::shared_ptr<ExpressionProtectionAssessor> assessor)
{
    return [client = std::move(client), workspace = std::move(workspace), assessor = std::move(assessor)](
               qint32 processIdentifier) -> std::optional<CommonTextObservation> {
        // Budgets and deadlines never cross threads: this read has a reader of its own.
        AccessibilityReader reader(client, 0.25F);
        const TextInjectorConfiguration configuration = TextInjectorConfiguration::standard(0.25F);
        FocusTargetSearch search(reader, configuration, *workspace);
        return observeCommonText(search, processIdentifier, *assessor);
    };
}

} // namespace venkal
