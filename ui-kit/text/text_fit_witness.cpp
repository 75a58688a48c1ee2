#include "ui-kit/text/text_fit_witness.h"

#include "ui-kit/access/shown_window_check.h"
#include "ui-kit/animation/animated_value.h"
#include "ui-kit/animation/animation_clock.h"

#include <QAbstractAnimation>
#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QHash>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QSaveFile>
#include <QScrollArea>
#include <QSet>
#include <QTimer>
#include <QWidget>

#include <cmath>
#include <utility>

namespace venkal::text_fit_witness {
namespace {

struct Drawn {
    QString kind;
    QSize needed;
    QSize has;
    QString text;
    // A text the kit shortened, as it is shown; empty when it is shown whole.
    QString shown;
};

QString onOneField(QString text)
{
    return text.replace(QLatin1Char('\n'), QStringLiteral("\\n")).replace(QLatin1Char('\t'), QLatin1Char(' '));
}

struct Witness : QObject {
    QString path;
    // What each widget's last paint drew that does not fit; a paint starts its list afresh.
    QHash<const QWidget*, std::pair<QPointer<QWidget>, QList<Drawn>>> unfit;
    // Every text each widget's last paint drew on the widget itself, for its contrast.
    QHash<const QWidget*, QList<shown_window_check::DrawnText>> shownTexts;
    // While the shown windows are checked on request: their drawing for the check is no paint
    // of what the screen shows.
    bool checking = false;
    // While what lies past a scroll area's view is drawn for the measure: no change of what
    // the window shows.
    bool measuringBeyond = false;
    QString lastAsk;
    QFileSystemWatcher asks;
    // What the last check found in each window, kept while nothing in it paints, moves or
    // changes size: a window behind a sheet is not drawn again for each picture.
    QHash<const QWidget*, std::pair<QPointer<QWidget>, QList<shown_window_check::Finding>>> checked;
    QSet<const QWidget*> changed;
    // The widget whose paint event is being delivered: a text drawn into a cache of it
    // (a pixmap) belongs to that widget.
    QPointer<QWidget> painting;
    bool writeScheduled = false;
    // The work a window still has to do before it shows what it will hold (a layout to run, a
    // page to build on the next turn, widgets to move, show or delete), counted as delivered.
    quint64 deferredWork = 0;
    // The ask waiting for the shown windows to settle, and how it found them at its last look.
    QString pendingAsk;
    quint64 workAtLastLook = 0;
    int looks = 0;
    QTimer nextLook;
    // The ask whose probe of the queue is under way, and the work delivered when it was posted.
    QString probedAsk;
    quint64 workAtProbe = 0;
    // Whether the probe under way follows one that found nothing delivered.
    bool probedTwice = false;
    // When the folds and fades of the view kit's own values (no timer, no animation object) that
    // were begun by the windows' first quiet look end: read once an ask, at that look. What they
    // begin after (a demo that loops its values for ever) is checked as it stands then.
    bool valuesEndRead = false;
    double valuesEnd = 0.0;
    // Set while the process itself waits for the windows to settle (settleShownWindows): the
    // answer goes to it, not to the file.
    QEventLoop* settlingHere = nullptr;
    bool settledHere = false;

    Witness()
    {
        nextLook.setSingleShot(true);
        // About a frame: long enough for a posted layout to run and its widgets to paint.
        nextLook.setInterval(16);
        QObject::connect(&nextLook, &QTimer::timeout, this, [this] { lookAgain(); });
    }

    static bool isDeferredWork(QEvent::Type type)
    {
        switch (type) {
        case QEvent::LayoutRequest:
        case QEvent::Polish:
        case QEvent::PolishRequest:
        case QEvent::MetaCall:
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::DeferredDelete:
            return true;
        default:
            return false;
        }
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (checking)
            return false;
        // A queued call to any object counts, not only to a widget: a model given data from a
        // thread or the bus changes what a window shows at once, and the layouts and calls it
        // posts in its turn come after a probe posted before it.
        if (isDeferredWork(type) && watched != this && (watched->isWidgetType() || type == QEvent::MetaCall))
            ++deferredWork;
        if (!watched->isWidgetType())
            return false;
        if (!measuringBeyond
            && (type == QEvent::Paint || type == QEvent::Resize || type == QEvent::Move || type == QEvent::Show || type == QEvent::Hide))
            changed.insert(static_cast<QWidget*>(watched)->window());
        if ((type != QEvent::Paint && type != QEvent::Resize && type != QEvent::Hide) || !watched->isWidgetType())
            return false;
        auto* widget = static_cast<QWidget*>(watched);
        shownTexts.remove(widget);
        // What a widget drew at another size no longer says what it shows (a widget resized
        // where it does not show, scrolled away, is not painted again until it comes into view),
        // nor once it hides: it paints again when it shows.
        if (unfit.remove(widget))
            scheduleWrite();
        if (type != QEvent::Paint)
            return false;
        painting = widget;
        if (auto* label = qobject_cast<QLabel*>(widget))
            measureLabel(*label);
        return false;
    }

