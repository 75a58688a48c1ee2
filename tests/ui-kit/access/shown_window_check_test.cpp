#include "ui-kit/access/shown_window_check.h"

#include "ui-kit/layout/overlay_scroll_bar.h"
#include "ui-kit/text/plain_label.h"
#include "ui-kit/text/tracked_text.h"

#include <QCheckBox>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHeaderView>
#include <QGraphicsEffect>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QMenu>
#include <QScrollBar>
#include <QStyle>
#include <QTableWidget>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <optional>

namespace venkal {
namespace {

using shown_window_check::Finding;

// A window of one colour holding what `build` puts in it, shown; its findings of `kind`.
QList<Finding> findingsOf(const QString& kind, const std::function<void(QWidget&)>& build, const QColor& fill = QColor(0xF4, 0xF4, 0xF4),
    const shown_window_check::DrawnTexts& drawn = {})
{
    QWidget window;
    window.setObjectName(QStringLiteral("window"));
    window.setAutoFillBackground(true);
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, fill);
    window.setPalette(palette);
    window.setGeometry(40, 40, 320, 200);
    build(window);
    window.show();
    QList<Finding> found;
    for (const Finding& finding : shown_window_check::check(window, drawn)) {
        if (finding.kind == kind)
            found.append(finding);
    }
    return found;
}

QString describe(const QList<Finding>& findings)
{
    QStringList lines;
    for (const Finding& finding : findings)
        lines << finding.kind + u' ' + finding.object + u' ' + finding.measured + u' ' + finding.text;
    return lines.isEmpty() ? QStringLiteral("(none)") : lines.join(u'\n');
}

QLabel* labelIn(QWidget& parent, const QString& text, const QRect& geometry, const QString& name = QStringLiteral("label"))
{
    auto* label = new PlainLabel(text, &parent);
    label->setObjectName(name);
    label->setGeometry(geometry);
    return label;
}

const QString kSentence = QStringLiteral("A sentence far wider than forty pixels");

// Every label against the room it is drawn in: its own, cut by a parent too small for it (a
// row 0 px high never paints), but not by a scroll area's viewport it is scrolled out of.
TEST(ShownWindowCheck, EveryLabelIsMeasuredInTheRoomItIsDrawnIn)
{
    const struct {
        const char* what;
        std::function<void(QWidget&)> build;
        bool cut;
    } cases[] = {
        { "narrower than its line", [](QWidget& window) { labelIn(window, kSentence, QRect(0, 0, 40, 20)); }, true },
        { "0 px high", [](QWidget& window) { labelIn(window, kSentence, QRect(0, 0, 300, 0)); }, true },
        { "in a row shorter than it",
            [](QWidget& window) {
                auto* row = new QWidget(&window);
                row->setGeometry(0, 0, 300, 6);
                labelIn(*row, kSentence, QRect(0, 0, 300, 30));
            },
            true },
        { "with room", [](QWidget& window) { labelIn(window, kSentence, QRect(0, 0, 300, 30)); }, false },
        // The kit's own label, measured though it never painted: its wrapped lines in a row too short.
        { "the kit's label in a row shorter than its lines",
            [](QWidget& window) {
                auto* row = new QWidget(&window);
                row->setGeometry(0, 0, 120, 0);
                auto* label = new TrackedTextLabel(row);
                label->setObjectName(QStringLiteral("label"));
                label->setText(kSentence);
                label->setGeometry(0, 0, 120, 60);
            },
            true },
        { "the kit's label with room",
            [](QWidget& window) {
                auto* label = new TrackedTextLabel(&window);
                label->setObjectName(QStringLiteral("label"));
                label->setText(kSentence);
                label->setGeometry(0, 0, 120, 80);
            },
            false },
        // A window of its own inside this one (a sheet's dialog) is checked as that window.
        { "in a window of its own inside",
            [](QWidget& window) {
                auto* dialog = new QWidget(&window, Qt::Window);
                dialog->setGeometry(60, 60, 200, 100);
                labelIn(*dialog, kSentence, QRect(0, 0, 40, 20));
                dialog->show();
            },
            false },
        { "scrolled out of view",
            [](QWidget& window) {
                auto* area = new QScrollArea(&window);
                area->setGeometry(0, 0, 300, 60);
                auto* content = new QWidget;
                content->resize(280, 400);
                labelIn(*content, kSentence, QRect(0, 300, 280, 30));
                area->setWidget(content);
                OverlayScrollBar::apply(*area->verticalScrollBar(), Qt::gray);
                OverlayScrollBar::apply(*area->horizontalScrollBar(), Qt::gray);
            },
            false },
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.what);
        const QList<Finding> cut = findingsOf(QStringLiteral("clipped"), each.build);
        EXPECT_EQ(cut.size(), each.cut ? 1 : 0) << describe(cut).toStdString();
        if (!cut.isEmpty()) {
            EXPECT_EQ(cut.first().text, kSentence);
            EXPECT_TRUE(cut.first().object.endsWith(QStringLiteral("label"))) << cut.first().object.toStdString();
            EXPECT_TRUE(cut.first().measured.startsWith(QStringLiteral("needs "))) << cut.first().measured.toStdString();
        }
    }
    // A text the view shortened itself ends in "…": told, for the reader to judge.
    const QList<Finding> shortened = findingsOf(
        QStringLiteral("elided"), [](QWidget& window) { labelIn(window, QString::fromUtf8("Ganztägige Termine werden ni…"), QRect(0, 0, 300, 30)); });
    EXPECT_EQ(shortened.size(), 1) << describe(shortened).toStdString();
}

