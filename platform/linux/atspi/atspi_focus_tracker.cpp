#include "platform/linux/atspi/atspi_focus_tracker.h"

#include "platform/linux/atspi/atspi_focus_notice_listener.h"
#include "platform/system/tasks/thread_name.h"

#include <QCoreApplication>
#include <QThread>

namespace venkal {

AtspiFocusTracker::AtspiFocusTracker(QDBusConnection accessibilityBus) : m_bus(std::move(accessibilityBus))
{
    if (!QCoreApplication::instance() || !m_bus.isConnected())
        return;
    m_thread = std::make_unique<QThread>();
    nameQtThreads(*m_thread, "accessibility-focus-notices");
    m_listener = new AtspiFocusNoticeListener(*this);
    m_listener->moveToThread(m_thread.get());
    m_bus.connect(QString(), QString(), QStringLiteral("org.a11y.atspi.Event.Object"), QStringLiteral("StateChanged"),
        m_listener, SLOT(onStateChanged(QDBusMessage)));
    m_bus.connect(QString(), QString(), QStringLiteral("org.a11y.atspi.Event.Focus"), QStringLiteral("Focus"), m_listener,
        SLOT(onFocus(QDBusMessage)));
    // Applications send the notices only while someone listens: tell the registry we do, on
    // the tracker's thread, so a slow registry holds up nobody.
    QMetaObject::invokeMethod(
        m_listener, [listener = m_listener, bus = m_bus] { listener->registerInterest(bus); }, Qt::QueuedConnection);
    m_threadStart = AfterFirstWindow([thread = m_thread.get()] { thread->start(); });
}

AtspiFocusTracker::~AtspiFocusTracker()
{
    if (!m_thread)
        return;
    m_threadStart.cancel();
    m_bus.disconnect(QString(), QString(), QStringLiteral("org.a11y.atspi.Event.Object"), QStringLiteral("StateChanged"),
        m_listener, SLOT(onStateChanged(QDBusMessage)));
    m_bus.disconnect(QString(), QString(), QStringLiteral("org.a11y.atspi.Event.Focus"), QStringLiteral("Focus"), m_listener,
        SLOT(onFocus(QDBusMessage)));
    m_thread->quit();
    m_thread->wait();
    delete m_listener;
}

AtspiFocusTracker::Focus AtspiFocusTracker::focus() const
{
    std::lock_guard lock(m_mutex);
    return m_focus;
}

void AtspiFocusTracker::recordFound(const AccessibilityElement& element, uint64_t generation)
{
    std::lock_guard lock(m_mutex);
    if (m_focus.generation == generation)
        m_focus.element = element;
}

void AtspiFocusTracker::noticeFocused(const AccessibilityElement& element)
{
    std::lock_guard lock(m_mutex);
    m_focus = { element, m_focus.generation + 1 };
}

void AtspiFocusTracker::noticeUnfocused(const AccessibilityElement& element)
{
    std::lock_guard lock(m_mutex);
    if (m_focus.element == element)
        m_focus = { AccessibilityElement {}, m_focus.generation + 1 };
    else
        ++m_focus.generation;
}

} // namespace venkal
