#pragma once

#include "ui-kit/text/plain_label.h"

class QTextLayout;

namespace venkal {

// A card's title or a field's value, wrapped at word boundaries and, where one word is wider
// than the card (a run of joined emoji, an address, a long name), anywhere inside it, so the text
// is always shown whole inside its card. A label wraps only between words: one such word made
// the card, and the panel with it, wider than the panel's width.
class VoiceCommandWrappingText final : public PlainLabel {
public:
    explicit VoiceCommandWrappingText(QWidget* parent = nullptr);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Lays the text out in `width` (of the contents) and gives the height its lines take.
    qreal layOut(QTextLayout& layout, qreal width) const;
};

} // namespace venkal
