#include "platform/system/process/environment.h"

#include <QProcessEnvironment>

namespace venkal::Environment {

std::optional<QString> value(const QString& name)
{
    const QByteArray key = name.toLocal8Bit();
    if (!qEnvironmentVariableIsSet(key.constData()))
        return std::nullopt;
    return qEnvironmentVariable(key.constData());
}

QHash<QString, QString> all()
{
    QHash<QString, QString> result;
    const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const QString& key : environment.keys())
        result.insert(key, environment.value(key));
    return result;
}

}  // namespace venkal::Environment
