#include "ui-kit/text/text_fit_witness.h"

#include "tests/support/runner/test_wait.h"
#include "ui-kit/access/shown_window_check.h"
#include "ui-kit/animation/animated_value.h"
#include "ui-kit/animation/animation_clock.h"
#include "ui-kit/text/painted_text.h"
#include "ui-kit/text/tracked_text.h"

#include <QFile>
#include <QHash>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSaveFile>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTextCharFormat>
#include <QTest>
#include <QTimer>
#include <QVariantAnimation>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>

namespace venkal {
namespace {

// A widget that paints its one text itself through the view kit's painted text.
QWidget* paintedTextDrawer(QWidget* parent, const QString& text, int flags, Qt::TextElideMode elide)
{
    struct PaintedTextDrawer : QWidget {
        using QWidget::QWidget;
        QString text;
        int flags = 0;
        Qt::TextElideMode elide = Qt::ElideNone;
        void paintEvent(QPaintEvent*) override
        {
            QPainter painter(this);
            painted_text::draw(painter, rect(), flags, text, elide);
        }
    };
    auto* drawer = new PaintedTextDrawer(parent);
    drawer->text = text;
    drawer->flags = flags;
    drawer->elide = elide;
    return drawer;
}

// The witness reporting into `folder`.
QString installedReport(const QTemporaryDir& folder)
{
    const QString path = folder.filePath(QStringLiteral("fit.tsv"));
    qputenv("VENKAL_TEXT_FIT_REPORT", path.toUtf8());
    text_fit_witness::installFromEnvironment();
    qunsetenv("VENKAL_TEXT_FIT_REPORT");
    return path;
}

QString contentsOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QStringLiteral("(no report)");
}

// What the witness holds unfit in the window titled `window`: each as its kind and the last name
// of its object, sorted.
QStringList unfitIn(const QString& window)
{
    QStringList cut;
    for (const QString& line : text_fit_witness::unfitTexts()) {
        if (line.section(u'\t', 1, 1) == window)
            cut << line.section(u'\t', 0, 0) + u' ' + line.section(u'\t', 2, 2).section(u'/', -1);
    }
    cut.sort();
    return cut;
}

// Asks the witness reporting into `report` for a check named `word`: the request is written
// anew each time, as a whole, so the folder's watch sees the file come.
void askForACheck(const QString& report, const QString& word)
{
    QSaveFile file(report + QStringLiteral(".ask"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(word.toUtf8());
    ASSERT_TRUE(file.commit());
}

// The report lists what the shown windows draw without room for it, each text once, and only
// while it lacks the room: a text given room enough leaves it.
TEST(TextFitWitness, ReportsTheTextsWithoutRoomUntilTheyHaveIt)
{
    QTemporaryDir folder;
    const QString report = installedReport(folder);
    ASSERT_TRUE(text_fit_witness::enabled());
    const auto read = [&] { return contentsOf(report); };

    QWidget window;
    window.setWindowTitle(QStringLiteral("Fit check"));
    window.resize(420, 240);
    TrackedTextStyle oneLine;
    oneLine.font.setPixelSize(14);
    oneLine.maxLines = 1;
    TrackedTextStyle wrapping = oneLine;
    wrapping.maxLines = 0;
    const QString sentence = QStringLiteral("A sentence far wider than forty pixels");
    const struct {
        QWidget* widget;
        QRect tight;
        QString kind;
    } cases[] = {
        // Shortened with "…" to its one line.
        { [&] {
             auto* label = new TrackedTextLabel(&window);
             label->setTextStyle(oneLine);
             label->setText(sentence);
             return label;
         }(),
            QRect(0, 0, 40, 20), QStringLiteral("elided") },
        // Wrapped onto more lines than its height holds.
        { [&] {
             auto* label = new TrackedTextLabel(&window);
             label->setTextStyle(wrapping);
             label->setText(sentence);
             return label;
         }(),
            QRect(0, 40, 60, 18), QStringLiteral("clipped") },
        // A toolkit label narrower than its one line.
        { new QLabel(sentence, &window), QRect(0, 80, 40, 20), QStringLiteral("clipped") },
        // A line a widget draws itself, in a room narrower than it.
        { [&] {
             struct LineDrawer : QWidget {
                 using QWidget::QWidget;
                 QString line;
                 void paintEvent(QPaintEvent*) override
                 {
                     QPainter painter(this);
                     painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, line);
                     text_fit_witness::lineDrawn(painter, line, rect());
                 }
             };
             auto* drawer = new LineDrawer(&window);
             drawer->line = sentence;
             return drawer;
         }(),
            QRect(0, 160, 40, 20), QStringLiteral("clipped") },
        // A wrapping toolkit label shorter than its lines.
        { [&] {
             auto* label = new QLabel(sentence, &window);
             label->setWordWrap(true);
             return label;
         }(),
            QRect(0, 120, 60, 18), QStringLiteral("clipped") },
        // A view's own painting through the kit's painted text: a line it shortens, and a wrapped
        // text whose lines its room is too short for.
        { paintedTextDrawer(&window, sentence, Qt::AlignLeft | Qt::AlignVCenter, Qt::ElideRight),
            QRect(60, 160, 40, 20), QStringLiteral("elided") },
        { paintedTextDrawer(&window, sentence, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, Qt::ElideNone),
            QRect(120, 160, 60, 18), QStringLiteral("clipped") },
    };
    int index = 0;
    for (const auto& each : cases) {
        each.widget->setObjectName(QStringLiteral("case-%1").arg(++index));
        each.widget->setGeometry(each.tight);
    }
    auto* fits = new QLabel(QStringLiteral("Fits"), &window);
    fits->setGeometry(0, 190, 200, 30);
    window.show();

    for (const auto& each : cases) {
        const QString line = each.kind + QStringLiteral("\tFit check\t") + each.widget->objectName() + u'\t';
        EXPECT_TRUE(testing::waitUntil([&] { return read().contains(line); }, line.toStdString())) << read().toStdString();
    }
    EXPECT_EQ(read().count(sentence), int(std::size(cases))) << read().toStdString();
    EXPECT_FALSE(read().contains(QStringLiteral("Fits"))) << read().toStdString();
    // A shortened text is told with what its whole needs, wider than the room it was shortened to,
    // and with what it showed: the whole text's head and "…". A text cut by its room is told whole.
    for (const QString& line : read().split(QLatin1Char('\n'))) {
        const QStringList fields = line.split(QLatin1Char('\t'));
        if (fields.size() < 6) {
            continue;
        }
        if (fields[0] != QLatin1String("elided")) {
            EXPECT_EQ(fields.size(), 6) << line.toStdString();
            continue;
        }
        const int needs = fields[3].section(QLatin1Char('x'), 0, 0).toInt();
        const int has = fields[4].section(QLatin1Char('x'), 0, 0).toInt();
        EXPECT_GT(needs, has) << line.toStdString();
        ASSERT_EQ(fields.size(), 7) << line.toStdString();
        const QString& shown = fields[6];
        EXPECT_TRUE(shown.endsWith(QChar(0x2026)) && shown.size() > 1 && sentence.startsWith(shown.chopped(1)))
            << line.toStdString();
    }
    EXPECT_EQ(read().count(QStringLiteral("elided\t")), 2) << read().toStdString();

    for (const auto& each : cases)
        each.widget->setGeometry(QRect(each.tight.topLeft(), QSize(400, 36)));
    EXPECT_TRUE(testing::waitUntil([&] { return read().isEmpty(); }, "every text with room enough")) << read().toStdString();

    // A text cut again shows again; its window hidden, it leaves.
    cases[0].widget->setGeometry(cases[0].tight);
    EXPECT_TRUE(testing::waitUntil([&] { return read().contains(QStringLiteral("elided\tFit check\tcase-1\t")); }, "cut again"));
    window.hide();
    EXPECT_TRUE(testing::waitUntil([&] { return read().isEmpty(); }, "a hidden window's texts left out")) << read().toStdString();
}

// Asked through the file beside the report, the witness checks every shown window and answers
// under the name asked: a stock button and a kit text under the contrast floor, told with the
// window, the object and the numbers; each check answered afresh.
TEST(TextFitWitness, AnswersACheckOfTheShownWindowsWhenAsked)
{
    QTemporaryDir folder;
    const QString report = installedReport(folder);
    ASSERT_TRUE(text_fit_witness::enabled());
    const auto ask = [&](const QString& word) { askForACheck(report, word); };
    const auto answer = [&] { return contentsOf(report + QStringLiteral(".shown")); };

    QWidget window;
    window.setWindowTitle(QStringLiteral("Asked"));
    window.setAutoFillBackground(true);
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, QColor(0xF8, 0xF8, 0xF8));
    window.setPalette(palette);
    window.resize(360, 160);
    auto* stock = new QPushButton(QStringLiteral("Retry"), &window);
    stock->setObjectName(QStringLiteral("retry"));
    stock->setGeometry(10, 10, 80, 22);
    auto* faint = new TrackedTextLabel(&window);
    faint->setObjectName(QStringLiteral("preview"));
    faint->setText(QStringLiteral("Hello, and thanks"));
    faint->setColour(Qt::white);
    faint->setGeometry(10, 60, 300, 30);
    // The check of the text's contrast knows where the text was drawn once it painted.
    struct PaintSeen : QObject {
        bool painted = false;
        bool eventFilter(QObject*, QEvent* event) override
        {
            painted = painted || event->type() == QEvent::Paint;
            return false;
        }
    } paintSeen;
    faint->installEventFilter(&paintSeen);
    window.show();
    ASSERT_TRUE(testing::waitUntil([&] { return paintSeen.painted; }, "the text painted"));

    ask(QStringLiteral("1"));
    ASSERT_TRUE(testing::waitUntil([&] { return answer().startsWith(QStringLiteral("check 1\n")); }, "the first answer"))
        << answer().toStdString();
    EXPECT_TRUE(answer().contains(QStringLiteral("stock look\tAsked\tretry\ta QPushButton of 80x22 drawn by the platform's style\tRetry\n")))
        << answer().toStdString();
    EXPECT_TRUE(answer().contains(QStringLiteral("low contrast\tAsked\tpreview\t"))) << answer().toStdString();
    EXPECT_TRUE(answer().contains(QStringLiteral(":1 under the floor 4.5:1"))) << answer().toStdString();

    paintSeen.painted = false;
    faint->setColour(QColor(0x1C, 0x1C, 0x1E));
    delete stock;
    ASSERT_TRUE(testing::waitUntil([&] { return paintSeen.painted; }, "the text painted again"));
    ask(QStringLiteral("2"));
    ASSERT_TRUE(testing::waitUntil([&] { return answer().startsWith(QStringLiteral("check 2\n")); }, "the second answer"))
        << answer().toStdString();
    EXPECT_FALSE(answer().contains(QStringLiteral("\tAsked\t"))) << answer().toStdString();
}

// Words a run of a text colours of its own (a phrase picked out in a sentence) are read in that
// colour: a teal phrase on white is found, though the sentence's own ink reads; the same phrase
// in a deep teal is not.
TEST(TextFitWitness, AColouredRunOfATextIsJudgedInItsOwnColour)
{
    text_fit_witness::installWithoutReport();
    struct Sentence : QWidget {
        using QWidget::QWidget;
        QColor phrase;
        bool painted = false;
        void paintEvent(QPaintEvent*) override
        {
            QPainter painter(this);
            QTextCharFormat format;
            format.setForeground(phrase);
            TrackedTextStyle style;
            style.maxLines = 1;
            TrackedTextLayout(QStringLiteral("We take off at noon"), style)
                .draw(painter, QRectF(rect()), QColor(0x1C, 0x1C, 0x1E), { { 3, 8, format } });
            painted = true;
        }
    };
    for (const auto& [phrase, low] : { std::pair { QColor(0x30, 0xB0, 0xC7), true }, std::pair { QColor(0x1A, 0x6E, 0x7D), false } }) {
        SCOPED_TRACE(phrase.name().toStdString());
        QWidget window;
        window.setWindowTitle(QStringLiteral("Card"));
        window.setAutoFillBackground(true);
        QPalette palette = window.palette();
        palette.setColor(QPalette::Window, Qt::white);
        window.setPalette(palette);
        window.resize(360, 80);
        auto* sentence = new Sentence(&window);
        sentence->setObjectName(QStringLiteral("translation-text"));
        sentence->phrase = phrase;
        sentence->setGeometry(10, 20, 300, 30);
        window.show();
        ASSERT_TRUE(testing::waitUntil([&] { return sentence->painted; }, "the sentence painted"));
        QStringList found;
        for (const shown_window_check::Finding& finding : text_fit_witness::checkWindow(window)) {
            if (finding.kind == QLatin1String("low contrast"))
                found << finding.text;
        }
        EXPECT_EQ(found, low ? QStringList { QStringLiteral("take off") } : QStringList()) << found.join(u'|').toStdString();
    }
}

// A page taller than its window: what lies below the first screen is never painted until a person
// scrolls to it, yet a check measures it as it measures what is in view. A label and a painted
// text cut far down the page are told once the window is checked, not before.
TEST(TextFitWitness, ACheckMeasuresWhatAScrollAreaHoldsPastItsView)
{
    text_fit_witness::installWithoutReport();
    QWidget window;
    window.setWindowTitle(QStringLiteral("Long page"));
    window.resize(360, 200);
    auto* area = new QScrollArea(&window);
    area->setGeometry(0, 0, 360, 200);
    auto* page = new QWidget;
    page->resize(340, 900);
    auto* name = new QLabel(QStringLiteral("Calendar and reminders"), page);
    name->setObjectName(QStringLiteral("card-name"));
    name->setGeometry(10, 700, 40, 20);
    QWidget* drawn = paintedTextDrawer(page, QStringLiteral("Obsidian vault"), Qt::AlignLeft | Qt::AlignVCenter, Qt::ElideNone);
    drawn->setObjectName(QStringLiteral("card-title"));
    drawn->setGeometry(10, 760, 30, 20);
    area->setWidget(page);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const auto cutHere = [] { return unfitIn(QStringLiteral("Long page")); };
    EXPECT_EQ(cutHere(), QStringList()) << "measured before anything below the view painted";
    (void)text_fit_witness::checkWindow(window);
    EXPECT_EQ(cutHere(), (QStringList { QStringLiteral("clipped card-name"), QStringLiteral("clipped card-title") }));
}

// A control that lays its title out at the title's own width and is given less (a button in a
// row too narrow for it) shows only what lies inside it: the witness tells the title cut by the
// control, though the room it was drawn in held it.
TEST(TextFitWitness, ATextDrawnInARoomWiderThanItsWidgetIsCutByTheWidget)
{
    struct WideRoomDrawer : QWidget {
        using QWidget::QWidget;
        void paintEvent(QPaintEvent*) override
        {
            QPainter painter(this);
            TrackedTextStyle style;
            style.maxLines = 1;
            const QString title = objectName() == QLatin1String("narrow") ? QStringLiteral("Pack the tent before the trip")
                                                                         : QStringLiteral("Map");
            const TrackedTextLayout layout(title, style);
            painter.translate(4, 0);
            layout.draw(painter, QRectF(QPointF(0, 0), QSizeF(std::ceil(layout.idealSize().width()) + 1, height())), Qt::black);
        }
    };
    text_fit_witness::installWithoutReport();
    QWidget window;
    window.setWindowTitle(QStringLiteral("Narrow controls"));
    window.resize(300, 80);
    auto* narrow = new WideRoomDrawer(&window);
    narrow->setObjectName(QStringLiteral("narrow"));
    narrow->setGeometry(10, 10, 60, 24);
    // A short title inside its control, its room running on past it, shows whole.
    auto* roomy = new WideRoomDrawer(&window);
    roomy->setObjectName(QStringLiteral("roomy"));
    roomy->setGeometry(10, 40, 120, 24);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const auto cutHere = [] { return unfitIn(QStringLiteral("Narrow controls")); };
    ASSERT_TRUE(testing::waitUntil([&] { return !cutHere().isEmpty(); }, "the narrow control painted"));
    EXPECT_EQ(cutHere(), QStringList { QStringLiteral("clipped narrow") });
}

// A text shortened to a limit of more lines than one tells the height all its lines take at its
// width, not the shortened lines' (which always fit the limit): a cut "…" in a box that would hold
// the whole reads as a fault of the limit. Its shortened lines held by the room, it is elided;
// overrunning a room too short for them, it is clipped.
TEST(TextFitWitness, AShortenedTextOfSeveralLinesTellsAllItsLinesHeight)
{
    text_fit_witness::installWithoutReport();
    QWidget window;
    window.setWindowTitle(QStringLiteral("Line limit"));
    window.resize(420, 300);
    TrackedTextStyle twoLines;
    twoLines.font.setPixelSize(14);
    twoLines.maxLines = 2;
    const QString warning = QStringLiteral("This assistant's instructions run past the length it may keep, so the words after the limit are left out when it runs");
    const qreal lineHeight = TrackedTextLayout(QStringLiteral("A"), twoLines).idealSize().height();
    const struct {
        const char* name;
        int height;
        const char* kind;
    } cases[] = {
        { "held", int(std::ceil(lineHeight * 3)), "elided" },
        { "short", int(std::floor(lineHeight)) - 3, "clipped" },
    };
    int top = 10;
    for (const auto& each : cases) {
        auto* label = new TrackedTextLabel(&window);
        label->setObjectName(QString::fromLatin1(each.name));
        label->setTextStyle(twoLines);
        label->setText(warning);
        label->setGeometry(10, top, 160, each.height);
        top += each.height + 10;
    }
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const auto reported = [] {
        QHash<QString, QStringList> byName;
        for (const QString& line : text_fit_witness::unfitTexts()) {
            if (line.section(u'\t', 1, 1) == QLatin1String("Line limit"))
                byName[line.section(u'\t', 2, 2).section(u'/', -1)] = line.split(u'\t');
        }
        return byName;
    };
    ASSERT_TRUE(testing::waitUntil([&] { return reported().size() == 2; }, "both texts measured")) << text_fit_witness::unfitTexts().join(u'\n').toStdString();
    TrackedTextStyle unlimited = twoLines;
    unlimited.maxLines = 0;
    const int wholeHeight = int(std::ceil(TrackedTextLayout(warning, unlimited).sizeForWidth(160).height()));
    ASSERT_GT(wholeHeight, int(std::ceil(lineHeight * 3))) << "the fixture's text takes more lines than the roomy box holds";
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        const QStringList fields = reported().value(QString::fromLatin1(each.name));
        ASSERT_GE(fields.size(), 6);
        EXPECT_EQ(fields[0].toStdString(), each.kind);
        EXPECT_EQ(fields[3].section(u'x', 1, 1).toInt(), wholeHeight) << "what the whole text needs at its width";
        EXPECT_LE(fields[3].section(u'x', 0, 0).toInt(), 160) << "wrapped at the room's width";
        EXPECT_EQ(fields[4], QStringLiteral("160x%1").arg(each.height));
    }
}

