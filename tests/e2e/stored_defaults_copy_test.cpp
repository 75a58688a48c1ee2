// The reader the desktop tests read the program's defaults with, while the program may be writing
// them: a start that finds a change record left by a kill applies it and writes its document, and
// a read taken across that write must still hold what the program holds.
#include "tests/support/desktop/dictation_session.h"

#include "platform/linux/json_user_defaults.h"
#include "platform/system/files/change_record.h"

#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace venkal::testing {
namespace {

TEST(StoredDefaultsCopy, ACopyTakenWhileTheProgramWritesItsDocumentHoldsWhatTheProgramHolds)
{
    const QString domain = QStringLiteral("com.example.domain");
    struct Case {
        const char* name;
        // What the program does between the reader's first read of the document and of its record.
        std::function<void(const QString& folder)> between;
        QString entry;
    };
    const QList<Case> cases {
        { "the program is not running", [](const QString&) { }, QStringLiteral("changed") },
        // A start applies the record and writes the document, which drops the record.
        { "the program starts and writes its document",
            [&](const QString& folder) { JsonUserDefaults(domain, folder).synchronize(); }, QStringLiteral("changed") },
        { "the program starts and writes a later change",
            [&](const QString& folder) {
                JsonUserDefaults started(domain, folder);
                started.set(QStringLiteral("entry"), QStringLiteral("later"));
                started.synchronize();
            },
            QStringLiteral("later") },
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        QTemporaryDir home;
        const QString folder = home.filePath(QStringLiteral("defaults"));
        {
            JsonUserDefaults written(domain, folder);
            written.set(QStringLiteral("entry"), QStringLiteral("before"));
            written.set(QStringLiteral("evidence"), QStringLiteral("before"));
            written.synchronize();
        }
        // As a kill leaves one action's change: recorded beside the document, not yet in it.
        ChangeRecord record(folder + QStringLiteral("/com.example.domain.json.changes"));
        ASSERT_TRUE(record.append(
            QJsonObject { { QStringLiteral("entry"), QStringLiteral("changed") }, { QStringLiteral("evidence"), QStringLiteral("changed") } },
            {}));

        const std::shared_ptr<UserDefaults> copy = storedDefaultsCopy(domain, folder, [&] { each.between(folder); });
        EXPECT_EQ(copy->stringValue(QStringLiteral("entry")).value_or(QString()), each.entry);
        EXPECT_EQ(copy->stringValue(QStringLiteral("evidence")).value_or(QString()), QStringLiteral("changed"))
            << "the change the program holds is missing from the copy";
        // The program's own next start reads the same.
        const JsonUserDefaults program(domain, folder);
        EXPECT_EQ(copy->stringValue(QStringLiteral("entry")), program.stringValue(QStringLiteral("entry")));
    }
}

} // namespace
} // namespace venkal::testing
