#pragma once

#include "studio/page/studio_discover_model.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QVBoxLayout;

namespace venkal {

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
    StudioResourceCard* card(const QString& officialID) const { return m_cards.value(officialID); }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void rebuild();
    void refreshControls();
    QWidget* cardControls(const OfficialCatalogEntry& entry, QWidget* parent);
    QWidget* makeCard(const OfficialCatalogEntry& entry, QWidget* parent);
    QStringList shownShape() const;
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
    void drawControls(const OfficialCatalogEntry& entry);

    StudioDiscoverModel* m_model;
    EditorMaker m_openEditor;
    QVBoxLayout* m_stack;
    QWidget* m_body = nullptr;
    QHash<QString, StudioResourceCard*> m_cards;
    QHash<QString, QWidget*> m_controls;
    QHash<QString, QWidget*> m_feedback;
    QHash<QString, ControlsDrawing> m_drawn;
    QStringList m_shape;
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