// A window under way is checked once it settled, as a person then sees it: a label cut while a
// fade runs (an animation's, or one of the view kit's values, which has no timer of its own), or
// while the page's next turns still lay it out, is given its room by then, and the answer tells
// nothing cut.
TEST(TextFitWitness, AnswersOnceTheShownWindowsSettled)
{
    QTemporaryDir folder;
    const QString report = installedReport(folder);
    const auto ask = [&](const QString& word) { askForACheck(report, word); };
    const auto answer = [&] { return contentsOf(report + QStringLiteral(".shown")); };

    QWidget window;
    window.setWindowTitle(QStringLiteral("Settling"));
    window.resize(360, 120);
    auto* title = new QLabel(QStringLiteral("A title that needs its room"), &window);
    title->setObjectName(QStringLiteral("title"));
    const QRect cut(10, 10, 40, 24);
    const QRect whole(10, 10, 320, 24);
    window.show();

    struct Case {
        const char* what;
        std::function<void()> underWay;
    };
    QVariantAnimation fade(&window);
    fade.setDuration(250);
    fade.setStartValue(0.0);
    fade.setEndValue(1.0);
    QObject::connect(&fade, &QVariantAnimation::finished, title, [&] { title->setGeometry(whole); });
    // Laid out over a few turns of the event loop, each posting the next, as a page is built.
    std::function<void(int)> layOut = [&](int turnsLeft) {
        QMetaObject::invokeMethod(
            title, [&, turnsLeft] { turnsLeft == 0 ? title->setGeometry(whole) : layOut(turnsLeft - 1); }, Qt::QueuedConnection);
    };
    // The layout posted just as the witness's next look comes due (its timer, the one timer of a
    // frame's wait here), as on a busy machine where the program was away for that frame: the
    // look finds nothing delivered since the one before while the layout still waits in the queue.
    struct PostedAsItLooks : QObject {
        std::function<void()> post;
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            const auto* timer = qobject_cast<QTimer*>(watched);
            if (post && event->type() == QEvent::Timer && timer && timer->isSingleShot() && timer->interval() > 0)
                std::exchange(post, nullptr)();
            return false;
        }
    } postedAsItLooks;
    qApp->installEventFilter(&postedAsItLooks);
    // Not a widget: what a model is given from a thread or the bus comes as a queued call to it.
    QObject model;
    // A widget whose paint asks for a layout (a text measured as it is first drawn).
    struct PaintThatLaysOut : QWidget {
        using QWidget::QWidget;
        std::function<void()> onPaint;
        void paintEvent(QPaintEvent*) override
        {
            if (onPaint)
                std::exchange(onPaint, nullptr)();
        }
    };
    auto* painted = new PaintThatLaysOut(&window);
    painted->setGeometry(10, 60, 20, 20);
    painted->show();
    // A fold of the view kit's own on the shared clock, stepped by a frame timer that lays the
    // title out once the fold has ended: the timer is no work the witness counts, so only the
    // fold's end tells it to wait.
    ManualAnimationClock clock;
    clock.setNow(1.0e6);
    AnimationClock::installShared(&clock);
    AnimatedValue fold(0.0);
    QTimer frames;
    frames.setInterval(16);
    QObject::connect(&frames, &QTimer::timeout, title, [&] {
        clock.advance(0.02);
        if (!fold.isAnimating()) {
            frames.stop();
            title->setGeometry(whole);
        }
    });
    const Case cases[] = {
        { "a fade under way", [&] { fade.start(); } },
        { "a fold of the view kit's own under way",
            [&] {
                fold.setImmediately(0.0);
                fold.animateTo(1.0, SpringCurve { 0.34, 0.9 });
                frames.start();
            } },
        { "a layout over the next turns", [&] { layOut(40); } },
        { "a layout posted as the witness looks",
            [&] {
                postedAsItLooks.post = [&] {
                    QMetaObject::invokeMethod(title, [&] { title->setGeometry(whole); }, Qt::QueuedConnection);
                };
            } },
        { "a model's call posted as the witness looks, whose layout it posts in turn",
            [&] {
                postedAsItLooks.post = [&] {
                    QMetaObject::invokeMethod(
                        &model,
                        [&] { QMetaObject::invokeMethod(title, [&] { title->setGeometry(whole); }, Qt::QueuedConnection); },
                        Qt::QueuedConnection);
                };
            } },
        { "a layout a paint posts as the witness looks",
            [&] {
                postedAsItLooks.post = [&] {
                    painted->onPaint = [&] {
                        QMetaObject::invokeMethod(title, [&] { title->setGeometry(whole); }, Qt::QueuedConnection);
                    };
                    painted->update();
                };
            } },
    };
    int asked = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        title->setGeometry(cut);
        c.underWay();
        const QString word = QString::number(++asked);
        ask(word);
        ASSERT_TRUE(testing::waitUntil([&] { return answer().startsWith(QStringLiteral("check %1\n").arg(word)); }, "the answer"))
            << answer().toStdString();
        EXPECT_EQ(title->geometry(), whole);
        EXPECT_FALSE(answer().contains(QStringLiteral("clipped\tSettling\ttitle"))) << answer().toStdString();
    }
    qApp->removeEventFilter(&postedAsItLooks);
    AnimationClock::installShared(nullptr);
    // And a label still cut once all is settled is told.
    title->setGeometry(cut);
    ask(QStringLiteral("last"));
    ASSERT_TRUE(testing::waitUntil([&] { return answer().startsWith(QStringLiteral("check last\n")); }, "the last answer"))
        << answer().toStdString();
    EXPECT_TRUE(answer().contains(QStringLiteral("clipped\tSettling\ttitle"))) << answer().toStdString();
}

} // namespace
} // namespace venkal
