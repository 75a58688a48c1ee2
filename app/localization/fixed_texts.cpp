#include "app/localization/fixed_texts.h"

#include <QFile>
#include <QHash>

#include <array>

namespace venkal::fixed_texts {

namespace {

using Row = std::array<QString, 8>; // indexed by the interface language's ordinal

QHash<QString, Row> readNamedTextTable()
{
    QHash<QString, Row> rows;
    QFile file(QStringLiteral(":/localization/named_texts.tsv"));
    if (!file.open(QIODevice::ReadOnly))
        return rows;
    const QString contents = QString::fromUtf8(file.readAll());
    bool header = true;
    for (const QStringView line : QStringView(contents).split(QLatin1Char('\n'))) {
        if (header || line.isEmpty()) {
            header = false;
            continue;
        }
        // name, then english, spanish, german, french, portuguese, chinese, japanese, korean.
        const QList<QStringView> cells = line.split(QLatin1Char('\t'));
        if (cells.size() != 9)
            continue;
        Row row;
        for (size_t i = 0; i < row.size(); ++i)
            row[i] = cells[qsizetype(i) + 1].toString();
        rows.insert(cells[0].toString(), row);
    }
    return rows;
}

} // namespace

QString text(const QString& name, InterfaceLanguage language)
{
    static const QHash<QString, Row> table = readNamedTextTable();
    const auto found = table.constFind(name);
    return found == table.cend() ? QString() : (*found)[size_t(language)];
}

QString fillPlaceholders(QString text, const QStringList& values)
{
    for (qsizetype i = 0; i < values.size(); ++i)
        text.replace(QLatin1Char('{') + QString::number(i) + QLatin1Char('}'), values[i]);
    return text;
}

QString filled(const QString& name, InterfaceLanguage language, const QStringList& values)
{
    return fillPlaceholders(text(name, language), values);
}

} // namespace venkal::fixed_texts
