#pragma once

#include "audio/live-preview/local_live_preview_section_model.h"
#include "ui-kit/text/tracked_text.h"

#include <QRectF>
#include <QTimer>
#include <QWidget>

namespace venkal {

class StatusHUDLivePreview;

// Draws the live-preview card's content from the HUD's live-preview model: the header (pulsing
// badge and hint, or progress and the finalizing text), the transcript in two lines cut at the
// head with its volatile tail dotted-underlined, and the shimmer while processing. Colours and
// faces are read while painting; the pulse, the progress and the shimmer follow
// AnimationClock::shared(). The transcript is plain text.
class LocalLivePreviewSectionWidget : public QWidget {
    Q_OBJECT
public:
    explicit LocalLivePreviewSectionWidget(const StatusHUDLivePreview& preview, QWidget* parent = nullptr);

    LocalLivePreviewSectionModel& model() { return m_model; }
    void setReduceMotion(bool reduceMotion);

    // The frames of the named parts at the current size (empty when not shown).
    struct Parts {
        QRectF header;
        QRectF badge;
        QRectF dot;
        QRectF badgeLabel;
        QRectF hint;
        QRectF progress;
        QRectF finalizing;
        QRectF text;
    };
    Parts parts() const;
    // The transcript (or placeholder) as it is laid out at the current width.
    TrackedTextLayout::Result textLayout() const;
    bool isAnimating() const { return m_frames.isActive(); }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void changed();
    void updateAnimation();
    TrackedTextLayout textLayoutOf() const;

    const StatusHUDLivePreview& m_preview;
    LocalLivePreviewSectionModel m_model;
    QTimer m_frames;
    double m_dotAppearedAt = 0;
};

} // namespace venkal
