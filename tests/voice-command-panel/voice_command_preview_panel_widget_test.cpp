// The panel's window on screen as the controller sizes it: to the height its view reports
// whenever the view says its content changed.
#include "tests/support/files/file_lock_holder.h"
#include "tests/support/runner/test_wait.h"
#include "ui-kit/surfaces/colour_contrast.h"
#include "voice-command-panel/cards/voice_command_original_input_view.h"
#include "voice-command-panel/cards/voice_command_panel_controls.h"
#include "tests/voice-command-panel/voice_command_preview_panel_rig.h"
#include "ui-kit/access/keyboard_focus.h"
#include "ui-kit/access/shown_window_check.h"
#include "app/shell/tarvo_palette.h"
#include "voice-command-panel/hud/voice_command_preview_panel_controller.h"
#include "voice-command-panel/voice_command_preview_panel_model.h"

#include <QPushButton>
#include <QVBoxLayout>
#include <QApplication>
#include <QJsonArray>
#include "voice-command-panel/voice_command_preview_panel_widget.h"
#include "voice-command-panel/preview/voice_command_preview_hud_layout.h"
#include "voice-command-panel/editors/voice_command_field_editor.h"
#include "voice-command-flow/voice_command_preview_flow_texts.h"
#include "voice-commands/effects/file_voice_command_preview_effect_ledger.h"
#include "voice-commands/effects/voice_command_execution_coordinator.h"

