#include "program/program_command_line.h"

#include "platform/system/process/info_dictionary.h"

#include <cstring>

namespace venkal::ProgramCommandLine {

Action action(int argc, const char* const* argv)
{
    for (int index = 1; index < argc; ++index) {
        const char* argument = argv[index];
        if (std::strcmp(argument, "--") == 0)
            break;
        if (std::strcmp(argument, "--help") == 0 || std::strcmp(argument, "-h") == 0)
            return Action::printHelp;
        if (std::strcmp(argument, "--version") == 0 || std::strcmp(argument, "-v") == 0)
            return Action::printVersion;
    }
    return Action::run;
}

QString versionText()
{
    const InfoDictionary& info = InfoDictionary::main();
    const QString name = info.string(QStringLiteral("CFBundleName")).value_or(QStringLiteral("Venkal"));
    const QString version = info.string(QStringLiteral("CFBundleShortVersionString")).value_or(QString()).trimmed();
    const QString build = info.string(QStringLiteral("CFBundleVersion")).value_or(QString()).trimmed();
    QString text = name;
    if (!version.isEmpty())
        text += QLatin1Char(' ') + version;
    if (!build.isEmpty() && build != version)
        text += QStringLiteral(" (build %1)").arg(build);
    return text + QLatin1Char('\n');
}

QString helpText(const QString& programName)
{
    return QStringLiteral(
               "Usage: %1 [OPTION]... [URL]...\n"
               "Turns speech into text and writes it into the focused field of other applications.\n"
               "\n"
               "Venkal runs once per desktop session: a later start hands its URLs to the running\n"
               "instance, or asks it to show its window, and ends.\n"
               "\n"
               "Options:\n"
               "  -h, --help       show this help and exit\n"
               "  -v, --version    show the version and exit\n"
               "Qt's own options (-platform, -display, -style, ...) are accepted as well.\n"
               "\n"
               "Diagnostics go to standard error through Qt's logging categories \"venkal.<area>\".\n"
               "A release build leaves the debug lines out; show them with, for example,\n"
               "  QT_LOGGING_RULES=\"venkal.*.debug=true\" %1\n")
        .arg(programName);
}

}  // namespace venkal::ProgramCommandLine
