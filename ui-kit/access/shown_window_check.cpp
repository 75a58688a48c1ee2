#include "ui-kit/access/shown_window_check.h"

#include "ui-kit/surfaces/behind_glass.h"
#include "ui-kit/text/tracked_text.h"

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFontInfo>
#include <QGraphicsEffect>
#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QSet>
#include <QSlider>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOption>
#include <QTabBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolButton>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>

namespace venkal::shown_window_check {
namespace {

// WCAG's floors: 4.5 for text, 3 for large text (24 px, or 18.66 px bold) and for a symbol of
// the icon font (a graphic, drawn as a character of the private use area).
constexpr qreal textFloor = 4.5;
constexpr qreal largeTextFloor = 3.0;
constexpr int largeTextPixels = 24;
constexpr int largeBoldTextPixels = 19;

QString sizeText(const QSize& size)
{
    return QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
}

QString rectText(const QRect& rect)
{
    return QStringLiteral("%1x%2%3%4%5%6")
        .arg(rect.width())
        .arg(rect.height())
        .arg(rect.x() < 0 ? QString() : QStringLiteral("+"))
        .arg(rect.x())
        .arg(rect.y() < 0 ? QString() : QStringLiteral("+"))
        .arg(rect.y());
}

int distance(QRgb a, QRgb b)
{
    return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
}

// The style option a toolkit control paints itself with, which the toolkit keeps to the control
// and its subclasses.
template <typename Control, typename Option>
struct OptionOf : Control {
    static Option of(const Control& control)
    {
        Option option;
        (control.*(&OptionOf::initStyleOption))(&option);
        return option;
    }
};

// What the platform's style alone draws for `widget`, as the control's own paint asks it, on a
// clear picture of the widget's size; none for a control that is not drawn in one piece so (a
// menu, a message box, a tab bar, a spin box with its field), which is not judged by its pixels.
std::optional<QImage> platformDrawing(const QWidget& widget)
{
    QStyle* platform = QApplication::style();
    QImage image(widget.size() * widget.devicePixelRatio(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(widget.devicePixelRatio());
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setPen(widget.palette().color(QPalette::Text));
    painter.setFont(widget.font());
    if (const auto* bar = qobject_cast<const QScrollBar*>(&widget)) {
        QStyleOptionSlider option = OptionOf<QScrollBar, QStyleOptionSlider>::of(*bar);
        option.subControls = QStyle::SC_All;
        option.activeSubControls = QStyle::SC_None;
        platform->drawComplexControl(QStyle::CC_ScrollBar, &option, &painter, &widget);
    } else if (const auto* slider = qobject_cast<const QSlider*>(&widget)) {
        QStyleOptionSlider option = OptionOf<QSlider, QStyleOptionSlider>::of(*slider);
        option.subControls = QStyle::SC_SliderGroove | QStyle::SC_SliderHandle;
        if (slider->tickPosition() != QSlider::NoTicks)
            option.subControls |= QStyle::SC_SliderTickmarks;
        platform->drawComplexControl(QStyle::CC_Slider, &option, &painter, &widget);
    } else if (const auto* check = qobject_cast<const QCheckBox*>(&widget)) {
        const QStyleOptionButton option = OptionOf<QCheckBox, QStyleOptionButton>::of(*check);
        platform->drawControl(QStyle::CE_CheckBox, &option, &painter, &widget);
    } else if (const auto* radio = qobject_cast<const QRadioButton*>(&widget)) {
        const QStyleOptionButton option = OptionOf<QRadioButton, QStyleOptionButton>::of(*radio);
        platform->drawControl(QStyle::CE_RadioButton, &option, &painter, &widget);
    } else if (const auto* push = qobject_cast<const QPushButton*>(&widget)) {
        const QStyleOptionButton option = OptionOf<QPushButton, QStyleOptionButton>::of(*push);
        platform->drawControl(QStyle::CE_PushButton, &option, &painter, &widget);
    } else if (const auto* tool = qobject_cast<const QToolButton*>(&widget)) {
        const QStyleOptionToolButton option = OptionOf<QToolButton, QStyleOptionToolButton>::of(*tool);
        platform->drawComplexControl(QStyle::CC_ToolButton, &option, &painter, &widget);
    } else if (const auto* combo = qobject_cast<const QComboBox*>(&widget); combo && !combo->isEditable()) {
        const QStyleOptionComboBox option = OptionOf<QComboBox, QStyleOptionComboBox>::of(*combo);
        platform->drawComplexControl(QStyle::CC_ComboBox, &option, &painter, &widget);
        platform->drawControl(QStyle::CE_ComboBoxLabel, &option, &painter, &widget);
    } else if (const auto* progress = qobject_cast<const QProgressBar*>(&widget)) {
        const QStyleOptionProgressBar option = OptionOf<QProgressBar, QStyleOptionProgressBar>::of(*progress);
        platform->drawControl(QStyle::CE_ProgressBar, &option, &painter, &widget);
    } else {
        return std::nullopt;
    }
    return image;
}

// A control under a style sheet is the sheet's to draw only where a rule of it reaches the
// control: a sheet that styles a text field styles none of its scroll bars, which the sheet's
// style then hands to the platform's as they are. Such a control shows the platform's drawing
// pixel for pixel, whatever style object stands in front of it.
bool drawnAsThePlatformDraws(QWidget& widget)
{
    if (widget.size().isEmpty())
        return false;
    const std::optional<QImage> platform = platformDrawing(widget);
    if (!platform)
        return false;
    QImage own(platform->size(), QImage::Format_ARGB32_Premultiplied);
    own.setDevicePixelRatio(platform->devicePixelRatio());
    own.fill(Qt::transparent);
    widget.render(&own, QPoint(), QRegion(), QWidget::DrawChildren);
    qint64 unlike = 0;
    for (int y = 0; y < own.height(); ++y) {
        const auto* mine = reinterpret_cast<const QRgb*>(own.constScanLine(y));
        const auto* theirs = reinterpret_cast<const QRgb*>(platform->constScanLine(y));
        for (int x = 0; x < own.width(); ++x)
            unlike += distance(mine[x], theirs[x]) + std::abs(qAlpha(mine[x]) - qAlpha(theirs[x])) > 24;
    }
    // A hovered part or a focus frame the option leaves out changes a few pixels, a look of
    // the sheet's far more.
    return unlike * 100 <= qint64(own.width()) * own.height();
}

// The controls the kit draws in a look of its own: one of these drawn by the platform's style
// alone (no style of the kit's, no rule of a style sheet, no chrome of the kit's button over
// it) stands out among the kit's.
bool drawnInStockLook(QWidget& widget)
{
    static const QMetaObject* const stock[] = { &QPushButton::staticMetaObject, &QToolButton::staticMetaObject,
        &QCheckBox::staticMetaObject, &QRadioButton::staticMetaObject, &QComboBox::staticMetaObject, &QMenu::staticMetaObject,
        &QMessageBox::staticMetaObject, &QScrollBar::staticMetaObject, &QTabBar::staticMetaObject, &QSpinBox::staticMetaObject,
        &QDoubleSpinBox::staticMetaObject, &QSlider::staticMetaObject, &QProgressBar::staticMetaObject };
    const QMetaObject* meta = widget.metaObject();
    // A combo box's list pops up in a container of the toolkit's own.
    const bool comboList = qstrcmp(meta->className(), "QComboBoxPrivateContainer") == 0;
    if (!comboList && std::find(std::begin(stock), std::end(stock), meta) == std::end(stock))
        return false;
    // The kit's button chrome paints over a toolkit button in the kit's look.
    if (widget.property("venkalButtonChrome").isValid())
        return false;
    if (widget.property(desktopLookProperty).toBool())
        return false;
    if (widget.style() == QApplication::style())
        return true;
    return qstrcmp(widget.style()->metaObject()->className(), "QStyleSheetStyle") == 0 && drawnAsThePlatformDraws(widget);
}

bool readsMarkup(const QLabel& label)
{
    switch (label.textFormat()) {
    case Qt::PlainText:
        return false;
    case Qt::RichText:
    case Qt::MarkdownText:
        return true;
    default:
        // Qt's automatic format: markup when the text looks like it.
        return Qt::mightBeRichText(label.text());
    }
}

bool isScrollViewport(const QWidget& widget)
{
    const auto* area = qobject_cast<const QAbstractScrollArea*>(widget.parentWidget());
    return area && area->viewport() == &widget;
}

// Where `widget` is drawn in `window`: `clip`, its rectangle cut by its parents' up to a
// scroll area's viewport (what a parent too small cuts off); `shown`, cut by all of them (what
// scrolled out of view is not shown either).
struct Placement {
    QRect clip;
    QRect shown;
};

Placement placementOf(const QWidget& widget, const QWidget& window)
{
    const QRect own(widget.mapTo(&window, QPoint(0, 0)), widget.size());
    Placement placement { own, own };
    bool scrolled = false;
    // The window's parent, when it has one, is another window.
    for (const QWidget* parent = &widget == &window ? nullptr : widget.parentWidget(); parent && parent != &window;
         parent = parent->parentWidget()) {
        const QRect bounds(parent->mapTo(&window, QPoint(0, 0)), parent->size());
        scrolled = scrolled || isScrollViewport(*parent);
        if (!scrolled)
            placement.clip &= bounds;
        placement.shown &= bounds;
    }
    placement.shown &= window.rect();
    if (placement.clip.isEmpty())
        placement.clip = QRect(own.topLeft(), QSize(0, 0));
    return placement;
}

// Below this opacity what a text is drawn on is a glass: what shows is mostly what lies behind
// the window. Below the faintest tint nothing of the window's is there at all (a panel's clear
// margin).
constexpr int seeThroughAlpha = 200;
constexpr int clearAlpha = 4;

// The most frequent colour of the pixels in `area` (sampled) and whether one of them is close to
// `colour`; the pixel most unlike the most frequent colour stands for the text where none is.
struct Pixels {
    QRgb background = 0;
    QRgb farthest = 0;
    bool holdsColour = false;
};

std::optional<Pixels> pixelsIn(const QImage& image, const QRect& area, QRgb colour)
{
    const QRect inImage = area & image.rect();
    if (inImage.width() < 2 || inImage.height() < 2)
        return std::nullopt;
    // About three hundred samples for the background, whatever the size: a text covers the
    // lesser part of its room.
    const qint64 pixels = qint64(inImage.width()) * inImage.height();
    const int stride = std::max(1, int(std::sqrt(double(pixels) / 300.0)));
    // Counted by near colours first: over a gradient (the creative wallpaper through a glass) no
    // two pixels are alike, and a line of one colour in the room (a focus ring along its edge)
    // outnumbered the ground it crosses. The ground is then the most frequent colour of the most
    // frequent band.
    const auto band = [](QRgb pixel) { return pixel & 0xF0F0F0F0u; };
    QHash<QRgb, int> bands;
    QHash<QRgb, int> counts;
    for (int y = inImage.top(); y <= inImage.bottom(); y += stride) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = inImage.left(); x <= inImage.right(); x += stride) {
            ++bands[band(line[x])];
            ++counts[line[x]];
        }
    }
    QRgb ground = 0;
    int most = 0;
    for (auto entry = bands.cbegin(); entry != bands.cend(); ++entry) {
        if (entry.value() > most) {
            most = entry.value();
            ground = entry.key();
        }
    }
    Pixels found;
    most = 0;
    for (auto entry = counts.cbegin(); entry != counts.cend(); ++entry) {
        if (band(entry.key()) == ground && entry.value() > most) {
            most = entry.value();
            found.background = entry.key();
        }
    }
    // Drawn on a see-through window's clear margin: what shows there is the screen's alone, not
    // the window's to tell.
    if (qAlpha(found.background) < clearAlpha)
        return std::nullopt;
    const auto eachPixel = [&](const auto& take) {
        for (int y = inImage.top(); y <= inImage.bottom(); ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            for (int x = inImage.left(); x <= inImage.right(); ++x) {
                if (!take(line[x]))
                    return;
            }
        }
    };
    eachPixel([&](QRgb pixel) {
        found.holdsColour = distance(pixel, colour) < 48;
        return !found.holdsColour;
    });
    // Only where the colour it says does not show is what shows wanted.
    if (!found.holdsColour) {
        int farthest = -1;
        eachPixel([&](QRgb pixel) {
            if (const int away = distance(pixel, found.background); away > farthest) {
                farthest = away;
                found.farthest = pixel;
            }
            return true;
        });
    }
    return found;
}

QColor over(const QColor& top, const QColor& under)
{
    const qreal alpha = top.alphaF();
    return QColor::fromRgbF(float(top.redF() * alpha + under.redF() * (1 - alpha)), float(top.greenF() * alpha + under.greenF() * (1 - alpha)),
        float(top.blueF() * alpha + under.blueF() * (1 - alpha)));
}

bool isSymbol(const QString& text)
{
    const QList<uint> characters = text.toUcs4();
    return !characters.isEmpty() && std::all_of(characters.begin(), characters.end(), [](uint character) {
        return QChar::category(char32_t(character)) == QChar::Other_PrivateUse || QChar::isSpace(char32_t(character));
    });
}

// A text drawn in `colour` over `area` of the window's picture, under the floor for its size.
// `statedColour`: the window shows only part of the text's room (a scroll area's edge cuts
// through its lines), whose pixels hold the soft edges of cut glyphs, or the text is faded by
// intent: its colour is the one it says, never read from those pixels.
// The verdict on a measured pair: nothing at or over the floor of the text's size, else the
// ratio with the colours it was measured between.
std::optional<QString> underTheFloor(
    qreal ratio, const QColor& text, const QColor& background, int pixelSize, bool bold, const QString& shown)
{
    const bool symbol = isSymbol(shown);
    const qreal floor
        = symbol || pixelSize >= largeTextPixels || (bold && pixelSize >= largeBoldTextPixels) ? largeTextFloor : textFloor;
    if (ratio >= floor)
        return std::nullopt;
    return QStringLiteral("%1:1 under the floor %2:1 (%3 px%4): %5 on %6")
        .arg(ratio, 0, 'f', 2)
        .arg(floor, 0, 'f', 1)
        .arg(pixelSize)
        .arg(symbol ? QStringLiteral(", a symbol") : QString())
        .arg(text.name(), background.name());
}

std::optional<QString> lowContrast(
    const QImage& image, const QRect& area, const QColor& colour, int pixelSize, bool bold, const QString& shown, bool statedColour)
{
    // A text drawn clear on purpose (a mark that keeps its room, shown only on the chosen row)
    // shows nothing to read.
    if (colour.alpha() == 0)
        return std::nullopt;
    const qreal scale = image.devicePixelRatio();
    const QRect inPixels(QPoint(int(area.x() * scale), int(area.y() * scale)), QSize(int(area.width() * scale), int(area.height() * scale)));
    const std::optional<Pixels> pixels = pixelsIn(image, inPixels, colour.rgb());
    if (!pixels)
        return std::nullopt;
    // Neither the colour it says nor any other shows there: something else covers it.
    if (!pixels->holdsColour && distance(pixels->farthest, pixels->background) < 48)
        return std::nullopt;
    // A box all but opaque (a field of a see-through panel) shows a little of what lies behind
    // the window: judged over black and over white, the text keeps the better of the two. A
    // glass shows mostly what lies behind it, which the program does not choose: its words must
    // read over each thing a screen may show there, so they keep the worse.
    const QColor box = QColor::fromRgba(pixels->background);
    const bool glass = box.alpha() < seeThroughAlpha;
    const QList<QColor> backdrops = glass ? QList<QColor> { behind_glass::withoutCompositor(), behind_glass::veiledWallpaper() }
                                          : QList<QColor> { QColor(Qt::black), QColor(Qt::white) };
    QColor background = QColor::fromRgb(pixels->background);
    QColor text;
    qreal ratio = -1;
    for (const QColor& behind : backdrops) {
        const QColor under = box.alpha() == 255 ? QColor::fromRgb(box.rgb()) : over(box, behind);
        // The colour the widget says it draws in, when its pixels show it; else what they show.
        const QColor drawn = pixels->holdsColour || colour.alpha() < 255 || statedColour || box.alpha() < 255
            ? over(colour, under)
            : QColor::fromRgb(pixels->farthest);
        if (const qreal measured = contrastRatio(drawn, under); ratio < 0 || (glass ? measured < ratio : measured > ratio)) {
            ratio = measured;
            text = drawn;
            background = under;
        }
    }
    return underTheFloor(ratio, text, background, pixelSize, bold, shown);
}

qreal luminance(const QColor& colour)
{
    const auto channel = [](float value) { return value <= 0.03928f ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) + 0.0722 * channel(colour.blueF());
}

enum class Dot { none, red, yellow, green };

Dot dotColour(QRgb pixel)
{
    const int r = qRed(pixel);
    const int g = qGreen(pixel);
    const int b = qBlue(pixel);
    if (qAlpha(pixel) < 200)
        return Dot::none;
    if (r > 180 && g < 140 && b < 140 && r - g > 80)
        return Dot::red;
    if (r > 180 && g > 140 && b < 110 && r - b > 100 && std::abs(r - g) < 90)
        return Dot::yellow;
    if (g > 150 && r < 140 && b < 140 && g - r > 60 && g - b > 50)
        return Dot::green;
    return Dot::none;
}

struct Blob {
    Dot colour;
    QRect bounds;
};

// The round blobs of the three colours: each as wide as high, between 6 and 24 pixels, filling
// most of its square as a disc does.
QList<Blob> roundBlobs(const QImage& image)
{
    const int width = image.width();
    const int height = image.height();
    std::vector<Dot> colours(size_t(width) * size_t(height), Dot::none);
    for (int y = 0; y < height; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < width; ++x)
            colours[size_t(y) * size_t(width) + size_t(x)] = dotColour(line[x]);
    }
    std::vector<bool> seen(colours.size(), false);
    QList<Blob> blobs;
    std::vector<int> stack;
    for (int start = 0; start < int(colours.size()); ++start) {
        if (colours[size_t(start)] == Dot::none || seen[size_t(start)])
            continue;
        const Dot colour = colours[size_t(start)];
        QRect bounds(start % width, start / width, 1, 1);
        int count = 0;
        stack.assign(1, start);
        seen[size_t(start)] = true;
        while (!stack.empty()) {
            const int at = stack.back();
            stack.pop_back();
            ++count;
            const int x = at % width;
            const int y = at / width;
            bounds |= QRect(x, y, 1, 1);
            const int neighbours[] = { x > 0 ? at - 1 : -1, x + 1 < width ? at + 1 : -1, y > 0 ? at - width : -1, y + 1 < height ? at + width : -1 };
            for (const int next : neighbours) {
                if (next >= 0 && !seen[size_t(next)] && colours[size_t(next)] == colour) {
                    seen[size_t(next)] = true;
                    stack.push_back(next);
                }
            }
        }
        const int side = std::max(bounds.width(), bounds.height());
        if (side < 6 || side > 24 || std::abs(bounds.width() - bounds.height()) > side / 4)
            continue;
        if (count < 0.6 * bounds.width() * bounds.height())
            continue;
        blobs.append({ colour, bounds });
    }
    return blobs;
}

} // namespace

