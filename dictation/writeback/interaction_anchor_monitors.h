#pragma once

#include "app/recording/interaction_anchor_snapshot.h"
#include "dictation/writeback/interaction_anchor_location.h"

#include <QDateTime>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

namespace venkal {

class InteractionAnchorHandler;
class HubRecordingState;

// The four interaction monitors: key and mouse presses in other applications (global, from
// the raw input stream) and in our own windows (local, an application event filter). A
// global press arrives with the interaction revision the input thread gave it, is handled
// here on the GUI thread and then marked handled, so the result-time write can wait for it.
// An Escape press goes to the hub's Escape entry first, except one a dialog of ours owns
// (pressed in it, or while a modal one is open). GUI thread.
class InteractionAnchorMonitors : public QObject {
    Q_OBJECT

public:
    static constexpr quint32 escapeKeyCode = 53;

    struct Dependencies {
        InteractionAnchorHandler* handler = nullptr;
        HubRecordingState* recording = nullptr;
        // The hub's Escape entry for the desktop's monitors: true when the press was taken (a
        // voice operation cancelled, its panel closed). None: false.
        std::function<bool()> takeEscape;
        // Supersedes pending anchor searches.
        std::function<void()> invalidateSearches;
        std::function<QDateTime()> now;
        // A key's application code (ANSI position) from a desktop keycode, and the
        // application modifiers held now.
        std::function<std::optional<quint32>(quint32 keycode)> keyCodeForKeycode;
        std::function<quint32()> currentModifiers;
        // Where the pointer is now, in Qt's global coordinates, and the screens it is judged
        // against: a global press carries no position of its own. None: the live cursor and
        // screens.
        std::function<std::optional<QPointF>()> pointerPosition;
        std::function<QList<AccessibilityScreen>(std::optional<qsizetype>* mainScreen)> screens;
    };

    explicit InteractionAnchorMonitors(Dependencies dependencies, QObject* parent = nullptr);
    ~InteractionAnchorMonitors() override;

    // Installs the local monitor (the application event filter); the global ones are fed by
    // the intake. A second call does nothing.
    void install();
    bool isInstalled() const { return m_installed; }

    // A press in another application, with its revision; `observedAt` from its server time. A
    // mouse press is located where the pointer is when it is handled.
    void handleGlobalKeyPress(quint32 keycode, const QDateTime& observedAt, quint64 revision);
    void handleGlobalMousePress(const QDateTime& observedAt, quint64 revision);
    // A counted press that is nobody's anchor (ours, or a modifier): only marked handled.
    void handleGlobalPressSkipped(quint64 revision) { markHandled(revision); }

    // Whether a press would reach one of our own windows (keyboard focus, or the pointer over
    // one): the local monitor has it.
    bool keyboardFocusIsOwnWindow() const;
    bool pointerIsOverOwnWindow() const { return m_pointerWindow != nullptr; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool dispatchEscape();
    // A position in Qt's global coordinates as the accessibility bus's hit test wants it.
    QPointF locationForAccessibility(const QPointF& position) const;
    void markHandled(quint64 revision);

    Dependencies m_dependencies;
    QPointer<QObject> m_pointerWindow;
    bool m_installed = false;
};

// The date of a global press from the X server time it carries (32-bit milliseconds that
// wrap, on the server's monotonic clock): the current date moved by the press's age. A time
// more than 1 s ahead of the clock, or so far behind it that the server's clock cannot be
// ours, gives the current date.
QDateTime expressionWritebackObservedDate(quint32 serverTimeMs, const QDateTime& now, quint64 monotonicNowMs);

} // namespace venkal
