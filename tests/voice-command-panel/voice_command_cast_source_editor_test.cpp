#include "voice-command-panel/editors/voice_command_cast_source_editor.h"

#include "app/shell/tarvo_palette.h"
#include "tests/support/runner/test_wait.h"
#include "ui-kit/access/shown_window_check.h"
#include "ui-kit/text/text_fit_witness.h"
#include "tests/voice-command-panel/voice_command_preview_panel_rig.h"
#include "voice-command-panel/cards/voice_command_brand_tiles.h"
#include "voice-command-panel/voice_command_preview_panel_model.h"
#include "voice-command-panel/voice_command_preview_panel_widget.h"

#include <QCoreApplication>
#include <QCoro/QCoroFuture>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPromise>
#include <QPushButton>

#include <gtest/gtest.h>

namespace venkal {
namespace {

using voice_command_test::planOf;
using voice_command_test::readyOutcome;

// A cast of meeting notes with an instruction.
CastContext meetingNotes()
{
    CastContext context;
    context.policy = QStringLiteral("standard");
    context.sourceText = QStringLiteral("Meeting notes: buy lanterns");
    context.userInstruction = QStringLiteral("Make tasks");
    return context;
}

TEST(VoiceCommandCastSourceEditor, ASourceWithWordsOfAtMost20000CharactersAndAnInstructionOfAtMost1500Replan)
{
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
    struct Case {
        const char* name;
        QString source;
        QString instruction;
        bool submitting;
        bool replans;
    };
    const Case cases[] = {
        { "words", "Meeting notes", "", false, true },
        { "only blanks and lines", " \n\t \n", "", false, false },
        { "20000 characters", QString(20000, QLatin1Char('a')), "", false, true },
        { "20001 characters", QString(20001, QLatin1Char('a')), "", false, false },
        { "20000 characters outside the basic plane", emoji.repeated(20000), "", false, true },
        { "an instruction of 1500", "notes", QString(1500, QLatin1Char('b')), false, true },
        { "an instruction of 1501", "notes", QString(1501, QLatin1Char('b')), false, false },
        { "while a replan runs", "notes", "", true, false },
    };
    for (const Case& each : cases)
        EXPECT_EQ(VoiceCommandCastSourceEditor::canReplan(each.source, each.instruction, each.submitting), each.replans) << each.name;
}

// A cast's preview is headed by the cast's own name and sign, in every language; a spoken voice
// command's by the voice commands' title and the waveform.
TEST(VoiceCommandCastSourceEditor, ACastsPreviewIsHeadedByItsOwnName)
{
    const struct {
        bool cast;
        InterfaceLanguage language;
        const char* title;
        const char* symbol;
    } cases[] = {
        { true, InterfaceLanguage::english, "Zoze", "arrow.up.forward.app" },
        { true, InterfaceLanguage::german, "Zoze", "arrow.up.forward.app" },
        { true, InterfaceLanguage::japanese, "Zoze", "arrow.up.forward.app" },
        { false, InterfaceLanguage::english, "Vozudi Ridi", "waveform" },
        { false, InterfaceLanguage::german, "Sprachbefehle", "waveform" },
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.title);
        voice_command_panel_test::PanelRig rig;
        VoiceCommandPreviewPlan plan = planOf({ readyOutcome("o1") });
        if (each.cast) {
            CastContext context;
            context.policy = QStringLiteral("standard");
            context.sourceText = QStringLiteral("Meeting notes: buy lanterns");
            plan.castContext = context;
        }
        rig.load(plan);
        VoiceCommandPreviewPanelModel model(rig.store, each.language, {}, rig.callbacks());
        VoiceCommandPreviewPanelWidget panel(&model);
        auto* header = panel.findChild<VoiceCommandPreviewHeaderTitle*>(QStringLiteral("voiceCommandPreview.title"));
        ASSERT_TRUE(header);
        EXPECT_EQ(header->title(), QString::fromUtf8(each.title));
        EXPECT_EQ(header->symbol(), QString::fromUtf8(each.symbol));
        EXPECT_EQ(panel.accessibleName(), QString::fromUtf8(each.title));
    }
}

// "Edit source" opens the cast's source and instruction in place of the list; a failed replan
// keeps them with its failure, a successful one closes the editor; Cancel and Escape close it
// and the answer of a replan they left behind changes nothing.
TEST(VoiceCommandCastSourceEditor, TheCastsSourceIsPlannedAgainFromThePanelAndALeftReplanChangesNothing)
{
    voice_command_panel_test::PanelRig rig;
    const CastContext context = meetingNotes();
    VoiceCommandPreviewPlan plan = planOf({ readyOutcome("o1") });
    plan.castContext = context;
    rig.load(plan);
    QList<QPair<QString, QString>> asked;
    std::optional<QPromise<int>> pending;
    VoiceCommandPreviewHUDController::PreviewCallbacks callbacks = rig.callbacks();
    callbacks.onReplan = [&](QString source, QString instruction) -> QCoro::Task<std::optional<CastCopy::Key>> {
        asked.append({ source, instruction });
        pending.emplace();
        pending->start();
        QFuture<int> answer = pending->future();
        const int failed = co_await answer;
        co_return failed ? std::optional<CastCopy::Key>(CastCopy::Key::planningFailed) : std::nullopt;
    };
    const auto answer = [&](bool failed) {
        pending->addResult(failed ? 1 : 0);
        pending->finish();
    };
    VoiceCommandPreviewPanelModel model(rig.store, InterfaceLanguage::english, {}, callbacks);
    VoiceCommandPreviewPanelWidget panel(&model);
    panel.show();
    QCoreApplication::processEvents();

    auto* editSource = panel.findChild<QPushButton*>(QStringLiteral("vozudi-ridi-cast-edit-source"));
    ASSERT_TRUE(editSource && editSource->isVisibleTo(&panel));
    EXPECT_EQ(editSource->text(), CastCopy::text(CastCopy::Key::editSource, InterfaceLanguage::english));
    editSource->click();
    auto* editor = panel.findChild<VoiceCommandCastSourceEditor*>();
    ASSERT_TRUE(editor && editor->isVisibleTo(&panel));
    EXPECT_FALSE(panel.findChild<QWidget*>(QStringLiteral("voiceCommandPreview.outcomes"))->isVisibleTo(&panel));
    EXPECT_EQ(editor->source(), context.sourceText);
    EXPECT_EQ(editor->instruction(), context.userInstruction);
    auto* replan = editor->findChild<QAbstractButton*>(QStringLiteral("vozudi-ridi-cast-replan"));
    auto* failure = editor->findChild<QLabel*>(QStringLiteral("vozudi-ridi-cast-failure"));
    ASSERT_TRUE(replan && failure);

    editor->findChild<QPlainTextEdit*>(QStringLiteral("vozudi-ridi-cast-source"))->setPlainText(QStringLiteral("Meeting notes: buy tea"));
    replan->click();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked.first(), (QPair<QString, QString> { "Meeting notes: buy tea", "Make tasks" }));
    EXPECT_EQ(replan->text(), CastCopy::text(CastCopy::Key::findingActions, InterfaceLanguage::english));
    EXPECT_FALSE(replan->isEnabled()) << "one replan at a time";
    answer(true);
    ASSERT_TRUE(testing::waitUntil([&] { return failure->isVisibleTo(editor); }, "the failure shown"));
    EXPECT_EQ(failure->text(), CastCopy::text(CastCopy::Key::planningFailed, InterfaceLanguage::english));
    EXPECT_TRUE(editor->isVisibleTo(&panel));
    EXPECT_EQ(editor->source(), QStringLiteral("Meeting notes: buy tea")) << "the typed text stays";
    EXPECT_TRUE(replan->isEnabled());

