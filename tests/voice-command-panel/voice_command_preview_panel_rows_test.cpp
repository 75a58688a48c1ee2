// The panel's rows across changes of the model: a row whose outcome stays keeps its widgets and
// the keyboard focus in them, a changed row is updated in place, rows of outcomes that went are
// dropped and new ones made; an open field editor keeps what the user is typing.

#include "voice-command-panel/voice_command_preview_panel_widget.h"

#include "app/design/controls/surfaces/venkal_control_look.h"
#include "app/shell/tarvo_appearance_mode.h"
#include "app/shell/tarvo_palette.h"
#include "tests/support/runner/test_wait.h"
#include "tests/support/widgets/colour_contrast.h"
#include "tests/voice-command-panel/voice_command_preview_panel_rig.h"
#include "voice-command-panel/editors/voice_command_field_editor.h"
#include "voice-command-panel/preview/voice_command_preview_measures.h"
#include "voice-command-panel/voice_command_preview_panel_model.h"

#include <QCheckBox>
#include <QHash>
#include <QImage>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

#include <gtest/gtest.h>

#include <cmath>

namespace venkal {
namespace {

using namespace voice_command_panel_test;
using voice_command_test::appCandidate;
using voice_command_test::planOf;
using voice_command_test::readyOutcome;
using Model = VoiceCommandPreviewPanelModel;

QWidget* lineOf(QWidget& panel, const QString& id)
{
    return panel.findChild<QWidget*>(QStringLiteral("voiceCommandPreview.outcome.") + id);
}

template <class Widget> Widget* partOf(QWidget* line, const char* name)
{
    return line ? line->findChild<Widget*>(QLatin1String(name)) : nullptr;
}

TEST(VoiceCommandPreviewPanelRows, ARowKeepsItsWidgetsAndTheFocusAcrossAnUnrelatedChange)
{
    PanelRig rig;
    rig.load(planOf({ readyOutcome("o1"), readyOutcome("o2"), readyOutcome("o3") }));
    Model model(rig.store, InterfaceLanguage::english, {}, rig.callbacks());
    VoiceCommandPreviewPanelWidget panel(&model);
    panel.show();

    const QPointer<QWidget> first = lineOf(panel, "o1");
    const QPointer<QWidget> second = lineOf(panel, "o2");
    ASSERT_TRUE(first && second && lineOf(panel, "o3"));
    const QPointer<QCheckBox> toggle = partOf<QCheckBox>(second, "vozudi-ridi-select-o2");
    ASSERT_TRUE(toggle);
    toggle->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(panel.focusWidget(), toggle.data());

    // The status line changes, no row does.
    rig.store->setHasDraftPersistenceFailure(true);
    QCoreApplication::processEvents();
    EXPECT_TRUE(panel.findChild<QWidget*>("voiceCommandPreview.status")->isVisibleTo(&panel));
    EXPECT_EQ(lineOf(panel, "o2"), second.data());
    EXPECT_EQ(panel.focusWidget(), toggle.data()) << "the focus stays where the user put it";

    // Another row changes: it is updated in place, and the focused row is left alone.
    model.toggleOutcome("o1");
    ASSERT_TRUE(testing::waitUntil([&] {
        const auto* box = partOf<QCheckBox>(first, "vozudi-ridi-select-o1");
        return box && !box->isChecked() && box->isEnabled();
    }, "the row left out"));
    EXPECT_EQ(lineOf(panel, "o1"), first.data());
    EXPECT_TRUE(partOf<QLabel>(first, "voiceCommandPreview.outcomeTitle")->font().strikeOut());
    EXPECT_EQ(panel.focusWidget(), toggle.data());

    // A new plan: the rows of outcomes that stay are kept, in the new order; the others go.
    rig.load(planOf({ readyOutcome("o4"), readyOutcome("o2") }));
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(lineOf(panel, "o2"), second.data());
    EXPECT_TRUE(first.isNull());
    ASSERT_NE(lineOf(panel, "o4"), nullptr);
    EXPECT_EQ(lineOf(panel, "o3"), nullptr);
    panel.layout()->activate();
    EXPECT_LT(lineOf(panel, "o4")->y(), second->y()) << "listed in the plan's order";
}

TEST(VoiceCommandPreviewPanelRows, AFieldRowBeingEditedKeepsWhatIsTypedAndCommitsItWhenLeft)
{
    PanelRig rig;
    rig.load(planOf({ readyOutcome("o1"), readyOutcome("o2") }));
    Model model(rig.store, InterfaceLanguage::english, {}, rig.callbacks());
    VoiceCommandPreviewPanelWidget panel(&model);
    panel.show();
    QWidget* line = lineOf(panel, "o1");
    // Nothing to choose for a note with one destination: no Edit, the fields are the card's rows.
    auto* edit = partOf<QPushButton>(line, "voiceCommandPreview.outcomeEdit");
    ASSERT_TRUE(edit);
    EXPECT_FALSE(edit->isVisibleTo(&panel));
    const QPointer<VoiceCommandFieldEditor> body = partOf<VoiceCommandFieldEditor>(line, "voiceCommandPreview.field.body");
    ASSERT_TRUE(body && body->isVisibleTo(&panel));
    EXPECT_EQ(body->displayText(), QStringLiteral("Body"));
    EXPECT_EQ(body->inputs().name, QStringLiteral("Content"));
    EXPECT_EQ(body->inputs().editActionLabel, QStringLiteral("Edit Content"));
    body->beginEditing();
    body->setText(QStringLiteral("Half typed"));

    rig.store->setHasDraftPersistenceFailure(true);
    QCoreApplication::processEvents();
    EXPECT_EQ(partOf<VoiceCommandFieldEditor>(line, "voiceCommandPreview.field.body"), body.data());
    EXPECT_EQ(body->text(), QStringLiteral("Half typed"));
    EXPECT_TRUE(rig.store->localMutations().isEmpty());

    // Its commit goes through the store; the row's title follows.
    body->commit();
    ASSERT_TRUE(testing::waitUntil([&] { return rig.store->localMutations().size() == 1; }, "the body sent"));
    EXPECT_EQ(body->lastCommittedText(), QStringLiteral("Half typed"));
    EXPECT_EQ(partOf<QLabel>(line, "voiceCommandPreview.outcomeTitle")->text(), QStringLiteral("Half typed"));
}

// One ready outcome "o1" quoting the words "note the milk" from its request, whose correction
// needs no context of its own: what Edit request opens.
void loadOutcomeQuotingItsWords(PanelRig& rig)
{
    rig.store->setCorrectionContextProvider(
        []() -> QCoro::Task<Result<VoiceCommandPreviewStore::CorrectionContext, VoiceCommandPreviewBackendFailure>> {
            co_return VoiceCommandPreviewStore::CorrectionContext {};
        });
    VoiceCommandPreviewOutcome quoted = readyOutcome("o1");
    quoted.sourceRefs = { { { QStringLiteral("seg-1") }, QStringLiteral("note the milk"), QStringLiteral("content") } };
    VoiceCommandPreviewFormattingContext formatting;
    formatting.sourceContext = VoiceCommandPreviewSourceContext {
        QDateTime::currentDateTimeUtc(), QStringLiteral("UTC"), QStringLiteral("en"), QStringLiteral("en_US") };
    rig.store->load(planOf({ quoted }), QStringLiteral("account-a"), QStringLiteral("live"), std::nullopt, formatting,
        QDateTime::currentDateTimeUtc().addSecs(-30));
}

// Edit request opens the outcome's words for rewriting; Update preview sends them and closes it.
TEST(VoiceCommandPreviewPanelRows, EditRequestSendsTheRewrittenWordsFromTheRow)
{
    PanelRig rig;
    loadOutcomeQuotingItsWords(rig);
    Model model(rig.store, InterfaceLanguage::english, {}, rig.callbacks());
    VoiceCommandPreviewPanelWidget panel(&model);
    panel.show();

    QWidget* line = lineOf(panel, "o1");
    auto* editRequest = partOf<QPushButton>(line, "voiceCommandPreview.outcomeEditRequest");
    ASSERT_TRUE(editRequest && editRequest->isVisibleTo(&panel));
    EXPECT_EQ(editRequest->text(), QStringLiteral("Edit request"));
    editRequest->click();
    // The request editor takes the list's place, holding the outcome's words.
    auto* input = panel.findChild<QPlainTextEdit*>(QStringLiteral("vozudi-ridi-request-source"));
    auto* update = panel.findChild<QAbstractButton*>(QStringLiteral("vozudi-ridi-request-submit"));
    ASSERT_TRUE(input && update && input->isVisibleTo(&panel));
    EXPECT_FALSE(partOf<QWidget>(&panel, "voiceCommandPreview.outcomes")->isVisibleTo(&panel));
    EXPECT_EQ(input->toPlainText(), QStringLiteral("note the milk"));
    EXPECT_EQ(update->text(), QStringLiteral("Update preview"));

    input->setPlainText(QStringLiteral("note the oat milk"));
    update->click();
    ASSERT_TRUE(testing::waitUntil([&] { return rig.store->serverPlan() && rig.store->serverPlan()->version == 2; },
        "the corrected plan"));
    ASSERT_TRUE(testing::waitUntil([&] { return !input->isVisibleTo(&panel); }, "the editor to close"));
    EXPECT_TRUE(partOf<QWidget>(&panel, "voiceCommandPreview.outcomes")->isVisibleTo(&panel));
    const auto prepared = rig.plans.callsOf("prepare_request_correction");
    ASSERT_EQ(prepared.size(), 1);
    EXPECT_EQ(prepared.first().body.value("correction_text").toString(), QStringLiteral("note the oat milk"));
    EXPECT_EQ(lineOf(panel, "o1"), line) << "the corrected plan's outcome keeps its row";
}


// In the dark appearance the row's box and its word actions take the appearance's colours, as
// the card's other controls do, not the desktop style's light fill and bevel.
TEST(VoiceCommandPreviewPanelRows, TheBoxAndTheWordActionsTakeTheDarkAppearance)
{
    const TarvoAppearanceMode before = TarvoPalette::shared().mode();
    TarvoPalette::shared().apply(TarvoAppearanceMode::dark);
    PanelRig rig;
    loadOutcomeQuotingItsWords(rig);
    Model model(rig.store, InterfaceLanguage::english, {}, rig.callbacks());
    VoiceCommandPreviewPanelWidget panel(&model);
    panel.show();

    const TarvoPaletteValues& dark = TarvoPalette::shared().current();
    QWidget* line = lineOf(panel, "o1");
    auto* editRequest = partOf<QPushButton>(line, "voiceCommandPreview.outcomeEditRequest");
    auto* edit = partOf<QPushButton>(line, "voiceCommandPreview.outcomeEdit");
    auto* box = partOf<QCheckBox>(line, "vozudi-ridi-select-o1");
    ASSERT_TRUE(editRequest && edit && box);
    ASSERT_TRUE(editRequest->isVisibleTo(&panel));
    for (QPushButton* wordAction : { editRequest, edit }) {
        SCOPED_TRACE(wordAction->objectName().toStdString());
        EXPECT_TRUE(wordAction->isFlat()) << "words, no bevel";
        // In the brand's blue (lightened where the card needs it, below), reading on the panel.
        EXPECT_NEAR(wordAction->palette().color(QPalette::ButtonText).hueF(), dark.brand.hueF(), 0.04);
        EXPECT_GE(testing::contrastRatio(wordAction->palette().color(QPalette::ButtonText), dark.panel), 4.5);
    }
    model.toggleOutcome("o1");
    ASSERT_TRUE(testing::waitUntil([&] { return !box->isChecked(); }, "the row left out"));
    // The unchecked box is filled with the appearance's input surface, its mark and words read on it.
    const QPalette boxColours = box->palette();
    EXPECT_EQ(boxColours.color(QPalette::Base), VenkalControlLook::inputSurface());
    EXPECT_EQ(boxColours.color(QPalette::Window), dark.panel);
    EXPECT_GE(testing::contrastRatio(boxColours.color(QPalette::Text), boxColours.color(QPalette::Base)), 4.5);
    EXPECT_GE(testing::contrastRatio(boxColours.color(QPalette::WindowText), dark.panel), 4.5);
    TarvoPalette::shared().apply(before);
}

// The colour most of `area` of `image` is painted in: behind words, what they are read on.
QColor commonestColourIn(const QImage& image, const QRect& area)
{
    QHash<QRgb, int> counts;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x)
            ++counts[image.pixel(x, y)];
    }
    QRgb commonest = 0;
    int most = 0;
    for (auto each = counts.cbegin(); each != counts.cend(); ++each) {
        if (each.value() > most) {
            most = each.value();
            commonest = each.key();
        }
    }
    return QColor::fromRgb(commonest);
}

