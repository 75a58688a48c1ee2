#pragma once

#include "ui-kit/layout/adaptive_grid_layout.h"

#include <QAbstractButton>
#include <QColor>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class QScrollArea;

class QLabel;
class QHBoxLayout;
class QVBoxLayout;

namespace venkal {

enum class InterfaceLanguage;
enum class TarvoAppearanceMode;
enum class VenkalTextStyle;

// The Studio pages' small shared pieces.
namespace studio_parts {
// Whether the current palette is the light one.
bool isLightPalette();
QColor withAlpha(QColor colour, qreal alpha);
// A label in a text style and colour, wrapping when asked.
QLabel* label(const QString& text, VenkalTextStyle style, const QColor& colour, QWidget* parent, bool wraps = false);
// Out of the page at once (no search finds it), deleted after the event that is running: the
// content it held may hold the button whose press led here.
void retire(QWidget* widget);
// The key a control keeps its focus by across a redraw of `part`: its own name, or one without a
// name by the names above it and its kind (a card's Edit beside its unnamed footer).
QString focusKey(const QWidget& part, const QWidget& control);
// A card's icon buttons named with their item ("Edit Grammar Check"): a screen reader moving from
// button to button hears which card each belongs to.
QString editItemLabel(const QString& item, InterfaceLanguage language);
QString addItemLabel(const QString& item, InterfaceLanguage language);
// Shows the new cards of a grid in a shown page. Each widget shown inside a shown page lays the
// whole page out at once (Qt activates every layout above it), and hiding the grid around a batch
// would hide and show again every card made before it, each told to a screen reader. So the
// batch joins the grid hidden, keeping its place: the first card's show lays the page out once,
// placing the whole batch, and the rest show while the grid's layout waits, which then lays the
// grid out once.
void showBatch(QLayout& grid, const QList<QWidget*>& batch);
// The controls of a card Tab stops at, in their order: the card, then its own.
QList<QWidget*> tabStops(QWidget& card);
// Links `cards` into the Tab order one after the other, after `previous`; what followed
// `previous` follows the last of them.
void linkAfter(QWidget* previous, const QList<QWidget*>& cards);
}  // namespace studio_parts

// How many cards one turn of a fill makes. A turn's budget used to time only the making; showing
// the batch (each widget polished, the new cards' size hints and first layout) costs about twice
// the making again, so a 12 ms batch held the GUI thread some 36 ms, and a screen reader's every
// question waited a turn or two of that. The making now stops where its time and the showing it
// will cost, as the last batch measured, keep to the turn's budget.
class StudioFillPace {
public:
    // Microseconds from any fixed start; a steady clock unless a test gives its own.
    using Clock = std::function<qint64()>;
    explicit StudioFillPace(Clock clock = {});

    void begin();
    // Whether a turn that has made `made` cards should stop: always at least one card a turn.
    bool spent(int made, qint64 budgetMilliseconds) const;
    // Shows a batch (studio_parts::showBatch) and learns what showing costs against making.
    void show(QLayout& grid, const QList<QWidget*>& batch);

private:
    Clock m_clock;
    qint64 m_start = 0;
    qint64 m_madeSince = 0;
    // Measured on the program with a screen reader listening (about 1.9), until a batch tells.
    double m_showPerMake = 2.0;
};

// A rounded panel with a fill and a 1-point stroke behind its children.
class StudioFramedBox : public QWidget {
    Q_OBJECT
public:
    StudioFramedBox(QColor fill, QColor stroke, qreal radius, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_fill;
    QColor m_stroke;
    qreal m_radius;
};

// One full-width column below 736 of width, two equal columns from 736; every cell of a row takes
// the row's tallest height. Keeps no cache: each pass measures its children again.
class StudioGridLayout : public RowGridLayout {
public:
    explicit StudioGridLayout(QWidget* parent = nullptr, qreal spacing = 18);

