#pragma once

#include <QObject>
#include <QList>

#include <functional>

namespace venkal {

class HotkeyCenter;

// The keys of an open Smart Actions draft while it is on screen, in one of two sets. The
// submit set serves a panel that does not take the keyboard (a captured selection, a file, a
// selection still being read, a spoken instruction): Return, keypad Enter, Escape, the arrows
// and Alt+Up/Down are grabbed from the desktop for exactly as long as the set is installed.
// A grab cannot pass a key on, so other chords (Shift+arrows, Ctrl+Return) are never grabbed
// and a held key fires once. The panel set serves a typeable draft: an application event
// filter takes only Alt+Up and Alt+Down and leaves every other key to the text field.
class SmartActionsKeyMonitor final : public QObject {
    Q_OBJECT
public:
    enum class Key { returnKey, keypadEnter, escape, left, right, up, down, optionUp, optionDown };
    // Answers whether the key was taken; an untaken key of the panel set goes on.
    using Handler = std::function<bool(Key)>;

    static std::shared_ptr<SmartActionsKeyMonitor> submitSet(HotkeyCenter* hotkeys, Handler handler);
    static std::shared_ptr<SmartActionsKeyMonitor> panelSet(Handler handler);
    ~SmartActionsKeyMonitor() override;

    // Ends the grabs or the filter; harmless twice.
    void remove();
    bool isSubmitSet() const { return m_hotkeys != nullptr; }
    int grabCount() const { return int(m_grabs.size()); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit SmartActionsKeyMonitor(Handler handler);

    Handler m_handler;
    HotkeyCenter* m_hotkeys = nullptr;
    QList<quint32> m_grabs;
    bool m_filtering = false;
};

} // namespace venkal