QSize labelNeeds(const QLabel& label)
{
    if (label.wordWrap())
        return QSize(label.width(), label.heightForWidth(label.width()));
    return label.sizeHint();
}

QString objectPath(const QWidget& widget, const QWidget* window)
{
    QStringList object;
    for (const QWidget* part = &widget; part && part != window; part = part->parentWidget()) {
        if (!part->objectName().isEmpty() || part == &widget)
            object.prepend(part->objectName().isEmpty() ? QString::fromLatin1(part->metaObject()->className()) : part->objectName());
    }
    if (object.isEmpty())
        object << (widget.objectName().isEmpty() ? QString::fromLatin1(widget.metaObject()->className()) : widget.objectName());
    return object.join(QLatin1Char('/'));
}

qreal contrastRatio(const QColor& first, const QColor& second)
{
    const qreal a = luminance(first);
    const qreal b = luminance(second);
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

namespace {

// Whether each of the three colours shows on a grid of every third pixel (a dot 6 pixels wide
// holds some of it): most windows have not all three, and are not searched pixel by pixel.
bool holdsEveryDotColour(const QImage& image)
{
    bool red = false, yellow = false, green = false;
    for (int y = 0; y < image.height(); y += 3) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); x += 3) {
            switch (dotColour(line[x])) {
            case Dot::red:
                red = true;
                break;
            case Dot::yellow:
                yellow = true;
                break;
            case Dot::green:
                green = true;
                break;
            case Dot::none:
                break;
            }
        }
        if (red && yellow && green)
            return true;
    }
    return false;
}

} // namespace

