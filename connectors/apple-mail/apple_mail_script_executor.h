#pragma once

#include "platform/system/tasks/cancellation_token.h"
#include "platform/system/tasks/result.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <variant>

namespace venkal {

class LabelledSerialWorker;

// Whether a script certainly never ran, or ran (or may have) without a usable answer: only the
// first lets draft creation forget an issuance.
enum class AppleMailScriptError { notExecuted, executionFailed };

class AppleMailScriptExecuting {
public:
    using Answer = Result<QStringList, AppleMailScriptError>;
    virtual ~AppleMailScriptExecuting() = default;
    virtual QCoro::Task<Answer> execute(QString script, CancellationToken cancellation = {}) = 0;
};

// What running a script text gave.
struct AppleMailScriptNotCompiled {};
struct AppleMailScriptRaised {
    int number = 0;
};
using AppleMailScriptOutcome = std::variant<AppleMailScriptNotCompiled, AppleMailScriptRaised, QStringList>;
using AppleMailScriptRunner = std::function<AppleMailScriptOutcome(const QString& wrappedScript)>;

// The mail scripts, one at a time on one named worker thread, each bounded by the whole-call
// deadline counted from its submission: a script still queued at the deadline never runs, one
// that runs past it is answered `executionFailed` at once and its late answer dropped.
class SystemAppleMailScriptExecutor final : public AppleMailScriptExecuting {
public:
    using Evaluator = std::function<Answer(const QString& wrappedScript)>;
    using Enqueue = std::function<void(std::function<void()> work)>;
    // Calls `fire` once `seconds` have passed; a timer made on `context` dies with it.
    using Timer = std::function<void(double seconds, QObject* context, std::function<void()> fire)>;

    static const QString& queueLabel();
    // Not finite: 15; else within 1 ... 15.
    static double boundedDeadline(double seconds);
    // "with timeout of 8 seconds", the script, "end timeout".
    static QString wrapped(const QString& script);
    // The default evaluator over a runner: no compile is `notExecuted`; an uncaught error, or an
    // answer of more than 2200 texts or 100,000 scalars, is `executionFailed`.
    static Answer evaluate(const AppleMailScriptRunner& runner, const QString& wrappedScript);

    SystemAppleMailScriptExecutor(AppleMailScriptRunner runner, double deadlineSeconds = 15, Evaluator evaluator = {},
        Enqueue enqueue = {}, Timer timer = {});
    ~SystemAppleMailScriptExecutor() override;

    double deadlineSeconds() const { return m_deadlineSeconds; }
    QCoro::Task<Answer> execute(QString script, CancellationToken cancellation = {}) override;

private:
    Evaluator m_evaluator;
    Enqueue m_enqueue;
    Timer m_timer;
    double m_deadlineSeconds;
    std::shared_ptr<LabelledSerialWorker> m_worker;
};

} // namespace venkal
