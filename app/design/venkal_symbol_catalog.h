#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

class QColor;
class QPainter;
class QRectF;

namespace venkal {

// Marks a symbol name in code: "xmark"_symbol. Every name written this way must be in the
// symbol catalog (resources/Symbols/symbols.tsv); a test scans the sources for them.
inline QString operator""_symbol(const char* name, size_t length)
{
    return QString::fromLatin1(name, qsizetype(length));
}

// How one symbol is drawn: a glyph of the Material Icons font or a shape we draw.
struct VenkalSymbolGlyph {
    enum class Kind { fontGlyph, shape };
    Kind kind = Kind::fontGlyph;
    QString iconName;       // the icon's name in the font (fontGlyph)
    char32_t codePoint = 0; // its code point (fontGlyph)
    QString shape;          // "dashedRoundedSquare" or "ring" (shape)

    bool operator==(const VenkalSymbolGlyph&) const = default;
};

// The catalog mapping symbol names ("xmark", "chevron.right") to glyphs. Lines are
// tab-separated: name, icon name, hexadecimal code point; or name, "shape", shape name.
// '#' starts a comment line.
class VenkalSymbolCatalog {
public:
    static inline constexpr const char* fontFamily = "Material Icons";

    // Fails (with the line number in `error`) on a malformed line or a repeated name.
    static std::optional<VenkalSymbolCatalog> parse(const QByteArray& text, QString* error = nullptr);
    // The catalog in the resources ("Symbols/symbols.tsv"), loaded once; empty when missing or
    // malformed (logged once). GUI thread.
    static const VenkalSymbolCatalog& shared();

    std::optional<VenkalSymbolGlyph> glyph(const QString& name) const;
    bool contains(const QString& name) const { return m_glyphs.contains(name); }
    QStringList names() const;

    // Draws the symbol centred in `rect` at `size` logical pixels in `colour`. An unknown name
    // draws nothing and returns false.
    bool paint(QPainter& painter, const QRectF& rect, const QString& name, const QColor& colour, qreal size) const;

private:
    QHash<QString, VenkalSymbolGlyph> m_glyphs;
};

} // namespace venkal
