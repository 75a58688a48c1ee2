#pragma once

#include "app/lifecycle/app_responsiveness_monitor.h"
#include "diagnostics/watchdog/app_responsiveness_record.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace venkal {

class MachineSleepNotices;

// One main-thread watchdog. It runs on a thread of its own ("com.venkal.responsiveness"):
// once per interval it sends a probe to the GUI thread as a queued call and notes when that
// thread runs it. A probe unanswered for the threshold is a stall: a tick that sees it writes its
// record to the file; the answer, timed where the GUI thread runs it, removes the file and
// reports a recovered record for every wait that reached the threshold, seen by a tick or not
// (one that ended between two ticks would otherwise go untold, however long). A process
// killed during a stall leaves the file, which the next start turns into a
// previousSessionUnresponsive report. Machine sleep pauses the measurement. Times are the
// monotonic clock. Every operation only queues its work on the watchdog's thread, in call
// order; `report` is called on that thread.
//
// With a bus route whose connection is open, the GUI thread answers a probe by a call on that
// connection, and the probe counts as answered when the call's reply comes back. Qt queues
// every message the GUI thread sends (a screen reader's answers, the accessibility events) on
// its D-Bus thread, so a GUI thread that floods the connection leaves a question unanswered
// while its own turns are short: only a probe that travels the same way sees that wait.
class AppResponsivenessWatchdog final : public AppResponsivenessMonitor {
public:
    struct BusRoute {
        // A named connection of the process; none open (no screen reader) is no route.
        QString connection;
        QString service;
        QString path;
        QString interface;
        QString member;
    };
    struct Configuration {
        double interval = 1.0;
        double threshold = 5.0;
        std::optional<BusRoute> busRoute;
    };
    // The round trip that a question of a screen reader makes: Qt's accessibility bridge's
    // connection, to the accessibility bus itself, which answers at once.
    static BusRoute accessibilityBusRoute();
    using Report = std::function<void(const AppResponsivenessRecord& record)>;

    // `sleep` may be none; it must outlive the watchdog.
    AppResponsivenessWatchdog(Configuration configuration, QString filePath, Report report,
        MachineSleepNotices* sleep = nullptr, QString appVersion = QString(), QString appBuild = QString());
    // Stops, and waits for the thread: a watchdog gone leaves no file behind.
    ~AppResponsivenessWatchdog() override;

    void start();
    void stop();
    // The stop, run before this returns: for the quit, which must leave no file behind.
    void stopNow();
    void setStage(AppResponsivenessStage stage) override;
    void suspend();
    void resume();

    // How many probes the GUI thread has answered: what a test waits for before it stalls it.
    quint64 answeredProbes() const;
    // Whether a probe is on its way that the GUI thread has not run yet: what a test waits for
    // before it holds that thread, to know when the wait it measures began.
    bool probeOnItsWay() const;

    // The monotonic clock in seconds.
    static double uptime();

private:
    class Core;
    std::shared_ptr<Core> m_core;
};

} // namespace venkal
