#pragma once

#include "home/history/history_word_correction_sheet_model.h"

#include <QWidget>

#include <memory>

class QLineEdit;

namespace venkal {

class TrackedTextLabel;
class VenkalButtonWidget;

// The word-fix sheet's content: the title, the entry's output (selectable, scrolling beyond
// 160 px), the "Recognized as" and "Should be" fields, the hint while there is one, and
// Cancel (Escape) and Remember (Return, enabled only for a fix the planner accepts).
// Children carry the names "title", "output", "observed", "preferred", "hint", "cancel" and
// "save".
class HistoryWordCorrectionSheetWidget : public QWidget {
    Q_OBJECT
public:
    explicit HistoryWordCorrectionSheetWidget(
        std::unique_ptr<HistoryWordCorrectionSheetModel> model, QWidget* parent = nullptr);
    ~HistoryWordCorrectionSheetWidget() override;

    HistoryWordCorrectionSheetModel& model() const { return *m_model; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void refresh();
    void save();

    std::unique_ptr<HistoryWordCorrectionSheetModel> m_model;
    TrackedTextLabel* m_hint = nullptr;
    VenkalButtonWidget* m_save = nullptr;
};

} // namespace venkal
