#include "app/settings/app_settings.h"
#include "app/shortcuts/hotkey.h"
#include "tests/app/hotkey_modifier_shorthands.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

namespace venkal {
namespace {

// The stored masks keep the original bits: Command is this desktop's Ctrl, Control its Super,
// Option its Alt. No glyph of another system may show.
TEST(HotkeyTest, DisplayStringUsesTheDesktopsKeyNames)
{
    struct Case {
        Hotkey hotkey;
        const char16_t* expected;
    };
    const Case cases[] = {
        { Hotkey::off(), u"Off" },
        { Hotkey { Hotkey::offKeyCode, cmd | shift }, u"Off" },
        { Hotkey::doubleTapCommand(), u"Ctrl Ctrl" },
        { Hotkey { Hotkey::doubleTapControlKeyCode, 0 }, u"Super Super" },
        { Hotkey::modifierChord(shift | ctrl), u"Super+Shift" },
        { Hotkey::modifierChord(cmd | opt), u"Ctrl+Alt" },
        { Hotkey::modifierChord(cmd | shift | opt | ctrl), u"Super+Ctrl+Alt+Shift" },
        { Hotkey::modifierChord(0x400), u"" },
        { Hotkey { 19, ctrl }, u"Super+2" },
        { Hotkey { 8, opt }, u"Alt+C" },
        { Hotkey { 0, cmd | shift }, u"Ctrl+Shift+A" },
        { Hotkey { 49, ctrl }, u"Super+Space" },
        { Hotkey { 51, opt }, u"Alt+Backspace" },
        { Hotkey { 30, cmd }, u"Ctrl+Key(30)" },
        { Hotkey { 10, cmd }, u"Ctrl+Key(10)" },
        { Hotkey { 122, opt }, u"Alt+F1" },
        { Hotkey { 111, opt }, u"Alt+F12" },
        { Hotkey { 126, ctrl }, u"Super+↑" },
        { Hotkey { 42, ctrl }, u"Super+\\" },
        { Hotkey { 53, 0 }, u"Esc" },
        { Hotkey { 0, 0x400 }, u"A" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.hotkey.displayString(), QString::fromUtf16(c.expected)) << c.hotkey.keyCode;
}

TEST(HotkeyTest, ValidationFollowsTheRulesInOrder)
{
    using Issue = HotkeyValidationIssue;
    struct Case {
        Hotkey hotkey;
        std::optional<Issue> expected;
    };
    const Case cases[] = {
        { Hotkey { 8, cmd }, Issue::conflictsWithCommonShortcut }, // Copy
        { Hotkey { 9, cmd | shift }, Issue::conflictsWithCommonShortcut },
        { Hotkey { 0, ctrl }, Issue::conflictsWithCommonShortcut },
        { Hotkey { 8, cmd | 0x400 }, Issue::conflictsWithCommonShortcut }, // extra bit does not hide Command
        { Hotkey { 49, cmd }, Issue::reservedBySystem },
        { Hotkey { 49, shift }, Issue::reservedBySystem },
        { Hotkey { 49, ctrl }, Issue::reservedBySystem },
        { Hotkey { 49, opt | cmd }, Issue::reservedBySystem },
        { Hotkey { 49, ctrl | cmd }, Issue::reservedBySystem },
        { Hotkey { 21, shift | cmd }, Issue::reservedBySystem },
        { Hotkey { 48, cmd }, Issue::reservedBySystem },
        { Hotkey { 50, cmd }, Issue::reservedBySystem },
        { Hotkey { 49, cmd | 0x400 }, std::nullopt }, // the mask is compared whole
        { Hotkey { 49, opt }, std::nullopt },
        { Hotkey { 0, 0 }, Issue::missingModifier },
        { Hotkey { 0, shift }, std::nullopt },
        { Hotkey { 8, opt }, std::nullopt },
        { Hotkey { 0, ctrl | shift }, std::nullopt },
        { Hotkey { 0, cmd | opt }, std::nullopt },
        { Hotkey { 22, shift | cmd }, std::nullopt }, // 6 is no screenshot key
        { Hotkey { 36, cmd }, std::nullopt },
        { Hotkey { 19, ctrl }, std::nullopt }, // digits never conflict
        { Hotkey::modifierChord(cmd | opt), std::nullopt },
        { Hotkey::modifierChord(ctrl | opt), std::nullopt },
        { Hotkey::modifierChord(shift | ctrl), std::nullopt },
        { Hotkey::modifierChord(cmd | shift), Issue::invalidModifierChord },
        { Hotkey::modifierChord(cmd), Issue::invalidModifierChord },
        { Hotkey::modifierChord(ctrl | opt | shift), Issue::invalidModifierChord },
        { Hotkey::modifierChord(0), Issue::invalidModifierChord },
        { Hotkey::off(), std::nullopt },
        { Hotkey { Hotkey::doubleTapControlKeyCode, cmd | shift }, std::nullopt },
        { Hotkey::doubleTapCommand(), std::nullopt },
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.hotkey.validationIssue(), c.expected) << c.hotkey.keyCode << " / " << c.hotkey.modifiers;
}

TEST(HotkeyTest, IssueTextsComeFromTheCatalogOutsideEnglishAndChinese)
{
    EXPECT_EQ(message(HotkeyValidationIssue::reservedBySystem, InterfaceLanguage::english), "Used by the desktop");
    EXPECT_EQ(message(HotkeyValidationIssue::reservedBySystem, InterfaceLanguage::chinese),
        QString::fromUtf8("已被系统占用"));
    EXPECT_EQ(guidance(HotkeyValidationIssue::missingModifier, InterfaceLanguage::korean),
        QString::fromUtf8("Ctrl, Super, Alt 또는 Shift를 문자나 숫자와 함께 사용하세요."));
    const LocalizedTextLookup noEntries
        = [](const QString&, InterfaceLanguage) -> std::optional<QString> { return std::nullopt; };
    EXPECT_EQ(guidance(HotkeyValidationIssue::missingModifier, InterfaceLanguage::korean, noEntries),
        "Use Ctrl, Super, Alt, or Shift with a letter or number.");
    const LocalizedTextLookup catalog
        = [](const QString& english, InterfaceLanguage language) -> std::optional<QString> {
        if (language == InterfaceLanguage::german && english == QLatin1String("Use exactly two modifiers"))
            return QStringLiteral("Genau zwei Sondertasten");
        return std::nullopt;
    };
    EXPECT_EQ(message(HotkeyValidationIssue::invalidModifierChord, InterfaceLanguage::german, catalog),
        "Genau zwei Sondertasten");
    EXPECT_EQ(message(HotkeyValidationIssue::invalidModifierChord, InterfaceLanguage::french, catalog),
        "Use exactly two modifiers");
}

TEST(HotkeyTest, DesktopModifiersMapToStoredMask)
{
    EXPECT_EQ(Hotkey::carbonModifiers(Qt::ControlModifier | Qt::AltModifier), cmd | opt);
    EXPECT_EQ(Hotkey::carbonModifiers(Qt::MetaModifier | Qt::ShiftModifier | Qt::KeypadModifier), ctrl | shift);
    EXPECT_EQ(Hotkey::modifierCount(cmd | 0x400 | 0x10000), 1);
}

TEST(HotkeyTest, JsonNeedsBothUnsignedKeys)
{
    const auto decoded = Hotkey::decode(QJsonObject { { "keyCode", 4294967295.0 }, { "modifiers", 2304 } }, "k");
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded.value(), Hotkey::modifierChord(cmd | opt));
    EXPECT_EQ(decoded->encode().toJson(), R"({"keyCode":4294967295,"modifiers":2304})");

    const QJsonObject bad[] = {
        { { "keyCode", 1 } },
        { { "keyCode", 4294967296.0 }, { "modifiers", 0 } },
        { { "keyCode", -1 }, { "modifiers", 0 } },
        { { "keyCode", 1.5 }, { "modifiers", 0 } },
        { { "keyCode", "1" }, { "modifiers", 0 } },
        { { "keyCode", 1 }, { "modifiers", QJsonValue::Null } },
    };
    for (const QJsonObject& object : bad)
        EXPECT_FALSE(Hotkey::decode(object, "k")) << QJsonDocument(object).toJson().constData();
}

AppSettings withShortcuts(Hotkey base, Hotkey voice, Hotkey reply, Hotkey translation)
{
    AppSettings settings;
    settings.baseHotkey = base;
    settings.voiceInputModule.shortcut = voice;
    settings.smartReplyModule.shortcut = reply;
    settings.translationModule.shortcut = translation;
    return settings;
}

TEST(HotkeyTest, SanitizingRepairsTheFourSettingsShortcuts)
{
    const Hotkey voiceDefault = Hotkey::modifierChord(cmd | opt);
    const Hotkey replyDefault { 19, ctrl };
    const Hotkey translationDefault = Hotkey::modifierChord(shift | ctrl);
    struct Case {
        const char* name;
        AppSettings input;
        AppSettings expected;
    };
    const Case cases[] = {
        { "launch defaults pass", AppSettings::launchDefaults({ "de-AT" }), AppSettings::launchDefaults({ "de-AT" }) },
        { "base is always double-tap Command",
            withShortcuts({ 18, ctrl }, voiceDefault, replyDefault, translationDefault),
            withShortcuts(Hotkey::doubleTapCommand(), voiceDefault, replyDefault, translationDefault) },
        { "old voice default: Control-1",
            withShortcuts(Hotkey::doubleTapCommand(), { 18, ctrl }, replyDefault, translationDefault),
            withShortcuts(Hotkey::doubleTapCommand(), voiceDefault, replyDefault, translationDefault) },
        { "old voice default: Control-Option chord",
            withShortcuts(
                Hotkey::doubleTapCommand(), Hotkey::modifierChord(ctrl | opt), replyDefault, translationDefault),
            withShortcuts(Hotkey::doubleTapCommand(), voiceDefault, replyDefault, translationDefault) },
        { "old translation default: Option-Space",
            withShortcuts(Hotkey::doubleTapCommand(), voiceDefault, replyDefault, { 49, opt }),
            withShortcuts(Hotkey::doubleTapCommand(), voiceDefault, replyDefault, translationDefault) },
        { "old translation default: Control-3",
            withShortcuts(Hotkey::doubleTapCommand(), voiceDefault, replyDefault, { 20, ctrl }),
            withShortcuts(Hotkey::doubleTapCommand(), voiceDefault, replyDefault, translationDefault) },
        { "refused smart reply takes its fallback",
            withShortcuts(Hotkey::doubleTapCommand(), voiceDefault, { 9, cmd }, translationDefault),
            withShortcuts(Hotkey::doubleTapCommand(), voiceDefault, replyDefault, translationDefault) },
        { "later duplicate takes its fallback",
            withShortcuts(Hotkey::doubleTapCommand(), { 2, opt }, { 2, opt }, translationDefault),
            withShortcuts(Hotkey::doubleTapCommand(), { 2, opt }, replyDefault, translationDefault) },
        // The duplicate check sees the repaired value: smart reply's fallback Control-2 is what
        // translation collides with, not the Option-A it replaced.
        { "a repaired shortcut takes part in the later duplicate checks",
            withShortcuts(Hotkey::doubleTapCommand(), { 0, opt }, { 0, opt }, { 19, ctrl }),
            withShortcuts(Hotkey::doubleTapCommand(), { 0, opt }, replyDefault, translationDefault) },
        { "fallback is not checked again",
            withShortcuts(Hotkey::doubleTapCommand(), translationDefault, { 19, opt }, translationDefault),
            withShortcuts(Hotkey::doubleTapCommand(), translationDefault, { 19, opt }, translationDefault) },
        { "a voice shortcut equal to the base double tap takes its fallback",
            withShortcuts(Hotkey::doubleTapCommand(), Hotkey::doubleTapCommand(), replyDefault, translationDefault),
            withShortcuts(Hotkey::doubleTapCommand(), voiceDefault, replyDefault, translationDefault) },
        { "of two Off values the later takes its fallback",
            withShortcuts(Hotkey::doubleTapCommand(), Hotkey::off(), Hotkey::off(), translationDefault),
            withShortcuts(Hotkey::doubleTapCommand(), Hotkey::off(), replyDefault, translationDefault) },
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.input.sanitizedHotkeys(), c.expected) << c.name;
}

TEST(HotkeyTest, LocalInputShortcutIsNeitherSanitizedNorCompared)
{
    AppSettings settings;
    settings.localInputModule.shortcut = settings.smartReplyModule.shortcut; // duplicate
    EXPECT_EQ(settings.sanitizedHotkeys().localInputModule.shortcut, settings.smartReplyModule.shortcut);
    settings.localInputModule.shortcut = Hotkey { 8, cmd }; // refused
    EXPECT_EQ(settings.sanitizedHotkeys().localInputModule.shortcut, (Hotkey { 8, cmd }));

    AppSettings other = settings;
    other.localInputModule.shortcut = Hotkey { 23, ctrl };
    EXPECT_FALSE(settings.hotkeysChanged(other));
    EXPECT_NE(settings, other);
    other.translationModule.shortcut.modifiers = ctrl | opt;
    EXPECT_TRUE(settings.hotkeysChanged(other));
}

} // namespace
} // namespace venkal
