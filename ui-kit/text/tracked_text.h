#pragma once

#include <QColor>
#include <QFont>
#include <QHash>
#include <QSizeF>
#include <QString>
#include <QTextLayout>
#include <QWidget>

#include <functional>
#include <optional>

class QPainter;

namespace venkal {

// How a run of text is set: font, extra letter spacing, extra line spacing, how many
// lines it may take and what happens when it does not fit. The text itself is always
// plain: nothing in it is read as markup.
struct TrackedTextStyle {
    QFont font;
    qreal tracking = 0.0;     // points added after each character
    qreal lineSpacing = 0.0;  // points added between lines
    int maxLines = 0;         // 0: as many as the text needs
    // Before eliding, shrink the font down to this fraction of its size to make it fit.
    qreal minimumScale = 1.0;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
    // Past the line limit, cut the beginning ("…" first) instead of the end, so the last
    // words stay visible.
    bool truncatesHead = false;
    // Past the line limit, cut the middle ("…" between the kept beginning and end), so both ends
    // of a name or an address stay visible.
    bool truncatesMiddle = false;
};

// Lays a text out with QTextLayout for a given width and draws it. A text that does not
// fit its line limit is first shrunk (when allowed) and then elided with "…" at the end
// of its last line, or at the head of its first line when the style truncates the head.
class TrackedTextLayout {
public:
    TrackedTextLayout(QString text, TrackedTextStyle style);

    // The size of the text on one line, unwrapped: what a one-line label asks for.
    QSizeF idealSize() const;
    // The size the text takes when wrapped at `width` under its line limit.
    QSizeF sizeForWidth(qreal width) const;

    struct Result {
        int lineCount = 0;
        bool elided = false;
        qreal scale = 1.0;
        QSizeF size;
        QString shownText;  // the text as drawn, elision included
        int headCut = 0;    // characters of the text cut from its beginning
    };
    Result layout(qreal width) const;

    void draw(QPainter& painter, const QRectF& rect, const QColor& colour) const;
    // Draws with character formats (colour, underline) over ranges of the text; ranges follow
    // the text through a cut head or an elided end.
    void draw(QPainter& painter, const QRectF& rect, const QColor& colour,
        const QList<QTextLayout::FormatRange>& formats) const;

    const QString& text() const { return m_text; }
    const TrackedTextStyle& style() const { return m_style; }

    // The laid-out lines of one run of the text.
    struct Lines;

    // How many answers this thread keeps (the laid-out lines of a text, style and width asked
    // for): at most 512.
    static int keptAnswerCount();
    // Forgets them all: a test's clean start.
    static void forgetKeptAnswers();

private:
    Lines build(qreal width, qreal scale, const QList<QTextLayout::FormatRange>* formats = nullptr) const;
    // The lines at `width` under the line limit, shrunk (down to the style's minimum scale) before
    // they are elided; `scale` says how far.
    Lines fitted(qreal width, qreal& scale) const;
    // The same, shrunk no further than `minimumScale`: the kept answer when this ask was made before.
    Lines answer(qreal width, qreal minimumScale, qreal& scale) const;

    QString m_text;
    TrackedTextStyle m_style;
};

// A label drawn through TrackedTextLayout: it wraps to its width (height for width), keeps
// its line limit and is coloured at paint time.
class TrackedTextLabel : public QWidget {
    Q_OBJECT
public:
    explicit TrackedTextLabel(QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const { return m_text; }
    void setTextStyle(const TrackedTextStyle& style);
    const TrackedTextStyle& textStyle() const { return m_style; }
    void setColour(const QColor& colour);
    // A colour read each time the label paints, for colours that follow the appearance.
    void setColourSource(std::function<QColor()> source);

    // What is drawn at the current width.
    TrackedTextLayout::Result currentLayout() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void changed();

    QString m_text;
    TrackedTextStyle m_style;
    QColor m_colour;
    std::function<QColor()> m_colourSource;
    // What the text measures, kept until the text or its style changes: a layout asks for the
    // same sizes several times per pass, and each answer shapes the whole text.
    mutable std::optional<QSize> m_sizeHint;
    mutable QHash<int, int> m_heightForWidth;
};

}  // namespace venkal
