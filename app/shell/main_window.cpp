#include "app/shell/main_window.h"

#include "app/hub/app_state.h"
#include "app/settings/settings_model.h"
#include "app/shell/tarvo_palette.h"

#include <QPalette>
#include <QPointer>
#include <QTimer>

namespace venkal {

MainWindow::MainWindow(AppState& state, const QString& identifier, bool activatesOnShow, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , m_state(state)
    , m_activatesOnShow(activatesOnShow)
{
    setObjectName(identifier);
    setWindowTitle(QStringLiteral("Venkal"));
    setMinimumSize(kMinimumWidth, kMinimumHeight);
    resize(kIdealWidth, kIdealHeight);
    setAutoFillBackground(true);
    connect(&TarvoPalette::shared(), &TarvoPalette::appearanceModeDidChange, this, &MainWindow::scheduleThemeUpdate);
    connect(&m_state.settingsModel(), &SettingsModel::valueChanged, this, &MainWindow::scheduleThemeUpdate);
    scheduleThemeUpdate();
}

void MainWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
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
