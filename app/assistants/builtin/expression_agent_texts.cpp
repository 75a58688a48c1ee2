#include "app/assistants/builtin/expression_agent_texts.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStringList>

namespace venkal::expression_agent_texts {

const QJsonObject& table()
{
    static const QJsonObject parsed = [] {
        QFile file(QStringLiteral(":/assistants/expression_agent_texts.json"));
        if (!file.open(QIODevice::ReadOnly))
            qFatal("The assistants' texts are missing from the program's resources");
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
        if (error.error != QJsonParseError::NoError || !document.isObject())
            qFatal("The assistants' texts do not parse: %s", qPrintable(error.errorString()));
        return document.object();
    }();
    return parsed;
}

QString text(std::initializer_list<const char*> path)
{
    QJsonValue value = table();
    for (const char* key : path)
        value = value.toObject().value(QLatin1String(key));
    if (value.isArray()) {
        QStringList lines;
        for (const QJsonValue& line : value.toArray())
            lines.append(line.toString());
        return lines.join(QLatin1Char('\n'));
    }
    return value.toString();
}

} // namespace venkal::expression_agent_texts