QRect windowButtonDots(const QImage& picture)
{
    const QImage image = picture.convertToFormat(QImage::Format_ARGB32);
    if (!holdsEveryDotColour(image))
        return {};
    const QList<Blob> blobs = roundBlobs(image);
    for (const Blob& red : blobs) {
        if (red.colour != Dot::red)
            continue;
        for (const Blob& yellow : blobs) {
            const int step = yellow.bounds.center().x() - red.bounds.center().x();
            if (yellow.colour != Dot::yellow || step <= red.bounds.width() || step > 4 * red.bounds.width()
                || std::abs(yellow.bounds.center().y() - red.bounds.center().y()) > 2)
                continue;
            for (const Blob& green : blobs) {
                if (green.colour == Dot::green && std::abs(green.bounds.center().y() - red.bounds.center().y()) <= 2
                    && std::abs(green.bounds.center().x() - yellow.bounds.center().x() - step) <= 3)
                    return red.bounds | yellow.bounds | green.bounds;
            }
        }
    }
    return {};
}

namespace {

// Whether another widget of the window lies over the middle of `room` (in the window's
// coordinates) above `widget`: a dialog laid over a sheet, say. What shows there is that widget's,
// not the text's, and is judged as its own.
// Whether the widget, or a parent inside the window, is drawn faded by an opacity effect: an item
// the design sets aside (a suggestion ignored) tells its state by the fade, as an inactive control
// does by its dimmed words. Its words are judged in the colours they are given, not in the faded
// pixels.
bool fadedByIntent(const QWidget& widget, const QWidget& window)
{
    for (const QWidget* part = &widget; part && part != &window; part = part->parentWidget()) {
        if (const auto* fade = qobject_cast<const QGraphicsOpacityEffect*>(part->graphicsEffect()); fade && fade->isEnabled() && fade->opacity() < 1.0)
            return true;
    }
    return false;
}

bool coveredByAnother(QWidget& window, const QWidget& widget, const QRect& room)
{
    if (room.isEmpty())
        return false;
    const QWidget* top = window.childAt(room.center());
    if (!top || top == &widget || widget.isAncestorOf(top) || top->isAncestorOf(&widget))
        return false;
    // A widget that takes no pointer (a label, a decoration under it) is passed by childAt: the
    // one found covers the text only when it is stacked above it, a later child of their
    // common parent's.
    const QWidget* mine = &widget;
    while (mine->parentWidget() && !mine->parentWidget()->isAncestorOf(top))
        mine = mine->parentWidget();
    const QWidget* parent = mine->parentWidget();
    if (!parent)
        return false;
    const QWidget* theirs = top;
    while (theirs->parentWidget() != parent)
        theirs = theirs->parentWidget();
    const QObjectList& order = parent->children();
    return order.indexOf(theirs) > order.indexOf(mine);
}

// What an editable field shows the person: its text, or while empty the placeholder it offers
// instead, in the colours it is drawn in, and the room it writes in (a text edit's viewport). A
// field holding neither shows no text.
struct EditableText {
    QString text;
    QList<QColor> colours;
    const QWidget* room = nullptr;
    // Selected words are drawn in the highlight's text colour on the highlight, whatever colour
    // they have of their own: judged as that pair. The words left unselected are judged in the
    // lines the selection leaves (in the room's coordinates); none when it takes every line.
    struct Selection {
        QString text;
        QColor colour;
        QColor background;
        std::optional<QRect> unselectedLines;
    };
    std::optional<Selection> selection;
};

// A document's text is drawn in its characters' own colour where they have one (a view that
// colours its text leaves its palette as it was), in the palette's elsewhere.
QList<QColor> documentColours(const QTextDocument& document, const QColor& palette)
{
    QList<QColor> colours;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
            const QTextFragment piece = fragment.fragment();
            if (!piece.isValid() || piece.text().trimmed().isEmpty())
                continue;
            const QBrush brush = piece.charFormat().foreground();
            const QColor colour = brush.style() == Qt::NoBrush ? palette : brush.color();
            if (!colours.contains(colour))
                colours.append(colour);
        }
    }
    return colours.isEmpty() ? QList<QColor> { palette } : colours;
}

