#include "platform/system/time/time_zone_names.h"

#include <QString>

#include <gtest/gtest.h>

namespace venkal {
namespace {

TEST(TimeZoneNames, NamesOfTheDatabaseAreKnownAndNothingElseIsLookedUp)
{
    struct Row {
        const char* name;
        bool known;
    };
    const Row rows[] {
        { "Europe/Berlin", true },
        { "America/Argentina/Buenos_Aires", true },
        { "UTC", true },
        // Left out of Qt's list of available ids, which is built from the table of places.
        { "Etc/UTC", true },
        { "Etc/GMT+5", true },
        { "Etc/GMT-3", true },
        // Offsets make a Qt zone but are no name of the database.
        { "UTC+08:00", false },
        { "UTC-05", false },
        { "", false },
        { "Mars/Olympus", false },
        { "europe/berlin ", false },
        // Shapes that would read some other file if handed on.
        { "../../../etc/passwd", false },
        { "Europe/../Europe/Berlin", false },
        { "/usr/share/zoneinfo/Europe/Berlin", false },
        { "Europe//Berlin", false },
        { "Europe/Berlin\n", false },
    };
    for (const Row& row : rows) {
        const QString name = QString::fromUtf8(row.name);
        EXPECT_EQ(isTimeZoneDatabaseName(name), row.known) << row.name;
        const std::optional<QTimeZone> zone = timeZoneNamed(name);
        if (row.known) {
            ASSERT_TRUE(zone.has_value()) << row.name;
            EXPECT_EQ(zone->id(), name.toUtf8());
        }
    }
}

TEST(TimeZoneNames, ThisMachinesOwnZoneIsKnown)
{
    const QByteArray own = QTimeZone::systemTimeZoneId();
    if (own.isEmpty() || own.startsWith('/') || own.startsWith("UTC+") || own.startsWith("UTC-"))
        GTEST_SKIP() << "the machine names its zone by no database name: " << own.constData();
    EXPECT_TRUE(isTimeZoneDatabaseName(QString::fromUtf8(own))) << own.constData();
}

} // namespace
} // namespace venkal
