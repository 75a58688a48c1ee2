#pragma once

#include "platform/session/screen_environment.h"

namespace venkal {

// Screens, main screen and pointer that a test sets by hand. Setting the screen list
// announces a change of the screen parameters, as the desktop would.
class ScriptedScreenEnvironment final : public ScreenEnvironment {
    Q_OBJECT
public:
    using ScreenEnvironment::ScreenEnvironment;

    QList<ScreenDescription> screens() const override { return m_screens; }
    std::optional<ScreenDescription> mainScreen() const override { return m_mainScreen; }
    QPoint pointerPosition() const override { return m_pointer; }

    void setScreens(QList<ScreenDescription> screens)
    {
        m_screens = std::move(screens);
        emit screenParametersChanged();
    }
    void setMainScreen(std::optional<ScreenDescription> screen) { m_mainScreen = std::move(screen); }
    void setPointerPosition(QPoint position) { m_pointer = position; }
    void postWindowResized() { emit windowResized(); }

private:
    QList<ScreenDescription> m_screens;
    std::optional<ScreenDescription> m_mainScreen;
    QPoint m_pointer;
};

} // namespace venkal
