#include "app/hub/scoped_user_data_reload.h"

#include "app/assistants/agents/built_in_expression_agent_kind.h"
#include "app/assistants/history/shared_optional.h"
#include "app/recording/pipeline_timing_snapshot.h"

#include <QCollator>

#include <algorithm>
#include <cmath>

namespace venkal {

namespace {

std::optional<RetainedInputEntry::PipelineTiming> pipelineTimingFrom(const SharedOptional<PipelineTimingSnapshot>& stored)
{
    if (!stored)
        return std::nullopt;
    const PipelineTimingSnapshot timing = *stored;
    return RetainedInputEntry::PipelineTiming { timing.measurementVersion, timing.totalDurationSeconds,
        timing.client ? timing.client->insertionTerminalOffsetSeconds : std::nullopt };
}

bool isFiniteAndNotNegative(double value)
{
    return std::isfinite(value) && value >= 0;
}

int sourceRank(PersonalDictionaryEntrySource source)
{
    switch (source) {
    case PersonalDictionaryEntrySource::manual:
        return 0;
    case PersonalDictionaryEntrySource::correctionMemory:
        return 1;
    }
    return 1;
}

} // namespace

RetainedInputEntry RetainedInputEntry::fromHistoryEntry(const ExpressionHistoryEntry& entry)
{
    RetainedInputEntry result;
    result.id = entry.id;
    result.createdAt = entry.createdAt;
    result.agentID = entry.agentID;
    result.transcript = entry.transcript;
    result.outputText = entry.outputText;
    result.recordingDurationSeconds = entry.recordingDurationSeconds;
    result.pipelineTiming = pipelineTimingFrom(entry.pipelineTiming);
    return result;
}

namespace scoped_user_data_reload {

ExpressionWorkspace carryingOverOnboardingDecision(
    ExpressionWorkspace loaded, const std::optional<ExpressionWorkspace>& previous)
{
    if (!previous || loaded.hasCompletedOnboarding || loaded.hasDismissedOnboarding)
        return loaded;
    if (!previous->hasCompletedOnboarding && !previous->hasDismissedOnboarding)
        return loaded;
    loaded.hasCompletedOnboarding = previous->hasCompletedOnboarding;
    loaded.hasDismissedOnboarding = !previous->hasCompletedOnboarding;
    loaded.onboardingProgress.reset();
    return loaded;
}

QList<PersonalDictionaryEntry> sortedPersonalDictionaryEntries(
    QList<PersonalDictionaryEntry> entries, const QLocale& locale)
{
    QCollator collator(locale);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(entries.begin(), entries.end(),
        [&collator](const PersonalDictionaryEntry& a, const PersonalDictionaryEntry& b) {
            const int rankA = sourceRank(a.source);
            const int rankB = sourceRank(b.source);
            if (rankA != rankB)
                return rankA < rankB;
            return collator.compare(a.preferred, b.preferred) < 0;
        });
    return entries;
}

std::optional<double> retainedInputObservedSeconds(const RetainedInputEntry& entry)
{
    if (!entry.pipelineTiming || entry.pipelineTiming->measurementVersion != 5)
        return std::nullopt;
    const double latency
        = entry.pipelineTiming->insertionTerminalOffsetSeconds.value_or(entry.pipelineTiming->totalDurationSeconds);
    if (!isFiniteAndNotNegative(latency) || !isFiniteAndNotNegative(entry.recordingDurationSeconds))
        return std::nullopt;
    return latency + entry.recordingDurationSeconds;
}

QList<HomeSavingsV1::Observation> retainedInputObservations(
    const QList<RetainedInputEntry>& entries, const ExpressionWorkspace& workspace, const TextSizeCounter& textSize)
{
    QList<HomeSavingsV1::Observation> observations;
    for (const RetainedInputEntry& entry : entries) {
        if (!entry.agentID)
            continue;
        const auto agent = std::find_if(workspace.agents.cbegin(), workspace.agents.cend(),
            [&entry](const ExpressionAgent& candidate) { return candidate.id == *entry.agentID; });
        if (agent == workspace.agents.cend() || !agent->isBuiltIn)
            continue;
        const std::optional<BuiltInExpressionAgentKind> kind = built_in_expression_agent_kind::fromAgentID(agent->id);
        if (kind != BuiltInExpressionAgentKind::messagePolish && kind != BuiltInExpressionAgentKind::crossLanguage)
            continue;
        const bool translation = kind == BuiltInExpressionAgentKind::crossLanguage;
        observations.append(HomeSavingsV1::Observation {
            .id = entry.id,
            .completedAt = entry.createdAt,
            .feature = translation ? HomeTimeSavingsFeature::voiceTranslation : HomeTimeSavingsFeature::aiDictation,
            .task = translation ? HomeTimeSavingsTask::translation : HomeTimeSavingsTask::dictation,
            .input = textSize(entry.transcript),
            .output = textSize(entry.outputText),
            .observedSeconds = retainedInputObservedSeconds(entry),
            .requiresConfirmation = false,
        });
    }
    return observations;
}

} // namespace scoped_user_data_reload

} // namespace venkal
