#pragma once

#include "app/assistants/history/expression_history_entry.h"
#include "app/home/home_history_category.h"
#include "app/home/home_workflow_activity_snapshot.h"
#include "app/learning/history_word_correction.h"
#include "app/localization/interface_language.h"
#include "home/history/history_learning_card.h"
#include "home/history/history_learning_card_views.h"
#include "home/history/home_history_categories.h"
#include "home/history/home_history_learning_card_selection.h"

#include <QColor>
#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>
#include <QVariantMap>

#include <functional>
#include <optional>

namespace venkal {

// One row of the History list: a history entry, a workflow activity, or the recording of a
// dictation whose recognition failed, kept to be sent again or discarded.
struct HomeDashboardActivity {
    enum class Kind { input, workflow, keptRecording };

    QUuid id;
    Kind kind = Kind::input;
    QDateTime occurredAt;
    QString title;
    // A tab title, or a custom assistant's name.
    QString agentName;
    QString metrics;
    // The symbol of the row icon.
    QString symbol;
    // The palette's text colour when the row was built, for both kinds.
    QColor accent;
    // Present only for an entry with a displayable learning card.
    std::optional<HistoryLearningCardOutcomeDetails> learningCard;
    // The translated pair the read-aloud button speaks.
    std::optional<HistoryLearningCardContext> deliveredTranslationContext;
    // The entry's learning-card diagnostic, only while the list shows diagnostics.
    std::optional<QString> learningCardDiagnostic;
    // Another row of the list falls in the same minute: the row's time is told to the second.
    bool sharesItsMinute = false;

    bool operator==(const HomeDashboardActivity&) const = default;
};

// The History list's inputs, in the order its owners give them. Copy, delete, word fixes and
// analytics leave through the callbacks; the list changes no stored data itself.
struct HomeHistoryList {
    using LearningCardInteraction = std::function<void(const QString& action, HomeHistoryCategory,
        HomeHistoryTranslationSubcategory, const std::optional<HistoryLearningCardOutcomeDetails>&)>;
    using FixWord = std::function<HistoryWordCorrectionResult(
        const QUuid& entryID, const QString& observed, const QString& preferred)>;

    InterfaceLanguage language = InterfaceLanguage::english;
    // The stored History is still being read: no entries yet does not mean an empty History.
    bool loading = false;
    // History entries of dictation-type runs, as the owner keeps them.
    QList<ExpressionHistoryEntry> inputEntries;
    // History entries of workflow runs.
    QList<ExpressionHistoryEntry> workflowEntries;
    HomeWorkflowActivitySnapshot workflowActivity;
    HomeHistoryAgentIDs agentIDs;
    bool showsInternalTestUI = false;
    bool showsLearningCardDiagnostic = false;
    // At most this many rows; none for all of them.
    std::optional<int> limit;
    HomeHistoryCategory initialCategory = HomeHistoryCategory::all;
    HomeHistoryTranslationSubcategory initialTranslationSubcategory = HomeHistoryTranslationSubcategory::all;
    // Opens the full history on a tab; its presence shows the header.
    std::function<void(HomeHistoryCategory)> onViewAll;
    std::function<void(const QUuid&)> onCopy;
    std::function<void(HomeDashboardActivity::Kind, const QUuid&)> onDelete;
    // The recordings of failed dictations kept for the account, newest first: rows of the `all`
    // tab whose menu sends one again or discards it.
    struct KeptRecording {
        QUuid id;
        QDateTime recordedAt;
        // False for a recording kept for an operation this build cannot send (it can only be
        // discarded).
        bool canBeSent = true;
        // Sent again, and waiting for the start to be ready to send it.
        bool waitsToBeSent = false;
        bool operator==(const KeptRecording&) const = default;
    };
    QList<KeptRecording> keptRecordings;
    std::function<void(const QUuid&)> onSendAgain;
    std::function<void(const QUuid&)> onDiscard;
    // The Cancel of a kept recording's wait to be sent, from its row.
    std::function<void(const QUuid&)> onCancelSending;
    std::function<void(const QString& action, HomeHistoryCategory)> onInteraction;
    LearningCardInteraction onLearningCardInteraction;
    std::function<void(const QString& name, const QVariantMap& parameters)> onLearningCardReading;
    // Saves a word fix; its presence offers the fix-word action.
    FixWord onFixWord;
    // The learning cards: whether an entry's card is shown, and its details and views. Without
    // them no entry shows a card.
    const HistoryLearningCardReader* learningCards = nullptr;
    HistoryLearningCardViews* learningCardViews = nullptr;
    // A stand-in for the shared localization catalog (tests and tools).
    LocalizedTextLookup catalog;

