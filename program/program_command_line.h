#pragma once

#include <QString>

namespace venkal {

// What the command line asks of the program before anything of it starts. `--help` and
// `--version` are answered on standard output and the program ends, without a display, a
// window, the single-instance socket or any store; every other argument (Qt's own options,
// the URLs a desktop file passes) belongs to the application.
namespace ProgramCommandLine {

enum class Action { run, printHelp, printVersion };

// The first of -h/--help and -v/--version before a "--" decides; none of them: run.
Action action(int argc, const char* const* argv);

// "Venkal 1.0.0 (build 1)" and a line break; the build part only when the build names one.
QString versionText();
// The usage, the options and how to see the diagnostic log, for `programName`.
QString helpText(const QString& programName);

}  // namespace ProgramCommandLine

}  // namespace venkal
