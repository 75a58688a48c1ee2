// venkal_design_assets: draws the design icons of the "DesignAssets" resource folder (the
// sidebar's, the Settings and About pages' and the Smart Actions panel's "ic_*" icons) as 48 × 48 black-on-transparent PNG files, to be coloured when drawn.
// The files in resources/DesignAssets are this program's output; scripts/make-design-assets
// runs it.
//
//   venkal_design_assets OUTPUT_FOLDER

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <cstdio>
#include <functional>
#include <map>

namespace {

constexpr int assetSide = 48;  // 24 points at twice the pixel density

void drawDashboard(QPainter& painter)
{
    // Four rounded tiles, the top-left one taller: a dashboard of cards.
    painter.drawRoundedRect(QRectF(7, 7, 15, 19), 3.5, 3.5);
    painter.drawRoundedRect(QRectF(26, 7, 15, 11), 3.5, 3.5);
    painter.drawRoundedRect(QRectF(7, 30, 15, 11), 3.5, 3.5);
    painter.drawRoundedRect(QRectF(26, 22, 15, 19), 3.5, 3.5);
}

QPainterPath sparkle(QPointF centre, qreal radius)
{
    // A four-pointed star whose sides curve inwards.
    QPainterPath path;
    path.moveTo(centre + QPointF(0, -radius));
    path.quadTo(centre, centre + QPointF(radius, 0));
    path.quadTo(centre, centre + QPointF(0, radius));
    path.quadTo(centre, centre + QPointF(-radius, 0));
    path.quadTo(centre, centre + QPointF(0, -radius));
    return path;
}

void drawStudio(QPainter& painter)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    painter.drawPath(sparkle(QPointF(20, 26), 15));
    painter.drawPath(sparkle(QPointF(37, 11), 6.5));
}