    // The entries of a tab and sub-tab, in their order.
    static QList<ExpressionHistoryEntry> filtered(const QList<ExpressionHistoryEntry>& entries,
        HomeHistoryCategory category, HomeHistoryTranslationSubcategory translationSubcategory,
        const HomeHistoryAgentIDs& agentIDs, const HistoryLearningCardReader* cards);
};

// The History list as plain state: its inputs, its view state, the rows and texts it draws and
// the user's actions. Every derived value is computed afresh from the inputs and the state,
// except each entry's metrics line, which is kept while the entry's stored fields stay the same
// (the line is most of a row's cost). GUI thread.
class HomeHistoryListModel : public QObject {
    Q_OBJECT
public:
    // The titles of rows longer than this many characters are cut and end in "…".
    static constexpr int titleCharacterLimit = 240;
    static constexpr qreal stackSpacing = 18.0;
    static constexpr qreal chipSpacing = 8.0;
    static constexpr qreal categoryChipHeight = 44.0;
    static constexpr qreal subcategoryChipHeight = 34.0;
    static constexpr qreal cardInset = 20.0;
    static constexpr qreal rowSpacing = 14.0;
    static constexpr qreal rowTextSpacing = 5.0;
    static constexpr qreal iconSide = 32.0;

    // A row's menu item.
    enum class MenuItem { copy, fixWord, remove, sendAgain, cancelSending, discard };

    explicit HomeHistoryListModel(HomeHistoryList list, QObject* parent = nullptr);

    const HomeHistoryList& list() const { return m_list; }
    // New inputs from the owner. A change of the retained entries re-checks the open card; a
    // tab that is no longer offered falls back to `all`.
    void setList(HomeHistoryList list);

    // ---- View state
    const std::optional<QUuid>& fixWordEntryID() const { return m_fixWordEntryID; }
    HomeHistoryCategory category() const { return m_category; }
    HomeHistoryTranslationSubcategory translationSubcategory() const { return m_translationSubcategory; }
    const HomeHistoryLearningCardSelection& cardSelection() const { return m_cardSelection; }
    qreal learningSheetMaximumHeight() const { return m_learningSheetMaximumHeight; }
    void setLearningSheetMaximumHeight(qreal value);

    // ---- Derived values
    QList<ExpressionHistoryEntry> retainedInputEntries() const;
    QList<HomeHistoryCategory> availableCategories() const;
    HomeHistoryTranslationSubcategory effectiveSubcategory() const;
    bool showsSubcategories() const;
    QList<HomeDashboardActivity> rows() const;
    bool showsHeader() const { return bool(m_list.onViewAll); }
    bool hasDisplayableCard(const ExpressionHistoryEntry& entry) const;

