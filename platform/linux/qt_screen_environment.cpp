#include "platform/linux/qt_screen_environment.h"

#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

namespace venkal {
namespace {

ScreenDescription describeScreen(const QScreen& screen)
{
    return ScreenDescription{screen.name(), screen.geometry(), screen.availableGeometry()};
}

} // namespace

QtScreenEnvironment::QtScreenEnvironment(QObject* parent)
    : ScreenEnvironment(parent)
{
    auto* application = qGuiApp;
    if (!application)
        return;
    connect(application, &QGuiApplication::screenAdded, this, [this](QScreen* screen) {
        watch(screen);
        emit screenParametersChanged();
    });
    // The screen may still be half torn down while Qt announces its removal: receivers read
    // the list from posted work, not from inside the notice.
    connect(application, &QGuiApplication::screenRemoved, this, [this] { emit screenParametersChanged(); });
    for (QScreen* screen : QGuiApplication::screens())
        watch(screen);
    application->installEventFilter(this);
}

QtScreenEnvironment::~QtScreenEnvironment()
{
    if (qGuiApp)
        qGuiApp->removeEventFilter(this);
}

void QtScreenEnvironment::watch(QScreen* screen)
{
    connect(screen, &QScreen::geometryChanged, this, [this] { emit screenParametersChanged(); });
    connect(screen, &QScreen::availableGeometryChanged, this, [this] { emit screenParametersChanged(); });
}

QList<ScreenDescription> QtScreenEnvironment::screens() const
{
    QList<ScreenDescription> result;
    const auto all = QGuiApplication::screens();
    result.reserve(all.size());
    for (const QScreen* screen : all)
        result.append(describeScreen(*screen));
    return result;
}

std::optional<ScreenDescription> QtScreenEnvironment::mainScreen() const
{
    const QScreen* screen = nullptr;
    if (const QWindow* focus = QGuiApplication::focusWindow())
        screen = focus->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return std::nullopt;
    return describeScreen(*screen);
}

QPoint QtScreenEnvironment::pointerPosition() const
{
    return QCursor::pos();
}

bool QtScreenEnvironment::eventFilter(QObject* watched, QEvent* event)
{
    // Every event of the application passes here: the cheap type test goes first. The
    // window's own resize event is the one to take: a widget receives a copy of it too, and
    // counting both would report one resize twice.
    if (event->type() == QEvent::Resize && watched->isWindowType()) {
        if (static_cast<const QWindow*>(watched)->isTopLevel())
            emit windowResized();
    }
    return false;
}

} // namespace venkal

#include "moc_qt_screen_environment.cpp"
