#include "app/program/venkal_app.h"

#include "app/hub/app_state.h"
#include "audio/recording_temp_files.h"
#include "insertion/writeback/coordinator/expression_writeback_coordinator.h"
#include "insertion/writeback/coordinator/expression_writeback_coordinator_dependencies.h"
#include "insertion/writeback/ledger/file_writeback_effect_ledger.h"
#include "platform/session/single_instance.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QSystemTrayIcon>
#include <QWidget>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace venkal {
namespace {

QStringList& capturedWarnings()
{
    static QStringList warnings;
    return warnings;
}

void captureWarnings(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtWarningMsg)
        capturedWarnings().append(message);
}

// A recording file as a live recorder keeps it: open, with an exclusive lock.
class HeldRecording {
public:
    explicit HeldRecording(const QString& path)
        : m_fd(::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600))
    {
    }
    ~HeldRecording()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool lock() { return m_fd >= 0 && ::flock(m_fd, LOCK_EX | LOCK_NB) == 0; }

private:
    int m_fd;
};

bool touch(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write("RIFF") == 4;
}

// The application as it starts: the temporary directory holds what a crashed run left and
// what a live recorder still writes (the test main points the temporary directory at a
// fresh folder).
TEST(VenkalApp, StartupSweepsOrphanedRecordingsAndReportsAMissingTray)
{
    const QString temporary = QDir::tempPath();
    const QString bundleIdentifier = RecordingTempFiles::applicationBundleIdentifier();
    const QString orphan = RecordingTempFiles::newRecordingURL(temporary, bundleIdentifier);
    const QString upload = RecordingTempFiles::newTempFileURL(temporary, bundleIdentifier, QStringLiteral("upload"),
                                                              QStringLiteral("multipart"));
    const QString live = RecordingTempFiles::newRecordingURL(temporary, bundleIdentifier);
    ASSERT_TRUE(touch(orphan));
    ASSERT_TRUE(touch(upload));
    HeldRecording held(live);
    ASSERT_TRUE(held.lock());

    SingleInstance instance;
    const auto claimed = instance.claim();
    ASSERT_TRUE(claimed);
    ASSERT_EQ(*claimed, SingleInstance::Role::primary);
    capturedWarnings().clear();
    const QtMessageHandler previous = qInstallMessageHandler(captureWarnings);
    {
        VenkalApp app(instance, {});
        // The tray item follows the window a loop turn later.
        QCoreApplication::sendPostedEvents();
        qInstallMessageHandler(previous);

        EXPECT_FALSE(QFile::exists(orphan));
        EXPECT_FALSE(QFile::exists(upload));
        // Its recorder holds it: not an orphan.
        EXPECT_TRUE(QFile::exists(live));

        const qsizetype trayNotices = capturedWarnings().filter(QStringLiteral("No system tray")).size();
        EXPECT_EQ(trayNotices, QSystemTrayIcon::isSystemTrayAvailable() ? 0 : 1) << capturedWarnings().join('\n').toStdString();
        bool mainWindowShown = false;
        for (QWidget* widget : QApplication::topLevelWidgets())
            mainWindowShown = mainWindowShown
                || (widget->objectName() == QLatin1String(VenkalApp::kMainWindowIdentifier) && widget->isVisible());
        EXPECT_TRUE(mainWindowShown);
    }
    qInstallMessageHandler(previous);
}

// The program's paste receiver: the hub has its injector and both recording-start captures,
// and the pipeline's delivery slot gives a coordinator that writes through that injector, so
// a result is written into the focused field rather than offered in the fallback panel.
TEST(VenkalAppOwnProcess, TheProgramMakesTheInjectorAndFillsTheDeliverySlot)
{
    SingleInstance instance;
    ASSERT_TRUE(instance.claim());
    VenkalApp app(instance, {});
    AppState& hub = app.appState();
    EXPECT_NE(hub.textInjector(), nullptr);
    EXPECT_NE(hub.systemPasteFocusCaptureCoordinator(), nullptr);
    EXPECT_NE(hub.expressionPolishSourceContextCaptureCoordinator(), nullptr);
    ASSERT_NE(hub.services().pipeline, nullptr);
    const auto coordinator = std::dynamic_pointer_cast<ExpressionWritebackCoordinator>(
        hub.services().pipeline->makeExpressionWritebackCoordinator(hub));
    ASSERT_NE(coordinator, nullptr);
    EXPECT_NE(coordinator->dependencies().writer, nullptr);
    EXPECT_NE(coordinator->dependencies().focusObserver, nullptr);
    EXPECT_EQ(coordinator->dependencies().effectLedger, hub.expressionWritebackEffectLedger());
}

}  // namespace
}  // namespace venkal