// The row's words in colour are read on the row's card, which in the dark appearances is
// lighter than the panel: measured against what the panel paints behind them, in each
// appearance, they read (4.5 to 1) and keep the brand's hue.
TEST(VoiceCommandPreviewPanelRows, TheRowsWordsInColourReadOnTheCardBehindThemInEachAppearance)
{
    const TarvoAppearanceMode before = TarvoPalette::shared().mode();
    for (const TarvoAppearanceMode appearance :
        { TarvoAppearanceMode::dark, TarvoAppearanceMode::light, TarvoAppearanceMode::creative }) {
        SCOPED_TRACE(appearance_mode::storedName(appearance).toStdString());
        TarvoPalette::shared().apply(appearance);
        PanelRig rig;
        loadOutcomeQuotingItsWords(rig);
        Model model(rig.store, InterfaceLanguage::english, {}, rig.callbacks());
        VoiceCommandPreviewPanelWidget panel(&model);
        panel.show();
        auto* editRequest = partOf<QPushButton>(lineOf(panel, "o1"), "voiceCommandPreview.outcomeEditRequest");
        ASSERT_TRUE(editRequest);
        ASSERT_TRUE(testing::waitUntil(
            [&] { return editRequest->isVisibleTo(&panel) && editRequest->width() > 0; }, "the row's Edit request laid out"));
        const QImage painted = panel.grab().toImage();
        const QRect area(editRequest->mapTo(&panel, QPoint(0, 0)), editRequest->size());
        const QColor behind = commonestColourIn(painted, area.intersected(painted.rect()));
        const QColor words = editRequest->palette().color(QPalette::ButtonText);
        EXPECT_GE(testing::contrastRatio(words, behind), 4.5) << words.name().toStdString() << " on " << behind.name().toStdString();
        EXPECT_NEAR(words.hueF(), TarvoPalette::shared().current().brand.hueF(), 0.04);
    }
    TarvoPalette::shared().apply(before);
}