#include <QCoreApplication>
#include <QEvent>
#include <QAccessible>
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QScrollArea>
#include <QTest>
#include <QMap>
#include <QScrollArea>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSet>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace venkal {
namespace {

using namespace voice_command_panel_test;
using voice_command_test::planOf;
using voice_command_test::readyOutcome;

void runPostedEvents()
{
    for (int round = 0; round < 5; ++round) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

int shownStates(const QWidget& view, const QString& text)
{
    int shown = 0;
    for (const QLabel* label : view.findChildren<QLabel*>(QStringLiteral("voiceCommandPreview.outcomeState"))) {
        if (label->isVisible() && label->text() == text)
            ++shown;
    }
    return shown;
}

// Every visible label of the view that says `text`, whatever its role.
int shownTexts(const QWidget& view, const QString& text)
{
    int shown = 0;
    for (const QLabel* label : view.findChildren<QLabel*>()) {
        if (label->isVisible() && label->text() == text)
            ++shown;
    }
    return shown;
}

// An outcome whose app is to be connected first: its row offers the connect button.
VoiceCommandPreviewOutcome outcomeAwaitingItsApp(const char* outcomeID)
{
    VoiceCommandPreviewOutcome blocked = readyOutcome(outcomeID);
    blocked.availability.state = VoiceCommandCapabilityAvailability::connectRequired;
    blocked.availability.action = QStringLiteral("connect_app");
    blocked.availability.recoveryOptions = { { QStringLiteral("apple_reminders"), std::nullopt, QStringLiteral("connect_app") } };
    return blocked;
}

// The panel over a plan, shown as the program shows it, in English.
struct PreviewPanelOnScreen {
    explicit PreviewPanelOnScreen(const VoiceCommandPreviewPlan& plan)
    {
        rig.load(plan);
        panel.show(rig.store, InterfaceLanguage::english, {}, rig.callbacks());
        runPostedEvents();
    }

    PanelRig rig;
    VoiceCommandPreviewPanelController panel { true };
};

// The rows of the result are made while the panel is on screen, where a new child shows only
// after its height was measured: the window still holds every row, not a squeezed remnant.
TEST(VoiceCommandPreviewPanelWindow, TheWindowHoldsEveryRowOfTheResultThatReplacesThePreview)
{
    PreviewPanelOnScreen shown(planOf({ readyOutcome("o1"), readyOutcome("o2") }));
    PanelRig& rig = shown.rig;
    VoiceCommandPreviewPanelController& panel = shown.panel;
    ASSERT_TRUE(panel.window() && panel.view());
    EXPECT_EQ(panel.window()->height(), panel.view()->contentHeight());

    panel.model()->confirm();
    ASSERT_TRUE(testing::waitUntil([&] { return rig.confirmed.has_value(); }, "the confirmation"));
    VoiceCommandEffectResult result = VoiceCommandPreviewHUDController::pendingResult(*rig.confirmed);
    ASSERT_TRUE(panel.showResult(*rig.confirmed, result, InterfaceLanguage::english, {}, {}));
    runPostedEvents();
    EXPECT_EQ(shownStates(*panel.view(), QStringLiteral("Waiting")), 2);
    EXPECT_EQ(panel.window()->height(), panel.view()->contentHeight()) << "while the run goes";

    for (VoiceCommandEffectReceipt& receipt : result.receipts)
        receipt.state = VoiceCommandEffectState::created;
    result.aggregateState = voiceCommandAggregateEffectState(result.receipts);
    panel.applyResult(result, *rig.confirmed);
    runPostedEvents();
    EXPECT_EQ(shownStates(*panel.view(), QStringLiteral("Created")), 2);
    EXPECT_EQ(shownTexts(*panel.view(), QStringLiteral("Created")), 2) << "said by the rows only, not by a status line too";
    EXPECT_EQ(panel.window()->height(), panel.view()->contentHeight()) << "once it is over";
    panel.dismiss();
}

// The objects a screen reader meets under `root` that it can name with no word: empty, or a
// glyph of the symbol font alone. What reads as hidden lists nothing beneath it.
QStringList namelessUnder(QAccessibleInterface* root)
{
    QStringList nameless;
    if (!root || root->state().invisible)
        return nameless;
    if (auto* widget = qobject_cast<QWidget*>(root->object()); widget && !widget->isVisible())
        return nameless;
    const QString name = root->text(QAccessible::Name);
    const bool worded = std::any_of(name.cbegin(), name.cend(), [](QChar c) { return c.isLetterOrNumber(); });
    const QAccessible::Role role = root->role();
    if (!worded && role != QAccessible::Client && role != QAccessible::Pane && role != QAccessible::Grouping
        && role != QAccessible::ScrollBar) {
        const QRect place = root->rect();
        nameless << root->object()->objectName() + QStringLiteral(" (%1x%2, role %3)").arg(place.width()).arg(place.height()).arg(int(role));
    }
    for (int index = 0; index < root->childCount(); ++index)
        nameless << namelessUnder(root->child(index));
    return nameless;
}

// A result's cards say their state in words ("Sent · check …", "Created"); the sign beside the
// words is for the eye: a screen reader meets no object on the card it cannot name.
TEST(VoiceCommandPreviewPanelWindow, TheResultsCardsHoldNoObjectAScreenReaderCannotName)
{
    PreviewPanelOnScreen shown(planOf({ readyOutcome("o1"), readyOutcome("o2") }));
    PanelRig& rig = shown.rig;
    VoiceCommandPreviewPanelController& panel = shown.panel;
    panel.model()->confirm();
    ASSERT_TRUE(testing::waitUntil([&] { return rig.confirmed.has_value(); }, "the confirmation"));
    VoiceCommandEffectResult result = VoiceCommandPreviewHUDController::pendingResult(*rig.confirmed);
    ASSERT_TRUE(panel.showResult(*rig.confirmed, result, InterfaceLanguage::english, {}, {}));
    result.receipts[0].state = VoiceCommandEffectState::accepted;
    result.receipts[1].state = VoiceCommandEffectState::created;
    result.aggregateState = voiceCommandAggregateEffectState(result.receipts);
    panel.applyResult(result, *rig.confirmed);
    runPostedEvents();
    QStringList states;
    for (const QLabel* label : panel.view()->findChildren<QLabel*>(QStringLiteral("voiceCommandPreview.outcomeState")))
        if (label->isVisible())
            states << label->text();
    ASSERT_EQ(states.size(), 2);
    EXPECT_TRUE(states.contains(QStringLiteral("Created"))) << states.join(QLatin1String(" | ")).toStdString();
    EXPECT_TRUE(std::any_of(states.cbegin(), states.cend(), [](const QString& state) { return state.startsWith(QStringLiteral("Sent · ")); }))
        << states.join(QLatin1String(" | ")).toStdString();
    // The signs are drawn (the glyph is there for the eye).
    int signs = 0;
    for (const QLabel* sign : panel.view()->findChildren<QLabel*>(QStringLiteral("voiceCommandPreview.outcomeStateSign")))
        signs += sign->isVisible() && !sign->text().isEmpty() ? 1 : 0;
    EXPECT_EQ(signs, 2);
    const QStringList nameless = namelessUnder(QAccessible::queryAccessibleInterface(panel.view()));
    EXPECT_TRUE(nameless.isEmpty()) << nameless.join(QLatin1String("\n")).toStdString();
    panel.dismiss();
}

// The result shown in place of the preview fits its own rows: the list's room is what they
// take, neither the preview's height kept over fewer rows nor less than they need.
TEST(VoiceCommandPreviewPanelWindow, TheResultInPlaceOfThePreviewFitsItsRows)
{
    VoiceCommandPreviewOutcome drafted = readyOutcome("o2");
    drafted.kind = VoiceCommandOutcomeKind::draft;
    PreviewPanelOnScreen shown(planOf({ readyOutcome("o1"), drafted }));
    PanelRig& rig = shown.rig;
    VoiceCommandPreviewPanelController& panel = shown.panel;
    ASSERT_TRUE(panel.window() && panel.view());
    panel.model()->confirm();
    ASSERT_TRUE(testing::waitUntil([&] { return rig.confirmed.has_value(); }, "the confirmation"));
    ASSERT_TRUE(panel.showResult(
        *rig.confirmed, VoiceCommandPreviewHUDController::pendingResult(*rig.confirmed), InterfaceLanguage::english, {}, {}));
    runPostedEvents();
    auto* list = panel.view()->findChild<QWidget*>(QStringLiteral("voiceCommandPreview.outcomeList"));
    auto* scroll = panel.view()->findChild<QScrollArea*>(QStringLiteral("voiceCommandPreview.outcomes"));
    ASSERT_TRUE(list && scroll);
    const int rows = list->layout()->totalHeightForWidth(list->width());
    EXPECT_EQ(scroll->height(), rows) << "the list's room is the rows' own height";
    EXPECT_EQ(panel.window()->height(), panel.view()->contentHeight());
    panel.dismiss();
}

// An adapter that must never be asked: the ledger refuses every write before it.
class UnaskedEffectAdapter final : public VoiceCommandEffectAdapting {
public:
    QCoro::Task<Answer> create(VoiceCommandConfirmedOutcome outcome, QString, CancellationToken) override
    {
        asked.append(outcome.outcomeID);
        co_return Answer { VoiceCommandAdapterFact::verified("ref-" + outcome.outcomeID) };
    }
    QCoro::Task<Answer> reconcile(VoiceCommandConfirmedOutcome outcome, QString, QString, CancellationToken) override
    {
        asked.append(outcome.outcomeID);
        co_return Answer { VoiceCommandAdapterFact::plain(VoiceCommandAdapterFact::Kind::outcomeUnknown) };
    }
    QStringList asked;
};

// The widget on screen (not a hidden control read by the accessibility tree): shown, with room.
bool isDrawn(const QWidget* widget, const QWidget& window)
{
    if (!widget || !widget->isVisible() || widget->width() <= 0 || widget->height() <= 0)
        return false;
    const QRect inWindow(widget->mapTo(&window, QPoint(0, 0)), widget->size());
    return window.rect().contains(inWindow);
}

// A run whose ledger is held by another process ends before anything is sent: the panel, which
// took each of the run's reports, shows every item not created with its Retry and says why,
// rather than waiting on "Creating…" for good.
TEST(VoiceCommandPreviewPanelWindow, ARunTheLedgerRefusedShowsItsItemsNotCreatedWithRetryAndWhy)
{
    PreviewPanelOnScreen shown(planOf({ readyOutcome("o1"), readyOutcome("o2") }));
    PanelRig& rig = shown.rig;
    VoiceCommandPreviewPanelController& panel = shown.panel;
    panel.model()->confirm();
    ASSERT_TRUE(testing::waitUntil([&] { return rig.confirmed.has_value(); }, "the confirmation"));
    const VoiceCommandConfirmedPlan plan = *rig.confirmed;
    VoiceCommandPreviewHUDController::ResultHandlers handlers;
    int retries = 0;
    handlers.onRetry = [&retries](QString outcomeID) -> QCoro::Task<VoiceCommandEffectReceipt> {
        ++retries;
        co_return VoiceCommandEffectReceipt { "effect-" + outcomeID, outcomeID };
    };
    ASSERT_TRUE(panel.showResult(plan, VoiceCommandPreviewHUDController::pendingResult(plan), InterfaceLanguage::english, {},
        std::move(handlers)));
    runPostedEvents();
    ASSERT_EQ(shownStates(*panel.view(), QStringLiteral("Waiting")), 2);

    const auto ledger = std::make_shared<FileVoiceCommandPreviewEffectLedger>(rig.folder.filePath("effects.json"),
        std::make_shared<PanelRecoveryKeys>(), std::function<QDateTime()> {}, FileVoiceCommandPreviewEffectLedger::UnavailableReport {},
        50);
    testing::HeldFileLock held(ledger->lockFilePath());
    ASSERT_TRUE(held.isHeld());
    const auto adapter = std::make_shared<UnaskedEffectAdapter>();
    const auto coordinator = VoiceCommandExecutionCoordinator::make(adapter, ledger, nullptr, nullptr, {});
    auto executing = coordinator->execute(plan, QStringLiteral("account-a"), QStringLiteral("live"),
        [&](const VoiceCommandEffectResult& progress) { panel.applyResult(progress, plan); });
    const VoiceCommandEffectResult result = testing::resultOf(executing);
    panel.applyResult(result, plan);
    held.release();
    runPostedEvents();
    EXPECT_TRUE(adapter->asked.isEmpty()) << "nothing was sent";

    QWidget* window = panel.window();
    ASSERT_TRUE(window && panel.view());
    EXPECT_EQ(shownStates(*panel.view(), QStringLiteral("Waiting")), 0);
    QList<QLabel*> notCreated;
    for (QLabel* label : panel.view()->findChildren<QLabel*>(QStringLiteral("voiceCommandPreview.outcomeState"))) {
        if (label->text() == QStringLiteral("Not created"))
            notCreated.append(label);
    }
    ASSERT_EQ(notCreated.size(), 2);
    for (const QLabel* label : notCreated)
        EXPECT_TRUE(isDrawn(label, *window)) << "the row says it where the user looks";
    QList<QPushButton*> retry;
    for (QPushButton* button : panel.view()->findChildren<QPushButton*>(QStringLiteral("voiceCommandPreview.outcomeResultAction"))) {
        if (button->text() == QStringLiteral("Retry") && isDrawn(button, *window))
            retry.append(button);
    }
    ASSERT_EQ(retry.size(), 2);
    EXPECT_TRUE(retry.first()->isEnabled());
    // Each Retry is the card's plain words in the brand's colour, readable on the card: not the
    // desktop's light stock button on the dark card.
    for (const QPushButton* button : retry) {
        EXPECT_TRUE(button->isFlat());
        EXPECT_GE(colour_contrast::ratio(button->palette().color(QPalette::ButtonText), voice_command_panel_controls::rowSurface()),
            colour_contrast::textFloor);
    }
    EXPECT_EQ(panel.model()->statusText(), voice_command_flow_texts::ledgerUnavailable(InterfaceLanguage::english))
        << "why nothing was created, and what to do";
    const QWidget* status = panel.view()->findChild<QWidget*>(QStringLiteral("voiceCommandPreview.status"));
    EXPECT_TRUE(isDrawn(status, *window));
    EXPECT_TRUE(panel.model()->canConfirm()) << "the run is over: Done closes the panel";
    EXPECT_EQ(window->height(), panel.view()->contentHeight());

    QTest::mouseClick(retry.first(), Qt::LeftButton);
    ASSERT_TRUE(testing::waitUntil([&] { return retries == 1; }, "the retry"));
    panel.dismiss();
}

TEST(VoiceCommandPreviewPanelWindow, TheConnectViewSitsUnderTheRowsAndTheWindowFollowsItsHeight)
{
    PreviewPanelOnScreen shown(planOf({ readyOutcome("o1") }));
    VoiceCommandPreviewPanelController& panel = shown.panel;
    ASSERT_TRUE(panel.window() && panel.view());
    const int without = panel.view()->contentHeight();

    QPointer<QWidget> content = new QWidget;
    content->setMinimumHeight(120);
    panel.showConnectionContent(content);
    runPostedEvents();
    EXPECT_TRUE(panel.view()->isAncestorOf(content));
    EXPECT_GE(panel.view()->contentHeight(), without + 120);
    EXPECT_EQ(panel.window()->height(), panel.view()->contentHeight());

    // Withdrawn from inside one of the view's own buttons, as the connect view's cancel does.
    auto* cancel = new QPushButton(content);
    QObject::connect(cancel, &QPushButton::clicked, [&panel] { panel.showConnectionContent(nullptr); });
    cancel->click();
    EXPECT_FALSE(content.isNull()) << "not deleted under its own click";
    runPostedEvents();
    EXPECT_TRUE(content.isNull()) << "the withdrawn offer's view is gone";
    EXPECT_EQ(panel.view()->contentHeight(), without);
    panel.dismiss();
}

// The connect view holds the keyboard while it is shown; withdrawn, it gives the keyboard back
// where it came from: to its outcome's connect button while that app is still to connect (the
// card was cancelled), else, the app connected and the preview requalified, to the create
// button, so that Space confirms; withdrawn while the requalification still runs, the create
// button takes it once it can be pressed. Hiding the focused view alone passed the keyboard on
// to the next control in the chain, or left it with the view itself.
TEST(VoiceCommandPreviewPanelWindow, AWithdrawnConnectViewGivesTheKeyboardBackToItsButtonOrElseToTheCreateButton)
{
    enum class Connection { cancelled, requalifiedBefore, requalifiedAfter };
    const struct {
        const char* what;
        Connection connection;
        const char* focused;
        // The view hides its own focused button first, as the connect view does once it commits:
        // the toolkit passes that focus on to the next control in the chain.
        bool hidesItsButton = false;
    } cases[] = {
        { "cancelled, the app still to connect", Connection::cancelled, "vozudi-ridi-connect-o2" },
        { "connected, the preview requalified", Connection::requalifiedBefore, "voiceCommandPreview.confirm" },
        { "connected, withdrawn while the preview requalifies", Connection::requalifiedAfter, "voiceCommandPreview.confirm" },
        { "connected, its button hidden, withdrawn while the preview requalifies", Connection::requalifiedAfter,
            "voiceCommandPreview.confirm", true },
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.what);
        PreviewPanelOnScreen shown(planOf({ readyOutcome("o1"), outcomeAwaitingItsApp("o2") }));
        PanelRig& rig = shown.rig;
        VoiceCommandPreviewPanelController& panel = shown.panel;
        ASSERT_TRUE(panel.window() && panel.view());
        ASSERT_TRUE(testing::waitUntil([&] { return panel.window()->isActiveWindow(); }, "the panel to hold the keyboard"));
        auto* connectButton = panel.view()->findChild<QPushButton*>(QStringLiteral("vozudi-ridi-connect-o2"));
        ASSERT_TRUE(connectButton && connectButton->isVisible());

        const Result<VozudiRidiConnectionRecoveryRequest, VoiceCommandPreviewUIError> request = rig.store->beginConnectionRecovery("o2");
        ASSERT_TRUE(request.hasValue());
        QPointer<QWidget> card = new QWidget;
        auto* confirmConnection = new QPushButton(QStringLiteral("Connect"), card);
        new QVBoxLayout(card);
        card->layout()->addWidget(confirmConnection);
        panel.showConnectionContent(card);
        confirmConnection->setFocus();
        runPostedEvents();
        ASSERT_EQ(QApplication::focusWidget(), confirmConnection);

        std::optional<QCoro::Task<VoiceCommandPreviewStore::RequalificationResult>> requalifying;
        if (each.connection != Connection::cancelled) {
            testing::FakeVoiceWorkflowPlan::Script connected = testing::FakeVoiceWorkflowPlan::Script::edited([](QJsonObject& body) {
                QJsonArray outcomes = body.value(QStringLiteral("outcomes")).toArray();
                for (qsizetype index = 0; index < outcomes.size(); ++index) {
                    QJsonObject outcome = outcomes[index].toObject();
                    QJsonObject availability = outcome.value(QStringLiteral("availability")).toObject();
                    availability.insert(QStringLiteral("state"), QStringLiteral("ready"));
                    availability.insert(QStringLiteral("action"), QJsonValue());
                    availability.remove(QStringLiteral("recovery_options"));
                    outcome.insert(QStringLiteral("availability"), availability);
                    outcomes[index] = outcome;
                }
                body.insert(QStringLiteral("outcomes"), outcomes);
            });
            connected.hold = each.connection == Connection::requalifiedAfter;
            rig.plans.enqueue(QStringLiteral("requalify_preview"), std::move(connected));
            requalifying = rig.store->requalify({ QLatin1String(VoiceCommandCapabilitySnapshot::contractName), {} }, {}, std::nullopt, *request);
        }
        if (each.connection == Connection::requalifiedBefore) {
            ASSERT_TRUE(testing::resultOf(std::move(*requalifying)));
            runPostedEvents();
            ASSERT_FALSE(connectButton->isVisible()) << "the connected app needs no connect button";
        }
        if (each.connection == Connection::requalifiedAfter) {
            ASSERT_TRUE(testing::waitUntil([&] { return rig.backend.heldCount() == 1; }, "the requalification to reach the backend"));
        }
        // The card withdraws itself from its own button, as the connect view does; the
        // recovery ends with it, or, while the requalification still runs, once that is done.
        QObject::connect(confirmConnection, &QPushButton::clicked, [&] {
            if (each.hidesItsButton)
                confirmConnection->hide();
            if (each.connection != Connection::requalifiedAfter)
                rig.store->cancelConnectionRecovery(*request);
            panel.showConnectionContent(nullptr);
        });
        confirmConnection->click();
        runPostedEvents();
        ASSERT_TRUE(card.isNull());
        if (each.connection == Connection::requalifiedAfter) {
            rig.backend.releaseHeld();
            ASSERT_TRUE(testing::resultOf(std::move(*requalifying)));
            rig.store->cancelConnectionRecovery(*request);
            runPostedEvents();
        }
        ASSERT_TRUE(QApplication::focusWidget());
        EXPECT_EQ(QApplication::focusWidget()->objectName().toStdString(), each.focused);
        panel.dismiss();
    }
}

// One round of Tab meets the panel's controls alone, each named and each showing the focus (the
// panel pictured around it with the focus and once the focus moved on differs): the panel itself
// is no stop, where it held the focus with nothing named, and its flat buttons drew no ring. It
// holds the keyboard only while its create button cannot be pressed, and is read there as the
// dialog its title names.
TEST(VoiceCommandPreviewPanelWindow, TabGoesRoundTheNamedControlsAndThePanelThatWaitsReadsAsItsTitle)
{
    PreviewPanelOnScreen shown(planOf({ readyOutcome("o1"), readyOutcome("o2") }));
    VoiceCommandPreviewPanelController& panel = shown.panel;
    ASSERT_TRUE(panel.window() && panel.view());
    ASSERT_TRUE(testing::waitUntil([&] { return panel.window()->isActiveWindow(); }, "the panel to hold the keyboard"));
    QWidget* const start = QApplication::focusWidget();
    ASSERT_TRUE(start);
    EXPECT_EQ(start->objectName(), QStringLiteral("voiceCommandPreview.confirm"));
    QStringList stops;
    // The ring may stand a little outside its control.
    const auto around = [&](const QWidget& control) {
        return panel.window()->grab(QRect(control.mapTo(panel.window(), QPoint(-4, -4)), control.size() + QSize(8, 8))).toImage();
    };
    for (int step = 0; step < 60; ++step) {
        QWidget* const left = QApplication::focusWidget();
        const QImage focused = around(*left);
        QTest::keyClick(left, Qt::Key_Tab);
        runPostedEvents();
        EXPECT_NE(around(*left), focused) << "no focus shows on " << left->objectName().toStdString();
        QWidget* now = QApplication::focusWidget();
        ASSERT_TRUE(now) << "the focus left the panel after " << stops.join(QStringLiteral(", ")).toStdString();
        if (now == start)
            break;
        QAccessibleInterface* read = QAccessible::queryAccessibleInterface(now);
        const QString name = read ? read->text(QAccessible::Name) : QString();
        stops << (name.isEmpty() ? QStringLiteral("(unnamed %1)").arg(now->objectName()) : name);
        EXPECT_NE(now, panel.view()) << "the panel itself took the focus";
        EXPECT_FALSE(name.isEmpty()) << "an unnamed stop: " << now->objectName().toStdString();
    }
    EXPECT_EQ(QApplication::focusWidget(), start) << "Tab never came round: " << stops.join(QStringLiteral(", ")).toStdString();
    EXPECT_GE(stops.size(), 2) << stops.join(QStringLiteral(", ")).toStdString();

    QAccessibleInterface* read = QAccessible::queryAccessibleInterface(panel.view());
    ASSERT_TRUE(read);
    EXPECT_EQ(read->role(), QAccessible::Dialog);
    EXPECT_EQ(read->text(QAccessible::Name), QStringLiteral("Vozudi Ridi"));
    panel.dismiss();
}

// A plan longer than the panel: the keyboard never lands on a control the list does not show.
// Tab from the header while the list shows its last cards reaches the list's first control in
// view, Shift+Tab from the footer while it shows its first ones the last card's last control, Tab
// on to the first card's check box while the list shows its end brings that in view, and Space
// then unticks the item that is seen.
TEST(VoiceCommandPreviewPanelWindow, TheFocusedControlOfALongPlanIsScrolledIntoView)
{
    QList<VoiceCommandPreviewOutcome> outcomes;
    for (int index = 1; index <= 12; ++index)
        outcomes.append(readyOutcome(QStringLiteral("o%1").arg(index).toLatin1().constData()));
    PreviewPanelOnScreen shown(planOf(outcomes));
    VoiceCommandPreviewPanelController& panel = shown.panel;
    ASSERT_TRUE(panel.window() && panel.view());
    ASSERT_TRUE(testing::waitUntil([&] { return panel.window()->isActiveWindow(); }, "the panel to hold the keyboard"));
    auto* area = panel.view()->findChild<QScrollArea*>(QStringLiteral("voiceCommandPreview.outcomes"));
    ASSERT_TRUE(area);
    QScrollBar* bar = area->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0) << "the plan does not overflow the panel";
    const auto inView = [&](const QWidget* control) {
        const QRect placed(control->mapTo(area->viewport(), QPoint(0, 0)), control->size());
        return area->viewport()->rect().contains(placed);
    };
    const auto named = [&](const QString& name) { return panel.view()->findChild<QWidget*>(name); };
    QWidget* first = named(QStringLiteral("vozudi-ridi-select-o1"));
    ASSERT_TRUE(first);
    // The stop before the first card's check box in the Tab chain, whichever it is.
    QWidget* before = first->previousInFocusChain();
    while (before != first && !((before->focusPolicy() & Qt::TabFocus) && before->isVisible() && before->isEnabled()))
        before = before->previousInFocusChain();
    ASSERT_NE(before, first);
    struct Case {
        const char* name;
        bool listAtBottom;
        QWidget* from;
        Qt::Key key;
        QWidget* lands; // null: any control of the list
    };
    const Case cases[] = {
        { "Tab onto the first card's check box", true, before, Qt::Key_Tab, first },
        { "Shift+Tab from Cancel into the list", false, named(QStringLiteral("voiceCommandPreview.cancel")), Qt::Key_Backtab, nullptr },
    };
    for (const Case& step : cases) {
        SCOPED_TRACE(step.name);
        ASSERT_TRUE(step.from);
        KeyboardFocus::giveFocus(*step.from, true);
        bar->setValue(step.listAtBottom ? bar->maximum() : 0);
        runPostedEvents();
        QTest::keyClick(step.from, step.key, step.key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
        QWidget* lands = QApplication::focusWidget();
        ASSERT_TRUE(lands && area->widget()->isAncestorOf(lands)) << "the key did not reach the list";
        if (step.lands) {
            EXPECT_EQ(lands, step.lands) << lands->objectName().toStdString();
        }
        ASSERT_TRUE(testing::waitUntil([&] { return inView(lands); }, "the focused control in view"));
    }
    // Space on the check box in view unticks its item.
    KeyboardFocus::giveFocus(*before, true);
    bar->setValue(bar->maximum());
    runPostedEvents();
    ASSERT_FALSE(inView(first)) << "the check box in view before the Tab: the case shows nothing";
    QTest::keyClick(before, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), first);
    ASSERT_TRUE(testing::waitUntil([&] { return inView(first); }, "the first check box in view"));
    QTest::keyClick(first, Qt::Key_Space);
    ASSERT_TRUE(testing::waitUntil([&] { return !shown.rig.store->excludedOutcomes().isEmpty(); }, "the item unticked"));
    EXPECT_EQ(shown.rig.store->excludedOutcomes().first().outcomeID, QStringLiteral("o1"));
    panel.dismiss();
}

