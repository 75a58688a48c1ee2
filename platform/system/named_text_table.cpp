#include "platform/system/named_text_table.h"

namespace venkal::named_text_table {

QList<Row> rowsOf(QStringView table)
{
    QList<Row> rows;
    bool header = true;
    for (const QStringView line : table.split(QLatin1Char('\n'))) {
        if (header) {
            header = false;
            continue;
        }
        const QList<QStringView> cells = line.split(QLatin1Char('\t'));
        if (cells.size() != 9)
            continue;
        Row row { cells[0].toString(), {} };
        for (size_t i = 0; i < row.texts.size(); ++i)
            row.texts[i] = cells[qsizetype(i) + 1].toString();
        rows.append(std::move(row));
    }
    return rows;
}

} // namespace venkal::named_text_table
