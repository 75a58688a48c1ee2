#pragma once

#include "app/shell/tarvo_page.h"
#include "ui-kit/animation/animated_value.h"

#include <QAbstractButton>
#include <QHash>
#include <QWidget>

namespace venkal {

class TarvoRootViewModel;
class VenkalProfileAvatarWidget;
class TarvoSidebarNavRowWidget;

// The account entry at the foot of the sidebar: the avatar, its status dot, and the display
// name, which fades out (keeping its place) while the sidebar is folded.
class TarvoSidebarAccountEntryWidget : public QAbstractButton {
    Q_OBJECT
public:
    explicit TarvoSidebarAccountEntryWidget(TarvoRootViewModel& model, QWidget* parent = nullptr);

    VenkalProfileAvatarWidget* avatar() const { return m_avatarSlot; }
    void setCollapsed(bool isCollapsed, bool animated);
    qreal nameOpacity() const { return m_nameOpacity.value(); }
    // The height the entry takes for the current fold state.
    int preferredHeight() const;
    void refresh();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeAvatar();

    TarvoRootViewModel& m_model;
    VenkalProfileAvatarWidget* m_avatarSlot;
    bool m_isCollapsed = false;
    AnimatedValue m_nameOpacity { 1.0 };
};

// The sidebar column: brand mark, one row per visible page, and the account entry. It has no
// background of its own; the window's theme background shows through.
class TarvoSidebarWidget : public QWidget {
    Q_OBJECT
public:
    explicit TarvoSidebarWidget(TarvoRootViewModel& model, QWidget* parent = nullptr);

    TarvoSidebarNavRowWidget* row(TarvoPage page) const { return m_rows.value(page); }
    TarvoSidebarAccountEntryWidget* accountEntry() const { return m_accountEntry; }
    QRectF brandImageRect() const;
    // Rebuilds the rows for the visible pages and re-reads every value shown.
    void refresh();
    void setCollapsed(bool isCollapsed, bool animated);
    // Tab goes down the rows in their order, then to the account entry below them.
    void orderTabStops();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuildRows();
    void layoutChildren();

    TarvoRootViewModel& m_model;
    QList<TarvoPage> m_pages;
    QHash<TarvoPage, TarvoSidebarNavRowWidget*> m_rows;
    TarvoSidebarAccountEntryWidget* m_accountEntry;
    bool m_isCollapsed = false;
};

// The title line above the page column: the Home page's greeting or the page's title, one
// line, shrinking to 0.86 of its size before it is cut.
class TarvoPageHeaderWidget : public QWidget {
    Q_OBJECT
public:
    explicit TarvoPageHeaderWidget(QWidget* parent = nullptr);

    void setTitle(const QString& title);
    QString title() const { return m_title; }
    // The font the title is drawn with in the current width.
    QFont fittedFont() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_title;
};

}  // namespace venkal
