#include "platform/linux/x11/keyboard/xkb_keyboard_map.h"

#include "platform/linux/x11/keyboard/xkb_keymap.h"

namespace venkal {

XkbKeyboardMap::XkbKeyboardMap(const QByteArray& displayName, QObject* parent)
    : KeyboardMap(parent), m_keymap(XkbKeymap::shared(displayName))
{
    // Emitted on the keymap's own thread: queued to ours.
    connect(m_keymap.get(), &XkbKeymap::changed, this, &KeyboardMap::changed, Qt::QueuedConnection);
}

XkbKeyboardMap::~XkbKeyboardMap() = default;

bool XkbKeyboardMap::isAvailable() const
{
    return m_keymap->isAvailable();
}

std::optional<quint32> XkbKeyboardMap::keycodeForKeysym(quint32 keysym) const
{
    if (!m_keymap->isAvailable())
        return std::nullopt;
    if (const auto key = m_keymap->keyForKeysym(keysym, m_keymap->currentGroup()))
        return key->keycode;
    for (std::uint32_t group = 0; group < m_keymap->groupCount(); ++group) {
        if (const auto key = m_keymap->keyForKeysym(keysym, group))
            return key->keycode;
    }
    return std::nullopt;
}

quint32 XkbKeyboardMap::keysymForKeycode(quint32 keycode) const
{
    if (!m_keymap->isAvailable())
        return 0;
    const std::vector<std::uint32_t> keysyms = m_keymap->keysymsAt(keycode, m_keymap->currentGroup(), 0);
    return keysyms.empty() ? 0 : keysyms.front();
}

quint32 XkbKeyboardMap::modifierMask(Modifier modifier) const
{
    const XkbKeymap::ModifierMasks masks = m_keymap->modifierMasks();
    switch (modifier) {
    case Modifier::shift:
        return masks.shift;
    case Modifier::control:
        return masks.control;
    case Modifier::alt:
        return masks.alt;
    case Modifier::super:
        return masks.super;
    case Modifier::capsLock:
        return masks.lock;
    case Modifier::numLock:
        return masks.numLock;
    }
    return 0;
}

} // namespace venkal

#include "moc_xkb_keyboard_map.cpp"
