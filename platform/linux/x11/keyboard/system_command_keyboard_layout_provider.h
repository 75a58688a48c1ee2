#pragma once

#include "platform/input/command_keyboard_layout.h"

#include <QByteArray>
#include <QObject>

#include <atomic>
#include <memory>
#include <mutex>

namespace venkal {

class XkbKeymap;

// The Ctrl-modified table of the layout in use on the X display: a layout is the keymap and
// its current group, named by the keymap's generation (which moves with every new keymap or
// group) and the group's name. The table is read once per layout, from the group toolkits
// match Ctrl shortcuts in (the current group, or the first with Latin letters), and served from
// a cache until the keymap announces a change. The table is read from the keymap's own compiled
// copy, without asking the server: a paste's chord is looked up inside its commit lease, right
// after the typist's keys went back (a change of the keymap) as often as not. Any thread.
class SystemCommandKeyboardLayoutProvider final : public QObject, public CommandKeyboardLayoutProviding {
    Q_OBJECT
public:
    // `displayName`: the keymap's display (the keymap is read through it alone).
    explicit SystemCommandKeyboardLayoutProvider(std::shared_ptr<XkbKeymap> keymap, const QByteArray& displayName = {});
    ~SystemCommandKeyboardLayoutProvider() override;

    std::optional<CommandKeyboardLayoutSnapshot> currentSnapshot() override;

    // How many times a table was read from the keymap (for tests and the desktop probe).
    int translationCount() const { return m_translations.load(); }

private:
    struct LayoutKey {
        std::uint64_t generation = 0;
        std::uint32_t group = 0;
        friend bool operator==(const LayoutKey&, const LayoutKey&) = default;
    };

    void inputSourceDidChange();

    std::shared_ptr<XkbKeymap> m_keymap;
    std::mutex m_cacheLock;
    std::optional<CommandKeyboardLayoutSnapshot> m_cachedSnapshot;
    LayoutKey m_cachedKey;
    std::atomic<int> m_translations{0};
};

} // namespace venkal
