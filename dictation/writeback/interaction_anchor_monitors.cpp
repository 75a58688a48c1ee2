#include "dictation/writeback/interaction_anchor_monitors.h"

#include "app/hub/hub_recording_state.h"
#include "app/shortcuts/hotkey.h"
#include "dictation/writeback/interaction_anchor_handler.h"

#include <QApplication>
#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

namespace venkal {

namespace {

// A server clock this far behind ours is not our clock (a remote display).
constexpr qint64 kUnrelatedServerClockMs = 60'000;

// A dialog of ours (the file picker, a choice, a sheet) answers Escape itself: pressed there, or
// while a modal one is open, the key is the dialog's, and closing it must not also close the
// panel it was opened over.
bool escapeBelongsToDialog(const QObject* watched)
{
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) && QGuiApplication::modalWindow())
        return true;
    for (const QWindow* window = qobject_cast<const QWindow*>(watched); window; window = window->transientParent()) {
        if (window->type() == Qt::Dialog || window->type() == Qt::Sheet)
            return true;
    }
    return false;
}

} // namespace

QDateTime expressionWritebackObservedDate(quint32 serverTimeMs, const QDateTime& now, quint64 monotonicNowMs)
{
    if (serverTimeMs == 0)
        return now;
    // Both clocks in the server's 32-bit milliseconds: the difference is right across a wrap.
    const qint32 ahead = qint32(serverTimeMs - quint32(monotonicNowMs));
    if (ahead > 1000 || ahead < -kUnrelatedServerClockMs)
        return now;
    return now.addMSecs(ahead);
}

InteractionAnchorMonitors::InteractionAnchorMonitors(Dependencies dependencies, QObject* parent)
    : QObject(parent), m_dependencies(std::move(dependencies))
{ }

InteractionAnchorMonitors::~InteractionAnchorMonitors()
{
    if (m_installed && QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
}

void InteractionAnchorMonitors::install()
{
    if (m_installed || !QCoreApplication::instance())
        return;
    QCoreApplication::instance()->installEventFilter(this);
    m_installed = true;
}

bool InteractionAnchorMonitors::keyboardFocusIsOwnWindow() const
{
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) && QGuiApplication::focusWindow() != nullptr;
}

bool InteractionAnchorMonitors::dispatchEscape()
{
    // One of our menus or popups open (a kept row's actions during a take): Escape is the
    // person closing it, and the take under way runs on.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) && QApplication::activePopupWidget())
        return false;
    if (!m_dependencies.takeEscape || !m_dependencies.takeEscape())
        return false;
    if (m_dependencies.invalidateSearches)
        m_dependencies.invalidateSearches();
    return true;
}

void InteractionAnchorMonitors::markHandled(quint64 revision)
{
    if (m_dependencies.recording && revision != 0)
        m_dependencies.recording->markExpressionWritebackInteractionHandled(revision);
}

void InteractionAnchorMonitors::handleGlobalKeyPress(quint32 keycode, const QDateTime& observedAt, quint64 revision)
{
    const std::optional<quint32> keyCode
        = m_dependencies.keyCodeForKeycode ? m_dependencies.keyCodeForKeycode(keycode) : std::nullopt;
    QWidget* popup = keyCode == escapeKeyCode && qobject_cast<QApplication*>(QCoreApplication::instance())
        ? QApplication::activePopupWidget()
        : nullptr;
    if (popup) {
        // Read from the desktop's stream, the key went to another window: the popup it was
        // meant for would stay open over the take.
        popup->close();
    } else if (keyCode == escapeKeyCode && dispatchEscape()) {
        markHandled(revision);
        return;
    }
    if (m_dependencies.handler) {
        const quint32 modifiers = m_dependencies.currentModifiers ? m_dependencies.currentModifiers() : 0;
        m_dependencies.handler->handleInteractionAnchorEvent(
            { InteractionAnchorKind::keyDown, keyCode, modifiers, std::nullopt }, observedAt);
    }
    markHandled(revision);
}

QPointF InteractionAnchorMonitors::locationForAccessibility(const QPointF& position) const
{
    std::optional<qsizetype> mainScreen;
    const QList<AccessibilityScreen> screens
        = m_dependencies.screens ? m_dependencies.screens(&mainScreen) : currentAccessibilityScreens(&mainScreen);
    return mouseLocationForAccessibility(std::nullopt, position, screens, mainScreen);
}

void InteractionAnchorMonitors::handleGlobalMousePress(const QDateTime& observedAt, quint64 revision)
{
    if (m_dependencies.handler) {
        // The raw input stream's presses carry no position: the pointer's, read now on the GUI
        // thread a moment after the press, is where it was pressed.
        std::optional<QPointF> pointer;
        if (m_dependencies.pointerPosition)
            pointer = m_dependencies.pointerPosition();
        else if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
            pointer = QPointF(QCursor::pos());
        const std::optional<QPointF> location
            = pointer ? std::optional<QPointF>(locationForAccessibility(*pointer)) : std::nullopt;
        m_dependencies.handler->handleInteractionAnchorEvent(
            { InteractionAnchorKind::mouseDown, std::nullopt, 0, location }, observedAt);
    }
    markHandled(revision);
}

bool InteractionAnchorMonitors::eventFilter(QObject* watched, QEvent* event)
{
    // A window's input reaches the window first and its widgets after: looking at the
    // window's delivery sees each press once.
    if (!watched->isWindowType())
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::Enter:
        m_pointerWindow = watched;
        break;
    case QEvent::Leave:
        if (m_pointerWindow == watched)
            m_pointerWindow = nullptr;
        break;
    case QEvent::MouseButtonPress: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        m_pointerWindow = watched;
        if (m_dependencies.handler) {
            m_dependencies.handler->handleInteractionAnchorEvent(
                { InteractionAnchorKind::mouseDown, std::nullopt, 0, locationForAccessibility(mouse->globalPosition()) },
                m_dependencies.now ? m_dependencies.now() : QDateTime::currentDateTime());
        }
        break;
    }
    case QEvent::KeyPress: {
        const auto* key = static_cast<QKeyEvent*>(event);
        const std::optional<quint32> keyCode = key->key() == Qt::Key_Escape
            ? std::optional<quint32>(escapeKeyCode)
            : (m_dependencies.keyCodeForKeycode ? m_dependencies.keyCodeForKeycode(key->nativeScanCode())
                                                : std::nullopt);
        if (keyCode == escapeKeyCode && !escapeBelongsToDialog(watched) && dispatchEscape())
            return true; // swallowed: the press cancelled the voice operation
        if (m_dependencies.handler) {
            m_dependencies.handler->handleInteractionAnchorEvent(
                { InteractionAnchorKind::keyDown, keyCode, Hotkey::carbonModifiers(key->modifiers()), std::nullopt },
                m_dependencies.now ? m_dependencies.now() : QDateTime::currentDateTime());
        }
        break;
    }
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace venkal

#include "moc_interaction_anchor_monitors.cpp"
