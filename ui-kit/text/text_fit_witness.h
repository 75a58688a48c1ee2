#pragma once

#include <QColor>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>

class QPainter;
class QWidget;

namespace venkal::shown_window_check {
struct Finding;
}

namespace venkal::text_fit_witness {

// What a person checking the views' texts in every language needs and a screen reader cannot
// tell: which shown text does not fit where it is drawn. Off unless the environment variable
// VENKAL_TEXT_FIT_REPORT names a file; then every text the views draw through the view kit or a
// QLabel is measured at each paint against the room it has, and the file is rewritten (after the
// paints of one turn of the event loop) with the texts of shown widgets that do not fit now, one
// a line:
//   KIND <tab> WINDOW <tab> OBJECT <tab> NEEDED <tab> HAS <tab> TEXT
// KIND is "elided" (shortened with "…" to its line limit) or "clipped" (drawn past its room);
// WINDOW the shown window's title or name, OBJECT the named widgets down to the one drawing,
// NEEDED and HAS "WIDTHxHEIGHT" in logical pixels, TEXT the whole text (line breaks as "\n");
// for a text the view kit shortened itself, a seventh field SHOWN: the text as the person sees it,
// with its "…".
// A text that fits again, or whose widget is resized, hides or goes, leaves the file; one scrolled
// out of view is measured once it is painted in view.
//
// Beside it, on request: a file named as the report with ".ask" appended, holding a word (a
// count) and written anew each time (renamed into place: the folder is watched), asks for a check of every shown window (shown_window_check::check); the answer goes to
// the report's name with ".shown" appended, its first line "check WORD", then one finding a line:
//   KIND <tab> WINDOW <tab> OBJECT <tab> MEASURED <tab> TEXT

// The check of one shown window (shown_window_check::check) with the texts its widgets drew
// through the view kit at their last paints (none while the witness is off).
QList<shown_window_check::Finding> checkWindow(QWidget& window);

// Installs the witness on the application when the environment asks for it (again: to report to
// the file it names now); does nothing else.
void installFromEnvironment();
// Installs it without a report file (a test reads unfitTexts() instead); nothing once installed.
void installWithoutReport();
bool enabled();
// Runs the event loop until the shown windows settled as a check on request waits for them
// (installing the witness without a report when it is not): the picture tool draws its view
// then. False when they kept changing until the looks ran out.
bool settleShownWindows();
// The report's lines as they stand now (empty when the witness is not installed).
QStringList unfitTexts();

// A text drawn through the view kit: its whole text, the room it was given, the size its lines
// took at that width (for a text elided to its line limit, what the whole text needs: its one
// line's width, or the height of all its lines at the room's width), whether it was elided to its
// line limit, its colour (the painter's pen's when not given) and, for an elided text, the size
// its shortened lines take (`needed` when not given) and their text (`shownText`): a text shortened
// to lines that its room holds is elided, one whose shortened lines still overrun the room is clipped.
void textDrawn(QPainter& painter, const QString& text, const QRectF& room, const QSizeF& needed, bool elided, const QColor& colour = {},
    const QSizeF& shown = {}, const QString& shownText = {});
// A line a view draws itself in the painter's font (never wrapped, never elided) in `room`.
void lineDrawn(QPainter& painter, const QString& text, const QRectF& room);

}  // namespace venkal::text_fit_witness
