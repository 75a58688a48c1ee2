#include "catalog/views/see_through_scroll_area.h"

#include <QScrollArea>

namespace venkal {

void makeScrollAreaSeeThrough(QScrollArea* scroll)
{
    scroll->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    // Setting the content turned its own fill on.
    if (QWidget* content = scroll->widget())
        content->setAutoFillBackground(false);
}

}  // namespace venkal
