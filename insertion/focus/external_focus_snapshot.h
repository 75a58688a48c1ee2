#pragma once

#include "platform/access/accessibility_value.h"

#include <QList>
#include <QPointF>
#include <QSizeF>
#include <QString>

#include <optional>
#include <vector>

namespace venkal {

// Which selection signal a field showed: ranges, an opaque marker range, or only selected text.
enum class TextSelectionSignalKind { none, singleRange, multipleRanges, textMarkerRange, selectedTextOnly };

// How far a field can be trusted as the place where the caret is.
enum class TextInputSurfaceCategory { verifiedCaretTarget, probeConfirmedSurface, staleOrShellControl, unresolvedTarget };

// The delivery route a field prefers. `windowPaste` and `windowTyping` are window-level routes.
enum class VoiceDeliveryRouteHint { axStrict, axProbePaste, windowPaste, windowTyping, blocked };

enum class InsertionTargetRelationship { sameField, legalUpgrade, unrelated };

// Weakest first: only labels and geometry agree, or an identifier or child path does.
enum class FieldIdentityMatch { none, signature, stable };

QString rawText(TextSelectionSignalKind kind);
QString rawText(TextInputSurfaceCategory category);
QString rawText(VoiceDeliveryRouteHint hint);
bool isWindowLevel(VoiceDeliveryRouteHint hint);

// One input field of another application as it stood at one moment. The matching operations
// decide whether a later record still names the same field; they are the program's notion of
// target identity and are pure, so records may travel between threads. The receiver is as a
// rule the earlier (leased) record, the argument the current observation.
struct ExternalFocusSnapshot {
    std::optional<qint32> appPID;
    std::optional<QString> appBundleIdentifier;
    std::optional<QString> appName;
    std::optional<QString> appVersion;
    std::optional<QString> windowTitle;
    std::optional<QPointF> windowPosition;
    std::optional<QSizeF> windowSize;
    std::optional<QString> role;
    std::optional<QString> subrole;
    std::optional<QString> identifier;
    std::optional<QList<int>> childPath;
    std::optional<QPointF> position;
    std::optional<QSizeF> size;
    std::optional<QString> title;
    std::optional<QString> placeholderValue;
    std::optional<QString> descriptionValue;
    std::optional<AccessibilityRange> selectedRange;
    std::optional<std::vector<AccessibilityRange>> selectedRanges;
    std::optional<qint64> insertionPointLine;
    std::optional<QString> textMarkerRangeSignature;
    TextSelectionSignalKind selectionSignalKind = TextSelectionSignalKind::none;
    TextInputSurfaceCategory surfaceCategory = TextInputSurfaceCategory::unresolvedTarget;
    VoiceDeliveryRouteHint routeHint = VoiceDeliveryRouteHint::blocked;
    bool requiresExplicitEditabilityProbe = false;
    bool editabilityConfirmed = false;
    bool interactionAnchorQualified = false;
    std::optional<QString> prefixAnchor;
    std::optional<QString> suffixAnchor;
    std::optional<QString> selectedTextAnchor;

    bool operator==(const ExternalFocusSnapshot&) const = default;

    // The role and subrole that are present, lowercased and joined by a space, name a secure
    // or password field.
    bool isSensitiveInput() const;
    // A field of this application itself, or a sensitive one: never a delivery target.
    bool hasStrongNegativeSignalForInsertion() const;
    bool hasSelectionSignal() const;

    bool sameWindow(const ExternalFocusSnapshot& other) const;
    InsertionTargetRelationship targetRelationship(const ExternalFocusSnapshot& other) const;
    bool matchesWritebackLease(const ExternalFocusSnapshot& other, bool allowsExpectedContentChange) const;
    bool logicalWritebackGeometryMatches(const ExternalFocusSnapshot& other) const;
    FieldIdentityMatch fieldIdentityMatch(const ExternalFocusSnapshot& other) const;
    bool canLegallyUpgrade(const ExternalFocusSnapshot& other) const;
    bool stableIdentifierMatches(const ExternalFocusSnapshot& other) const;
    bool compositeSignatureMatches(const ExternalFocusSnapshot& other) const;
    bool dynamicResizableInputMatches(const ExternalFocusSnapshot& other) const;
    bool matchesSelectionReplacementTarget(const ExternalFocusSnapshot& other, AccessibilityRange expected) const;
    bool matchesMarkerSelectionReplacementTarget(const ExternalFocusSnapshot& other, const QString& expectedSignature) const;

    // Both texts non-blank after trimming and different.
    static bool stringAttributeConflicts(const std::optional<QString>& a, const std::optional<QString>& b);

    // The bundle identifier this application runs under (the information dictionary's).
    static std::optional<QString> ownBundleIdentifier();
};

// Role sets the matching rules and the snapshot builder share.
bool isStrongTextInputRole(const std::optional<QString>& role);
bool isLegallyUpgradableContainerRole(const std::optional<QString>& role);

} // namespace venkal
