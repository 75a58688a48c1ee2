#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <array>

namespace venkal::named_text_table {

// One row of the table: the text's name and its text in each of the eight interface languages,
// in their order (english, spanish, german, french, portuguese, chinese, japanese, korean); a
// cell may be empty.
struct Row {
    QString name;
    std::array<QString, 8> texts;

    bool operator==(const Row&) const = default;
};

// The rows of the named texts' table as resources/localization/named_texts.tsv holds it: a
// header line, then one line per text, its name and the eight texts by tabs. A line of any other
// number of cells is no row. The program's fixed texts and the tests that judge them read the
// table through this one reader.
QList<Row> rowsOf(QStringView table);

} // namespace venkal::named_text_table