// A list longer than the panel scrolls with the kit's thin thumb, not the desktop style's
// light trough, which stood out as a white strip beside the dark cards.
TEST(VoiceCommandPreviewPanelRows, ALongListScrollsWithoutALightTroughInTheDark)
{
    const TarvoAppearanceMode before = TarvoPalette::shared().mode();
    TarvoPalette::shared().apply(TarvoAppearanceMode::dark);
    PanelRig rig;
    QList<VoiceCommandPreviewOutcome> outcomes;
    for (const char* id : { "o1", "o2", "o3", "o4", "o5", "o6", "o7", "o8" })
        outcomes.append(readyOutcome(id));
    rig.load(planOf(outcomes));
    Model model(rig.store, InterfaceLanguage::english, {}, rig.callbacks());
    VoiceCommandPreviewPanelWidget panel(&model);
    panel.show();
    auto* list = panel.findChild<QScrollArea*>(QStringLiteral("voiceCommandPreview.outcomes"));
    ASSERT_TRUE(list);
    QScrollBar* bar = list->verticalScrollBar();
    ASSERT_TRUE(testing::waitUntil([&] { return bar->isVisible() && bar->maximum() > 0; }, "the list to scroll"));
    const QImage painted = panel.grab().toImage();
    const QRect area(bar->mapTo(&panel, QPoint(0, 0)), bar->size());
    const QColor trough = commonestColourIn(painted, area.intersected(painted.rect()));
    const QColor background = commonestColourIn(painted, QRect(0, 0, panel.width(), 8));
    EXPECT_LT(testing::contrastRatio(trough, background), 1.6)
        << trough.name().toStdString() << " beside " << background.name().toStdString();
    TarvoPalette::shared().apply(before);
}

