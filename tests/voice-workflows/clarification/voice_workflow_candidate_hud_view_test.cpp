#include "voice-workflows/clarification/voice_workflow_candidate_hud_view_model.h"
#include "voice-workflows/clarification/voice_workflow_candidate_hud_view_widget.h"

#include "app/design/hud/status_hud_view_widget.h"
#include "insertion/hud/status_hud_view_model.h"
#include "tests/support/runner/test_wait.h"
#include "tests/support/widgets/text_fit.h"
#include "ui-kit/animation/animation_clock.h"

#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

namespace venkal {
namespace candidate_hud_view_test {

using Model = VoiceWorkflowCandidateHUDViewModel;
using Row = Model::Row;

QList<Row> rows(int count)
{
    QList<Row> list;
    for (int index = 0; index < count; ++index) {
        Row row;
        row.id = QStringLiteral("step-%1").arg(index);
        row.title = QStringLiteral("%1. Notes").arg(index + 1);
        row.subtitle = QStringLiteral("Personal");
        list.append(row);
    }
    return list;
}

TEST(VoiceWorkflowCandidateHUDViewModelTest, MeasuresAndLabels)
{
    EXPECT_EQ(Model(rows(6), 0).maximumListHeight(), 250);
    EXPECT_EQ(Model(rows(2), 0, 2, 40).maximumListHeight(), 86);
    EXPECT_FALSE(Model(rows(3), 0).showsScrollIndicators());
    EXPECT_FALSE(Model(rows(4), 0).showsScrollIndicators());
    EXPECT_TRUE(Model(rows(5), 0).showsScrollIndicators());

    Row row;
    row.title = QStringLiteral("Calendar");
    EXPECT_EQ(Model::rowAccessibilityLabel(row), QStringLiteral("Calendar"));
    EXPECT_EQ(Model::iconFallbackText(row), QStringLiteral("Calendar"));
    row.subtitle = QStringLiteral("Work");
    row.preview = QStringLiteral("Dentist at 3");
    row.badge = QStringLiteral("Needs review");
    row.iconFallbackText = QStringLiteral("Evolution");
    EXPECT_EQ(Model::rowAccessibilityLabel(row), QStringLiteral("Calendar, Work, Dentist at 3, Needs review"));
    EXPECT_EQ(Model::iconFallbackText(row), QStringLiteral("Evolution"));
}

TEST(VoiceWorkflowCandidateHUDViewModelTest, ScrollsOnlyWhenTheHighlightMoves)
{
    const Model model(rows(6), 5);
    EXPECT_FALSE(model.scrollTargetAfterChange(std::nullopt)) << "the first display scrolls nowhere";
    EXPECT_FALSE(model.scrollTargetAfterChange(5));
    EXPECT_EQ(model.scrollTargetAfterChange(4), 5);
    EXPECT_FALSE(Model(rows(6), 6).scrollTargetAfterChange(0)) << "off the rows";
    EXPECT_FALSE(Model(rows(6), -1).scrollTargetAfterChange(0));

    EXPECT_EQ(Model::centredOffset(200, 58, 250, 600), 200 + 29 - 125);
    EXPECT_EQ(Model::centredOffset(10, 58, 250, 600), 0) << "not above the content";
    EXPECT_EQ(Model::centredOffset(320, 58, 250, 378), 128) << "not past its end";
    EXPECT_EQ(Model::centredOffset(0, 58, 250, 100), 0) << "content shorter than the list";
}

class VoiceWorkflowCandidateHUDViewTest : public ::testing::Test {
protected:
    void TearDown() override { AnimationClock::installShared(nullptr); }
    ManualAnimationClock clock;
};

TEST_F(VoiceWorkflowCandidateHUDViewTest, ShortListsNeitherScrollNorShowTheBar)
{
    VoiceWorkflowCandidateHUDViewWidget view(Model(rows(3), 1), nullptr, &clock);
    view.resize(320, view.sizeHint().height());
    EXPECT_EQ(view.listHeight(), 3 * 58 + 2 * 6);
    EXPECT_EQ(view.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    ASSERT_TRUE(view.row(1));
    EXPECT_EQ(view.row(1)->objectName(), QStringLiteral("voice-workflow-candidate-1"));
    EXPECT_EQ(view.row(1)->accessibleName(), QStringLiteral("2. Notes, Personal"));
    view.setSelectedIndex(2);
    clock.advance(1);
    EXPECT_EQ(view.scrollOffset(), 0);
}

// A step's title and the line under it wrap at the panel's width: read whole in a language whose
// words run long, the row as tall as its lines, a short row as it was.
TEST_F(VoiceWorkflowCandidateHUDViewTest, LongTitlesAndSubtitlesWrapWhole)
{
    QList<Row> list = rows(2);
    list[1].title = QStringLiteral("2. Aufgabe erstellen: Die Zahnärztin anrufen und den Termin für nächste Woche verschieben");
    list[1].subtitle = QStringLiteral("Todoist · Braucht dich: Verbinde zuerst eine Foto-App, damit das Album geteilt werden kann");
    list[1].badge = QStringLiteral("Aufgabe");
    VoiceWorkflowCandidateHUDViewWidget view(Model(list, -1), nullptr, &clock);
    view.setObjectName(QStringLiteral("candidates"));
    view.resize(320, view.sizeHint().height());
    view.show();
    EXPECT_EQ(testing::cutTexts(view), QStringList());
    EXPECT_EQ(view.rowGeometry(0).height(), 58);
    EXPECT_GT(view.rowGeometry(1).height(), 58 + 20) << "the wrapped lines make the row taller";
    EXPECT_EQ(view.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff) << "two rows fit";

    // Four rows that wrap are taller than the list: the bar says that more follows.
    QList<Row> four = rows(4);
    for (Row& row : four) {
        row.title = list[1].title;
        row.subtitle = list[1].subtitle;
    }
    VoiceWorkflowCandidateHUDViewWidget tall(Model(four, -1), nullptr, &clock);
    tall.resize(320, tall.sizeHint().height());
    tall.show();
    EXPECT_EQ(tall.height(), 250);
    EXPECT_EQ(tall.verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
    // At the width the bar leaves them, each row is as tall as its lines.
    tall.setObjectName(QStringLiteral("tall"));
    for (const int width : { 300, 280, 272 }) {
        tall.resize(width, 250);
        EXPECT_EQ(testing::cutTexts(tall), QStringList()) << width;
    }
    QList<Row> french = rows(4);
    french[2].title = QStringLiteral("3. Créer une tâche: Share the album");
    french[2].subtitle = QStringLiteral("Todoist · Attend votre action : Connect a photo app first");
    french[2].badge = QStringLiteral("Tâche");
    for (Row& row : french)
        row.title = QStringLiteral("3. Créer une tâche: Share the album"), row.badge = QStringLiteral("Tâche");
    VoiceWorkflowCandidateHUDViewWidget frenchView(Model(french, -1), nullptr, &clock);
    frenchView.setObjectName(QStringLiteral("french"));
    frenchView.resize(280, frenchView.sizeHint().height());
    frenchView.show();
    EXPECT_EQ(testing::cutTexts(frenchView), QStringList());
    EXPECT_EQ(testing::cutTexts(tall), QStringList());
    for (int index = 0; index < 4; ++index)
        EXPECT_EQ(tall.row(index)->height(), tall.row(index)->heightForWidth(tall.row(index)->width())) << index;
}

TEST_F(VoiceWorkflowCandidateHUDViewTest, MovingToTheSixthRowCentresItInTime)
{
    VoiceWorkflowCandidateHUDViewWidget view(Model(rows(6), 4), nullptr, &clock);
    view.resize(320, view.sizeHint().height());
    view.show();
    EXPECT_EQ(view.height(), 250);
    EXPECT_EQ(view.verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
    EXPECT_EQ(view.scrollOffset(), 0);
    view.setSelectedIndex(5);
    EXPECT_TRUE(view.isScrolling());
    clock.advance(0.06);
    const int halfway = view.scrollOffset();
    clock.advance(0.07);
    QCoreApplication::processEvents();
    // The view's ticker (every 16 ms) applies the finished scroll: waited for, not slept on,
    // since a loaded machine can let a fixed sleep pass before the timer fires.
    const auto centredOffset = [&] {
        const QRect row = view.rowGeometry(5);
        const int offset
            = int(Model::centredOffset(row.top(), row.height(), view.viewport()->height(), view.widget()->height()));
        return std::min(offset, view.verticalScrollBar()->maximum());
    };
    EXPECT_TRUE(testing::waitUntil([&] { return view.scrollOffset() == centredOffset(); }, "the sixth row centred"));
    const QRect sixth = view.rowGeometry(5);
    const int content = view.widget()->height();
    const int expected = int(Model::centredOffset(sixth.top(), sixth.height(), view.viewport()->height(), content));
    EXPECT_GT(expected, 0);
    EXPECT_EQ(view.scrollOffset(), std::min(expected, view.verticalScrollBar()->maximum()));
    EXPECT_FALSE(view.isScrolling());
    EXPECT_LE(halfway, view.scrollOffset());
}

TEST_F(VoiceWorkflowCandidateHUDViewTest, TheStatusPanelsNextListContinuesTheScroll)
{
    AnimationClock::installShared(&clock);
    QWidget host;
    auto* first = VoiceWorkflowCandidateHUDViewWidget::forStatusPanel(rows(6), 0, &host);
    first->resize(320, first->sizeHint().height());
    first->show();
    auto* moved = VoiceWorkflowCandidateHUDViewWidget::forStatusPanel(rows(6), 5, &host);
    moved->resize(320, moved->sizeHint().height());
    EXPECT_TRUE(moved->isScrolling()) << "the same rows with a new highlight scroll to it";
    delete first;
    auto* other = VoiceWorkflowCandidateHUDViewWidget::forStatusPanel(rows(5), 4, &host);
    EXPECT_FALSE(other->isScrolling()) << "other rows are a first display";
}

TEST_F(VoiceWorkflowCandidateHUDViewTest, StatusPanelDrawsItsRowsWithTheInstalledList)
{
    StatusHUDViewWidget::setCandidateListFactory(
        [](const QList<Row>& shown, int selected, QWidget* parent) -> QWidget* {
            return VoiceWorkflowCandidateHUDViewWidget::forStatusPanel(shown, selected, parent);
        });
    StatusHUDController controller;
    StatusHUDViewModel model;
    model.presentation.kind = StatusHUDController::Kind::candidateSelection;
    model.presentation.title = QStringLiteral("Choose where to save");
    model.presentation.candidateRows = rows(6);
    model.presentation.selectedCandidateIndex = 1;
    model.panelSize = QSize(348, 420);
    model.basePanelHeight = 420;
    StatusHUDViewWidget view(model, controller.recordingLevel(), nullptr);
    auto* list = qobject_cast<VoiceWorkflowCandidateHUDViewWidget*>(view.candidateList());
    StatusHUDViewWidget::setCandidateListFactory(nullptr);
    ASSERT_TRUE(list);
    EXPECT_EQ(list->height(), 250);
    EXPECT_EQ(list->model().selectedIndex(), 1);
    EXPECT_EQ(list->model().rows().size(), 6);

    StatusHUDViewWidget plain(model, controller.recordingLevel(), nullptr);
    EXPECT_FALSE(plain.candidateList());
}

// The chooser's card as the controller sizes it: with any number of rows, a detail or a text
// field, the list stays above the actions and shows whole up to its own maximum, where it scrolls.
TEST_F(VoiceWorkflowCandidateHUDViewTest, TheListNeverRunsUnderTheActions)
{
    StatusHUDViewWidget::setCandidateListFactory(
        [](const QList<Row>& shown, int selected, QWidget* parent) -> QWidget* {
            return VoiceWorkflowCandidateHUDViewWidget::forStatusPanel(shown, selected, parent);
        });
    StatusHUDController controller;
    for (const int count : { 1, 2, 3, 4, 6 }) {
        for (const bool detail : { false, true }) {
            for (const bool field : { false, true }) {
                StatusHUDController::Presentation presentation;
                presentation.kind = StatusHUDController::Kind::candidateSelection;
                presentation.title = QStringLiteral("Choose where to save");
                presentation.candidateRows = rows(count);
                presentation.selectedCandidateIndex = 0;
                if (detail) {
                    presentation.detail = QStringLiteral("Pick the app this note goes to. It is remembered for next time.");
                    presentation.showsDetail = true;
                }
                if (field)
                    presentation.textInput = StatusHUDController::TextInput {};
                for (const char* title : { "Cancel ⎋", "Write ↵" }) {
                    StatusHUDController::Action action;
                    action.title = QString::fromUtf8(title);
                    presentation.actions.append(action);
                }
                StatusHUDViewModel model;
                model.presentation = presentation;
                model.basePanelHeight = StatusHUDController::basePanelHeight(presentation);
                model.panelSize = QSize(StatusHUDController::expandedWidth,
                    model.basePanelHeight + (field ? StatusHUDController::textInputExtraHeight : 0));
                StatusHUDViewWidget view(model, controller.recordingLevel(), nullptr);
                const std::string shown = std::to_string(count) + " rows" + (detail ? ", detail" : "") + (field ? ", field" : "");
                QWidget* list = view.candidateList();
                ASSERT_TRUE(list) << shown;
                const QList<QRectF> actions = view.actionRects();
                ASSERT_EQ(actions.size(), 2) << shown;
                EXPECT_LE(QRectF(list->geometry()).bottom(), actions.first().top()) << shown;
                EXPECT_EQ(list->height(), list->sizeHint().height()) << shown << ": the list is cut short";
                EXPECT_LE(list->height(), 250) << shown;
            }
        }
    }
    StatusHUDViewWidget::setCandidateListFactory(nullptr);
}

} // namespace candidate_hud_view_test
} // namespace venkal
