#include "app/design/venkal_symbol_catalog.h"

#include "app/hub/venkal_resource_locator.h"
#include "ui-kit/surfaces/symbol_glyph.h"
#include "ui-kit/text/painted_text.h"

#include <QFile>
#include <QFont>
#include <QLoggingCategory>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace venkal {

namespace {

Q_LOGGING_CATEGORY(lcSymbols, "venkal.design.symbols")

bool isDrawnShape(const QString& shape)
{
    return shape == QLatin1String("dashedRoundedSquare") || shape == QLatin1String("ring");
}

} // namespace

std::optional<VenkalSymbolCatalog> VenkalSymbolCatalog::parse(const QByteArray& text, QString* error)
{
    VenkalSymbolCatalog catalog;
    const QList<QByteArray> lines = text.split('\n');
    for (qsizetype index = 0; index < lines.size(); ++index) {
        const QByteArray line = lines[index].trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        const auto fail = [&](const char* why) -> std::optional<VenkalSymbolCatalog> {
            if (error)
                *error = QStringLiteral("line %1: %2").arg(index + 1).arg(QLatin1String(why));
            return std::nullopt;
        };
        const QList<QByteArray> columns = line.split('\t');
        if (columns.size() != 3 || columns[0].isEmpty() || columns[1].isEmpty() || columns[2].isEmpty())
            return fail("expected three tab-separated columns");
        const QString name = QString::fromUtf8(columns[0]);
        if (catalog.m_glyphs.contains(name))
            return fail("repeated symbol name");
        VenkalSymbolGlyph glyph;
        if (columns[1] == "shape") {
            glyph.kind = VenkalSymbolGlyph::Kind::shape;
            glyph.shape = QString::fromUtf8(columns[2]);
            if (!isDrawnShape(glyph.shape))
                return fail("unknown shape");
        } else {
            bool ok = false;
            const uint codePoint = columns[2].toUInt(&ok, 16);
            if (!ok || codePoint == 0 || codePoint > 0x10FFFF)
                return fail("bad code point");
            glyph.iconName = QString::fromUtf8(columns[1]);
            glyph.codePoint = char32_t(codePoint);
        }
        catalog.m_glyphs.insert(name, glyph);
    }
    return catalog;
}

const VenkalSymbolCatalog& VenkalSymbolCatalog::shared()
{
    static const VenkalSymbolCatalog catalog = [] {
        const auto url = VenkalResourceLocator::url(QStringLiteral("Symbols/symbols"), QStringLiteral("tsv"));
        if (!url) {
            qCWarning(lcSymbols) << "no symbol catalog among the resources";
            return VenkalSymbolCatalog {};
        }
        QFile file(url->toLocalFile());
        if (!file.open(QIODevice::ReadOnly)) {
            qCWarning(lcSymbols) << "symbol catalog unreadable";
            return VenkalSymbolCatalog {};
        }
        QString error;
        std::optional<VenkalSymbolCatalog> parsed = parse(file.readAll(), &error);
        if (!parsed) {
            qCWarning(lcSymbols) << "symbol catalog malformed:" << error;
            return VenkalSymbolCatalog {};
        }
        return std::move(*parsed);
    }();
    return catalog;
}

std::optional<VenkalSymbolGlyph> VenkalSymbolCatalog::glyph(const QString& name) const
{
    const auto found = m_glyphs.constFind(name);
    if (found == m_glyphs.cend())
        return std::nullopt;
    return *found;
}

QStringList VenkalSymbolCatalog::names() const
{
    QStringList list = m_glyphs.keys();
    std::sort(list.begin(), list.end());
    return list;
}

bool VenkalSymbolCatalog::paint(
    QPainter& painter, const QRectF& rect, const QString& name, const QColor& colour, qreal size) const
{
    const std::optional<VenkalSymbolGlyph> found = glyph(name);
    if (!found)
        return false;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (found->kind == VenkalSymbolGlyph::Kind::fontGlyph) {
        QFont font(QString::fromLatin1(fontFamily));
        font.setPixelSize(qMax(1, qRound(size)));
        painter.setFont(font);
        painter.setPen(colour);
        // Placed as the text would be, without laying one character out as text (which copies
        // the icon font's layout tables into memory for each size drawn).
        if (!drawCentredSymbolCharacter(painter, rect, found->codePoint))
            painted_text::draw(painter, rect, Qt::AlignCenter, QString::fromUcs4(&found->codePoint, 1));
    } else {
        // Shapes take the icon font's proportions: a 24-unit em with a 2-unit margin.
        const qreal side = size * 20.0 / 24.0;
        const QRectF box(rect.center().x() - side / 2, rect.center().y() - side / 2, side, side);
        const qreal stroke = qMax<qreal>(1.0, size / 12.0);
        QPen pen(colour, stroke);
        if (found->shape == QLatin1String("dashedRoundedSquare")) {
            pen.setDashPattern({ 2, 1.5 });
            painter.setPen(pen);
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(box.adjusted(stroke / 2, stroke / 2, -stroke / 2, -stroke / 2), side * 0.22, side * 0.22);
        } else {
            painter.setPen(pen);
            painter.setBrush(Qt::NoBrush);
            painter.drawEllipse(box.adjusted(stroke / 2, stroke / 2, -stroke / 2, -stroke / 2));
        }
    }
    painter.restore();
    return true;
}

} // namespace venkal