void pressKey(QWidget& panel, Qt::Key key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(&panel, &press);
    QCoreApplication::processEvents();
}

// Escape closes the innermost thing open first: the field editors, then the offered connection
// recovery; only then does it cancel the preview. Return is bound to nothing at all.
TEST(VoiceCommandPreviewPanelRows, EscapeClosesTheInnermostOpenPartBeforeItCancelsAndReturnBindsNothing)
{
    PanelRig rig;
    VoiceCommandPreviewOutcome blocked = readyOutcome("o2");
    blocked.availability.state = VoiceCommandCapabilityAvailability::connectRequired;
    blocked.availability.action = QStringLiteral("connect_app");
    // A second place to choose: its editors have something to offer.
    VoiceCommandPreviewOutcome moving = readyOutcome("o1");
    moving.appAlternatives = { appCandidate("notes", "t2") };
    rig.load(planOf({ moving, blocked }));
    Model model(rig.store, InterfaceLanguage::english, {}, rig.callbacks());
    VoiceCommandPreviewPanelWidget panel(&model);
    panel.show();

    pressKey(panel, Qt::Key_Return);
    EXPECT_TRUE(rig.calls.isEmpty()) << rig.calls.join(',').toStdString();
    EXPECT_EQ(model.phase(), Model::Phase::preview);

    QWidget* line = lineOf(panel, "o1");
    ASSERT_TRUE(partOf<QPushButton>(line, "voiceCommandPreview.outcomeEdit"));
    partOf<QPushButton>(line, "voiceCommandPreview.outcomeEdit")->click();
    QWidget* editors = partOf<QWidget>(line, "voiceCommandPreview.fieldEditors");
    ASSERT_TRUE(editors && editors->isVisibleTo(&panel));
    ASSERT_TRUE(rig.store->beginConnectionRecovery("o2").hasValue());
    QCoreApplication::processEvents();

    pressKey(panel, Qt::Key_Escape);
    EXPECT_FALSE(editors->isVisibleTo(&panel)) << "the editors close first";
    EXPECT_TRUE(rig.store->connectionRecoveryRequest());
    pressKey(panel, Qt::Key_Escape);
    EXPECT_FALSE(rig.store->connectionRecoveryRequest()) << "then the recovery is taken back";
    EXPECT_TRUE(rig.calls.isEmpty()) << rig.calls.join(',').toStdString();
    ASSERT_TRUE(rig.store->plan());
    pressKey(panel, Qt::Key_Escape);
    EXPECT_EQ(rig.calls, QStringList { "cancel" });
    EXPECT_FALSE(rig.store->plan());
    EXPECT_TRUE(rig.plans.callsOf(QStringLiteral("confirm_preview")).isEmpty());
}