// A toolkit control the platform's style draws, among the kit's: a button, a scroll bar, a
// message box (once, not again for its buttons). The kit's own look (its button chrome, its
// scroll bar's style, a style sheet) is not one.
TEST(ShownWindowCheck, AControlInThePlatformsStockLookIsFound)
{
    // A menu laid into the window, as the picture tool shows the tray's.
    const auto menuIn = [](QWidget& window) {
        auto* menu = new QMenu(&window);
        menu->addAction(QStringLiteral("Open"));
        menu->setWindowFlags(Qt::Widget);
        menu->setGeometry(10, 40, 160, 60);
        return menu;
    };
    const struct {
        const char* what;
        std::function<void(QWidget&)> build;
        QString stockClass;
    } cases[] = {
        { "a stock button", [](QWidget& window) { (new QPushButton(QStringLiteral("Retry"), &window))->setGeometry(10, 10, 80, 22); },
            QStringLiteral("QPushButton") },
        { "a stock scroll bar", [](QWidget& window) { (new QScrollBar(Qt::Vertical, &window))->setGeometry(300, 0, 16, 200); },
            QStringLiteral("QScrollBar") },
        { "a stock menu", [&](QWidget& window) { menuIn(window); }, QStringLiteral("QMenu") },
        { "a menu left to the desktop's look",
            [&](QWidget& window) { menuIn(window)->setProperty(shown_window_check::desktopLookProperty, true); }, QString() },
        { "a button in the kit's chrome",
            [](QWidget& window) {
                auto* button = new QPushButton(QStringLiteral("Retry"), &window);
                button->setProperty("venkalButtonChrome", QVariant::fromValue(static_cast<QObject*>(button)));
            },
            QString() },
        { "a button of a style sheet",
            [](QWidget& window) {
                auto* button = new QPushButton(QStringLiteral("Retry"), &window);
                button->setStyleSheet(QStringLiteral("QPushButton { border: none; }"));
            },
            QString() },
        { "the kit's scroll bar",
            [](QWidget& window) {
                auto* bar = new QScrollBar(Qt::Vertical, &window);
                bar->setGeometry(300, 0, 8, 200);
                OverlayScrollBar::apply(*bar, Qt::gray);
            },
            QString() },
        // A sheet that styles something else hands the bar to the platform's style untouched.
        { "a stock scroll bar under a sheet for its field",
            [](QWidget& window) {
                window.setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; }"));
                (new QScrollBar(Qt::Vertical, &window))->setGeometry(300, 0, 16, 200);
            },
            QStringLiteral("QScrollBar") },
        { "a stock check box under a sheet for its labels",
            [](QWidget& window) {
                window.setStyleSheet(QStringLiteral("QLabel { color: #202020; }"));
                (new QCheckBox(QStringLiteral("Remember"), &window))->setGeometry(10, 10, 120, 22);
            },
            QStringLiteral("QCheckBox") },
        { "a scroll bar a sheet styles",
            [](QWidget& window) {
                window.setStyleSheet(QStringLiteral("QScrollBar:vertical { background: transparent; width: 8px; }"
                                                    "QScrollBar::handle:vertical { background: #808080; border-radius: 4px; }"
                                                    "QScrollBar::add-line, QScrollBar::sub-line { height: 0; }"));
                (new QScrollBar(Qt::Vertical, &window))->setGeometry(300, 0, 8, 200);
            },
            QString() },
        { "the kit's scroll bar under a sheet for its field",
            [](QWidget& window) {
                window.setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; }"));
                auto* bar = new QScrollBar(Qt::Vertical, &window);
                bar->setGeometry(300, 0, 8, 200);
                OverlayScrollBar::apply(*bar, Qt::gray);
            },
            QString() },
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.what);
        const QList<Finding> stock = findingsOf(QStringLiteral("stock look"), each.build);
        ASSERT_EQ(stock.size(), each.stockClass.isEmpty() ? 0 : 1) << describe(stock).toStdString();
        if (!stock.isEmpty()) {
            EXPECT_TRUE(stock.first().measured.contains(each.stockClass)) << stock.first().measured.toStdString();
        }
    }

    QMessageBox box(QMessageBox::Warning, QStringLiteral("Delete"), QStringLiteral("This cannot be undone."),
        QMessageBox::Cancel | QMessageBox::Ok);
    box.show();
    const QList<Finding> found = shown_window_check::check(box);
    int stock = 0;
    for (const Finding& finding : found)
        stock += finding.kind == QLatin1String("stock look");
    EXPECT_EQ(stock, 1) << describe(found).toStdString();
}

