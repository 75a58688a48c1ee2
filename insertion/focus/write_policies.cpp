#include "insertion/focus/write_policies.h"

#include <QCryptographicHash>
#include <QSet>

#include <limits>

namespace venkal {
namespace {

const QSet<QString>& policySublimeIdentifiers()
{
    static const QSet<QString> identifiers { QStringLiteral("com.sublimetext.3"), QStringLiteral("com.sublimetext.4") };
    return identifiers;
}

bool policyHasRealSelection(const AccessibilityRange& range)
{
    // The platform's not-found marker is the largest signed value.
    return range.location != std::numeric_limits<qint64>::max() && range.length > 0;
}

} // namespace

std::optional<QString> VoiceSelectionReplacementIntent::selectionDigest(const std::optional<QString>& text)
{
    if (!text)
        return std::nullopt;
    return QString::fromLatin1(QCryptographicHash::hash(text->toUtf8(), QCryptographicHash::Sha256).toHex());
}

bool expressionPreparedCommitTarget(
    const FocusedExternalTarget& prepared, const FocusedExternalTarget& current, bool requiresExactSelectionTarget)
{
    if (prepared.appPID != current.appPID || prepared.appBundleIdentifier != current.appBundleIdentifier
        || prepared.targetMode != current.targetMode || prepared.windowElement != current.windowElement)
        return false;
    if (requiresExactSelectionTarget)
        return prepared.focusedElement == current.focusedElement && prepared.editableElement == current.editableElement
            && prepared.verificationElement == current.verificationElement;
    return prepared.targetMode == ExternalTargetMode::currentFrontmostPasteReceiver
        || prepared.snapshot.matchesWritebackLease(current.snapshot, true);
}

bool VoiceSelectionCommitPolicy::permits(const ExternalFocusSnapshot& current,
    const std::optional<VoiceSelectionReplacementIntent>& intent,
    const std::optional<InteractionAnchorSnapshot>& latestExternalInteraction)
{
    if (!intent) {
        if (current.selectedRange && policyHasRealSelection(*current.selectedRange))
            return false;
        if (current.selectedRanges) {
            for (const AccessibilityRange& range : *current.selectedRanges) {
                if (policyHasRealSelection(range))
                    return false;
            }
        }
        return current.selectionSignalKind != TextSelectionSignalKind::selectedTextOnly && !current.selectedTextAnchor;
    }
    if (latestExternalInteraction && latestExternalInteraction->recordedAt > intent->capturedAt)
        return false;
    if (intent->selectedTextDigest) {
        const std::optional<QString> digest = VoiceSelectionReplacementIntent::selectionDigest(current.selectedTextAnchor);
        if (!digest || *digest != *intent->selectedTextDigest)
            return false;
    }
    if (const auto* range = std::get_if<AccessibilityRange>(&intent->lease))
        return intent->sourceSnapshot.matchesSelectionReplacementTarget(current, *range);
    return intent->sourceSnapshot.matchesMarkerSelectionReplacementTarget(current, std::get<QString>(intent->lease));
}

bool SublimeEditorAnchorPolicy::isSublime(const std::optional<QString>& bundleIdentifier)
{
    return bundleIdentifier && policySublimeIdentifiers().contains(*bundleIdentifier);
}

bool SublimeEditorAnchorPolicy::rejectsAnchorlessDirectControl(const std::optional<QString>& bundleIdentifier,
    const std::optional<QString>& role, const std::optional<QString>& subrole)
{
    if (!isSublime(bundleIdentifier))
        return false;
    const QString loweredRole = role.value_or(QString()).toLower();
    const bool textControl = loweredRole == QLatin1String("axtextfield") || loweredRole == QLatin1String("axsearchfield")
        || loweredRole == QLatin1String("axcombobox");
    return textControl || subrole.value_or(QString()).toLower().contains(QLatin1String("search"));
}

bool SublimeEditorAnchorPolicy::blocksAnchorlessOverlayNode(
    const std::optional<QString>& role, const std::optional<QString>& subrole, std::optional<bool> isFocused)
{
    const QString r = role.value_or(QString()).toLower();
    const QString s = subrole.value_or(QString()).toLower();
    auto in = [&](std::initializer_list<const char*> names) {
        for (const char* name : names) {
            if (r == QLatin1String(name))
                return true;
        }
        return false;
    };
    if (in({ "axtextfield", "axsearchfield", "axcombobox" }) || s.contains(QLatin1String("search")))
        return true;
    if (in({ "axsheet", "axdialog", "axpopover", "axmenu" }) || s.contains(QLatin1String("dialog"))
        || s.contains(QLatin1String("sheet")) || s.contains(QLatin1String("popover")))
        return true;
    if (in({ "axlist", "axtable", "axoutline", "axrow", "axmenuitem" }))
        return isFocused != std::optional<bool>(false);
    return false;
}

bool WeChatFocusedTargetPolicy::bypassesDirectFocusedTarget(
    const std::optional<QString>& bundleIdentifier, const std::optional<QString>& identifier)
{
    return bundleIdentifier == QStringLiteral("com.tencent.xinWeChat") && identifier == QStringLiteral("_SC_SEARCH_FIELD");
}

} // namespace venkal
