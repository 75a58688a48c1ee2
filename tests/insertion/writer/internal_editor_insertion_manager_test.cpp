#include "insertion/writer/internal_editor_insertion_manager.h"

#include "tests/support/fakes/scripted_focus_workspace.h"
#include "tests/support/runner/test_wait.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace venkal;

namespace {

// A window of ours with two line edits and a tracked editor, this application active.
struct OwnEditorsDesk {
    bool active = true;
    QWidget window;
    QLineEdit* first = new QLineEdit;
    QLineEdit* second = new QLineEdit;
    VenkalTrackedTextEdit* notes = new VenkalTrackedTextEdit;
    InternalEditorInsertionManager& manager = InternalEditorInsertionManager::shared();

    OwnEditorsDesk()
    {
        manager.resetForTesting();
        manager.applicationIsActive = [this] { return active; };
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(first);
        layout->addWidget(second);
        layout->addWidget(notes);
        window.show();
        QApplication::setActiveWindow(&window);
    }
    ~OwnEditorsDesk() { manager.resetForTesting(); }

    void focusOn(QWidget* widget)
    {
        widget->setFocus();
        EXPECT_TRUE(venkal::testing::waitUntil([&] { return QApplication::focusWidget() == widget; }));
    }
};

TEST(InternalEditorInsertion, InsertsAtTheRecordedRangeAndLeavesTheCaretAfterIt)
{
    OwnEditorsDesk desk;
    desk.first->setText(QStringLiteral("Hello world"));
    desk.focusOn(desk.first);
    desk.first->setSelection(6, 5);
    const auto snapshot = desk.manager.captureActiveContext();
    ASSERT_TRUE(snapshot);
    EXPECT_EQ(snapshot->prefixAnchor, QStringLiteral("Hello "));
    EXPECT_EQ(snapshot->selectedTextAnchor, QStringLiteral("world"));
    EXPECT_FALSE(snapshot->suffixAnchor);

    // The user moves the caret away; the recorded range is what gets replaced.
    desk.first->setCursorPosition(0);
    QSignalSpy edited(desk.first, &QLineEdit::textChanged);
    EXPECT_TRUE(desk.manager.insert(QStringLiteral("  there 🙂\n"), *snapshot));
    EXPECT_EQ(desk.first->text(), QStringLiteral("Hello there 🙂"));
    EXPECT_EQ(desk.first->cursorPosition(), 6 + QStringLiteral("there 🙂").size());
    EXPECT_FALSE(desk.first->hasSelectedText());
    EXPECT_GE(edited.count(), 1);
}

TEST(InternalEditorInsertion, RefusesWhenThePlaceCannotBeProvenAndChangesNothing)
{
    struct Case {
        const char* name;
        QString text;
        std::function<void(OwnEditorsDesk&)> change;
    };
    const std::vector<Case> cases {
        { "only white space", QStringLiteral(" \n\t "), [](OwnEditorsDesk&) {} },
        { "another application active", QStringLiteral("x"), [](OwnEditorsDesk& d) { d.active = false; } },
        { "typed just before the caret", QStringLiteral("x"),
            [](OwnEditorsDesk& d) { d.first->setText(QStringLiteral("Hello, world")); } },
        { "text shifted under the range", QStringLiteral("x"),
            [](OwnEditorsDesk& d) { d.first->setText(QStringLiteral(">Hello world")); } },
        { "editor gone", QStringLiteral("x"), [](OwnEditorsDesk& d) { delete d.first; d.first = nullptr; } },
        { "window closed", QStringLiteral("x"), [](OwnEditorsDesk& d) { d.window.hide(); } },
        { "read only", QStringLiteral("x"), [](OwnEditorsDesk& d) { d.first->setReadOnly(true); } },
        { "over the length limit", QStringLiteral("xxxxxxxx"), [](OwnEditorsDesk& d) { d.first->setMaxLength(12); } },
        { "moved to another window", QStringLiteral("x"),
            [](OwnEditorsDesk& d) {
                d.first->setParent(nullptr);
                d.first->show();
            } },
    };
    for (const Case& c : cases) {
        OwnEditorsDesk desk;
        desk.first->setText(QStringLiteral("Hello world"));
        desk.focusOn(desk.first);
        desk.first->setCursorPosition(6);
        const auto snapshot = desk.manager.captureActiveContext();
        ASSERT_TRUE(snapshot) << c.name;
        c.change(desk);
        const QString before = desk.first ? desk.first->text() : QString();
        EXPECT_FALSE(desk.manager.insert(c.text, *snapshot)) << c.name;
        if (desk.first) {
            EXPECT_EQ(desk.first->text(), before) << c.name;
            delete desk.first; // may have been reparented out of the window
        }
    }
}

TEST(InternalEditorInsertion, SharedFieldOwnerAndTrackedEditorRules)
{
    OwnEditorsDesk desk;
    // Two fields under one owner each: a snapshot of the first does not follow the focus.
    desk.manager.registerEditor(desk.first, desk.first);
    desk.focusOn(desk.first);
    const auto inFirst = desk.manager.captureActiveContext();
    ASSERT_TRUE(inFirst);
    ASSERT_TRUE(inFirst->ownerID);
    desk.manager.registerEditor(desk.first, desk.second); // the shared editor now serves the other field
    EXPECT_FALSE(desk.manager.insert(QStringLiteral("x"), *inFirst));

    // A tracked editor that took the focus is captured even when nothing has the focus now,
    // and a snapshot of an empty editor inserts at its clamped location whatever was typed.
    desk.focusOn(desk.notes);
    desk.notes->clearFocus();
    const auto inNotes = desk.manager.captureActiveContext();
    ASSERT_TRUE(inNotes);
    EXPECT_FALSE(inNotes->prefixAnchor || inNotes->suffixAnchor || inNotes->selectedTextAnchor);
    desk.notes->setPlainText(QStringLiteral("typed since"));
    EXPECT_TRUE(desk.manager.insert(QStringLiteral("Note"), *inNotes));
    EXPECT_EQ(desk.notes->toPlainText(), QStringLiteral("Notetyped since"));
    EXPECT_EQ(desk.notes->textCursor().position(), 4);
}

TEST(InternalEditorInsertion, AnotherFrontmostProcessRefusesCapture)
{
    OwnEditorsDesk desk;
    venkal::testing::ScriptedFocusWorkspace workspace;
    workspace.ownProcess = 100;
    workspace.setFrontmost(RunningApplication { 812, QStringLiteral("org.example.Editor"), {}, QStringLiteral("Editor") });
    desk.manager.workspace = &workspace;
    desk.focusOn(desk.first);
    EXPECT_FALSE(desk.manager.captureActiveContext());
    workspace.setFrontmost(RunningApplication { 100, QStringLiteral("Venkal"), {}, QStringLiteral("Venkal") });
    EXPECT_TRUE(desk.manager.captureActiveContext());
}

} // namespace
