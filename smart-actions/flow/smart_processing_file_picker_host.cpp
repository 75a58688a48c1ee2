#include "smart-actions/flow/smart_processing_file_picker_host.h"

#include "platform/session/screen_environment.h"

#include <QWidget>

namespace venkal {

namespace {

QRect filePickerHostScreenFrame(ScreenEnvironment* screens)
{
    if (!screens)
        return QRect(0, 0, 1440, 900);
    const QList<ScreenDescription> listed = screens->screens();
    const QPoint pointer = screens->pointerPosition();
    for (const ScreenDescription& screen : listed) {
        if (screen.frame.contains(pointer))
            return screen.frame;
    }
    if (const std::optional<ScreenDescription> main = screens->mainScreen())
        return main->frame;
    if (!listed.isEmpty())
        return listed.first().frame;
    return QRect(0, 0, 1440, 900);
}

} // namespace

QWidget* makeSmartProcessingFilePickerHostWindow(ScreenEnvironment* screens)
{
    auto* host = new QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);
    host->setObjectName(QStringLiteral("venkal-smart-actions-file-picker-host"));
    host->setAttribute(Qt::WA_TranslucentBackground);
    host->setAttribute(Qt::WA_DeleteOnClose, false);
    host->setWindowOpacity(0.01);
    host->setWindowTitle(QStringLiteral("Venkal"));
    const QRect frame = filePickerHostScreenFrame(screens);
    host->setGeometry(QRect(QPoint(frame.x() + frame.width() / 2, frame.y() + frame.height() / 2), QSize(1, 1)));
    return host;
}

} // namespace venkal
