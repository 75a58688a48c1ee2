#pragma once

#include "app/localization/interface_language.h"
#include "app/shortcuts/hotkey.h"

#include <QString>

#include <functional>
#include <optional>

namespace venkal {

// An official agent's shortcut field: the shortcut shown in a box, the recorder that captures
// a new one, and the parent's feedback on the current one. It judges nothing itself: the
// parent's validation refuses a candidate before it reaches the binding. GUI thread.
class OfficialAgentShortcutFieldModel {
public:
    using FeedbackProvider = std::function<std::optional<HotkeyValidationFeedback>(const Hotkey&)>;
    struct Inputs {
        std::function<Hotkey()> shortcut;
        std::function<void(const Hotkey&)> setShortcut;
        InterfaceLanguage language = InterfaceLanguage::english;
        std::function<std::optional<HotkeyValidationFeedback>()> feedback;
        FeedbackProvider validate;
        FeedbackProvider registrationFeedback;
    };

    static constexpr int spacing = 8;
    static constexpr int rowSpacing = 10;
    static constexpr int valueHeight = 36;
    static constexpr int valuePadding = 12;
    static constexpr qreal valueCornerRadius = 4;
    static constexpr int feedbackSpacing = 2;

    explicit OfficialAgentShortcutFieldModel(Inputs inputs) : m_inputs(std::move(inputs)) { }
    const Inputs& inputs() const { return m_inputs; }

    QString caption() const;
    QString recorderTitle() const;
    // "Not set" for the switched-off shortcut (never "Off"), else this desktop's key names.
    QString valueText() const;
    std::optional<HotkeyValidationFeedback> feedback() const;
    // The box turns to the warning colour while there is feedback.
    bool isWarning() const { return feedback().has_value(); }

    // The inputs bound to a sheet's model: its shortcut, its feedback and its validation.
    template <typename Sheet> static Inputs boundTo(Sheet& sheet)
    {
        Inputs inputs;
        inputs.shortcut = [&sheet] { return sheet.shortcut(); };
        inputs.setShortcut = [&sheet](const Hotkey& shortcut) { sheet.setShortcut(shortcut); };
        inputs.language = sheet.language();
        inputs.feedback = [&sheet] { return sheet.shortcutFeedback(); };
        inputs.validate = [&sheet](const Hotkey& candidate) { return sheet.validate(candidate); };
        return inputs;
    }

private:
    Inputs m_inputs;
};

} // namespace venkal
