#include "ui-kit/text_fit_witness.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetricsF>
#include <QHash>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QSaveFile>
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
};

struct Witness : QObject {
    QString path;
    // What each widget's last paint drew that does not fit; a paint starts its list afresh.
    QHash<const QWidget*, std::pair<QPointer<QWidget>, QList<Drawn>>> unfit;
    // The widget whose paint event is being delivered: a text drawn into a cache of it
    // (a pixmap) belongs to that widget.
    QPointer<QWidget> painting;
    bool writeScheduled = false;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if ((type != QEvent::Paint && type != QEvent::Resize && type != QEvent::Hide) || !watched->isWidgetType())
            return false;
        auto* widget = static_cast<QWidget*>(watched);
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
        // A label's hints hold its text with its margins: what it needs to show it whole.
        QSize needed = label.sizeHint();
        if (label.wordWrap())
            needed = QSize(label.width(), label.heightForWidth(label.width()));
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

    void write()
    {
        writeScheduled = false;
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
            QStringList object;
            for (const QWidget* part = widget; part && part != window; part = part->parentWidget()) {
                if (!part->objectName().isEmpty() || part == widget)
                    object.prepend(nameOf(*part));
            }
            for (const Drawn& drawn : drawnTexts) {
                QString text = drawn.text;
                text.replace(QLatin1Char('\n'), QStringLiteral("\\n")).replace(QLatin1Char('\t'), QLatin1Char(' '));
                lines << QStringList { drawn.kind, windowName, object.join(QLatin1Char('/')),
                                       QStringLiteral("%1x%2").arg(drawn.needed.width()).arg(drawn.needed.height()),
                                       QStringLiteral("%1x%2").arg(drawn.has.width()).arg(drawn.has.height()), text }
                             .join(QLatin1Char('\t'));
            }
        }
        lines.sort();
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return;
        for (const QString& line : std::as_const(lines))
            file.write(line.toUtf8() + '\n');
        file.commit();
    }
};

Witness* shared = nullptr;

}  // namespace

void installFromEnvironment()
{
    const QString path = qEnvironmentVariable("VENKAL_TEXT_FIT_REPORT");
    if (path.isEmpty() || shared || !qApp)
        return;
    shared = new Witness;
    shared->setParent(qApp);
    shared->path = path;
    qApp->installEventFilter(shared);
    // An empty report until something does not fit: the reader tells "all fits" from "not asked".
    shared->scheduleWrite();
}

bool enabled()
{
    return shared != nullptr;
}

void textDrawn(QPainter& painter, const QString& text, const QRectF& room, const QSizeF& needed, bool elided)
{
    if (!shared || text.isEmpty())
        return;
    QWidget* widget = painter.device() && painter.device()->devType() == QInternal::Widget
        ? static_cast<QWidget*>(painter.device())
        : shared->painting.data();
    if (!widget)
        return;
    // A line box a pixel or two taller than its room still shows its glyphs whole.
    const bool clipped = needed.height() > room.height() + 2 || needed.width() > room.width() + 1;
    if (!clipped && !elided)
        return;
    shared->note(*widget, { clipped ? QStringLiteral("clipped") : QStringLiteral("elided"),
                              QSize(int(std::ceil(needed.width())), int(std::ceil(needed.height()))),
                              QSize(int(std::floor(room.width())), int(std::floor(room.height()))), text });
}

void lineDrawn(QPainter& painter, const QString& text, const QRectF& room)
{
    if (!shared)
        return;
    const QFontMetricsF metrics(painter.font());
    textDrawn(painter, text, room, QSizeF(metrics.horizontalAdvance(text), metrics.height()), false);
}

}  // namespace venkal::text_fit_witness
