#include "voice-workflows/clarification/panel/voice_workflow_clarification_form_model.h"

#include "voice-workflows/clarification/panel/voice_workflow_clarification_hud_selection_policy.h"

#include <algorithm>
#include <utility>

namespace venkal {

VoiceWorkflowClarificationFormModel::VoiceWorkflowClarificationFormModel(
    const VoiceWorkflowClarificationHUDPresentation& presentation, QObject* parent)
    : QObject(parent)
{
    const int count = presentation.selectableOptionCount();
    m_selectedIndex = count == 0 ? -1 : std::clamp(presentation.selectedIndex, 0, count - 1);
    m_inputText = presentation.inputText;
    m_choiceListKeyboardMode
        = VoiceWorkflowClarificationHUDSelectionPolicy::initialChoiceListKeyboardMode(presentation.inputText, count);
    for (const VoiceWorkflowClarificationHUDPresentation::BundleItem& item : presentation.bundleItems) {
        m_bundleInputs.insert(item.id, QString());
        if (!item.options.isEmpty())
            m_bundleSelections.insert(item.id, item.options.first().id);
    }
}

void VoiceWorkflowClarificationFormModel::setSelectedIndex(int index)
{
    if (index == m_selectedIndex)
        return;
    m_selectedIndex = index;
    emit changed();
}

void VoiceWorkflowClarificationFormModel::setInputText(const QString& text)
{
    if (text == m_inputText)
        return;
    m_inputText = text;
    emit changed();
}

void VoiceWorkflowClarificationFormModel::setChoiceListKeyboardMode(bool on)
{
    if (on == m_choiceListKeyboardMode)
        return;
    m_choiceListKeyboardMode = on;
    emit changed();
}

void VoiceWorkflowClarificationFormModel::setBundleInput(const QString& itemID, const QString& text)
{
    const auto found = m_bundleInputs.constFind(itemID);
    if (found != m_bundleInputs.constEnd() && *found == text)
        return;
    m_bundleInputs.insert(itemID, text);
    emit changed();
}

void VoiceWorkflowClarificationFormModel::setBundleSelection(const QString& itemID, const QString& optionID)
{
    const auto found = m_bundleSelections.constFind(itemID);
    if (found != m_bundleSelections.constEnd() && *found == optionID)
        return;
    m_bundleSelections.insert(itemID, optionID);
    emit changed();
}

void VoiceWorkflowClarificationFormModel::removeBundleSelection(const QString& itemID)
{
    if (m_bundleSelections.remove(itemID) > 0)
        emit changed();
}

void VoiceWorkflowClarificationFormModel::setBundleValidationMessage(std::optional<QString> message)
{
    if (message == m_bundleValidationMessage)
        return;
    m_bundleValidationMessage = std::move(message);
    emit changed();
}

} // namespace venkal

#include "moc_voice_workflow_clarification_form_model.cpp"
