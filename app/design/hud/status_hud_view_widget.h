#pragma once

#include "insertion/hud/status_hud_view_model.h"

#include <QWidget>

#include <functional>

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
class StatusHUDViewWidget : public QWidget {
    Q_OBJECT
public:
    StatusHUDViewWidget(StatusHUDViewModel model, StatusHUDRecordingLevel& level, StatusHUDLivePreview* livePreview,
        QWidget* parent = nullptr);

    const StatusHUDViewModel& model() const { return m_model; }
    // Where the parts sit in the widget.
    QRectF toastRect() const;
    QRectF cancelButtonRect() const;
    QList<QRectF> actionRects() const;
    QLineEdit* textField() const { return m_textField; }
    ProcessingHUDBarWidget* progressBar() const { return m_progress; }
    RecordingVisualizerWidget* levelBars() const { return m_levelBars; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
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
};

} // namespace venkal
