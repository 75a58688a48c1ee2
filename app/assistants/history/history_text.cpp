#include "app/assistants/history/history_text.h"

#include <algorithm>

namespace venkal {

namespace {

// UTF-8 cannot carry a surrogate without its pair: such a text stays in UTF-16.
bool holdsLoneSurrogate(QStringView text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar unit = text[i];
        if (unit.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        else if (unit.isSurrogate())
            return true;
    }
    return false;
}

} // namespace

HistoryText::HistoryText(const QString& text)
    : m_length(text.size())
    , m_null(text.isNull())
{
    if (text.isEmpty())
        return;
    QByteArray utf8 = text.toUtf8();
    if (utf8.size() < text.size() * qsizetype(sizeof(QChar)) && !holdsLoneSurrogate(text)) {
        // The encoder keeps room for three bytes a unit: given back, not held all day.
        utf8.squeeze();
        m_utf8 = std::move(utf8);
        m_heldAsUtf8 = true;
    } else {
        m_wide = text;
    }
}

QString HistoryText::toString() const
{
    if (m_null)
        return QString();
    if (m_length == 0)
        return QStringLiteral("");
    return m_heldAsUtf8 ? QString::fromUtf8(m_utf8) : m_wide;
}

QString HistoryText::left(qsizetype units) const
{
    if (units >= m_length)
        return toString();
    if (!m_heldAsUtf8 || units <= 0)
        return toString().left(units);
    // A UTF-16 unit takes at most 3 bytes, so `units` of them lie within the first 3 × units
    // bytes and the character after them; the cut is moved back to a character's first byte.
    qsizetype end = std::min<qsizetype>(m_utf8.size(), units * 3 + 4);
    while (end < m_utf8.size() && end > 0 && (quint8(m_utf8[end]) & 0xC0) == 0x80)
        --end;
    QString decoded = QString::fromUtf8(m_utf8.constData(), end);
    decoded.truncate(units);
    return decoded;
}

bool operator==(const HistoryText& a, const HistoryText& b)
{
    if (a.m_length != b.m_length)
        return false;
    // One text is held in one form: the same text has the same bytes.
    if (a.m_heldAsUtf8 != b.m_heldAsUtf8)
        return false;
    return a.m_heldAsUtf8 ? a.m_utf8 == b.m_utf8 : a.m_wide == b.m_wide;
}

bool operator==(const HistoryText& a, QStringView b)
{
    if (a.m_length != b.size())
        return false;
    const QString text = a.toString();
    return QStringView(text).compare(b) == 0;
}

} // namespace venkal
