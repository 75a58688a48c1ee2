#include "voice-command-panel/preview/voice_command_preview_hud_layout.h"

#include "voice-commands/models/capability/voice_command_outcome_availability.h"
#include "voice-commands/models/preview/voice_command_preview_plan.h"

#include <algorithm>

namespace venkal {

int VoiceCommandPreviewHUDLayout::maximumHeight(const QRect& visibleFrame)
{
    const int height = visibleFrame.height();
    const int roomy = height - 96;
    const int tight = height - 32;
    if (roomy >= 176)
        return std::min(roomy, maximumPanelHeight);
    return std::max(0, tight > 176 ? 176 : tight);
}

int VoiceCommandPreviewHUDLayout::resultHeight(int receiptCount, int maximumHeight, bool showsFooter)
{
    const int rows = std::max(receiptCount, 1);
    const int gaps = std::max(receiptCount - 1, 0);
    int height = 52 * rows + 8 * gaps + 76 + (showsFooter ? 48 : 0);
    height = std::max(height, showsFooter ? 176 : 128);
    height = std::min({ height, maximumHeight, maximumPanelHeight });
    return std::max(height, 0);
}

QStringList VoiceCommandPreviewHUDLayout::countedFieldNames(VoiceCommandOutcomeKind kind)
{
    switch (kind) {
    case VoiceCommandOutcomeKind::calendarEvent:
        return { QStringLiteral("subject"), QStringLiteral("start"), QStringLiteral("end"), QStringLiteral("timezone"),
            QStringLiteral("location"), QStringLiteral("notes") };
    case VoiceCommandOutcomeKind::note:
        return { QStringLiteral("title"), QStringLiteral("body"), QStringLiteral("tags") };
    case VoiceCommandOutcomeKind::reminder:
    case VoiceCommandOutcomeKind::task:
        return { QStringLiteral("item"), QStringLiteral("due"), QStringLiteral("priority"), QStringLiteral("notes") };
    case VoiceCommandOutcomeKind::draft:
        return { QStringLiteral("subject"), QStringLiteral("body"), QStringLiteral("recipients"), QStringLiteral("cc"),
            QStringLiteral("bcc") };
    }
    return {};
}

int VoiceCommandPreviewHUDLayout::countingFieldCount(const VoiceCommandPreviewOutcome& outcome)
{
    const QStringList names = countedFieldNames(outcome.kind);
    return int(std::count_if(names.cbegin(), names.cend(), [&](const QString& name) {
        return outcome.canonicalFields.contains(name) || outcome.validation.missingFields.contains(name)
            || outcome.validation.invalidFields.contains(name);
    }));
}

bool VoiceCommandPreviewHUDLayout::hasMultipleTargets(const VoiceCommandPreviewOutcome& outcome)
{
    if (!outcome.selectedApp)
        return false;
    QSet<QString> tokens;
    const auto collect = [&](const VoiceCommandAppCandidate& candidate) {
        if (candidate.connectorID == outcome.selectedApp->connectorID && candidate.targetToken)
            tokens.insert(*candidate.targetToken);
    };
    collect(*outcome.selectedApp);
    for (const VoiceCommandAppCandidate& alternative : outcome.appAlternatives)
        collect(alternative);
    return tokens.size() > 1;
}

namespace {

// The connection the card's header offers for the outcome's availability; none when the
// availability offers none there.
bool hasHeaderConnectionAction(const VoiceCommandPreviewOutcome& outcome)
{
    const VoiceCommandOutcomeAvailability& availability = outcome.availability;
    if (availability.state == VoiceCommandCapabilityAvailability::ready || !availability.action)
        return false;
    if (availability.reason == QLatin1String("app_choice_required") || availability.reason == QLatin1String("target_choice_required"))
        return false;
    const std::optional<VoiceCommandRecoveryAction> action = fromRawValue<VoiceCommandRecoveryAction>(*availability.action);
    if (!action)
        return false;
    switch (*action) {
    case VoiceCommandRecoveryAction::connectApp:
    case VoiceCommandRecoveryAction::completeSetup:
    case VoiceCommandRecoveryAction::allowAccess:
    case VoiceCommandRecoveryAction::reconnect:
    case VoiceCommandRecoveryAction::chooseTarget:
        // Offered without connection options only for an outcome that has an app.
        return !availability.recoveryOptions.isEmpty() || outcome.selectedApp.has_value();
    case VoiceCommandRecoveryAction::retryCheck:
    case VoiceCommandRecoveryAction::refresh:
    case VoiceCommandRecoveryAction::remove:
        return false;
    }
    return false;
}

} // namespace

int VoiceCommandPreviewHUDLayout::outcomeHeight(const VoiceCommandPreviewOutcome& outcome, bool showsTransientStatus, bool reservesStatus)
{
    int rows = countingFieldCount(outcome);
    const bool mailAccountRow = outcome.kind == VoiceCommandOutcomeKind::draft && outcome.selectedApp
        && outcome.selectedApp->connectorID == QLatin1String("apple_mail") && outcome.selectedApp->targetToken;
    if (hasMultipleTargets(outcome) || mailAccountRow)
        ++rows;
    if (outcome.temporalClarification)
        ++rows;
    int height = rows <= 0 ? 56 : 56 + 10 + 34 * rows + 8 * (rows - 1);
    const bool ready = outcome.validation.state == VoiceCommandValidationState::ready;
    if (showsTransientStatus)
        height += 26;
    else if (outcome.availability.state != VoiceCommandCapabilityAvailability::ready && !hasHeaderConnectionAction(outcome))
        height += ready ? 26 : 52;
    else if (!ready || reservesStatus)
        height += 26;
    return height;
}

int VoiceCommandPreviewHUDLayout::contentHeight(
    const VoiceCommandPreviewPlan& plan, const QSet<QString>& transientStatusOutcomeIDs, bool reservesOutcomeStatus)
{
    const qsizetype entries = plan.attentionItems.size() + plan.outcomes.size();
    if (entries == 0)
        return 52;
    int height = 52 * int(plan.attentionItems.size());
    for (const VoiceCommandPreviewOutcome& outcome : plan.outcomes)
        height += outcomeHeight(outcome, transientStatusOutcomeIDs.contains(outcome.outcomeID), reservesOutcomeStatus);
    return height + 8 * int(entries - 1);
}

QRect VoiceCommandPreviewHUDLayout::appMenuFrame(const QSize& container, const QRect& anchor, int optionCount)
{
    const int width = std::min(container.width() - 32, 280);
    const int height = std::min(optionCount * 40 + 36, std::max(container.height() - 76, 40));
    const int right = anchor.x() + anchor.width();
    const int x = std::max(right - width, 16);
    const int bottom = anchor.y() + anchor.height();
    int y = container.height() - 60 >= bottom + 6 + height ? bottom + 6 : anchor.y() - 6 - height;
    const int highest = container.height() - 60 - height;
    y = highest < 16 ? 16 : std::clamp(y, 16, highest);
    return { x, y, width, height };
}

} // namespace venkal
