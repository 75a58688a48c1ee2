#pragma once

#include <QEventLoop>
#include <QTest>
#include <QTimer>
#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include "tests/support/runner/caller_location.h"
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>

namespace venkal::testing {

// How long a test waits for a task or a condition before it fails: generous for a sanitizer
// build on a loaded machine, and far below ctest's time-out, so that a stalled task fails its
// own test with a message naming what it waited for instead of hanging the program.
// VENKAL_TEST_WAIT_SECONDS (fractions allowed) overrides it.
std::chrono::milliseconds testWaitDeadline();

// What a failed wait throws after it reported its failure: the test cannot go on without
// the result. GoogleTest catches it in the test body.
class WaitTimedOut : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

namespace detail {

// Reports the failure at the caller's line and throws.
[[noreturn]] void failWait(std::string_view what, const venkal::testing::CallerLocation& caller);
std::string waitFailure(std::string_view what, std::string_view unnamed, const venkal::testing::CallerLocation& caller);

template <class T> struct Outcome {
    std::conditional_t<std::is_void_v<T>, bool, std::optional<T>> value {};
    bool finished = false;
    QEventLoop* loop = nullptr;
};

// Owns the task and the shared outcome, so a task that finishes after its wait gave up
// writes into live memory.
template <class T> QCoro::Task<void> keepOutcome(QCoro::Task<T> task, std::shared_ptr<Outcome<T>> outcome)
{
    if constexpr (std::is_void_v<T>) {
        co_await std::move(task);
    } else {
        T value = co_await std::move(task);
        outcome->value.emplace(std::move(value));
    }
    outcome->finished = true;
    if (outcome->loop)
        outcome->loop->quit();
}

} // namespace detail

// Runs the event loop until the task has finished and returns its result. After
// testWaitDeadline() it fails the test, naming `what` (by default the caller's file and line).
template <class T>
T resultOf(
    QCoro::Task<T>&& task, std::string_view what = {}, venkal::testing::CallerLocation caller = venkal::testing::CallerLocation::current())
{
    auto outcome = std::make_shared<detail::Outcome<T>>();
    QCoro::Task<void> keeping = detail::keepOutcome(std::move(task), outcome);
    if (!outcome->finished) {
        QEventLoop loop;
        QTimer deadline;
        deadline.setSingleShot(true);
        QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
        outcome->loop = &loop;
        deadline.start(testWaitDeadline());
        loop.exec();
        outcome->loop = nullptr;
    }
    if (!outcome->finished)
        detail::failWait(what, caller);
    if constexpr (!std::is_void_v<T>)
        return std::move(*outcome->value);
}

template <class T>
T resultOf(
    QCoro::Task<T>& task, std::string_view what = {}, venkal::testing::CallerLocation caller = venkal::testing::CallerLocation::current())
{
    return resultOf(std::move(task), what, caller);
}

namespace detail {

// Asks the condition until it holds or `timeout` has passed, the event loop served between asks
// as QTest::qWaitFor serves it (pending events, then a 10 ms rest, again and again). A cheap
// condition is asked every turn. One that took 5 ms or more to ask (a walk of a program's
// accessibility tree, which keeps the program and the bus daemon answering too) is asked again
// only once twice what its last ask took has passed, at most half a second: a long wait for it
// costs about a third of what asking back to back cost, and a change is seen at most that rest
// later.
bool pollUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout);

} // namespace detail

// Runs the event loop until the condition holds; after testWaitDeadline() the answer fails
// with a message naming `what`. Use as ASSERT_TRUE(waitUntil(...)).
template <class Condition>
::testing::AssertionResult waitUntil(
    Condition condition, std::string_view what = {}, venkal::testing::CallerLocation caller = venkal::testing::CallerLocation::current())
{
    if (detail::pollUntil([&condition] { return static_cast<bool>(condition()); }, testWaitDeadline()))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << detail::waitFailure(what, "the condition", caller);
}

} // namespace venkal::testing
