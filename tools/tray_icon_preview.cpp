// Writes the tray icon as panels show it: one PNG per panel colour (dark, light), each with
// a row per desktop theme (this desktop's, a light one, a dark one) holding the idle and the
// recording icon at 1x and 2x, then both at 2x enlarged four times.
//
//     venkal_tray_icon_preview [output folder]      (default: the current folder)

#include "app/shell/menu_bar_icon_model.h"
#include "app/shell/menu_bar_icon_renderer.h"
#include "app/shell/tarvo_palette.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPalette>

#include <cstdio>
#include <utility>
#include <vector>

namespace {

using venkal::MenuBarIconModel;
using venkal::MenuBarIconRenderer::render;

constexpr int kCell = 160;     // one cell of the sheet, in pixels
constexpr int kEnlarged = 4;   // enlargement of the 2x icons

QPalette theme(const QColor& text, const QColor& window)
{
    QPalette palette;
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Window, window);
    return palette;
}

QImage sheet(const QColor& panel, const std::vector<std::pair<const char*, QPalette>>& themes)
{
    const QColor dot = venkal::TarvoPalette::shared().success();
    QImage image(6 * kCell, static_cast<int>(themes.size()) * kCell, QImage::Format_RGB32);
    image.fill(panel);
    QPainter painter(&image);
    int row = 0;
    for (const auto& [name, palette] : themes) {
        int column = 0;
        const auto place = [&](QImage icon, int scale) {
            icon.setDevicePixelRatio(1.0);
            const QSize size = icon.size() * scale;
            const QPoint origin(column * kCell + (kCell - size.width()) / 2, row * kCell + (kCell - size.height()) / 2);
            painter.drawImage(QRect(origin, size), icon);
            ++column;
        };
        for (const bool recording : {false, true})
            place(render(MenuBarIconModel {recording}, dot, palette, 1.0), 1);
        for (const bool recording : {false, true})
            place(render(MenuBarIconModel {recording}, dot, palette, 2.0), 1);
        for (const bool recording : {false, true})
            place(render(MenuBarIconModel {recording}, dot, palette, 2.0), kEnlarged);
        ++row;
    }
    return image;
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    const QDir output(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath());
    const std::vector<std::pair<const char*, QPalette>> themes {
        {"this desktop", QGuiApplication::palette()},
        {"light theme", theme(QColor(0x23, 0x26, 0x29), QColor(0xEF, 0xF0, 0xF1))},
        {"dark theme", theme(QColor(0xFC, 0xFC, 0xFC), QColor(0x2A, 0x2E, 0x32))},
    };
    const std::pair<const char*, QColor> panels[] {
        {"tray-icon-on-dark-panel.png", QColor(0x1D, 0x1D, 0x1D)},
        {"tray-icon-on-light-panel.png", QColor(0xF2, 0xF2, 0xF2)},
    };
    for (const auto& [file, colour] : panels) {
        const QString path = output.filePath(QString::fromLatin1(file));
        if (!sheet(colour, themes).save(path)) {
            std::fprintf(stderr, "venkal_tray_icon_preview: cannot write %s\n", qPrintable(path));
            return 1;
        }
        std::printf("%s\n", qPrintable(path));
    }
    std::printf("Rows: this desktop's theme, a light theme, a dark theme. Columns: idle and recording at 1x, at 2x, "
                "at 2x enlarged %d times.\n",
                kEnlarged);
    return 0;
}