// The panel's height is the measures' for what it shows; without a plan it says so, in the
// interface language, with neither status line nor footer.
TEST(VoiceCommandPreviewPanelRows, ThePanelTakesTheMeasuresHeightAndSaysSoWhenThereIsNoPlan)
{
    PanelRig rig;
    rig.load(planOf({ readyOutcome("o1"), readyOutcome("o2") }));
    Model model(rig.store, InterfaceLanguage::german, {}, rig.callbacks());
    VoiceCommandPreviewPanelWidget panel(&model);
    panel.show();
    QCoreApplication::processEvents();
    const VoiceCommandPreviewViewState& state = model.viewState();
    ASSERT_TRUE(state.measuredContentHeight);
    EXPECT_EQ(panel.contentHeight(),
        int(std::ceil(VoiceCommandPreviewMeasures::panelHeight(*rig.store, nullptr, state, std::nullopt))));
    EXPECT_EQ(panel.contentHeight(), std::max(176, int(std::ceil(*state.measuredContentHeight)) + 124));
    auto* list = panel.findChild<QWidget*>("voiceCommandPreview.outcomes");
    EXPECT_EQ(list->height(), panel.contentHeight() - 124) << "the list has what the fixed rows leave";

    // A status line takes its 30 from the room of the list.
    rig.store->setHasDraftPersistenceFailure(true);
    QCoreApplication::processEvents();
    EXPECT_EQ(model.viewState().statusMessage, std::optional<QString>(QStringLiteral("Änderungen nicht gespeichert")));
    EXPECT_EQ(panel.contentHeight(), std::max(176, int(std::ceil(*state.measuredContentHeight)) + 154));

    rig.store->cancel();
    QCoreApplication::processEvents();
    auto* words = panel.findChild<QLabel*>("voiceCommandPreview.noPlan");
    ASSERT_TRUE(words);
    EXPECT_TRUE(words->isVisibleTo(&panel));
    EXPECT_EQ(words->text(), QStringLiteral("Keine klare Aktion"));
    EXPECT_FALSE(list->isVisibleTo(&panel));
    EXPECT_FALSE(panel.findChild<QWidget*>("voiceCommandPreview.status")->isVisibleTo(&panel));
    EXPECT_FALSE(panel.findChild<QWidget*>("voiceCommandPreview.footer")->isVisibleTo(&panel));
    EXPECT_EQ(panel.contentHeight(), 176);
}

} // namespace
} // namespace venkal