// The outcome cards of a plan, found by their names.
QList<QWidget*> outcomeCards(const QWidget& view)
{
    QList<QWidget*> cards;
    for (QWidget* child : view.findChildren<QWidget*>()) {
        if (child->objectName().startsWith(QLatin1String("voiceCommandPreview.outcome.")))
            cards.append(child);
    }
    return cards;
}

// A plan of `count` ready items on screen, and the list they scroll in.
struct LongPlanOnScreen {
    static VoiceCommandPreviewPlan plan(int count)
    {
        QList<VoiceCommandPreviewOutcome> outcomes;
        for (int index = 1; index <= count; ++index)
            outcomes.append(readyOutcome(QStringLiteral("o%1").arg(index)));
        return planOf(outcomes);
    }
    explicit LongPlanOnScreen(int count)
        : shown(plan(count))
        , area(shown.panel.view() ? shown.panel.view()->findChild<QScrollArea*>(QStringLiteral("voiceCommandPreview.outcomes")) : nullptr)
    { }

    PreviewPanelOnScreen shown;
    QScrollArea* area;
};

// What a screen reader meets in the list besides its made cards: every object under the list
// that is neither a card nor one of the list's own rows (its summary, the ready-only and source
// buttons, the request's words), with the number of cards it reaches.
struct ListReading {
    int cards = 0;
    QStringList strays;
};

