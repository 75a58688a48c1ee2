#pragma once

#include <QObject>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>

namespace venkal {

// One typing under way: how far it got, of how much, and whether the person asked it to stop.
// Its worker counts and reads; the GUI thread shows it and asks for the stop. Any thread.
class TypingRun {
public:
    explicit TypingRun(qsizetype totalUnits) : m_totalUnits(totalUnits) { }

    qsizetype totalUnits() const { return m_totalUnits; }
    qsizetype typedUnits() const { return m_typedUnits.load(); }
    void addTyped(qsizetype units) { m_typedUnits += units; }
    void requestStop() { m_stopRequested = true; }
    bool stopRequested() const { return m_stopRequested.load(); }
    // The field the typing began in no longer has the focus (seen on the GUI thread).
    void markFocusLeft() { m_focusLeft = true; }
    bool focusLeft() const { return m_focusLeft.load(); }
    // The key whose grab stops the typing (a stored key code), set before the grab is made and
    // cleared when it could not be: while it is down the keyboard is the grab's, and the keys
    // typed then would reach no window, so the keyboard posts none.
    void setStopKey(std::optional<quint32> keyCode) { m_stopKey = keyCode ? qint64(*keyCode) : -1; }
    std::optional<quint32> stopKey() const
    {
        const qint64 key = m_stopKey.load();
        return key < 0 ? std::nullopt : std::optional<quint32>(quint32(key));
    }
    std::chrono::steady_clock::time_point startedAt() const { return m_startedAt; }

private:
    const qsizetype m_totalUnits;
    std::atomic<qsizetype> m_typedUnits { 0 };
    std::atomic<bool> m_stopRequested { false };
    std::atomic<bool> m_focusLeft { false };
    std::atomic<qint64> m_stopKey { -1 };
    const std::chrono::steady_clock::time_point m_startedAt = std::chrono::steady_clock::now();
};

// The typings of this process, one at a time (they hold the input transport), for whoever
// shows their progress and offers to stop them. GUI thread.
class TypingRuns : public QObject {
    Q_OBJECT
public:
    static TypingRuns& instance();

    // A typing of `totalUnits` begins now; the caller ends it once its keys are out.
    std::shared_ptr<TypingRun> begin(qsizetype totalUnits);
    void end(const std::shared_ptr<TypingRun>& run);
    std::shared_ptr<TypingRun> current() const { return m_current; }
    // The person's stop (Escape) for the typing under way; false when none runs.
    bool stopCurrent();

signals:
    void runStarted();
    void runEnded();

private:
    std::shared_ptr<TypingRun> m_current;
};

} // namespace venkal