    replan->click();
    answer(false);
    ASSERT_TRUE(testing::waitUntil([&] { return !editor->isVisibleTo(&panel); }, "the editor closed by the new plan"));
    EXPECT_TRUE(panel.findChild<QWidget*>(QStringLiteral("voiceCommandPreview.outcomes"))->isVisibleTo(&panel));

    // Left while a replan runs: its late failure shows nothing.
    editSource->click();
    ASSERT_TRUE(editor->isVisibleTo(&panel));
    EXPECT_FALSE(failure->isVisibleTo(editor)) << "opened afresh";
    replan->click();
    ASSERT_EQ(asked.size(), 3);
    editor->findChild<QPushButton*>(QStringLiteral("vozudi-ridi-cast-cancel"))->click();
    EXPECT_FALSE(editor->isVisibleTo(&panel));
    answer(true);
    QCoreApplication::processEvents();
    EXPECT_FALSE(model.castSourceEditor());
    EXPECT_FALSE(editor->isVisibleTo(&panel));

    // Escape closes it before anything else.
    editSource->click();
    ASSERT_TRUE(editor->isVisibleTo(&panel));
    EXPECT_TRUE(panel.escape());
    EXPECT_FALSE(editor->isVisibleTo(&panel));
    EXPECT_TRUE(rig.calls.isEmpty()) << "the panel was not cancelled";
}

