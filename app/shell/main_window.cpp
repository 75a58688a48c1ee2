#include "app/shell/main_window.h"

#include "app/hub/app_state.h"
#include "app/settings/settings_model.h"
#include "app/design/theme/venkal_appearance_tracking.h"
#include "app/shell/root/tarvo_root_view_model.h"
#include "app/shell/root/tarvo_root_view_widget.h"
#include "app/shell/tarvo_palette.h"

#include <QPalette>
#include <QPointer>
#include <QTimer>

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
    setMinimumSize(kMinimumWidth, kMinimumHeight);
    resize(kIdealWidth, kIdealHeight);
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

void MainWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_tracking)
        m_tracking->setGeometry(rect());
}

void MainWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_rootModel->viewDidAppear();
    if (m_activatesOnShow) {
        raise();
        activateWindow();
    }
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
