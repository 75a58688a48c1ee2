#pragma once

#include "voice-workflows/clarification/panel/voice_workflow_clarification_hud_presentation.h"

#include <QObject>
#include <QPointer>

#include <optional>

namespace venkal {

class VoiceWorkflowClarificationFormModel;

// The clarification panel's view without a window: one presentation over the kept form model,
// the row under the pointer and whether the card holds the keyboard; what the card shows, and
// what every click, key and edit does to the form and which of the presentation's callbacks it
// calls, in order. Every answer passes the form's submit-once gate; Cancel never does.
// GUI thread.
class VoiceWorkflowClarificationHUDViewModel final : public QObject {
    Q_OBJECT
public:
    using Presentation = VoiceWorkflowClarificationHUDPresentation;

    // A key press that reached the card.
    enum class Key { up, down, returnKey, other };
    // What the answer area holds.
    enum class AnswerArea { bundleForm, standaloneField, optionList };
    // The free-text field's outline, first match: refused with text, refused and blank, blank,
    // typed.
    enum class FieldOutline { dangerStrong, danger, quiet, brand };

    // The form is the controller's and must outlive the model.
    VoiceWorkflowClarificationHUDViewModel(
        Presentation presentation, VoiceWorkflowClarificationFormModel& form, QObject* parent = nullptr);
    ~VoiceWorkflowClarificationHUDViewModel() override;

    const Presentation& presentation() const { return m_presentation; }
    VoiceWorkflowClarificationFormModel& form() const;

    // Layout of the card inside the panel.
    static constexpr int cardWidth = 520;
    static constexpr int cardSpacing = 14;
    static constexpr int cardPaddingX = 20;
    static constexpr int cardPaddingY = 18;
    static constexpr int optionRowMinimumHeight = 52;
    static constexpr int freeTextMinimumHeight = 50;
    static constexpr int bundleScrollMaximumHeight = 390;

    // The count of offered options: 0, or 2 to 5.
    int optionCount() const { return m_optionCount; }
    AnswerArea answerArea() const;
    bool showsFreeTextField() const;
    // The bundle's refusal, else the presentation's message, trimmed; empty shows no line.
    QString validationLineText() const;
    // The field's warning state: a message that is present and not empty, untrimmed.
    bool fieldIsWarning() const;
    FieldOutline fieldOutline() const;
    // The field takes the keyboard by itself only when there is no list to take it.
    bool fieldAutoFocus() const { return m_optionCount == 0; }
    bool showsSkip() const;
    bool showsRemove() const;
    // "Selected" in the interface language for the highlighted row, empty for the others.
    QString rowAccessibilityValue(int index) const;
    bool isRowSelected(int index) const;
    // Hovered and not selected: the selected look wins.
    bool isRowHovered(int index) const;
    // The card can take the keyboard only with options to move through.
    bool cardAcceptsFocus() const { return m_optionCount > 0; }

    std::optional<int> hoveredIndex() const { return m_hoveredIndex; }
    bool choiceListHasFocus() const { return m_choiceListHasFocus; }
    // The card took or lost the keyboard (the widget reports focus changes).
    void setChoiceListHasFocus(bool focused);
    // The card came on screen: it takes the keyboard in keyboard mode.
    void appeared();

    // Actions.
    // Answers whether the card handled the key; an unhandled one goes on to the panel.
    bool handleChoiceKeyPress(Key key, const QString& characters, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    void moveSelection(int step);
    void submit();
    void submitOptionOnce(int index);
    void selectAndSubmitOption(int index);
    void submitCurrentValue();
    void editFreeText(const QString& text);
    void skip();
    void remove();
    void cancel();
    void pointerEntered(int index);
    void pointerLeft(int index);

    // The bundle form.
    // The option the item's menu shows: its stored choice, else its first option; none without
    // options.
    std::optional<QString> bundleMenuSelection(const Presentation::BundleItem& item) const;
    void chooseBundleOption(const QString& itemID, const QString& optionID);
    void editBundleText(const QString& itemID, const QString& text);
    void submitBundle();
    // "Complete every required detail." in the interface language.
    QString bundleRefusalText() const;

    // The number a key's characters stand for: one character with a Unicode digit value
    // (ASCII, full-width, circled, ...); none otherwise.
    static std::optional<int> wholeNumberValue(const QString& characters);

signals:
    // The hover or the keyboard focus changed.
    void changed();
    // The card should take the keyboard now.
    void cardFocusRequested();

private:
    bool gateAccepts();
    void requestCardFocus();

    Presentation m_presentation;
    QPointer<VoiceWorkflowClarificationFormModel> m_form;
    int m_optionCount = 0;
    std::optional<int> m_hoveredIndex;
    bool m_choiceListHasFocus = false;
};

} // namespace venkal
