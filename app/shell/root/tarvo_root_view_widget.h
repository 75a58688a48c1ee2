#pragma once

#include "app/shell/root/tarvo_sheet_factories.h"
#include "app/shell/tarvo_page.h"
#include "ui-kit/animation/animated_value.h"

#include <QPointer>
#include <QWidget>

class QMessageBox;
class QScrollArea;
class QTimer;

namespace venkal {

class PageScrollRestoration;
class RequiredUpdateOverlayWidget;
class TarvoPageHeaderWidget;
class TarvoRootViewModel;
class TarvoSidebarDividerWidget;
class TarvoSidebarWidget;
class VenkalChoiceDialogWidget;
class VenkalContainedAccountPanelWidget;
class VenkalThemeBackgroundWidget;

// The content of the main window, drawn from a TarvoRootViewModel: the theme background, the
// sidebar with its divider, the page column (header and a scrolling page slot), the account
// panel over the column, the two dialogs, and the required-update overlay over everything.
//
// Pages and sheets of other features are slots: a page shows a scrolling area named
// "page-slot-<key>" (the Settings and About pages fill theirs); a sheet flag of the model
// presents the sheet its feature's maker builds, or nothing without one.
class TarvoRootViewWidget : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal shellTopInset = 30.0;
    static constexpr qreal shellBottomInset = 20.0;
    static constexpr qreal shellTrailingInset = 40.0;
    static constexpr qreal pageColumnLeadingPadding = 40.0;
    static constexpr qreal pageColumnTopPadding = 24.0;
    static constexpr qreal pageColumnSpacing = 30.0;

    explicit TarvoRootViewWidget(TarvoRootViewModel& model, QWidget* parent = nullptr);
    ~TarvoRootViewWidget() override;

    TarvoRootViewModel& model() const { return m_model; }
    TarvoSidebarWidget* sidebar() const { return m_sidebar; }
    TarvoSidebarDividerWidget* divider() const { return m_divider; }
    TarvoPageHeaderWidget* pageHeader() const { return m_header; }
    QScrollArea* pageScrollArea() const { return m_pageScroll; }
    // Restores and records the shown page's scroll offset in the model's store.
    PageScrollRestoration* pageScrollRestoration() const { return m_scrollRestoration; }
    // The slot the shown page's content goes into.
    QWidget* pageSlot() const;
    VenkalContainedAccountPanelWidget* accountPanel() const;
    RequiredUpdateOverlayWidget* requiredUpdateOverlay() const;
    VenkalChoiceDialogWidget* signInChoiceDialog() const;
    QMessageBox* onboardingResetDialog() const;
    // The sidebar's width as drawn now (198 unfolded, 80 folded, between while folding).
    qreal sidebarWidth() const { return m_sidebarWidth.value(); }

    // Content for the account panel's body; the account popover of the Settings page fills
    // it once that page exists. Ownership passes to the panel while it is shown.
    void setAccountPopoverFactory(std::function<QWidget*()> factory);
    // The makers of the sheets of other features; a sheet already asked for is presented now.
    void setSheetFactories(TarvoSheetFactories factories);
    // The content the shown page's slot holds (the Settings or About page); null for an empty slot.
    QWidget* pageContent() const { return m_pageContent; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void refresh();
    void layoutShell();
    void rebuildPageSlot(TarvoPage page);
    void orderTabStops();
    void sidebarCollapsedChanged(bool isCollapsed);
    void syncAccountPanel();
    void placeAccountPanel();
    void syncRequiredUpdateOverlay();
    void syncSignInDialog();
    void syncResetDialog();
    void syncSheets();
    void showAssistantSyncNotices();
    QWidget* makeAccountPopover();

    TarvoRootViewModel& m_model;
    // Null once the model is gone: an owner of both may delete the model first.
    QPointer<TarvoRootViewModel> m_liveModel;
    VenkalThemeBackgroundWidget* m_background;
    QWidget* m_shell;
    TarvoSidebarWidget* m_sidebar;
    TarvoSidebarDividerWidget* m_divider;
    QWidget* m_column;
    TarvoPageHeaderWidget* m_header;
    QScrollArea* m_pageScroll;
    PageScrollRestoration* m_scrollRestoration = nullptr;
    QPointer<VenkalContainedAccountPanelWidget> m_accountPanel;
    QPointer<RequiredUpdateOverlayWidget> m_overlay;
    QPointer<VenkalChoiceDialogWidget> m_signInDialog;
    QPointer<QMessageBox> m_resetDialog;
    std::function<QWidget*()> m_accountPopoverFactory;
    TarvoSheetFactories m_sheetFactories;
    QPointer<QWidget> m_pageContent;
    AnimatedValue m_sidebarWidth;
    QTimer* m_foldTicker;
    TarvoPage m_slotPage = TarvoPage::dashboard;
    // An onboarding is being made: its appearance can change the hub (the setup sheet stores
    // its progress), which brings this view back to syncSheets before the maker returns.
    bool m_makingOnboarding = false;
    bool m_onboardingAwaitsWindow = false; // its making waits for the window to be on the screen
};

}  // namespace venkal
