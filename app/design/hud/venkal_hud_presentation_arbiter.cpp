#include "app/design/hud/venkal_hud_presentation_arbiter.h"

#include "platform/session/screen_environment.h"

#include <QCoreApplication>

#include <algorithm>

namespace venkal {

VenkalHUDPresentationArbiter::VenkalHUDPresentationArbiter(ScreenEnvironment* screens, QObject* parent)
    : QObject(parent)
{
    if (!screens)
        return;
    connect(screens, &ScreenEnvironment::screenParametersChanged, this,
            &VenkalHUDPresentationArbiter::scheduleReposition);
    connect(screens, &ScreenEnvironment::windowResized, this, &VenkalHUDPresentationArbiter::scheduleReposition);
}

VenkalHUDPresentationArbiter::~VenkalHUDPresentationArbiter() = default;

VenkalHUDPresentationArbiter& VenkalHUDPresentationArbiter::shared()
{
    static QPointer<VenkalHUDPresentationArbiter> instance;
    if (!instance)
        instance = new VenkalHUDPresentationArbiter(ScreenEnvironment::system(), QCoreApplication::instance());
    return *instance;
}

void VenkalHUDPresentationArbiter::addEntry(Entry entry)
{
    // Dead entries stay: only the three walks below prune.
    std::erase_if(m_entries, [&](const Entry& existing) { return existing.identifier == entry.identifier; });
    m_entries.push_back(std::move(entry));
}

void VenkalHUDPresentationArbiter::prune()
{
    std::erase_if(m_entries, [](const Entry& entry) { return !entry.isAlive(); });
}

void VenkalHUDPresentationArbiter::willPresent(const QObject* presenter)
{
    prune();
    // A hide may register, present or release a HUD: walk a copy.
    const auto entries = m_entries;
    for (const Entry& entry : entries) {
        if (entry.identifier != presenter)
            entry.hide();
    }
}

bool VenkalHUDPresentationArbiter::hasVisiblePresentation()
{
    prune();
    const auto entries = m_entries;
    return std::any_of(entries.begin(), entries.end(),
                       [](const Entry& entry) { return entry.countsAsVisiblePresentation && entry.isVisible(); });
}

void VenkalHUDPresentationArbiter::scheduleReposition()
{
    // Each notice gets its own later turn; none is folded into another. A turn still queued
    // when the arbiter goes away is dropped with it.
    QMetaObject::invokeMethod(this, &VenkalHUDPresentationArbiter::repositionVisible, Qt::QueuedConnection);
}

void VenkalHUDPresentationArbiter::repositionVisible()
{
    prune();
    const auto entries = m_entries;
    for (const Entry& entry : entries) {
        if (entry.isVisible())
            entry.reposition();
    }
}

} // namespace venkal

#include "moc_venkal_hud_presentation_arbiter.cpp"
