#include "insertion/injector/text_injector.h"

#include "insertion/focus/expression_protection_assessor.h"
#include "insertion/focus/focus_workspace.h"
#include "insertion/focus/target_identity_tokens.h"
#include "insertion/focus/voice_selection_replacement_intent.h"
#include "insertion/focus/write_policies.h"
#include "insertion/injector/current_frontmost_paste_receiver_safety.h"
#include "insertion/writeback/target/delivery_target_resolver.h"

#include <QLoggingCategory>

#include <algorithm>
#include <limits>

namespace venkal {
namespace {

Q_LOGGING_CATEGORY(lcWritebackTarget, "venkal.writeback.target")

uint64_t observationSaturatingAdd(uint64_t a, uint64_t b)
{
    return a > std::numeric_limits<uint64_t>::max() - b ? std::numeric_limits<uint64_t>::max() : a + b;
}

// Narrows (never widens) the reader's focus observation budget for one scope.
class ObservationBudgetScope {
public:
    ObservationBudgetScope(AccessibilityReader& reader, uint64_t deadline, bool narrowOnly)
        : m_reader(reader)
        , m_saved(reader.activeExpressionFocusObservationBudget)
    {
        if (narrowOnly && m_saved)
            deadline = std::min(deadline, m_saved->deadlineUptimeNanoseconds);
        reader.activeExpressionFocusObservationBudget = ExpressionFocusObservationBudget { deadline };
    }
    ~ObservationBudgetScope() { m_reader.activeExpressionFocusObservationBudget = m_saved; }
    ObservationBudgetScope(const ObservationBudgetScope&) = delete;
    ObservationBudgetScope& operator=(const ObservationBudgetScope&) = delete;

private:
    AccessibilityReader& m_reader;
    std::optional<ExpressionFocusObservationBudget> m_saved;
};

bool observationNamesSecret(const std::optional<QString>& text)
{
    if (!text)
        return false;
    const QString lower = text->toLower();
    return lower.contains(QLatin1String("secure")) || lower.contains(QLatin1String("password"));
}

const QSet<CommitEvidenceRequirement>& windowPasteEvidence()
{
    static const QSet<CommitEvidenceRequirement> evidence { CommitEvidenceRequirement::sameProcess,
        CommitEvidenceRequirement::sameWindow, CommitEvidenceRequirement::sameSurface,
        CommitEvidenceRequirement::noKnownProtectedSignal };
    return evidence;
}

} // namespace

QCoro::Task<std::optional<FocusObservation>> TextInjector::observeCurrentExternalFocus(
    ExpressionWritebackRequest request, qint64 maximumDurationMilliseconds)
{
    co_return observeCurrentExternalFocusNow(request, maximumDurationMilliseconds);
}

std::optional<FocusObservation> TextInjector::observeCurrentExternalFocusNow(
    const ExpressionWritebackRequest& request, qint64 maximumDurationMilliseconds)
{
    if (maximumDurationMilliseconds < 1)
        return std::nullopt;
    const quint64 generation = ++m_observationGeneration;
    const uint64_t deadline = observationSaturatingAdd(uptimeNanoseconds(), uint64_t(maximumDurationMilliseconds) * 1'000'000ULL);
    QualifiedObservation result;
    {
        const ObservationBudgetScope scope(*m_reader, deadline, false);
        result = expressionFocusObservation(request, generation);
    }
    if (uptimeNanoseconds() < deadline) {
        m_records.expressionWritebackTargets.insert(request.sessionID, result.targets);
        return result.observation;
    }
    // Nothing seen after the budget may be written into later.
    m_records.expressionWritebackTargets.remove(request.sessionID);
    m_records.latestPasteReceiverReads.remove(request.sessionID);
    FocusObservation stripped;
    stripped.observationID = result.observation.observationID;
    stripped.observedAt = result.observation.observedAt;
    stripped.observationGeneration = result.observation.observationGeneration;
    stripped.externalInteractionEpoch = result.observation.externalInteractionEpoch;
    stripped.applicationProfile = result.observation.applicationProfile;
    stripped.rejection = result.observation.rejection.value_or(DeliveryTargetRejection::focusObservationTimedOut);
    return stripped;
}

TextInjector::QualifiedObservation TextInjector::expressionFocusObservation(const ExpressionWritebackRequest& request, quint64 generation)
{
    QualifiedObservation result;
    FocusObservation& observation = result.observation;
    observation.observationID = QUuid::createUuid();
    observation.observedAt = currentDate();
    observation.observationGeneration = generation;
    const std::optional<RunningApplication> frontmost = workspace().frontmostApplication();
    if (frontmost)
        observation.applicationProfile = writebackApplicationProfile(frontmost->bundleIdentifier);
    auto receiver = systemPasteReceiver(request.sessionID);
    if (const auto* rejection = std::get_if<DeliveryTargetRejection>(&receiver)) {
        observation.rejection = *rejection;
        return result;
    }
    const FocusedExternalTarget& target = std::get<FocusedExternalTarget>(receiver);
    const TargetEvidence evidence = expressionTargetEvidence(target, TargetEvidenceSource::axFocus, std::nullopt);
    observation.processIdentity = evidence.processIdentity;
    observation.windowToken = evidence.windowToken;
    observation.axFocusCandidate = evidence;
    result.targets.insert(evidence.surfaceToken, target);
    return result;
}

std::variant<FocusedExternalTarget, DeliveryTargetRejection> TextInjector::systemPasteReceiver(const QUuid& requestID)
{
    const uint64_t readStarted = uptimeNanoseconds();
    m_records.latestPasteReceiverReads.remove(requestID);
    if (const auto failure = m_records.expressionSystemPasteCaptureFailures.constFind(requestID);
        failure != m_records.expressionSystemPasteCaptureFailures.constEnd())
        return *failure;
    const auto guardEntry = m_records.expressionSystemPasteFocusGuards.constFind(requestID);
    if (guardEntry == m_records.expressionSystemPasteFocusGuards.constEnd())
        return DeliveryTargetRejection::recordingTargetUnavailable;
    const ExpressionSystemPasteFocusGuard guard = *guardEntry;
    FocusWorkspace& desktop = workspace();
    const std::optional<RunningApplication> frontmost = desktop.frontmostApplication();
    const bool guardMatches = frontmost && frontmost->processIdentifier == guard.processIdentity.pid
        && frontmost->bundleIdentifier == guard.processIdentity.bundleIdentifier
        && expressionLaunchGeneration(frontmost->launchDate) == guard.processIdentity.launchGeneration;
    const bool trusted = desktop.isAccessibilityTrusted();
    const bool secureInput = desktop.isSecureEventInputEnabled();
    if (!trusted)
        return DeliveryTargetRejection::accessibilityUnavailable;
    if (secureInput)
        return DeliveryTargetRejection::protectedInput;
    if (!guardMatches) {
        qCInfo(lcWritebackTarget) << "target changed before commit: check=frontmost_application frontmost pid"
                                  << (frontmost ? frontmost->processIdentifier : -1) << "guard pid" << guard.processIdentity.pid;
        return DeliveryTargetRejection::targetChangedBeforeCommit;
    }

    AccessibilityReader& reader = *m_reader;
    // One read of the receiver: its role, its states and its parents are asked once each, by
    // the role read and the surroundings' walk alike.
    const std::unique_ptr<AccessibilityReadMemo> memo = reader.client().openReadMemo();
    const AccessibilityReply applicationReply = reader.withExpressionFocusObservationTimeout(
        [&](AccessibilityClient& client, AccessibilityClient::Timeout timeout) {
            return client.applicationElement(frontmost->processIdentifier, timeout);
        });
    const auto* applicationElement = applicationReply.succeeded() ? applicationReply.value.get<AccessibilityElement>() : nullptr;
    const AccessibilityElement application = applicationElement ? *applicationElement : AccessibilityElement {};

    // Window discovery: at most 80 ms, the focused-window read at most half of that and 20 ms.
    std::optional<AccessibilityElement> window;
    if (!application.isNull()) {
        const ObservationBudgetScope discovery(reader, observationSaturatingAdd(uptimeNanoseconds(), systemPasteCaptureBudgetNanoseconds), true);
        const uint64_t limit = reader.activeExpressionFocusObservationBudget->deadlineUptimeNanoseconds;
        auto timeLeft = [&] { return uptimeNanoseconds() < limit; };
        if (timeLeft()) {
            const uint64_t now = uptimeNanoseconds();
            const ObservationBudgetScope focusedRead(
                reader, observationSaturatingAdd(now, std::min<uint64_t>((limit - now) / 2, 20'000'000)), true);
            window = m_search->focusedWindowElement(application);
        }
        if (!window && timeLeft()) {
            const std::optional<AccessibilityElement> mainWindow = reader.uiElementAttribute(QStringLiteral("AXMainWindow"), application);
            if (mainWindow && timeLeft()) {
                const std::optional<bool> focused = reader.boolAttribute(QStringLiteral("AXFocused"), *mainWindow);
                if (focused && *focused && timeLeft())
                    window = mainWindow;
            }
        }
    }
    const AccessibilityElement windowElement = window.value_or(application);

    SystemPasteFocusRead focus = m_search->systemPasteFocusRead(frontmost->processIdentifier);
    if (focus.owner == SystemPasteFocusOwner::venkal && m_dependencies.releaseVenkalKeyFocusIfPossible
        && m_dependencies.releaseVenkalKeyFocusIfPossible(*this))
        focus = m_search->systemPasteFocusRead(frontmost->processIdentifier);
    m_records.systemPasteFocusOwners.insert(requestID, focus.owner);
    // The field the recording started in is the target: focus moved to another field of the
    // same window is a changed target, as another window is. A focus that cannot be read is
    // judged by the window alone. Two reads that name different elements do not prove a move
    // by themselves: on a busy bus one of them may be stale (a late focus notice, a walk that
    // found another node). Only the field itself saying it lost the focus does.
    if (guard.focusedElement && focus.owner == SystemPasteFocusOwner::frontmostProcess && focus.element
        && *focus.element != *guard.focusedElement) {
        const std::optional<bool> stillFocused = reader.boolAttribute(QStringLiteral("AXFocused"), *guard.focusedElement);
        if (stillFocused && !*stillFocused) {
            qCInfo(lcWritebackTarget) << "target changed before commit: check=focused_field recorded"
                                      << guard.focusedElement->debugText() << "now" << focus.element->debugText();
            return DeliveryTargetRejection::targetChangedBeforeCommit;
        }
        qCInfo(lcWritebackTarget) << "focus read names" << focus.element->debugText() << "while the recorded field"
                                  << guard.focusedElement->debugText()
                                  << (stillFocused ? "still holds the focus" : "cannot be read: judged by the window");
    }

    const AccessibilityElement roleElement
        = focus.owner == SystemPasteFocusOwner::frontmostProcess && focus.element ? *focus.element : windowElement;
    const std::optional<QString> role = reader.stringAttribute(QStringLiteral("AXRole"), roleElement);
    m_records.systemPasteReceiverRoles.insert(requestID, classifyNativePasteReceiverRole(focus.owner, role));
    const std::optional<QString> subrole = reader.stringAttribute(QStringLiteral("AXSubrole"), roleElement);
    const QString effectiveRole = role.value_or(QStringLiteral("AXWindow"));
    const bool protectedRole = observationNamesSecret(effectiveRole) || observationNamesSecret(subrole);

    SystemPasteFocusGuardFacts facts;
    facts.focusReadable = true;
    facts.secureInputSignal = false;
    facts.windowContinuous = true;
    facts.owner = focus.owner;
    facts.secureFieldSignal = protectedRole;
    if (const std::optional<DeliveryTargetRejection> rejection = SystemPasteFocusGuardPolicy::rejection(facts))
        return *rejection;
    // A dialog, sheet or menu around the focused element, or a modal or minimized window,
    // takes the keys where no field is: the chord would land there. Only what the tree shows
    // refuses; an application that shows nothing (no accessibility, an unreadable focus) is
    // still a receiver.
    // A cell of the spreadsheet application sits in a table's row by nature.
    const CurrentFrontmostPasteReceiverLineageProfile profile
        = frontmost->bundleIdentifier == m_configuration.excelBundleIdentifier && role == QStringLiteral("AXCell")
        ? CurrentFrontmostPasteReceiverLineageProfile::spreadsheetCell
        : CurrentFrontmostPasteReceiverLineageProfile::standard;
    if (!windowElement.isNull() && receiverSurroundingsVeto(roleElement, windowElement, window.has_value(), profile))
        return DeliveryTargetRejection::nonInputFocus;

    FocusedExternalTarget target;
    target.appPID = qint32(frontmost->processIdentifier);
    target.appBundleIdentifier = frontmost->bundleIdentifier;
    target.appElement = application;
    target.windowElement = windowElement;
    target.focusedElement = roleElement;
    target.editableElement = roleElement;
    target.verificationElement = roleElement;
    target.targetMode = ExternalTargetMode::currentFrontmostPasteReceiver;
    target.snapshot.appPID = target.appPID;
    target.snapshot.appBundleIdentifier = target.appBundleIdentifier;
    target.snapshot.role = effectiveRole;
    target.snapshot.subrole = subrole;
    target.snapshot.selectionSignalKind = TextSelectionSignalKind::none;
    target.snapshot.surfaceCategory = TextInputSurfaceCategory::probeConfirmedSurface;
    target.snapshot.routeHint = VoiceDeliveryRouteHint::windowPaste;
    m_records.latestPasteReceiverReads.insert(requestID, PasteReceiverRead { target, readStarted, uptimeNanoseconds() });
    return target;
}

bool TextInjector::receiverSurroundingsVeto(const AccessibilityElement& focused, const AccessibilityElement& window,
    bool windowDiscovered, CurrentFrontmostPasteReceiverLineageProfile profile)
{
    using Fact = CurrentFrontmostPasteReceiverSafetyFact;
    AccessibilityReader& reader = *m_reader;
    // The application element stands in for a window that was not found: it has no window
    // states of its own, and its lineage still shows what lies between it and the focus.
    if (windowDiscovered && currentFrontmostPasteReceiverWindowStateFact(reader, window) == Fact::veto)
        return true;
    return currentFrontmostPasteReceiverFocusedLineage(reader, focused, window, profile).fact == Fact::veto;
}

CommitValidation TextInjector::revalidate(
    const TargetToken& token, const QSet<CommitEvidenceRequirement>& requiredEvidence, const ExpressionWritebackRequest& request)
{
    if (!request.deliveryDeadline)
        return revalidateWithoutDeadline(token, requiredEvidence, request);
    const uint64_t limit = request.deliveryDeadline->deadlineUptimeNanosecondsFor(WritebackBudgetPhase::effectIssue);
    if (uptimeNanoseconds() >= limit)
        return CommitValidation::rejectedWith(DeliveryTargetRejection::writebackDeadlineExceeded);
    CommitValidation validation;
    {
        const ObservationBudgetScope scope(*m_reader, limit, true);
        validation = revalidateWithoutDeadline(token, requiredEvidence, request);
    }
    if (uptimeNanoseconds() >= limit)
        return CommitValidation::rejectedWith(DeliveryTargetRejection::writebackDeadlineExceeded);
    return validation;
}

CommitValidation TextInjector::revalidateWithoutDeadline(
    const TargetToken& token, const QSet<CommitEvidenceRequirement>& requiredEvidence, const ExpressionWritebackRequest& request)
{
    FocusWorkspace& desktop = workspace();
    if (!desktop.isAccessibilityTrusted())
        return CommitValidation::rejectedWith(DeliveryTargetRejection::accessibilityUnavailable);
    if (desktop.isSecureEventInputEnabled())
        return CommitValidation::rejectedWith(DeliveryTargetRejection::protectedInput);
    if (const auto failure = m_records.expressionSystemPasteCaptureFailures.constFind(request.sessionID);
        failure != m_records.expressionSystemPasteCaptureFailures.constEnd())
        return CommitValidation::rejectedWith(*failure);
    auto changedOrUntrusted = [&] {
        return CommitValidation::rejectedWith(desktop.isAccessibilityTrusted() ? DeliveryTargetRejection::targetChangedBeforeCommit
                                                                                : DeliveryTargetRejection::accessibilityUnavailable);
    };
    if (requiredEvidence == windowPasteEvidence()) {
        // The receiver read a moment ago (the focus observation's, just before this check) is
        // the check: reading the same field again at once cost as much as the first read on a
        // loaded desktop, inside the writeback window. The answer says when that read ended,
        // and the commit lease runs from then; the writer looks at the field again before the
        // chord.
        const uint64_t now = uptimeNanoseconds();
        auto recent = m_records.latestPasteReceiverReads.constFind(request.sessionID);
        const bool shared = recent != m_records.latestPasteReceiverReads.constEnd() && now >= recent->endedAtUptimeNanoseconds
            && now - recent->endedAtUptimeNanoseconds < sharedPasteReceiverReadAgeNanoseconds;
        if (!shared) {
            auto receiver = systemPasteReceiver(request.sessionID);
            if (const auto* rejection = std::get_if<DeliveryTargetRejection>(&receiver))
                return CommitValidation::rejectedWith(*rejection);
            recent = m_records.latestPasteReceiverReads.constFind(request.sessionID);
            if (recent == m_records.latestPasteReceiverReads.constEnd())
                return changedOrUntrusted();
        }
        const FocusedExternalTarget& target = recent->target;
        if (target.appPID && *target.appPID == token.processIdentity.pid && token.requestID == request.sessionID) {
            CommitValidation valid = CommitValidation::valid();
            valid.checkedAtUptimeNanoseconds = recent->endedAtUptimeNanoseconds;
            return valid;
        }
        return changedOrUntrusted();
    }
    if (requiredEvidence.contains(CommitEvidenceRequirement::sameInteractionEpoch) && !token.interactionEpoch)
        return CommitValidation::rejectedWith(DeliveryTargetRejection::targetChangedBeforeCommit);
    if (token.requestID != request.sessionID)
        return CommitValidation::rejectedWith(DeliveryTargetRejection::targetChangedBeforeCommit);
    ++m_observationGeneration;
    const bool allowExpectedChange = !request.selectionReplacementIntent && !request.requiresDestinationIntent;
    const auto resolved = resolveCurrentExpressionWritebackTargetAndToken(token, request, allowExpectedChange);
    if (!resolved)
        return changedOrUntrusted();
    const FocusedExternalTarget& current = resolved->first;
    if (requiredEvidence.contains(CommitEvidenceRequirement::ordinaryProtection) && current.snapshot.isSensitiveInput())
        return CommitValidation::rejectedWith(DeliveryTargetRejection::protectedInput);
    if (requiredEvidence.contains(CommitEvidenceRequirement::noKnownProtectedSignal)) {
        RoleProtectionAssessor assessor;
        if (current.targetMode != ExternalTargetMode::currentFrontmostPasteReceiver
            || assessor.expressionProtectionAssessment(current) != ProtectionAssessment::noKnownProtectedSignal)
            return CommitValidation::rejectedWith(DeliveryTargetRejection::targetChangedBeforeCommit);
    }
    std::optional<VoiceSelectionReplacementIntent> intent;
    if (request.selectionReplacementIntent)
        intent = *request.selectionReplacementIntent;
    std::optional<InteractionAnchorSnapshot> anchor;
    if (const auto found = m_records.expressionWritebackAnchors.constFind(request.sessionID);
        found != m_records.expressionWritebackAnchors.constEnd())
        anchor = *found;
    if (!VoiceSelectionCommitPolicy::permits(current.snapshot, intent, anchor))
        return CommitValidation::rejectedWith(DeliveryTargetRejection::targetChangedBeforeCommit);
    return CommitValidation::valid(resolved->second);
}

std::optional<std::pair<FocusedExternalTarget, TargetToken>> TextInjector::resolveCurrentExpressionWritebackTargetAndToken(
    const TargetToken& token, const ExpressionWritebackRequest& request, bool allowingExpectedContentChange)
{
    const auto stored = m_records.expressionWritebackTargets.constFind(request.sessionID);
    if (stored == m_records.expressionWritebackTargets.constEnd())
        return std::nullopt;
    const auto storedTarget = stored->constFind(token.surfaceToken);
    if (storedTarget == stored->constEnd())
        return std::nullopt;
    const FocusedExternalTarget previous = *storedTarget;
    const bool previousIsReceiver = previous.targetMode == ExternalTargetMode::currentFrontmostPasteReceiver;
    if (previousIsReceiver) {
        auto receiver = systemPasteReceiver(request.sessionID);
        if (const auto* target = std::get_if<FocusedExternalTarget>(&receiver); target && target->appPID == token.processIdentity.pid)
            return std::pair { *target, token };
    }
    const std::optional<QualifiedObservation> qualified = qualifiedNativeObservation(request, m_observationGeneration, previous);
    if (!qualified)
        return std::nullopt;
    const TargetResolution resolution = DefaultDeliveryTargetResolver().resolve(qualified->observation, request.sessionID);
    if (!resolution.resolved)
        return std::nullopt;
    const TargetToken& resolvedToken = resolution.resolved->targetToken;
    if (resolvedToken.processIdentity != token.processIdentity || resolvedToken.windowToken != token.windowToken)
        return std::nullopt;
    if (token.interactionEpoch && resolvedToken.interactionEpoch != token.interactionEpoch)
        return std::nullopt;
    const auto currentEntry = qualified->targets.constFind(resolvedToken.surfaceToken);
    if (currentEntry == qualified->targets.constEnd())
        return std::nullopt;
    const FocusedExternalTarget current = *currentEntry;
    const bool sameSurface = resolvedToken.surfaceToken == token.surfaceToken;
    const bool currentIsReceiver = current.targetMode == ExternalTargetMode::currentFrontmostPasteReceiver;
    bool accepted = false;
    if (!previousIsReceiver && !currentIsReceiver)
        accepted = sameSurface || (allowingExpectedContentChange && previous.snapshot.matchesWritebackLease(current.snapshot, true));
    else
        accepted = sameSurface && previousIsReceiver && currentIsReceiver;
    if (!accepted)
        return std::nullopt;
    QHash<WritebackSurfaceToken, FocusedExternalTarget> targets = qualified->targets;
    targets.insert(token.surfaceToken, current);
    m_records.expressionWritebackTargets.insert(request.sessionID, targets);
    return std::pair { current, resolvedToken };
}

} // namespace venkal
