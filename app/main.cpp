#include <QApplication>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QWidget window;
    window.setObjectName(QStringLiteral("venkal-main-window"));
    window.setWindowTitle(QStringLiteral("Venkal"));
    window.setMinimumSize(1080, 680);
    window.show();
    return application.exec();
}
