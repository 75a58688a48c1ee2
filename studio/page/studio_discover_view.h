#pragma once

#include "studio/page/studio_discover_model.h"
#include "studio/page/studio_card_widgets.h"
#include "ui-kit/access/parts_in_view.h"

#include <QHash>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QVBoxLayout;

namespace venkal {

class StudioFilterChip;
class StudioGridLayout;
class StudioResourceCard;

// The Discover page: filter chips, the paused banner, and the catalog's sections of cards (or the
// loading or error state). Adds run from the cards through the model; an entry's sheet is made by
// `openEditor`, which presents nothing when the build has no sheet for it.
class StudioDiscoverView : public QWidget {
    Q_OBJECT
public:
    using EditorMaker = std::function<void(StudioDiscoverModel& model, const OfficialCatalogEntry& entry, QWidget* window)>;

    StudioDiscoverView(AppState& state, DiscoverFlowHost& host, EditorMaker openEditor, QWidget* parent = nullptr);

    StudioDiscoverModel& model() { return *m_model; }
    // The card of an entry the page shows now; none for one its category hides or not yet made.
    StudioResourceCard* card(const QString& officialID) const;
    // Whether every card the page shows was made: past the first screenful they are made a few at a
    // time, so that a long catalog never holds the window for long.
    bool cardsComplete() const { return !m_fillPending; }
    // How many cards the page made since it was made: what a change cost.
    int cardsMade() const { return m_cardsMade; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // One group's part of the page, made once with the content: its heading (or, in a category of
    // its own, its description) over its grid of cards. A category hides the groups it does not
    // show, so a chip costs no card; the cards follow the group's entries one by one.
    struct Block {
        QWidget* box = nullptr;
        QWidget* lead = nullptr;
        QWidget* gridHost = nullptr;
        StudioGridLayout* grid = nullptr;
        QList<OfficialCatalogEntry> entries;  // what the grid is to show, in order
        QStringList made;                     // the cards made so far: a prefix of `entries`
        QHash<QString, QString> looks;        // the drawing each made card was made from
        // Whether its made cards name their group (the category of all) or not; none before
        // they were told. A hidden group's cards are told when it shows again.
        std::optional<bool> namesGroup;
    };

    void rebuild();
    void applyChanges();
    void makeContent();
    void showBanner(QWidget*& banner, const QString& name, const QString& symbol, const std::optional<QString>& text, int index);
    void nameShownGroups();
    void drawCategory();
    static void nameGroup(QWidget& meta, bool named);
    void syncBlock(DiscoverGroup group, const QList<OfficialCatalogEntry>& entries);
    void fillCards(int atMost, qint64 budgetMilliseconds);
    void scheduleFill();
    QWidget* controlBefore(DiscoverGroup group) const;
    void refreshControls();
    QString cardLook(const OfficialCatalogEntry& entry) const;
    QString pageLook() const;
    QWidget* cardControls(const OfficialCatalogEntry& entry, QWidget* parent);
    StudioResourceCard* makeCard(const OfficialCatalogEntry& entry, QWidget* parent);
    void forgetCard(const QString& officialID);
    // What a card's controls and feedback are drawn from: a card whose drawing is unchanged
    // keeps its widgets, so a change costs what the cards it touches cost.
    struct ControlsDrawing {
        OfficialCatalogEntry entry;
        bool adding = false;
        int button = 0;
        std::optional<QString> feedback;
        friend bool operator==(const ControlsDrawing&, const ControlsDrawing&) = default;
    };
    ControlsDrawing controlsDrawing(const OfficialCatalogEntry& entry) const;
    void drawControls(const OfficialCatalogEntry& entry, bool placeInChain);

    AppState& m_state;
    StudioDiscoverModel* m_model;
    EditorMaker m_openEditor;
    QVBoxLayout* m_stack;
    QWidget* m_body = nullptr;
    QVBoxLayout* m_bodyLayout = nullptr;
    QHash<int, StudioFilterChip*> m_chips;
    QWidget* m_banner = nullptr;
    QWidget* m_notice = nullptr;
    QWidget* m_content = nullptr;
    int m_contentKind = -1;
    QHash<int, Block> m_blocks;
    QWidget* m_empty = nullptr;
    QWidget* m_moreToCome = nullptr;
    QHash<QString, StudioResourceCard*> m_cards;
    QHash<QString, int> m_cardGroup;
    QHash<QString, QWidget*> m_controls;
    QHash<QString, QWidget*> m_feedback;
    QHash<QString, ControlsDrawing> m_drawn;
    QHash<QString, QWidget*> m_groupNames;
    int m_drawnCategory = -1;
    QString m_look;
    bool m_fillPending = false;
    bool m_fillScheduled = false;
    int m_cardsMade = 0;
    StudioFillPace m_pace;
    // The filter chips, the cards, each group's title and what the list ends with ("More to
    // come", the text of an empty list): a thousand cards down, they read as showing only once
    // scrolled in, and the chips above them only until scrolled out.
    PartsInView m_cardsInView { *this, [this] {
        QList<QWidget*> parts;
        for (StudioFilterChip* chip : std::as_const(m_chips))
            parts << chip;
        // A card's footer (its buttons and kind) is a part of its own: a card barely in view
        // would read its footer as showing a row's height below the view.
        for (StudioResourceCard* card : std::as_const(m_cards)) {
            parts << card;
            if (QWidget* footer = card->footer())
                parts << footer;
        }
        for (const Block& block : std::as_const(m_blocks))
            parts << block.lead;
        parts << m_empty << m_moreToCome;
        return parts;
    } };
};

// A small turning arc for the adds under way.
class StudioSpinner : public QWidget {
    Q_OBJECT
public:
    explicit StudioSpinner(QWidget* parent = nullptr);
    QSize sizeHint() const override { return { 32, 32 }; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    int m_angle = 0;
    int m_timer = 0;
};

}  // namespace venkal
