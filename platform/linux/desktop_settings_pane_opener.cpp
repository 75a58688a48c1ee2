#include "platform/linux/desktop_settings_pane_opener.h"

#include <QLoggingCategory>
#include <QProcess>
#include <QFile>
#include <QStandardPaths>

Q_LOGGING_CATEGORY(lcSettingsPanes, "venkal.settings-panes")

namespace venkal {
namespace {

// The Exec value of a desktop file's main group, read as it stands (QSettings would take the
// value's commas and quotes as its own syntax).
QString desktopEntryExec(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    bool inMainGroup = false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            inMainGroup = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        if (!inMainGroup || !line.startsWith(QLatin1String("Exec")))
            continue;
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals < 0 || line.left(equals).trimmed() != QLatin1String("Exec"))
            continue;
        return line.mid(equals + 1).trimmed();
    }
    return {};
}

} // namespace

QStringList DesktopSettingsPaneOpener::candidateDesktopFiles(Pane pane)
{
    switch (pane) {
    case Pane::accessibility:
        return { QStringLiteral("gnome-universal-access-panel.desktop"), QStringLiteral("gnome-a11y-panel.desktop"),
            QStringLiteral("kcm_access.desktop"), QStringLiteral("xfce4-accessibility-settings.desktop"),
            QStringLiteral("mate-at-properties.desktop"), QStringLiteral("cinnamon-settings-universal-access.desktop") };
    case Pane::sound:
        return { QStringLiteral("gnome-sound-panel.desktop"), QStringLiteral("kcm_pulseaudio.desktop"),
            QStringLiteral("mate-volume-control.desktop"), QStringLiteral("cinnamon-settings-sound.desktop"),
            QStringLiteral("pavucontrol.desktop"), QStringLiteral("org.pulseaudio.pavucontrol.desktop") };
    case Pane::calendar:
        return { QStringLiteral("org.gnome.Calendar.desktop"), QStringLiteral("org.gnome.Evolution.desktop"),
            QStringLiteral("org.kde.korganizer.desktop"), QStringLiteral("org.kde.merkuro.calendar.desktop") };
    }
    return {};
}

QStringList DesktopSettingsPaneOpener::commandOfExecLine(const QString& exec)
{
    QStringList arguments;
    QString current;
    bool inArgument = false;
    bool quoted = false;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar c = exec.at(i);
        if (quoted) {
            if (c == QLatin1Char('\\') && i + 1 < exec.size()) {
                current.append(exec.at(++i));
            } else if (c == QLatin1Char('"')) {
                quoted = false;
            } else {
                current.append(c);
            }
            continue;
        }
        if (c == QLatin1Char('"')) {
            quoted = true;
            inArgument = true;
        } else if (c == QLatin1Char(' ') || c == QLatin1Char('\t')) {
            if (inArgument)
                arguments.append(current);
            current.clear();
            inArgument = false;
        } else if (c == QLatin1Char('%') && i + 1 < exec.size()) {
            const QChar code = exec.at(++i);
            if (code == QLatin1Char('%')) {
                current.append(code);
                inArgument = true;
            }
            // Every other field code stands for something we never pass (files, URLs, the
            // icon, the name, the desktop file): it expands to nothing.
        } else {
            current.append(c);
            inArgument = true;
        }
    }
    if (quoted)
        return {};
    if (inArgument)
        arguments.append(current);
    return arguments;
}

bool DesktopSettingsPaneOpener::open(Pane pane)
{
    for (const QString& id : candidateDesktopFiles(pane)) {
        const QString path = QStandardPaths::locate(QStandardPaths::ApplicationsLocation, id);
        if (path.isEmpty())
            continue;
        QStringList command = commandOfExecLine(desktopEntryExec(path));
        if (command.isEmpty())
            continue;
        const QString program = QStandardPaths::findExecutable(command.takeFirst());
        if (program.isEmpty())
            continue;
        if (QProcess::startDetached(program, command)) {
            qCInfo(lcSettingsPanes) << "Opened the desktop settings through" << id;
            return true;
        }
        qCWarning(lcSettingsPanes) << "The settings program of" << id << "did not start";
    }
    qCInfo(lcSettingsPanes) << "No settings program of this desktop is installed for the page";
    return false;
}

} // namespace venkal
