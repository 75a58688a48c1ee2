#pragma once

#include "voice-lab/installer/install_preview_sheet_model.h"

#include <QWidget>

#include <functional>

namespace venkal {

class VenkalButtonWidget;
class VenkalThemeBackgroundWidget;

// The installer preview: the title, the subtitle and "Done" over the installer window's mock-up
// (the program's icon, an arrow, the prefix's folder) and the installed entries, each marked
// present or missing under the prefix. It writes nothing.
class InstallPreviewSheetWidget : public QWidget {
    Q_OBJECT
public:
    InstallPreviewSheetWidget(InstallPreviewSheetModel model, std::function<void()> done, QWidget* parent = nullptr);

    const InstallPreviewSheetModel& model() const { return m_model; }
    VenkalButtonWidget* doneButton() const { return m_done; }
    // The canvas's frame in the sheet.
    QRectF canvasFrame() const;

    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void paintSheet(QPainter& painter) const;
    void paintCanvas(QPainter& painter, const QRectF& frame) const;
    void paintRows(QPainter& painter, const QRectF& frame) const;

    InstallPreviewSheetModel m_model;
    VenkalThemeBackgroundWidget* m_background;
    QWidget* m_layer;
    VenkalButtonWidget* m_done;
};

} // namespace venkal
