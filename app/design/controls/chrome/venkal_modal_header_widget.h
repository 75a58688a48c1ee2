#pragma once

#include "app/design/controls/chrome/venkal_modal_chrome_model.h"

#include <QWidget>

#include <functional>

namespace venkal {

class TrackedTextLabel;
class VenkalModalCloseButtonWidget;

// The header of a sheet: the title on one row with optional trailing content and the close
// button, and an optional subtitle below that wraps as far as it needs.
class VenkalModalHeaderWidget : public QWidget {
    Q_OBJECT
public:
    VenkalModalHeaderWidget(const VenkalModalHeaderModel& model, std::function<void()> onClose,
                            QWidget* trailing = nullptr, QWidget* parent = nullptr);

    const VenkalModalHeaderModel& model() const { return m_model; }
    TrackedTextLabel* titleLabel() const { return m_title; }
    TrackedTextLabel* subtitleLabel() const { return m_subtitle; }
    VenkalModalCloseButtonWidget* closeButton() const { return m_close; }

    // Only a subtitle makes the height depend on the width.
    bool hasHeightForWidth() const override { return m_subtitle != nullptr; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

private:
    VenkalModalHeaderModel m_model;
    TrackedTextLabel* m_title;
    TrackedTextLabel* m_subtitle = nullptr;
    VenkalModalCloseButtonWidget* m_close;
};

}  // namespace venkal
