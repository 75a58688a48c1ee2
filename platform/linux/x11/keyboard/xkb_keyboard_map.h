#pragma once

#include "platform/input/keyboard_map.h"

#include <memory>

namespace venkal {

class XkbKeymap;

// The keyboard map of the X display, read from the XKB keymap snapshot: no lookup asks the
// server. The change notice arrives on the GUI thread.
class XkbKeyboardMap final : public KeyboardMap {
    Q_OBJECT

public:
    explicit XkbKeyboardMap(const QByteArray& displayName = {}, QObject* parent = nullptr);
    ~XkbKeyboardMap() override;

    bool isAvailable() const;

    std::optional<quint32> keycodeForKeysym(quint32 keysym) const override;
    quint32 keysymForKeycode(quint32 keycode) const override;
    quint32 modifierMask(Modifier modifier) const override;

private:
    std::shared_ptr<XkbKeymap> m_keymap;
};

} // namespace venkal