// A label of Qt's automatic format reads outside text that looks like markup as markup; the
// kit's plain label shows it as written.
TEST(ShownWindowCheck, ALabelThatReadsItsTextAsMarkupIsFound)
{
    const QString outside = QStringLiteral("Hello, and <b>thanks</b> for writing.");
    const QList<Finding> rich = findingsOf(QStringLiteral("rich text"), [&](QWidget& window) {
        (new QLabel(outside, &window))->setGeometry(0, 0, 300, 30);
    });
    ASSERT_EQ(rich.size(), 1) << describe(rich).toStdString();
    EXPECT_EQ(rich.first().text, outside);
    EXPECT_TRUE(
        findingsOf(QStringLiteral("rich text"), [&](QWidget& window) { labelIn(window, outside, QRect(0, 0, 300, 30)); }).isEmpty());
}

// Three dots in a row, red, yellow and green, are another platform's window buttons; the
// window manager draws this desktop's. Dots of other colours or order are not.
TEST(ShownWindowCheck, AnotherPlatformsWindowButtonsDrawnByAViewAreFound)
{
    struct Dots : QWidget {
        QList<QColor> colours;
        using QWidget::QWidget;
        void paintEvent(QPaintEvent*) override
        {
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            for (int i = 0; i < colours.size(); ++i) {
                painter.setBrush(colours.at(i));
                painter.drawEllipse(QRectF(14 + i * 20, 14, 12, 12));
            }
        }
    };
    const auto drawing = [](QList<QColor> colours) {
        return [colours](QWidget& window) {
            auto* dots = new Dots(&window);
            dots->colours = colours;
            dots->setGeometry(0, 0, 120, 40);
        };
    };
    const QColor red(0xFF, 0x5F, 0x57), yellow(0xFE, 0xBC, 0x2E), green(0x28, 0xC8, 0x40);
    const QList<Finding> found = findingsOf(QStringLiteral("window controls"), drawing({ red, yellow, green }));
    ASSERT_EQ(found.size(), 1) << describe(found).toStdString();
    // Where they are, in the window's pixels: from the first dot's left to the last one's right.
    EXPECT_TRUE(found.first().measured.contains(QRegularExpression(QStringLiteral("dots at 5[2-4]x1[2-4]\\+1[34]\\+1[34]$"))))
        << found.first().measured.toStdString();
    EXPECT_TRUE(findingsOf(QStringLiteral("window controls"), drawing({ green, red, yellow })).isEmpty());
    EXPECT_TRUE(findingsOf(QStringLiteral("window controls"), drawing({ red, green })).isEmpty());
}

// A window reaching past its screen's edge is found, with by how much; one within it is not.
TEST(ShownWindowCheck, AWindowPartlyOffTheScreenIsFound)
{
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    QWidget window;
    window.setWindowTitle(QStringLiteral("Setup"));
    window.setGeometry(screen.left() + 20, screen.top() + 20, 200, 120);
    window.show();
    const auto offScreen = [&] {
        QList<Finding> found;
        for (const Finding& finding : shown_window_check::check(window))
            if (finding.kind == QLatin1String("off screen"))
                found.append(finding);
        return found;
    };
    EXPECT_TRUE(offScreen().isEmpty()) << describe(offScreen()).toStdString();
    // A window of its own with a parent (a sheet's dialog) is checked as the window it is.
    QWidget dialog(&window, Qt::Window);
    labelIn(dialog, kSentence, QRect(0, 0, 40, 20));
    dialog.setGeometry(screen.left() + 30, screen.top() + 30, 100, 60);
    dialog.show();
    EXPECT_EQ(shown_window_check::check(dialog).size(), 1) << describe(shown_window_check::check(dialog)).toStdString();
    window.move(screen.left() + 40, screen.bottom() - 60);
    const QList<Finding> below = offScreen();
    ASSERT_EQ(below.size(), 1) << describe(below).toStdString();
    EXPECT_TRUE(below.first().measured.contains(QStringLiteral("below"))) << below.first().measured.toStdString();
    EXPECT_EQ(below.first().text, QStringLiteral("Setup"));
}

