#include "ui-kit/text/tracked_text.h"

#include "ui-kit/access/accessible_role.h"
#include "ui-kit/text/text_fit_witness.h"

#include <QAccessible>
#include <QCache>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>
#include <QTextOption>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace venkal {

namespace {

QFont scaledFont(const TrackedTextStyle& style, qreal scale) {
    QFont font = style.font;
    if (scale != 1.0) {
        if (font.pixelSize() > 0) {
            font.setPixelSize(std::max(1, static_cast<int>(std::floor(font.pixelSize() * scale))));
        } else {
            font.setPointSizeF(std::max(1.0, font.pointSizeF() * scale));
        }
    }
    font.setLetterSpacing(QFont::AbsoluteSpacing, style.tracking * scale);
    return font;
}

constexpr QChar kEllipsis(0x2026);
constexpr qreal kUnwrappedWidth = 1e6;

}  // namespace

struct TrackedTextLayout::Lines {
    // Shared with the shaped-text cache: a laid-out QTextLayout is only read from then on.
    std::shared_ptr<const QTextLayout> layout;
    int lineCount = 0;
    bool elided = false;
    qreal height = 0.0;
    qreal naturalWidth = 0.0;
    QString shown;
    int headCut = 0;
};

namespace {

// One ask of a text's lines: the text, its style's font (unscaled, with its tracking), the
// width, the line spacing and what the style lets the layout do with a text that is too long.
struct ShapedTextKey {
    QString text;
    QString font;
    qreal width = 0.0;
    qreal lineSpacing = 0.0;
    int maxLines = 0;
    bool truncatesHead = false;
    bool truncatesMiddle = false;
    // The smallest scale the answer may shrink to; 1 for an answer at the style's size.
    qreal minimumScale = 1.0;
    bool operator==(const ShapedTextKey&) const = default;
};

size_t qHash(const ShapedTextKey& key, size_t seed = 0)
{
    return qHashMulti(seed, key.text, key.font, key.width, key.lineSpacing, key.maxLines, key.truncatesHead,
        key.truncatesMiddle, key.minimumScale);
}

struct ShapedTextAnswer {
    TrackedTextLayout::Lines lines;
    qreal scale = 1.0;
    // The cache's sweep period it was last asked for in.
    quint64 askedIn = 0;
};

// The answers to asks, per thread (as QTextLayout is), kept while they are asked for again. Only
// answers are kept, never the runs tried on the way to one: a text cut or shrunk to fit tries a
// run at every step of its search (the live preview's head cut does so for each passing text),
// and each of those, kept beside the answer and never asked for again, took a place of the bound.
// An answer holds its shaped glyphs, 2 to 9 KB: 512 of them were megabytes, most of them texts no
// longer shown (each dictation's Home page brings a few new counts and a History row). So the
// answers that were not asked for during a period of `sweepPeriod` new answers leave at its end
// (each new one has its own period and the next), and what stays is what the views still draw;
// past the bound the least recently used leaves first.
class ShapedTextCache {
public:
    static constexpr int kept = 512;
    static constexpr int sweepPeriod = 32;

    const ShapedTextAnswer* find(const ShapedTextKey& key)
    {
        ShapedTextAnswer* known = m_answers.object(key);
        if (known)
            known->askedIn = m_period;
        return known;
    }
    void keep(const ShapedTextKey& key, const ShapedTextAnswer& answer)
    {
        if (++m_keptInPeriod > sweepPeriod)
            sweep();
        auto* kept = new ShapedTextAnswer(answer);
        kept->askedIn = m_period;
        m_answers.insert(key, kept);
    }
    int size() const { return int(m_answers.size()); }
    void clear()
    {
        m_answers.clear();
        m_keptInPeriod = 0;
    }

private:
    // Reading an answer makes it the most recently used: past a sweep, the survivors leave the
    // bound in no particular order, all of them asked for within the last two periods.
    void sweep()
    {
        const QList<ShapedTextKey> keys = m_answers.keys();
        for (const ShapedTextKey& key : keys) {
            if (!m_answers.contains(key))
                continue;
            if (m_answers.object(key)->askedIn < m_period)
                m_answers.remove(key);
        }
        ++m_period;
        m_keptInPeriod = 1;
    }

    QCache<ShapedTextKey, ShapedTextAnswer> m_answers { kept };
    quint64 m_period = 0;
    int m_keptInPeriod = 0;
};

ShapedTextCache& shapedTextCache()
{
    thread_local ShapedTextCache cache;
    return cache;
}

}  // namespace

