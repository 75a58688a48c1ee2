#include "insertion/focus/desktop_focus_workspace.h"

#include "platform/linux/process_launch_date.h"
#include "platform/linux/x11/windows/x_frontmost_application_lookup.h"
#include "platform/linux/x11/events/x_raw_input_stream.h"

namespace venkal {

DesktopFocusWorkspace::DesktopFocusWorkspace(Options options)
    : m_options(std::move(options)),
      m_stream(XRawInputStream::shared(m_options.displayName))
{ }

DesktopFocusWorkspace::~DesktopFocusWorkspace() = default;

XFrontmostApplicationLookup* DesktopFocusWorkspace::lookupLocked()
{
    // Its X connection is opened by the first lookup, on the reading thread: the application
    // makes its workspaces on the GUI thread at start-up.
    if (!m_lookup)
        m_lookup = std::make_unique<XFrontmostApplicationLookup>(m_options.displayName);
    return m_lookup->isAvailable() ? m_lookup.get() : nullptr;
}

std::optional<RunningApplication> DesktopFocusWorkspace::frontmostApplication()
{
    std::lock_guard lock(m_lookupMutex);
    XFrontmostApplicationLookup* lookup = lookupLocked();
    return lookup ? lookup->frontmostApplication() : std::nullopt;
}

std::optional<quint32> DesktopFocusWorkspace::frontmostWindowIdentifier()
{
    std::lock_guard lock(m_lookupMutex);
    XFrontmostApplicationLookup* lookup = lookupLocked();
    if (!lookup)
        return std::nullopt;
    // Where the keys go, which changes the moment the window manager moves the focus (the
    // active window's property follows a moment later); the active window where none is named.
    if (const std::optional<std::uint32_t> focus = lookup->inputFocusWindow())
        return quint32(*focus);
    const std::optional<XFrontmostApplicationLookup::Window> window = lookup->frontmostWindow();
    return window ? std::optional<quint32>(window->id) : std::nullopt;
}

std::optional<RunningApplication> DesktopFocusWorkspace::runningApplication(qint64 processIdentifier)
{
    if (processIdentifier < 1)
        return std::nullopt;
    const std::optional<QDateTime> launched = processLaunchDate(processIdentifier);
    if (!launched)
        return std::nullopt; // gone
    RunningApplication application;
    application.processIdentifier = processIdentifier;
    application.launchDate = launched;
    return application;
}

bool DesktopFocusWorkspace::isAccessibilityTrusted()
{
    return m_options.accessibilityTrusted && m_options.accessibilityTrusted();
}

bool DesktopFocusWorkspace::isSecureEventInputEnabled()
{
    return m_options.secureEventInput && m_options.secureEventInput();
}

std::optional<PhysicalInputCounters> DesktopFocusWorkspace::physicalInputCounters()
{
    if (!m_stream)
        return std::nullopt;
    const auto counters = m_stream->syncedCounters();
    if (!counters)
        return std::nullopt;
    return PhysicalInputCounters { counters->keyDown, counters->leftButtonDown, counters->rightButtonDown,
        counters->otherButtonDown };
}

} // namespace venkal
