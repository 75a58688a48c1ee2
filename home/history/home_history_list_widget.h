#pragma once

#include "app/shell/venkal_sheet_window.h"
#include "home/history/home_history_list_model.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QVBoxLayout;

namespace venkal {

class HistorySheetWindowSize;

// The History list drawn from a HomeHistoryListModel: the header with "View all" (when the
// owner can open the full history), the tab chips, the translation sub-tab chips, and the
// rows on a card; it presents the learning-card sheet and the word-fix sheet from the
// model's state, window-modal over its own window. Rows are plain text.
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
    QWidget* buildCard();
    QWidget* buildRow(const HomeDashboardActivity& row, QWidget* parent);
    QWidget* buildActionsMenu(const HomeDashboardActivity& row, QWidget* parent);
    void syncSheets();

    std::unique_ptr<HomeHistoryListModel> m_model;
    QVBoxLayout* m_stack;
    QWidget* m_content = nullptr;
    HistorySheetWindowSize* m_windowSize = nullptr;
    WordFixSheetMaker m_wordFixSheetMaker;
    QPointer<VenkalSheetWindow> m_learningSheet;
    QPointer<VenkalSheetWindow> m_wordFixSheet;
    std::optional<QUuid> m_learningSheetEntry;
    std::optional<QUuid> m_wordFixSheetEntry;
    bool m_rebuildQueued = false;
    bool m_hasAppeared = false;
};

} // namespace venkal