ListReading readList(const QWidget& list)
{
    static const QSet<QString> ownRows { QStringLiteral("voiceCommandPreview.scopeSummary"),
        QStringLiteral("vozudi-ridi-select-ready-only"), QStringLiteral("vozudi-ridi-cast-edit-source"),
        QStringLiteral("vozudi-ridi-original-input") };
    ListReading reading;
    QAccessibleInterface* read = QAccessible::queryAccessibleInterface(const_cast<QWidget*>(&list));
    if (!read) {
        reading.strays << QStringLiteral("(the list is not read)");
        return reading;
    }
    for (int index = 0; index < read->childCount(); ++index) {
        const QAccessibleInterface* child = read->child(index);
        const QString name = child && child->object() ? child->object()->objectName() : QString();
        if (name.startsWith(QLatin1String("voiceCommandPreview.outcome.")))
            ++reading.cards;
        else if (!ownRows.contains(name))
            reading.strays << QStringLiteral("%1 (role %2, named \"%3\")").arg(name).arg(int(child ? child->role() : QAccessible::NoRole)).arg(child ? child->text(QAccessible::Name) : QString());
    }
    return reading;
}

// A plan of 500 items: the panel makes the cards the list shows (and a few around them), not
// every card, yet the list scrolls over all of them from the start; cards come as it scrolls,
// and one item's change leaves the other cards as they were. A row whose card is not made yet
// is nothing a screen reader meets: the list reads as its made cards and its own rows.
TEST(VoiceCommandPreviewPanelWindow, AFiveHundredItemPlanMakesTheCardsInViewAndTheRestAsTheListScrolls)
{
    LongPlanOnScreen onScreen(500);
    VoiceCommandPreviewPanelController& panel = onScreen.shown.panel;
    QScrollArea* const area = onScreen.area;
    ASSERT_TRUE(panel.window() && panel.view() && area);
    QScrollBar* bar = area->verticalScrollBar();
    const qsizetype made = outcomeCards(*panel.view()).size();
    EXPECT_GE(made, 2);
    EXPECT_LE(made, 40) << "cards made for a list that shows a few";
    const auto expectReadAsMadeCards = [&](const char* where) {
        SCOPED_TRACE(where);
        const ListReading reading = readList(*area->widget());
        EXPECT_EQ(reading.cards, outcomeCards(*panel.view()).size()) << "made cards the accessibility tree does not reach";
        EXPECT_TRUE(reading.strays.isEmpty()) << reading.strays.size() << " objects that are no card: "
                                              << reading.strays.mid(0, 5).join(QStringLiteral("; ")).toStdString();
    };
    expectReadAsMadeCards("shown");
    const int estimated = VoiceCommandPreviewHUDLayout::outcomeHeight(readyOutcome(QStringLiteral("o1")), false, true);
    EXPECT_GE(bar->maximum(), 480 * estimated) << "the list's height stands for every item";
    const auto named = [&](const QString& name) { return panel.view()->findChild<QWidget*>(name); };
    ASSERT_TRUE(named(QStringLiteral("voiceCommandPreview.outcome.o1")));
    // From the first card to the last (made at once), the rows stand as their cards will: the
    // made ones at their height, the others at their estimate, each with the list's spacing.
    {
        const QWidget* first = named(QStringLiteral("voiceCommandPreview.outcome.o1"));
        const QWidget* second = named(QStringLiteral("voiceCommandPreview.outcome.o2"));
        const QWidget* last = named(QStringLiteral("voiceCommandPreview.outcome.o500"));
        ASSERT_TRUE(second && last);
        ASSERT_TRUE(testing::waitUntil([&] { return last->y() > 0; }, "the list laid out"));
        const int spacing = second->y() - (first->y() + first->height());
        int standing = 0;
        for (const QWidget* card : outcomeCards(*panel.view()))
            standing += card->height() + spacing;
        standing += int(500 - made) * (estimated + spacing) - spacing;
        EXPECT_NEAR(last->y() + last->height() - first->y(), standing, 500) << "spacing between the cards: " << spacing;
    }

    // Half way down: the cards there are made, those far below still are not.
    bar->setValue(bar->maximum() / 2);
    runPostedEvents();
    const auto inView = [&](const QWidget* control) {
        const QRect placed(control->mapTo(area->viewport(), QPoint(0, 0)), control->size());
        return area->viewport()->rect().intersects(placed);
    };
    int inViewCount = 0;
    for (QWidget* card : outcomeCards(*panel.view()))
        inViewCount += card->isVisible() && inView(card) ? 1 : 0;
    EXPECT_GE(inViewCount, 1) << "no card where the list is scrolled to";
    EXPECT_LE(outcomeCards(*panel.view()).size(), 3 * made);
    EXPECT_TRUE(named(QStringLiteral("voiceCommandPreview.outcome.o250")) || named(QStringLiteral("voiceCommandPreview.outcome.o249"))
        || named(QStringLiteral("voiceCommandPreview.outcome.o251")));
    EXPECT_FALSE(named(QStringLiteral("voiceCommandPreview.outcome.o400")));
    expectReadAsMadeCards("scrolled half way");

    // One item unticked: every card made stays the same widget, and no more are made.
    const QList<QWidget*> before = outcomeCards(*panel.view());
    panel.model()->toggleOutcome(QStringLiteral("o1"));
    runPostedEvents();
    ASSERT_EQ(onScreen.shown.rig.store->excludedOutcomes().size(), 1);
    EXPECT_EQ(outcomeCards(*panel.view()), before);
    panel.dismiss();
}

