#pragma once

#include <QWidget>

namespace venkal {

class AppState;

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

    // `activatesOnShow` is false for the settings window, which does not take the focus
    // from other applications when it appears.
    explicit MainWindow(AppState& state, const QString& identifier, bool activatesOnShow, QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Deferred to a later turn of the event loop, so building or updating the window never
    // changes its chrome while Qt is still laying it out.
    void scheduleThemeUpdate();
    void applyTheme();

    AppState& m_state;
    bool m_activatesOnShow;
    bool m_themeUpdateScheduled = false;
};

}  // namespace venkal