// Text under the contrast floor against what it is drawn on, in a light and in a dark
// appearance, a label's and a text a view painted itself; text with contrast enough is not.
TEST(ShownWindowCheck, TextUnderTheContrastFloorIsFoundInEveryAppearance)
{
    const auto coloured = [](const QColor& colour) {
        return [colour](QWidget& window) {
            QLabel* label = labelIn(window, QStringLiteral("Greeting"), QRect(10, 10, 200, 30));
            QPalette palette = label->palette();
            palette.setColor(QPalette::WindowText, colour);
            label->setPalette(palette);
        };
    };
    const QColor nearWhite(0xF4, 0xF4, 0xF4), dark(0x1C, 0x1C, 0x1E);
    const struct {
        const char* what;
        QColor text;
        QColor behind;
        bool low;
    } cases[] = {
        { "white on near white", Qt::white, nearWhite, true },
        { "dark on a dark card", QColor(0x3A, 0x3A, 0x3C), dark, true },
        { "ink on near white", QColor(0x1C, 0x1C, 0x1E), nearWhite, false },
        { "white on dark", Qt::white, dark, false },
        // A mark kept clear until its row is chosen holds its room and shows nothing.
        { "a mark drawn clear on purpose", QColor(0, 0, 0, 0), QColor(Qt::black), false },
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.what);
        const QList<Finding> low = findingsOf(QStringLiteral("low contrast"), coloured(each.text), each.behind);
        ASSERT_EQ(low.size(), each.low ? 1 : 0) << describe(low).toStdString();
        if (!low.isEmpty()) {
            EXPECT_TRUE(low.first().measured.contains(QStringLiteral("under the floor 4.5:1"))) << low.first().measured.toStdString();
        }
    }

    // Under a panel laid over it (a dialog over a sheet) the text does not show: what shows
    // there is the panel's, judged as the panel's own. Laid under it, the text is judged.
    for (const bool panelAbove : { true, false }) {
        SCOPED_TRACE(panelAbove ? "under a panel" : "over a panel");
        const QList<Finding> found = findingsOf(QStringLiteral("low contrast"), [&](QWidget& window) {
            auto* panel = new QWidget(&window);
            panel->setObjectName(QStringLiteral("panel"));
            panel->setAutoFillBackground(true);
            QPalette fill = panel->palette();
            fill.setColor(QPalette::Window, Qt::white);
            panel->setPalette(fill);
            panel->setGeometry(0, 0, 240, 60);
            coloured(Qt::white)(window);
            if (panelAbove)
                panel->raise();
        });
        EXPECT_EQ(found.size(), panelAbove ? 0 : 1) << describe(found).toStdString();
    }

    // A text a view paints itself, told by what it drew.
    struct Painter : QWidget {
        QColor colour;
        using QWidget::QWidget;
        void paintEvent(QPaintEvent*) override
        {
            QPainter painter(this);
            painter.setPen(colour);
            painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Example"));
        }
    };
    for (const auto& drawnCase : { std::pair { QColor(0x2A, 0x2A, 0x2C), true }, std::pair { QColor(Qt::white), false } }) {
        const QColor colour = drawnCase.first;
        const bool low = drawnCase.second;
        QWidget* drawer = nullptr;
        const QList<Finding> found = findingsOf(
            QStringLiteral("low contrast"),
            [&](QWidget& window) {
                auto* made = new Painter(&window);
                made->colour = colour;
                made->setObjectName(QStringLiteral("example"));
                made->setGeometry(10, 60, 200, 30);
                drawer = made;
            },
            dark,
            [&](const QWidget& widget) {
                QList<shown_window_check::DrawnText> texts;
                if (&widget == drawer)
                    texts.append({ QStringLiteral("Example"), QRectF(0, 0, 200, 30), colour, 13, false });
                return texts;
            });
        EXPECT_EQ(found.size(), low ? 1 : 0) << describe(found).toStdString();
    }

    // A room crossed by a line of one colour (a focus ring along its edges) over a gradient (the
    // creative wallpaper through a glass), where no two pixels of the ground are alike: the words
    // are judged on the ground, not on the line.
    struct RingedRow : QWidget {
        using QWidget::QWidget;
        void paintEvent(QPaintEvent*) override
        {
            QPainter painter(this);
            QLinearGradient ground(0, 0, width(), 0);
            ground.setColorAt(0, QColor(0x1C, 0x1C, 0x1E));
            ground.setColorAt(1, QColor(0x3A, 0x3A, 0x3C));
            painter.fillRect(rect(), ground);
            painter.setPen(QColor(0x2B, 0x8F, 0xE8));
            painter.drawRect(rect().adjusted(0, 0, -1, -1));
            painter.setPen(Qt::white);
            painter.drawText(rect().adjusted(30, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Tasks"));
        }
    };
    {
        QWidget* row = nullptr;
        const QList<Finding> found = findingsOf(
            QStringLiteral("low contrast"),
            [&](QWidget& window) {
                row = new RingedRow(&window);
                row->setObjectName(QStringLiteral("option"));
                row->setGeometry(10, 100, 200, 30);
            },
            dark,
            [&](const QWidget& widget) {
                QList<shown_window_check::DrawnText> texts;
                if (&widget == row)
                    texts.append({ QStringLiteral("Tasks"), QRectF(30, 0, 170, 30), QColor(Qt::white), 12, false });
                return texts;
            });
        EXPECT_TRUE(found.isEmpty()) << describe(found).toStdString();
    }

    // A label that says it writes in ink, whose pixels show only the soft grey edges of its
    // glyphs (what the window shows of a line a scroll area's edge cuts through): wholly in view
    // its grey is judged; at the edge of the area's view, only its top rows shown, its ink is.
    struct GlyphEdges : PlainLabel {
        using PlainLabel::PlainLabel;
        void paintEvent(QPaintEvent*) override
        {
            QPainter painter(this);
            painter.fillRect(QRect(4, 0, 80, 3), QColor(0x8C, 0x8C, 0x8C));
        }
    };
    for (const bool atTheEdge : { false, true }) {
        SCOPED_TRACE(atTheEdge ? "cut by a scroll area's edge" : "wholly in view");
        const QList<Finding> found = findingsOf(QStringLiteral("low contrast"), [&](QWidget& window) {
            auto* area = new QScrollArea(&window);
            area->setFrameShape(QFrame::NoFrame);
            area->setGeometry(0, 0, 300, 100);
            area->viewport()->setAutoFillBackground(false);
            auto* content = new QWidget;
            content->resize(280, 400);
            auto* label = new GlyphEdges(QStringLiteral("Voice Translation"), content);
            label->setObjectName(QStringLiteral("title"));
            label->setGeometry(0, atTheEdge ? 90 : 40, 200, 30);
            QPalette palette = label->palette();
            palette.setColor(QPalette::WindowText, dark);
            label->setPalette(palette);
            area->setWidget(content);
            // The scroll area fills its widget: the window's own colour shows through instead.
            content->setAutoFillBackground(false);
            OverlayScrollBar::apply(*area->verticalScrollBar(), Qt::gray);
            OverlayScrollBar::apply(*area->horizontalScrollBar(), Qt::gray);
        });
        EXPECT_EQ(found.size(), atTheEdge ? 0 : 1) << describe(found).toStdString();
    }

    // A symbol of the icon font is a graphic: 3:1 is its floor.
    for (const auto& symbolCase : { std::pair { QColor(0x80, 0x80, 0x84), false }, std::pair { QColor(0x44, 0x44, 0x48), true } }) {
        const QList<Finding> found = findingsOf(
            QStringLiteral("low contrast"),
            [&](QWidget& window) {
                QLabel* label = labelIn(window, QString(QChar(0xE001)), QRect(10, 10, 40, 30));
                QFont font = label->font();
                font.setPixelSize(20);
                label->setFont(font);
                QPalette palette = label->palette();
                palette.setColor(QPalette::WindowText, symbolCase.first);
                label->setPalette(palette);
            },
            dark);
        EXPECT_EQ(found.size(), symbolCase.second ? 1 : 0) << describe(found).toStdString();
    }
}

// A glass shows mostly what lies behind the panel, which the program does not choose: its words
// read over black (no compositor) and over the creative wallpaper under its veil (#191715), or
// they are found. A grey that reads over black alone is found; words on the panel's clear
// margin, which shows the screen's own, are not the panel's to tell.
TEST(ShownWindowCheck, WordsOnAGlassAreJudgedOverWhatTheScreenMayShowBehindIt)
{
    struct Glass : QWidget {
        std::optional<QColor> surface;
        void paintEvent(QPaintEvent*) override
        {
            if (surface)
                QPainter(this).fillRect(rect(), *surface);
        }
    };
    const QColor faintBlack(0, 0, 0, 5);
    const struct {
        const char* what;
        std::optional<QColor> glass;
        QColor words;
        bool low;
    } cases[] = {
        // 4.8:1 over black, 4.1:1 over the veiled wallpaper.
        { "a grey that reads over black alone", faintBlack, QColor(0x79, 0x79, 0x79), true },
        { "a grey that reads over both", faintBlack, QColor(0xA0, 0xA0, 0xA0), false },
        { "a tinted glass of white over what shows behind", QColor(255, 255, 255, 40), QColor(0x79, 0x79, 0x79), true },
        { "the same grey on a clear margin", std::nullopt, QColor(0x79, 0x79, 0x79), false },
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.what);
        Glass panel;
        panel.surface = each.glass;
        panel.setObjectName(QStringLiteral("panel"));
        panel.setAttribute(Qt::WA_TranslucentBackground);
        panel.setWindowFlag(Qt::FramelessWindowHint);
        panel.setGeometry(40, 40, 320, 120);
        QLabel* label = labelIn(panel, QStringLiteral("Something else"), QRect(20, 20, 240, 30));
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, each.words);
        label->setPalette(palette);
        panel.show();
        QList<Finding> low;
        for (const Finding& finding : shown_window_check::check(panel)) {
            if (finding.kind == QLatin1String("low contrast"))
                low.append(finding);
        }
        ASSERT_EQ(low.size(), each.low ? 1 : 0) << describe(low).toStdString();
    }
}

