#pragma once

#include "app/design/controls/chrome/venkal_menu_chrome_widget.h"
#include "app/shell/settings/settings_menu_option.h"

#include <QColor>
#include <QLayout>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>


namespace venkal {

class TrackedTextLabel;
class VenkalButtonWidget;
struct VenkalTextFormat;

// The pieces the Settings page is put together from, shared with other settings views. They
// keep no state of their own: the owner sets what they show, and every colour is read from
// the palette while they paint.

// A one-line (or wrapping) label of the blocks in `format`, coloured by `colour` at paint time.
TrackedTextLabel* makeSettingsLabel(const VenkalTextFormat& format, std::function<QColor()> colour, int maxLines = 1,
    qreal minimumScale = 1.0, QWidget* parent = nullptr);

// A square icon: the design icon `designIcon` (its illustration, else its template image)
// tinted in its colour, else the symbol `systemName` in Figtree medium
// `symbolSize`. Nothing is drawn when neither exists.
class SettingsIconWidget : public QWidget {
    Q_OBJECT
public:
    SettingsIconWidget(QString systemName, std::optional<QString> designIcon, qreal side, qreal symbolSize,
        QWidget* parent = nullptr);

    void setSymbol(const QString& systemName, const std::optional<QString>& designIcon);
    // The tint, read at paint time; the primary text colour unless given.
    void setColourSource(std::function<QColor()> colour);
    // Whether the design icon is drawn (else the symbol).
    bool drawsDesignIcon() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_systemName;
    std::optional<QString> m_designIcon;
    qreal m_side;
    qreal m_symbolSize;
    std::function<QColor()> m_colour;
};

// A section: a 33-high header row (a 28-point icon when a symbol is given, then the title in
// the serif semibold 24) above the content, padded by 16 on a filled card without an outline.
class SettingsSectionWidget : public QWidget {
    Q_OBJECT
public:
    static constexpr int headerHeight = 33;
    static constexpr int padding = 16;
    static constexpr int spacing = 12;

    SettingsSectionWidget(const QString& title, const std::optional<QString>& iconSystemName,
        const std::optional<QString>& designIcon, QWidget* content, QWidget* parent = nullptr);

    void setTitle(const QString& title);
    TrackedTextLabel* titleLabel() const { return m_title; }
    SettingsIconWidget* icon() const { return m_icon; }
    QWidget* content() const { return m_content; }
    // What reads as showing only while in the page's view (PartsInView): the section, its
    // heading, and each part its content holds (a card of the list, a block of a view).
    QList<QWidget*> partsInView() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* m_header;
    TrackedTextLabel* m_title;
    SettingsIconWidget* m_icon = nullptr;
    QWidget* m_content;
};

// The adaptive grid of cards: as many columns of at least 360 as the width holds (at least
// one), 12 between columns and rows, each row as high as its tallest card, cards top-aligned.
// Hidden cards take no place.
class SettingsGroupedListLayout : public QLayout {
    Q_OBJECT
public:
    static constexpr int minimumColumnWidth = 360;
    static constexpr int gridSpacing = 12;

    static int columnCount(int width);

    explicit SettingsGroupedListLayout(QWidget* parent = nullptr);
    ~SettingsGroupedListLayout() override;

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    void setGeometry(const QRect& rect) override;
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }

private:
    // Lays the visible items out for `width`; with `apply`, places them. Returns the height.
    int arrange(const QRect& rect, bool apply) const;

    QList<QLayoutItem*> m_items;
};

// One card of a grouped list: the content filling its width, at least 72 high, padded 12 at
// the sides, on the card fill with the outline, corners of 12.
class SettingsItemCardWidget : public QWidget {
    Q_OBJECT
public:
    static constexpr int minimumHeight = 72;
    static constexpr int horizontalPadding = 12;

    explicit SettingsItemCardWidget(QWidget* content, QWidget* parent = nullptr);
    QWidget* content() const { return m_content; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* m_content;
};

// A title and a control on one row: the title in Figtree medium 16 on one line, a gap of at
// least 16, the control at its own width. `titleShrinks`: a long title first shrinks to three
// quarters of its size before it is cut (the input rows); otherwise it is cut at once.
class SettingsControlRowWidget : public QWidget {
    Q_OBJECT
public:
    SettingsControlRowWidget(const QString& title, QWidget* control, bool titleShrinks, QWidget* parent = nullptr);

    void setTitle(const QString& title);
    TrackedTextLabel* titleLabel() const { return m_title; }
    QWidget* control() const { return m_control; }

private:
    TrackedTextLabel* m_title;
    QWidget* m_control;
};

// A pop-up menu over a list of choices in the menu chrome: the label is the title of the first
// option whose value is the selection (empty when none is); the menu lists every option in
// order, with a checkmark on each whose value is the selection, and choosing one always calls
// `chosen`, the selected one too. The menu is built when it opens, so changes while it is
// closed cost nothing and changes while it is open leave it alone.
class SettingsMenuSelectorWidget : public VenkalMenuChromeWidget {
    Q_OBJECT
public:
    explicit SettingsMenuSelectorWidget(std::function<void(int value)> chosen, QWidget* parent = nullptr);

    // The options and the selection; the label follows at once, an open menu at its next opening.
    void setOptions(const QList<SettingsMenuOption>& options, int selection);
    const QList<SettingsMenuOption>& options() const { return m_options; }
    int selection() const { return m_selection; }
    // The label shown for the selection.
    static QString label(const QList<SettingsMenuOption>& options, int selection);

    // The options as the menu lists them, in the kit's rows; choosing one is choosing its row.
    QList<MenuRowEntry> choices() const override;

private:
    std::function<void(int)> m_chosen;
    QList<SettingsMenuOption> m_options;
    int m_selection = 0;
};

// The permission's state: a checkmark and "Granted", or "Pending", in Figtree semibold 14,
// 40 high, padded 8 at the sides, outlined with corners of 4. Its row names it for assistive
// technologies with the permission and the state.
class PermissionStatusPillWidget : public QWidget {
    Q_OBJECT
public:
    explicit PermissionStatusPillWidget(QWidget* parent = nullptr);

    void setState(bool granted, const QString& text);
    bool isGranted() const { return m_granted; }
    QString text() const { return m_text; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_granted = false;
    QString m_text;
};

// A permission row on its own card: the title (and a wrapping subtitle when one is given), the
// status pill, and only while the permission is missing the "Authorize" button, which calls
// `action`. At least 72 high, padded 12 at the sides, card fill and outline, corners of 12.
class PermissionActionRowWidget : public QWidget {
    Q_OBJECT
public:
    struct Texts {
        QString title;
        QString subtitle;
        QString granted;
        QString pending;
        QString authorize;
    };

    PermissionActionRowWidget(std::function<void()> action, QWidget* parent = nullptr);

    void setState(const Texts& texts, bool granted);
    PermissionStatusPillWidget* pill() const { return m_pill; }
    VenkalButtonWidget* authorizeButton() const { return m_button; }
    TrackedTextLabel* titleLabel() const { return m_title; }
    TrackedTextLabel* subtitleLabel() const { return m_subtitle; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TrackedTextLabel* m_title;
    TrackedTextLabel* m_subtitle;
    PermissionStatusPillWidget* m_pill;
    VenkalButtonWidget* m_button;
};

}  // namespace venkal
