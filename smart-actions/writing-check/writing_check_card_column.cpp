#include "smart-actions/writing-check/writing_check_card_column.h"

namespace venkal {

WritingCheckCardColumn::WritingCheckCardColumn(QWidget* card)
    : QVBoxLayout(card)
{
}

const WritingCheckCardColumn::Measure& WritingCheckCardColumn::measured(int width) const
{
    if (const auto known = m_measured.constFind(width); known != m_measured.cend())
        return *known;
    // The panel's layouts ask a card a dozen widths as they settle; a panel resized through
    // many more keeps only its latest answers.
    if (m_measured.size() >= 16)
        m_measured.clear();
    ++m_measurements;
    // The box layout's minimum asks for the height first (through this class): the entry holds
    // the height before the minimum is read, and the box layout's own figures are those of
    // this width by then.
    Measure& entry = m_measured[width];
    entry.height = QVBoxLayout::heightForWidth(width);
    entry.minimum = QVBoxLayout::minimumHeightForWidth(width);
    return entry;
}

int WritingCheckCardColumn::heightForWidth(int width) const
{
    if (!hasHeightForWidth())
        return -1;
    if (const auto known = m_measured.constFind(width); known != m_measured.cend() && known->height >= 0)
        return known->height;
    return measured(width).height;
}

int WritingCheckCardColumn::minimumHeightForWidth(int width) const
{
    if (!hasHeightForWidth())
        return -1;
    return measured(width).minimum;
}

void WritingCheckCardColumn::invalidate()
{
    m_measured.clear();
    QVBoxLayout::invalidate();
}

} // namespace venkal
