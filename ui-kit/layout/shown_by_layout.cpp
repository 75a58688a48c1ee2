#include "ui-kit/layout/shown_by_layout.h"

#include <QList>
#include <QWidget>

namespace venkal {

bool hiddenOnPurpose(const QWidget& widget)
{
    return widget.isHidden() && widget.testAttribute(Qt::WA_WState_ExplicitShowHide);
}

void showWhatItsLayoutWouldShow(QWidget& widget)
{
    QList<QWidget*> waiting;
    for (QWidget* part = &widget; part && !part->isWindow(); part = part->parentWidget()) {
        if (!part->isHidden())
            continue;
        if (hiddenOnPurpose(*part))
            return;
        waiting.prepend(part);
    }
    for (QWidget* part : waiting)
        part->show();
}

}  // namespace venkal
