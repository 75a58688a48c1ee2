#pragma once

#include "platform/session/screen_environment.h"

class QScreen;

namespace venkal {

// The desktop's screens as Qt sees them. Screen names are QScreen::name(). Watches screens
// being added and removed, each screen's geometry and available geometry, and, through one
// application-wide event filter, resizes of every top-level window of the application.
class QtScreenEnvironment final : public ScreenEnvironment {
    Q_OBJECT
public:
    explicit QtScreenEnvironment(QObject* parent = nullptr);
    ~QtScreenEnvironment() override;

    QList<ScreenDescription> screens() const override;
    std::optional<ScreenDescription> mainScreen() const override;
    QPoint pointerPosition() const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watch(QScreen* screen);
};

} // namespace venkal
