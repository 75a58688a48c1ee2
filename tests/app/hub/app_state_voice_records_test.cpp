#include "app/account/hub_account_state.h"
#include "app/assistants/history/expression_history_store.h"
#include "app/assistants/agents/suggested_expression_agent_blueprint.h"
#include "app/hub/app_state.h"
#include "app/hub/hub_user_data_state.h"
#include "app/learning/applied_dictionary_correction.h"
#include "app/learning/personal_dictionary_store.h"
#include "app/learning/suggested_dictionary_entry.h"
#include "app/settings/settings_model.h"
#include "app/storage/firebase_local_data_scope.h"
#include "home/home_data_service.h"
#include "app/shell/runtime_status_model.h"
#include "platform/fake/in_memory_user_defaults.h"
#include "platform/session/lifecycle_notices.h"
#include "tests/app/hub/hub_with_home_data.h"
#include "tests/app/hub_test_environment.h"

#include <QTemporaryDir>

#include <limits>

#include <gtest/gtest.h>

namespace venkal {
namespace {

const QUuid voiceRecordsDictationID { QStringLiteral("A1E00001-4D2B-4A00-9000-000000000001") };
const QUuid voiceRecordsSmartActionsID { QStringLiteral("A1E00004-4D2B-4A00-9000-000000000004") };

// Defaults that silently drop every write of the personal dictionary, as a defaults
// domain that cannot be written does.
class DictionaryRefusingDefaults final : public UserDefaults {
public:
    QVariant object(const QString& key) const override { return m_inner.object(key); }
    void set(const QString& key, const QVariant& value) override
    {
        if (refuseDictionary && key.startsWith(PersonalDictionaryStore::storageKey()))
            return;
        m_inner.set(key, value);
    }
    void remove(const QString& key) override { m_inner.remove(key); }
    QStringList keys() const override { return m_inner.keys(); }
    void synchronize() override { }

    bool refuseDictionary = false;

private:
    InMemoryUserDefaults m_inner;
};

class VoiceRecordsTest : public ::testing::Test {
protected:
    VoiceRecordsTest()
    {
        testing::HubWithHomeData made
            = testing::hubWithHomeData(testing::hubTestEnvironment(defaults, storeDir.path(), lifecycle));
        hub = std::move(made.hub);
        home = made.home;
    }

    AppState::ExpressionHistoryRecord result(const QUuid& completionID, const std::optional<QUuid>& agentID) const
    {
        AppState::ExpressionHistoryRecord record;
        record.transcript = QStringLiteral("hello world");
        record.insertedText = QStringLiteral("Hello, world 你好");
        record.recordingDuration = -2;
        record.agentID = agentID;
        record.completionID = completionID;
        record.incrementsAgentUsageCount = true;
        return record;
    }

    qint64 agentUsage(const QUuid& id) const
    {
        for (const ExpressionAgent& agent : hub->userData().workspace().agents) {
            if (agent.id == id)
                return agent.usageCount;
        }
        return -1;
    }

    PersonalDictionaryEntry term(const QString& preferred, const QStringList& aliases) const
    {
        return PersonalDictionaryEntry::make(QUuid::createUuid(), preferred, aliases, {},
            PersonalDictionaryEntrySource::manual, PersonalDictionaryApplicationMode::protectedTerm);
    }

    SuggestedDictionaryEntry suggestion(const QString& preferred, const QStringList& aliases, bool selected = true) const
    {
        return { QUuid::createUuid(), preferred, aliases, {}, QStringLiteral("seen often"),
            PersonalDictionaryApplicationMode::protectedTerm, selected };
    }

    QString status() const { return hub->runtimeStatus().statusMessage(); }

