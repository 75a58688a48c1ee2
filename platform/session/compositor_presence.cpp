#include "platform/session/compositor_presence.h"

#include "platform/linux/x11/windows/x11_compositor_presence.h"

#include <QGuiApplication>
#include <QPointer>


namespace venkal {

namespace {

class AlwaysCompositing final : public CompositorPresence {
public:
    using CompositorPresence::CompositorPresence;
    bool isCompositing() const override { return true; }
};

QPointer<CompositorPresence>& compositorPresenceOverride()
{
    static QPointer<CompositorPresence> presence;
    return presence;
}

}  // namespace

CompositorPresence& CompositorPresence::shared()
{
    if (CompositorPresence* scripted = compositorPresenceOverride())
        return *scripted;
    // Owned by the application, so its watch ends with the application rather than after it.
    static QPointer<CompositorPresence> desktop;
    if (!desktop) {
        if (QGuiApplication::platformName() == QLatin1String("xcb"))
            desktop = new X11CompositorPresence(QByteArray(), qApp);
        else
            desktop = new AlwaysCompositing(qApp);
    }
    return *desktop;
}

void CompositorPresence::setSharedForTesting(CompositorPresence* presence)
{
    compositorPresenceOverride() = presence;
}

}  // namespace venkal

#include "moc_compositor_presence.cpp"
