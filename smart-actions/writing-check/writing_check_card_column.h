#pragma once

#include <QHash>
#include <QVBoxLayout>

namespace venkal {

// The column of one suggestion card. It keeps the card's measured height per width until
// something inside the card changes: a child asking for another size, a child added or gone,
// a font or style change all invalidate the card's own layout, and only those. So when one
// card's state changes, the list re-positions the other cards on the heights they already
// answered instead of measuring them, and shaping their text, again. GUI thread.
class WritingCheckCardColumn final : public QVBoxLayout {
public:
    explicit WritingCheckCardColumn(QWidget* card);

    int heightForWidth(int width) const override;
    int minimumHeightForWidth(int width) const override;
    void invalidate() override;

    // How many times the card was measured at a width it had no answer for: what the panel's
    // bench reports per redraw.
    int measurements() const { return m_measurements; }

private:
    struct Measure {
        int height = -1;
        int minimum = -1;
    };
    const Measure& measured(int width) const;

    mutable QHash<int, Measure> m_measured;
    mutable int m_measurements = 0;
};

} // namespace venkal