// The selection a text edit draws: the band of lines from its first selected character's to
// its last's, and the lines above or below it, whichever is taller, as the unselected words' room.
template <typename Edit>
EditableText::Selection selectionOf(const Edit& edit, QPalette::ColorGroup group)
{
    const QTextCursor cursor = edit.textCursor();
    QTextCursor first(edit.document());
    first.setPosition(cursor.selectionStart());
    QTextCursor last(edit.document());
    last.setPosition(cursor.selectionEnd());
    const QRect room = edit.viewport()->rect();
    const int top = edit.cursorRect(first).top();
    const int bottom = edit.cursorRect(last).bottom();
    const QRect above(room.left(), room.top(), room.width(), top - room.top());
    const QRect below(room.left(), bottom + 1, room.width(), room.bottom() - bottom);
    const QRect rest = above.height() >= below.height() ? above : below;
    const QPalette colours = edit.palette();
    return { cursor.selectedText().replace(QChar(0x2029), QLatin1Char('\n')), colours.color(group, QPalette::HighlightedText),
        colours.color(group, QPalette::Highlight), rest.height() > 0 ? std::optional<QRect>(rest) : std::nullopt };
}

std::optional<EditableText> editableTextOf(const QWidget& widget)
{
    const auto shown = [&](const QString& text, const QString& placeholder, const QWidget* room,
                           const QTextDocument* document) -> std::optional<EditableText> {
        const bool empty = text.trimmed().isEmpty();
        const QString words = empty ? placeholder : text;
        if (words.trimmed().isEmpty())
            return std::nullopt;
        const QColor palette = widget.palette().color(empty ? QPalette::PlaceholderText : QPalette::Text);
        return EditableText { words, document && !empty ? documentColours(*document, palette) : QList<QColor> { palette }, room, {} };
    };
    // A text edit draws its selection in the focused group's colours, a line edit in its window's.
    const QPalette::ColorGroup editGroup = widget.hasFocus() ? QPalette::Active : QPalette::Inactive;
    if (const auto* line = qobject_cast<const QLineEdit*>(&widget)) {
        std::optional<EditableText> editable = shown(line->displayText(), line->placeholderText(), line, nullptr);
        if (editable && line->hasSelectedText()) {
            const QPalette::ColorGroup group = widget.isActiveWindow() ? QPalette::Active : QPalette::Inactive;
            // One line: the words left out of a selection share its room, judged in it as before.
            const bool whole = line->selectedText().size() == line->displayText().size();
            editable->selection = EditableText::Selection { line->selectedText(), line->palette().color(group, QPalette::HighlightedText),
                line->palette().color(group, QPalette::Highlight), whole ? std::nullopt : std::optional<QRect>(line->rect()) };
        }
        return editable;
    }
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(&widget)) {
        std::optional<EditableText> editable = shown(plain->toPlainText(), plain->placeholderText(), plain->viewport(), plain->document());
        if (editable && plain->textCursor().hasSelection())
            editable->selection = selectionOf(*plain, editGroup);
        return editable;
    }
    if (const auto* rich = qobject_cast<const QTextEdit*>(&widget)) {
        std::optional<EditableText> editable = shown(rich->toPlainText(), rich->placeholderText(), rich->viewport(), rich->document());
        if (editable && rich->textCursor().hasSelection())
            editable->selection = selectionOf(*rich, editGroup);
        return editable;
    }
    return std::nullopt;
}