int TrackedTextLayout::keptAnswerCount()
{
    return shapedTextCache().size();
}

void TrackedTextLayout::forgetKeptAnswers()
{
    shapedTextCache().clear();
}

TrackedTextLayout::TrackedTextLayout(QString text, TrackedTextStyle style)
    : m_text(std::move(text)), m_style(std::move(style)) {}

TrackedTextLayout::Lines TrackedTextLayout::build(
    qreal width, qreal scale, const QList<QTextLayout::FormatRange>* formats) const {
    const QFont font = scaledFont(m_style, scale);
    QTextOption option;
    option.setWrapMode(width > 0 ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    const qreal spacing = m_style.lineSpacing * scale;

    auto run = [&](const QString& text) {
        Lines out;
        auto layout = std::make_shared<QTextLayout>(text, font);
        layout->setTextOption(option);
        if (formats) {
            layout->setFormats(*formats);
        }
        layout->setCacheEnabled(true);
        layout->beginLayout();
        qreal y = 0.0;
        while (true) {
            QTextLine line = layout->createLine();
            if (!line.isValid()) {
                break;
            }
            // Without a width the line is laid out unwrapped, as wide as its text.
            line.setLineWidth(width > 0 ? width : kUnwrappedWidth);
            line.setPosition(QPointF(0.0, y));
            y += line.height() + spacing;
            out.naturalWidth = std::max(out.naturalWidth, line.naturalTextWidth());
            ++out.lineCount;
        }
        layout->endLayout();
        out.layout = std::move(layout);
        out.height = out.lineCount > 0 ? y - spacing : 0.0;
        out.shown = text;
        return out;
    };

    Lines lines = run(m_text);
    if (m_style.maxLines <= 0 || lines.lineCount <= m_style.maxLines) {
        return lines;
    }
    if (m_style.truncatesHead) {
        // The fewest characters cut from the beginning that let "…" and the rest fit.
        qsizetype low = 1;
        qsizetype high = m_text.size();
        while (low < high) {
            const qsizetype middle = (low + high) / 2;
            if (run(kEllipsis + m_text.mid(middle)).lineCount <= m_style.maxLines) {
                high = middle;
            } else {
                low = middle + 1;
            }
        }
        Lines cut = run(kEllipsis + m_text.mid(low));
        cut.elided = true;
        cut.headCut = int(low);
        return cut;
    }
    if (m_style.truncatesMiddle) {
        // The most characters, split between the two ends (the beginning keeps the odd one),
        // that fit with "…" between them.
        const auto kept = [&](qsizetype count) {
            qsizetype front = (count + 1) / 2;
            qsizetype back = count - front;
            // Never half of a surrogate pair on either side of the cut.
            if (front > 0 && m_text.at(front - 1).isHighSurrogate())
                --front;
            if (back > 0 && m_text.at(m_text.size() - back).isLowSurrogate())
                --back;
            return m_text.left(front) + kEllipsis + m_text.right(back);
        };
        qsizetype low = 0;
        qsizetype high = m_text.size() - 1;
        while (low < high) {
            const qsizetype middle = (low + high + 1) / 2;
            if (run(kept(middle)).lineCount <= m_style.maxLines) {
                low = middle;
            } else {
                high = middle - 1;
            }
        }
        Lines cut = run(kept(low));
        cut.elided = true;
        return cut;
    }
    // Keep the lines that fit; the last one takes the rest of the text, elided to the width.
    const QTextLine last = lines.layout->lineAt(m_style.maxLines - 1);
    const QString head = m_text.left(last.textStart());
    // The last line keeps its own words: the lines after it are cut at its end ("…"), never
    // joined onto it, where they would read as one line with nothing cut.
    QString tail = m_text.mid(last.textStart());
    const auto isLineBreak = [](QChar c) {
        return c == QLatin1Char('\n') || c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
    };
    const auto lineBreak = std::find_if(tail.cbegin(), tail.cend(), isLineBreak);
    const bool linesFollow = lineBreak != tail.cend() && !QStringView(tail).mid(lineBreak - tail.cbegin()).trimmed().isEmpty();
    tail = tail.left(lineBreak - tail.cbegin()).simplified();
    const QFontMetricsF metrics(font);
    QString elidedTail = metrics.elidedText(tail, Qt::ElideRight, width > 0 ? width : lines.naturalWidth);
    if (!elidedTail.endsWith(kEllipsis)) {
        elidedTail = linesFollow ? tail + kEllipsis : tail;
    }
    // Elision measured without the line break rules can still wrap by a hair; trim until
    // the whole fits in the allowed lines.
    for (int guard = 0; guard < 64; ++guard) {
        Lines attempt = run(head + elidedTail);
        if (attempt.lineCount <= m_style.maxLines || elidedTail.size() <= 1) {
            attempt.elided = true;
            return attempt;
        }
        elidedTail = elidedTail.left(std::max<qsizetype>(0, elidedTail.size() - 2)) + kEllipsis;
    }
    lines.elided = true;
    return lines;
}

TrackedTextLayout::Lines TrackedTextLayout::fitted(qreal width, qreal& scale) const {
    return answer(width, m_style.minimumScale, scale);
}

TrackedTextLayout::Lines TrackedTextLayout::answer(qreal width, qreal minimumScale, qreal& scale) const {
    // Shaping is most of what a text costs, and views lay the same texts out at the same widths on
    // every paint (a size query and the draw, each frame of an animation): answers are kept.
    const ShapedTextKey key { m_text, scaledFont(m_style, 1.0).toString(), width, m_style.lineSpacing, m_style.maxLines,
        m_style.truncatesHead, m_style.truncatesMiddle, std::min<qreal>(minimumScale, 1.0) };
    ShapedTextCache& cache = shapedTextCache();
    if (const ShapedTextAnswer* known = cache.find(key)) {
        scale = known->scale;
        return known->lines;
    }
    scale = 1.0;
    Lines lines = build(width, scale);
    if (lines.elided && minimumScale < 1.0) {
        // Shrink in small steps until the whole text fits, or the smallest allowed scale.
        for (qreal s = 0.95; s >= minimumScale - 1e-9; s -= 0.05) {
            Lines attempt = build(width, s);
            scale = s;
            lines = std::move(attempt);
            if (!lines.elided) {
                break;
            }
        }
    }
    cache.keep(key, ShapedTextAnswer { lines, scale });
    return lines;
}

TrackedTextLayout::Result TrackedTextLayout::layout(qreal width) const {
    qreal scale = 1.0;
    const Lines lines = fitted(width, scale);
    Result result;
    result.lineCount = lines.lineCount;
    result.elided = lines.elided;
    result.scale = scale;
    result.size = QSizeF(width > 0 ? std::min(width, lines.naturalWidth) : lines.naturalWidth, lines.height);
    result.shownText = lines.shown;
    result.headCut = lines.headCut;
    return result;
}

QSizeF TrackedTextLayout::idealSize() const {
    qreal scale = 1.0;
    const Lines lines = answer(0.0, 1.0, scale);
    return QSizeF(std::ceil(lines.naturalWidth), lines.height);
}

QSizeF TrackedTextLayout::sizeForWidth(qreal width) const {
    return layout(width).size;
}

void TrackedTextLayout::draw(QPainter& painter, const QRectF& rect, const QColor& colour) const {
    draw(painter, rect, colour, {});
}

void TrackedTextLayout::draw(QPainter& painter, const QRectF& rect, const QColor& colour,
    const QList<QTextLayout::FormatRange>& formats) const {
    qreal scale = 1.0;
    Lines lines = fitted(rect.width(), scale);
    // The lines that fit are drawn as they are; character formats need the shown text laid out
    // again with them, the ranges shifted past a cut head (behind its "…") and clipped to it.
    QList<QTextLayout::FormatRange> shownFormats;
    const QString shownText = lines.shown;
    if (!formats.isEmpty()) {
        const int offset = lines.headCut > 0 ? 1 - lines.headCut : 0;
        const int shownLength = int(lines.shown.size());
        for (QTextLayout::FormatRange range : formats) {
            const int start = std::max(range.start + offset, lines.headCut > 0 ? 1 : 0);
            const int end = std::min(range.start + range.length + offset, shownLength);
            if (end <= start) {
                continue;
            }
            range.start = start;
            range.length = end - start;
            shownFormats.append(range);
        }
        lines = TrackedTextLayout(lines.shown, m_style).build(rect.width(), scale, &shownFormats);
    }
    if (text_fit_witness::enabled()) {
        // A shortened text tells what its whole needs at the style's own size, not what the
        // shortened lines take (they always fit the limit they were shortened to): on one line,
        // the whole line's width; on more, the height of every line the whole takes at this width.
        const QSizeF shown(lines.naturalWidth, lines.height);
        QSizeF needed = shown;
        if (lines.elided) {
            TrackedTextStyle whole = m_style;
            whole.maxLines = 0;
            whole.minimumScale = 1.0;
            const TrackedTextLayout unlimited(m_text, whole);
            if (m_style.maxLines == 1 || rect.width() <= 0) {
                needed = QSizeF(std::max(shown.width(), unlimited.idealSize().width()), shown.height());
            } else {
                const Result all = unlimited.layout(rect.width());
                needed = QSizeF(std::max(shown.width(), all.size.width()), std::max(shown.height(), all.size.height()));
            }
        }
        text_fit_witness::textDrawn(painter, m_text, rect, needed, lines.elided, colour, shown, lines.elided ? shownText : QString());
        // Words a run colours of its own (a phrase picked out in a sentence) are read in that
        // colour, not in the text's, so each such run is told apart for its contrast.
        for (const QTextLayout::FormatRange& range : std::as_const(shownFormats)) {
            const QBrush words = range.format.foreground();
            if (words.style() != Qt::NoBrush)
                text_fit_witness::textDrawn(painter, shownText.mid(range.start, range.length), rect, QSizeF(), false, words.color());
        }
    }
    qreal y = rect.top();
    if (m_style.alignment & Qt::AlignVCenter) {
        y += (rect.height() - lines.height) / 2.0;
    } else if (m_style.alignment & Qt::AlignBottom) {
        y += rect.height() - lines.height;
    }
    painter.save();
    painter.setPen(colour);
    for (int i = 0; i < lines.layout->lineCount(); ++i) {
        const QTextLine line = lines.layout->lineAt(i);
        qreal x = rect.left();
        if (m_style.alignment & Qt::AlignHCenter) {
            x += (rect.width() - line.naturalTextWidth()) / 2.0;
        } else if (m_style.alignment & Qt::AlignRight) {
            x += rect.width() - line.naturalTextWidth();
        }
        line.draw(&painter, QPointF(x, y));
    }
    painter.restore();
}

TrackedTextLabel::TrackedTextLabel(QWidget* parent) : QWidget(parent) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // Read as text, named by what it shows unless it is given a name.
    AccessibleRole::set(*this, QAccessible::StaticText);
}

