#pragma once

#include "app/shell/root/tarvo_sheet_factories.h"

#include <QMargins>
#include <QMetaObject>
#include <QSize>
#include <QWidget>

#include <memory>
#include <optional>

namespace venkal {

class AppState;
class TarvoRootViewModel;
class TarvoRootViewWidget;
class VenkalAppearanceTracking;

// The main window ("venkal-main-window"): one instance for the life of the application;
// closing it hides it and keeps the hub and all its state. Its pages come with the window
// shell; the frame, title, background and activation are its own.
class MainWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMinimumWidth = 1080;
    static constexpr int kIdealWidth = 1120;
    static constexpr int kMinimumHeight = 680;
    static constexpr int kIdealHeight = 720;
    // What the window manager's frame is taken to add before the window has one.
    static constexpr QMargins kFrameAllowance { 0, 40, 0, 0 };

    struct Sizes {
        QSize minimum;
        QSize initial;
    };
    // The design's minimum and first sizes held inside a screen's available area (logical
    // pixels) less the frame: a small screen, or a large scale, never gets a window it cannot
    // show whole.
    static Sizes fittedSizes(const QSize& available, const QMargins& frame);

    // `activatesOnShow` is false for the settings window, which does not take the focus
    // from other applications when it appears.
    // `sheets`: the makers of the sheets of other features that this program contains.
    explicit MainWindow(AppState& state, const QString& identifier, bool activatesOnShow, TarvoSheetFactories sheets = {},
        QWidget* parent = nullptr);
    ~MainWindow() override;

    // Raises and activates the window if it is on the screen already, as a person asking for it
    // again (the tray, a second start) finds it. A window still to be mapped is left to the
    // window manager, which gives it the focus as it maps it unless the person moved on.
    void bringForward();

    // The root view's state; it outlives every rebuild of the view after an appearance change.
    TarvoRootViewModel& rootModel() const { return *m_rootModel; }
    // The root view as built now (a new one after each appearance change).
    TarvoRootViewWidget* rootView() const;
    // The makers given anew, for this view and every rebuild after an appearance change: a page
    // left empty for want of its maker is made now.
    void setSheetFactories(TarvoSheetFactories sheets);
    // For a window just shown without its pages' makers: they are given at the event loop's next
    // turn, or before the window's first expose is served if that comes first, so the page is
    // made while the window manager maps the window and is in the window's first picture.
    void givePagesBeforeFirstPicture(TarvoSheetFactories sheets);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    // Moves the window, framed, into its screen's available area where it stands partly outside
    // it: as the window manager first places it after a show (a busy one put a first start's
    // window 300 px below the screen, the onboarding over it and its Continue with it), and
    // whenever the window grows. A move of the person's own afterwards is left as it is.
    void keepOnScreen();
    void giveHeldSheets();

    // Holds the minimum (and a window larger than the screen) to the screen the window is on;
    // again whenever that screen or its available area changes.
    void fitToScreen();

    // Deferred to a later turn of the event loop, so building or updating the window never
    // changes its chrome while Qt is still laying it out.
    void scheduleThemeUpdate();
    void applyTheme();

    AppState& m_state;
    bool m_activatesOnShow;
    bool m_themeUpdateScheduled = false;
    std::unique_ptr<TarvoRootViewModel> m_rootModel;
    TarvoSheetFactories m_sheets;
    std::optional<TarvoSheetFactories> m_heldSheets;
    VenkalAppearanceTracking* m_tracking = nullptr;
    QMetaObject::Connection m_screenArea;
    bool m_followsScreen = false;
    bool m_placementPending = false;
};

}  // namespace venkal
