#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace venkal::json_text {

// Where a value stands in a JSON document: its bytes are document.mid(begin, end - begin).
struct Span {
    qsizetype begin = 0;
    qsizetype end = 0;
};

// For each element of the document's top-level array, in order, the spans of its members
// named in `keys` (matched as written, without escapes); an element that is no object has
// none. Empty when the document is no well-formed array. For a value that has to be written
// back exactly as it was stored: QJsonObject sorts its keys, and would write another
// program's object in an order of its own.
QList<QHash<QString, Span>> arrayElementMembers(const QByteArray& document, const QStringList& keys);

// The document's top-level array as far as its elements stand whole: "[" and the elements
// before the first that does not scan (a file cut short in the middle of one), closed with
// "]". Nothing when the document does not begin as an array. Only the elements' shape is
// looked at: what they hold is for the parser to judge.
std::optional<QByteArray> wholeLeadingArrayElements(const QByteArray& document);

// The compact JSON array of `count` elements, each written by appendElement(bytes, index) at
// the end of the array's bytes, in one buffer of `reserved` bytes: a large document made from
// its elements' texts without a second copy of them all.
template <typename AppendElement> QByteArray joinedArray(qsizetype count, qsizetype reserved, AppendElement&& appendElement)
{
    QByteArray bytes;
    bytes.reserve(reserved);
    bytes.append('[');
    for (qsizetype i = 0; i < count; ++i) {
        if (i > 0)
            bytes.append(',');
        appendElement(bytes, i);
    }
    bytes.append(']');
    return bytes;
}

} // namespace venkal::json_text