void TrackedTextLabel::setText(const QString& text) {
    if (text == m_text) {
        return;
    }
    m_text = text;
    changed();
    if (accessibleName().isEmpty()) {
        QAccessibleEvent event(this, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&event);
    }
}

void TrackedTextLabel::setTextStyle(const TrackedTextStyle& style) {
    m_style = style;
    changed();
}

void TrackedTextLabel::setColour(const QColor& colour) {
    m_colour = colour;
    update();
}

void TrackedTextLabel::setColourSource(std::function<QColor()> source) {
    m_colourSource = std::move(source);
    update();
}

void TrackedTextLabel::changed() {
    m_sizeHint.reset();
    m_heightForWidth.clear();
    updateGeometry();
    update();
}

TrackedTextLayout::Result TrackedTextLabel::currentLayout() const {
    return TrackedTextLayout(m_text, m_style).layout(width());
}

QSize TrackedTextLabel::sizeHint() const {
    if (!m_sizeHint) {
        const QSizeF ideal = TrackedTextLayout(m_text, m_style).idealSize();
        m_sizeHint = QSize(static_cast<int>(std::ceil(ideal.width())), static_cast<int>(std::ceil(ideal.height())));
    }
    return *m_sizeHint;
}

QSize TrackedTextLabel::minimumSizeHint() const {
    const QFontMetricsF metrics(m_style.font);
    return QSize(0, static_cast<int>(std::ceil(metrics.height())));
}

bool TrackedTextLabel::hasHeightForWidth() const {
    return m_style.maxLines != 1;
}

int TrackedTextLabel::heightForWidth(int width) const {
    // Where the text fits on its own lines it is as tall as its hint.
    const QSize hint = sizeHint();
    if (width >= hint.width()) {
        return hint.height();
    }
    if (const auto known = m_heightForWidth.constFind(width); known != m_heightForWidth.cend()) {
        return *known;
    }
    // A label resized by hand through many widths keeps only its latest answers.
    if (m_heightForWidth.size() >= 8) {
        m_heightForWidth.clear();
    }
    const int height = static_cast<int>(std::ceil(TrackedTextLayout(m_text, m_style).sizeForWidth(width).height()));
    m_heightForWidth.insert(width, height);
    return height;
}

void TrackedTextLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    QColor colour = m_colourSource ? m_colourSource() : m_colour;
    if (!colour.isValid()) {
        colour = palette().color(foregroundRole());
    }
    TrackedTextLayout(m_text, m_style).draw(painter, QRectF(rect()), colour);
}

}  // namespace venkal

#include "moc_tracked_text.cpp"
