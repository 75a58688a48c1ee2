#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

namespace venkal {

class DesktopHotkeyCenter;
class ExpressionWritebackInteractionRevisionTracker;
class RawInputIntake;
class XGlobalKeyGrabs;
class KeyboardMap;
class XkbKeyboardMap;
class XRawInputStream;

// The desktop's keyboard and pointer as the shortcuts and the interaction monitors use them:
// the key grabs, the keyboard map and the one raw input stream of the process, whose events
// are counted on the stream's thread and handed to the intake on the GUI thread. Made once
// by the application; every part reports "unavailable" rather than failing when the display
// lacks it.
class DesktopInputSession final : public QObject {
    Q_OBJECT

public:
    explicit DesktopInputSession(const QByteArray& displayName = {}, QObject* parent = nullptr);
    ~DesktopInputSession() override;

    // The shortcut center on this session; the caller owns it (the hub does), the session
    // feeds it while both live. `isSecureInputEnabled` switches the gestures off while a
    // password field has the focus.
    std::unique_ptr<DesktopHotkeyCenter> makeHotkeyCenter(std::function<bool()> isSecureInputEnabled = {});

    // What a session asks the X server for first and waits for (the raw input stream's
    // connection and selection, the keymap read and compiled), done on the calling thread ahead
    // of the session: a start does it on a thread of its own while the application object is
    // made. The session of that display made next takes both; the stream is kept for it while
    // the returned handle lives.
    static std::shared_ptr<void> prepare(const QByteArray& displayName = {});

    RawInputIntake& intake() const { return *m_intake; }
    ExpressionWritebackInteractionRevisionTracker& tracker() const { return *m_tracker; }
    bool hasRawInput() const;
    // Every raw event the desktop made before this call has reached the intake when it returns
    // (or the desktop did not answer in time).
    void settleRawInput();
    // The keyboard map the shortcuts are read with; the shortcut recorders read keys with it.
    KeyboardMap* keyboardMap() const;

private:
    QByteArray m_displayName;
    std::unique_ptr<ExpressionWritebackInteractionRevisionTracker> m_tracker;
    std::unique_ptr<XGlobalKeyGrabs> m_grabs;
    std::unique_ptr<XkbKeyboardMap> m_keyboard;
    std::unique_ptr<RawInputIntake> m_intake;
    std::shared_ptr<XRawInputStream> m_stream;
    struct StreamSubscription;
    // Last: ends the stream's deliveries before anything they reach goes.
    std::unique_ptr<StreamSubscription> m_subscription;
};

} // namespace venkal
