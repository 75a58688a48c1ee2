#include "content-action-flows/settings/content_action_creator_sheet_widget.h"

#include "app/design/controls/chrome/venkal_menu_chrome_widget.h"
#include "content-actions/settings/content_action_creator_model.h"
#include "ui-kit/layout/menu_rows.h"
#include "tests/support/runner/test_wait.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace venkal {
namespace {

using testing::waitUntil;

// A shown creator with a connected note app, so that either result has a body of its own.
struct CreatorRig {
    CreatorRig()
    {
        ContentActionCreatorModel::Inputs inputs;
        inputs.language = [] { return InterfaceLanguage::english; };
        inputs.connectors = [] {
            QList<VoiceWorkflowConnectorConfig> connectors;
            for (const VoiceWorkflowConnectorKind kind : { VoiceWorkflowConnectorKind::notionAPI, VoiceWorkflowConnectorKind::appleNotes }) {
                VoiceWorkflowConnectorConfig notes;
                notes.kind = kind;
                connectors.append(notes);
            }
            return connectors;
        };
        auto owned = std::make_unique<ContentActionCreatorModel>(std::move(inputs));
        model = owned.get();
        model->appeared();
        sheet = std::make_unique<ContentActionCreatorSheetWidget>(std::move(owned));
        sheet->show();
    }

    QAbstractButton* segment(ContentActionOutputMode mode) const
    {
        return sheet->findChild<QAbstractButton*>(
            mode == ContentActionOutputMode::text ? QStringLiteral("result-text") : QStringLiteral("result-create"));
    }
    // The field the body shows now: the instruction of a text result, the destination of a
    // created one.
    QString body() const
    {
        for (const char* name : { "instruction", "destination" }) {
            QWidget* field = sheet->findChild<QWidget*>(QString::fromLatin1(name));
            if (field && field->isVisibleTo(sheet.get()))
                return QString::fromLatin1(name);
        }
        return {};
    }

    ContentActionCreatorModel* model = nullptr;
    std::unique_ptr<ContentActionCreatorSheetWidget> sheet;
};

using Choose = std::function<void(QAbstractButton*)>;

// A click and a screen reader's toggle are one choice: each step leaves exactly the chosen
// segment checked, for the eye and for the reader, and the body follows it. Choosing the
// chosen one again keeps it.
TEST(ContentActionCreatorSheet, AClickAndAReadersToggleChooseTheSameWay)
{
    const struct {
        const char* road;
        Choose choose;
    } roads[] = {
        { "click", [](QAbstractButton* segment) { QTest::mouseClick(segment, Qt::LeftButton); } },
        { "reader's toggle",
            [](QAbstractButton* segment) {
                QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(segment);
                ASSERT_NE(reader, nullptr);
                ASSERT_NE(reader->actionInterface(), nullptr);
                ASSERT_TRUE(reader->actionInterface()->actionNames().contains(QAccessibleActionInterface::toggleAction()));
                reader->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
            } },
    };
    const struct {
        ContentActionOutputMode chosen;
        const char* body;
    } steps[] = {
        { ContentActionOutputMode::create, "destination" },
        { ContentActionOutputMode::text, "instruction" },
        { ContentActionOutputMode::text, "instruction" },
        { ContentActionOutputMode::create, "destination" },
        { ContentActionOutputMode::create, "destination" },
    };
    for (const auto& road : roads) {
        SCOPED_TRACE(road.road);
        CreatorRig rig;
        ASSERT_EQ(rig.model->outputMode(), ContentActionOutputMode::text);
        int step = 0;
        for (const auto& expected : steps) {
            SCOPED_TRACE(step++);
            road.choose(rig.segment(expected.chosen));
            ASSERT_TRUE(waitUntil([&] { return rig.body() == QString::fromLatin1(expected.body); }, "the body follows the choice"))
                << "shows " << rig.body().toStdString();
            EXPECT_EQ(rig.model->outputMode(), expected.chosen);
            for (const ContentActionOutputMode mode : { ContentActionOutputMode::text, ContentActionOutputMode::create }) {
                const bool chosen = mode == expected.chosen;
                QAbstractButton* segment = rig.segment(mode);
                EXPECT_EQ(segment->isChecked(), chosen) << segment->text().toStdString();
                EXPECT_EQ(QAccessible::queryAccessibleInterface(segment)->state().checked, chosen) << segment->text().toStdString();
            }
        }
    }
}

// The destination is the kit's pull-down, read as a combo box showing its choice; its rows are
// the connected note apps, and choosing one is the destination chosen.
TEST(ContentActionCreatorSheet, TheDestinationOpensTheKitsRowsAndReadsAsAComboBox)
{
    CreatorRig rig;
    rig.model->setOutputMode(ContentActionOutputMode::create);
    VenkalMenuChromeWidget* picker = rig.sheet->destinationPicker();
    ASSERT_NE(picker, nullptr);
    QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(picker);
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->role(), QAccessible::ComboBox);
    EXPECT_EQ(reader->text(QAccessible::Value), rig.model->destinationTitle(rig.model->connectorKind()));
    picker->click();
    ASSERT_TRUE(waitUntil([] { return QApplication::activePopupWidget() != nullptr; }, "the destinations shown"));
    ASSERT_EQ(QApplication::activePopupWidget(), picker->openMenu()) << "the kit's rows, not the platform's list";
    const QList<VoiceWorkflowConnectorKind> offered = rig.model->connectedNoteDestinations();
    ASSERT_EQ(picker->openMenu()->rows().size(), offered.size());
    ASSERT_GE(offered.size(), 2);
    const int other = offered.indexOf(rig.model->connectorKind()) == 0 ? 1 : 0;
    picker->openMenu()->rows().at(other)->click();
    ASSERT_TRUE(waitUntil([&] { return rig.model->connectorKind() == offered.at(other); }, "the destination chosen"));
    EXPECT_EQ(picker->text(), rig.model->destinationTitle(offered.at(other)));
    EXPECT_EQ(reader->text(QAccessible::Value), picker->text());
}

} // namespace
} // namespace venkal
