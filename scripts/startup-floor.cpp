// The floor of Venkal's start-up figures: Qt's own widgets in a window of the main window's
// size, a tray item, and a first use of each Qt module the program loads at start (a network
// manager, the session bus, an SVG picture), with nothing of Venkal's. What Venkal's figure
// has over this one is its own. Built and timed by `scripts/startup-figures --floor`.
#include <QApplication>
#include <QDBusConnection>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QNetworkAccessManager>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QSvgRenderer>
#include <QSystemTrayIcon>
#include <QVBoxLayout>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QWidget window;
    window.resize(1120, 720);
    auto* row = new QHBoxLayout(&window);
    auto* sidebar = new QListWidget;
    for (const char* page : { "Home", "History", "Dictionary", "Settings", "About" })
        sidebar->addItem(QString::fromLatin1(page));
    row->addWidget(sidebar);
    auto* content = new QVBoxLayout;
    content->addWidget(new QLabel(QStringLiteral("Welcome")));
    content->addWidget(new QLineEdit);
    for (int index = 1; index <= 6; ++index)
        content->addWidget(new QPushButton(QStringLiteral("Button %1").arg(index)));
    row->addLayout(content);

    QPixmap picture(22, 22);
    picture.fill(Qt::darkBlue);
    QSvgRenderer svg(QByteArray("<svg xmlns='http://www.w3.org/2000/svg' width='8' height='8'><rect width='4' height='4'/></svg>"));
    QPainter painter(&picture);
    svg.render(&painter);
    painter.end();
    QSystemTrayIcon tray { QIcon(picture) };
    tray.show();
    QNetworkAccessManager network;
    QDBusConnection::sessionBus().isConnected();

    window.show();
    return application.exec();
}