    void measureLabel(QLabel& label)
    {
        const QString text = label.text();
        if (text.isEmpty())
            return;
        const QSize needed = shown_window_check::labelNeeds(label);
        if (needed.width() > label.width() + 1 || needed.height() > label.height() + 2)
            note(label, { QStringLiteral("clipped"), needed, label.size(), text });
    }

    void note(QWidget& widget, const Drawn& drawn)
    {
        auto& [pointer, list] = unfit[&widget];
        pointer = &widget;
        for (const Drawn& known : std::as_const(list)) {
            if (known.text == drawn.text && known.kind == drawn.kind)
                return;
        }
        list.append(drawn);
        scheduleWrite();
    }

    void scheduleWrite()
    {
        if (writeScheduled)
            return;
        writeScheduled = true;
        QTimer::singleShot(0, this, [this] { write(); });
    }

    static QString nameOf(const QWidget& widget)
    {
        if (!widget.objectName().isEmpty())
            return widget.objectName();
        return QString::fromLatin1(widget.metaObject()->className());
    }

    // The report's lines: what the shown widgets of shown windows draw without room now.
    QStringList lines()
    {
        QStringList lines;
        for (auto entry = unfit.begin(); entry != unfit.end();) {
            const QWidget* widget = entry->first.data();
            if (!widget) {
                entry = unfit.erase(entry);
                continue;
            }
            const QList<Drawn> drawnTexts = entry->second;
            ++entry;
            if (!widget->isVisible() || !widget->window()->isVisible())
                continue;
            const QWidget* window = widget->window();
            const QString windowName = !window->windowTitle().isEmpty() ? window->windowTitle() : nameOf(*window);
            const QString object = shown_window_check::objectPath(*widget, window);
            for (const Drawn& drawn : drawnTexts) {
                QStringList fields { drawn.kind, windowName, object,
                    QStringLiteral("%1x%2").arg(drawn.needed.width()).arg(drawn.needed.height()),
                    QStringLiteral("%1x%2").arg(drawn.has.width()).arg(drawn.has.height()), onOneField(drawn.text) };
                if (!drawn.shown.isEmpty())
                    fields << onOneField(drawn.shown);
                lines << fields.join(QLatin1Char('\t'));
            }
        }
        lines.sort();
        return lines;
    }

    void write()
    {
        writeScheduled = false;
        const QStringList shown = lines();
        if (path.isEmpty())
            return;
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return;
        for (const QString& line : shown)
            file.write(line.toUtf8() + '\n');
        file.commit();
    }

    QList<shown_window_check::Finding> check(QWidget& window)
    {
        measureBeyondTheViews(window);
        checking = true;
        QList<shown_window_check::Finding> findings
            = shown_window_check::check(window, [this](const QWidget& widget) { return shownTexts.value(&widget); });
        checking = false;
        return findings;
    }

    // What a scroll area holds past its view is never painted until a person scrolls to it:
    // drawn once for the measure alone, the whole content of each, so that the texts of a page
    // below its first screen are measured as those in view are.
    void measureBeyondTheViews(QWidget& window)
    {
        measuringBeyond = true;
        for (QScrollArea* area : window.findChildren<QScrollArea*>()) {
            QWidget* content = area->widget();
            if (!content || !area->isVisibleTo(&window) || !content->isVisibleTo(&window))
                continue;
            const QRect inView(content->mapTo(area->viewport(), QPoint(0, 0)), content->size());
            if (area->viewport()->rect().contains(inView))
                continue;
            (void)content->grab();
        }
        measuringBeyond = false;
    }

    // The request file beside the report names a check; its answer, the findings of every
    // shown window then (shown_window_check), goes to the answer file under the same name.
    QString askPath() const { return path + QStringLiteral(".ask"); }
    QString answerPath() const { return path + QStringLiteral(".shown"); }

    void answerAsk()
    {
        QFile ask(askPath());
        if (!ask.open(QIODevice::ReadOnly))
            return;
        const QString asked = QString::fromUtf8(ask.readAll()).trimmed();
        if (settlingHere || asked.isEmpty() || asked == lastAsk || asked == pendingAsk)
            return;
        beginLooking(asked);
    }

