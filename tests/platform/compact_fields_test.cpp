#include "platform/system/compact_fields.h"

#include <QTimeZone>

#include <gtest/gtest.h>

#include <cmath>
#include <concepts>
#include <cstring>
#include <limits>
#include <type_traits>

namespace venkal {
namespace {

// A record of every kind a packed record may hold, a nested one and optionals of both.
struct CompactInner {
    QString name;
    double seconds = 0;

    bool operator==(const CompactInner&) const = default;
};

template <typename Record, typename Fields>
    requires std::same_as<std::remove_const_t<Record>, CompactInner>
void compactFields(Record& r, Fields& f)
{
    f(r.name);
    f(r.seconds);
}

struct CompactSample {
    bool flag = false;
    int small = 0;
    qint64 wide = 0;
    double real = 0;
    QString text;
    QStringList list;
    QDateTime date;
    QUuid id;
    std::optional<QString> maybeText;
    std::optional<qint64> maybeWide;
    std::optional<CompactInner> inner;

    bool operator==(const CompactSample&) const = default;
};

template <typename Record, typename Fields>
    requires std::same_as<std::remove_const_t<Record>, CompactSample>
void compactFields(Record& r, Fields& f)
{
    f(r.flag);
    f(r.small);
    f(r.wide);
    f(r.real);
    f(r.text);
    f(r.list);
    f(r.date);
    f(r.id);
    f(r.maybeText);
    f(r.maybeWide);
    f(r.inner);
}

CompactSample compactSample()
{
    CompactSample s;
    s.flag = true;
    s.small = -7;
    s.wide = 1'767'225'600'123;
    s.real = 0.6125;
    s.text = QStringLiteral("native_paste");
    s.list = { QStringLiteral("focus_changed"), QString(), QString(QLatin1String("")) };
    s.date = QDateTime(QDate(2027, 1, 1), QTime(21, 30, 0, 250), Qt::UTC);
    s.id = QUuid::fromString(QStringLiteral("{a1b2c3d4-e5f6-4a7b-8c9d-0e1f2a3b4c5d}"));
    s.maybeText = QStringLiteral("confirmed");
    s.maybeWide = 0;
    s.inner = CompactInner { QStringLiteral("scribe_v1"), 0.61 };
    return s;
}

// Every value, at the edges of its kind, reads back as it was written; QString's and
// QDateTime's equality would hide a null text read back empty or a date in another time spec,
// so those are checked apart.
TEST(CompactFields, EveryValueReadsBackAsItWasWritten)
{
    struct Case {
        const char* name;
        void (*change)(CompactSample&);
    };
    const Case cases[] = {
        { "the sample", [](CompactSample&) {} },
        { "a default record", [](CompactSample& s) { s = CompactSample(); } },
        { "the lowest int", [](CompactSample& s) { s.small = std::numeric_limits<int>::min(); } },
        { "the highest int", [](CompactSample& s) { s.small = std::numeric_limits<int>::max(); } },
        { "the lowest qint64", [](CompactSample& s) { s.wide = std::numeric_limits<qint64>::min(); } },
        { "the highest qint64", [](CompactSample& s) { s.wide = std::numeric_limits<qint64>::max(); } },
        { "a wide value at a byte's edge", [](CompactSample& s) { s.wide = -64; } },
        { "a wide value past a byte's edge", [](CompactSample& s) { s.wide = -65; } },
        { "a negative zero", [](CompactSample& s) { s.real = -0.0; } },
        { "an infinity", [](CompactSample& s) { s.real = -std::numeric_limits<double>::infinity(); } },
        { "the smallest subnormal", [](CompactSample& s) { s.real = std::numeric_limits<double>::denorm_min(); } },
        { "a null text", [](CompactSample& s) { s.text = QString(); } },
        { "an empty text", [](CompactSample& s) { s.text = QString(QLatin1String("")); } },
        { "a Latin-1 text", [](CompactSample& s) { s.text = QStringLiteral("caf\u00e9 \u00ff"); } },
        { "a text past Latin-1", [](CompactSample& s) { s.text = QStringLiteral("\u4f60\u597d, \u0161\u0111"); } },
        { "a lone surrogate", [](CompactSample& s) { s.text = QString(QChar(0xd800)) + QStringLiteral("x"); } },
        { "a long text", [](CompactSample& s) { s.text = QString(5000, QLatin1Char('a')); } },
        { "an empty list", [](CompactSample& s) { s.list.clear(); } },
        { "an invalid date", [](CompactSample& s) { s.date = QDateTime(); } },
        { "a local date", [](CompactSample& s) { s.date = QDateTime(QDate(2026, 7, 1), QTime(8, 0)); } },
        { "a date at an offset", [](CompactSample& s) { s.date = QDateTime(QDate(2026, 7, 1), QTime(8, 0), QTimeZone(19800)); } },
        { "a date in a zone", [](CompactSample& s) { s.date = QDateTime(QDate(2026, 3, 29), QTime(3, 30), QTimeZone("Europe/Berlin")); } },
        { "a date before 1970", [](CompactSample& s) { s.date = QDateTime(QDate(1969, 12, 31), QTime(23, 59, 59, 999), Qt::UTC); } },
        { "a null id", [](CompactSample& s) { s.id = QUuid(); } },
        { "absent optionals", [](CompactSample& s) {
             s.maybeText.reset();
             s.maybeWide.reset();
             s.inner.reset();
         } },
        { "a present null text", [](CompactSample& s) { s.maybeText = QString(); } },
    };
    for (const Case& c : cases) {
        CompactSample written = compactSample();
        c.change(written);
        const QByteArray bytes = compactFieldsPacked(written);
        CompactSample read;
        CompactFieldReader reader(bytes);
        reader(read);
        EXPECT_TRUE(reader.readWhole()) << c.name;
        EXPECT_EQ(read, written) << c.name;
        EXPECT_EQ(std::memcmp(&read.real, &written.real, sizeof read.real), 0) << c.name;
        EXPECT_EQ(read.text.isNull(), written.text.isNull()) << c.name;
        EXPECT_EQ(read.text.size(), written.text.size()) << c.name;
        ASSERT_EQ(read.list.size(), written.list.size()) << c.name;
        for (qsizetype i = 0; i < read.list.size(); ++i) {
            EXPECT_EQ(read.list[i].isNull(), written.list[i].isNull()) << c.name << " item " << i;
        }
        EXPECT_EQ(read.date.timeSpec(), written.date.timeSpec()) << c.name;
        EXPECT_EQ(read.date.offsetFromUtc(), written.date.offsetFromUtc()) << c.name;
        EXPECT_EQ(read.date.timeZone(), written.date.timeZone()) << c.name;
        EXPECT_EQ(read.maybeText.has_value() && read.maybeText->isNull(), written.maybeText.has_value() && written.maybeText->isNull())
            << c.name;
    }
    CompactSample notANumber = compactSample();
    notANumber.real = std::numeric_limits<double>::quiet_NaN();
    EXPECT_TRUE(std::isnan(compactFieldsUnpacked<CompactSample>(compactFieldsPacked(notANumber)).real));
}

// The block is the program's own, yet a block cut short anywhere reads as failed, within its
// bytes, rather than as a record.
TEST(CompactFields, ABlockCutShortAnywhereReadsAsFailed)
{
    const QByteArray bytes = compactFieldsPacked(compactSample());
    for (qsizetype size = 0; size < bytes.size(); ++size) {
        const QByteArray cut = bytes.left(size);
        CompactSample read;
        CompactFieldReader reader(cut);
        reader(read);
        EXPECT_FALSE(reader.readWhole()) << "cut to " << size << " of " << bytes.size() << " bytes";
    }
    QByteArray longer = bytes + QByteArray(1, '\0');
    CompactSample read;
    CompactFieldReader reader(longer);
    reader(read);
    EXPECT_FALSE(reader.readWhole()) << "a byte left over";
}

// What a packed value costs: short texts their length and one byte, counts and milliseconds one
// to three bytes, an absent optional one byte. The records packed so are kept by the hundred.
TEST(CompactFields, ShortValuesTakeFewBytes)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        qsizetype expected;
    };
    const Case cases[] = {
        { "a null text", compactFieldsPacked(std::optional<QString>(QString())), 2 },
        { "an ASCII text of 12", compactFieldsPacked(std::optional<QString>(QStringLiteral("native_paste"))), 14 },
        { "an absent text", compactFieldsPacked(std::optional<QString>()), 1 },
        { "740 ms", compactFieldsPacked(std::optional<qint64>(740)), 3 },
        { "-1", compactFieldsPacked(std::optional<qint64>(-1)), 2 },
        { "a UTC date", compactFieldsPacked(std::optional<QDateTime>(compactSample().date)), 8 },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.bytes.size(), c.expected) << c.name;
    }
}

} // namespace
} // namespace venkal
