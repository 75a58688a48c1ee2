#pragma once

#include "app/design/hud/hud_panel_window.h"
#include "insertion/hud/status_hud_view_model.h"

#include <QWidget>

#include <QFont>
#include <QRectF>

#include <functional>
#include <optional>

class QLineEdit;

namespace venkal {

class LocalLivePreviewSectionWidget;
class ProcessingHUDBarWidget;
class RecordingVisualizerWidget;
class StatusHUDLivePreview;
class StatusHUDRecordingLevel;

// The status HUD's content for one presentation: the toast above, the live-preview card or the
// body at the panel's bottom edge. Processing kinds draw the progress bar, the others the
// one-line or the taller card with detail, text field, candidate rows and actions. Titles,
// details, toasts, rows and actions are plain text. Children are named "toast" (painted),
// "RecordingVisualizerView", "ProcessingHUDBarView", "LocalLivePreviewSection", "textInput".
class StatusHUDViewWidget : public QWidget, public HUDPanelShape {
    Q_OBJECT
public:
    StatusHUDViewWidget(StatusHUDViewModel model, StatusHUDRecordingLevel& level, StatusHUDLivePreview* livePreview,
        QWidget* parent = nullptr);

    const StatusHUDViewModel& model() const { return m_model; }
    // The toast of `message` on a panel `panelWidth` wide: at most 236 wide, wrapped, padded.
    static QSizeF toastSize(const QString& message, int panelWidth);
    // Where the parts sit in the widget.
    QRectF toastRect() const;
    QRectF cancelButtonRect() const;
    QList<QRectF> actionRects() const;
    QLineEdit* textField() const { return m_textField; }
    // The toast, the live-preview card and the card or bar.
    QPainterPath paintedShape() const override;
    ProcessingHUDBarWidget* progressBar() const { return m_progress; }
    // The list that draws the candidate rows of an expanded card, made by the feature that owns
    // the rows (the destination chooser's) and installed at start-up; without one the rows are
    // painted plainly. The list's size hint gives its height.
    using CandidateListFactory = std::function<QWidget*(
        const QList<StatusHUDController::CandidateRow>& rows, int selectedIndex, QWidget* parent)>;
    static void setCandidateListFactory(CandidateListFactory factory);
    QWidget* candidateList() const { return m_candidateList; }
    RecordingVisualizerWidget* levelBars() const { return m_levelBars; }
    // One text the expanded card paints: where, in which face, on how many lines at most
    // (0: all it needs), how far it may shrink before "…" cuts it.
    struct PaintedText {
        QString text;
        QFont font;
        QRectF rect;
        int maxLines = 1;
        qreal minimumScale = 1.0;
        Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
    };
    // The title, the detail and the actions' titles of the expanded card as it paints them.
    QList<PaintedText> expandedTexts() const;
    // The height of the expanded card of `presentation` with all its parts whole, padding
    // included: what the panel must give it.
    static qreal expandedCardHeight(const StatusHUDController::Presentation& presentation);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    // The expanded body's stack, 12 apart: the header row (as tall as the title's lines), then
    // what the presentation holds. A part of height 0 is absent.
    struct ExpandedStack {
        qreal header = 0;
        qreal detail = 0;
        qreal field = 0;
        qreal rows = 0;
        qreal actions = 0;
        qreal height() const;
        // Where `part` starts below the header, after the parts above it that are present.
        qreal top(qreal contentTop, qreal ExpandedStack::*part) const;
        QRectF fieldRect(const QRectF& content) const;
    };
    // The parts at their whole heights on a card `cardWidth` wide; the candidate list's is
    // `listHeight` when a list widget draws the rows.
    static ExpandedStack measuredStack(const StatusHUDController::Presentation& presentation, qreal cardWidth,
        std::optional<qreal> listHeight, bool showsActions);
    ExpandedStack expandedStack() const;
    QRectF leadingVisualRect() const;
    QRectF expandedContentRect() const;
    void paintCompact(QPainter& painter, const QRectF& card);
    void paintExpanded(QPainter& painter, const QRectF& card);
    void paintCancel(QPainter& painter);

    StatusHUDViewModel m_model;
    RecordingVisualizerWidget* m_levelBars = nullptr;
    ProcessingHUDBarWidget* m_progress = nullptr;
    LocalLivePreviewSectionWidget* m_livePreview = nullptr;
    QLineEdit* m_textField = nullptr;
    QWidget* m_candidateList = nullptr;
};

} // namespace venkal
