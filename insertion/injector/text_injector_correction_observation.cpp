#include "insertion/injector/text_injector.h"

#include "insertion/focus/expression_protection_assessor.h"
#include "insertion/focus/focus_workspace.h"
#include "insertion/focus/target_identity_tokens.h"
#include "insertion/injector/text_injector_correction_observation_lease.h"
#include "insertion/writeback/outcome/write_plan.h"
#include "insertion/writer/correction_observation_runtime_target.h"
#include "platform/input/input_source_probe.h"

#include <algorithm>
#include <limits>

namespace venkal {
namespace {

constexpr qint64 kObservationNotFound = std::numeric_limits<qint64>::max();
constexpr float kObservationDefaultTimeoutSeconds = 0.25F;

quint64 saturatingAdd(quint64 a, quint64 b)
{
    return a > std::numeric_limits<quint64>::max() - b ? std::numeric_limits<quint64>::max() : a + b;
}

// The running budget narrowed to the caller's deadline for one operation, put back after it.
class NarrowedBudget {
public:
    NarrowedBudget(std::optional<ExpressionFocusObservationBudget>& active, ExpressionFocusObservationBudget budget)
        : m_active(active)
        , m_saved(active)
        , m_deadline(active ? std::min(active->deadlineUptimeNanoseconds, budget.deadlineUptimeNanoseconds) : budget.deadlineUptimeNanoseconds)
    {
        m_active = ExpressionFocusObservationBudget { m_deadline };
    }
    ~NarrowedBudget() { m_active = m_saved; }
    NarrowedBudget(const NarrowedBudget&) = delete;
    NarrowedBudget& operator=(const NarrowedBudget&) = delete;
    quint64 deadline() const { return m_deadline; }

private:
    std::optional<ExpressionFocusObservationBudget>& m_active;
    std::optional<ExpressionFocusObservationBudget> m_saved;
    quint64 m_deadline = 0;
};

bool authorizationStands(const std::shared_ptr<CorrectionObservationAuthorizationToken>& token, quint64 generation)
{
    return token && !token->isRevoked() && token->generation() == generation;
}

} // namespace

std::optional<qint64> TextInjector::correctionObservationCharacterCount(const AccessibilityElement& element, ExpressionFocusObservationBudget budget)
{
    const NarrowedBudget narrowed(m_reader->activeExpressionFocusObservationBudget, budget);
    if (uptimeNanoseconds() >= narrowed.deadline())
        return std::nullopt;
    const std::optional<qint64> count = m_reader->intAttribute(QStringLiteral("AXNumberOfCharacters"), element);
    if (uptimeNanoseconds() >= narrowed.deadline() || !count || *count < 0)
        return std::nullopt;
    return count;
}

std::optional<QString> TextInjector::boundedCorrectionObservationString(
    const AccessibilityElement& element, AccessibilityRange requested, ExpressionFocusObservationBudget budget)
{
    if (requested.length < 0 || requested.length > correctionObservationTextLimit || requested.location < 0
        || requested.location == kObservationNotFound)
        return std::nullopt;
    const NarrowedBudget narrowed(m_reader->activeExpressionFocusObservationBudget, budget);
    if (uptimeNanoseconds() >= narrowed.deadline())
        return std::nullopt;
    const std::optional<qint64> count = m_reader->intAttribute(QStringLiteral("AXNumberOfCharacters"), element);
    if (!count || *count < requested.location)
        return std::nullopt;
    const AccessibilityRange range { requested.location, std::min(*count - requested.location, requested.length) };
    const std::optional<QString> text = m_reader->stringForRange(range, element);
    if (uptimeNanoseconds() >= narrowed.deadline() || !text || text->size() > correctionObservationTextLimit)
        return std::nullopt;
    return text;
}

std::optional<CorrectionObservationRuntimeTargetCapability> TextInjector::correctionObservationRuntimeCapability(
    const FocusedExternalTarget& target, const TargetToken& token)
{
    // The refusals known from the target itself come first: the identity checks ask the
    // desktop, and this runs between the paste's last target check and its chord.
    const std::optional<qint32> pid = target.appPID;
    if (!pid || *pid != token.processIdentity.pid || !target.windowElement)
        return std::nullopt;
    if (target.targetMode != ExternalTargetMode::editableCandidate)
        return std::nullopt;
    if (expressionProcessIdentity(target, workspace()) != token.processIdentity
        || expressionWindowToken(target).rawValue != token.windowToken.rawValue || expressionSurfaceToken(target) != token.surfaceToken)
        return std::nullopt;
    if (RoleProtectionAssessor().expressionProtectionAssessment(target) != ProtectionAssessment::ordinary)
        return std::nullopt;
    return venkal::correctionObservationRuntimeCapability(target, token);
}

std::optional<TextInjector::PassivePasteWitnessField> TextInjector::passivePasteWitnessField(
    const FocusedExternalTarget& target, const TargetToken& token)
{
    if (target.targetMode == ExternalTargetMode::editableCandidate) {
        if (std::optional<CorrectionObservationRuntimeTargetCapability> runtime = correctionObservationRuntimeCapability(target, token))
            return PassivePasteWitnessField { target, *runtime };
        return std::nullopt;
    }
    if (target.targetMode != ExternalTargetMode::currentFrontmostPasteReceiver || !target.windowElement)
        return std::nullopt;
    const auto kept = m_records.passivePasteWitnessFields.constFind(token.requestID);
    if (kept == m_records.passivePasteWitnessFields.constEnd())
        return std::nullopt;
    const FocusedExternalTarget& field = *kept;
    if (field.appPID != target.appPID || field.windowElement != target.windowElement || field.editableElement != target.focusedElement)
        return std::nullopt;
    // The field's own surface under the receiver's process and window: the runtime target is
    // checked against the field, and then carries the plan's token, which the seed and every
    // later read of the field are matched with.
    TargetToken fieldToken = token;
    fieldToken.surfaceToken = expressionSurfaceToken(field);
    std::optional<CorrectionObservationRuntimeTargetCapability> runtime = correctionObservationRuntimeCapability(field, fieldToken);
    if (!runtime)
        return std::nullopt;
    runtime->targetToken = token;
    return PassivePasteWitnessField { field, *runtime };
}

std::optional<FocusedExternalTarget> TextInjector::captureFocusedFieldBy(uint64_t deadline)
{
    const NarrowedBudget narrowed(m_reader->activeExpressionFocusObservationBudget, { deadline });
    if (uptimeNanoseconds() >= narrowed.deadline())
        return std::nullopt;
    const auto captured = captureExpressionFocusedExternalTarget(ExpressionWritebackFocusReadPolicy::resultTimeCompatible);
    const FocusedExternalTarget* field = std::get_if<FocusedExternalTarget>(&captured);
    if (uptimeNanoseconds() >= narrowed.deadline() || !field || field->targetMode != ExternalTargetMode::editableCandidate)
        return std::nullopt;
    return *field;
}

void TextInjector::keepPassivePasteWitnessField(const QUuid& requestID, const FocusedExternalTarget& field)
{
    const auto guard = m_records.expressionSystemPasteFocusGuards.constFind(requestID);
    if (guard == m_records.expressionSystemPasteFocusGuards.constEnd() || !field.appPID || *field.appPID != guard->processIdentity.pid)
        return;
    m_records.passivePasteWitnessFields.insert(requestID, field);
}

std::optional<TextInjector::BoundedReadCapability> TextInjector::makeBoundedReadCapability(const FocusedExternalTarget& target,
    const TargetToken& token, const QString& insertedText, ExpressionFocusObservationBudget build, ExpressionFocusObservationBudget lifetime,
    const std::shared_ptr<CorrectionObservationAuthorizationToken>& authorization,
    const std::optional<CorrectionObservationRuntimeTargetCapability>& runtimeTargetOverride)
{
    if (!authorization || authorization->isRevoked())
        return std::nullopt;
    const quint64 generation = authorization->generation();
    const std::optional<CorrectionObservationRuntimeTargetCapability> runtime
        = runtimeTargetOverride ? runtimeTargetOverride : correctionObservationRuntimeCapability(target, token);
    if (!runtime || runtime->targetToken != token || runtime->editableElement != target.editableElement || insertedText.isEmpty())
        return std::nullopt;

    std::optional<AccessibilityRange> selection;
    {
        const NarrowedBudget narrowed(m_reader->activeExpressionFocusObservationBudget, build);
        if (uptimeNanoseconds() < narrowed.deadline())
            selection = m_reader->rangeAttribute(QStringLiteral("AXSelectedTextRange"), target.editableElement);
        if (uptimeNanoseconds() >= narrowed.deadline())
            selection.reset();
    }
    if (!selection || !authorizationStands(authorization, generation))
        return std::nullopt;
    const std::optional<qint64> length = correctionObservationCharacterCount(target.editableElement, build);
    qint64 selectionEnd = 0;
    if (!length || selection->location < 0 || selection->length < 0 || selection->location == kObservationNotFound
        || __builtin_add_overflow(selection->location, selection->length, &selectionEnd) || selectionEnd > *length)
        return std::nullopt;

    auto capability = std::make_shared<TextInjectorCorrectionObservationReadCapability>();
    if (selection->length > 0) {
        if (selection->length > correctionObservationTextLimit || !authorizationStands(authorization, generation))
            return std::nullopt;
        const std::optional<QString> selected = boundedCorrectionObservationString(target.editableElement, *selection, build);
        if (!selected)
            return std::nullopt;
        // A key for this one comparison, gone when the block ends: the two digests can only be
        // told equal or not, never matched against anything else.
        const std::optional<HmacSha256Key> comparison = HmacSha256Key::random();
        if (!comparison)
            return std::nullopt;
        capability->preselectedContentDigest = comparison->digest(selected->toUtf8());
        capability->resultContentDigest = comparison->digest(insertedText.toUtf8());
        if (!capability->preselectedContentDigest || !capability->resultContentDigest)
            return std::nullopt;
    }
    qint64 expected = 0;
    if (__builtin_add_overflow(*length - selection->length, qint64(insertedText.size()), &expected))
        return std::nullopt;
    capability->targetToken = token;
    capability->expectedCharacterCount = expected;
    capability->expectedInsertionRange = AccessibilityRange { selection->location, qint64(insertedText.size()) };
    capability->preEffectSelection = selection;
    capability->preEffectCharacterCount = length;
    capability->authorization = authorization;
    capability->authorizationGeneration = generation;
    capability->continuityKey = HmacSha256Key::random();
    if (!capability->continuityKey)
        return std::nullopt;

    const std::weak_ptr<bool> alive = m_alive;
    TextInjector* injector = this;
    const auto permitted = [alive, authorization, generation] { return !alive.expired() && authorizationStands(authorization, generation); };
    TextInjectorCorrectionObservationReadCapability::Operations operations;
    operations.resolveElement = [=, runtimeTarget = *runtime]() -> std::optional<AccessibilityElement> {
        if (!permitted())
            return std::nullopt;
        const std::optional<FocusedExternalTarget> current = injector->correctionObservationTarget(runtimeTarget, lifetime);
        if (!current)
            return std::nullopt;
        return current->editableElement;
    };
    operations.readSelection = [=](const AccessibilityElement& element) -> std::optional<AccessibilityRange> {
        if (!permitted())
            return std::nullopt;
        const NarrowedBudget narrowed(injector->m_reader->activeExpressionFocusObservationBudget, lifetime);
        if (injector->uptimeNanoseconds() >= narrowed.deadline())
            return std::nullopt;
        const std::optional<AccessibilityRange> range = injector->m_reader->rangeAttribute(QStringLiteral("AXSelectedTextRange"), element);
        if (injector->uptimeNanoseconds() >= narrowed.deadline())
            return std::nullopt;
        return range;
    };
    operations.readRange = [=](const AccessibilityElement& element, AccessibilityRange range) -> std::optional<QString> {
        if (!permitted())
            return std::nullopt;
        return injector->boundedCorrectionObservationString(element, range, lifetime);
    };
    operations.readCharacterCount = [=](const AccessibilityElement& element) -> std::optional<qint64> {
        if (!permitted())
            return std::nullopt;
        return injector->correctionObservationCharacterCount(element, lifetime);
    };
    capability->operations = std::move(operations);
    return BoundedReadCapability { *runtime, capability };
}

bool TextInjector::permitsPrivateRead(const QUuid& requestID) const
{
    return m_records.confirmedWritebackRangeSeedStore.permitsPrivateRead(requestID);
}

std::shared_ptr<CorrectionObservationTargetLease> TextInjector::makeCorrectionObservationLease(const WritePlan& plan)
{
    if (plan.resultText.size() > correctionObservationTextLimit
        || TextInjectorCorrectionObservationReadCapability::characterCount(plan.resultText) > correctionObservationTextLimit)
        return nullptr;
    const std::optional<ConfirmedWritebackRangeSeed> seed = m_records.confirmedWritebackRangeSeedStore.take(plan.requestID);
    if (!seed)
        return nullptr;
    const bool matches = seed->requestID == plan.requestID && seed->targetToken == plan.targetToken
        && seed->targetToken.processIdentity.pid == plan.targetToken.processIdentity.pid && seed->insertedText == plan.resultText
        && seed->anchor.insertedText == plan.resultText && seed->runtimeTarget.targetToken == plan.targetToken;
    std::shared_ptr<TextInjectorCorrectionObservationLease> lease;
    if (matches) {
        // A paste's witness registered its lease before the chord: that one, not a second.
        if (seed->preparedLease)
            lease = !seed->preparedLease->isInvalidated() && seed->readCapability && seed->readCapability->isUsable()
                ? seed->preparedLease
                : nullptr;
        else
            lease = makeCorrectionObservationLease(
                *seed, { saturatingAdd(uptimeNanoseconds(), correctionObservationLeaseNanoseconds) });
    }
    if (!lease)
        seed->invalidate();
    return lease;
}

std::shared_ptr<TextInjectorCorrectionObservationLease> TextInjector::makeCorrectionObservationLease(
    const ConfirmedWritebackRangeSeed& seed, ExpressionFocusObservationBudget budget)
{
    const CorrectionInputSourceKind kind
        = m_dependencies.inputSourceProbe ? m_dependencies.inputSourceProbe->currentKind() : CorrectionInputSourceKind::unknown;
    const bool plainLayoutObservation = m_dependencies.plainLayoutObservation ? m_dependencies.plainLayoutObservation() : true;
    const qint64 pid = seed.targetToken.processIdentity.pid;
    if (!seed.readCapability || !m_dependencies.accessibilityObservers || pid <= 0)
        return nullptr;

    // The application element, within the lease's deadline.
    std::optional<AccessibilityElement> application;
    {
        const NarrowedBudget narrowed(m_reader->activeExpressionFocusObservationBudget, budget);
        if (uptimeNanoseconds() < narrowed.deadline()) {
            const AccessibilityReply reply = m_reader->withExpressionFocusObservationTimeout(
                [pid](AccessibilityClient& client, AccessibilityClient::Timeout timeout) { return client.applicationElement(pid, timeout); });
            if (const auto* element = reply.succeeded() ? reply.value.get<AccessibilityElement>() : nullptr; element && !element->isNull())
                application = *element;
        }
        if (uptimeNanoseconds() >= narrowed.deadline())
            application.reset();
    }
    if (!application)
        return nullptr;

    auto lease = std::make_shared<TextInjectorCorrectionObservationLease>(
        seed.readCapability, seed.anchor, *application, seed.runtimeTarget.editableElement, pid);
    const std::weak_ptr<bool> alive = m_alive;
    TextInjector* injector = this;
    const quint64 deadline = budget.deadlineUptimeNanoseconds;
    const auto timeoutUntil = [injector](quint64 limit) -> std::optional<std::chrono::milliseconds> {
        const quint64 now = injector->uptimeNanoseconds();
        if (now >= limit)
            return std::nullopt;
        const std::optional<float> configured = injector->accessibilityMessagingTimeout();
        const float seconds = configured ? *configured : kObservationDefaultTimeoutSeconds;
        if (seconds <= 0)
            return std::nullopt;
        const qint64 configuredMs = qint64(seconds * 1000.0F);
        const qint64 left = qint64((limit - now) / 1'000'000ULL);
        return std::chrono::milliseconds(std::max<qint64>(1, std::min(configuredMs, left)));
    };
    lease->addNotification = [alive, timeoutUntil, deadline](AccessibilityObserver& observer, const AccessibilityElement& element,
                                 const QString& name) {
        if (alive.expired())
            return AccessibilityNotificationStatus::cannotComplete;
        const std::optional<std::chrono::milliseconds> timeout = timeoutUntil(deadline);
        if (!timeout)
            return AccessibilityNotificationStatus::cannotComplete;
        return observer.addNotification(element, name, timeout);
    };
    lease->removeNotification = [alive, injector, timeoutUntil](AccessibilityObserver& observer, const AccessibilityElement& element,
                                    const QString& name) {
        if (alive.expired())
            return AccessibilityNotificationStatus::cannotComplete;
        const std::optional<std::chrono::milliseconds> timeout
            = timeoutUntil(saturatingAdd(injector->uptimeNanoseconds(), TextInjectorCorrectionObservationLease::removalBudgetNanoseconds));
        if (!timeout)
            return AccessibilityNotificationStatus::cannotComplete;
        return observer.removeNotification(element, name, timeout);
    };
    lease->compositionStateProvider = [alive, injector, deadline, plainLayoutObservation, kind](const AccessibilityElement& element) {
        CorrectionCompositionState state = CorrectionCompositionState::unavailable;
        if (!alive.expired())
            state = injector->correctionObservationCompositionState(element, { deadline });
        // The bus tells no composition: on a plain layout there is none to tell.
        if (state == CorrectionCompositionState::unavailable && plainLayoutObservation)
            return kind == CorrectionInputSourceKind::plainKeyboardLayout ? CorrectionCompositionState::inactive
                                                                          : CorrectionCompositionState::unavailable;
        return state;
    };
    if (!seed.readCapability->isUsable())
        return nullptr;

    const std::weak_ptr<TextInjectorCorrectionObservationLease> weakLease = lease;
    if (uptimeNanoseconds() >= deadline)
        return nullptr;
    std::unique_ptr<AccessibilityObserver> observer
        = m_dependencies.accessibilityObservers->makeObserver(pid, [weakLease](const QString& notification) {
              if (const auto held = weakLease.lock())
                  held->receive(notification);
          });
    if (!observer || uptimeNanoseconds() >= deadline)
        return nullptr;
    lease->attachObserver(std::move(observer));

    const AccessibilityElement& observed = seed.runtimeTarget.editableElement;
    const bool compositionRequired = !(plainLayoutObservation && kind == CorrectionInputSourceKind::plainKeyboardLayout);
    if (!lease->registerNotification(QStringLiteral("AXFocusedUIElementChanged"), *application, true)
        || !lease->registerNotification(QStringLiteral("AXValueChanged"), observed, true)
        || !lease->registerNotification(QStringLiteral("AXTextInputMarkedTextMarkerRangeChanged"), observed, compositionRequired)) {
        lease->invalidate();
        return nullptr;
    }
    lease->markCompositionWakeupSubscription();
    lease->registerNotification(QStringLiteral("AXFocusedWindowChanged"), *application, false);
    lease->registerNotification(QStringLiteral("AXSelectedTextChanged"), observed, false);
    lease->registerNotification(QStringLiteral("AXSelectedTextSelectionChanged"), observed, false);
    lease->registerNotification(QStringLiteral("AXUIElementDestroyed"), observed, false);

    lease->attachWorkspaceObservation(
        m_dependencies.accessibilityObservers->observeApplicationActivation([weakLease](std::optional<qint64> processId) {
            if (const auto held = weakLease.lock())
                held->receiveActivation(processId);
        }));
    lease->attachInputSourceObservation(m_dependencies.accessibilityObservers->observeInputSourceChanges([weakLease] {
        if (const auto held = weakLease.lock())
            held->receiveExternalFocusChange(CorrectionTargetEvent::inputSourceChanged);
    }));
    return lease;
}

CorrectionCompositionState TextInjector::correctionObservationCompositionState(
    const AccessibilityElement& element, ExpressionFocusObservationBudget budget)
{
    const NarrowedBudget narrowed(m_reader->activeExpressionFocusObservationBudget, budget);
    if (uptimeNanoseconds() >= narrowed.deadline())
        return CorrectionCompositionState::unavailable;
    const auto interpret = [&](const QString& attribute, bool unsupportedFallsThrough) -> std::optional<CorrectionCompositionState> {
        const AccessibilityReply reply = m_reader->attributeReply(attribute, element);
        switch (reply.status) {
        case AccessibilityStatus::success:
            return reply.value.holds<std::monostate>() ? CorrectionCompositionState::inactive : CorrectionCompositionState::active;
        case AccessibilityStatus::noValue:
            return CorrectionCompositionState::inactive;
        case AccessibilityStatus::attributeUnsupported:
            if (unsupportedFallsThrough)
                return std::nullopt;
            return CorrectionCompositionState::unavailable;
        case AccessibilityStatus::failure:
            break;
        }
        return CorrectionCompositionState::unavailable;
    };
    std::optional<CorrectionCompositionState> state = interpret(QStringLiteral("AXTextInputMarkedTextMarkerRange"), true);
    if (!state)
        state = interpret(QStringLiteral("AXMarkedTextRange"), false);
    if (uptimeNanoseconds() >= narrowed.deadline())
        return CorrectionCompositionState::unavailable;
    return *state;
}

} // namespace venkal
