#pragma once

#include "platform/session/screen_environment.h"

#include <QObject>
#include <QPointer>
#include <QRect>

#include <memory>
#include <optional>

namespace venkal {

// The placement context of one HUD operation: it chooses the screen on which the HUDs of
// that operation appear (the one under the pointer when the operation began), keeps that
// choice while the screen stays connected, and publishes the visible frame of the chosen
// screen for views that size themselves to it.
//
// GUI thread only. Several HUD controllers may share one context: hold it by shared_ptr.
class VenkalHUDScreenContext final : public QObject {
    Q_OBJECT
public:
    // A context with neither pin nor frame; it reads the pointer and the main screen from
    // `environment`. As a rule, make one with pinned() instead.
    explicit VenkalHUDScreenContext(ScreenEnvironment* environment, QObject* parent = nullptr);
    ~VenkalHUDScreenContext() override;

    // A fresh context pinned at once to the screen under the pointer (or the main screen, or
    // the first) of the environment's current screens: how every place makes one.
    static std::shared_ptr<VenkalHUDScreenContext> pinned(ScreenEnvironment* environment);
    // A fresh context that pins at its first choice of a screen (currentScreen), to the screen
    // under the pointer then: for a controller made when the program starts, long before its
    // first showing, whose operation has not begun yet. Reading the pointer is a round trip to
    // the X server, and the start made seven of them in front of the main window for pins that
    // named the screen under the pointer at the start, not when a panel was first shown.
    static std::shared_ptr<VenkalHUDScreenContext> pinnedOnFirstUse(ScreenEnvironment* environment);

    // The screen to place on, chosen from `screens` (the desktop's current list, in its
    // order): the pinned screen while it is listed, else the screen under the pointer, the
    // main screen, or the first, which is then pinned. None for an empty list, which clears
    // the pin and the frame.
    std::optional<ScreenDescription> currentScreen(const QList<ScreenDescription>& screens);

    // The visible frame of the screen chosen last; none before a choice and when there was
    // no screen to choose.
    const std::optional<QRect>& visibleFrame() const { return m_visibleFrame; }
    // The name of the pinned screen; none when not pinned (a screen without a name cannot be
    // pinned).
    const std::optional<QString>& presentationScreenName() const { return m_presentationScreenName; }

signals:
    // visibleFrame() changed; never sent for a choice that finds the same frame.
    void visibleFrameChanged();

private:
    void setVisibleFrame(std::optional<QRect> frame);

    QPointer<ScreenEnvironment> m_environment;
    std::optional<QRect> m_visibleFrame;
    std::optional<QString> m_presentationScreenName;
};

} // namespace venkal