// A see-through panel draws its surface itself, over a window left clear: one whose drawing
// leaves all but its words clear shows, where no compositor runs, black round them (a glass of
// the faintest tint is painted all the same). The share of its pixels not clear, of a picture
// of the window as it draws itself; none for a picture with nothing in it.
constexpr qreal unpaintedShare = 0.15;

std::optional<qreal> paintedShare(const QImage& image)
{
    const qint64 all = qint64(image.width()) * image.height();
    if (all == 0)
        return std::nullopt;
    qint64 painted = 0;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            painted += qAlpha(line[x]) >= 4;
    }
    return qreal(painted) / qreal(all);
}

} // namespace

// The cells of a toolkit item view (the calendar's day names and days) in view that lose
// part of their one-line text: the toolkit's item lays the line out in fractions of a pixel
// and elides what passes its room, so a name 0.3 px too wide reads "…". Measured as the item
// draws it: its font, inside the style's text margins; a cell with an icon is left out, its
// room depends on the icon.
QList<Finding> cutCells(const QAbstractItemView& view, const QString& object)
{
    QList<Finding> found;
    const QAbstractItemModel* model = view.model();
    if (!model)
        return found;
    const QModelIndex root = view.rootIndex();
    const QRect inView = view.viewport()->rect();
    const qreal margins = 2 * (view.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &view) + 1);
    for (int row = 0; row < model->rowCount(root); ++row) {
        for (int column = 0; column < model->columnCount(root); ++column) {
            const QModelIndex cell = model->index(row, column, root);
            const QRect place = view.visualRect(cell);
            if (place.isEmpty() || !inView.intersects(place) || cell.data(Qt::DecorationRole).isValid())
                continue;
            const QString text = cell.data(Qt::DisplayRole).toString();
            if (text.isEmpty() || text.contains(QLatin1Char('\n')))
                continue;
            const QVariant font = cell.data(Qt::FontRole);
            const QFontMetricsF metrics(font.isValid() ? font.value<QFont>() : view.font(), &view);
            const qreal needs = metrics.horizontalAdvance(text);
            const qreal has = place.width() - margins;
            if (needs > has)
                found.append({ QStringLiteral("clipped"), object,
                    QStringLiteral("cell %1,%2 needs %3 px, has %4 px").arg(row).arg(column).arg(needs, 0, 'f', 1).arg(has, 0, 'f', 1),
                    text });
        }
    }
    return found;
}