// Closing a long preview costs the same whatever the keyboard did in it: the cards going take
// the focus with them once, not from one card's control to the next card's as each hides.
TEST(VoiceCommandPreviewPanelWindow, EscapeAfterTabsInALongPlanMovesTheFocusOnceWhateverTheKeyboardDid)
{
    std::optional<int> untouched;  // the focus changes of a close with no Tab pressed
    for (const int tabs : { 0, 10, 60 }) {
        SCOPED_TRACE(tabs);
        LongPlanOnScreen onScreen(500);
        VoiceCommandPreviewPanelController& panel = onScreen.shown.panel;
        ASSERT_TRUE(panel.window() && panel.view());
        ASSERT_TRUE(testing::waitUntil([&] { return panel.window()->isActiveWindow(); }, "the panel to hold the keyboard"));
        QWidget* first = panel.view()->findChild<QWidget*>(QStringLiteral("vozudi-ridi-select-o1"));
        ASSERT_TRUE(first);
        KeyboardFocus::giveFocus(*first, true);
        runPostedEvents();
        for (int step = 0; step < tabs; ++step) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            runPostedEvents();
        }
        QWidget* at = QApplication::focusWidget();
        ASSERT_TRUE(at && panel.view()->isAncestorOf(at));
        int moves = 0;
        const QMetaObject::Connection counting
            = QObject::connect(qApp, &QApplication::focusChanged, [&](QWidget*, QWidget*) { ++moves; });
        QTest::keyClick(at, Qt::Key_Escape);
        ASSERT_TRUE(testing::waitUntil([&] { return !panel.window() || !panel.window()->isVisible(); }, "the panel closed"));
        runPostedEvents();
        QObject::disconnect(counting);
        if (!untouched)
            untouched = moves;
        EXPECT_LE(moves, 3);
        EXPECT_EQ(moves, *untouched) << "the focus went from card to card while the panel closed";
    }
}

