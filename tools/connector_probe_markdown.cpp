// venkal-connector-probe markdown: the convert-to-Markdown action's local conversion of one
// source, as the program runs it, with its result as JSON on standard output.
//
//   venkal-connector-probe markdown [--text FILE] [--html FILE] [--rtf FILE] [--param name=value]...
//
// --text gives the source's plain text (empty without it), --html and --rtf the formats that
// came with it on the clipboard. A parameter value "true" or "false" is a flag, any other a text
// ("--param line_breaks=hard"). Exit status 0 when converted, 2 for a wrong command line or an
// unreadable file.

#include "tools/connector_probe_markdown.h"

#include "markdown-converter/markdown_content_converter.h"
#include "insertion/selection/content_action_source_representation.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>

#include <optional>

namespace venkal {

namespace {

std::optional<QByteArray> readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        QTextStream(stderr) << "venkal-connector-probe: cannot read " << path << "\n";
        return std::nullopt;
    }
    return file.readAll();
}

int usage()
{
    QTextStream(stderr) << "venkal-connector-probe markdown [--text FILE] [--html FILE] [--rtf FILE] "
                           "[--param name=value]...\n";
    return 2;
}

} // namespace

int runMarkdownProbe(const QStringList& arguments)
{
    ContentActionSourceRepresentation source;
    MarkdownConversionParameters parameters;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& option = arguments[i];
        if (i + 1 >= arguments.size())
            return usage();
        const QString value = arguments[++i];
        if (option == QLatin1String("--param")) {
            const qsizetype equals = value.indexOf(u'=');
            if (equals <= 0)
                return usage();
            const QString name = value.left(equals);
            const QString text = value.mid(equals + 1);
            if (text == QLatin1String("true") || text == QLatin1String("false"))
                parameters[name] = text == QLatin1String("true");
            else
                parameters[name] = text;
            continue;
        }
        const auto bytes = readFile(value);
        if (!bytes)
            return 2;
        if (option == QLatin1String("--text"))
            source.rawText = QString::fromUtf8(*bytes);
        else if (option == QLatin1String("--html"))
            source.html = *bytes;
        else if (option == QLatin1String("--rtf"))
            source.richText = *bytes;
        else
            return usage();
    }
    const LocalContentActionResult result = MarkdownContentConverter::convert(source, parameters);
    QJsonArray warnings;
    for (const auto warning : result.warnings)
        warnings.append(rawValue(warning));
    const QJsonObject out { { QStringLiteral("output"), result.output }, { QStringLiteral("warnings"), warnings } };
    QTextStream(stdout) << QJsonDocument(out).toJson(QJsonDocument::Indented);
    return 0;
}

} // namespace venkal
