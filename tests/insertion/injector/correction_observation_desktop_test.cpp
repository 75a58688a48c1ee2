#include "insertion/focus/desktop_focus_workspace.h"
#include "insertion/focus/target_identity_tokens.h"
#include "insertion/injector/text_injector.h"
#include "insertion/injector/text_injector_correction_observation_lease.h"
#include "insertion/writeback/outcome/write_plan.h"
#include "platform/fake/scripted_input_source_probe.h"
#include "platform/linux/atspi/atspi_accessibility_observers.h"

#include "tests/support/desktop/accessibility_desktop_client.h"
#include "tests/support/desktop/target_app.h"
#include "tests/support/desktop/test_desktop.h"
#include "tests/support/runner/test_wait.h"

#include <gtest/gtest.h>

#include <time.h>

using namespace venkal;

namespace {

uint64_t monotonicNow()
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return uint64_t(now.tv_sec) * 1'000'000'000ULL + uint64_t(now.tv_nsec);
}

// The target application's single-line field, written and then edited through the app's own
// commands, observed through the real accessibility bus as correction learning observes it.
struct ObservedFieldOnDesktop {
    venkal::testing::TestDesktop desktop;
    std::unique_ptr<venkal::testing::TargetApp> app;
    std::shared_ptr<AtspiAccessibilityClient> client;
    std::shared_ptr<AtspiAccessibilityObservers> observers;
    std::unique_ptr<TextInjector> injector;
    std::shared_ptr<RuntimeCorrectionObservationAuthorizationToken> token
        = std::make_shared<RuntimeCorrectionObservationAuthorizationToken>(QUuid::createUuid(), 1);
    TargetToken targetToken;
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
        if (!client)
            return false;
        AtspiAccessibilityObservers::Options options;
        options.bus = [client = client] { return std::optional<QDBusConnection>(client->bus()); };
        options.displayName = desktop.displayName();
        observers = std::make_shared<AtspiAccessibilityObservers>(std::move(options));
        TextInjectorDependencies dependencies;
        dependencies.accessibilityClient = client;
        dependencies.workspace = std::make_shared<DesktopFocusWorkspace>(
            DesktopFocusWorkspace::Options { desktop.displayName(), [] { return true; }, [] { return false; } });
        dependencies.accessibilityObservers = observers;
        dependencies.inputSourceProbe = std::make_shared<ScriptedInputSourceProbe>();
        injector = std::make_unique<TextInjector>(std::move(dependencies));
        return app->focus(QStringLiteral("singleLine"));
    }

    bool setField(const QString& text, qint64 caret)
    {
        return app->setText(QStringLiteral("singleLine"), text)
            && app->command({ { "command", "select" }, { "field", "singleLine" }, { "start", caret }, { "length", 0 } })
            && app->waitForFieldText(QStringLiteral("singleLine"), text);
    }

    ExpressionFocusObservationBudget in(uint64_t milliseconds) const { return { monotonicNow() + milliseconds * 1'000'000 }; }

    std::optional<FocusedExternalTarget> capture()
    {
        std::optional<FocusedExternalTarget> found;
        venkal::testing::waitUntil([&] {
            const auto captured = injector->captureExpressionFocusedExternalTarget(ExpressionWritebackFocusReadPolicy::readOnly);
            if (const auto* target = std::get_if<FocusedExternalTarget>(&captured); target && target->appPID == app->pid())
                found = *target;
            return found.has_value();
        });
        if (found) {
            targetToken.requestID = token->requestID();
            targetToken.processIdentity = expressionProcessIdentity(*found, injector->workspace());
            targetToken.windowToken = expressionWindowToken(*found);
            targetToken.surfaceToken = expressionSurfaceToken(*found);
        }
        return found;
    }

    struct Written {
        TextInjector::BoundedReadCapability made;
        CorrectionTargetAnchor anchor;
    };

    // `inserted` written into `before` at the caret, as the writer's effect would.
    std::optional<Written> write(const QString& before, qint64 caret, const QString& inserted)
    {
        if (!setField(before, caret))
            return std::nullopt;
        const std::optional<FocusedExternalTarget> target = capture();
        if (!target)
            return std::nullopt;
        std::optional<TextInjector::BoundedReadCapability> made
            = injector->makeBoundedReadCapability(*target, targetToken, inserted, in(2'000), in(60'000), token);
        if (!made)
            return std::nullopt;
        QString after = before;
        after.insert(caret, inserted);
        if (!setField(after, caret + inserted.size()))
            return std::nullopt;
        const std::optional<CorrectionTargetAnchor> anchor = made->read->arm(inserted);
        if (!anchor)
            return std::nullopt;
        return Written { *made, *anchor };
    }
};

