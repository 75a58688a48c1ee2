#include "insertion/focus/accessibility_reader.h"
#include "platform/linux/atspi/atspi_accessibility_client.h"

#include "tests/support/desktop/accessibility_desktop_client.h"
#include "tests/support/desktop/target_app.h"
#include "tests/support/desktop/test_desktop.h"
#include "tests/support/runner/test_wait.h"

#include <gtest/gtest.h>

#include <csignal>
#include <memory>

using namespace venkal;
using namespace std::chrono_literals;

namespace {

struct ReaderDesktop {
    venkal::testing::TestDesktop desktop;
    std::unique_ptr<venkal::testing::TargetApp> app;
    std::shared_ptr<AtspiAccessibilityClient> client;
    QString error;

    bool start()
    {
        if (!desktop.isRunning()) {
            error = desktop.errorText();
            return false;
        }
        app = std::make_unique<venkal::testing::TargetApp>(desktop);
        if (!app->start()) {
            error = app->errorText();
            return false;
        }
        client = venkal::testing::connectAccessibilityClient(desktop, &error);
        return client != nullptr;
    }

    // The focused element once it is the field with this accessible name.
    std::optional<AccessibilityElement> focus(AccessibilityReader& reader, const QString& field, const QString& name)
    {
        if (!app->focus(field))
            return std::nullopt;
        std::optional<AccessibilityElement> focused;
        const bool found = venkal::testing::waitUntil([&] {
            focused = reader.withAccessibilityReadBudget([&] {
                return reader.uiElementAttribute("AXFocusedUIElement", AccessibilityElement::systemWide());
            });
            return focused
                && reader.withAccessibilityReadBudget([&] { return reader.stringAttribute("AXTitle", *focused); }) == name;
        });
        return found ? focused : std::nullopt;
    }
};

// Continues a stopped process on every path out of the test.
struct ReaderStoppedProcess {
    qint64 pid;
    explicit ReaderStoppedProcess(qint64 pid) : pid(pid) { ::kill(pid_t(pid), SIGSTOP); }
    ~ReaderStoppedProcess() { ::kill(pid_t(pid), SIGCONT); }
};

TEST(AccessibilityReaderOnDesktop, AStoppedApplicationNeverHoldsAScopePastItsDeadline)
{
    ReaderDesktop session;
    ASSERT_TRUE(session.start()) << session.error.toStdString();
    AccessibilityReader reader(session.client);
    ASSERT_TRUE(session.app->setText("singleLine", "before"));
    const auto field = session.focus(reader, "singleLine", "Single line");
    ASSERT_TRUE(field) << session.app->transcript().toStdString();
    EXPECT_EQ(reader.withAccessibilityReadBudget([&] { return reader.stringAttribute("AXValue", *field); }),
        QStringLiteral("before"));

    {
        ReaderStoppedProcess stopped(session.app->pid());
        int reads = 0;
        const auto started = std::chrono::steady_clock::now();
        const auto value = reader.withAccessibilityReadBudget([&] {
            std::optional<QString> last;
            for (int i = 0; i < 20; ++i, ++reads)
                last = reader.stringAttribute("AXValue", *field);
            return last;
        });
        const auto elapsed = std::chrono::steady_clock::now() - started;
        EXPECT_FALSE(value.has_value());
        EXPECT_EQ(reads, 20);
        EXPECT_LT(elapsed, 750ms + 300ms) << "the scope outlived its deadline";
        EXPECT_GE(elapsed, 700ms) << "each message should have waited its time-out";

        // An outer deadline 200 ms ahead bounds a nested scope in the same way.
        reader.activeExpressionFocusObservationBudget =
            ExpressionFocusObservationBudget { reader.uptimeNanoseconds() + 200'000'000ULL };
        const auto nestedStarted = std::chrono::steady_clock::now();
        EXPECT_FALSE(reader.withAccessibilityReadBudget([&] { return reader.stringAttribute("AXRole", *field); }));
        EXPECT_LT(std::chrono::steady_clock::now() - nestedStarted, 200ms + 300ms);
        reader.activeExpressionFocusObservationBudget.reset();
    }

    // Answers to the messages sent while it was stopped come late and are dropped: the next
    // read answers the text as it is now.
    ASSERT_TRUE(session.app->setText("singleLine", "after"));
    EXPECT_TRUE(venkal::testing::waitUntil([&] {
        return reader.withAccessibilityReadBudget([&] { return reader.stringAttribute("AXValue", *field); })
            == QStringLiteral("after");
    }));
}

TEST(AccessibilityReaderOnDesktop, TheNeighbourhoodOfAFieldHoldsItsFormSiblingsWithinBudget)
{
    ReaderDesktop session;
    ASSERT_TRUE(session.start()) << session.error.toStdString();
    AccessibilityReader reader(session.client);
    const auto field = session.focus(reader, "singleLine", "Single line");
    ASSERT_TRUE(field) << session.app->transcript().toStdString();
    std::optional<AccessibilityReadBudget> after;
    const auto candidates = reader.withAccessibilityReadBudget([&] {
        auto found = reader.neighborhoodCandidatesWithinBudget(*field);
        after = reader.activeAccessibilityReadBudget;
        return found;
    });
    ASSERT_TRUE(candidates);
    ASSERT_TRUE(after);
    EXPECT_FALSE(after->exhausted);
    EXPECT_LT(after->remaining, AccessibilityReader::freshBudgetMessages);
    std::optional<int> passwordDistance;
    for (const auto& candidate : *candidates) {
        if (reader.withAccessibilityReadBudget([&] { return reader.stringAttribute("AXTitle", candidate.element); })
            == QStringLiteral("Password"))
            passwordDistance = candidate.distance;
    }
    EXPECT_EQ(passwordDistance, 19) << "a sibling field of the same form";
}

} // namespace