// A see-through panel paints its own surface: one that paints its words alone, its surface left
// clear (which a desktop without a compositor shows black), is found; one that paints its surface,
// opaque or a glass of the faintest tint, is not.
TEST(ShownWindowCheck, ASeeThroughPanelWhoseSurfaceIsLeftUnpaintedIsFound)
{
    struct Panel : QWidget {
        std::optional<QColor> surface;
        void paintEvent(QPaintEvent*) override
        {
            QPainter painter(this);
            if (surface)
                painter.fillRect(rect().adjusted(16, 16, -16, -16), *surface);
            painter.setPen(Qt::white);
            painter.drawText(rect(), Qt::AlignCenter, QStringLiteral("Polish"));
        }
    };
    const struct {
        const char* what;
        std::optional<QColor> surface;
        bool unpainted;
    } cases[] = {
        { "words alone", std::nullopt, true },
        { "an opaque surface", QColor(0x23, 0x23, 0x23), false },
        { "a glass of the faintest tint", QColor(255, 255, 255, 16), false },
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.what);
        Panel panel;
        panel.setObjectName(QStringLiteral("status-panel"));
        panel.setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
        panel.setAttribute(Qt::WA_TranslucentBackground);
        panel.surface = each.surface;
        panel.setGeometry(40, 40, 240, 80);
        panel.show();
        int found = 0;
        for (const Finding& finding : shown_window_check::check(panel, {}))
            found += finding.kind == QLatin1String("unpainted surface");
        EXPECT_EQ(found, each.unpainted ? 1 : 0);
    }
}

