#include "platform/session/screen_environment.h"

#include "platform/linux/qt_screen_environment.h"

#include <QCoreApplication>
#include <QPointer>

namespace venkal {

ScreenEnvironment::~ScreenEnvironment() = default;

ScreenEnvironment* ScreenEnvironment::system()
{
    // Parented to the application object: a later application object (tests make one per
    // process, but nothing forbids more) gets a fresh one instead of a dangling pointer.
    static QPointer<ScreenEnvironment> instance;
    if (!instance)
        instance = new QtScreenEnvironment(QCoreApplication::instance());
    return instance;
}

} // namespace venkal

#include "moc_screen_environment.cpp"