    QTemporaryDir storeDir;
    std::shared_ptr<DictionaryRefusingDefaults> defaults = std::make_shared<DictionaryRefusingDefaults>();
    LifecycleNotices lifecycle;
    HomeDataService* home = nullptr;
    std::unique_ptr<AppState> hub;
};

TEST_F(VoiceRecordsTest, AnInputResultIsRecordedOncePerCompletion)
{
    const QUuid completion = QUuid::createUuid();
    hub->recordExpressionHistory(result(completion, voiceRecordsDictationID));
    hub->recordExpressionHistory(result(completion, voiceRecordsDictationID));

    ASSERT_EQ(hub->recentExpressions().size(), 1);
    const ExpressionHistoryEntry& entry = hub->recentExpressions().first();
    EXPECT_EQ(entry.id, completion);
    EXPECT_EQ(entry.agentName, "AI Dictation");
    EXPECT_EQ(entry.flowKind, AgentFlowKind::input);
    EXPECT_EQ(entry.recordingDurationSeconds, 0.0);
    // Two words and two CJK characters.
    EXPECT_EQ(entry.characterCount, 4);
    EXPECT_EQ(hub->userData().expressionAnalytics().totalSessionCount, 1);
    EXPECT_EQ(hub->userData().expressionAnalytics().totalOutputUnits, 4);
    EXPECT_EQ(agentUsage(voiceRecordsDictationID), 1);
    EXPECT_EQ(hub->userData().homeWorkflowActivitySnapshot().successfulRunCount, 0);
}

TEST_F(VoiceRecordsTest, AWorkflowResultCountsItsActivityOnceAndIsStored)
{
    const QUuid completion = QUuid::createUuid();
    hub->recordExpressionHistory(result(completion, voiceRecordsSmartActionsID));
    hub->recordExpressionHistory(result(completion, voiceRecordsSmartActionsID));

    const HomeWorkflowActivitySnapshot& activity = hub->userData().homeWorkflowActivitySnapshot();
    EXPECT_EQ(activity.successfulRunCount, 1);
    ASSERT_EQ(activity.recentActivities.size(), 1);
    EXPECT_EQ(activity.recentActivities.first().outcomePreview, QStringLiteral("Hello, world 你好"));
    EXPECT_EQ(activity.recordedSuccessfulRunIDs, QList<QUuid> { completion });
    EXPECT_EQ(home->activity().load(), activity);
    EXPECT_EQ(hub->userData().expressionAnalytics().totalSessionCount, 0);
    EXPECT_EQ(agentUsage(voiceRecordsSmartActionsID), 1);

    // Without the usage count flag only the history entry is written.
    AppState::ExpressionHistoryRecord quiet = result(QUuid::createUuid(), voiceRecordsSmartActionsID);
    quiet.incrementsAgentUsageCount = false;
    hub->recordExpressionHistory(quiet);
    EXPECT_EQ(hub->recentExpressions().size(), 2);
    EXPECT_EQ(hub->userData().homeWorkflowActivitySnapshot().successfulRunCount, 1);
    EXPECT_EQ(agentUsage(voiceRecordsSmartActionsID), 1);
}

TEST_F(VoiceRecordsTest, AResultOfAnotherAccountIsDropped)
{
    hub->setFirebaseDataNamespace(QStringLiteral("firebase.me.live"));
    AppState::ExpressionHistoryRecord foreign = result(QUuid::createUuid(), voiceRecordsDictationID);
    foreign.accountingScope = HomeWorkflowActivityProjectionScope { QStringLiteral("firebase.other.live"), std::nullopt };
    hub->recordExpressionHistory(foreign);
    // A scope without a namespace while an account is current counts only for a guest.
    AppState::ExpressionHistoryRecord unscoped = result(QUuid::createUuid(), voiceRecordsDictationID);
    unscoped.accountingScope = HomeWorkflowActivityProjectionScope {};
    hub->recordExpressionHistory(unscoped);

    EXPECT_TRUE(hub->recentExpressions().isEmpty());
    EXPECT_EQ(hub->userData().expressionAnalytics().totalSessionCount, 0);
    EXPECT_EQ(agentUsage(voiceRecordsDictationID), 0);

    hub->account().setFirebaseAuthenticatedUser(FirebaseAuthenticatedUser { QStringLiteral("me"), {}, {}, true });
    hub->recordExpressionHistory(unscoped);
    EXPECT_EQ(hub->recentExpressions().size(), 1);
}

TEST_F(VoiceRecordsTest, TheHistoryKeepsTheNewest240)
{
    QList<ExpressionHistoryEntry> full;
    const QDateTime now = QDateTime(QDate(2026, 12, 16), QTime(12, 0), Qt::UTC);
    for (int i = 0; i < 240; ++i)
        full.append(ExpressionHistoryEntry { QUuid::createUuid(), now.addSecs(-60 * (i + 1)), {} });
    const QUuid oldest = full.last().id;
    hub->setRecentExpressions(full);

    const QUuid completion = QUuid::createUuid();
    hub->recordExpressionHistory(result(completion, std::nullopt));

    ASSERT_EQ(hub->recentExpressions().size(), 240);
    EXPECT_EQ(hub->recentExpressions().first().id, completion);
    EXPECT_FALSE(historyEntryIDs(hub->recentExpressions()).contains(oldest));
    EXPECT_EQ(hub->recentExpressions().first().agentName, "AI Voice Input");
}

TEST_F(VoiceRecordsTest, CorrectionsCreditTheirEntriesAndAnUnknownIdChangesNothing)
{
    const PersonalDictionaryEntry kube = term(QStringLiteral("Kubernetes"), { QStringLiteral("cooper netties") });
    const PersonalDictionaryEntry figma = term(QStringLiteral("Figma"), { QStringLiteral("fig ma") });
    hub->userData().setPersonalDictionaryEntries({ kube, figma });

    hub->recordAppliedDictionaryCorrections({ { kube.id, QStringLiteral("cooper netties"), kube.preferred, 2 },
        { kube.id, QStringLiteral("cooper netties"), kube.preferred, 3 },
        { QUuid::createUuid(), QStringLiteral("gone"), QStringLiteral("Gone"), 7 } });

    const QList<PersonalDictionaryEntry> entries = hub->userData().personalDictionaryEntries();
    ASSERT_EQ(entries.size(), 2);
    // Sorted by preferred term.
    EXPECT_EQ(entries[0].id, figma.id);
    EXPECT_EQ(entries[0].usageCount, 0);
    EXPECT_FALSE(entries[0].lastUsedAt.has_value());
    EXPECT_EQ(entries[1].id, kube.id);
    EXPECT_EQ(entries[1].usageCount, 5);
    EXPECT_EQ(entries[1].lastUsedAt, QDateTime(QDate(2026, 12, 16), QTime(12, 0), Qt::UTC));
    EXPECT_EQ(hub->personalDictionaryStore().load(), entries);
}

TEST_F(VoiceRecordsTest, ACreditNearTheTopOfTheCountRangeStopsThereInsteadOfWrapping)
{
    constexpr qint64 largest = std::numeric_limits<qint64>::max();
    const PersonalDictionaryEntry base = term(QStringLiteral("Kubernetes"), { QStringLiteral("cooper netties") });
    const PersonalDictionaryEntry kube = PersonalDictionaryEntry::make(base.id, base.preferred, base.aliases, base.domain,
        base.source, base.applicationMode, largest - 1, std::nullopt);
    hub->userData().setPersonalDictionaryEntries({ kube });

    // Two credits of one result that overflow between themselves, and then the stored count.
    hub->recordAppliedDictionaryCorrections({ { kube.id, QStringLiteral("cooper netties"), kube.preferred, largest },
        { kube.id, QStringLiteral("cooper netties"), kube.preferred, 2 } });

    ASSERT_EQ(hub->userData().personalDictionaryEntries().size(), 1);
    EXPECT_EQ(hub->userData().personalDictionaryEntries().first().usageCount, largest);
    EXPECT_EQ(hub->personalDictionaryStore().load().value(0).usageCount, largest);
}

TEST_F(VoiceRecordsTest, ImportCountsOnlyWhatTheMergeTookIn)
{
    const PersonalDictionaryEntry figma = term(QStringLiteral("Figma"), { QStringLiteral("fig ma") });
    // Maps Figma to Nimbus: an import mapping Nimbus back to Figma is a cycle and refused.
    const PersonalDictionaryEntry nimbus = term(QStringLiteral("Nimbus"), { QStringLiteral("Figma") });
    hub->userData().setPersonalDictionaryEntries({ figma, nimbus });

    const qint64 imported = hub->importPersonalDictionarySuggestions(
        { suggestion(QStringLiteral("Kubernetes"), { QStringLiteral("cooper netties") }),
            suggestion(QStringLiteral("figma"), { QStringLiteral("figmah") }),
            suggestion(QStringLiteral("Figma"), { QStringLiteral("Nimbus") }),
            suggestion(QStringLiteral("Unticked"), { QStringLiteral("un ticked") }, false) },
        QStringLiteral("glossary"));

    EXPECT_EQ(imported, 2);
    EXPECT_EQ(status(), "Imported 2 dictionary entries.");
    const QList<PersonalDictionaryEntry> entries = hub->userData().personalDictionaryEntries();
    ASSERT_EQ(entries.size(), 3);
    EXPECT_EQ(hub->personalDictionaryStore().load(), entries);
}

TEST_F(VoiceRecordsTest, AnImportThatCannotBeSavedIsAFailure)
{
    const PersonalDictionaryEntry figma = term(QStringLiteral("Figma"), { QStringLiteral("fig ma") });
    hub->userData().setPersonalDictionaryEntries({ figma });
    defaults->refuseDictionary = true;

    const qint64 imported = hub->importPersonalDictionarySuggestions(
        { suggestion(QStringLiteral("Kubernetes"), { QStringLiteral("cooper netties") }) }, QStringLiteral("glossary"));

    EXPECT_EQ(imported, 0);
    EXPECT_EQ(status(), "The dictionary could not be saved. No entries were imported.");
    EXPECT_EQ(hub->userData().personalDictionaryEntries(), QList<PersonalDictionaryEntry> { figma });
}

TEST_F(VoiceRecordsTest, SuggestionsThatNormalizeToNothingImportNothing)
{
    hub->runtimeStatus().setStatusMessage(QString());
    EXPECT_EQ(hub->importPersonalDictionarySuggestions(
                  { suggestion(QStringLiteral("..."), { QStringLiteral("dots") }),
                      suggestion(QStringLiteral("  "), { QStringLiteral("-") }) },
                  QStringLiteral("glossary")),
        0);
    EXPECT_EQ(status(), "Select at least one suggested term before importing.");
    EXPECT_TRUE(hub->userData().personalDictionaryEntries().isEmpty());
    EXPECT_FALSE(defaults->contains(PersonalDictionaryStore::storageKey()));
}

TEST_F(VoiceRecordsTest, OnboardingCreatesStarterAssistantsOnFreeShortcuts)
{
    QList<SuggestedExpressionAgentBlueprint> blueprints;
    for (int i = 0; i < 7; ++i) {
        SuggestedExpressionAgentBlueprint blueprint;
        blueprint.id = QUuid::createUuid();
        blueprint.name = QStringLiteral("Starter %1").arg(i);
        blueprint.instructions = i == 1 ? QString() : QStringLiteral("Write clearly.");
        blueprint.isSelected = true;
        blueprints.append(blueprint);
    }
    const qsizetype before = hub->userData().workspace().agents.size();
    ExpressionProfile profile;
    profile.displayName = QStringLiteral("  Ada  ");

    hub->completeOnboarding(profile, blueprints, {});

    const ExpressionWorkspace& workspace = hub->userData().workspace();
    EXPECT_TRUE(workspace.hasCompletedOnboarding);
    EXPECT_FALSE(workspace.onboardingProgress.has_value());
    EXPECT_EQ(workspace.profile.displayName, "Ada");
    QList<Hotkey> shortcuts;
    for (const ExpressionAgent& agent : workspace.agents.mid(before))
        shortcuts.append(agent.shortcut);
    // Six with instructions; the built-ins hold no Control-digit shortcut.
    const QList<Hotkey> expected { { 18, Hotkey::control }, { 19, Hotkey::control }, { 20, Hotkey::control },
        { 23, Hotkey::control }, { 22, Hotkey::control }, Hotkey::off() };
    EXPECT_EQ(shortcuts, expected);
    EXPECT_EQ(workspace.selectedAgentID, workspace.agents.at(before).id);
    EXPECT_EQ(status(), "Your expression OS is ready. Created 6 custom assistants.");
}

TEST_F(VoiceRecordsTest, OnboardingProgressIsSavedOnceAndNotAfterCompletion)
{
    int stores = 0;
    QObject::connect(&hub->userData(), &HubUserDataState::workspaceChanged, [&] { ++stores; });
    ExpressionProfile profile;
    profile.displayName = QStringLiteral("Ada ");

    hub->saveOnboardingProgress(profile, 2, false);
    hub->saveOnboardingProgress(profile, 2, false);
    EXPECT_EQ(stores, 1);
    ASSERT_TRUE(hub->userData().workspace().onboardingProgress.has_value());
    EXPECT_FALSE(hub->userData().workspace().onboardingProgress->shouldOpenVoiceWorkflowConnectorAfterOnboarding);

    hub->recordRebuiltOnboardingExit(true);
    EXPECT_TRUE(hub->userData().workspace().hasCompletedOnboarding);
    const ExpressionWorkspace completed = hub->userData().workspace();
    hub->saveOnboardingProgress(profile, 3, true);
    hub->recordRebuiltOnboardingExit(false);
    EXPECT_EQ(hub->userData().workspace(), completed);

    const qsizetype storesBefore = stores;
    hub->selectAgent(*completed.selectedAgentID);
    EXPECT_EQ(stores, storesBefore);
}

// The account's scope reaches the Home data: the tally of the time before sign-in is not taken
// over, the account's runs count under its own key, and the switch moves the savings revision.
TEST_F(VoiceRecordsTest, TheHomeDataFollowsTheAccountScope)
{
    const QString activityKey = QStringLiteral("venkal.home-workflow-activity.v1");
    hub->recordExpressionHistory(result(QUuid::createUuid(), voiceRecordsSmartActionsID));
    const std::optional<QByteArray> bareActivity = defaults->dataValue(activityKey);
    ASSERT_TRUE(bareActivity);
    const int revision = hub->homeSavingsRevision();

    const FirebaseLocalDataScope scope
        = FirebaseLocalDataScope::resolve(QStringLiteral("abc"), FirebaseLocalDataEnvironment::live);
    hub->setFirebaseDataNamespace(scope.currentNamespace);
    hub->applyScopedFirebaseDataScope(scope);
    EXPECT_GT(hub->homeSavingsRevision(), revision);
    hub->reloadScopedUserData(hub->userData().workspace());
    EXPECT_EQ(hub->userData().homeWorkflowActivitySnapshot(), HomeWorkflowActivitySnapshot::empty());

    const QUuid run = QUuid::createUuid();
    hub->recordExpressionHistory(result(run, voiceRecordsSmartActionsID));
    EXPECT_EQ(hub->userData().homeWorkflowActivitySnapshot().recordedSuccessfulRunIDs, QList<QUuid> { run });
    EXPECT_EQ(home->activity().load(), hub->userData().homeWorkflowActivitySnapshot());
    EXPECT_TRUE(defaults->contains(activityKey + QStringLiteral(".session.") + *scope.currentNamespace));
    EXPECT_EQ(defaults->dataValue(activityKey), bareActivity);
}

} // namespace
} // namespace venkal
