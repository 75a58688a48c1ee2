#include "app/design/hud/venkal_hud_screen_context.h"

#include <algorithm>

namespace venkal {

VenkalHUDScreenContext::VenkalHUDScreenContext(ScreenEnvironment* environment, QObject* parent)
    : QObject(parent)
    , m_environment(environment)
{
}

VenkalHUDScreenContext::~VenkalHUDScreenContext() = default;

std::shared_ptr<VenkalHUDScreenContext> VenkalHUDScreenContext::pinnedOnFirstUse(ScreenEnvironment* environment)
{
    return std::make_shared<VenkalHUDScreenContext>(environment);
}

std::shared_ptr<VenkalHUDScreenContext> VenkalHUDScreenContext::pinned(ScreenEnvironment* environment)
{
    auto context = std::make_shared<VenkalHUDScreenContext>(environment);
    if (environment)
        context->currentScreen(environment->screens());
    return context;
}

std::optional<ScreenDescription> VenkalHUDScreenContext::currentScreen(const QList<ScreenDescription>& screens)
{
    // A pin holds while its screen is listed; nothing but the screen's disappearance moves it.
    if (m_presentationScreenName) {
        const auto pinned = std::find_if(screens.begin(), screens.end(), [&](const ScreenDescription& screen) {
            return !screen.name.isEmpty() && screen.name == *m_presentationScreenName;
        });
        if (pinned != screens.end()) {
            setVisibleFrame(pinned->visibleFrame);
            return *pinned;
        }
    }

    std::optional<ScreenDescription> chosen;
    if (m_environment) {
        const QPoint pointer = m_environment->pointerPosition();
        const auto underPointer = std::find_if(screens.begin(), screens.end(),
                                               [&](const ScreenDescription& screen) { return screen.frame.contains(pointer); });
        if (underPointer != screens.end()) {
            chosen = *underPointer;
        } else if (const auto main = m_environment->mainScreen()) {
            const auto found = std::find(screens.begin(), screens.end(), *main);
            if (found != screens.end())
                chosen = *found;
        }
    }
    if (!chosen && !screens.isEmpty())
        chosen = screens.first();

    if (chosen && !chosen->name.isEmpty())
        m_presentationScreenName = chosen->name;
    else
        m_presentationScreenName.reset();
    setVisibleFrame(chosen ? std::optional<QRect>(chosen->visibleFrame) : std::nullopt);
    return chosen;
}

void VenkalHUDScreenContext::setVisibleFrame(std::optional<QRect> frame)
{
    // Observing views redraw on every notice: repeated choices of the same frame send none.
    if (m_visibleFrame == frame)
        return;
    m_visibleFrame = frame;
    emit visibleFrameChanged();
}

} // namespace venkal

#include "moc_venkal_hud_screen_context.cpp"