// Tab through the cards of a plan longer than the cards made: each Tab lands on the next card's
// control, made by then, and brings it into view.
TEST(VoiceCommandPreviewPanelWindow, TabThroughTheCardsReachesOnesNotMadeAtFirstAndScrollsThemIntoView)
{
    LongPlanOnScreen onScreen(200);
    VoiceCommandPreviewPanelController& panel = onScreen.shown.panel;
    QScrollArea* const area = onScreen.area;
    ASSERT_TRUE(panel.window() && panel.view() && area);
    ASSERT_TRUE(testing::waitUntil([&] { return panel.window()->isActiveWindow(); }, "the panel to hold the keyboard"));
    const qsizetype made = outcomeCards(*panel.view()).size();
    ASSERT_LT(made, 200);
    const QString beyond = QStringLiteral("vozudi-ridi-select-o%1").arg(made + 5);
    QWidget* first = panel.view()->findChild<QWidget*>(QStringLiteral("vozudi-ridi-select-o1"));
    ASSERT_TRUE(first);
    KeyboardFocus::giveFocus(*first, true);
    runPostedEvents();
    // The number of the item whose card holds the control, 0 outside every card.
    const auto cardOf = [](const QWidget* control) {
        for (; control; control = control->parentWidget()) {
            if (control->objectName().startsWith(QLatin1String("voiceCommandPreview.outcome.o")))
                return control->objectName().mid(int(sizeof("voiceCommandPreview.outcome.o")) - 1).toInt();
        }
        return 0;
    };
    QWidget* reached = nullptr;
    QStringList stops;
    int card = 1;
    for (int step = 0; step < 40 * int(made + 5) && !reached; ++step) {
        QWidget* const at = QApplication::focusWidget();
        ASSERT_TRUE(at && area->widget()->isAncestorOf(at)) << "Tab left the list after " << stops.join(QStringLiteral(", ")).toStdString();
        QTest::keyClick(at, Qt::Key_Tab);
        runPostedEvents();
        QWidget* const now = QApplication::focusWidget();
        stops << (now ? now->objectName() : QStringLiteral("(none)"));
        // In reading order: within the card, or on to the next one, never past one.
        const int next = cardOf(now);
        ASSERT_TRUE(next == card || next == card + 1) << "Tab went from item " << card << " to " << next << ": "
                                                      << stops.join(QStringLiteral(", ")).toStdString();
        card = next;
        if (now && now->objectName() == beyond)
            reached = now;
    }
    ASSERT_TRUE(reached) << "Tab never reached " << beyond.toStdString() << ": " << stops.join(QStringLiteral(", ")).toStdString();
    const auto inView = [&](const QWidget* control) {
        const QRect placed(control->mapTo(area->viewport(), QPoint(0, 0)), control->size());
        return area->viewport()->rect().contains(placed);
    };
    EXPECT_TRUE(testing::waitUntil([&] { return inView(reached); }, "the card reached by Tab in view"));
    // The card's check box is read by its item, like every other one.
    QAccessibleInterface* read = QAccessible::queryAccessibleInterface(reached);
    ASSERT_TRUE(read);
    EXPECT_FALSE(read->text(QAccessible::Name).isEmpty());
    QTest::keyClick(reached, Qt::Key_Space);
    ASSERT_TRUE(testing::waitUntil([&] { return !onScreen.shown.rig.store->excludedOutcomes().isEmpty(); }, "the item unticked"));
    EXPECT_EQ(onScreen.shown.rig.store->excludedOutcomes().first().outcomeID, QStringLiteral("o%1").arg(made + 5));
    panel.dismiss();
}

// What assistive technology reads as showing under the list `root` that the person cannot see
// in `viewport` (a row of the list scrolled wholly off the panel, whose parts are then read too),
// and what it reads as showing with nothing to say (a leaf without a name: a sign drawn beside a
// text that says it already).
struct ShownReading {
    QStringList outside;
    QStringList unnamed;
};

ShownReading readShown(QWidget& root, const QWidget& viewport)
{
    ShownReading reading;
    const QRect seen(viewport.mapToGlobal(QPoint(0, 0)), viewport.size());
    QList<QAccessibleInterface*> queue { QAccessible::queryAccessibleInterface(&root) };
    while (!queue.isEmpty()) {
        QAccessibleInterface* read = queue.takeFirst();
        if (!read)
            continue;
        const QAccessible::State state = read->state();
        // The tree below an object that does not show is not shown either.
        if (state.invisible || state.offscreen)
            continue;
        const QString what = QStringLiteral("%1 %5 (role %2) at %3,%4")
                                 .arg(read->object() ? read->object()->objectName() : QString())
                                 .arg(int(read->role()))
                                 .arg(read->rect().x())
                                 .arg(read->rect().y())
                                 .arg(read->object() ? QString::fromLatin1(read->object()->metaObject()->className()) : QString());
        const auto* widget = qobject_cast<const QWidget*>(read->object());
        if (widget && widget->parentWidget() == &root && !seen.intersects(read->rect()))
            reading.outside << what;
        else if (read->childCount() == 0 && read->text(QAccessible::Name).trimmed().isEmpty())
            reading.unnamed << what;
        for (int index = 0; index < read->childCount(); ++index)
            queue.append(read->child(index));
    }
    return reading;
}

