#include "app/shortcuts/hotkey.h"

#include "app/localization/venkal_copy.h"

#include <QHashFunctions>
#include <QStringList>

namespace venkal {

namespace {

struct IssueTexts {
    const char16_t* messageEnglish;
    const char16_t* messageChinese;
    const char16_t* guidanceEnglish;
    const char16_t* guidanceChinese;
};

IssueTexts textsOf(HotkeyValidationIssue issue)
{
    switch (issue) {
    case HotkeyValidationIssue::missingModifier:
        return { u"Add a modifier key", u"至少加一个修饰键", u"Use Ctrl, Super, Alt, or Shift with a letter or number.",
            u"请用 Ctrl、Super、Alt 或 Shift 配合字母或数字。" };
    case HotkeyValidationIssue::invalidModifierChord:
        return { u"Use exactly two modifiers", u"只支持两个修饰键",
            u"Use exactly two non-Ctrl modifiers, then release to save.", u"请只用两个非 Ctrl 修饰键，松开后保存。" };
    case HotkeyValidationIssue::reservedBySystem:
        return { u"Used by the desktop", u"已被系统占用",
            u"Pick another shortcut and avoid the desktop's own shortcuts, such as switching input sources.",
            u"请换一个组合，避开切换输入法等桌面自带的快捷键。" };
    case HotkeyValidationIssue::conflictsWithCommonShortcut:
        return { u"Conflicts with common shortcuts", u"会和常用快捷键冲突",
            u"Avoid Copy, Paste, Undo, and similar editing shortcuts.", u"请避开复制、粘贴、撤销等常用编辑快捷键。" };
    }
    return {};
}

} // namespace

QString message(HotkeyValidationIssue issue, InterfaceLanguage language, const LocalizedTextLookup& catalog)
{
    const IssueTexts texts = textsOf(issue);
    return VenkalCopy(language, catalog)
        .text(QString::fromUtf16(texts.messageChinese), QString::fromUtf16(texts.messageEnglish));
}

QString guidance(HotkeyValidationIssue issue, InterfaceLanguage language, const LocalizedTextLookup& catalog)
{
    const IssueTexts texts = textsOf(issue);
    return VenkalCopy(language, catalog)
        .text(QString::fromUtf16(texts.guidanceChinese), QString::fromUtf16(texts.guidanceEnglish));
}

bool Hotkey::isLetterKeyCode(quint32 code)
{
    return code <= 9 || (code >= 11 && code <= 17) || code == 31 || code == 32 || code == 34 || code == 35 || code == 37
        || code == 38 || code == 40 || code == 45 || code == 46;
}

int Hotkey::modifierCount(quint32 mask)
{
    return static_cast<int>((mask & command) != 0) + static_cast<int>((mask & shift) != 0)
        + static_cast<int>((mask & option) != 0) + static_cast<int>((mask & control) != 0);
}

QString Hotkey::symbols(quint32 mask)
{
    // The desktop's order (Super, Ctrl, Alt, Shift), as its own shortcut settings write it.
    QStringList names;
    if (mask & control)
        names << QStringLiteral("Super");
    if (mask & command)
        names << QStringLiteral("Ctrl");
    if (mask & option)
        names << QStringLiteral("Alt");
    if (mask & shift)
        names << QStringLiteral("Shift");
    return names.join(QLatin1Char('+'));
}

QString Hotkey::keyName(quint32 code)
{
    // The original system's virtual key codes, US ANSI positions.
    static const char* const printable[] = {
        "A",
        "S",
        "D",
        "F",
        "H",
        "G",
        "Z",
        "X",
        "C",
        "V",
        nullptr,
        "B",
        "Q",
        "W",
        "E",
        "R",
        "Y",
        "T",
        "1",
        "2",
        "3",
        "4",
        "6",
        "5",
        "=",
        "9",
        "7",
        "-",
        "8",
        "0",
        nullptr,
        "O",
        "U",
        nullptr,
        "I",
        "P",
        nullptr,
        "L",
        "J",
        "'",
        "K",
        ";",
        "\\",
        ",",
        "/",
        "N",
        "M",
        ".",
    };
    if (code < std::size(printable) && printable[code])
        return QLatin1String(printable[code]);
    switch (code) {
    case 36:
        return QStringLiteral("Return");
    case 48:
        return QStringLiteral("Tab");
    case 49:
        return QStringLiteral("Space");
    case 51: // the key above Return, which this desktop calls Backspace
        return QStringLiteral("Backspace");
    case 53:
        return QStringLiteral("Esc");
    case 122:
        return QStringLiteral("F1");
    case 120:
        return QStringLiteral("F2");
    case 99:
        return QStringLiteral("F3");
    case 118:
        return QStringLiteral("F4");
    case 96:
        return QStringLiteral("F5");
    case 97:
        return QStringLiteral("F6");
    case 98:
        return QStringLiteral("F7");
    case 100:
        return QStringLiteral("F8");
    case 101:
        return QStringLiteral("F9");
    case 109:
        return QStringLiteral("F10");
    case 103:
        return QStringLiteral("F11");
    case 111:
        return QStringLiteral("F12");
    case 123:
        return QString(QChar(0x2190));
    case 124:
        return QString(QChar(0x2192));
    case 125:
        return QString(QChar(0x2193));
    case 126:
        return QString(QChar(0x2191));
    default:
        return QStringLiteral("Key(%1)").arg(code);
    }
}

quint32 Hotkey::carbonModifiers(Qt::KeyboardModifiers flags)
{
    quint32 mask = 0;
    if (flags & Qt::ControlModifier)
        mask |= command;
    if (flags & Qt::ShiftModifier)
        mask |= shift;
    if (flags & Qt::AltModifier)
        mask |= option;
    if (flags & Qt::MetaModifier)
        mask |= control;
    return mask;
}

QString Hotkey::displayString() const
{
    switch (keyCode) {
    case offKeyCode:
        return QStringLiteral("Off");
    case doubleTapControlKeyCode:
        return QStringLiteral("Super Super");
    case doubleTapCommandKeyCode:
        return QStringLiteral("Ctrl Ctrl");
    case modifierOnlyKeyCode:
        return symbols(modifiers);
    default: {
        const QString names = symbols(modifiers);
        return names.isEmpty() ? keyName(keyCode) : names + QLatin1Char('+') + keyName(keyCode);
    }
    }
}

bool Hotkey::isLikelyReservedBySystem() const
{
    if (isOff() || isModifierOnly())
        return false;
    switch (keyCode) {
    case 49: // Space: input-source switching and search
        return modifiers == command || modifiers == shift || modifiers == control || modifiers == (option | command)
            || modifiers == (control | command);
    case 20:
    case 21:
    case 23: // 3, 4, 5: screenshots
        return modifiers == (shift | command);
    case 48:
    case 50: // Tab, `: application and window switching
        return modifiers == command;
    default:
        return false;
    }
}

std::optional<HotkeyValidationIssue> Hotkey::validationIssue() const
{
    if (isOff() || isDoubleTap())
        return std::nullopt;
    if (isModifierOnly()) {
        if (modifierCount(modifiers) != 2 || ((modifiers & command) && modifiers != (command | option)))
            return HotkeyValidationIssue::invalidModifierChord;
        return std::nullopt;
    }
    if (modifiers == 0)
        return HotkeyValidationIssue::missingModifier;
    if (isLikelyReservedBySystem())
        return HotkeyValidationIssue::reservedBySystem;
    if (isLetterKeyCode(keyCode)) {
        const bool controlOnly = modifiers == control;
        const bool editingChord = (modifiers & command) && !(modifiers & option) && !(modifiers & control);
        if (controlOnly || editingChord)
            return HotkeyValidationIssue::conflictsWithCommonShortcut;
    }
    return std::nullopt;
}

JsonResult<Hotkey> Hotkey::decode(const QJsonValue& value, const QString& path)
{
    VENKAL_JSON_TRY(object, json::readObject(value, path));
    VENKAL_JSON_TRY(keyCodeValue, json::requiredValue(object, QStringLiteral("keyCode"), path));
    VENKAL_JSON_TRY(code, json::readUInt32(keyCodeValue, json::joinPath(path, QStringLiteral("keyCode"))));
    VENKAL_JSON_TRY(modifiersValue, json::requiredValue(object, QStringLiteral("modifiers"), path));
    VENKAL_JSON_TRY(mask, json::readUInt32(modifiersValue, json::joinPath(path, QStringLiteral("modifiers"))));
    return Hotkey { code, mask };
}

OrderedJsonObject Hotkey::encode() const
{
    OrderedJsonObject object;
    object.insert(QStringLiteral("keyCode"), static_cast<qint64>(keyCode))
        .insert(QStringLiteral("modifiers"), static_cast<qint64>(modifiers));
    return object;
}

size_t qHash(const Hotkey& hotkey, size_t seed)
{
    return qHashMulti(seed, hotkey.keyCode, hotkey.modifiers);
}

} // namespace venkal
