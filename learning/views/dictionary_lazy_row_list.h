#pragma once

#include <QList>
#include <QString>
#include <QUuid>
#include <QVector>
#include <QWidget>

#include <functional>

class QScrollArea;

namespace venkal::dictionary_view {

// The content of a scroll area that holds a long column of rows but makes widgets only of the
// rows near the visible part: those within one viewport above and below it. Every other row
// is space of its height: measured once the row was built at the current width, else the mean
// of the measured ones. Above the rows stands one lead item that is always built.
//
// The view holds still while heights become known, rows come and go or the width changes:
// the row under the viewport's top edge keeps its place there (the list's start and end stay
// where they were). The row holding the keyboard focus stays built, and the focus chain runs
// through the lead and the built rows in order, so Tab and Backtab walk the rows: leaving the
// first or last built row builds the next one and scrolls it into view.
class LazyRowList final : public QWidget {
    Q_OBJECT
public:
    // Makes the widget of one row; the list parents, places and deletes it.
    using Builder = std::function<QWidget*(int index)>;
    // Everything a row shows, as one text: a built row keeps its widget while it is unchanged.
    using Signature = std::function<QString(int index)>;
    // Called when a kept row moves to another index.
    using Moved = std::function<void(QWidget* row, int index)>;

    // Becomes the content of `scroll` (which it sizes itself); the items stand `spacing` apart
    // below `topPadding`.
    LazyRowList(QScrollArea& scroll, int topPadding, int spacing);
    ~LazyRowList() override;

    // The lead item (from now on owned by the list; none for none) and the rows, one id per
    // row, in order. A built row whose id and signature are unchanged keeps its widget (told
    // its new index); every other one is built again once it is near the view. The focused
    // control, when its item is rebuilt, is found again by its object names.
    void setItems(QWidget* lead, const QList<QUuid>& ids, Builder build, Signature signature, Moved moved = {});

    int rowCount() const { return static_cast<int>(m_rows.size()); }
    // The row's widget while it is built, else none.
    QWidget* builtRow(int index) const;
    // Builds the row when it is not, and scrolls it into view.
    QWidget* revealRow(int index);
    // Puts the list in the focus chain right after `widget`, which takes the focus by Tab.
    void placeFocusAfter(QWidget* widget);

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    struct Row {
        QUuid id;
        QString signature;
        QWidget* widget = nullptr;
        // At the current width; -1 while the row has not been measured at it.
        int height = -1;
    };
    // Which item the viewport's top edge is in, and how far down in it.
    struct Anchor {
        enum class Kind { start, end, lead, row } kind = Kind::start;
        QUuid id;
        int index = 0;
        int offset = 0;
    };

    Anchor currentAnchor() const;
    void layOut(const Anchor& anchor);
    void layOutOnce(const Anchor& anchor);
    int estimatedHeight() const;
    void computeTops();
    int anchoredTop(const Anchor& anchor, int viewHeight) const;
    void build(int index);
    void release(int index);
    int measure(QWidget* item) const;
    int rowAt(int y) const;
    int rowHolding(const QWidget* widget) const;
    bool holdsFocus(const QWidget* item) const;
    // The controls of an item that Tab may stop at, in order; reachable: enabled and shown.
    QList<QWidget*> focusables(QWidget* item) const;
    QList<QWidget*> reachable(QWidget* item) const;
    QWidget* sameOrFirst(QWidget* item, const QStringList& path) const;
    void orderFocusChain();
    void followFocus(QWidget* item);

    QScrollArea& m_scroll;
    const int m_topPadding;
    const int m_spacing;
    QWidget* m_chainStart;
    QWidget* m_lead = nullptr;
    int m_leadHeight = 0;
    QVector<Row> m_rows;
    // Each row's top from the last layout, and the content's height.
    QVector<int> m_tops;
    int m_contentHeight = 0;
    int m_width = -1;
    Builder m_build;
    Signature m_signature;
    Moved m_moved;
    bool m_layingOut = false;
    bool m_layOutAgain = false;
    bool m_settingValue = false;
    bool m_restoringFocus = false;
    // How the focus last came into the list, given again when a rebuilt row takes it back.
    Qt::FocusReason m_focusReason = Qt::OtherFocusReason;
    // A row kept built while the focus is handed to it.
    QUuid m_pinned;
};

} // namespace venkal::dictionary_view
