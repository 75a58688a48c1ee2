#pragma once

// The desktop's command-line tools run from a test on the test display (DISPLAY and the buses
// in this process's environment, as in a test's own xcb child): xdotool's keys and focus,
// xprop's window roles.

#include "tests/support/runner/test_wait.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QProcess>
#include <QPoint>
#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>

namespace venkal::testing {

// What the tool printed; none when it could not start, did not end within the test wait's
// deadline or failed.
inline std::optional<QByteArray> desktopToolOutput(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForStarted(10000))
        return std::nullopt;
    if (!waitUntil([&] { return process.state() == QProcess::NotRunning; }, "a desktop tool"))
        return std::nullopt;
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return std::nullopt;
    return process.readAllStandardOutput();
}

// Asks the window manager to activate `window` until it is the active window, at most `within`.
// One request can be lost: a window mapped just before takes the focus after it, and
// `xdotool windowactivate --sync` then waits for a change that never comes. `xdotool` runs the
// tool with the arguments (its output, none when it failed); events are processed between
// the looks, for the windows of the caller's own. The active window last seen goes to
// `lastActive`.
template <class Xdotool>
bool activateUntilActive(
    quint64 window, std::chrono::milliseconds within, Xdotool xdotool, QByteArray* lastActive = nullptr)
{
    const QString id = QString::number(window);
    QElapsedTimer waited;
    waited.start();
    do {
        if (!xdotool(QStringList { QStringLiteral("windowactivate"), id }))
            return false;
        QElapsedTimer round;
        round.start();
        while (round.elapsed() < 1000) {
            const std::optional<QByteArray> active = xdotool(QStringList { QStringLiteral("getactivewindow") });
            if (lastActive)
                *lastActive = active.value_or(QByteArray()).trimmed();
            if (active && active->trimmed().toULongLong() == window)
                return true;
            QTest::qWait(20);
        }
    } while (waited.elapsed() < within.count());
    return false;
}

// activateUntilActive() with the tool run in this process's environment (a test's xcb child).
inline bool xdotoolActivate(quint64 window)
{
    return activateUntilActive(window, std::chrono::seconds(30),
        [](const QStringList& arguments) { return desktopToolOutput(QStringLiteral("xdotool"), arguments); });
}

// The window with the keyboard focus (0 when it cannot be told).
inline quint64 xdotoolInputFocus()
{
    const std::optional<QByteArray> out
        = desktopToolOutput(QStringLiteral("xdotool"), { QStringLiteral("getwindowfocus"), QStringLiteral("-f") });
    return out ? out->trimmed().toULongLong() : 0;
}

// One key press and release, as xdotool names keys ("Return", "ctrl+a").
inline bool xdotoolKey(const QString& name)
{
    return desktopToolOutput(QStringLiteral("xdotool"), { QStringLiteral("key"), name }).has_value();
}

// Moves the pointer to `at` (screen coordinates) and clicks the left button there.
inline bool xdotoolClickAt(const QPoint& at)
{
    return desktopToolOutput(QStringLiteral("xdotool"),
        { QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()), QStringLiteral("click"), QStringLiteral("1") })
        .has_value();
}

// Types `text` key by key into the window with the focus.
inline bool xdotoolType(const QString& text)
{
    return desktopToolOutput(QStringLiteral("xdotool"), { QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), text })
        .has_value();
}

// The window's WM_WINDOW_ROLE line as xprop prints it; empty when it cannot be read.
inline QString xpropWindowRole(quint64 window)
{
    const std::optional<QByteArray> out = desktopToolOutput(
        QStringLiteral("xprop"), { QStringLiteral("-id"), QString::number(window), QStringLiteral("WM_WINDOW_ROLE") });
    return out ? QString::fromUtf8(*out) : QString();
}

} // namespace venkal::testing
