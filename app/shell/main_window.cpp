#include "app/shell/main_window.h"

#include "app/hub/app_state.h"
#include "app/settings/settings_model.h"
#include "app/design/theme/venkal_appearance_tracking.h"
#include "app/shell/root/tarvo_root_view_model.h"
#include "app/shell/root/tarvo_root_view_widget.h"
#include "app/shell/tarvo_palette.h"
#include "ui-kit/access/accessible_role.h"

#include <QGuiApplication>
#include <QMoveEvent>
#include <QPalette>
#include <QPointer>
#include <QResizeEvent>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <algorithm>

namespace venkal {

MainWindow::MainWindow(
    AppState& state, const QString& identifier, bool activatesOnShow, TarvoSheetFactories sheets, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , m_state(state)
    , m_activatesOnShow(activatesOnShow)
    , m_rootModel(std::make_unique<TarvoRootViewModel>(state))
    , m_sheets(std::move(sheets))
{
    setObjectName(identifier);
    setWindowTitle(QStringLiteral("Venkal"));
    // A frame to assistive technology, named by its title, not an unnamed filler.
    AccessibleRole::set(*this, QAccessible::Window);
    const QScreen* screen = QGuiApplication::primaryScreen();
    const Sizes sizes = screen ? fittedSizes(screen->availableGeometry().size(), kFrameAllowance)
                               : Sizes { QSize(kMinimumWidth, kMinimumHeight), QSize(kIdealWidth, kIdealHeight) };
    setMinimumSize(sizes.minimum);
    resize(sizes.initial);
    setAutoFillBackground(true);
    connect(&TarvoPalette::shared(), &TarvoPalette::appearanceModeDidChange, this, &MainWindow::scheduleThemeUpdate);
    connect(&m_state.settingsModel(), &SettingsModel::valueChanged, this, &MainWindow::scheduleThemeUpdate);
    scheduleThemeUpdate();
    // Every palette change rebuilds the root view once; its state lives in the model.
    m_tracking = new VenkalAppearanceTracking(
        [this](QWidget* parent) -> QWidget* {
            auto* view = new TarvoRootViewWidget(*m_rootModel, parent);
            view->setSheetFactories(m_sheets);
            return view;
        },
        this);
    m_tracking->setGeometry(rect());
}

MainWindow::~MainWindow()
{
    // The views read the model: they go first.
    delete m_tracking;
    m_tracking = nullptr;
}

TarvoRootViewWidget* MainWindow::rootView() const
{
    return m_tracking ? qobject_cast<TarvoRootViewWidget*>(m_tracking->content()) : nullptr;
}

void MainWindow::setSheetFactories(TarvoSheetFactories sheets)
{
    m_sheets = std::move(sheets);
    if (TarvoRootViewWidget* view = rootView())
        view->setSheetFactories(m_sheets);
}

void MainWindow::givePagesBeforeFirstPicture(TarvoSheetFactories sheets)
{
    m_heldSheets = std::move(sheets);
    // The expose is delivered to the native window; a filter there runs before the widgets paint.
    if (QWindow* native = windowHandle())
        native->installEventFilter(this);
    QMetaObject::invokeMethod(this, &MainWindow::giveHeldSheets, Qt::QueuedConnection);
}

void MainWindow::giveHeldSheets()
{
    if (!m_heldSheets)
        return;
    if (QWindow* native = windowHandle())
        native->removeEventFilter(this);
    TarvoSheetFactories sheets = std::move(*m_heldSheets);
    m_heldSheets.reset();
    setSheetFactories(std::move(sheets));
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Expose && watched == windowHandle())
        giveHeldSheets();
    return QWidget::eventFilter(watched, event);
}

void MainWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_tracking)
        m_tracking->setGeometry(rect());
    if (event->size().width() > event->oldSize().width() || event->size().height() > event->oldSize().height())
        m_placementPending = true;
    keepOnScreen();
}

void MainWindow::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    keepOnScreen();
}

void MainWindow::keepOnScreen()
{
    QWindow* window = windowHandle();
    // Until the window manager has framed the window, its place is the one asked for, not its own.
    if (!m_placementPending || !isVisible() || !window || window->frameMargins().isNull())
        return;
    m_placementPending = false;
    QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect free = screen->availableGeometry();
    const QRect frame = frameGeometry();
    const QPoint inside(std::clamp(frame.x(), free.left(), std::max(free.left(), free.right() + 1 - frame.width())),
        std::clamp(frame.y(), free.top(), std::max(free.top(), free.bottom() + 1 - frame.height())));
    if (inside != frame.topLeft())
        move(inside);
}

MainWindow::Sizes MainWindow::fittedSizes(const QSize& available, const QMargins& frame)
{
    const int width = std::max(1, available.width() - frame.left() - frame.right());
    const int height = std::max(1, available.height() - frame.top() - frame.bottom());
    return { QSize(std::min(int(kMinimumWidth), width), std::min(int(kMinimumHeight), height)),
        QSize(std::min(int(kIdealWidth), width), std::min(int(kIdealHeight), height)) };
}

void MainWindow::fitToScreen()
{
    QWindow* window = windowHandle();
    QScreen* screen = window && window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    disconnect(m_screenArea);
    m_screenArea = connect(screen, &QScreen::availableGeometryChanged, this, &MainWindow::fitToScreen);
    const QMargins frame = window && !window->frameMargins().isNull() ? window->frameMargins() : kFrameAllowance;
    const Sizes sizes = fittedSizes(screen->availableGeometry().size(), frame);
    setMinimumSize(sizes.minimum);
    const QSize room(std::max(sizes.minimum.width(), screen->availableGeometry().width() - frame.left() - frame.right()),
        std::max(sizes.minimum.height(), screen->availableGeometry().height() - frame.top() - frame.bottom()));
    if (width() > room.width() || height() > room.height())
        resize(size().boundedTo(room));
}

void MainWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!m_followsScreen && windowHandle()) {
        m_followsScreen = true;
        connect(windowHandle(), &QWindow::screenChanged, this, &MainWindow::fitToScreen);
    }
    fitToScreen();
    m_placementPending = true;
    keepOnScreen();
    m_rootModel->viewDidAppear();
    // No activation is asked for here: the window is not mapped yet, and an activation asked for
    // before the map is sent once the program sees the map, on a busy machine seconds later, when
    // the person may have gone on to another window (it took the keyboard from them). A window
    // that maps is given the focus, or not, by the window manager as it maps it.
}

void MainWindow::bringForward()
{
    // Only a window on the screen already: one being shown comes forward with its map.
    if (!m_activatesOnShow || !isVisible() || isMinimized() || !windowHandle() || !windowHandle()->isExposed())
        return;
    raise();
    activateWindow();
}

void MainWindow::scheduleThemeUpdate()
{
    if (m_themeUpdateScheduled)
        return;
    m_themeUpdateScheduled = true;
    QPointer<MainWindow> weakSelf(this);
    QTimer::singleShot(0, this, [weakSelf] {
        if (!weakSelf)
            return;
        weakSelf->m_themeUpdateScheduled = false;
        weakSelf->applyTheme();
    });
}

void MainWindow::applyTheme()
{
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, TarvoPalette::shared().appBackgroundTop());
    setPalette(palette);
}

}  // namespace venkal

#include "moc_main_window.cpp"
