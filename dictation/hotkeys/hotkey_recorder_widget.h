#pragma once

#include "dictation/hotkeys/hotkey_recorder_view_model.h"

#include <QPointer>
#include <QSet>
#include <QWidget>

#include <optional>

class QKeyEvent;
class QLabel;

namespace venkal {

class KeyboardMap;
class VenkalButtonWidget;

// The shortcut recorder: a label, the record button and the message box, laid out by the
// model's style. While it captures it reads every key event of the application (an
// application event filter) and keeps them from the rest of the application.
//
// Keys are read as the global shortcuts will grab them: the event's native scan code goes
// through the keyboard map (what the key types) to the stored key code. The modifiers held
// are tracked from the modifier keys' own presses and releases, since an X11 key event
// carries the modifier state from before it.
class HotkeyRecorderWidget : public QWidget {
    Q_OBJECT

public:
    // `keyboard` may be null: the event's keysym is then read as it stands.
    HotkeyRecorderWidget(HotkeyRecorderViewModel::Inputs inputs, KeyboardMap* keyboard, QWidget* parent = nullptr);
    ~HotkeyRecorderWidget() override;

    HotkeyRecorderViewModel& model() { return *m_model; }

    // The stored key code of a key event; none for a key the table does not know.
    static std::optional<quint32> storedKeyCode(const QKeyEvent& event, const KeyboardMap* keyboard);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    class MessageBox;

    void refresh();
    void setCaptureFilter(bool on);
    // Ends a recording, saying why in the log when one was running.
    void stopCapture(const char* why);
    quint32 heldModifiers() const;
    bool handleKeyEvent(QKeyEvent& event);

    HotkeyRecorderViewModel* m_model;
    QPointer<KeyboardMap> m_keyboard;
    QLabel* m_title = nullptr;
    VenkalButtonWidget* m_button = nullptr;
    MessageBox* m_message = nullptr;
    bool m_filtering = false;
    QSet<quint32> m_heldModifierKeys;
};

} // namespace venkal
