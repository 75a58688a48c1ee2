#include "home/history/home_history_hub_list.h"

#include "app/assistants/history/expression_history_store.h"
#include "app/home/history_model.h"
#include "app/hub/app_state.h"
#include "app/hub/hub_analytics_trackers.h"
#include "app/hub/hub_user_data_state.h"
#include "app/hub/venkal_runtime_features.h"
#include "app/settings/settings_model.h"
#include "dictation/pipeline/hub_voice_pipeline.h"
#include "dictation/pipeline/kept_recordings_notifier.h"
#include "home/history/history_learning_card.h"
#include "home/history/history_learning_card_views.h"
#include "learning/cards/learning_card_reading_events.h"

#include <QPointer>

namespace venkal::home_history_hub_list {

HomeHistoryList inputs(AppState& state, const Options& options)
{
    QPointer<AppState> hub(&state);
    HomeHistoryList list;
    list.language = state.settingsModel().value().interfaceLanguage;
    list.loading = state.historyStore().isLoading();
    list.inputEntries = state.homeInputHistoryEntries();
    list.workflowEntries = state.homeWorkflowHistoryEntries();
    list.workflowActivity = state.userData().homeWorkflowActivitySnapshot();
    list.agentIDs = HomeHistoryAgentIDs::builtIn();
    list.learningCards = &storedLearningCardReader();
    list.learningCardViews = &storedLearningCardViews();
    list.showsInternalTestUI = VenkalRuntimeFeatures::showsInternalTestUI();
    list.showsLearningCardDiagnostic = VenkalRuntimeFeatures::internalTestMode();
    list.limit = options.limit;
    list.initialCategory = options.initialCategory;
    list.initialTranslationSubcategory = options.initialTranslationSubcategory;
    list.onViewAll = options.onViewAll;
    for (const HubKeptRecording& kept : hubKeptRecordings(state))
        list.keptRecordings.append({ kept.id, kept.recordedAt, kept.canBeSent, kept.waitsToBeSent });
    list.onSendAgain = [hub](const QUuid& id) {
        if (hub)
            sendHubKeptRecordingAgain(*hub, id);
    };
    list.onDiscard = [hub](const QUuid& id) {
        if (hub)
            discardHubKeptRecording(*hub, id);
    };
    list.onCancelSending = [hub](const QUuid& id) {
        if (hub)
            cancelHubKeptRecordingWait(*hub, id);
    };
    list.onCopy = [hub](const QUuid& id) {
        if (hub)
            hub->copyExpressionHistoryOutput(id);
    };
    list.onDelete = [hub](HomeDashboardActivity::Kind kind, const QUuid& id) {
        if (!hub)
            return;
        if (kind == HomeDashboardActivity::Kind::workflow)
            hub->deleteHomeWorkflowHistory(id);
        else
            hub->deleteExpressionHistory(id);
    };
    const QString surface = options.surface;
    list.onInteraction = [hub, surface](const QString& action, HomeHistoryCategory category) {
        if (hub)
            hub->analyticsTrackers().trackHistoryInteraction(action, category, surface);
    };
    list.onLearningCardInteraction = [hub, surface](const QString& action, HomeHistoryCategory category,
                                         HomeHistoryTranslationSubcategory subcategory,
                                         const std::optional<HistoryLearningCardOutcomeDetails>& details) {
        if (!hub)
            return;
        std::optional<AnalyticsLearningCardOutcomeFacts> facts;
        if (details) {
            facts = AnalyticsLearningCardOutcomeFacts { details->card ? std::optional<qint64>(details->card->itemCount) : std::nullopt,
                details->companionDeliveryID, details->cardFormat };
        }
        hub->analyticsTrackers().trackHistoryLearningCardInteraction(action, category, subcategory, facts, surface);
    };
    list.onLearningCardReading = [hub](const QString& name, const QVariantMap& parameters) {
        if (hub)
            hub->analytics().logEvent(name, learningCardReadingParameters(parameters));
    };
    list.onFixWord = [hub](const QUuid& entryID, const QString& observed, const QString& preferred) {
        return hub ? hub->saveHistoryWordCorrection(entryID, observed, preferred)
                   : HistoryWordCorrectionResult { HistoryWordCorrectionResult::Kind::failed, {} };
    };
    return list;
}

HomeHistoryListWidget* make(AppState& state, Options options, QWidget* parent)
{
    auto* widget = new HomeHistoryListWidget(inputs(state, options), parent);
    widget->setWordFixSheetMaker(HomeHistoryListWidget::correctionSheetMaker());
    QPointer<AppState> hub(&state);
    const auto refresh = [widget, hub, options] {
        if (hub)
            widget->model().setList(inputs(*hub, options));
    };
    QObject::connect(&state.historyModel(), &HistoryModel::entriesChanged, widget, refresh);
    QObject::connect(&hubKeptRecordingsNotifier(state), &KeptRecordingsNotifier::changed, widget, refresh);
    QObject::connect(&state.userData(), &HubUserDataState::homeWorkflowActivitySnapshotChanged, widget, refresh);
    QObject::connect(&state.settingsModel(), &SettingsModel::valueChanged, widget, refresh);
    // A History read empty changes no entries: the end of the reading is told on its own.
    if (state.historyStore().isLoading()) {
        state.historyStore().afterLoading([widget = QPointer<HomeHistoryListWidget>(widget), refresh] {
            if (widget)
                refresh();
        });
    }
    return widget;
}

} // namespace venkal::home_history_hub_list
