#pragma once

#include "app/localization/interface_language.h"
#include "app/shortcuts/hotkey.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace venkal {

// The shortcut recorder's rules, without a window: the owner's inputs, the capture state, the
// texts and the layout measures. A capture reads the application's own key events (the widget
// forwards them as key-down and modifier-change events with stored key codes and the mask of
// the modifiers held) and writes an accepted shortcut through the owner's binding, once per
// capture. It registers nothing with the desktop; while it captures, a global shortcut of the
// program pressed reaches it as a key-down (HotkeyCaptureRoute) instead of starting what the
// shortcut starts. GUI thread.
class HotkeyRecorderViewModel : public QObject {
    Q_OBJECT

public:
    enum class LayoutStyle { inlineRow, stacked, buttonOnly };
    enum class FeedbackTone { neutral, warning };

    struct RecorderFeedback {
        QString message;
        std::optional<QString> guidance;
        FeedbackTone tone = FeedbackTone::neutral;
        bool operator==(const RecorderFeedback&) const = default;
    };

    using FeedbackProvider = std::function<std::optional<HotkeyValidationFeedback>(const Hotkey&)>;

    // What the owner gives, in this order. `hotkey` and `setHotkey` are the two ends of the
    // binding to the owner's shortcut.
    struct Inputs {
        QString title;
        std::function<Hotkey()> hotkey;
        std::function<void(const Hotkey&)> setHotkey;
        bool allowsModifierChord = false;
        InterfaceLanguage language = InterfaceLanguage::english;
        LayoutStyle layoutStyle = LayoutStyle::inlineRow;
        bool prefersActionTitleWhenSet = false;
        FeedbackProvider validationFeedbackProvider;
        FeedbackProvider registrationFeedbackProvider;
        // Stand-in for the shared catalog (tests); empty uses the shared one.
        LocalizedTextLookup catalog;
    };

    // Layout measures.
    static constexpr int inlineSpacing = 4;
    static constexpr int stackedSpacing = 8;
    static constexpr int buttonOnlySpacing = 6;
    static constexpr int messageSpacing = 4;
    static constexpr int messageHorizontalPadding = 12;
    static constexpr int messageVerticalPadding = 10;
    static constexpr qreal messageCornerRadius = 4;
    static constexpr int messagePointSize = 12;
    static constexpr int guidancePointSize = 11;
    static constexpr qreal warningStrokeOpacity = 0.35;
    static constexpr qreal neutralStrokeOpacity = 0.85;

    // Stored key codes.
    static constexpr quint32 escapeKeyCode = 53;
    static bool isModifierKeyCode(quint32 keyCode);
    // The modifier bit a modifier key sets; 0 for any other key.
    static quint32 modifierOfKeyCode(quint32 keyCode);
    // Exactly two of the four modifiers; with Command, only Command+Option.
    static bool isValidModifierChord(quint32 mask);

    explicit HotkeyRecorderViewModel(Inputs inputs, QObject* parent = nullptr);
    ~HotkeyRecorderViewModel() override;

    const Inputs& inputs() const { return m_inputs; }
    void setLanguage(InterfaceLanguage language);
    void setTitle(const QString& title);
    // The refusal sound; the widget's plays the desktop's beep.
    void setBeep(std::function<void()> beep) { m_beep = std::move(beep); }

    bool isCapturing() const { return m_isCapturing; }
    const std::optional<RecorderFeedback>& recorderFeedback() const { return m_recorderFeedback; }
    std::optional<quint32> pendingModifierChord() const { return m_pendingModifierChord; }

    // The record button: restarts a running capture.
    void recordButtonPressed();
    // Ends a capture without writing (Escape, the view going away).
    void stopCapture();

    // Events while capturing; both answer whether the event was taken (every event is, while
    // capturing). `modifiers` is the mask of the modifiers held after the event.
    bool handleKeyDown(quint32 keyCode, quint32 modifiers);
    bool handleModifiersChanged(quint32 keyCode, quint32 modifiers);
    // Another program holds the chord the person pressed (it never reached this window): said,
    // and the capture goes on.
    void heldByAnotherProgram(const Hotkey& hotkey);

    QString buttonTitle() const;
    std::optional<RecorderFeedback> visibleFeedback() const;
    int layoutSpacing() const;

signals:
    void changed();

private:
    QString text(const char* chinese, const char* english) const;
    QString chordTemplate(const char* chinese, const char* english, quint32 mask) const;
    void warn(RecorderFeedback feedback);
    void warnInvalidChord();
    void write(const Hotkey& hotkey);
    void setFeedback(std::optional<RecorderFeedback> feedback);
    std::optional<RecorderFeedback> ownerRefusal(const Hotkey& candidate) const;

    Inputs m_inputs;
    std::function<void()> m_beep;
    bool m_isCapturing = false;
    std::optional<RecorderFeedback> m_recorderFeedback;
    std::optional<quint32> m_pendingModifierChord;
    // The modifiers of the last chord refused while they may still be held.
    std::optional<quint32> m_refusedChordModifiers;
};

} // namespace venkal