TEST(CorrectionObservationOnDesktop, TheWrittenSegmentIsReadBackThroughItsRangesAlone)
{
    ObservedFieldOnDesktop d;
    ASSERT_TRUE(d.start()) << d.error.toStdString();

    // 'world' written at 6 of 'Hello , this is it.': then changed by the user.
    const auto written = d.write(QStringLiteral("Hello , this is it."), 6, QStringLiteral("world"));
    ASSERT_TRUE(written) << d.app->transcript().toStdString();
    EXPECT_EQ(written->anchor, (CorrectionTargetAnchor { { 6, 5 }, QStringLiteral("world") }));
    ASSERT_TRUE(written->made.read->prepareForObservation(written->anchor));
    struct Edit {
        const char* name;
        QString field;
        qint64 caret;
        std::optional<QString> expected;
    };
    const Edit edits[] = {
        { "same length", QStringLiteral("Hello there, this is it."), 11, QStringLiteral("there") },
        { "grown", QStringLiteral("Hello everyone, this is it."), 14, QStringLiteral("everyone") },
        { "an edit before the segment", QStringLiteral("Hi everyone, this is it."), 11, std::nullopt },
        { "the segment deleted", QStringLiteral("Hello , this is it."), 6, std::nullopt },
    };
    for (const Edit& edit : edits) {
        ASSERT_TRUE(d.setField(edit.field, edit.caret)) << edit.name;
        EXPECT_EQ(written->made.read->readCurrentSegment(written->anchor), edit.expected) << edit.name;
    }
}

TEST(CorrectionObservationOnDesktop, AWholeFieldIsObservedAndAnAppendAtTheEndIsNot)
{
    ObservedFieldOnDesktop d;
    ASSERT_TRUE(d.start()) << d.error.toStdString();
    {
        const auto written = d.write(QString(), 0, QStringLiteral("Hello"));
        ASSERT_TRUE(written) << d.app->transcript().toStdString();
        ASSERT_TRUE(written->made.read->prepareForObservation(written->anchor));
        EXPECT_TRUE(written->made.read->continuityWitness->isWholeField);
        ASSERT_TRUE(d.setField(QStringLiteral("Hallo"), 5));
        EXPECT_EQ(written->made.read->readCurrentSegment(written->anchor), QStringLiteral("Hallo"));
    }
    {
        // Nothing after the segment to find it again by: no witness, no observation.
        const auto written = d.write(QStringLiteral("Note: "), 6, QStringLiteral("Hello"));
        ASSERT_TRUE(written) << d.app->transcript().toStdString();
        EXPECT_FALSE(written->made.read->prepareForObservation(written->anchor));
    }
}

TEST(CorrectionObservationOnDesktop, TheLeaseHearsTheFieldChangeOnTheBus)
{
    ObservedFieldOnDesktop d;
    ASSERT_TRUE(d.start()) << d.error.toStdString();
    const auto written = d.write(QStringLiteral("Hello , this is it."), 6, QStringLiteral("world"));
    ASSERT_TRUE(written) << d.app->transcript().toStdString();
    ConfirmedWritebackRangeSeed seed { d.token->requestID(), d.targetToken, QStringLiteral("world"), written->anchor,
        written->made.runtimeTarget, written->made.read, nullptr };
    ASSERT_TRUE(d.injector->requestRecords().confirmedWritebackRangeSeedStore.put(seed));
    WritePlan plan;
    plan.requestID = d.token->requestID();
    plan.resultText = QStringLiteral("world");
    plan.targetToken = d.targetToken;
    const std::shared_ptr<CorrectionObservationTargetLease> lease = d.injector->makeCorrectionObservationLease(plan);
    ASSERT_TRUE(lease);
    EXPECT_EQ(lease->compositionState(), CorrectionCompositionState::inactive) << "no marked text on the bus, a plain layout";
    ASSERT_TRUE(lease->prepareForObservation(lease->prearmedAnchor()));
    std::vector<CorrectionTargetEvent> events;
    lease->setHandler([&](CorrectionTargetEvent event) { events.push_back(event); });
    // The application learns of a new listener from the registry a moment later: edit until
    // the notice arrives.
    int round = 0;
    EXPECT_TRUE(venkal::testing::waitUntil([&] {
        const QString word = round++ % 2 ? QStringLiteral("there") : QStringLiteral("thera");
        d.setField(QStringLiteral("Hello ") + word + QStringLiteral(", this is it."), 11);
        QTest::qWait(50);
        return std::find(events.begin(), events.end(), CorrectionTargetEvent::valueChanged) != events.end();
    }));
    EXPECT_TRUE(lease->readCurrentSegment(lease->prearmedAnchor()).has_value());
    lease->invalidate();
    EXPECT_TRUE(written->made.read->isInvalidated);
}

} // namespace
