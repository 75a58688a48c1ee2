#include "insertion/hud/hud_input_field_paste.h"

namespace venkal {

bool HUDInputFieldPaste::isValidSelection() const
{
    return selectionStart >= 0 && selectionLength >= 0 && selectionStart + selectionLength <= currentText.size();
}

bool HUDInputFieldPaste::isCompleteReplacement() const
{
    return selectionStart == 0 && selectionLength == currentText.size();
}

QString HUDInputFieldPaste::expectedText() const
{
    if (!isValidSelection())
        return currentText;
    return currentText.left(selectionStart) + pastedText + currentText.mid(selectionStart + selectionLength);
}

QUuid HUDInputFieldFormatReadToken::begin()
{
    const QUuid token = QUuid::createUuid();
    m_pending = token;
    return token;
}

} // namespace venkal
