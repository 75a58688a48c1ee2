#pragma once

#include "insertion/hud/status_hud_controller.h"

#include <QList>
#include <QString>

#include <optional>

namespace venkal {

// The destination chooser's list inside the status panel, without a window: the rows, the
// highlighted one, how many show without scrolling and the least height of a row; the measures of
// the scrolling list and where it scrolls to keep the highlight centred. It holds no state of its
// own: every move of the highlight is a new presentation. Pure.
class VoiceWorkflowCandidateHUDViewModel {
public:
    using Row = StatusHUDController::CandidateRow;

    static constexpr int defaultMaxVisibleRows = 4;
    static constexpr qreal defaultRowHeight = 58;
    static constexpr qreal rowSpacing = 6;
    static constexpr qreal rowPaddingX = 8;
    static constexpr qreal rowPaddingY = 6;
    static constexpr qreal iconFrame = 26;
    static constexpr qreal iconSize = 24;
    static constexpr qreal badgeMinimumScale = 0.82;
    // The highlight's scroll: ease-out over 0.12 s.
    static constexpr double scrollDuration = 0.12;

    VoiceWorkflowCandidateHUDViewModel(QList<Row> rows, int selectedIndex, int maxVisibleRows = defaultMaxVisibleRows,
        qreal rowHeight = defaultRowHeight);

    const QList<Row>& rows() const { return m_rows; }
    int selectedIndex() const { return m_selectedIndex; }
    int maxVisibleRows() const { return m_maxVisibleRows; }
    qreal rowHeight() const { return m_rowHeight; }

    // (visible rows − 1) × 6 + visible rows × the row height: 250 for four rows of 58.
    qreal maximumListHeight() const;
    bool showsScrollIndicators() const { return m_maxVisibleRows < m_rows.size(); }
    bool isSelected(int index) const { return index == m_selectedIndex; }
    // The row's icon placeholder text: its fallback text, else its title.
    static QString iconFallbackText(const Row& row);
    // Title, subtitle, preview and badge, the empty ones left out, joined by ", ".
    static QString rowAccessibilityLabel(const Row& row);

    // The row to bring into sight after the highlight moved from `previousSelectedIndex` (none on
    // the first display, which scrolls nowhere); none when it did not move or moved off the rows.
    std::optional<int> scrollTargetAfterChange(std::optional<int> previousSelectedIndex) const;
    // The scroll offset that centres a row (its top and height in the content) in a viewport,
    // as far as the content allows.
    static qreal centredOffset(qreal rowTop, qreal rowHeight, qreal viewportHeight, qreal contentHeight);

private:
    QList<Row> m_rows;
    int m_selectedIndex;
    int m_maxVisibleRows;
    qreal m_rowHeight;
};

} // namespace venkal
