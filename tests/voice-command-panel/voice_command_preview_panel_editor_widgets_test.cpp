// The outcome editors as widgets, off screen: one editor of each kind under Edit, labelled and
// plain text, each sending what it holds only when the user settles on it.

#include "tests/support/runner/test_wait.h"
#include "voice-command-panel/editors/voice_command_field_editor.h"
#include "tests/voice-command-panel/voice_command_preview_panel_rig.h"
#include "voice-command-panel/editors/voice_command_outcome_editors.h"
#include "voice-command-panel/voice_command_preview_panel_widget.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace venkal {
namespace {

using namespace voice_command_panel_test;
using voice_command_test::appCandidate;
using voice_command_test::planOf;
using voice_command_test::priorityValue;
using voice_command_test::readyOutcome;
using Model = VoiceCommandPreviewPanelModel;

template <typename T> T* partOf(QWidget& panel, const QString& name)
{
    return panel.findChild<T*>(QStringLiteral("voiceCommandPreview.") + name);
}

TEST(VoiceCommandPreviewPanelEditorWidgets, AChoiceMovedWithTheArrowsIsSentOnlyOnReturn)
{
    PanelRig rig;
    VoiceCommandPreviewOutcome task = readyOutcome("o1", VoiceCommandOutcomeKind::task);
    task.canonicalFields.insert("priority", { priorityValue("low"), VoiceCommandFieldOrigin::explicitSource, {} });
    task.appAlternatives = { appCandidate("notes", "t2") };
    rig.load(planOf({ task }));
    Model model(rig.store, InterfaceLanguage::english, { { "t1", "Inbox" }, { "t2", "Errands" } }, rig.callbacks());
    VoiceCommandPreviewPanelWidget panel(&model);
    panel.show();
    partOf<QPushButton>(panel, "outcomeEdit")->click();
    auto* place = partOf<QComboBox>(panel, "targetPicker");
    ASSERT_TRUE(place && place->isVisibleTo(&panel));
    EXPECT_EQ(place->currentText(), QStringLiteral("Inbox"));

    // By name: Errands stands above Inbox.
    QTest::keyClick(place, Qt::Key_Up);
    EXPECT_EQ(place->currentText(), QStringLiteral("Errands"));
    EXPECT_TRUE(rig.store->localMutations().isEmpty());
    QTest::keyClick(place, Qt::Key_Return);
    ASSERT_EQ(rig.store->localMutations().size(), 1);
    EXPECT_EQ(rig.store->localMutations().last().targetToken, QStringLiteral("t2"));
    EXPECT_TRUE(rig.calls.isEmpty()) << "Return in an editor confirms nothing";
}

// Leaving a choice moved with the arrows sends it, and the editors made again for the new plan
// keep the keyboard where it went.
TEST(VoiceCommandPreviewPanelEditorWidgets, LeavingAMovedChoiceSendsItAndTheKeyboardStaysWhereItWent)
{
    PanelRig rig;
    VoiceCommandPreviewOutcome note = readyOutcome("o1");
    note.appAlternatives = { appCandidate("notes", "t2"), appCandidate("notes", "t3") };
    rig.load(planOf({ note }));
    Model model(rig.store, InterfaceLanguage::english, {}, rig.callbacks());
    VoiceCommandPreviewPanelWidget panel(&model);
    panel.show();
    QApplication::setActiveWindow(&panel);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&panel));
    partOf<QPushButton>(panel, "outcomeEdit")->click();
    auto* place = partOf<QComboBox>(panel, "targetPicker");
    ASSERT_TRUE(place);
    ASSERT_EQ(QApplication::focusWidget(), place);
    EXPECT_EQ(place->currentText(), QStringLiteral("t1"));

    QTest::keyClick(place, Qt::Key_Down);
    EXPECT_EQ(place->currentText(), QStringLiteral("t2"));
    EXPECT_TRUE(rig.store->localMutations().isEmpty());
    // Tab away: the place is sent on the way.
    QTest::keyClick(place, Qt::Key_Tab);
    ASSERT_TRUE(testing::waitUntil([&] { return rig.store->localMutations().size() == 1; }, "the place sent on leaving"));
    EXPECT_EQ(rig.store->localMutations().last().targetToken, QStringLiteral("t2"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QWidget* focused = QApplication::focusWidget();
    ASSERT_TRUE(focused);
    EXPECT_TRUE(panel.isAncestorOf(focused));
    EXPECT_TRUE(focused->isVisible()) << focused->objectName().toStdString();
}

// A refused list keeps what was typed, to be put right, in its card's field row; the place
// names, which come from the backend, are never read as markup.
TEST(VoiceCommandPreviewPanelEditorWidgets, ARefusedInputStaysAsTypedAndBackendNamesArePlainText)
{
    PanelRig rig;
    VoiceCommandPreviewOutcome note = readyOutcome("o1");
    note.appAlternatives = { appCandidate("notes", "t2") };
    note.canonicalFields.insert("tags", { voice_command_test::listValue({ "home" }), VoiceCommandFieldOrigin::explicitSource, {} });
    rig.load(planOf({ note }));
    Model model(rig.store, InterfaceLanguage::english, { { "t1", "<b>Inbox</b>" }, { "t2", "Garden" } }, rig.callbacks());
    VoiceCommandPreviewPanelWidget panel(&model);
    panel.show();

    auto* tags = panel.findChild<VoiceCommandFieldEditor*>(QStringLiteral("voiceCommandPreview.field.tags"));
    ASSERT_TRUE(tags);
    EXPECT_TRUE(tags->isVisibleTo(&panel)) << "the card's fields stand without opening anything";
    tags->beginEditing();
    QStringList tooMany;
    for (int index = 0; index < 65; ++index)
        tooMany << QStringLiteral("t%1").arg(index);
    tags->setText(tooMany.join(','));
    tags->commit();
    ASSERT_TRUE(testing::waitUntil([&] { return model.refusal("o1", "tags") == QStringLiteral("Up to 64 entries of up to 512 characters each"); },
        "the refusal"));
    EXPECT_TRUE(rig.store->localMutations().isEmpty());
    EXPECT_EQ(tags->text(), tooMany.join(',')) << "what was typed stays";
    EXPECT_TRUE(tags->isEditing());

    tags->setText(QStringLiteral("garden"));
    tags->commit();
    ASSERT_TRUE(testing::waitUntil([&] { return rig.store->localMutations().size() == 1; }, "the tags sent"));
    EXPECT_EQ(rig.store->localMutations().last().value, voice_command_test::listValue({ "garden" }));
    EXPECT_TRUE(model.refusal("o1", "tags").isEmpty());

    partOf<QPushButton>(panel, "outcomeEdit")->click();
    auto* place = partOf<QComboBox>(panel, "targetPicker");
    ASSERT_TRUE(place);
    EXPECT_EQ(place->itemText(place->findData(QStringLiteral("t1"))), QStringLiteral("<b>Inbox</b>"));
    for (const QLabel* label : panel.findChildren<QLabel*>())
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->objectName().toStdString();
}

} // namespace
} // namespace venkal
