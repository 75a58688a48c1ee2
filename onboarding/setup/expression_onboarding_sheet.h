#pragma once

#include "onboarding/setup/expression_onboarding_sheet_model.h"

#include <QDialog>
#include <QPointer>

#include <memory>

namespace venkal {

class ExpressionOnboardingSheetHubHost;
class ExpressionOnboardingSheetWidget;
class OnboardingSessionPreparation;
class TarvoRootViewModel;

// The setup sheet's window over the main window, in the root view's entry mode: it starts the
// sheet when it shows, follows the hub's permissions, account and appearance while shown, and
// ends the presentation when the sheet asks to be dismissed or the window is closed.
class ExpressionOnboardingSheet : public QDialog {
    Q_OBJECT
public:
    // Its window's WM_WINDOW_ROLE, by which the desktop's tools find it.
    static constexpr const char* windowRole = "venkal-setup-sheet";

    // The maker the program hands the main window: the sheet over `window`, shown.
    static QWidget* present(TarvoRootViewModel& root, QWidget* window);

    ExpressionOnboardingSheet(TarvoRootViewModel& root, ExpressionOnboardingSheetModel::EntryMode mode, QWidget* window);
    ~ExpressionOnboardingSheet() override;

    ExpressionOnboardingSheetModel& model() const { return *m_model; }
    ExpressionOnboardingSheetWidget* card() const { return m_card; }

    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void dismissed();
    void closeByUser();

    QPointer<TarvoRootViewModel> m_root;
    ExpressionOnboardingSheetHubHost* m_host = nullptr;
    std::unique_ptr<OnboardingSessionPreparation> m_preparation;
    std::unique_ptr<ExpressionOnboardingSheetModel> m_model;
    ExpressionOnboardingSheetWidget* m_card = nullptr;
    bool m_appeared = false;
    bool m_dismissed = false;
};

} // namespace venkal
