#include "voice-workflows/clarification/panel/voice_workflow_clarification_hud_view_model.h"

#include "voice-workflows/clarification/panel/voice_workflow_clarification_bundle_answer_policy.h"
#include "voice-workflows/clarification/panel/voice_workflow_clarification_form_model.h"
#include "voice-workflows/clarification/panel/voice_workflow_clarification_hud_selection_policy.h"

#include <array>
#include <utility>

namespace venkal {

namespace {

constexpr std::array<const char*, 8> kSelectedValue { "Selected", "Seleccionado", "Ausgewählt", "Sélectionné",
    "Selecionado", "已选择", "選択済み", "선택됨" };
constexpr std::array<const char*, 8> kBundleRefusal { "Complete every required detail.",
    "Completa todos los datos necesarios.", "Ergänze alle erforderlichen Angaben.",
    "Renseignez chaque information requise.", "Preencha todas as informações necessárias.", "请补齐每一项必要信息。",
    "必要な項目をすべて入力してください。", "필요한 항목을 모두 입력하세요." };

bool holdsCommandModifier(Qt::KeyboardModifiers modifiers)
{
    // The keypad flag only says where the key sits; it is not held.
    return modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
}

} // namespace

VoiceWorkflowClarificationHUDViewModel::VoiceWorkflowClarificationHUDViewModel(
    Presentation presentation, VoiceWorkflowClarificationFormModel& form, QObject* parent)
    : QObject(parent), m_presentation(std::move(presentation)), m_form(&form),
      m_optionCount(m_presentation.selectableOptionCount())
{
}

VoiceWorkflowClarificationHUDViewModel::~VoiceWorkflowClarificationHUDViewModel() = default;

VoiceWorkflowClarificationFormModel& VoiceWorkflowClarificationHUDViewModel::form() const
{
    return *m_form;
}

VoiceWorkflowClarificationHUDViewModel::AnswerArea VoiceWorkflowClarificationHUDViewModel::answerArea() const
{
    if (m_presentation.hasBundle())
        return AnswerArea::bundleForm;
    if (m_optionCount == 0 && m_presentation.allowsCustomInput)
        return AnswerArea::standaloneField;
    return AnswerArea::optionList;
}

bool VoiceWorkflowClarificationHUDViewModel::showsFreeTextField() const
{
    return !m_presentation.hasBundle() && m_presentation.allowsCustomInput;
}

QString VoiceWorkflowClarificationHUDViewModel::validationLineText() const
{
    if (const std::optional<QString>& bundle = m_form->bundleValidationMessage())
        return bundle->trimmed();
    return m_presentation.validationMessage.value_or(QString()).trimmed();
}

bool VoiceWorkflowClarificationHUDViewModel::fieldIsWarning() const
{
    return m_presentation.validationMessage && !m_presentation.validationMessage->isEmpty();
}

VoiceWorkflowClarificationHUDViewModel::FieldOutline VoiceWorkflowClarificationHUDViewModel::fieldOutline() const
{
    const bool blank = m_form->inputText().trimmed().isEmpty();
    if (fieldIsWarning())
        return blank ? FieldOutline::danger : FieldOutline::dangerStrong;
    return blank ? FieldOutline::quiet : FieldOutline::brand;
}

bool VoiceWorkflowClarificationHUDViewModel::showsSkip() const
{
    return m_presentation.skipTitle && m_presentation.onSkip;
}

bool VoiceWorkflowClarificationHUDViewModel::showsRemove() const
{
    return m_presentation.removeTitle && m_presentation.onRemove;
}

QString VoiceWorkflowClarificationHUDViewModel::rowAccessibilityValue(int index) const
{
    if (!isRowSelected(index))
        return QString();
    return interface_language::textInRow(m_presentation.interfaceLanguage, kSelectedValue);
}

bool VoiceWorkflowClarificationHUDViewModel::isRowSelected(int index) const
{
    return index >= 0 && index == m_form->selectedIndex();
}

bool VoiceWorkflowClarificationHUDViewModel::isRowHovered(int index) const
{
    return m_hoveredIndex == index && !isRowSelected(index);
}

void VoiceWorkflowClarificationHUDViewModel::setChoiceListHasFocus(bool focused)
{
    if (focused == m_choiceListHasFocus)
        return;
    m_choiceListHasFocus = focused;
    emit changed();
}

void VoiceWorkflowClarificationHUDViewModel::requestCardFocus()
{
    setChoiceListHasFocus(true);
    emit cardFocusRequested();
}

void VoiceWorkflowClarificationHUDViewModel::appeared()
{
    if (m_form->choiceListKeyboardMode() && cardAcceptsFocus())
        requestCardFocus();
}

std::optional<int> VoiceWorkflowClarificationHUDViewModel::wholeNumberValue(const QString& characters)
{
    const QList<uint> scalars = characters.toUcs4();
    if (scalars.size() != 1)
        return std::nullopt;
    const int value = QChar::digitValue(static_cast<char32_t>(scalars.first()));
    if (value < 0)
        return std::nullopt;
    return value;
}

bool VoiceWorkflowClarificationHUDViewModel::handleChoiceKeyPress(
    Key key, const QString& characters, Qt::KeyboardModifiers modifiers)
{
    if (!m_form->choiceListKeyboardMode() || m_optionCount == 0)
        return false;
    // Shift may be needed to type a digit (AZERTY); a command chord is never an answer.
    if (!(modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
        if (const std::optional<int> number = wholeNumberValue(characters)) {
            if (*number >= 1 && *number <= m_optionCount) {
                submitOptionOnce(*number - 1);
                return true;
            }
        }
    }
    if (holdsCommandModifier(modifiers))
        return false;
    switch (key) {
    case Key::up:
        moveSelection(-1);
        return true;
    case Key::down:
        moveSelection(1);
        return true;
    case Key::returnKey:
        submit();
        return true;
    case Key::other:
        return false;
    }
    return false;
}

void VoiceWorkflowClarificationHUDViewModel::moveSelection(int step)
{
    const int count = m_optionCount;
    if (count == 0)
        return;
    const int current = m_form->selectedIndex();
    const int next = current < 0 ? (step < 0 ? count - 1 : 0) : ((current + step) % count + count) % count;
    m_form->setSelectedIndex(next);
    m_form->setInputText(QString());
    m_form->setChoiceListKeyboardMode(true);
    requestCardFocus();
    // The owner may show the panel again from a callback: keep what the second call needs.
    const auto onSelectionChange = m_presentation.onSelectionChange;
    if (const auto onTextChange = m_presentation.onTextChange)
        onTextChange(QString());
    if (onSelectionChange)
        onSelectionChange(next);
}

bool VoiceWorkflowClarificationHUDViewModel::gateAccepts()
{
    return m_form->submissionGate.accept(m_presentation.lifecycleID);
}

void VoiceWorkflowClarificationHUDViewModel::submit()
{
    if (m_presentation.hasBundle()) {
        submitBundle();
        return;
    }
    if (gateAccepts())
        submitCurrentValue();
}

void VoiceWorkflowClarificationHUDViewModel::submitCurrentValue()
{
    if (m_presentation.hasBundle()) {
        submitBundle();
        return;
    }
    const int index = m_form->selectedIndex();
    const auto onSubmit = m_presentation.onSubmit;
    if (m_form->inputText().trimmed().isEmpty() && index >= 0 && index < m_optionCount) {
        if (const auto onSelectionChange = m_presentation.onSelectionChange)
            onSelectionChange(index);
    }
    if (onSubmit)
        onSubmit();
}

void VoiceWorkflowClarificationHUDViewModel::submitOptionOnce(int index)
{
    if (index < 0 || index >= m_optionCount)
        return;
    if (gateAccepts())
        selectAndSubmitOption(index);
}

void VoiceWorkflowClarificationHUDViewModel::selectAndSubmitOption(int index)
{
    m_form->setSelectedIndex(index);
    m_form->setInputText(QString());
    m_form->setChoiceListKeyboardMode(true);
    requestCardFocus();
    const auto onSelectionChange = m_presentation.onSelectionChange;
    const auto onOptionSelect = m_presentation.onOptionSelect;
    if (const auto onTextChange = m_presentation.onTextChange)
        onTextChange(QString());
    if (onSelectionChange)
        onSelectionChange(index);
    if (onOptionSelect)
        onOptionSelect(index);
}

void VoiceWorkflowClarificationHUDViewModel::editFreeText(const QString& text)
{
    m_form->setInputText(text);
    if (!text.trimmed().isEmpty())
        m_form->setChoiceListKeyboardMode(false);
    const int index = VoiceWorkflowClarificationHUDSelectionPolicy::selectionAfterTextChange(
        text, m_presentation.selectedIndex, m_optionCount);
    m_form->setSelectedIndex(index);
    const auto onTextChange = m_presentation.onTextChange;
    if (index >= 0) {
        if (const auto onSelectionChange = m_presentation.onSelectionChange)
            onSelectionChange(index);
    }
    if (onTextChange)
        onTextChange(text);
}

void VoiceWorkflowClarificationHUDViewModel::skip()
{
    if (!showsSkip() || !gateAccepts())
        return;
    const auto onSkip = m_presentation.onSkip;
    onSkip();
}

void VoiceWorkflowClarificationHUDViewModel::remove()
{
    if (!showsRemove() || !gateAccepts())
        return;
    const auto onRemove = m_presentation.onRemove;
    onRemove();
}

void VoiceWorkflowClarificationHUDViewModel::cancel()
{
    if (const auto onCancel = m_presentation.onCancel)
        onCancel();
}

void VoiceWorkflowClarificationHUDViewModel::pointerEntered(int index)
{
    if (m_hoveredIndex == index)
        return;
    m_hoveredIndex = index;
    emit changed();
}

void VoiceWorkflowClarificationHUDViewModel::pointerLeft(int index)
{
    if (m_hoveredIndex != index)
        return;
    m_hoveredIndex.reset();
    emit changed();
}

std::optional<QString> VoiceWorkflowClarificationHUDViewModel::bundleMenuSelection(
    const Presentation::BundleItem& item) const
{
    const auto stored = m_form->bundleSelections().constFind(item.id);
    if (stored != m_form->bundleSelections().constEnd())
        return *stored;
    if (item.options.isEmpty())
        return std::nullopt;
    return item.options.first().id;
}

void VoiceWorkflowClarificationHUDViewModel::chooseBundleOption(const QString& itemID, const QString& optionID)
{
    m_form->setBundleSelection(itemID, optionID);
    m_form->setBundleInput(itemID, QString());
    m_form->setBundleValidationMessage(std::nullopt);
}

void VoiceWorkflowClarificationHUDViewModel::editBundleText(const QString& itemID, const QString& text)
{
    m_form->setBundleInput(itemID, text);
    if (!text.trimmed().isEmpty())
        m_form->removeBundleSelection(itemID);
    m_form->setBundleValidationMessage(std::nullopt);
}

void VoiceWorkflowClarificationHUDViewModel::submitBundle()
{
    const std::optional<QList<Presentation::BundleAnswer>> answers = VoiceWorkflowClarificationBundleAnswerPolicy::answers(
        m_presentation.bundleItems, m_form->bundleInputs(), m_form->bundleSelections());
    if (!answers || !m_presentation.onBundleSubmit) {
        // The gate stays open: the completed form can still be sent.
        m_form->setBundleValidationMessage(bundleRefusalText());
        return;
    }
    if (!gateAccepts())
        return;
    const auto onBundleSubmit = m_presentation.onBundleSubmit;
    onBundleSubmit(*answers);
}

QString VoiceWorkflowClarificationHUDViewModel::bundleRefusalText() const
{
    return interface_language::textInRow(m_presentation.interfaceLanguage, kBundleRefusal);
}

} // namespace venkal

#include "moc_voice_workflow_clarification_hud_view_model.cpp"
