#include "platform/system/compact_fields.h"

#include <QTimeZone>

#include <cstring>

namespace venkal {

namespace {

// A text's length and form share one number: the length shifted past two bits of form.
enum class CompactTextForm : quint64 { null = 0, latin1 = 1, utf16 = 2 };
constexpr int kCompactTextFormBits = 2;

// A date's time spec; an invalid date is written as this alone.
enum class CompactDateForm : quint8 { invalid = 0, utc = 1, localTime = 2, offsetFromUtc = 3, timeZone = 4 };

bool compactTextIsLatin1(const QString& value)
{
    for (const QChar c : value) {
        if (c.unicode() > 0xff)
            return false;
    }
    return true;
}

} // namespace

void CompactFieldWriter::putUnsigned(quint64 value)
{
    // Seven bits a byte, the high bit set on every byte but the last: counts, lengths and
    // milliseconds take one to three bytes.
    while (value >= 0x80) {
        m_bytes.append(char((value & 0x7f) | 0x80));
        value >>= 7;
    }
    m_bytes.append(char(value));
}

void CompactFieldWriter::putSigned(qint64 value)
{
    // Small negative values stay short: the sign goes to the lowest bit.
    putUnsigned((quint64(value) << 1) ^ quint64(value >> 63));
}

void CompactFieldWriter::operator()(bool value)
{
    m_bytes.append(char(value ? 1 : 0));
}

void CompactFieldWriter::operator()(int value)
{
    putSigned(value);
}

void CompactFieldWriter::operator()(qint64 value)
{
    putSigned(value);
}

void CompactFieldWriter::operator()(double value)
{
    // The bits as they are: every value, NaN and the sign of zero included, reads back the same.
    char bytes[sizeof value];
    std::memcpy(bytes, &value, sizeof value);
    m_bytes.append(bytes, sizeof bytes);
}

void CompactFieldWriter::operator()(const QString& value)
{
    if (value.isNull()) {
        putUnsigned(quint64(CompactTextForm::null));
        return;
    }
    const quint64 length = quint64(value.size()) << kCompactTextFormBits;
    if (compactTextIsLatin1(value)) {
        putUnsigned(length | quint64(CompactTextForm::latin1));
        m_bytes.append(value.toLatin1());
        return;
    }
    putUnsigned(length | quint64(CompactTextForm::utf16));
    m_bytes.append(reinterpret_cast<const char*>(value.utf16()), value.size() * qsizetype(sizeof(char16_t)));
}

void CompactFieldWriter::operator()(const QStringList& value)
{
    putUnsigned(quint64(value.size()));
    for (const QString& text : value)
        (*this)(text);
}

void CompactFieldWriter::operator()(const QDateTime& value)
{
    if (!value.isValid()) {
        m_bytes.append(char(CompactDateForm::invalid));
        return;
    }
    switch (value.timeSpec()) {
    case Qt::UTC:
        m_bytes.append(char(CompactDateForm::utc));
        break;
    case Qt::LocalTime:
        m_bytes.append(char(CompactDateForm::localTime));
        break;
    case Qt::OffsetFromUTC:
        m_bytes.append(char(CompactDateForm::offsetFromUtc));
        putSigned(value.offsetFromUtc());
        break;
    case Qt::TimeZone:
        m_bytes.append(char(CompactDateForm::timeZone));
        (*this)(QString::fromLatin1(value.timeZone().id()));
        break;
    }
    putSigned(value.toMSecsSinceEpoch());
}

void CompactFieldWriter::operator()(const QUuid& value)
{
    m_bytes.append(value.toRfc4122());
}

QByteArray CompactFieldWriter::take()
{
    m_bytes.squeeze();
    return std::exchange(m_bytes, QByteArray());
}

CompactFieldReader::CompactFieldReader(const QByteArray& bytes)
    : m_at(bytes.constData())
    , m_end(bytes.constData() + bytes.size())
{
}

const char* CompactFieldReader::take(qsizetype count)
{
    if (m_failed || count < 0 || m_end - m_at < count) {
        m_failed = true;
        return nullptr;
    }
    const char* at = m_at;
    m_at += count;
    return at;
}

quint64 CompactFieldReader::takeUnsigned()
{
    quint64 value = 0;
    for (int shift = 0; shift < 64; shift += 7) {
        const char* byte = take(1);
        if (!byte)
            return 0;
        value |= quint64(quint8(*byte) & 0x7f) << shift;
        if (!(quint8(*byte) & 0x80))
            return value;
    }
    m_failed = true;
    return 0;
}

qint64 CompactFieldReader::takeSigned()
{
    const quint64 value = takeUnsigned();
    return qint64(value >> 1) ^ -qint64(value & 1);
}

void CompactFieldReader::operator()(bool& value)
{
    const char* byte = take(1);
    value = byte && *byte != 0;
}

void CompactFieldReader::operator()(int& value)
{
    value = int(takeSigned());
}

void CompactFieldReader::operator()(qint64& value)
{
    value = takeSigned();
}

void CompactFieldReader::operator()(double& value)
{
    value = 0;
    if (const char* bytes = take(sizeof value))
        std::memcpy(&value, bytes, sizeof value);
}

void CompactFieldReader::operator()(QString& value)
{
    const quint64 header = takeUnsigned();
    const auto form = CompactTextForm(header & ((quint64(1) << kCompactTextFormBits) - 1));
    const quint64 length = header >> kCompactTextFormBits;
    value = QString();
    if (form == CompactTextForm::latin1) {
        if (const char* bytes = take(qsizetype(length)))
            value = QString::fromLatin1(bytes, qsizetype(length));
    } else if (form == CompactTextForm::utf16) {
        if (const char* bytes = take(qsizetype(length * sizeof(char16_t)))) {
            value.resize(qsizetype(length));
            std::memcpy(value.data(), bytes, length * sizeof(char16_t));
        }
    } else if (form != CompactTextForm::null) {
        m_failed = true;
    }
}

void CompactFieldReader::operator()(QStringList& value)
{
    value.clear();
    const quint64 count = takeUnsigned();
    for (quint64 i = 0; i < count && !m_failed; ++i) {
        QString text;
        (*this)(text);
        value.append(std::move(text));
    }
}

void CompactFieldReader::operator()(QDateTime& value)
{
    value = QDateTime();
    const char* formByte = take(1);
    if (!formByte)
        return;
    switch (CompactDateForm(quint8(*formByte))) {
    case CompactDateForm::invalid:
        return;
    case CompactDateForm::utc:
        value = QDateTime::fromMSecsSinceEpoch(takeSigned(), Qt::UTC);
        return;
    case CompactDateForm::localTime:
        value = QDateTime::fromMSecsSinceEpoch(takeSigned(), Qt::LocalTime);
        return;
    case CompactDateForm::offsetFromUtc: {
        const int offset = int(takeSigned());
        value = QDateTime::fromMSecsSinceEpoch(takeSigned(), Qt::OffsetFromUTC, offset);
        return;
    }
    case CompactDateForm::timeZone: {
        QString zone;
        (*this)(zone);
        value = QDateTime::fromMSecsSinceEpoch(takeSigned(), QTimeZone(zone.toLatin1()));
        return;
    }
    }
    m_failed = true;
}

void CompactFieldReader::operator()(QUuid& value)
{
    const char* bytes = take(16);
    value = bytes ? QUuid::fromRfc4122(QByteArrayView(bytes, 16)) : QUuid();
}

} // namespace venkal