// The editor laid over a dark panel reads as the panel does: Cancel in the panel's secondary
// words, and the two fields in the panel's fill, not the desktop's white boxes; the look follows
// a change of appearance made while the panel is open.
TEST(VoiceCommandCastSourceEditor, ItsFieldsAndCancelAreDrawnInThePanelsAppearance)
{
    // The words the buttons paint themselves are judged as they are drawn.
    text_fit_witness::installWithoutReport();
    const TarvoAppearanceMode before = TarvoPalette::shared().mode();
    TarvoPalette::shared().apply(TarvoAppearanceMode::light);
    voice_command_panel_test::PanelRig rig;
    const CastContext context = meetingNotes();
    VoiceCommandPreviewPlan plan = planOf({ readyOutcome("o1") });
    plan.castContext = context;
    rig.load(plan);
    VoiceCommandPreviewPanelModel model(rig.store, InterfaceLanguage::german, {}, rig.callbacks());
    VoiceCommandPreviewPanelWidget panel(&model);
    panel.show();
    QCoreApplication::processEvents();
    panel.findChild<QPushButton*>(QStringLiteral("vozudi-ridi-cast-edit-source"))->click();
    auto* editor = panel.findChild<VoiceCommandCastSourceEditor*>();
    ASSERT_TRUE(editor && editor->isVisibleTo(&panel));
    for (const TarvoAppearanceMode mode : { TarvoAppearanceMode::dark, TarvoAppearanceMode::creative, TarvoAppearanceMode::light }) {
        SCOPED_TRACE(int(mode));
        TarvoPalette::shared().apply(mode);
        QCoreApplication::processEvents();
        for (QWidget* each : panel.findChildren<QWidget*>())
            each->repaint();
        for (const shown_window_check::Finding& finding : text_fit_witness::checkWindow(*panel.window())) {
            if (finding.object.contains(QLatin1String("vozudi-ridi-cast")))
                ADD_FAILURE() << finding.kind.toStdString() << ": " << finding.object.toStdString() << " "
                              << finding.measured.toStdString() << " " << finding.text.toStdString();
        }
        for (const char* name : { "vozudi-ridi-cast-source", "vozudi-ridi-cast-instruction" }) {
            auto* field = editor->findChild<QPlainTextEdit*>(QString::fromLatin1(name));
            ASSERT_TRUE(field) << name;
            // A spot of the field's box below its words, inside its padding: the words typed
            // there, in the panel's primary colour, read on it.
            const QImage drawn = panel.window()->grab().toImage();
            const QPoint spot = field->mapTo(panel.window(), QPoint(field->width() / 2, field->height() - 5)) * drawn.devicePixelRatio();
            const QColor box = drawn.pixelColor(spot);
            // The creative panel is glass: as the window check does, over black or white behind it.
            qreal best = 0;
            for (const qreal behind : { 0.0, 1.0 }) {
                const qreal alpha = box.alphaF();
                const auto mix = [&](float channel) { return float(channel * alpha + behind * (1 - alpha)); };
                const QColor under = QColor::fromRgbF(mix(box.redF()), mix(box.greenF()), mix(box.blueF()));
                best = std::max(best, shown_window_check::contrastRatio(TarvoPalette::shared().current().textPrimary, under));
            }
            EXPECT_GE(best, 4.5) << name << " " << box.name(QColor::HexArgb).toStdString();
        }
    }
    TarvoPalette::shared().apply(before);
}

} // namespace
} // namespace venkal
