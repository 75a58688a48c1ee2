#include "voice-command-panel/preview/voice_command_preview_measures.h"

#include "app/storage/raw_value_enum.h"
#include "voice-command-panel/hud/voice_command_hud_execution.h"
#include "voice-commands/preview/voice_command_preview_store.h"

#include <QLocale>
#include <QStringList>

#include <algorithm>

namespace venkal::VoiceCommandPreviewMeasures {

namespace {

using Layout = VoiceCommandPreviewHUDLayout;

bool executionActive(const VoiceCommandHUDExecution* execution) { return execution && execution->store(); }

double boundedMaximum(const std::optional<QRect>& visibleFrame)
{
    if (!visibleFrame)
        return Layout::maximumPanelHeight;
    return std::min<double>(Layout::maximumPanelHeight, Layout::maximumHeight(*visibleFrame));
}

QString outcomeFingerprint(const VoiceCommandPreviewOutcome& outcome, const QSet<QString>& transient)
{
    return QStringList { outcome.outcomeID, QString::number(Layout::countingFieldCount(outcome)),
        rawValue(outcome.validation.state), rawValue(outcome.availability.state),
        transient.contains(outcome.outcomeID) ? QStringLiteral("true") : QStringLiteral("false") }
        .join(QLatin1Char(':'));
}

} // namespace

QString decimal(double value)
{
    QString text = QString::number(value, 'g', QLocale::FloatingPointShortest);
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')) && !text.contains(QLatin1String("inf"))
        && !text.contains(QLatin1String("nan")))
        text += QLatin1String(".0");
    return text;
}

QSet<QString> transientStatusOutcomeIDs(const VoiceCommandPreviewStore& store)
{
    QSet<QString> ids;
    if (!store.plan())
        return ids;
    for (const VoiceCommandPreviewOutcome& outcome : store.plan()->outcomes) {
        if (store.isRequalifying() || store.hasMutationError(outcome.outcomeID))
            ids.insert(outcome.outcomeID);
    }
    return ids;
}

std::optional<VoiceCommandPreviewPlan> retainedLayoutPlan(const VoiceCommandPreviewStore& store)
{
    if (!store.plan())
        return std::nullopt;
    VoiceCommandPreviewPlan plan = *store.plan();
    plan.outcomes = store.scopeOutcomes();
    plan.attentionItems = store.serverPlan() ? store.serverPlan()->attentionItems : store.notCreatedAttentionItems();
    return plan;
}

bool showsScopeSummary(const VoiceCommandPreviewStore& store, const VoiceCommandHUDExecution* execution)
{
    if (executionActive(execution))
        return execution->showedScopeSummary;
    return (store.plan() && store.plan()->summary.attentionCount > 0) || !store.excludedOutcomes().isEmpty();
}

QMap<QString, QString> displayedTargetLabels(
    const VoiceCommandPreviewStore& store, const VoiceCommandHUDExecution* execution, const QMap<QString, QString>& given)
{
    if (executionActive(execution))
        return execution->targetLabels;
    return store.targetLabels().value_or(given);
}

VoiceCommandPreviewHUDLayout layout(const VoiceCommandPreviewStore& store, const VoiceCommandHUDExecution* execution,
    const VoiceCommandPreviewViewState& state, const std::optional<QRect>& visibleFrame)
{
    const double maximum = boundedMaximum(visibleFrame);
    VoiceCommandPreviewHUDLayout result;
    if (executionActive(execution) && execution->layout) {
        // The snapshot of the confirmation, shortened only where the screen became lower.
        const VoiceCommandPreviewHUDLayout& kept = *execution->layout;
        const double bound = std::max(maximum, 0.0);
        result.panelHeight = std::min(kept.panelHeight, bound);
        result.contentViewportHeight = std::max(kept.contentViewportHeight - (kept.panelHeight - result.panelHeight), 0.0);
        result.contentIsScrollable = kept.contentIsScrollable || kept.panelHeight > bound;
        return result;
    }
    const double room = std::max(std::min<double>(maximum, Layout::maximumPanelHeight), 0.0);
    const std::optional<VoiceCommandPreviewPlan> plan = retainedLayoutPlan(store);
    if (!plan) {
        result.panelHeight = std::min(room, 176.0);
        result.contentViewportHeight = std::max(result.panelHeight - 116, 0.0);
        return result;
    }
    double content = 0;
    if (state.measuredContentHeight) {
        content = *state.measuredContentHeight;
    } else {
        if (showsScopeSummary(store, execution))
            content += 44;
        if (store.canSelectReadyOnly())
            content += 44;
        if (store.connectionRecoveryRequest())
            content += state.connectionHeight + 10;
        content += Layout::contentHeight(*plan, transientStatusOutcomeIDs(store), true);
        if (const int choices = state.expandedChoiceCount; choices >= 1)
            content += 20 + 32 * choices + 4 * (choices - 1);
    }
    // The fixed rows: padding, header, two spacings, footer, padding; the status line adds 30.
    const bool statusLine = state.statusMessage || plan->state == QLatin1String("over_limit")
        || plan->state == QLatin1String("partially_supported");
    const double chrome = statusLine ? 154 : 124;
    result.panelHeight = std::min(std::max(content + chrome, 176.0), room);
    result.contentViewportHeight = std::max(result.panelHeight - chrome, 0.0);
    result.contentIsScrollable = content > result.contentViewportHeight + 0.5;
    return result;
}

double panelHeight(const VoiceCommandPreviewStore& store, const VoiceCommandHUDExecution* execution,
    const VoiceCommandPreviewViewState& state, const std::optional<QRect>& visibleFrame)
{
    const double maximum = boundedMaximum(visibleFrame);
    if (state.editingCastSource)
        return std::min(440.0, maximum);
    const double height = layout(store, execution, state, visibleFrame).panelHeight;
    if (state.requestScopeID)
        return std::min(maximum, std::max(height, 340.0));
    return height;
}

QString layoutFingerprint(const VoiceCommandPreviewStore& store, const VoiceCommandPreviewViewState& state)
{
    if (!store.plan())
        return QStringLiteral("empty:") + (store.error() ? QStringLiteral("true") : QStringLiteral("false"));
    const QSet<QString> transient = transientStatusOutcomeIDs(store);
    QStringList outcomes;
    for (const VoiceCommandPreviewOutcome& outcome : store.scopeOutcomes())
        outcomes.append(outcomeFingerprint(outcome, transient));
    const std::optional<VozudiRidiConnectionRecoveryRequest>& recovery = store.connectionRecoveryRequest();
    const auto uuidText = [](const std::optional<QUuid>& id) { return id ? id->toString(QUuid::WithoutBraces).toUpper() : QString(); };
    return QStringList {
        uuidText(state.requestScopeID),
        uuidText(recovery ? std::optional<QUuid>(VoiceCommandPreviewStore::connectionRecoveryRequestID(*recovery)) : std::nullopt),
        decimal(state.connectionHeight),
        decimal(state.measuredContentHeight.value_or(0)),
        QString::number(store.excludedOutcomes().size()),
        QString::number(store.plan()->version),
        outcomes.join(QLatin1Char('|')),
        QString::number(store.plan()->attentionItems.size()),
        state.statusMessage.value_or(QString()),
        state.expandedPickerID.value_or(QString()),
        QString::number(state.expandedChoiceCount),
    }
        .join(QLatin1Char(':'));
}

} // namespace venkal::VoiceCommandPreviewMeasures
