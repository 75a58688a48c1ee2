#include "app/lifecycle/system_audio_hub_service.h"
#include "audio/recording/recording_temp_files.h"
#include "platform/system/process/after_first_window.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace venkal {
namespace {

// The launch's sweep of what a crashed run left in the temporary folder waits for the first
// window where the program holds that window's followers, and still removes the left-overs.
class OrphanedRecordingsSweep : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_leftOver = RecordingTempFiles::newRecordingURL(m_dir.path(), kIdentifier);
        m_foreign = RecordingTempFiles::newRecordingURL(m_dir.path(), QStringLiteral("Other.App"));
        for (const QString& path : { m_leftOver, m_foreign }) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
    }
    void TearDown() override { AfterFirstWindow::release(); }

    std::unique_ptr<SystemAudioHubService> service(bool anotherInstanceRunning = false)
    {
        return std::make_unique<SystemAudioHubService>(nullptr, [anotherInstanceRunning] { return anotherInstanceRunning; });
    }

    static inline const QString kIdentifier = QStringLiteral("Acme.App");
    QTemporaryDir m_dir;
    QString m_leftOver;
    QString m_foreign;
};

TEST_F(OrphanedRecordingsSweep, RemovesTheLeftOversAtOnceWhereNothingHoldsTheWindowsFollowers)
{
    const auto audio = service();
    EXPECT_EQ(audio->removeOrphanedRecordings(m_dir.path(), kIdentifier), 1);
    EXPECT_FALSE(QFile::exists(m_leftOver));
    EXPECT_TRUE(QFile::exists(m_foreign)) << "another application's file in the shared folder";
}

TEST_F(OrphanedRecordingsSweep, WaitsForTheFirstWindowThenRemovesTheLeftOvers)
{
    AfterFirstWindow::hold();
    const auto audio = service();
    EXPECT_EQ(audio->removeOrphanedRecordings(m_dir.path(), kIdentifier), 0) << "nothing went yet";
    EXPECT_TRUE(QFile::exists(m_leftOver)) << "the sweep ran on the way to the window";

    AfterFirstWindow::release();
    EXPECT_FALSE(QFile::exists(m_leftOver));
    EXPECT_TRUE(QFile::exists(m_foreign));
}

TEST_F(OrphanedRecordingsSweep, AHeldSweepKeepsItsRulesAndDiesWithItsService)
{
    AfterFirstWindow::hold();
    auto withAnotherInstance = service(true);
    withAnotherInstance->removeOrphanedRecordings(m_dir.path(), kIdentifier);
    auto dropped = service();
    dropped->removeOrphanedRecordings(m_dir.path(), kIdentifier);
    dropped.reset();

    AfterFirstWindow::release();
    EXPECT_TRUE(QFile::exists(m_leftOver))
        << "a sweep while another instance runs, or one whose service is gone, removes nothing";
}

} // namespace
} // namespace venkal
