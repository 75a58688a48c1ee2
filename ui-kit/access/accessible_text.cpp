#include "ui-kit/access/accessible_text.h"

#include <QString>
#include <QWidget>

namespace venkal::AccessibleText {

void setName(QWidget& widget, const QString& name)
{
    if (widget.accessibleName() != name)
        widget.setAccessibleName(name);
}

}  // namespace venkal::AccessibleText
