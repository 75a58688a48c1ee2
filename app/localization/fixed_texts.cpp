#include "app/localization/fixed_texts.h"

#include "platform/system/named_text_table.h"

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
    for (named_text_table::Row& row : named_text_table::rowsOf(QString::fromUtf8(file.readAll())))
        rows.insert(row.name, std::move(row.texts));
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
