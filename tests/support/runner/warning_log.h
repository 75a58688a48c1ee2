#pragma once

#include <QString>
#include <QStringList>

namespace venkal::test {

// Collects, while alive, the warnings and worse of the logging categories that start with a
// prefix, each as "<category> <message>"; with `withInfo`, their information lines too. One at a
// time: it replaces the message handler.
class WarningLog {
public:
    explicit WarningLog(const QString& categoryPrefix = QStringLiteral("venkal."), bool withInfo = false);
    ~WarningLog();
    WarningLog(const WarningLog&) = delete;
    WarningLog& operator=(const WarningLog&) = delete;

    // What was collected so far, as it stands now.
    static QStringList lines();
};

} // namespace venkal::test
