#pragma once

#include "app/shell/venkal_sheet_window.h"
#include "home/history/home_history_list_model.h"

#include <QColor>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QVBoxLayout;

namespace venkal {

class HistorySheetWindowSize;
class PartsInView;

// The History list drawn from a HomeHistoryListModel: the header with "View all" (when the
// owner can open the full history), the tab chips, the translation sub-tab chips, and the
// rows on a card; it presents the learning-card sheet and the word-fix sheet from the
// model's state, window-modal over its own window. Rows are plain text.
//
// New inputs that leave the header and the chips as they were redraw the rows alone, and a row
// that looks as it did keeps its widgets: a new dictation adds one row to Home's ten, and the
// other nine, made again each time beside their old selves, were most of what the page
// allocated per dictation.
class HomeHistoryListWidget : public QWidget {
    Q_OBJECT
public:
    // The word-fix sheet's content for an entry's output; `save` stores a fix and `dismiss`
    // closes the sheet. Without a maker no word-fix sheet opens.
    using WordFixSheetMaker = std::function<QWidget*(const QString& outputText, InterfaceLanguage language,
        std::function<HistoryWordCorrectionResult(const QString&, const QString&)> save, std::function<void()> dismiss)>;

    // The History's own word-fix sheet, HistoryWordCorrectionSheet, over the entry's output.
    static WordFixSheetMaker correctionSheetMaker(LocalizedTextLookup catalog = {});

    explicit HomeHistoryListWidget(HomeHistoryList list, QWidget* parent = nullptr);
    ~HomeHistoryListWidget() override;

    HomeHistoryListModel& model() const { return *m_model; }
    void setWordFixSheetMaker(WordFixSheetMaker maker) { m_wordFixSheetMaker = std::move(maker); }
    VenkalSheetWindow* learningCardSheet() const { return m_learningSheet; }
    VenkalSheetWindow* wordFixSheet() const { return m_wordFixSheet; }
    HistorySheetWindowSize* windowSize() const { return m_windowSize; }
    // Draws the rows now rather than on the next turn.
    void rebuild();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void scheduleRebuild();
    QWidget* buildHeader();
    QWidget* buildChips();
    QWidget* buildSubchips();
    QWidget* buildCard(const QList<HomeDashboardActivity>& rows);
    QWidget* buildRow(const HomeDashboardActivity& row, QWidget* parent);
    // What a row's widgets show: equal looks draw alike.
    struct RowLook {
        HomeDashboardActivity row;
        QString metaLine;
        std::optional<QString> diagnosticLine;
        QList<HomeHistoryListModel::MenuItem> menuItems;
        QStringList tipTexts;
        const HistoryLearningCardViews* views = nullptr;
        bool showsSpeech = false;
        QString speechLanguage;
        bool operator==(const RowLook&) const = default;
    };
    RowLook rowLook(const HomeDashboardActivity& row) const;
    // What the list shows around its rows: the header, the chips and the card, and whether it
    // has no rows at all.
    struct FrameLook {
        bool showsHeader = false;
        QString headerTitle;
        QString viewAllTitle;
        QList<HomeHistoryCategory> categories;
        QStringList categoryTitles;
        HomeHistoryCategory category = HomeHistoryCategory::all;
        bool showsSubcategories = false;
        QStringList subcategoryTitles;
        HomeHistoryTranslationSubcategory subcategory = HomeHistoryTranslationSubcategory::all;
        bool empty = true;
        QString emptyText;
        QColor card;
        QColor outline;
        bool operator==(const FrameLook&) const = default;
    };
    FrameLook frameLook(const QList<HomeDashboardActivity>& rows) const;
    // Lays the rows out in their order in the card, keeping the widgets of rows that look as
    // they did and letting the others go.
    void placeRows(const QList<HomeDashboardActivity>& rows);
    void orderRowsForTab();
    QWidget* buildActionsMenu(const HomeDashboardActivity& row, QWidget* parent);
    void syncSheets();

    std::unique_ptr<HomeHistoryListModel> m_model;
    QVBoxLayout* m_stack;
    QWidget* m_content = nullptr;
    std::optional<FrameLook> m_frame;
    QWidget* m_rowsHolder = nullptr;
    QVBoxLayout* m_rowsColumn = nullptr;
    struct ShownRow {
        RowLook look;
        QWidget* widget = nullptr;
    };
    QList<ShownRow> m_shownRows;
    HistorySheetWindowSize* m_windowSize = nullptr;
    // The list's header, chips and rows read as showing only while in view.
    PartsInView* m_rowsInView = nullptr;
    WordFixSheetMaker m_wordFixSheetMaker;
    QPointer<VenkalSheetWindow> m_learningSheet;
    QPointer<VenkalSheetWindow> m_wordFixSheet;
    std::optional<QUuid> m_learningSheetEntry;
    std::optional<QUuid> m_wordFixSheetEntry;
    bool m_rebuildQueued = false;
    bool m_hasAppeared = false;
};

} // namespace venkal
