#pragma once

#include <QString>

namespace venkal {

// Where the panel's keyboard starts and which option stays highlighted while the user types.
// Pure.
namespace VoiceWorkflowClarificationHUDSelectionPolicy {

// The option list takes the keys only with at least two options and a blank field: a panel that
// opens with text keeps the keyboard in the field.
bool initialChoiceListKeyboardMode(const QString& inputText, int optionCount);
// Typing clears the highlight (-1); blanking the text brings back the preferred option, clamped
// to the options; -1 without options.
int selectionAfterTextChange(const QString& text, int preferredIndex, int optionCount);

} // namespace VoiceWorkflowClarificationHUDSelectionPolicy

} // namespace venkal
