#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>
#include <utility>

namespace venkal {

// A record's values written one after another into one block of bytes and read back in the same
// order. A record that is kept for long and read rarely (a finished delivery's diagnostic record,
// a History entry's timings and attribution) costs, held as its members, 24 to 32 bytes for each
// one, present or not, and a block of its own for each text; most of them are absent or short
// texts of a fixed vocabulary. Packed, it costs about its values' own bytes in one block.
//
// A record type takes part through a free function found beside it,
//   template <typename Record, typename Fields> void compactFields(Record& record, Fields& fields)
// that hands every member, in one fixed order, to `fields(member)`: the writer calls it with a
// const record, the reader with a record to fill, so both go through the same list. Nested
// records and optionals of any of these take part alike.
//
// Every value reads back exactly as it was written: a null text stays null, a text that is not
// Latin-1 (a lone surrogate included) keeps its UTF-16 units, a date keeps its time spec.
class CompactFieldWriter {
public:
    void operator()(bool value);
    void operator()(int value);
    void operator()(qint64 value);
    void operator()(double value);
    void operator()(const QString& value);
    void operator()(const QStringList& value);
    void operator()(const QDateTime& value);
    void operator()(const QUuid& value);
    template <typename T> void operator()(const std::optional<T>& value)
    {
        (*this)(value.has_value());
        if (value)
            (*this)(*value);
    }
    template <typename T>
        requires requires(const T& record, CompactFieldWriter& writer) { compactFields(record, writer); }
    void operator()(const T& record)
    {
        compactFields(record, *this);
    }

    // The bytes written, with no room kept ahead.
    QByteArray take();

private:
    void putUnsigned(quint64 value);
    void putSigned(qint64 value);

    QByteArray m_bytes;
};

// Reads what a CompactFieldWriter wrote, in the same order. The bytes are the program's own, made
// by the writer from the same record type: a read past their end yields zeros and empty values
// and marks the reader failed rather than reading out of bounds.
class CompactFieldReader {
public:
    explicit CompactFieldReader(const QByteArray& bytes);

    void operator()(bool& value);
    void operator()(int& value);
    void operator()(qint64& value);
    void operator()(double& value);
    void operator()(QString& value);
    void operator()(QStringList& value);
    void operator()(QDateTime& value);
    void operator()(QUuid& value);
    template <typename T> void operator()(std::optional<T>& value)
    {
        bool present = false;
        (*this)(present);
        if (!present) {
            value.reset();
            return;
        }
        T read {};
        (*this)(read);
        value = std::move(read);
    }
    template <typename T>
        requires requires(T& record, CompactFieldReader& reader) { compactFields(record, reader); }
    void operator()(T& record)
    {
        compactFields(record, *this);
    }

    // Every byte was read, and none was missing.
    bool readWhole() const { return !m_failed && m_at == m_end; }

private:
    quint64 takeUnsigned();
    qint64 takeSigned();
    const char* take(qsizetype count);

    const char* m_at;
    const char* m_end;
    bool m_failed = false;
};

// The packed bytes of a record.
template <typename T> QByteArray compactFieldsPacked(const T& record)
{
    CompactFieldWriter writer;
    writer(record);
    return writer.take();
}

// The record that compactFieldsPacked wrote into `bytes`.
template <typename T> T compactFieldsUnpacked(const QByteArray& bytes)
{
    T record {};
    CompactFieldReader reader(bytes);
    reader(record);
    Q_ASSERT(reader.readWhole());
    return record;
}

} // namespace venkal
