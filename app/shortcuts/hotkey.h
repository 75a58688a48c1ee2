#pragma once

#include "app/localization/interface_language.h"
#include "app/storage/json_decoding.h"
#include "app/storage/ordered_json_writer.h"

#include <QJsonObject>
#include <QString>
#include <Qt>

#include <optional>

namespace venkal {

// Why a shortcut is refused, in the order the rules are tried.
enum class HotkeyValidationIssue {
    missingModifier,
    invalidModifierChord,
    reservedBySystem,
    conflictsWithCommonShortcut
};

QString message(HotkeyValidationIssue issue, InterfaceLanguage language, const LocalizedTextLookup& catalog = {});
QString guidance(HotkeyValidationIssue issue, InterfaceLanguage language, const LocalizedTextLookup& catalog = {});

// What a shortcut editor shows under a refused or conflicting shortcut.
struct HotkeyValidationFeedback {
    QString message;
    QString guidance;

    bool operator==(const HotkeyValidationFeedback&) const = default;
};

// One global shortcut: a key code and a modifier mask. Both keep the numbering of the
// original system (its virtual key codes and its modifier bits) so stored documents stay
// valid; the desktop layer translates them when it registers the shortcut.
struct Hotkey {
    // Modifier bits.
    static constexpr quint32 command = 0x100;
    static constexpr quint32 shift = 0x200;
    static constexpr quint32 option = 0x800;
    static constexpr quint32 control = 0x1000;

    // Reserved key codes.
    static constexpr quint32 modifierOnlyKeyCode = 0xFFFFFFFF; // fires on exactly `modifiers` pressed together
    static constexpr quint32 offKeyCode = 0xFFFFFFFE; // no shortcut; never registered
    static constexpr quint32 doubleTapControlKeyCode = 0xFFFFFFFD;
    static constexpr quint32 doubleTapCommandKeyCode = 0xFFFFFFFC;

    quint32 keyCode = 0;
    quint32 modifiers = 0;

    static constexpr Hotkey off() { return { offKeyCode, 0 }; }
    static constexpr Hotkey doubleTapCommand() { return { doubleTapCommandKeyCode, command }; }
    static constexpr Hotkey doubleTapControl() { return { doubleTapControlKeyCode, control }; }
    static constexpr Hotkey modifierChord(quint32 mask) { return { modifierOnlyKeyCode, mask }; }

    bool isOff() const { return keyCode == offKeyCode; }
    bool isModifierOnly() const { return keyCode == modifierOnlyKeyCode; }
    bool isDoubleTap() const { return keyCode == doubleTapControlKeyCode || keyCode == doubleTapCommandKeyCode; }

    // "Off"; a double tap as its key twice ("Ctrl Ctrl"); otherwise the modifier names and the
    // key joined by "+" ("Ctrl+Shift+A", "Super+Shift"). The same in every interface language.
    QString displayString() const;
    std::optional<HotkeyValidationIssue> validationIssue() const;
    bool isLikelyReservedBySystem() const;

    static bool isLetterKeyCode(quint32 keyCode);
    // How many of the four modifier bits are set; other bits are not counted.
    static int modifierCount(quint32 mask);
    // The mask's modifier keys by this desktop's names, Super, Ctrl, Alt, Shift in that order,
    // joined by "+" ("Super+Shift"); empty for a mask without modifier bits.
    static QString symbols(quint32 mask);
    static QString keyName(quint32 keyCode);
    // The mask of a key event's modifiers, by the desktop convention: Ctrl stands for
    // Command, Meta (Super) for Control, Alt for Option.
    static quint32 carbonModifiers(Qt::KeyboardModifiers modifiers);

    // Both keys are required and must hold unsigned 32-bit numbers; no other key is read.
    static JsonResult<Hotkey> decode(const QJsonValue& value, const QString& path);
    OrderedJsonObject encode() const;

    bool operator==(const Hotkey&) const = default;
};

size_t qHash(const Hotkey& hotkey, size_t seed = 0);

} // namespace venkal