// What a person types, or the placeholder an empty field offers, reads under the same floor as
// a label: a field that writes white into its near-white box is found, the text field's and
// the text edit's alike; ink in the same box is not.
TEST(ShownWindowCheck, TextInAnEditableFieldUnderTheContrastFloorIsFound)
{
    const QColor nearWhite(0xED, 0xF0, 0xF5), ink(0x1C, 0x1C, 0x1E);
    const struct {
        const char* what;
        bool multiline;
        QString text;
        QString placeholder;
        QColor colour;
        bool low;
    } cases[] = {
        { "typed text, white", false, QStringLiteral("Thursday works"), QString(), Qt::white, true },
        { "typed text, ink", false, QStringLiteral("Thursday works"), QString(), ink, false },
        { "placeholder, white", false, QString(), QStringLiteral("Describe your reply"), Qt::white, true },
        { "placeholder, ink", false, QString(), QStringLiteral("Describe your reply"), ink, false },
        { "text edit, white", true, QStringLiteral("Thursday works"), QString(), Qt::white, true },
        { "text edit, ink", true, QStringLiteral("Thursday works"), QString(), ink, false },
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.what);
        const QList<Finding> found = findingsOf(QStringLiteral("low contrast"), [&](QWidget& window) {
            QWidget* field = nullptr;
            if (each.multiline) {
                auto* edit = new QPlainTextEdit(each.text, &window);
                edit->setFrameShape(QFrame::NoFrame);
                field = edit;
            } else {
                auto* line = new QLineEdit(each.text, &window);
                line->setFrame(false);
                line->setPlaceholderText(each.placeholder);
                field = line;
            }
            field->setObjectName(QStringLiteral("field"));
            field->setGeometry(10, 10, 260, each.multiline ? 80 : 34);
            QPalette palette = field->palette();
            palette.setColor(QPalette::Base, nearWhite);
            palette.setColor(QPalette::Text, each.colour);
            palette.setColor(QPalette::PlaceholderText, each.colour);
            field->setPalette(palette);
        });
        ASSERT_EQ(found.size(), each.low ? 1 : 0) << describe(found).toStdString();
        if (each.low) {
            EXPECT_EQ(found.first().object, QStringLiteral("field"));
            EXPECT_EQ(found.first().text, each.text.isEmpty() ? each.placeholder : each.text);
        }
    }

    // A see-through panel's field all but opaque is the panel's own box, judged whatever shows
    // through it; a clear glass shows what lies behind the window, which is not its to tell.
    for (const auto& [alpha, low] : { std::pair { 215, true }, std::pair { 40, false } }) {
        SCOPED_TRACE(alpha);
        QWidget panel;
        panel.setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
        panel.setAttribute(Qt::WA_TranslucentBackground);
        panel.setGeometry(40, 40, 300, 60);
        auto* line = new QLineEdit(QStringLiteral("Can we move the review to Thursday?"), &panel);
        line->setObjectName(QStringLiteral("field"));
        line->setFrame(false);
        line->setGeometry(10, 10, 280, 34);
        QPalette palette = line->palette();
        palette.setColor(QPalette::Base, QColor(0xF7, 0xFA, 0xFF, alpha));
        palette.setColor(QPalette::Window, QColor(0xF7, 0xFA, 0xFF, alpha));
        palette.setColor(QPalette::Text, Qt::white);
        line->setPalette(palette);
        line->setAutoFillBackground(true);
        panel.show();
        int found = 0;
        for (const Finding& finding : shown_window_check::check(panel, {}))
            found += finding.kind == QLatin1String("low contrast") && finding.object == QLatin1String("field");
        EXPECT_EQ(found, low ? 1 : 0);
    }
}

// A read-only text view without a frame, named "view", at `place` in `window`.
QTextEdit* frameless(QWidget& window, const QRect& place)
{
    auto* view = new QTextEdit(&window);
    view->setObjectName(QStringLiteral("view"));
    view->setReadOnly(true);
    view->setFrameShape(QFrame::NoFrame);
    view->setGeometry(place);
    return view;
}

