#pragma once

#include "app/shell/update/required_update_overlay_model.h"

#include <QWidget>

#include <functional>

class QLabel;

namespace venkal {

class VenkalButtonWidget;

// The required-update overlay: dims the whole window and shows the card with the versions,
// the reason and the two ways on (the download only where there is a page to open; the test
// preview's clear control and Escape besides). It takes every click and key while it is shown;
// its owner keeps the content under it disabled as well, so nothing under it can be used.
class RequiredUpdateOverlayWidget : public QWidget {
    Q_OBJECT
public:
    RequiredUpdateOverlayWidget(const RequiredUpdateOverlayModel& model, std::function<void()> onOpenDownload,
        std::function<void()> onQuit, QWidget* parent = nullptr, std::function<void()> onClearPreview = {});

    const RequiredUpdateOverlayModel& model() const { return m_model; }
    // Shows another verdict or language; the texts are rebuilt.
    void setModel(const RequiredUpdateOverlayModel& model);
    QWidget* card() const { return m_card; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void applyModel();
    void applyLook();
    void layoutCard();

    RequiredUpdateOverlayModel m_model;
    QWidget* m_card = nullptr;
    QWidget* m_icon = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_subtitle = nullptr;
    QWidget* m_versionBox = nullptr;
    QLabel* m_currentTitle = nullptr;
    QLabel* m_currentValue = nullptr;
    QLabel* m_latestTitle = nullptr;
    QLabel* m_latestValue = nullptr;
    QLabel* m_reasonLabel = nullptr;
    QLabel* m_reason = nullptr;
    QLabel* m_noDownloadPage = nullptr;
    VenkalButtonWidget* m_download = nullptr;
    VenkalButtonWidget* m_clearPreview = nullptr;
    VenkalButtonWidget* m_quit = nullptr;
    std::function<void()> m_onClearPreview;
};

}  // namespace venkal
