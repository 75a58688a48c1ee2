#include "dictation/hotkeys/hotkey_recorder_view_model.h"

#include "app/localization/venkal_copy.h"
#include "dictation/hotkeys/hotkey_capture_route.h"

namespace venkal {

bool HotkeyRecorderViewModel::isModifierKeyCode(quint32 keyCode)
{
    return modifierOfKeyCode(keyCode) != 0;
}

quint32 HotkeyRecorderViewModel::modifierOfKeyCode(quint32 keyCode)
{
    switch (keyCode) {
    case 55:
    case 54:
        return Hotkey::command;
    case 56:
    case 60:
        return Hotkey::shift;
    case 58:
    case 61:
        return Hotkey::option;
    case 59:
    case 62:
        return Hotkey::control;
    default:
        return 0;
    }
}

bool HotkeyRecorderViewModel::isValidModifierChord(quint32 mask)
{
    if (Hotkey::modifierCount(mask) != 2)
        return false;
    if (mask & Hotkey::command)
        return (mask & (Hotkey::command | Hotkey::shift | Hotkey::option | Hotkey::control))
            == (Hotkey::command | Hotkey::option);
    return true;
}

HotkeyRecorderViewModel::HotkeyRecorderViewModel(Inputs inputs, QObject* parent)
    : QObject(parent), m_inputs(std::move(inputs))
{ }

HotkeyRecorderViewModel::~HotkeyRecorderViewModel()
{
    HotkeyCaptureRoute::close(this);
}

void HotkeyRecorderViewModel::setLanguage(InterfaceLanguage language)
{
    m_inputs.language = language;
    emit changed();
}

void HotkeyRecorderViewModel::setTitle(const QString& title)
{
    m_inputs.title = title;
    emit changed();
}

QString HotkeyRecorderViewModel::text(const char* chinese, const char* english) const
{
    return VenkalCopy(m_inputs.language, m_inputs.catalog).text(QString::fromUtf8(chinese), QString::fromUtf8(english));
}

QString HotkeyRecorderViewModel::chordTemplate(const char* chinese, const char* english, quint32 mask) const
{
    // The key names are a value of the template, so a catalog language keeps them.
    return VenkalCopy(m_inputs.language, m_inputs.catalog)
        .templateText(QString::fromUtf8(chinese), QString::fromUtf8(english), { Hotkey::symbols(mask) });
}

void HotkeyRecorderViewModel::setFeedback(std::optional<RecorderFeedback> feedback)
{
    m_recorderFeedback = std::move(feedback);
}

void HotkeyRecorderViewModel::recordButtonPressed()
{
    stopCapture();
    m_isCapturing = true;
    m_recorderFeedback.reset();
    m_pendingModifierChord.reset();
    // A chord the program holds as a global shortcut (another assistant's) reaches the
    // recording through the hotkey center, never as a dictation.
    HotkeyCaptureRoute::open(
        this, [this](const Hotkey& pressed) { handleKeyDown(pressed.keyCode, pressed.modifiers); },
        [this](const Hotkey& held) { heldByAnotherProgram(held); });
    emit changed();
}

void HotkeyRecorderViewModel::stopCapture()
{
    const bool wasCapturing = m_isCapturing || m_recorderFeedback || m_pendingModifierChord;
    HotkeyCaptureRoute::close(this);
    m_refusedChordModifiers.reset();
    m_isCapturing = false;
    m_pendingModifierChord.reset();
    m_recorderFeedback.reset();
    if (wasCapturing)
        emit changed();
}

void HotkeyRecorderViewModel::warn(RecorderFeedback feedback)
{
    feedback.tone = FeedbackTone::warning;
    setFeedback(std::move(feedback));
    if (m_beep)
        m_beep();
}

void HotkeyRecorderViewModel::warnInvalidChord()
{
    const HotkeyValidationIssue issue = HotkeyValidationIssue::invalidModifierChord;
    warn({ message(issue, m_inputs.language, m_inputs.catalog), guidance(issue, m_inputs.language, m_inputs.catalog),
        FeedbackTone::warning });
}

std::optional<HotkeyRecorderViewModel::RecorderFeedback> HotkeyRecorderViewModel::ownerRefusal(
    const Hotkey& candidate) const
{
    if (!m_inputs.validationFeedbackProvider)
        return std::nullopt;
    const std::optional<HotkeyValidationFeedback> feedback = m_inputs.validationFeedbackProvider(candidate);
    if (!feedback)
        return std::nullopt;
    return RecorderFeedback { feedback->message, feedback->guidance, FeedbackTone::warning };
}

void HotkeyRecorderViewModel::write(const Hotkey& hotkey)
{
    if (m_inputs.setHotkey)
        m_inputs.setHotkey(hotkey);
    stopCapture();
    emit changed();
}

bool HotkeyRecorderViewModel::handleKeyDown(quint32 keyCode, quint32 modifiers)
{
    if (!m_isCapturing)
        return false;
    if (keyCode == escapeKeyCode) {
        stopCapture();
        return true;
    }
    m_pendingModifierChord.reset();
    const Hotkey candidate { keyCode, modifiers };
    if (const std::optional<HotkeyValidationIssue> issue = candidate.validationIssue()) {
        warn({ message(*issue, m_inputs.language, m_inputs.catalog), guidance(*issue, m_inputs.language, m_inputs.catalog),
            FeedbackTone::warning });
    } else if (std::optional<RecorderFeedback> refusal = ownerRefusal(candidate)) {
        warn(std::move(*refusal));
        m_refusedChordModifiers = modifiers;
    } else {
        write(candidate);
        return true;
    }
    emit changed();
    return true;
}

void HotkeyRecorderViewModel::heldByAnotherProgram(const Hotkey& hotkey)
{
    if (!m_isCapturing)
        return;
    m_pendingModifierChord.reset();
    m_refusedChordModifiers = hotkey.modifiers;
    warn({ VenkalCopy(m_inputs.language, m_inputs.catalog)
               .templateText(QStringLiteral("另一个程序已在使用 {0}，请换一个快捷键。"),
                   QStringLiteral("Another program already uses {0}. Choose another shortcut."), { hotkey.displayString() }),
        std::nullopt, FeedbackTone::warning });
    emit changed();
}

bool HotkeyRecorderViewModel::handleModifiersChanged(quint32 keyCode, quint32 modifiers)
{
    if (!m_isCapturing)
        return false;
    const quint32 held = modifiers & (Hotkey::command | Hotkey::shift | Hotkey::option | Hotkey::control);
    // A chord refused from the desktop's side (a global shortcut's grab, another program's) comes
    // on another connection than this window's own key events, and may overtake them: a modifier
    // press of that chord read after it says nothing new, and the refusal stays until the
    // modifiers are let go or another one joins them.
    if (m_refusedChordModifiers) {
        if (held != 0 && (held & ~*m_refusedChordModifiers) == 0 && !m_pendingModifierChord)
            return true;
        m_refusedChordModifiers.reset();
    }

    if (held == 0 && m_pendingModifierChord) {
        const quint32 chord = *m_pendingModifierChord;
        m_pendingModifierChord.reset();
        if (!isValidModifierChord(chord)) {
            warnInvalidChord();
        } else if (std::optional<RecorderFeedback> refusal = ownerRefusal(Hotkey::modifierChord(chord))) {
            warn(std::move(*refusal));
        } else {
            write(Hotkey::modifierChord(chord));
            return true;
        }
    } else if (m_pendingModifierChord && held != 0 && held != *m_pendingModifierChord
        && (held & *m_pendingModifierChord) == held) {
        setFeedback(RecorderFeedback { chordTemplate("松开剩余修饰键以保存 {0}。", "Release the remaining modifier to save {0}.",
                                           *m_pendingModifierChord),
            std::nullopt, FeedbackTone::neutral });
    } else if (m_inputs.allowsModifierChord && isModifierKeyCode(keyCode) && Hotkey::modifierCount(held) >= 2) {
        if (!isValidModifierChord(held)) {
            m_pendingModifierChord.reset();
            warnInvalidChord();
        } else if (std::optional<RecorderFeedback> refusal = ownerRefusal(Hotkey::modifierChord(held))) {
            m_pendingModifierChord.reset();
            warn(std::move(*refusal));
        } else {
            m_pendingModifierChord = held;
            setFeedback(RecorderFeedback {
                chordTemplate("现在松开即可保存 {0}。", "Release now to save {0}.", held), std::nullopt, FeedbackTone::neutral });
        }
    } else if (isModifierKeyCode(keyCode)) {
        m_pendingModifierChord.reset();
        if (held != 0) {
            setFeedback(RecorderFeedback { text("请继续按一个实际按键。", "Now press a real key."),
                m_inputs.allowsModifierChord
                    ? text("请再按一个修饰键，或按一个字母/数字完成设置。",
                          "Add another modifier, or press a letter/number to complete the shortcut.")
                    : text("请再按一个字母或数字完成设置。", "Add a letter or number to complete the shortcut."),
                FeedbackTone::neutral });
        }
    } else if (held == 0) {
        m_pendingModifierChord.reset();
    }
    emit changed();
    return true;
}

QString HotkeyRecorderViewModel::buttonTitle() const
{
    if (m_isCapturing)
        return text("按下快捷键...", "Press shortcut...");
    const QString title = m_inputs.title.trimmed();
    const Hotkey current = m_inputs.hotkey ? m_inputs.hotkey() : Hotkey::off();
    if (current.isOff()) {
        if (m_inputs.layoutStyle == LayoutStyle::inlineRow || title.isEmpty())
            return text("未设置", "Off");
        return title;
    }
    if (!m_inputs.prefersActionTitleWhenSet || title.isEmpty())
        return current.displayString();
    return title;
}

std::optional<HotkeyRecorderViewModel::RecorderFeedback> HotkeyRecorderViewModel::visibleFeedback() const
{
    if (m_recorderFeedback)
        return m_recorderFeedback;
    if (!m_isCapturing && m_inputs.registrationFeedbackProvider) {
        const Hotkey current = m_inputs.hotkey ? m_inputs.hotkey() : Hotkey::off();
        if (const std::optional<HotkeyValidationFeedback> report = m_inputs.registrationFeedbackProvider(current))
            return RecorderFeedback { report->message, report->guidance, FeedbackTone::warning };
    }
    if (m_inputs.layoutStyle != LayoutStyle::inlineRow)
        return std::nullopt;
    if (m_isCapturing)
        return RecorderFeedback { text("请按下你想设置的快捷键。", "Press the shortcut you want to use."),
            text("需要带修饰键，并避开系统和常用快捷键。", "Use a modifier key and avoid system or common shortcuts."),
            FeedbackTone::neutral };
    return RecorderFeedback { text("录制一个专属快捷键。", "Record a dedicated shortcut."),
        m_inputs.allowsModifierChord ? text("可以使用两个修饰键，或带修饰键的字母/数字组合。",
                                           "Use two modifiers, or a letter/number with modifier keys.")
                                     : text("建议使用带修饰键的字母或数字组合。", "Try a letter or number with modifier keys."),
        FeedbackTone::neutral };
}

int HotkeyRecorderViewModel::layoutSpacing() const
{
    switch (m_inputs.layoutStyle) {
    case LayoutStyle::inlineRow:
        return inlineSpacing;
    case LayoutStyle::stacked:
        return stackedSpacing;
    case LayoutStyle::buttonOnly:
        return buttonOnlySpacing;
    }
    return inlineSpacing;
}

} // namespace venkal

#include "moc_hotkey_recorder_view_model.cpp"
