#include "app/design/controls/chrome/venkal_modal_header_widget.h"

#include "app/design/controls/surfaces/venkal_control_look.h"
#include "app/design/controls/chrome/venkal_modal_close_button_widget.h"
#include "ui-kit/text/tracked_text.h"
#include "ui-kit/text/plain_text.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <cmath>

namespace venkal {

VenkalModalHeaderWidget::VenkalModalHeaderWidget(const VenkalModalHeaderModel& model, std::function<void()> onClose,
                                                 QWidget* trailing, QWidget* parent)
    : QWidget(parent), m_model(model) {
    using M = VenkalModalHeaderModel;
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(static_cast<int>(M::stackSpacing));

    auto* row = new QWidget(this);
    row->setObjectName(QStringLiteral("modal-header-row"));
    row->setFixedHeight(static_cast<int>(M::rowHeight));
    auto* rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->setSpacing(static_cast<int>(M::rowSpacing));

    m_title = new TrackedTextLabel(row);
    m_title->setObjectName(QStringLiteral("modal-header-title"));
    TrackedTextStyle titleStyle;
    titleStyle.font = VenkalControlLook::sourceSerif(VenkalControlLook::Weight::semibold, M::titlePixelSize);
    titleStyle.tracking = M::titleTracking;
    titleStyle.maxLines = 1;
    m_title->setTextStyle(titleStyle);
    m_title->setText(model.title);
    m_title->setColourSource(&VenkalControlLook::textPrimary);
    // The title gives way to the close button: it may shrink to nothing and elides.
    m_title->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    m_title->setMinimumWidth(0);
    rowLayout->addWidget(m_title, 0, Qt::AlignVCenter);
    // Between the title and what follows: the row spacing, the spacer's minimum and the
    // row spacing again. Spacer items take no spacing of their own in a box layout, so the
    // fixed part is one item and the layout adds the last row spacing.
    rowLayout->addSpacing(static_cast<int>(M::rowSpacing + M::spacerMinimum));
    rowLayout->addStretch(1);
    if (trailing) {
        trailing->setParent(row);
        rowLayout->addWidget(trailing, 0, Qt::AlignVCenter);
    }
    m_close = new VenkalModalCloseButtonWidget(M::closeButtonSize, row);
    m_close->setObjectName(QStringLiteral("modal-close-button"));
    m_close->setAccessibleName(model.closeLabel);
    setPlainToolTip(*m_close, model.closeLabel);
    connect(m_close, &QAbstractButton::clicked, this, [onClose = std::move(onClose)] {
        if (onClose) {
            onClose();
        }
    });
    rowLayout->addWidget(m_close, 0, Qt::AlignVCenter);
    stack->addWidget(row);

    if (model.subtitle) {
        m_subtitle = new TrackedTextLabel(this);
        m_subtitle->setObjectName(QStringLiteral("modal-header-subtitle"));
        TrackedTextStyle subtitleStyle;
        subtitleStyle.font = VenkalControlLook::figtree(VenkalControlLook::Weight::regular, M::subtitlePixelSize);
        subtitleStyle.alignment = Qt::AlignLeft | Qt::AlignTop;
        m_subtitle->setTextStyle(subtitleStyle);
        m_subtitle->setText(*model.subtitle);
        m_subtitle->setColourSource(&VenkalControlLook::modalSubtitle);
        stack->addWidget(m_subtitle);
    }
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    policy.setHeightForWidth(m_subtitle != nullptr);
    setSizePolicy(policy);
}

int VenkalModalHeaderWidget::heightForWidth(int width) const {
    const qreal subtitle = m_subtitle ? m_subtitle->heightForWidth(width) : 0.0;
    return static_cast<int>(std::ceil(m_model.height(subtitle)));
}

QSize VenkalModalHeaderWidget::sizeHint() const {
    const int w = std::max(width(), 320);
    return QSize(w, heightForWidth(w));
}

}  // namespace venkal

#include "moc_venkal_modal_header_widget.cpp"