    QSize sizeHint() const override;
    QSize minimumSize() const override;

protected:
    Columns columnsFor(qreal width) const override;

private:
    qreal m_spacing;
};

// A button that draws its own look; shared by the Studio's tabs, chips and icon buttons.
class StudioButtonBase : public QAbstractButton {
    Q_OBJECT
public:
    explicit StudioButtonBase(QWidget* parent = nullptr);
    std::function<void()> onPress;

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

// The section switch of the Studio page: its title over a 2-point underline when selected.
class StudioPrimaryTab : public StudioButtonBase {
    Q_OBJECT
public:
    StudioPrimaryTab(const QString& title, bool isSelected, QWidget* parent = nullptr);
    void setSelected(bool isSelected);
    bool isSelected() const { return m_selected; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_selected;
};

// A Discover filter chip.
class StudioFilterChip : public StudioButtonBase {
    Q_OBJECT
public:
    StudioFilterChip(const QString& title, bool isSelected, QWidget* parent = nullptr);
    void setSelected(bool isSelected);
    bool isSelected() const { return m_selected; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_selected;
};

// The 32-point outlined symbol button on cards; its label is its tooltip too.
class StudioCardIconButton : public StudioButtonBase {
    Q_OBJECT
public:
    StudioCardIconButton(const QString& symbol, const QString& accessibilityLabel, bool isLightMode, bool isEnabled,
        QWidget* parent = nullptr);
    const QString& symbol() const { return m_symbol; }
    QSize sizeHint() const override { return { 32, 32 }; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_symbol;
    bool m_isLightMode;
};

// The panel behind the Studio's section content.
class StudioContentPanel : public QWidget {
    Q_OBJECT
public:
    StudioContentPanel(TarvoAppearanceMode mode, QWidget* content, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TarvoAppearanceMode m_mode;
};

// A footer item: an optional symbol and a one-line title, 28 high.
class StudioCardFooterMetadata : public QWidget {
    Q_OBJECT
public:
    StudioCardFooterMetadata(const std::optional<QString>& systemName, const QString& title, QWidget* parent = nullptr);
    QString title() const;

private:
    QLabel* m_title;
};

namespace studio_card_footer {
// The "·" between footer items, hidden from assistive technology.
QLabel* separator(QWidget* parent = nullptr);
// The items with a separator between each two, then a flexible space; at least 28 high.
QWidget* row(const QStringList& items, QWidget* parent = nullptr);
}  // namespace studio_card_footer

// The Studio's card: icon tile, title and accessory; a two-line summary; the caller's feedback;
// the kind label and the caller's footer at the bottom. With an activation the whole card is one
// button named by its title: a click, Return and Space (repeats too) run it, Tab reaches it.
class StudioResourceCard : public QWidget {
    Q_OBJECT
public:
    struct Model {
        QString title;
        QString summary;
        // What a screen reader and the tip read of a summary that was cut; the summary when empty.
        QString wholeSummary;
        bool isAgent = false;
        InterfaceLanguage language;
        bool hasFooterMetadata = false;
        bool isWarning = false;
        std::optional<QColor> selectionAccent;
        QString symbol;  // the icon tile's symbol
    };
    explicit StudioResourceCard(const Model& model, QWidget* parent = nullptr);

    const Model& model() const { return m_model; }
    void setAccessory(QWidget* accessory);
    void setFeedback(QWidget* feedback);
    void setFooter(QWidget* footer);
    void setActivation(const QString& label, std::function<void()> action);
    QWidget* footer() const { return m_footer; }
    QLabel* summaryLabel() const { return m_summary; }
    QLabel* titleLabel() const { return m_title; }

    static constexpr int minimumHeight = 184;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void elideSummary();
    // A title too wide for the header, a long word of wide letters, ends in an ellipsis inside
    // it, not cut mid-letter; a screen reader and the tip read it whole.
    void elideTitle();

    Model m_model;
    QHBoxLayout* m_header;
    QVBoxLayout* m_feedbackSlot;
    QHBoxLayout* m_footerRow;
    QLabel* m_title;
    QLabel* m_summary;
    QWidget* m_accessory = nullptr;
    QWidget* m_footer = nullptr;
    std::function<void()> m_action;
};

// Draws a symbol of the catalog in a fixed frame.
class StudioSymbolView : public QWidget {
    Q_OBJECT
public:
    StudioSymbolView(const QString& symbol, qreal pointSize, QColor colour, QSize frame, QWidget* parent = nullptr);
    QSize sizeHint() const override { return m_frame; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_symbol;
    qreal m_size;
    QColor m_colour;
    QSize m_frame;
};

}  // namespace venkal
