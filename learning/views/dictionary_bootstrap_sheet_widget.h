#pragma once

#include "learning/views/dictionary_bootstrap_sheet_model.h"

#include <QWidget>

#include <memory>

class QVBoxLayout;

namespace venkal {

class VenkalButtonWidget;

// The glossary builder: header, the context section's three inputs and hint, the review
// section (progress, error, the editable suggestion rows or the empty text), and the footer
// with Generate and Import. Children carry the names "context", "names", "sample",
// "review-section", "progress", "generation-error", "selected-count", "suggestion-<index>"
// (with "selected", "preferred", "mode", "aliases", "domain", "reason"), "review-empty",
// "generate" and "import".
class DictionaryBootstrapSheetWidget : public QWidget {
    Q_OBJECT
public:
    explicit DictionaryBootstrapSheetWidget(
        std::unique_ptr<DictionaryBootstrapSheetModel> model, QWidget* parent = nullptr);
    ~DictionaryBootstrapSheetWidget() override;

    DictionaryBootstrapSheetModel& model() const { return *m_model; }

private:
    void rebuildReview();
    void refreshFooter();

    std::unique_ptr<DictionaryBootstrapSheetModel> m_model;
    QVBoxLayout* m_review = nullptr;
    QWidget* m_reviewContent = nullptr;
    VenkalButtonWidget* m_generate = nullptr;
    VenkalButtonWidget* m_import = nullptr;
};

} // namespace venkal
