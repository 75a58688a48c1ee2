#pragma once

#include <QImage>
#include <QString>

#include <optional>

class QColor;
class QPainter;
class QRectF;

namespace venkal {

// The small picture that the About page's rows and action icons and the Studio page's resource
// cards share: the design asset of the given name when it exists, else the symbol, so an icon
// without a drawing of its own still shows in the same place and colour. The caller chooses the
// colour and the frame; the glyph only fills the frame's centre.
class TarvoDesignIconGlyph {
public:
    // The asset is looked up at `width` (an illustration first, then the template icon); the
    // symbol is drawn at `size`.
    static TarvoDesignIconGlyph make(const std::optional<QString>& designIconName, const QString& symbol,
        double width, double size);

    bool showsDesignIcon() const { return m_image.has_value(); }
    const std::optional<QImage>& image() const { return m_image; }
    const QString& symbol() const { return m_symbol; }
    double symbolSize() const { return m_symbolSize; }
    // The drawn size in points: the asset's own (at the asked width, its height by its aspect
    // ratio), else the symbol's square.
    QSizeF pointSize() const;

    // Draws the glyph centred in `frame`, scaled down to fit it if needed, in `colour`.
    void paint(QPainter& painter, const QRectF& frame, const QColor& colour) const;

private:
    std::optional<QImage> m_image;
    QString m_symbol;
    double m_symbolSize = 0;
};

}  // namespace venkal