    // Texts.
    QString headerTitle() const;
    QString viewAllTitle() const;
    // The same title for a language: what a reader of the screen finds the button by.
    static QString viewAllTitle(InterfaceLanguage language);
    QString emptyText() const;
    QString categoryTitle(HomeHistoryCategory category) const;
    QString subcategoryTitle(HomeHistoryTranslationSubcategory subcategory) const;
    QString menuTitle(MenuItem item) const;
    // What a screen reader tells a row by: the start of its title and the time it shows (see
    // rowTime).
    QString rowName(const HomeDashboardActivity& row) const;
    // The name of a row's actions button: what it opens, then the row's name.
    QString actionsMenuName(const HomeDashboardActivity& row) const;
    // The time of a row: abbreviated month, day, hour (with the day period where the locale
    // uses one) and minute, in the interface language's fixed locale.
    QString timestamp(const QDateTime& date) const;
    // The time a row shows and is named by: to the second for a kept recording, and for a row
    // that shares its minute with another.
    QString rowTime(const HomeDashboardActivity& row) const;
    // The assistant or tab, the metrics and the time, empty items left out, joined by " · ".
    QString metaLine(const HomeDashboardActivity& row) const;
    std::optional<QString> diagnosticLine(const HomeDashboardActivity& row) const;
    QList<MenuItem> menuItems(const HomeDashboardActivity& row) const;
    // The learning tip of a row with a card: its label, accessibility label and value.
    QString learningTipLabel(const HistoryLearningCardOutcomeDetails& outcome) const;
    QString learningTipAccessibilityLabel(const HistoryLearningCardOutcomeDetails& outcome) const;
    QString learningTipAccessibilityValue(const HistoryLearningCardOutcomeDetails& outcome) const;
    bool showsSpeechButton(const HomeDashboardActivity& row) const;
    QString speechCopyLanguageCode(const HistoryLearningCardContext& context) const;

    // The sheets: the entry whose card sheet or word-fix sheet is open, if any.
    std::optional<ExpressionHistoryEntry> learningCardSheetEntry() const;
    std::optional<ExpressionHistoryEntry> fixWordEntry() const;

    // ---- The user's actions
    void appeared();
    void disappeared();
    void viewAll();
    void selectCategory(HomeHistoryCategory category);
    void selectSubcategory(HomeHistoryTranslationSubcategory subcategory);
    void pressLearningTip(const HomeDashboardActivity& row);
    void choose(MenuItem item, const HomeDashboardActivity& row);
    void learningCardSheetDismissed();
    void fixWordSheetDismissed();
    // The word-fix sheet's save; `failed` without a fix-word callback.
    HistoryWordCorrectionResult saveFixWord(const QString& observed, const QString& preferred) const;

    // ---- Pure pieces, exposed for their tests
    static QString rowTitle(const HistoryText& outputText);
    static QString workflowSymbol(const std::optional<HomeWorkflowDestination>& destination);
    static QString readableLearningCardDiagnostic(const QString& diagnostic);

signals:
    void stateChanged();

private:
    HomeDashboardActivity inputRow(const ExpressionHistoryEntry& entry) const;
    HomeDashboardActivity workflowRow(const HomeWorkflowActivity& activity) const;
    HomeDashboardActivity keptRecordingRow(const HomeHistoryList::KeptRecording& recording) const;
    HomeHistoryCategory rowCategory(const std::optional<QUuid>& agentID) const;
    QString tipCopyCode(const HistoryLearningCardOutcomeDetails& outcome) const;
    HomeHistoryLearningCardSelection::DisplayableCard displayableTest() const;
    // The retained input entry with that identifier, found without making the whole list:
    // every row's menu asks.
    const ExpressionHistoryEntry* retainedInputEntry(const QUuid& id) const;

    // The metrics line of an input entry, made once per state of its stored fields.
    QString metricsLine(const ExpressionHistoryEntry& entry) const;

    struct MetricsLine {
        // The entry's fields the line was made from.
        qint64 characterCount = 0;
        // Shared with the entry, not copies of its parts.
        SharedOptional<ExpressionPolishQualityAttribution> attribution;
        SharedOptional<PipelineTimingSnapshot> timing;
        std::optional<AudioProcessingDuration> audioProcessingDuration;
        QString text;

        bool isMadeFrom(const ExpressionHistoryEntry& entry) const
        {
            return characterCount == entry.characterCount && attribution == entry.expressionPolishQualityAttribution
                && timing == entry.pipelineTiming && audioProcessingDuration == entry.audioProcessingDuration;
        }
    };

    HomeHistoryList m_list;
    mutable QHash<QUuid, MetricsLine> m_metricsLines;
    std::optional<QUuid> m_fixWordEntryID;
    HomeHistoryCategory m_category = HomeHistoryCategory::all;
    HomeHistoryTranslationSubcategory m_translationSubcategory = HomeHistoryTranslationSubcategory::all;
    HomeHistoryLearningCardSelection m_cardSelection;
    qreal m_learningSheetMaximumHeight = 560.0;
};

} // namespace venkal
