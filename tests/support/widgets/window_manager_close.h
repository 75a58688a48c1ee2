#pragma once

#include <QApplication>
#include <QCloseEvent>
#include <QTest>
#include <QWidget>

namespace venkal::testing {

// The close a window manager sends (Alt+F4, the title bar's button): the only close Qt marks
// spontaneous, which the program's own closes are not.
inline void closeAsTheWindowManagerDoes(QWidget& window)
{
    QCloseEvent event;
    QSpontaneKeyEvent::setSpontaneous(&event);
    QApplication::instance()->notify(&window, &event);
}

} // namespace venkal::testing