QList<Finding> check(QWidget& window, const DrawnTexts& drawn)
{
    QList<Finding> findings;
    const QString windowObject = objectPath(window, nullptr);
    if (const QScreen* screen = window.screen()) {
        const QRect frame = window.frameGeometry();
        const QRect bounds = screen->geometry();
        // At a scale factor the frame's logical pixels are rounded: one past the edge is none.
        if (!bounds.adjusted(-1, -1, 1, 1).contains(frame)) {
            findings.append({ QStringLiteral("off screen"), windowObject,
                QStringLiteral("frame %1 past the screen %2 by %3 left, %4 above, %5 right, %6 below")
                    .arg(rectText(frame), rectText(bounds))
                    .arg(std::max(0, bounds.left() - frame.left()))
                    .arg(std::max(0, bounds.top() - frame.top()))
                    .arg(std::max(0, frame.right() - bounds.right()))
                    .arg(std::max(0, frame.bottom() - bounds.bottom())),
                window.windowTitle() });
        }
    }
    const QImage image = window.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    if (window.testAttribute(Qt::WA_TranslucentBackground) && window.isWindow()) {
        if (const std::optional<qreal> covered = paintedShare(image); covered && *covered < unpaintedShare)
            findings.append({ QStringLiteral("unpainted surface"), windowObject,
                QStringLiteral("%1% of its %2 painted").arg(qRound(*covered * 100)).arg(sizeText(window.size())), window.windowTitle() });
    }
    if (const QRect dots = windowButtonDots(image); !dots.isEmpty()) {
        const qreal scale = image.devicePixelRatio();
        findings.append({ QStringLiteral("window controls"), windowObject,
            QStringLiteral("red, yellow and green dots at %1").arg(rectText(QRect(QPoint(int(dots.x() / scale), int(dots.y() / scale)),
                QSize(int(dots.width() / scale), int(dots.height() / scale))))),
            QString() });
    }

    QList<QWidget*> widgets { &window };
    widgets += window.findChildren<QWidget*>();
    QSet<const QWidget*> stockLooks;
    for (QWidget* widget : std::as_const(widgets)) {
        // A window of its own inside this one (a dialog, a popup) is checked as the window it is.
        if (widget->window() != &window || (widget != &window && !widget->isVisibleTo(&window)))
            continue;
        bool insideStock = false;
        for (const QWidget* parent = widget->parentWidget(); parent && !insideStock; parent = parent->parentWidget())
            insideStock = stockLooks.contains(parent);
        if (insideStock)
            continue;
        const QString object = objectPath(*widget, &window);
        if (drawnInStockLook(*widget)) {
            stockLooks.insert(widget);
            QString text;
            if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
                text = button->text();
            else if (const auto* box = qobject_cast<const QMessageBox*>(widget))
                text = box->text();
            else if (const auto* combo = qobject_cast<const QComboBox*>(widget))
                text = combo->currentText();
            findings.append({ QStringLiteral("stock look"), object,
                QStringLiteral("a %1 of %2 drawn by the platform's style%3")
                    .arg(QString::fromLatin1(widget->metaObject()->className()), sizeText(widget->size()),
                        // Said so the view's author knows the sheet over it left it as it was.
                        widget->style() == QApplication::style() ? QString() : QStringLiteral(", under a style sheet none of whose rules reach it")),
                text });
            continue;
        }
        const Placement placement = placementOf(*widget, window);
        if (auto* label = qobject_cast<QLabel*>(widget); label && !label->text().isEmpty()) {
            const QString text = label->text();
            const QSize needs = labelNeeds(*label);
            const QSize has = placement.clip.size();
            if (needs.width() > has.width() + 1 || needs.height() > has.height() + 2) {
                findings.append({ QStringLiteral("clipped"), object,
                    QStringLiteral("needs %1, has %2").arg(sizeText(needs), sizeText(has)), text });
            } else if (text.endsWith(QChar(0x2026)) || text.endsWith(QLatin1String("..."))) {
                findings.append({ QStringLiteral("elided"), object, QStringLiteral("shortened in %1").arg(sizeText(has)), text });
            }
            const bool markup = readsMarkup(*label);
            if (markup)
                findings.append({ QStringLiteral("rich text"), object,
                    label->textFormat() == Qt::RichText ? QStringLiteral("rich text format") : QStringLiteral("automatic format read as markup"),
                    text });
            if (label->isEnabled() && !placement.shown.isEmpty()) {
                const QRect contents(label->mapTo(&window, label->contentsRect().topLeft()), label->contentsRect().size());
                const QRect area = placement.shown & contents;
                const QFontInfo font(label->font());
                const bool faded = fadedByIntent(*label, window);
                // Markup's spans are drawn in their own colours, each read as a text view's are.
                const QColor own = label->palette().color(label->foregroundRole());
                QList<QColor> colours { own };
                QString words = text;
                if (markup) {
                    QTextDocument document;
                    document.setHtml(text);
                    colours = documentColours(document, own);
                    words = document.toPlainText();
                }
                if (!coveredByAnother(window, *label, area)) {
                    for (const QColor& colour : colours) {
                        if (const auto low = lowContrast(image, area, colour, font.pixelSize(), font.bold(), words, area != contents || faded)) {
                            findings.append({ QStringLiteral("low contrast"), object, *low, words });
                            break;
                        }
                    }
                }
            }
        }
        if (const auto* items = qobject_cast<const QAbstractItemView*>(widget); items && !placement.shown.isEmpty())
            findings += cutCells(*items, object);
        // The kit's label keeps its line limit (it elides to it, on purpose): its lines' height
        // at its width is what it needs, its parents' room what it has, painted or not.
        if (auto* tracked = qobject_cast<TrackedTextLabel*>(widget); tracked && !tracked->text().isEmpty()) {
            const QSize needs(tracked->width(), tracked->heightForWidth(tracked->width()));
            const QSize has = placement.clip.size();
            if (needs.height() > has.height() + 2)
                findings.append({ QStringLiteral("clipped"), object,
                    QStringLiteral("needs %1, has %2").arg(sizeText(needs), sizeText(has)), tracked->text() });
        }
        // What a person types or is offered to type reads under the same floor as a label.
        if (const std::optional<EditableText> editable = widget->isEnabled() ? editableTextOf(*widget) : std::nullopt) {
            const Placement room = editable->room == widget ? placement : placementOf(*editable->room, window);
            const QRect contents(editable->room->mapTo(&window, editable->room->contentsRect().topLeft()), editable->room->contentsRect().size());
            const QRect area = room.shown & contents;
            const QFontInfo font(widget->font());
            if (!area.isEmpty() && !coveredByAnother(window, *widget, area)) {
                const EditableText::Selection* selection = editable->selection ? &*editable->selection : nullptr;
                if (selection) {
                    const QColor under = over(selection->background, widget->palette().color(QPalette::Base));
                    if (const auto low = underTheFloor(contrastRatio(over(selection->colour, under), under), selection->colour, under,
                            font.pixelSize(), font.bold(), selection->text))
                        findings.append({ QStringLiteral("low contrast"), object, *low, selection->text });
                }
                const std::optional<QRect> unselected = !selection ? std::optional<QRect>(area)
                    : selection->unselectedLines
                    ? std::optional<QRect>(area & QRect(editable->room->mapTo(&window, selection->unselectedLines->topLeft()), selection->unselectedLines->size()))
                    : std::nullopt;
                for (const QColor& colour : editable->colours) {
                    if (!unselected || unselected->isEmpty())
                        break;
                    if (const auto low = lowContrast(image, *unselected, colour, font.pixelSize(), font.bold(), editable->text, area != contents)) {
                        findings.append({ QStringLiteral("low contrast"), object, *low, editable->text });
                        break;
                    }
                }
            }
        }
        if (drawn && widget->isEnabled() && !placement.shown.isEmpty()) {
            for (const DrawnText& text : drawn(*widget)) {
                const QRect room(widget->mapTo(&window, text.room.toAlignedRect().topLeft()), text.room.toAlignedRect().size());
                const QRect shown = room & placement.shown;
                if (const auto low = coveredByAnother(window, *widget, shown)
                        ? std::nullopt
                        : lowContrast(image, shown, text.colour, text.pixelSize, text.bold, text.text, shown != room || fadedByIntent(*widget, window)))
                    findings.append({ QStringLiteral("low contrast"), object, *low, text.text });
            }
        }
    }
    return findings;
}

}  // namespace venkal::shown_window_check