// A plan of 500 items read by a screen reader and walked by Tab: only what the list shows reads
// as showing, no card part reads as showing without a name, and every stop, down the cards and
// on to "Original input" under them, is where the list shows it and stays there once the cards
// around it are made.
TEST(VoiceCommandPreviewPanelWindow, ALongPlanReadsAsShowingOnlyWhatItShowsAndTabKeepsEveryStopInView)
{
    LongPlanOnScreen onScreen(500);
    VoiceCommandPreviewPanelController& panel = onScreen.shown.panel;
    QScrollArea* const area = onScreen.area;
    ASSERT_TRUE(panel.window() && panel.view() && area);
    ASSERT_TRUE(testing::waitUntil([&] { return panel.window()->isActiveWindow(); }, "the panel to hold the keyboard"));
    const auto expectReadAsShown = [&](const char* where) {
        SCOPED_TRACE(where);
        const ShownReading reading = readShown(*area->widget(), *area->viewport());
        EXPECT_TRUE(reading.outside.isEmpty()) << reading.outside.size() << " read as showing off the list: "
                                               << reading.outside.mid(0, 6).join(QStringLiteral("; ")).toStdString();
        EXPECT_TRUE(reading.unnamed.isEmpty()) << reading.unnamed.size() << " read as showing without a name: "
                                               << reading.unnamed.mid(0, 6).join(QStringLiteral("; ")).toStdString();
    };
    runPostedEvents();
    expectReadAsShown("shown");

    const auto inView = [&](const QWidget* control) {
        const QRect placed(control->mapTo(area->viewport(), QPoint(0, 0)), control->size());
        return area->viewport()->rect().contains(placed);
    };
    QWidget* first = panel.view()->findChild<QWidget*>(QStringLiteral("vozudi-ridi-select-o1"));
    ASSERT_TRUE(first);
    KeyboardFocus::giveFocus(*first, true);
    runPostedEvents();
    QStringList stops;
    for (int step = 0; step < 60; ++step) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        runPostedEvents();
        QWidget* const now = QApplication::focusWidget();
        ASSERT_TRUE(now && area->widget()->isAncestorOf(now)) << stops.join(QStringLiteral(", ")).toStdString();
        stops << now->objectName();
        ASSERT_TRUE(inView(now)) << "Tab stopped off the list: " << stops.join(QStringLiteral(", ")).toStdString();
        // What a screen reader is told of the stop is where it is.
        QAccessibleInterface* read = QAccessible::queryAccessibleInterface(now);
        ASSERT_TRUE(read);
        EXPECT_TRUE(QRect(now->mapToGlobal(QPoint(0, 0)), now->size()).contains(read->rect())) << now->objectName().toStdString();
    }
    expectReadAsShown("after Tabs down the cards");

    // From the last card's last control on to "Original input" under the cards.
    QWidget* last = panel.view()->findChild<QWidget*>(QStringLiteral("voiceCommandPreview.outcome.o500"));
    ASSERT_TRUE(last);
    QWidget* lastStop = nullptr;
    for (QWidget* control : last->findChildren<QWidget*>()) {
        if ((control->focusPolicy() & Qt::TabFocus) && control->isVisible() && control->isEnabled())
            lastStop = control;
    }
    ASSERT_TRUE(lastStop);
    KeyboardFocus::giveFocus(*lastStop, true);
    runPostedEvents();
    ASSERT_TRUE(testing::waitUntil([&] { return inView(lastStop); }, "the last card's last control in view"))
        << lastStop->objectName().toStdString() << " at " << lastStop->mapTo(area->viewport(), QPoint(0, 0)).y() << " h " << lastStop->height()
        << " viewport " << area->viewport()->height() << " bar " << area->verticalScrollBar()->value() << "/" << area->verticalScrollBar()->maximum()
        << " focus " << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "none");
    // Whichever controls of that card follow it, Tab comes to the list's own "Original input".
    QWidget* original = nullptr;
    for (int step = 0; step < 12 && !original; ++step) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        runPostedEvents();
        QWidget* const now = QApplication::focusWidget();
        ASSERT_TRUE(now);
        for (QWidget* at = now; at; at = at->parentWidget()) {
            if (qobject_cast<VoiceCommandOriginalInputView*>(at))
                original = now;
        }
    }
    ASSERT_TRUE(original) << "Tab never reached Original input";
    ASSERT_TRUE(testing::waitUntil([&] { return inView(original); }, "Original input in view"));
    runPostedEvents();
    EXPECT_TRUE(inView(original)) << "the cards made around it moved it off the list";
    expectReadAsShown("at Original input");

    // In reading order: the header's close, then the first card; the last card, then the
    // request's words, then the footer.
    const auto cardHolding = [](const QWidget* control) {
        for (; control; control = control->parentWidget()) {
            if (control->objectName().startsWith(QLatin1String("voiceCommandPreview.outcome.")))
                return control->objectName();
        }
        return QString();
    };
    QTest::keyClick(original, Qt::Key_Backtab, Qt::ShiftModifier);
    runPostedEvents();
    EXPECT_EQ(cardHolding(QApplication::focusWidget()), QStringLiteral("voiceCommandPreview.outcome.o500"));
    QWidget* close = panel.view()->findChild<QWidget*>(QStringLiteral("voiceCommandPreview.close"));
    ASSERT_TRUE(close);
    KeyboardFocus::giveFocus(*close, true);
    QTest::keyClick(close, Qt::Key_Tab);
    runPostedEvents();
    EXPECT_EQ(cardHolding(QApplication::focusWidget()), QStringLiteral("voiceCommandPreview.outcome.o1"))
        << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "");
    panel.dismiss();
}

// A connect button that goes or is disabled under the focus (its app connected, or connecting)
// gives the keyboard to the create button, where Space confirms, not to whatever follows it in
// the chain (the row's next action).
TEST(VoiceCommandPreviewPanelWindow, AConnectButtonThatGoesUnderTheFocusGivesTheKeyboardToTheCreateButton)
{
    const struct {
        const char* what;
        std::function<void(QWidget&)> takeAway;
    } ways[] = {
        { "hidden", [](QWidget& control) { control.hide(); } },
        { "disabled", [](QWidget& control) { control.setEnabled(false); } },
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.what);
        PreviewPanelOnScreen shown(planOf({ readyOutcome("o1"), outcomeAwaitingItsApp("o2") }));
        VoiceCommandPreviewPanelController& panel = shown.panel;
        ASSERT_TRUE(panel.window() && panel.view());
        ASSERT_TRUE(testing::waitUntil([&] { return panel.window()->isActiveWindow(); }, "the panel to hold the keyboard"));
        QWidget* const confirm = QApplication::focusWidget();
        ASSERT_TRUE(confirm && confirm->objectName() == QStringLiteral("voiceCommandPreview.confirm"));
        auto* connectButton = panel.view()->findChild<QPushButton*>(QStringLiteral("vozudi-ridi-connect-o2"));
        ASSERT_TRUE(connectButton && connectButton->isVisible());
        connectButton->setFocus(Qt::TabFocusReason);
        ASSERT_EQ(QApplication::focusWidget(), connectButton);
        way.takeAway(*connectButton);
        runPostedEvents();
        ASSERT_TRUE(QApplication::focusWidget());
        EXPECT_EQ(QApplication::focusWidget(), confirm) << "the keyboard went to " << QApplication::focusWidget()->objectName().toStdString();
        panel.dismiss();
    }
}