    void beginLooking(const QString& asked)
    {
        pendingAsk = asked;
        probedTwice = false;
        valuesEndRead = false;
        workAtLastLook = deferredWork;
        looks = 0;
        nextLook.start();
    }

    // A fade or a move with an end, still running in a shown window (one that loops for ever, a
    // spinner, never ends and is no reason to wait).
    static bool animationRunning()
    {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (!window->isVisible())
                continue;
            for (const QAbstractAnimation* animation : window->findChildren<QAbstractAnimation*>()) {
                if (animation->state() == QAbstractAnimation::Running && animation->totalDuration() >= 0)
                    return true;
            }
        }
        return false;
    }

    // A fold or a fade of the view kit's values still under way, of those read at the first quiet
    // look (the main window's sidebar folding as it comes up narrow, its labels fading).
    bool valuesMoving() const { return valuesEndRead && AnimationClock::shared().now() < valuesEnd; }

    // The shown windows are checked once they settled, as a person sees them: a look that finds
    // no work delivered since the one before and no fade under way, and then nothing of the work
    // already posted left to deliver. A window that never settles (it keeps posting work to
    // itself) is checked as it stands after a few seconds of looks.
    void lookAgain()
    {
        const bool quiet = deferredWork == workAtLastLook && !animationRunning();
        if (quiet && !valuesEndRead) {
            valuesEndRead = true;
            valuesEnd = AnimatedValue::latestEndOnSharedClock();
        }
        const bool settled = quiet && !valuesMoving();
        workAtLastLook = deferredWork;
        if (!settled && ++looks >= 200) {
            answerNow();
            return;
        }
        nextLook.start();
        if (!settled || probedAsk == pendingAsk)
            return;
        // A frame without work says little on a busy machine: the process may not have run in
        // it, and what it still has to do may wait in its queue (a layout pass, a page built on
        // the next turn, posted while it was away). A probe posted below every priority is
        // delivered once the work posted before it went out, and after any posted later; the
        // windows are settled when none of it was delivered meanwhile.
        probedAsk = pendingAsk;
        workAtProbe = deferredWork;
        QCoreApplication::postEvent(this, new QEvent(drainedEvent()), Qt::LowEventPriority - 1);
    }

    // Registered, so that no other event type of the process can be taken for it.
    static QEvent::Type drainedEvent()
    {
        static const QEvent::Type type = QEvent::Type(QEvent::registerEventType());
        return type;
    }

    bool event(QEvent* event) override
    {
        if (event->type() != drainedEvent())
            return QObject::event(event);
        const QString probed = std::exchange(probedAsk, QString());
        // Work came out of the queue since the quiet look: the looks go on, and the next quiet
        // one probes again.
        if (pendingAsk.isEmpty() || probed != pendingAsk || deferredWork != workAtProbe || animationRunning() || valuesMoving()) {
            probedTwice = false;
            return true;
        }
        // What was delivered with the probe in one pass of the queue and is no work of its own
        // (a paint) may have posted work that waits behind the probe: a layout a paint asked
        // for. A second probe comes out after it.
        if (!probedTwice) {
            probedTwice = true;
            probedAsk = probed;
            workAtProbe = deferredWork;
            QCoreApplication::postEvent(this, new QEvent(drainedEvent()), Qt::LowEventPriority - 1);
            return true;
        }
        probedTwice = false;
        answerNow(true);
        return true;
    }

    void answerNow(bool settled = false)
    {
        nextLook.stop();
        if (settlingHere) {
            pendingAsk.clear();
            settledHere = settled;
            settlingHere->quit();
            return;
        }
        // What the settled windows' paints left unfit is in the report before the answer comes.
        if (writeScheduled)
            write();
        answer(std::exchange(pendingAsk, QString()));
    }

    void answer(const QString& asked)
    {
        lastAsk = asked;
        QStringList lines;
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (!window->isVisible() || window->size().isEmpty())
                continue;
            const QString windowName = !window->windowTitle().isEmpty() ? window->windowTitle() : nameOf(*window);
            auto known = checked.find(window);
            if (known == checked.end() || !known->first || changed.contains(window)) {
                known = checked.insert(window, { window, check(*window) });
                changed.remove(window);
            }
            for (const shown_window_check::Finding& finding : std::as_const(known->second))
                lines << QStringList { finding.kind, windowName, finding.object, finding.measured, onOneField(finding.text) }.join(QLatin1Char('\t'));
        }
        lines.sort();
        lines.removeDuplicates();
        QSaveFile file(answerPath());
        if (!file.open(QIODevice::WriteOnly))
            return;
        file.write(QStringLiteral("check %1\n").arg(asked).toUtf8());
        for (const QString& line : std::as_const(lines))
            file.write(line.toUtf8() + '\n');
        file.commit();
    }
};

