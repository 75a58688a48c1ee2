#include "voice-workflows/clarification/voice_workflow_candidate_hud_view_model.h"

#include <QStringList>

#include <algorithm>
#include <utility>

namespace venkal {

VoiceWorkflowCandidateHUDViewModel::VoiceWorkflowCandidateHUDViewModel(
    QList<Row> rows, int selectedIndex, int maxVisibleRows, qreal rowHeight)
    : m_rows(std::move(rows)), m_selectedIndex(selectedIndex), m_maxVisibleRows(maxVisibleRows), m_rowHeight(rowHeight)
{
}

qreal VoiceWorkflowCandidateHUDViewModel::maximumListHeight() const
{
    return (m_maxVisibleRows - 1) * rowSpacing + m_maxVisibleRows * m_rowHeight;
}

QString VoiceWorkflowCandidateHUDViewModel::iconFallbackText(const Row& row)
{
    return row.iconFallbackText.isEmpty() ? row.title : row.iconFallbackText;
}

QString VoiceWorkflowCandidateHUDViewModel::rowAccessibilityLabel(const Row& row)
{
    QStringList parts;
    for (const QString* part : { &row.title, &row.subtitle, &row.preview, &row.badge }) {
        if (!part->isEmpty())
            parts.append(*part);
    }
    return parts.join(QStringLiteral(", "));
}

std::optional<int> VoiceWorkflowCandidateHUDViewModel::scrollTargetAfterChange(std::optional<int> previousSelectedIndex) const
{
    if (!previousSelectedIndex || *previousSelectedIndex == m_selectedIndex)
        return std::nullopt;
    if (m_selectedIndex < 0 || m_selectedIndex >= m_rows.size())
        return std::nullopt;
    return m_selectedIndex;
}

qreal VoiceWorkflowCandidateHUDViewModel::centredOffset(qreal rowTop, qreal rowHeight, qreal viewportHeight, qreal contentHeight)
{
    const qreal wanted = rowTop + rowHeight / 2 - viewportHeight / 2;
    return std::clamp(wanted, qreal(0), std::max(qreal(0), contentHeight - viewportHeight));
}

} // namespace venkal