// A store change redraws only the field rows whose value changed: the others keep what they
// show (on a large plan, redrawing every row made one edit miss the frame).
TEST(VoiceCommandPreviewPanelWindow, AFieldEditRedrawsOnlyTheRowsItChanged)
{
    PreviewPanelOnScreen shown(planOf({ readyOutcome("o1"), readyOutcome("o2"), readyOutcome("o3") }));
    VoiceCommandPreviewPanelController& panel = shown.panel;
    ASSERT_TRUE(panel.view());
    const auto bodyOf = [&](const char* outcomeID) {
        QWidget* line = panel.view()->findChild<QWidget*>(QStringLiteral("voiceCommandPreview.outcome.") + QLatin1String(outcomeID));
        return line ? line->findChild<VoiceCommandFieldEditor*>(QStringLiteral("voiceCommandPreview.field.body")) : nullptr;
    };
    QMap<QString, int> before;
    for (const char* id : { "o1", "o2", "o3" }) {
        ASSERT_TRUE(bodyOf(id)) << id;
        before.insert(QLatin1String(id), bodyOf(id)->presentations());
    }

    ASSERT_TRUE(panel.model()->editField("o2", "body", "Water the plants"));
    runPostedEvents();
    EXPECT_GT(bodyOf("o2")->presentations(), before.value("o2"));
    EXPECT_EQ(bodyOf("o2")->displayText(), QStringLiteral("Water the plants"));
    EXPECT_EQ(bodyOf("o1")->presentations(), before.value("o1"));
    EXPECT_EQ(bodyOf("o3")->presentations(), before.value("o3"));
    panel.dismiss();
}

// The preview and its question are drawn in the kit's look, light and dark: an item's check box,
// the target's star, the original input's toggle, the day's menu button, Cancel and the row's
// word actions are the panel's own painted controls, none of them one of the desktop's, and each
// reads on its card.
TEST(VoiceCommandPreviewPanelWindow, ThePreviewAndItsQuestionShowNoStockControl)
{
    const VoiceCommandPreviewPlan plan = planOf({ dayOpenEvent("e1"), readyOutcome("n1") });
    for (const TarvoAppearanceMode mode : { TarvoAppearanceMode::light, TarvoAppearanceMode::dark }) {
        SCOPED_TRACE(mode == TarvoAppearanceMode::dark ? "dark" : "light");
        TarvoPalette::shared().apply(mode);
        PreviewPanelOnScreen shown(plan);
        ASSERT_TRUE(shown.panel.window() && shown.panel.view());
        ASSERT_TRUE(testing::waitUntil([&] { return shown.panel.window()->isActiveWindow(); }, "the panel to hold the keyboard"));
        // What the check would find stock is there to be found: the question's menu button shows.
        auto* dayMenu = shown.panel.view()->findChild<QAbstractButton*>(QStringLiteral("voiceCommandPartialDate.menu"));
        ASSERT_TRUE(dayMenu && dayMenu->isVisible());
        auto* select = shown.panel.view()->findChild<QAbstractButton*>(QStringLiteral("vozudi-ridi-select-n1"));
        ASSERT_TRUE(select && select->isVisible());
        QAccessibleInterface* read = QAccessible::queryAccessibleInterface(select);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->role(), QAccessible::CheckBox);
        QSet<QString> buttons;
        for (const QAbstractButton* button : shown.panel.view()->findChildren<QAbstractButton*>())
            buttons.insert(button->objectName());
        for (const shown_window_check::Finding& finding : shown_window_check::check(*shown.panel.window())) {
            const bool ofAButton = buttons.contains(finding.object.section(u'/', -1));
            EXPECT_FALSE(finding.kind == QLatin1String("stock look") || (ofAButton && finding.kind == QLatin1String("low contrast")))
                << finding.object.toStdString() << " " << finding.measured.toStdString() << ": " << finding.text.toStdString();
        }
        shown.panel.dismiss();
        runPostedEvents();
    }
    TarvoPalette::shared().apply(TarvoAppearanceMode::light);
}

// A title with no break opportunity (a run of joined emoji, an address, one long word, CJK the
// label does not break) wraps inside its card at the panel's width, shown whole, and so does the
// title's field at rest: no card is pushed wider than the list, nothing is cut.
TEST(VoiceCommandPreviewPanelWindow, AnUnbrokenTitleWrapsInsideItsCardAtThePanelsWidth)
{
    QString family;
    for (int count = 0; count < 40; ++count)
        family += QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466");
    const struct {
        const char* what;
        QString title;
    } cases[] = {
        { "joined emoji", family },
        { "an address", QStringLiteral("https://example.com/") + QString(220, QLatin1Char('a')) },
        { "one long word", QString(260, QLatin1Char('W')) },
        { "Japanese without spaces", QString(120, QChar(0x4F1A)) },
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.what);
        VoiceCommandPreviewOutcome note = readyOutcome("o1");
        note.canonicalFields.insert("title", { voice_command_test::textValue(row.title), VoiceCommandFieldOrigin::explicitSource, {} });
        PreviewPanelOnScreen shown(planOf({ note, readyOutcome("o2") }));
        ASSERT_TRUE(shown.panel.window() && shown.panel.view());
        EXPECT_EQ(shown.panel.window()->width(), VoiceCommandPreviewPanelWidget::panelWidth);
        auto* scroll = shown.panel.view()->findChild<QScrollArea*>(QStringLiteral("voiceCommandPreview.outcomes"));
        ASSERT_TRUE(scroll);
        const QWidget* viewport = scroll->viewport();
        for (const QWidget* card : shown.panel.view()->findChildren<QWidget*>(QRegularExpression(QStringLiteral("^voiceCommandPreview\\.outcome\\.")))) {
            const QRect inViewport(card->mapTo(viewport, QPoint(0, 0)), card->size());
            EXPECT_LE(inViewport.right(), viewport->rect().right()) << card->objectName().toStdString() << " is wider than the list";
        }
        // The card's title and the field's value: the whole text, inside the list, on lines
        // enough to show all of it.
        const auto expectWrappedWhole = [&](const QWidget& in, const char* which) {
            SCOPED_TRACE(which);
            const QLabel* shownText = nullptr;
            for (const QLabel* label : in.findChildren<QLabel*>()) {
                if (label->isVisible() && label->text() == row.title)
                    shownText = label;
            }
            ASSERT_TRUE(shownText) << "the text is not held whole";
            const QRect inViewport(shownText->mapTo(viewport, QPoint(0, 0)), shownText->size());
            EXPECT_LE(inViewport.right(), viewport->rect().right()) << "the text runs past the list";
            EXPECT_GE(shownText->height(), 2 * shownText->fontMetrics().height()) << "the text is not wrapped";
            const QSize needed
                = shownText->fontMetrics().boundingRect(QRect(0, 0, shownText->width(), 100000), Qt::TextWrapAnywhere, row.title).size();
            EXPECT_GE(shownText->height(), needed.height()) << "the wrapped text is cut";
        };
        auto* card = shown.panel.view()->findChild<QWidget*>(QStringLiteral("voiceCommandPreview.outcome.o1"));
        auto* field = card ? card->findChild<QWidget*>(QStringLiteral("voiceCommandPreview.field.title")) : nullptr;
        ASSERT_TRUE(card && field);
        for (QLabel* title : card->findChildren<QLabel*>(QStringLiteral("voiceCommandPreview.outcomeTitle")))
            expectWrappedWhole(*title->parentWidget(), "the card's title");
        expectWrappedWhole(*field, "the field's value");
        shown.panel.dismiss();
        runPostedEvents();
    }
}

} // namespace
} // namespace venkal
