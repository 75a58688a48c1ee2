#include "voice-workflows/plan/voice_workflow_text_measure.h"

#include <QList>
#include <QTextBoundaryFinder>

namespace venkal {

namespace {

// The end of the first `count` graphemes, or -1 when the text holds no more than that.
qsizetype endOfGraphemes(const QString& text, qsizetype count)
{
    if (text.size() <= count)
        return -1; // each grapheme takes at least one UTF-16 unit
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype seen = 0;
    while (finder.toNextBoundary() != -1) {
        if (++seen == count)
            return finder.position() < text.size() ? finder.position() : -1;
    }
    return -1;
}

} // namespace

qsizetype graphemeCount(const QString& text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

QString leadingGraphemes(const QString& text, qsizetype count)
{
    const qsizetype end = endOfGraphemes(text, count);
    return end < 0 ? text : text.left(end);
}

qsizetype scalarCount(const QString& text)
{
    return text.toUcs4().size();
}

} // namespace venkal