// A text view that colours its characters itself (the official result's) and leaves its palette
// as the platform gave it: what it draws is judged, in dark and in light, not its palette's role.
TEST(ShownWindowCheck, ATextViewIsJudgedByTheColourItsCharactersAreDrawnIn)
{
    const QColor dark(0x0F, 0x0F, 0x0F), light(0xFC, 0xFC, 0xFC);
    const struct {
        const char* what;
        QColor surface;
        QColor palette;
        std::optional<QColor> characters;
        bool low;
    } cases[] = {
        { "dark, white characters, black palette", dark, Qt::black, QColor(Qt::white), false },
        { "light, ink characters, white palette", light, Qt::white, QColor(0x1C, 0x1C, 0x1E), false },
        { "dark, near-black characters, white palette", dark, Qt::white, QColor(0x2A, 0x2A, 0x2A), true },
        { "light, pale characters, ink palette", light, QColor(0x1C, 0x1C, 0x1E), QColor(0xD8, 0xD8, 0xD8), true },
        { "dark, no colour of their own, black palette", dark, Qt::black, std::nullopt, true },
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.what);
        const QList<Finding> found = findingsOf(
            QStringLiteral("low contrast"),
            [&](QWidget& window) {
                QTextEdit* view = frameless(window, QRect(10, 10, 280, 80));
                QPalette palette = view->palette();
                palette.setColor(QPalette::Base, each.surface);
                palette.setColor(QPalette::Text, each.palette);
                view->setPalette(palette);
                QTextCharFormat format;
                if (each.characters)
                    format.setForeground(*each.characters);
                QTextCursor(view->document()).insertText(QStringLiteral("Pricing for the spring order"), format);
            },
            each.surface);
        EXPECT_EQ(found.size(), each.low ? 1 : 0) << describe(found).toStdString();
        if (each.low && !found.isEmpty()) {
            EXPECT_EQ(found.first().object, QStringLiteral("view"));
        }
    }
}

// A label that reads markup draws each span in the colour the span names: judged by those, as a
// text view is, and by its own colour where a span names none.
TEST(ShownWindowCheck, ARichLabelIsJudgedByTheColoursItsSpansAreDrawnIn)
{
    const QColor dark(0x2C, 0x2C, 0x2C), light(0xFA, 0xFA, 0xFA);
    const struct {
        const char* what;
        QColor surface;
        QColor own;
        QString markup;
        bool low;
    } cases[] = {
        { "dark, white words and a light blue span", dark, Qt::white,
            QStringLiteral("Send the <span style=\"color:#8cc4ff\"><b>pricing study</b></span> on Friday"), false },
        { "dark, white words and a brand blue span", dark, Qt::white,
            QStringLiteral("Send the <span style=\"color:#2b8fe8\"><b>pricing study</b></span> on Friday"), true },
        { "light, a pale grey span alone", light, QColor(0x1C, 0x1C, 0x1E),
            QStringLiteral("<span style=\"color:#a9a9a9\">Ignored: the comma after Friday</span>"), true },
        { "light, ink words with no span", light, QColor(0x1C, 0x1C, 0x1E), QStringLiteral("<b>Pricing</b> for the spring order"), false },
        { "light, pale words with no span", light, QColor(0xB0, 0xB0, 0xB0), QStringLiteral("<b>Pricing</b> for the spring order"), true },
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.what);
        const QList<Finding> found = findingsOf(
            QStringLiteral("low contrast"),
            [&](QWidget& window) {
                auto* label = new QLabel(&window);
                label->setObjectName(QStringLiteral("rich"));
                label->setTextFormat(Qt::RichText);
                label->setText(each.markup);
                QFont font = label->font();
                font.setPixelSize(14);
                label->setFont(font);
                QPalette palette = label->palette();
                palette.setColor(QPalette::WindowText, each.own);
                label->setPalette(palette);
                label->setGeometry(10, 10, 300, 40);
            },
            each.surface);
        EXPECT_EQ(found.size(), each.low ? 1 : 0) << describe(found).toStdString();
        if (each.low && !found.isEmpty()) {
            EXPECT_EQ(found.first().object, QStringLiteral("rich"));
            EXPECT_FALSE(found.first().text.contains(u'<')) << "the words read, not the markup";
        }
    }
}

// An item the design fades (a suggestion set aside) tells its state by the fade: its words are
// judged in the colour they are given, which must read, not in the faded pixels.
TEST(ShownWindowCheck, AFadedItemIsJudgedInTheColourItsWordsAreGiven)
{
    const QColor light(0xFA, 0xFA, 0xFA);
    const struct {
        const char* what;
        QColor words;
        qreal opacity;
        bool low;
    } cases[] = {
        { "ink, faded", QColor(0x1C, 0x1C, 0x1E), 0.3, false },
        { "pale, faded", QColor(0xB0, 0xB0, 0xB0), 0.3, true },
        { "pale, not faded", QColor(0xB0, 0xB0, 0xB0), 1.0, true },
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.what);
        const QList<Finding> found = findingsOf(
            QStringLiteral("low contrast"),
            [&](QWidget& window) {
                auto* card = new QWidget(&window);
                card->setGeometry(10, 10, 300, 40);
                QLabel* label = labelIn(*card, QStringLiteral("then \u2192 than"), QRect(0, 0, 300, 30), QStringLiteral("change"));
                QPalette palette = label->palette();
                palette.setColor(QPalette::WindowText, each.words);
                label->setPalette(palette);
                if (each.opacity < 1.0) {
                    auto* fade = new QGraphicsOpacityEffect(card);
                    fade->setOpacity(each.opacity);
                    card->setGraphicsEffect(fade);
                }
            },
            light);
        EXPECT_EQ(found.size(), each.low ? 1 : 0) << describe(found).toStdString();
    }
}

