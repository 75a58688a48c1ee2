#include "tests/support/runner/warning_log.h"

#include <QtGlobal>

namespace venkal::test {
namespace {

QStringList collected;
QString prefix;
bool infoToo = false;
QtMessageHandler previous = nullptr;

void collect(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtDebugMsg || (type == QtInfoMsg && !infoToo))
        return;
    const QString category = QString::fromUtf8(context.category);
    if (category.startsWith(prefix))
        collected.append(category + QLatin1Char(' ') + message);
}

} // namespace

WarningLog::WarningLog(const QString& categoryPrefix, bool withInfo)
{
    collected.clear();
    prefix = categoryPrefix;
    infoToo = withInfo;
    previous = qInstallMessageHandler(&collect);
}

WarningLog::~WarningLog()
{
    qInstallMessageHandler(previous);
}

const QStringList& WarningLog::lines()
{
    return collected;
}

} // namespace venkal::test
