// The hub's members that change the workspace for the assistant list and the onboarding
// flows: selection, finishing or skipping onboarding, its progress, and importing suggested
// dictionary terms.

#include "app/hub/app_state.h"

#include "app/assistants/agents/suggested_expression_agent_blueprint.h"
#include "app/hub/hub_analytics_trackers.h"
#include "app/hub/hub_user_data_state.h"
#include "app/learning/personal_dictionary_merge_policy.h"
#include "app/learning/suggested_dictionary_entry.h"
#include "app/localization/venkal_copy.h"
#include "app/settings/settings_model.h"
#include "app/shell/runtime_status_model.h"

#include <array>

namespace venkal {

namespace {

ExpressionWorkspace::OnboardingProgress onboardingProgressOf(
    const ExpressionProfile& profile, qint64 stepRawValue, bool opensConnector)
{
    ExpressionWorkspace::OnboardingProgress progress;
    progress.stepRawValue = stepRawValue;
    progress.draftProfile = profile.normalized();
    // Written as true or absent, never false.
    if (opensConnector)
        progress.shouldOpenVoiceWorkflowConnectorAfterOnboarding = true;
    return progress;
}

} // namespace

Hotkey AppState::nextAvailableAgentShortcut(const QSet<Hotkey>& occupied)
{
    // Control with the digit keys 1, 2, 3, 5 and 6; 4 is left to the desktop.
    static constexpr std::array<quint32, 5> digitKeyCodes { 18, 19, 20, 23, 22 };
    for (const quint32 keyCode : digitKeyCodes) {
        const Hotkey candidate { keyCode, Hotkey::control };
        if (!occupied.contains(candidate))
            return candidate;
    }
    return Hotkey::off();
}

void AppState::selectAgent(const QUuid& id)
{
    if (m_userData->workspace().selectedAgentID == id)
        return;
    ExpressionWorkspace workspace = m_userData->workspace();
    workspace.selectedAgentID = id;
    m_userData->setWorkspace(workspace);
}

void AppState::completeOnboarding(const ExpressionProfile& profile,
    const QList<SuggestedExpressionAgentBlueprint>& starterAgentBlueprints,
    const QList<SuggestedDictionaryEntry>& dictionarySuggestions)
{
    ExpressionWorkspace workspace = m_userData->workspace();
    workspace.profile = profile.normalized();
    workspace.hasCompletedOnboarding = true;
    workspace.hasDismissedOnboarding = false;
    workspace.onboardingProgress.reset();

    QSet<Hotkey> occupied;
    for (const ExpressionAgent& agent : std::as_const(workspace.agents)) {
        if (!agent.shortcut.isOff())
            occupied.insert(agent.shortcut);
    }
    occupied.insert(m_settingsModel->value().baseHotkey);

    QList<ExpressionAgent> created;
    const QDateTime now = m_environment.now();
    for (const SuggestedExpressionAgentBlueprint& blueprint : starterAgentBlueprints) {
        if (!blueprint.isSelected || blueprint.name.isEmpty() || blueprint.instructions.isEmpty())
            continue;
        const Hotkey shortcut = nextAvailableAgentShortcut(occupied);
        if (!shortcut.isOff())
            occupied.insert(shortcut);
        created.append(blueprint.asExpressionAgent(shortcut, now));
    }
    if (!created.isEmpty()) {
        workspace.agents.append(created);
        workspace.selectedAgentID = created.first().id;
    }
    m_userData->setWorkspace(workspace);

    if (!dictionarySuggestions.isEmpty())
        importPersonalDictionarySuggestions(dictionarySuggestions, QStringLiteral("onboarding"));

    const VenkalCopy copy(m_settingsModel->value().interfaceLanguage);
    if (created.isEmpty())
        m_runtimeStatus->setStatusMessage(copy.text(QStringLiteral("欢迎进入你的表达 OS。Venkal 已准备就绪。"),
            QStringLiteral("Your expression OS is ready. Venkal is ready to go.")));
    else
        m_runtimeStatus->setStatusMessage(copy.templateText(QStringLiteral("欢迎进入你的表达 OS。已创建 {0} 个自定义助手。"),
            QStringLiteral("Your expression OS is ready. Created {0} custom assistants."),
            { QString::number(created.size()) }));
    scheduleRemoteAgentSync();
}

qint64 AppState::importPersonalDictionarySuggestions(
    const QList<SuggestedDictionaryEntry>& suggestions, const QString& source)
{
    QList<PersonalDictionaryEntry> kept;
    for (const SuggestedDictionaryEntry& suggestion : suggestions) {
        if (!suggestion.isSelected)
            continue;
        const PersonalDictionaryEntry entry
            = PersonalDictionaryEntry::make(QUuid::createUuid(), suggestion.preferred, suggestion.aliases,
                suggestion.domain, PersonalDictionaryEntrySource::manual, suggestion.applicationMode);
        if (entry.isValid())
            kept.append(entry);
    }

    const VenkalCopy copy(m_settingsModel->value().interfaceLanguage);
    if (kept.isEmpty()) {
        m_runtimeStatus->setStatusMessage(copy.text(QStringLiteral("请至少选择一个候选词条后再导入。"),
            QStringLiteral("Select at least one suggested term before importing.")));
        return 0;
    }

    QList<PersonalDictionaryEntry> entries = m_userData->personalDictionaryEntries();
    qint64 imported = 0;
    for (const PersonalDictionaryEntry& entry : std::as_const(kept)) {
        PersonalDictionaryMergeResult merged = PersonalDictionaryMergePolicy::upsert(entry, entries);
        const PersonalDictionaryMergeDispositionKind kind = merged.disposition.kind;
        if (kind == PersonalDictionaryMergeDispositionKind::inserted
            || kind == PersonalDictionaryMergeDispositionKind::updated) {
            entries = std::move(merged.entries);
            ++imported;
        }
    }
    // A dictionary that was not saved was not imported: the list on screen stays as it was.
    if (!storePersonalDictionary(entries)) {
        m_runtimeStatus->setStatusMessage(copy.text(QStringLiteral("无法保存词典，词条未导入。"),
            QStringLiteral("The dictionary could not be saved. No entries were imported.")));
        return 0;
    }

    m_analyticsTrackers->trackDictionarySuggestionImported(kept.size(), source);
    m_runtimeStatus->setStatusMessage(copy.templateText(QStringLiteral("已导入 {0} 个词条。"),
        QStringLiteral("Imported {0} dictionary entries."), { QString::number(imported) }));
    return imported;
}

void AppState::dismissOnboarding(
    const ExpressionProfile& profile, qint64 stepRawValue, bool shouldOpenVoiceWorkflowConnectorAfterOnboarding)
{
    ExpressionWorkspace workspace = m_userData->workspace();
    workspace.profile = profile.normalized();
    workspace.hasCompletedOnboarding = false;
    workspace.hasDismissedOnboarding = true;
    workspace.onboardingProgress
        = onboardingProgressOf(profile, stepRawValue, shouldOpenVoiceWorkflowConnectorAfterOnboarding);
    m_userData->setWorkspace(workspace);
    const VenkalCopy copy(m_settingsModel->value().interfaceLanguage);
    m_runtimeStatus->setStatusMessage(copy.text(QStringLiteral("已跳过初始化，你可以稍后继续完善表达系统。"),
        QStringLiteral("Onboarding skipped. You can refine your expression system later.")));
}

void AppState::recordRebuiltOnboardingExit(bool completed)
{
    const ExpressionWorkspace& current = m_userData->workspace();
    if (!completed && current.hasCompletedOnboarding)
        return;
    ExpressionWorkspace workspace = current;
    workspace.hasCompletedOnboarding = completed;
    workspace.hasDismissedOnboarding = !completed;
    workspace.onboardingProgress.reset();
    if (workspace != current)
        m_userData->setWorkspace(workspace);
}

void AppState::saveOnboardingProgress(
    const ExpressionProfile& profile, qint64 stepRawValue, bool shouldOpenVoiceWorkflowConnectorAfterOnboarding)
{
    const ExpressionWorkspace& current = m_userData->workspace();
    if (current.hasCompletedOnboarding)
        return;
    const ExpressionWorkspace::OnboardingProgress progress
        = onboardingProgressOf(profile, stepRawValue, shouldOpenVoiceWorkflowConnectorAfterOnboarding);
    if (current.onboardingProgress == progress)
        return;
    ExpressionWorkspace workspace = current;
    workspace.onboardingProgress = progress;
    workspace.hasDismissedOnboarding = false;
    m_userData->setWorkspace(workspace);
}

} // namespace venkal