// Selected words are drawn in the highlight's text colour on the highlight, whatever colour
// they have of their own: a dark note selected whole in a light view reads white on the dark
// highlight, and is judged so; a selection drawn in colours too close is found by its words;
// the words it leaves unselected are still judged on the view's own surface.
TEST(ShownWindowCheck, SelectedWordsAreJudgedInTheSelectionsColours)
{
    const QColor ink(0x1B, 0x1B, 0x1B), pale(0xD8, 0xD8, 0xD8), surface(0xFC, 0xFC, 0xFC), highlight(0x1D, 0x1B, 0x20);
    // Lines that fill the view, as a note selected whole does: the highlight is most of what shows.
    const QString first = QStringLiteral("Pricing for spring");
    const QString rest = QStringLiteral("Delivery on Monday\nTwelve lanterns\nInvoice to follow");
    const QString all = first + u'\n' + rest;
    const struct {
        const char* what;
        QColor characters;
        QColor selectedText;
        bool wholeSelected;
        std::optional<QString> found; // the words of the one finding, if any
    } cases[] = {
        { "all selected, white on the dark highlight", ink, Qt::white, true, std::nullopt },
        { "all selected, near-black on the dark highlight", ink, QColor(0x2A, 0x2A, 0x2A), true, all },
        { "first line selected, the rest ink on the surface", ink, Qt::white, false, std::nullopt },
        { "first line selected, the rest pale on the surface", pale, Qt::white, false, all },
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.what);
        const QList<Finding> found = findingsOf(
            QStringLiteral("low contrast"),
            [&](QWidget& window) {
                QTextEdit* view = frameless(window, QRect(10, 10, 150, 80));
                QPalette palette = view->palette();
                palette.setColor(QPalette::Base, surface);
                palette.setColor(QPalette::Text, ink);
                palette.setColor(QPalette::Highlight, highlight);
                palette.setColor(QPalette::HighlightedText, each.selectedText);
                view->setPalette(palette);
                QFont font = view->font();
                font.setPixelSize(14);
                view->setFont(font);
                QTextCharFormat format;
                format.setForeground(each.characters);
                QTextCursor(view->document()).insertText(all, format);
                QTextCursor selection(view->document());
                selection.setPosition(0);
                selection.setPosition(each.wholeSelected ? int(all.size()) : int(first.size()), QTextCursor::KeepAnchor);
                view->setTextCursor(selection);
            },
            surface);
        ASSERT_EQ(found.size(), each.found ? 1 : 0) << describe(found).toStdString();
        if (each.found) {
            EXPECT_EQ(found.first().object, QStringLiteral("view"));
            EXPECT_EQ(found.first().text, *each.found) << describe(found).toStdString();
        }
    }
}

// A toolkit table's cell (the calendar's day names are one) too narrow for its line by a
// fraction of a pixel: the toolkit elides it to "…", so it is found, in the cell's own font; a
// cell with room, one scrolled out of view and one of a hidden column are not.
TEST(ShownWindowCheck, AToolkitTableCellTooNarrowForItsLineIsFound)
{
    const QString name = QStringLiteral("Mo.");
    const struct {
        const char* what;
        int spare; // whole pixels of the cell's text room beyond the name's width rounded up
        bool hidden;
        bool scrolledAway;
        bool cut;
    } cases[] = {
        { "short by a pixel or less", -1, false, false, true },
        { "with room", 0, false, false, false },
        { "too narrow but its column hidden", -4, true, false, false },
        { "too narrow but scrolled out of view", -4, false, true, false },
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.what);
        const QList<Finding> found = findingsOf(QStringLiteral("clipped"), [&](QWidget& window) {
            auto* table = new QTableWidget(each.scrolledAway ? 40 : 1, 2, &window);
            table->setObjectName(QStringLiteral("days"));
            table->setGeometry(0, 0, 300, 120);
            table->horizontalHeader()->hide();
            table->verticalHeader()->hide();
            // As the calendar draws its table: no grid line taking a pixel of each cell.
            table->setShowGrid(false);
            QFont font = table->font();
            font.setPixelSize(13);
            auto* item = new QTableWidgetItem(name);
            item->setFont(font);
            const int row = each.scrolledAway ? 39 : 0;
            table->setItem(row, 0, item);
            const int margins = 2 * (table->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, table) + 1);
            table->setColumnWidth(0, int(std::ceil(QFontMetricsF(font, table).horizontalAdvance(name))) + each.spare + margins);
            table->setColumnHidden(0, each.hidden);
        });
        EXPECT_EQ(found.size(), each.cut ? 1 : 0) << describe(found).toStdString();
        if (each.cut && !found.isEmpty()) {
            EXPECT_EQ(found[0].text, name);
            EXPECT_TRUE(found[0].object.contains(QLatin1String("days"))) << found[0].object.toStdString();
        }
    }
}

} // namespace
} // namespace venkal