void drawSettings(QPainter& painter)
{
    // Three slider rails with their knobs at different places.
    const qreal rails[] = { 12, 24, 36 };
    const qreal knobs[] = { 30, 16, 26 };
    for (int index = 0; index < 3; ++index) {
        painter.setPen(QPen(Qt::black, 3.5, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(7, rails[index]), QPointF(41, rails[index]));
        painter.setPen(QPen(Qt::black, 3.5));
        painter.setBrush(Qt::white);
        painter.setCompositionMode(QPainter::CompositionMode_Clear);
        painter.drawEllipse(QPointF(knobs[index], rails[index]), 5.5, 5.5);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(QPointF(knobs[index], rails[index]), 4.5, 4.5);
    }
}

void drawInfo(QPainter& painter)
{
    painter.setPen(QPen(Qt::black, 3.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(QPointF(24, 24), 17, 17);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    painter.drawEllipse(QPointF(24, 15.5), 2.6, 2.6);
    painter.drawRoundedRect(QRectF(21.8, 21, 4.4, 14), 2.2, 2.2);
}

void drawInput(QPainter& painter)
{
    // A sound wave: six bars of different heights around the middle line.
    const qreal heights[] = { 10, 22, 32, 18, 26, 12 };
    painter.setPen(QPen(Qt::black, 3.5, Qt::SolidLine, Qt::RoundCap));
    for (int index = 0; index < 6; ++index) {
        const qreal x = 8 + index * 6.4;
        painter.drawLine(QPointF(x, 24 - heights[index] / 2), QPointF(x, 24 + heights[index] / 2));
    }
}

void drawPermission(QPainter& painter)
{
    // A shield with a keyhole.
    QPainterPath shield;
    shield.moveTo(24, 6);
    shield.lineTo(39, 11.5);
    shield.cubicTo(39, 26, 33, 36, 24, 42);
    shield.cubicTo(15, 36, 9, 26, 9, 11.5);
    shield.closeSubpath();
    painter.drawPath(shield);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    painter.drawEllipse(QPointF(24, 21), 3.6, 3.6);
    painter.drawRoundedRect(QRectF(22.3, 22, 3.4, 9), 1.5, 1.5);
}

void drawCommonText(QPainter& painter)
{
    // A page with a folded corner and three lines of text.
    QPainterPath page;
    page.moveTo(11, 6);
    page.lineTo(29, 6);
    page.lineTo(37, 14);
    page.lineTo(37, 42);
    page.lineTo(11, 42);
    page.closeSubpath();
    painter.drawPath(page);
    painter.drawPolyline(QPolygonF { QPointF(29, 6), QPointF(29, 14), QPointF(37, 14) });
    for (const qreal y : { 22.0, 28.5, 35.0 })
        painter.drawLine(QPointF(17, y), QPointF(31, y));
}

void drawEmail(QPainter& painter)
{
    // An envelope.
    painter.drawRoundedRect(QRectF(7, 11, 34, 26), 4, 4);
    painter.drawPolyline(QPolygonF { QPointF(9, 14), QPointF(24, 26), QPointF(39, 14) });
}

void drawCopy(QPainter& painter)
{
    // Two sheets, the front one whole, the back one showing its corner.
    painter.drawRoundedRect(QRectF(17, 15, 22, 26), 4, 4);
    painter.drawPolyline(QPolygonF { QPointF(11, 33), QPointF(9, 33), QPointF(9, 9), QPointF(31, 9), QPointF(31, 11) });
}

void drawDictionary(QPainter& painter)
{
    // A closed book standing upright: its cover, the spine's edge and a bookmark ribbon.
    painter.drawRoundedRect(QRectF(11, 6, 27, 36), 4, 4);
    painter.drawLine(QPointF(17, 6), QPointF(17, 42));
    painter.drawPolyline(QPolygonF { QPointF(24, 6), QPointF(24, 18), QPointF(27.5, 15), QPointF(31, 18), QPointF(31, 6) });
}

void drawPenLine(QPainter& painter)
{
    // A pen writing, slanted, over the line it draws.
    QPainterPath pen;
    pen.moveTo(30, 9);
    pen.lineTo(37, 16);
    pen.lineTo(18, 35);
    pen.lineTo(10, 37);
    pen.lineTo(12, 29);
    pen.closeSubpath();
    painter.drawPath(pen);
    painter.drawLine(QPointF(26, 13), QPointF(33, 20));
    painter.drawLine(QPointF(24, 42), QPointF(40, 42));
}

void drawArrowRight(QPainter& painter)
{
    painter.drawLine(QPointF(9, 24), QPointF(38, 24));
    painter.drawPolyline(QPolygonF { QPointF(27, 13), QPointF(38, 24), QPointF(27, 35) });
}

}  // namespace

void drawHUDVoice(QPainter& painter)
{
    // Five rounded bars of a sound wave, tallest in the middle.
    const qreal heights[] = { 10, 20, 30, 20, 10 };
    painter.setPen(QPen(Qt::black, 4, Qt::SolidLine, Qt::RoundCap));
    for (int index = 0; index < 5; ++index) {
        const qreal x = 10 + index * 7;
        painter.drawLine(QPointF(x, 24 - heights[index] / 2), QPointF(x, 24 + heights[index] / 2));
    }
}

void drawHUDFolderPlus(QPainter& painter)
{
    // A folder with its tab, a plus inside.
    QPainterPath folder;
    folder.moveTo(7, 14);
    folder.lineTo(7, 37);
    folder.quadTo(7, 40, 10, 40);
    folder.lineTo(38, 40);
    folder.quadTo(41, 40, 41, 37);
    folder.lineTo(41, 19);
    folder.quadTo(41, 16, 38, 16);
    folder.lineTo(24, 16);
    folder.lineTo(20, 11);
    folder.lineTo(10, 11);
    folder.quadTo(7, 11, 7, 14);
    painter.drawPath(folder);
    painter.drawLine(QPointF(24, 22), QPointF(24, 34));
    painter.drawLine(QPointF(18, 28), QPointF(30, 28));
}

void drawHUDClose(QPainter& painter)
{
    painter.drawLine(QPointF(13, 13), QPointF(35, 35));
    painter.drawLine(QPointF(35, 13), QPointF(13, 35));
}

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: venkal_design_assets OUTPUT_FOLDER\n");
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    if (!folder.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "venkal_design_assets: cannot create %s\n", argv[1]);
        return 1;
    }
    const std::map<QString, std::function<void(QPainter&)>> icons {
        { QStringLiteral("ic_dashboard"), drawDashboard },
        { QStringLiteral("ic_studio"), drawStudio },
        { QStringLiteral("ic_settings"), drawSettings },
        { QStringLiteral("ic_info"), drawInfo },
        { QStringLiteral("ic_input"), drawInput },
        { QStringLiteral("ic_permission"), drawPermission },
        { QStringLiteral("ic_common_text"), drawCommonText },
        { QStringLiteral("ic_email"), drawEmail },
        { QStringLiteral("ic_copy"), drawCopy },
        { QStringLiteral("ic_dictionary"), drawDictionary },
        { QStringLiteral("ic_pen_line"), drawPenLine },
        { QStringLiteral("ic_arrow_right"), drawArrowRight },
        { QStringLiteral("ic_hud_voice"), drawHUDVoice },
        { QStringLiteral("ic_hud_folder_plus"), drawHUDFolderPlus },
        { QStringLiteral("ic_hud_close"), drawHUDClose },
    };
    for (const auto& [name, draw] : icons) {
        QImage image(assetSide, assetSide, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(Qt::black, 3.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        draw(painter);
        painter.end();
        const QString path = folder.filePath(name + QStringLiteral(".png"));
        if (!image.save(path)) {
            std::fprintf(stderr, "venkal_design_assets: cannot write %s\n", qPrintable(path));
            return 1;
        }
        std::printf("%s\n", qPrintable(path));
    }
    return 0;
}
