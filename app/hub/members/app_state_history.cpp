// The hub's history entries, the Home page's clearing of them, and the onboarding answers
// derived from the workspace and the account.

#include "app/hub/app_state.h"

#include "app/home/home_history_classification.h"
#include "app/home/home_history_clearing.h"
#include "app/account/hub_account_state.h"
#include "app/assistants/history/expression_history_store.h"
#include "app/hub/hub_onboarding_rules.h"
#include "app/hub/hub_user_data_state.h"
#include "app/shell/runtime_status_model.h"
#include "app/settings/settings_model.h"

#include <QHash>
#include <QSet>

#include <functional>

namespace venkal {

namespace {

// The clearing's view of the hub.
class ClearingHost final : public HomeHistoryClearingHost {
public:
    ClearingHost(AppState& hub, RuntimeStatusModel& status)
        : m_hub(hub)
        , m_status(status)
    {
    }
    QList<ExpressionHistoryEntry> historyEntries() const override { return m_hub.recentExpressions(); }
    void setRecentExpressions(const QList<ExpressionHistoryEntry>& entries) override
    {
        m_hub.setRecentExpressions(entries);
    }
    // The hub's write already forgets the outcomes of every entry it drops.
    void forgetLearningCardOutcomes(const QSet<QUuid>&) override { }
    void setStatusMessage(const QString& message) override { m_status.setStatusMessage(message); }

private:
    AppState& m_hub;
    RuntimeStatusModel& m_status;
};

// Without the Home page's activity store there are no recent workflow activities to clear.
class NoWorkflowActivity final : public HomeWorkflowActivityRecord {
public:
    bool hasRecentActivities() const override { return false; }
    void clearRecentActivities() override { }
    void removeRecentActivities(const QSet<QUuid>&) override { }
};

// A clear clears the History as stored, not the part of it shown while it decodes: it runs
// once the stored History is in. Whether it waits.
bool waitsForStoredHistory(ExpressionHistoryStore& store, std::function<void()> clear)
{
    if (!store.isLoading())
        return false;
    store.afterLoading(std::move(clear));
    return true;
}

// What turned `before` into `after`, as a change that can be made on another History: the
// entries added (kept where that History has them already, as a recovered dictation it stored
// before), those changed and those removed.
std::function<QList<ExpressionHistoryEntry>(const QList<ExpressionHistoryEntry>&)> historyChange(
    const QList<ExpressionHistoryEntry>& before, const QList<ExpressionHistoryEntry>& after)
{
    QHash<QUuid, ExpressionHistoryEntry> beforeByID;
    for (const ExpressionHistoryEntry& entry : before)
        beforeByID.insert(entry.id, entry);
    QList<ExpressionHistoryEntry> added;
    QHash<QUuid, ExpressionHistoryEntry> changed;
    QSet<QUuid> removed = historyEntryIDs(before);
    for (const ExpressionHistoryEntry& entry : after) {
        removed.remove(entry.id);
        const auto found = beforeByID.constFind(entry.id);
        if (found == beforeByID.cend())
            added.append(entry);
        else if (!(*found == entry))
            changed.insert(entry.id, entry);
    }
    return [added, changed, removed](const QList<ExpressionHistoryEntry>& stored) {
        QList<ExpressionHistoryEntry> history;
        history.reserve(stored.size() + added.size());
        for (const ExpressionHistoryEntry& entry : stored) {
            if (!removed.contains(entry.id))
                history.append(changed.value(entry.id, entry));
        }
        const QSet<QUuid> kept = historyEntryIDs(history);
        for (const ExpressionHistoryEntry& entry : added) {
            if (!kept.contains(entry.id))
                history.append(entry);
        }
        return ExpressionHistoryStore::boundedEntries(std::move(history));
    };
}

} // namespace

void AppState::setRecentExpressions(const QList<ExpressionHistoryEntry>& entries)
{
    const QSet<QUuid> before = historyEntryIDs(recentExpressions());
    // The model stores an equal list without telling its observers; so does the hub.
    if (m_historyModel->setEntries(entries))
        emit recentExpressionsChanged();
    QSet<QUuid> removed = before - historyEntryIDs(recentExpressions());
    // A card on its way to a forgotten entry has nowhere to go.
    if (!removed.isEmpty())
        forgetLearningCardOutcomes(removed);
}

void AppState::storeRecentExpressions(const QList<ExpressionHistoryEntry>& entries)
{
    if (m_historyStore->isLoading()) {
        // Made on the empty History shown while the stored one decodes: the change (what it
        // added, changed and removed) is made again on the stored one once it is in.
        std::function<void()> change = [this, change = historyChange(recentExpressions(), entries)] {
            storeRecentExpressions(change(recentExpressions()));
        };
        setRecentExpressions(entries);
        m_historyStore->afterLoading(std::move(change));
        return;
    }
    setRecentExpressions(entries);
    m_historyStore->save(entries);
}

template <class Clear> bool AppState::withHistoryClearing(Clear clear)
{
    ClearingHost host(*this, *m_runtimeStatus);
    NoWorkflowActivity none;
    HomeWorkflowActivityRecord* activity = m_services.home ? m_services.home->workflowActivity() : nullptr;
    HomeHistoryClearing clearing(host, *m_historyStore, activity ? *activity : none);
    return clear(clearing, m_settingsModel->value().interfaceLanguage);
}

bool AppState::clearHomeInputHistory()
{
    if (waitsForStoredHistory(*m_historyStore, [this] { clearHomeInputHistory(); }))
        return true;
    const QList<ExpressionHistoryEntry> listed = homeInputHistoryEntries();
    return withHistoryClearing([&](HomeHistoryClearing& clearing, InterfaceLanguage language) {
        return clearing.clearHomeInputHistory(listed, language);
    });
}

bool AppState::clearHomeWorkflowHistory()
{
    if (waitsForStoredHistory(*m_historyStore, [this] { clearHomeWorkflowHistory(); }))
        return true;
    const QList<ExpressionHistoryEntry> listed = homeWorkflowHistoryEntries();
    return withHistoryClearing([&](HomeHistoryClearing& clearing, InterfaceLanguage language) {
        return clearing.clearHomeWorkflowHistory(listed, language);
    });
}

QList<ExpressionHistoryEntry> AppState::homeInputHistoryEntries() const
{
    return home_history_classification::inputEntries(recentExpressions(), m_userData->workspace());
}

QList<ExpressionHistoryEntry> AppState::homeWorkflowHistoryEntries() const
{
    return home_history_classification::workflowEntries(recentExpressions(), m_userData->workspace());
}

std::optional<Hotkey> AppState::homeWorkflowShortcut() const
{
    return home_history_classification::workflowShortcut(m_userData->workspace());
}

HistoryWordCorrectionResult AppState::saveHistoryWordCorrection(
    const QUuid& entryID, const QString& observed, const QString& preferred)
{
    if (!m_services.learning)
        return { HistoryWordCorrectionResult::Kind::failed, {} };
    return m_services.learning->saveHistoryWordCorrection(entryID, observed, preferred);
}

bool AppState::shouldShowOnboarding() const
{
    return venkal::shouldShowOnboarding(m_userData->workspace());
}

bool AppState::shouldDismissAutomaticOnboarding() const
{
    return venkal::shouldDismissAutomaticOnboarding(m_userData->workspace());
}

void AppState::clearOnboardingProgress()
{
    if (const std::optional<ExpressionWorkspace> cleared = workspaceClearingOnboardingProgress(m_userData->workspace()))
        m_userData->setWorkspace(*cleared);
}

std::optional<QString> AppState::onboardingLiveDemoBlockingMessage() const
{
    const OnboardingAccountState account { m_account->hasFirebaseSession(), m_account->isSigningInToFirebase(),
        m_account->guestSignInFailed() };
    return venkal::onboardingLiveDemoBlockingMessage(
        onboardingDemoReadiness(account), m_settingsModel->value().interfaceLanguage);
}

} // namespace venkal
