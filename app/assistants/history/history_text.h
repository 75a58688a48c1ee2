#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

namespace venkal {

// A History entry's long text (its output, its transcript), held in its smaller exact form:
// UTF-8 for text mostly below U+0800 (every Latin script, with its quotes and dashes), its
// UTF-16 units otherwise (CJK, or a lone surrogate UTF-8 cannot carry). History keeps 240 of
// them all day, each up to a long dictation; held as QString, mostly ASCII text took twice its
// file's bytes. It reads back as the QString it was given, to the unit; copies share one block.
class HistoryText {
public:
    HistoryText() = default;
    HistoryText(const QString& text);

    QString toString() const;
    operator QString() const { return toString(); }

    bool isNull() const { return m_null; }
    bool isEmpty() const { return m_length == 0; }
    // In UTF-16 units, as QString counts.
    qsizetype size() const { return m_length; }
    qsizetype length() const { return m_length; }
    // QString::left, made from only as much of the held text as it takes: a list reads a title
    // of each of its 240 entries.
    QString left(qsizetype units) const;
    QString trimmed() const { return toString().trimmed(); }
    // The bytes the text is held in.
    qsizetype heldBytes() const { return m_heldAsUtf8 ? m_utf8.size() : m_wide.size() * qsizetype(sizeof(QChar)); }

    friend bool operator==(const HistoryText& a, const HistoryText& b);
    friend bool operator==(const HistoryText& a, QStringView b);
    friend bool operator==(const HistoryText& a, const QString& b) { return a == QStringView(b); }

private:
    QByteArray m_utf8;
    QString m_wide;
    qsizetype m_length = 0;
    bool m_heldAsUtf8 = false;
    bool m_null = true;
};

} // namespace venkal
