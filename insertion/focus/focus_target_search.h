#pragma once

#include "insertion/focus/accessibility_reader.h"
#include "insertion/focus/focused_external_target.h"
#include "insertion/focus/manual_copy_reason.h"
#include "insertion/focus/text_injector_configuration.h"
#include "insertion/writeback/target/focus_observation.h"
#include "platform/session/running_application.h"

#include <QHash>
#include <QRectF>

#include <optional>
#include <variant>
#include <vector>

namespace venkal {

class FocusWorkspace;

// Whether a focus read may first switch on the frontmost application's accessibility tree,
// or must leave the other application untouched.
enum class ExpressionWritebackFocusReadPolicy { resultTimeCompatible, readOnly };

// What an element shows of its selection.
struct TextSelectionObservation {
    std::optional<AccessibilityRange> primaryRange;
    std::optional<std::vector<AccessibilityRange>> allRanges;
    std::optional<QString> textMarkerRangeSignature;
    TextSelectionSignalKind signalKind = TextSelectionSignalKind::none;
    bool hasSelectedTextAttribute = false;
    std::optional<QString> selectedTextValue;
    bool operator==(const TextSelectionObservation&) const = default;
};

// The selection and the text around it: the fields of a snapshot that name the caret's place.
struct TextContextSnapshot {
    std::optional<AccessibilityRange> selectedRange;
    std::optional<std::vector<AccessibilityRange>> selectedRanges;
    std::optional<qint64> insertionPointLine;
    std::optional<QString> textMarkerRangeSignature;
    TextSelectionSignalKind selectionSignalKind = TextSelectionSignalKind::none;
    std::optional<QString> prefixAnchor;
    std::optional<QString> suffixAnchor;
    std::optional<QString> selectedTextAnchor;
    bool operator==(const TextContextSnapshot&) const = default;
};

// One parent read: the parent, the top of the tree, or no answer (which voids a lineage).
struct AccessibilityParentRead {
    enum class Kind { parent, noParent, unavailable } kind = Kind::unavailable;
    AccessibilityElement element;
};

// An element to write into, the element read back, and how it was found.
struct InsertionTargetCandidate {
    AccessibilityElement focusedElement;
    AccessibilityElement element;
    AccessibilityElement verificationElement;
    ExternalTargetMode mode = ExternalTargetMode::editableCandidate;
    bool operator==(const InsertionTargetCandidate&) const = default;
};

struct RecoveredInsertionTargetCandidate {
    AccessibilityElement element;
    AccessibilityElement verificationElement;
    ExternalTargetMode mode = ExternalTargetMode::editableCandidate;
    int score = 0;
};

struct EditableNeighborhoodCandidate {
    AccessibilityElement element;
    int distance = 0;
};

struct SurfaceGeometry {
    std::optional<QPointF> position;
    std::optional<QSizeF> size;
};

// What an element shows of being an editor although its role says otherwise.
struct NonStandardTextInputCandidateEvidence {
    bool valueSettable = false;
    bool editableAttribute = false;
    std::optional<QRectF> frame;
    // At least 240 wide and 16 high, and settable or marked editable.
    bool accepted() const;
};

enum class SublimeOverlayScanResult { clear, overlayDetected, inconclusive };

QString rawText(SystemPasteFocusOwner owner);

struct SystemPasteFocusRead {
    SystemPasteFocusOwner owner = SystemPasteFocusOwner::unreadable;
    std::optional<AccessibilityElement> element;
};

// A subrole read that tells "the element has none" (known, no value) from "could not tell".
struct SubroleRead {
    bool known = false;
    std::optional<QString> value;
    bool operator==(const SubroleRead&) const = default;
};

using FocusedExternalTargetResult = std::variant<FocusedExternalTarget, ManualCopyReason>;

// The reads with which the program finds and names the field of another application that
// text would go into: the focused element and window, editability and selection signals, the
// text around the caret, candidate searches around a weak focus, and the snapshot of the
// chosen field. Every message goes through one `AccessibilityReader` (its deadline and
// budget), so a search never outlives its scope however the other application behaves.
//
// An instance belongs to the thread that owns its reader: a worker makes its own.
// Element hashes (ties between candidates) are the stable hash of the element's bus name and
// path, so a run orders equal candidates the same way every time.
class FocusTargetSearch {
public:
    FocusTargetSearch(AccessibilityReader& reader, const TextInjectorConfiguration& configuration, FocusWorkspace& workspace);