Witness* shared = nullptr;

}  // namespace

namespace {

void install(const QString& path)
{
    if (!qApp || (shared && shared->path == path && !path.isEmpty()))
        return;
    // Installed again with another file (a test of its own), it reports there from now on.
    if (!shared) {
        shared = new Witness;
        shared->setParent(qApp);
        qApp->installEventFilter(shared);
        QObject::connect(&shared->asks, &QFileSystemWatcher::directoryChanged, shared, [] { shared->answerAsk(); });
    }
    if (!shared->asks.directories().isEmpty())
        shared->asks.removePaths(shared->asks.directories());
    shared->path = path;
    shared->lastAsk.clear();
    shared->pendingAsk.clear();
    shared->probedAsk.clear();
    shared->probedTwice = false;
    shared->nextLook.stop();
    // Without a report file (a test asks in process) no one asks through the folder.
    if (!path.isEmpty())
        shared->asks.addPath(QFileInfo(path).absolutePath());
    // An empty report until something does not fit: the reader tells "all fits" from "not asked".
    shared->scheduleWrite();
}

}  // namespace

void installFromEnvironment()
{
    const QString path = qEnvironmentVariable("VENKAL_TEXT_FIT_REPORT");
    if (!path.isEmpty())
        install(path);
}

void installWithoutReport()
{
    install(QString());
}

bool settleShownWindows()
{
    if (!shared)
        install(QString());
    if (!shared || shared->settlingHere)
        return false;
    QEventLoop untilSettled;
    shared->settlingHere = &untilSettled;
    shared->settledHere = false;
    shared->beginLooking(QStringLiteral("settle here"));
    untilSettled.exec();
    shared->settlingHere = nullptr;
    if (shared->writeScheduled)
        shared->write();
    return shared->settledHere;
}

QStringList unfitTexts()
{
    return shared ? shared->lines() : QStringList();
}

QList<shown_window_check::Finding> checkWindow(QWidget& window)
{
    return shared ? shared->check(window) : shown_window_check::check(window);
}

bool enabled()
{
    return shared != nullptr;
}

void textDrawn(QPainter& painter, const QString& text, const QRectF& room, const QSizeF& needed, bool elided, const QColor& colour,
    const QSizeF& shown, const QString& shownText)
{
    if (!shared || text.isEmpty() || shared->checking)
        return;
    const bool onTheWidget = painter.device() && painter.device()->devType() == QInternal::Widget;
    QWidget* widget = onTheWidget ? static_cast<QWidget*>(painter.device()) : shared->painting.data();
    if (!widget)
        return;
    // Where it lies on the widget is known only when drawn on it (not into a cache of it).
    if (onTheWidget) {
        const QFontInfo font(painter.font());
        shared->shownTexts[widget].append({ text, painter.transform().mapRect(room), colour.isValid() ? colour : painter.pen().color(),
            font.pixelSize(), font.bold() });
    }
    // A room that reaches past the widget shows only the part inside it: a control narrower
    // than the text it lays out at its ideal width cuts it there, not at the room's edge.
    QRectF shows = room;
    if (onTheWidget && painter.transform().isInvertible())
        shows = room.intersected(painter.transform().inverted().mapRect(QRectF(widget->rect())));
    // A line box a pixel or two taller than its room still shows its glyphs whole. A text
    // shortened to its line limit tells what its whole needs, more than the room it fits in
    // shortened: its shortened lines say whether the room cuts it besides.
    const QSizeF drawn = elided && shown.isValid() ? shown : needed;
    const bool clipped = drawn.height() > shows.height() + 2 || (!elided && needed.width() > shows.width() + 1);
    if (!clipped && !elided)
        return;
    shared->note(*widget, { clipped ? QStringLiteral("clipped") : QStringLiteral("elided"),
                              QSize(int(std::ceil(needed.width())), int(std::ceil(needed.height()))),
                              QSize(int(std::floor(shows.width())), int(std::floor(shows.height()))), text,
                              elided && shownText != text ? shownText : QString() });
}

void lineDrawn(QPainter& painter, const QString& text, const QRectF& room)
{
    if (!shared)
        return;
    const QFontMetricsF metrics(painter.font());
    textDrawn(painter, text, room, QSizeF(metrics.horizontalAdvance(text), metrics.height()), false);
}

}  // namespace venkal::text_fit_witness
