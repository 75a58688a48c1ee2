#include "app/assistants/builtin/expression_agent_texts.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStringList>

#include <mutex>
#include <optional>

namespace venkal::expression_agent_texts {

namespace {

QJsonObject parsedTable()
{
    QFile file(QStringLiteral(":/assistants/expression_agent_texts.json"));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("The assistants' texts are missing from the program's resources");
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        qFatal("The assistants' texts do not parse: %s", qPrintable(error.errorString()));
    return document.object();
}

// The parsed table while kept: the start reads it for every assistant in every language, a
// session seldom after it, and parsed it holds some 150 KiB.
struct KeptTable {
    std::mutex mutex;
    std::optional<QJsonObject> parsed;
    int parses = 0;
};

KeptTable& keptTable()
{
    static KeptTable kept;
    return kept;
}

} // namespace

QJsonObject table()
{
    KeptTable& kept = keptTable();
    const std::lock_guard lock(kept.mutex);
    if (!kept.parsed) {
        kept.parsed = parsedTable();
        ++kept.parses;
    }
    return *kept.parsed;
}

void release()
{
    KeptTable& kept = keptTable();
    const std::lock_guard lock(kept.mutex);
    kept.parsed.reset();
}

int parseCount()
{
    KeptTable& kept = keptTable();
    const std::lock_guard lock(kept.mutex);
    return kept.parses;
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
