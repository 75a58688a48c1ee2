#include "tests/support/accessibility_desktop_client.h"
#include "tests/support/target_app.h"
#include "tests/support/test_desktop.h"
#include "tests/support/test_wait.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

namespace {

// The harness delivers with the real coordinator, injector, writer and file ledger into the
// target application on a desktop of the test's own.
struct WritebackDesk {
    venkal::testing::TestDesktop desktop;
    std::unique_ptr<venkal::testing::TargetApp> app;
    QTemporaryDir ledgerFolder;

    QString start()
    {
        if (!desktop.isRunning())
            return desktop.errorText();
        app = std::make_unique<venkal::testing::TargetApp>(desktop);
        if (!app->start())
            return app->errorText();
        return {};
    }

    QJsonObject deliver(const QString& text, const QUuid& session, quint64 generation)
    {
        const venkal::testing::DesktopToolRun run = desktop.run(QStringLiteral(VENKAL_WRITEBACK_HARNESS),
            { text, QStringLiteral("--request"), session.toString(QUuid::WithoutBraces), QStringLiteral("--generation"),
                QString::number(generation), QStringLiteral("--ledger"),
                ledgerFolder.filePath(QStringLiteral("Venkal/writeback-effect-ledger-v1.json")) },
            {}, std::chrono::seconds(20));
        EXPECT_TRUE(run.succeeded()) << run.description.toStdString() << run.standardError.toStdString();
        return QJsonDocument::fromJson(run.standardOutput.trimmed()).object();
    }
};

TEST(WritebackOnDesktop, OneResultLandsOnceInTheFocusedField)
{
    WritebackDesk desk;
    const QString failure = desk.start();
    ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
    ASSERT_TRUE(desk.app->setText(QStringLiteral("singleLine"), QStringLiteral("Dear ")));
    ASSERT_TRUE(desk.app->focus(QStringLiteral("singleLine")));
    ASSERT_TRUE(desk.app->command({ { "command", "select" }, { "field", "singleLine" }, { "start", 5 }, { "length", 0 } }));

    const QString text = QStringLiteral("team, ünïcode 🙂 done");
    // A loaded machine may run the 740 ms window out before the write: that attempt writes
    // nothing and says so; another request tries again.
    QUuid session;
    QJsonObject receipt;
    for (int attempt = 0; attempt < 3; ++attempt) {
        session = QUuid::createUuid();
        receipt = desk.deliver(text, session, 1);
        const QString reason = receipt.value("outcome").toObject().value("manualCopyReady").toObject().value("reason").toString();
        if (reason != QLatin1String("writeback_deadline_exceeded") && reason != QLatin1String("focus_observation_timed_out"))
            break;
        ASSERT_EQ(desk.app->lastFieldState(QStringLiteral("singleLine"))->value("text").toString(), QStringLiteral("Dear "));
    }
    EXPECT_EQ(receipt.value("writeCount").toInt(-1), 1) << QJsonDocument(receipt).toJson().toStdString();
    EXPECT_EQ(receipt.value("sessionID").toString(), session.toString(QUuid::WithoutBraces).toUpper());
    EXPECT_TRUE(desk.app->waitForFieldText(QStringLiteral("singleLine"), QStringLiteral("Dear ") + text))
        << desk.app->transcript().toStdString();

    // The same key again: the ledger remembers it and nothing is written twice.
    desk.app->mark();
    const QJsonObject again = desk.deliver(text, session, 1);
    EXPECT_NE(again.value("writeCount").toInt(-1), 1) << QJsonDocument(again).toJson().toStdString();
    EXPECT_EQ(desk.app->lastFieldState(QStringLiteral("singleLine"))->value("text").toString(), QStringLiteral("Dear ") + text);
}

} // namespace