    AccessibilityReader& reader() const { return m_reader; }
    const TextInjectorConfiguration& configuration() const { return m_configuration; }
    FocusWorkspace& workspace() const { return m_workspace; }

    // Lineage and children.
    std::vector<AccessibilityElement> elementLineage(const AccessibilityElement& element, int maxDepth);
    AccessibilityParentRead parentRead(const AccessibilityElement& element);
    std::vector<AccessibilityElement> childElements(const AccessibilityElement& element, qint64 maximumCount = 384);

    // Editability and selection.
    bool hasDirectEditingSignals(const AccessibilityElement& element);
    bool hasWebEditingSignals(const AccessibilityElement& element);
    std::optional<QString> editableInputRole(const AccessibilityElement& element);
    std::optional<QString> strictEditableInputRole(const AccessibilityElement& element);
    std::optional<AccessibilityElement> findEditableChildWithinBudget(const AccessibilityElement& element, int maxDepth);
    TextSelectionObservation selectionObservation(const AccessibilityElement& element);
    TextContextSnapshot textContextSnapshot(const AccessibilityElement& element);
    bool hasAnyTextSelectionSignals(const AccessibilityElement& element);
    bool looksLikePlaceholderBackedValue(const QString& value, AccessibilityRange selected, const AccessibilityElement& element);
    static bool looksLikePlaceholderOnlyValue(
        const QString& value, const std::vector<std::optional<QString>>& candidates, AccessibilityRange selected);
    static std::optional<QString> normalizedPlaceholderComparable(const std::optional<QString>& text);
    static bool looksLikeDecorativeShellValue(const QString& value, AccessibilityRange selected);

    // Focus primitives.
    std::optional<AccessibilityElement> applicationElement(const RunningApplication& application);
    std::optional<AccessibilityElement> focusedElement(ExpressionWritebackFocusReadPolicy policy);
    std::optional<AccessibilityElement> focusedWindowElement(const AccessibilityElement& applicationElement);
    std::optional<AccessibilityElement> hitTestElement(QPointF point, const std::optional<AccessibilityElement>& applicationElement);
    // Electron-style applications expose their tree only when asked; the request has no
    // counterpart on this desktop's bus, so only the attempt is recorded (and rate limited).
    void prepareAccessibilityForFrontmostAppIfNeeded(const RunningApplication& application, const AccessibilityElement& element);
    int manualAccessibilityAttemptCount() const { return m_manualAccessibilityAttempts; }

    // Resolution and capture.
    FocusedExternalTargetResult captureFocusedExternalTarget(ExpressionWritebackFocusReadPolicy policy);
    FocusedExternalTargetResult captureFocusedExternalTargetWithinBudget(ExpressionWritebackFocusReadPolicy policy);
    std::optional<InsertionTargetCandidate> resolvedInsertionTarget(
        const AccessibilityElement& element, const RunningApplication& application);
    std::optional<InsertionTargetCandidate> expressionResolvedInsertionTarget(const AccessibilityElement& element, bool allowWeakSurface);
    std::optional<InsertionTargetCandidate> recoveredWindowInsertionTarget(const std::optional<AccessibilityElement>& focused,
        const RunningApplication& application, const AccessibilityElement& applicationElement);
    std::optional<InsertionTargetCandidate> windowFallbackInsertionTarget(const std::optional<AccessibilityElement>& focused,
        const RunningApplication& application, const AccessibilityElement& applicationElement);
    AccessibilityElement resolvedVerificationElement(const AccessibilityElement& element);
    std::optional<DirectWriteTarget> captureDirectWriteTarget(const FocusedExternalTarget& target);

