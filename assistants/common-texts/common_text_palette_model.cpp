#include "assistants/common-texts/common_text_palette_model.h"

#include "insertion/hud/hud_panel_placement.h"

#include <algorithm>

namespace venkal {

CommonTextPaletteModel::CommonTextPaletteModel(CommonTextPaletteController::Presentation presentation, bool creative)
    : m_presentation(std::move(presentation))
    , m_creative(creative)
{ }

int CommonTextPaletteModel::panelHeight(qsizetype entryCount)
{
    const int counted = static_cast<int>(std::clamp<qsizetype>(entryCount, 0, reservedRows));
    return std::clamp(baseHeight + rowHeight * counted, minimumHeight, maximumHeight);
}

QPoint CommonTextPaletteModel::origin(const QRect& screenFrame, const QRect& visibleFrame, const QSize& size)
{
    return HUDPanelPlacement::origin(screenFrame, visibleFrame, size);
}

int CommonTextPaletteModel::dividerCount() const
{
    const qsizetype rows = m_presentation.entries.size();
    return m_creative && rows > 1 ? static_cast<int>(rows - 1) : 0;
}

void CommonTextPaletteModel::select(qsizetype index) const
{
    if (index < 0 || index >= m_presentation.entries.size() || !m_presentation.onSelect)
        return;
    // Copies: the callback may close the palette and with it the view that holds this model.
    const auto onSelect = m_presentation.onSelect;
    const CommonTextPaletteController::Entry chosen = m_presentation.entries.at(index);
    onSelect(chosen);
}

void CommonTextPaletteModel::copy(qsizetype index) const
{
    if (index < 0 || index >= m_presentation.entries.size() || !m_presentation.onCopy)
        return;
    const auto onCopy = m_presentation.onCopy;
    const CommonTextPaletteController::Entry chosen = m_presentation.entries.at(index);
    onCopy(chosen);
}

void CommonTextPaletteModel::close() const
{
    if (!m_presentation.onClose)
        return;
    const auto onClose = m_presentation.onClose;
    onClose();
}

} // namespace venkal
