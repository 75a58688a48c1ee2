#include "insertion/focus/external_focus_snapshot.h"

#include "platform/system/process/info_dictionary.h"

#include <QRectF>

#include <array>
#include <cmath>

namespace venkal {
namespace {

const std::array<QString, 7> kSnapshotStrongTextInputRoles {
    QStringLiteral("AXTextField"),
    QStringLiteral("AXTextArea"),
    QStringLiteral("AXSearchField"),
    QStringLiteral("AXComboBox"),
    QStringLiteral("AXTextView"),
    QStringLiteral("AXTextEditor"),
    QStringLiteral("AXTextInput"),
};
const std::array<QString, 4> kSnapshotUpgradableContainerRoles {
    QStringLiteral("AXWindow"),
    QStringLiteral("AXWebArea"),
    QStringLiteral("AXGroup"),
    QStringLiteral("AXStaticText"),
};

std::optional<QString> snapshotNormalized(const std::optional<QString>& text)
{
    if (!text)
        return std::nullopt;
    const QString trimmed = text->trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

// Equal where both are present; an absent side agrees with anything.
template <class T> bool snapshotAgreeWhereBothPresent(const std::optional<T>& a, const std::optional<T>& b)
{
    return !a || !b || *a == *b;
}

bool snapshotWithin(double a, double b, double tolerance)
{
    return std::abs(a - b) <= tolerance;
}

bool snapshotSameApplication(const ExternalFocusSnapshot& s, const ExternalFocusSnapshot& t)
{
    if (s.appBundleIdentifier && t.appBundleIdentifier)
        return *s.appBundleIdentifier == *t.appBundleIdentifier;
    return s.appPID && t.appPID && *s.appPID == *t.appPID;
}

bool snapshotAnchorsAgree(const ExternalFocusSnapshot& s, const ExternalFocusSnapshot& t)
{
    return snapshotAgreeWhereBothPresent(s.prefixAnchor, t.prefixAnchor)
        && snapshotAgreeWhereBothPresent(s.suffixAnchor, t.suffixAnchor)
        && snapshotAgreeWhereBothPresent(s.selectedTextAnchor, t.selectedTextAnchor);
}

bool snapshotLabelsConflict(const ExternalFocusSnapshot& s, const ExternalFocusSnapshot& t)
{
    return ExternalFocusSnapshot::stringAttributeConflicts(s.title, t.title)
        || ExternalFocusSnapshot::stringAttributeConflicts(s.placeholderValue, t.placeholderValue)
        || ExternalFocusSnapshot::stringAttributeConflicts(s.descriptionValue, t.descriptionValue);
}

bool snapshotRoleEquals(const std::optional<QString>& role, const QString& expected)
{
    return role && role->compare(expected, Qt::CaseInsensitive) == 0;
}

// Same application and window, and the current record is not a forbidden field.
bool snapshotSamePlace(const ExternalFocusSnapshot& s, const ExternalFocusSnapshot& t)
{
    return snapshotSameApplication(s, t) && s.sameWindow(t) && !t.hasStrongNegativeSignalForInsertion();
}

// Within `horizontal` in x, 40 in width, 220 in height, and 12 at either the top or the
// bottom edge: a multi-line input grows at one edge while the user types.
bool snapshotGrowingFrameMatches(const QPointF& sp, const QSizeF& ss, const QPointF& tp, const QSizeF& ts, double horizontal)
{
    if (!snapshotWithin(sp.x(), tp.x(), horizontal) || !snapshotWithin(ss.width(), ts.width(), 40)
        || !snapshotWithin(ss.height(), ts.height(), 220))
        return false;
    return snapshotWithin(sp.y(), tp.y(), 12) || snapshotWithin(sp.y() + ss.height(), tp.y() + ts.height(), 12);
}

} // namespace

QString rawText(TextSelectionSignalKind kind)
{
    switch (kind) {
    case TextSelectionSignalKind::none:
        return QStringLiteral("none");
    case TextSelectionSignalKind::singleRange:
        return QStringLiteral("singleRange");
    case TextSelectionSignalKind::multipleRanges:
        return QStringLiteral("multipleRanges");
    case TextSelectionSignalKind::textMarkerRange:
        return QStringLiteral("textMarkerRange");
    case TextSelectionSignalKind::selectedTextOnly:
        return QStringLiteral("selectedTextOnly");
    }
    return {};
}

QString rawText(TextInputSurfaceCategory category)
{
    switch (category) {
    case TextInputSurfaceCategory::verifiedCaretTarget:
        return QStringLiteral("verified_caret_target");
    case TextInputSurfaceCategory::probeConfirmedSurface:
        return QStringLiteral("probe_confirmed_surface");
    case TextInputSurfaceCategory::staleOrShellControl:
        return QStringLiteral("stale_or_shell_control");
    case TextInputSurfaceCategory::unresolvedTarget:
        return QStringLiteral("unresolved_target");
    }
    return {};
}

QString rawText(VoiceDeliveryRouteHint hint)
{
    switch (hint) {
    case VoiceDeliveryRouteHint::axStrict:
        return QStringLiteral("ax_strict");
    case VoiceDeliveryRouteHint::axProbePaste:
        return QStringLiteral("ax_probe_paste");
    case VoiceDeliveryRouteHint::windowPaste:
        return QStringLiteral("window_paste");
    case VoiceDeliveryRouteHint::windowTyping:
        return QStringLiteral("window_typing");
    case VoiceDeliveryRouteHint::blocked:
        return QStringLiteral("blocked");
    }
    return {};
}

bool isWindowLevel(VoiceDeliveryRouteHint hint)
{
    return hint == VoiceDeliveryRouteHint::windowPaste || hint == VoiceDeliveryRouteHint::windowTyping;
}

bool isStrongTextInputRole(const std::optional<QString>& role)
{
    return role && std::find(kSnapshotStrongTextInputRoles.begin(), kSnapshotStrongTextInputRoles.end(), *role)
        != kSnapshotStrongTextInputRoles.end();
}

bool isLegallyUpgradableContainerRole(const std::optional<QString>& role)
{
    return role && std::find(kSnapshotUpgradableContainerRoles.begin(), kSnapshotUpgradableContainerRoles.end(), *role)
        != kSnapshotUpgradableContainerRoles.end();
}

std::optional<QString> ExternalFocusSnapshot::ownBundleIdentifier()
{
    return InfoDictionary::main().bundleIdentifier();
}

bool ExternalFocusSnapshot::stringAttributeConflicts(const std::optional<QString>& a, const std::optional<QString>& b)
{
    const auto left = snapshotNormalized(a);
    const auto right = snapshotNormalized(b);
    return left && right && *left != *right;
}

bool ExternalFocusSnapshot::isSensitiveInput() const
{
    QStringList parts;
    if (role)
        parts << role->toLower();
    if (subrole)
        parts << subrole->toLower();
    const QString joined = parts.join(QLatin1Char(' '));
    return joined.contains(QLatin1String("secure")) || joined.contains(QLatin1String("password"));
}

bool ExternalFocusSnapshot::hasStrongNegativeSignalForInsertion() const
{
    if (appBundleIdentifier) {
        const std::optional<QString> own = ownBundleIdentifier();
        if (own && *own == *appBundleIdentifier)
            return true;
    }
    return isSensitiveInput();
}

bool ExternalFocusSnapshot::hasSelectionSignal() const
{
    const bool noSignal = !selectedRange && (!selectedRanges || selectedRanges->empty()) && !insertionPointLine
        && !textMarkerRangeSignature;
    return !noSignal;
}

bool ExternalFocusSnapshot::sameWindow(const ExternalFocusSnapshot& t) const
{
    const ExternalFocusSnapshot& s = *this;
    const bool windowLevel = isWindowLevel(s.routeHint) || isWindowLevel(t.routeHint)
        || s.role == QStringLiteral("AXWindow") || t.role == QStringLiteral("AXWindow");
    if (!windowLevel) {
        const auto st = snapshotNormalized(s.windowTitle);
        const auto tt = snapshotNormalized(t.windowTitle);
        const bool geometryIncomplete = !s.windowPosition || !t.windowPosition || !s.windowSize || !t.windowSize;
        if (st && tt && *st != *tt && geometryIncomplete)
            return false;
    }
    if (s.windowPosition && t.windowPosition
        && (!snapshotWithin(s.windowPosition->x(), t.windowPosition->x(), 32)
            || !snapshotWithin(s.windowPosition->y(), t.windowPosition->y(), 32)))
        return false;
    if (s.windowSize && t.windowSize
        && (!snapshotWithin(s.windowSize->width(), t.windowSize->width(), 48)
            || !snapshotWithin(s.windowSize->height(), t.windowSize->height(), 48)))
        return false;
    return true;
}

FieldIdentityMatch ExternalFocusSnapshot::fieldIdentityMatch(const ExternalFocusSnapshot& t) const
{
    const ExternalFocusSnapshot& s = *this;
    if (stringAttributeConflicts(s.identifier, t.identifier))
        return FieldIdentityMatch::none;
    if (snapshotNormalized(s.identifier) && snapshotNormalized(t.identifier) && s.childPath && t.childPath
        && *s.childPath != *t.childPath)
        return FieldIdentityMatch::none;
    if (stableIdentifierMatches(t))
        return FieldIdentityMatch::stable;
    if (s.childPath && t.childPath && *s.childPath == *t.childPath && snapshotAnchorsAgree(s, t))
        return FieldIdentityMatch::stable;
    if (compositeSignatureMatches(t) || dynamicResizableInputMatches(t))
        return FieldIdentityMatch::signature;
    return FieldIdentityMatch::none;
}

bool ExternalFocusSnapshot::stableIdentifierMatches(const ExternalFocusSnapshot& t) const
{
    const ExternalFocusSnapshot& s = *this;
    const auto si = snapshotNormalized(s.identifier);
    const auto ti = snapshotNormalized(t.identifier);
    if (!si || !ti || *si != *ti || !snapshotAnchorsAgree(s, t))
        return false;
    if (s.childPath && t.childPath)
        return *s.childPath == *t.childPath;
    return compositeSignatureMatches(t) || dynamicResizableInputMatches(t);
}

bool ExternalFocusSnapshot::compositeSignatureMatches(const ExternalFocusSnapshot& t) const
{
    const ExternalFocusSnapshot& s = *this;
    if (s.role != t.role || !snapshotAgreeWhereBothPresent(s.subrole, t.subrole))
        return false;
    if (!s.position || !t.position || !s.size || !t.size)
        return false;
    if (!snapshotWithin(s.position->x(), t.position->x(), 20) || !snapshotWithin(s.position->y(), t.position->y(), 20)
        || !snapshotWithin(s.size->width(), t.size->width(), 20)
        || !snapshotWithin(s.size->height(), t.size->height(), 20))
        return false;
    return !snapshotLabelsConflict(s, t);
}

bool ExternalFocusSnapshot::dynamicResizableInputMatches(const ExternalFocusSnapshot& t) const
{
    const ExternalFocusSnapshot& s = *this;
    if (!snapshotSameApplication(s, t) || !s.sameWindow(t))
        return false;
    if (!s.role || !t.role || *s.role != *t.role)
        return false;
    if (!snapshotRoleEquals(s.role, QStringLiteral("AXTextArea")) && !snapshotRoleEquals(s.role, QStringLiteral("AXTextView"))
        && !snapshotRoleEquals(s.role, QStringLiteral("AXTextEditor")))
        return false;
    if (!snapshotAgreeWhereBothPresent(s.subrole, t.subrole))
        return false;
    if (!s.hasSelectionSignal() || !t.hasSelectionSignal())
        return false;
    if (!s.position || !t.position || !s.size || !t.size)
        return false;
    const auto probe = [](const ExternalFocusSnapshot& x) {
        return x.routeHint == VoiceDeliveryRouteHint::axProbePaste
            && x.surfaceCategory == TextInputSurfaceCategory::verifiedCaretTarget;
    };
    const bool probePair = probe(s) && probe(t);
    if (std::max(s.size->width(), t.size->width()) < 240)
        return false;
    if (std::max(s.size->height(), t.size->height()) < (probePair ? 24 : 34))
        return false;
    if (!snapshotGrowingFrameMatches(*s.position, *s.size, *t.position, *t.size, 6))
        return false;
    if (!snapshotAnchorsAgree(s, t))
        return false;
    return probePair || !snapshotLabelsConflict(s, t);
}

bool ExternalFocusSnapshot::canLegallyUpgrade(const ExternalFocusSnapshot& t) const
{
    const ExternalFocusSnapshot& s = *this;
    if (!isLegallyUpgradableContainerRole(s.role) || !isStrongTextInputRole(t.role) || !t.hasSelectionSignal())
        return false;
    if (s.childPath && t.childPath
        && (t.childPath->size() < s.childPath->size() || t.childPath->mid(0, s.childPath->size()) != *s.childPath))
        return false;
    if (s.position && s.size && t.position && t.size) {
        const QRectF grown = QRectF(*s.position, *s.size).adjusted(-32, -32, 32, 32);
        const QRectF field(*t.position, *t.size);
        const bool meets = grown.intersects(field);
        if (!meets)
            return false;
    }
    return !stringAttributeConflicts(s.placeholderValue, t.placeholderValue)
        && !stringAttributeConflicts(s.descriptionValue, t.descriptionValue);
}

InsertionTargetRelationship ExternalFocusSnapshot::targetRelationship(const ExternalFocusSnapshot& t) const
{
    if (!snapshotSamePlace(*this, t))
        return InsertionTargetRelationship::unrelated;
    if (fieldIdentityMatch(t) != FieldIdentityMatch::none)
        return InsertionTargetRelationship::sameField;
    if (canLegallyUpgrade(t))
        return InsertionTargetRelationship::legalUpgrade;
    return InsertionTargetRelationship::unrelated;
}

bool ExternalFocusSnapshot::matchesWritebackLease(const ExternalFocusSnapshot& t, bool allowsExpectedContentChange) const
{
    const ExternalFocusSnapshot& s = *this;
    if (!allowsExpectedContentChange)
        return snapshotSamePlace(s, t) && targetRelationship(t) != InsertionTargetRelationship::unrelated;
    if (!snapshotSamePlace(s, t) || s.role != t.role)
        return false;
    if (s.childPath && t.childPath && *s.childPath == *t.childPath)
        return true;
    return logicalWritebackGeometryMatches(t);
}

bool ExternalFocusSnapshot::logicalWritebackGeometryMatches(const ExternalFocusSnapshot& t) const
{
    if (!position || !size || !t.position || !t.size)
        return false;
    return snapshotGrowingFrameMatches(*position, *size, *t.position, *t.size, 8);
}

bool ExternalFocusSnapshot::matchesSelectionReplacementTarget(const ExternalFocusSnapshot& t, AccessibilityRange expected) const
{
    const ExternalFocusSnapshot& s = *this;
    if (!snapshotSamePlace(s, t) || t.isSensitiveInput())
        return false;
    if (s.fieldIdentityMatch(t) == FieldIdentityMatch::none && !s.canLegallyUpgrade(t))
        return false;
    if (!t.selectedRange || *t.selectedRange != expected)
        return false;
    if (s.selectedRanges && (!t.selectedRanges || *t.selectedRanges != *s.selectedRanges))
        return false;
    if (s.textMarkerRangeSignature && t.textMarkerRangeSignature != s.textMarkerRangeSignature)
        return false;
    return snapshotAnchorsAgree(s, t);
}

bool ExternalFocusSnapshot::matchesMarkerSelectionReplacementTarget(
    const ExternalFocusSnapshot& t, const QString& expectedSignature) const
{
    const ExternalFocusSnapshot& s = *this;
    if (!snapshotSamePlace(s, t) || t.isSensitiveInput())
        return false;
    if (s.fieldIdentityMatch(t) == FieldIdentityMatch::none && !s.canLegallyUpgrade(t))
        return false;
    if (s.textMarkerRangeSignature != expectedSignature || t.textMarkerRangeSignature != expectedSignature)
        return false;
    if (!t.selectedTextAnchor || t.selectedTextAnchor->isEmpty())
        return false;
    if (!snapshotAgreeWhereBothPresent(s.prefixAnchor, t.prefixAnchor)
        || !snapshotAgreeWhereBothPresent(s.suffixAnchor, t.suffixAnchor))
        return false;
    return !s.selectedTextAnchor || s.selectedTextAnchor == t.selectedTextAnchor;
}

} // namespace venkal