    // Candidate searches and scores.
    int recoverySearchDepth(const RunningApplication& application) const;
    void collectRecoveredInsertionTargetCandidates(const AccessibilityElement& element, const RunningApplication& application,
        int depth, int maximumDepth, std::vector<RecoveredInsertionTargetCandidate>& candidates);
    // The highest score; equal scores go to the larger element hash, whatever the order.
    static RecoveredInsertionTargetCandidate bestRecoveredCandidate(const std::vector<RecoveredInsertionTargetCandidate>& candidates);
    int recoveredInsertionTargetScore(const QString& role, const std::optional<QString>& subrole,
        const AccessibilityElement& element, int depth, bool weak);
    bool isRecoverableWeakEditableCandidate(const AccessibilityElement& element);
    bool isPlausibleRecoveredWeakSurface(const AccessibilityElement& element);
    std::optional<AccessibilityElement> editableCandidate(const AccessibilityElement& element, const RunningApplication& application);
    std::vector<EditableNeighborhoodCandidate> neighborhoodCandidatesWithinBudget(const AccessibilityElement& element);
    int editableCandidateScore(const AccessibilityElement& element, int distance);
    bool isTextEditingSurface(const AccessibilityElement& element);
    std::optional<AccessibilityElement> bestNeighborhoodEditableCandidateWithinBudget(const AccessibilityElement& element);
    std::optional<QList<int>> childPathWithinBudget(const AccessibilityElement& root, const AccessibilityElement& target);

    // Surface predicates.
    bool isPasteCapableSurface(const AccessibilityElement& element, const std::optional<QString>& bundleIdentifier,
        const std::optional<QString>& appName);
    bool canUseFocusedElementForSoftInsertion(const AccessibilityElement& element,
        const std::optional<QString>& bundleIdentifier, const std::optional<QString>& appName);

    // Probes of the result-time capture.
    VoiceDeliveryRouteHint expressionRouteHint(const AccessibilityElement& element, ExternalTargetMode mode);
    bool belongsToWebContent(const AccessibilityElement& element);
    SublimeOverlayScanResult sublimeAnchorlessOverlayScan(const AccessibilityElement& root, int maximumDepth, int maximumNodes);
    NonStandardTextInputCandidateEvidence nonStandardTextInputCandidateEvidence(
        const AccessibilityElement& element, const SurfaceGeometry& geometry);
    std::optional<AccessibilityElement> findExpressionEditableChildWithinBudget(
        const std::optional<AccessibilityElement>& element, int maximumDepth);

    // Reads for the paste path and the polish source context.
    SystemPasteFocusRead systemPasteFocusRead(qint64 frontmostProcessIdentifier);
    std::optional<AccessibilityElement> readFocus(const AccessibilityElement& systemWide);
    SubroleRead readSubrole(const AccessibilityElement& element);

    // The record of a field (never fails: what cannot be read stays absent).
    ExternalFocusSnapshot externalSnapshot(const RunningApplication& application, const AccessibilityElement& applicationElement,
        const AccessibilityElement& editableElement, const AccessibilityElement& verificationElement, ExternalTargetMode mode,
        std::optional<VoiceDeliveryRouteHint> routeHintOverride = std::nullopt);

private:
    std::optional<QString> role(const AccessibilityElement& element);
    std::optional<QString> subrole(const AccessibilityElement& element);
    // The attribute copies without error (one message).
    bool canCopy(const QString& attribute, const AccessibilityElement& element);
    // The attribute is settable (one message; a refused or failed query is not).
    bool isSettable(const QString& attribute, const AccessibilityElement& element);
    bool editingSignals(const AccessibilityElement& element, bool valueFirst);
    bool budgetExhausted() const;

    AccessibilityReader& m_reader;
    const TextInjectorConfiguration& m_configuration;
    FocusWorkspace& m_workspace;
    QHash<qint64, uint64_t> m_manualAccessibilityLastAttemptAt;
    int m_manualAccessibilityAttempts = 0;
    std::optional<std::pair<RunningApplication, AccessibilityElement>> m_applicationElementCache;
};

} // namespace venkal
