#pragma once

#include "onboarding/setup/expression_onboarding_sheet_model.h"

#include <QWidget>

class QAbstractButton;
class QScrollArea;
class QVBoxLayout;

namespace venkal {

class ExpressionOnboardingBannerWidget;
class ExpressionOnboardingTopBarWidget;

// The sheet's card: the top bar, the banner when there is one, and the current step's page in
// a scrolling viewport. Rebuilds the page when the step (or the closing choice, or the
// language) changes and redraws it in place otherwise.
class ExpressionOnboardingSheetWidget : public QWidget {
    Q_OBJECT
public:
    ExpressionOnboardingSheetWidget(ExpressionOnboardingSheetModel& sheet, std::function<InterfaceLanguage()> language,
        QWidget* parent = nullptr);

    ExpressionOnboardingTopBarWidget* topBar() const { return m_topBar; }
    ExpressionOnboardingBannerWidget* banner() const { return m_banner; }
    // The current step's page.
    QWidget* page() const { return m_page; }
    // The page's wide primary button, which Return presses; none on a page without one.
    QAbstractButton* primaryButton() const;
    // Makes every part again (the appearance or the language changed).
    void rebuild();
    // The page's first control in Tab order; none on a page without one.
    QWidget* firstPageControl() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();
    void rebuildPage();
    void rebuildBanner();

    ExpressionOnboardingSheetModel& m_sheet;
    std::function<InterfaceLanguage()> m_language;
    QVBoxLayout* m_column = nullptr;
    ExpressionOnboardingTopBarWidget* m_topBar = nullptr;
    ExpressionOnboardingBannerWidget* m_banner = nullptr;
    QWidget* m_bannerSlot = nullptr;
    QScrollArea* m_viewport = nullptr;
    QWidget* m_page = nullptr;
    // What the page was made for.
    std::optional<ExpressionOnboardingSheetModel::Step> m_pageStep;
    bool m_pageShowsFinalChoice = false;
    std::optional<ExpressionOnboardingSheetModel::Banner> m_shownBanner;
};

} // namespace venkal
