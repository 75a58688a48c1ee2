#pragma once

#include "app/actions/common_text_palette_controller.h"

#include <QPoint>
#include <QRect>
#include <QSize>

namespace venkal {

// What the snippet palette draws for one presentation, without a window: its measures, which
// parts it shows and the actions of its controls. The actions reach the presentation's
// callbacks; a missing one makes its control do nothing.
class CommonTextPaletteModel {
public:
    // Inputs, in order: the presentation shown and whether the appearance is the creative one.
    CommonTextPaletteModel(CommonTextPaletteController::Presentation presentation, bool creative);

    static constexpr int panelWidth = 520;
    static constexpr int baseHeight = 96;
    static constexpr int rowHeight = 72;
    // The panel reserves room for this many rows at most; more scroll.
    static constexpr int reservedRows = 6;
    static constexpr int minimumHeight = 180;
    static constexpr int maximumHeight = 420;

    static constexpr int horizontalPadding = 16;
    static constexpr int verticalPadding = 14;
    static constexpr int headerSpacing = 14;
    static constexpr qreal cornerRadius = 12;
    static constexpr qreal controlRadius = 4;
    static constexpr int closeButtonSide = 18;
    static constexpr int rowHorizontalPadding = 14;
    static constexpr int rowVerticalPadding = 12;
    static constexpr int rowContentSpacing = 12;
    static constexpr int dividerInset = 14;
    static constexpr int emptyCardPadding = 16;

    // 96 + 72 per entry (counted up to six), kept between 180 and 420.
    static int panelHeight(qsizetype entryCount);
    // Where a panel of `size` sits on a screen: centred on its frame, 80 above the bottom of
    // its visible frame, kept 16 inside it (y-down).
    static QPoint origin(const QRect& screenFrame, const QRect& visibleFrame, const QSize& size);

    const CommonTextPaletteController::Presentation& presentation() const { return m_presentation; }
    bool isCreative() const { return m_creative; }
    QSize panelSize() const { return { panelWidth, panelHeight(m_presentation.entries.size()) }; }

    bool showsEmptyState() const { return m_presentation.entries.isEmpty(); }
    bool showsCloseButton() const { return static_cast<bool>(m_presentation.onClose); }
    // Between rows: none in the creative appearance, which draws dividers instead.
    int rowSpacing() const { return m_creative ? 0 : 10; }
    int dividerCount() const;
    // The rows' stack sits on the result-card fill only in the creative appearance.
    bool fillsRowStack() const { return m_creative; }

    void select(qsizetype index) const;
    void copy(qsizetype index) const;
    void close() const;

private:
    CommonTextPaletteController::Presentation m_presentation;
    bool m_creative;
};

} // namespace venkal
