#include "content-action-flows/settings/content_action_settings_card_widget.h"

#include "app/design/controls/buttons/venkal_button_widget.h"
#include "app/design/controls/surfaces/venkal_control_look.h"
#include "app/design/controls/chrome/venkal_menu_chrome_widget.h"
#include "tests/support/runner/test_wait.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QGraphicsOpacityEffect>
#include <QLayout>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace venkal {
namespace {

using testing::waitUntil;

ContentActionDefinition cardAction(const QString& id, ContentActionOrigin origin, ContentActionKind kind)
{
    ContentActionDefinition definition;
    definition.id = id;
    definition.origin = origin;
    definition.kind = kind;
    definition.title = id;
    definition.instruction = QStringLiteral("Make it short");
    definition.systemImageName = QStringLiteral("sparkles");
    return definition;
}

// A card over a configuration it owns, recording every operation its controls call and every
// sheet its makers are asked for.
class ContentActionSettingsCard : public ::testing::Test {
protected:
    void SetUp() override
    {
        configuration.upsertCustomAction(cardAction(QStringLiteral("custom.short"), ContentActionOrigin::custom, ContentActionKind::customText));
        configuration.setHidden(true, QStringLiteral("custom.short"));
        auto catalog = std::make_shared<OfficialCatalog>();
        OfficialCatalogEntry entry;
        entry.id = QStringLiteral("official.tone");
        entry.kind = QStringLiteral("smart_action");
        entry.host = QStringLiteral("smart_actions");
        OfficialCatalogParameter tone;
        tone.key = QStringLiteral("zz_tone");
        tone.values = { QStringLiteral("calm") };
        tone.typedDefault = QStringLiteral("calm");
        entry.parameters = { tone };
        catalog->entries = { entry };
        catalog->discoverEnabled = true;
        discover.cachedCatalog = catalog;
        ContentActionDefinition official = cardAction(entry.id, ContentActionOrigin::official, ContentActionKind::official);
        configuration.customActions.append(official);
        configuration.orderedActionIDs.append(official.id);
    }

    ContentActionSettingsCardWidget& card()
    {
        if (m_card)
            return *m_card;
        ContentActionSettingsListModel::Inputs inputs;
        inputs.configuration = [this] { return configuration; };
        inputs.discover = [this] { return discover; };
        inputs.language = [] { return InterfaceLanguage::english; };
        inputs.operations.reset = [this] { calls << QStringLiteral("reset"); };
        inputs.operations.move = [this](const QString& id, int offset) { calls << QStringLiteral("move %1 %2").arg(id).arg(offset); };
        inputs.operations.setHidden = [this](bool hidden, const QString& id) {
            calls << QStringLiteral("hidden %1 %2").arg(id, hidden ? QStringLiteral("yes") : QStringLiteral("no"));
        };
        inputs.operations.remove = [this](const QString& id) { calls << QStringLiteral("remove ") + id; };
        inputs.operations.duplicate = [this](const QString& id) { calls << QStringLiteral("duplicate ") + id; };
        ContentActionSettingsCardWidget::SheetMakers makers;
        makers.editor = [this](const ContentActionEditorRequest& request, QWidget*, std::function<void()> closed) {
            sheets << QStringLiteral("editor ") + request.identity();
            closers.append(std::move(closed));
            return openSheet();
        };
        makers.catalogPicker = [this](QWidget*, std::function<void()> closed) {
            sheets << QStringLiteral("picker");
            closers.append(std::move(closed));
            return openSheet();
        };
        makers.parameters = [this](const OfficialCatalogEntry& entry, QWidget*, std::function<void()> closed) {
            sheets << QStringLiteral("parameters ") + entry.id;
            closers.append(std::move(closed));
            return openSheet();
        };
        m_card = std::make_unique<ContentActionSettingsCardWidget>(
            std::make_unique<ContentActionSettingsListModel>(std::move(inputs)), std::move(makers));
        m_card->resize(640, 600);
        return *m_card;
    }

    QWidget* openSheet()
    {
        auto* sheet = new QWidget;
        sheet->setAttribute(Qt::WA_DeleteOnClose);
        return sheet;
    }

    QWidget* row(const QString& id)
    {
        const QList<ContentActionSettingsListModel::Row> rows = card().model().rows();
        for (const ContentActionSettingsListModel::Row& each : rows) {
            if (each.definition.id == id)
                return card().findChild<QWidget*>(QStringLiteral("row-%1").arg(each.index));
        }
        return nullptr;
    }

    QAbstractButton* button(const QString& id, const QString& name)
    {
        QWidget* shown = row(id);
        return shown ? shown->findChild<QAbstractButton*>(name) : nullptr;
    }

    // "Add action" opened by a click, as a person opens it.
    QPointer<MenuRowPopup> openAddMenu()
    {
        card().show();
        VenkalMenuChromeWidget* add = card().addMenu();
        EXPECT_TRUE(waitUntil([&] { return add->isVisible(); }, "the card shown"));
        QApplication::setActiveWindow(&card());
        QTest::mouseClick(add, Qt::LeftButton);
        EXPECT_TRUE(waitUntil([&] { return add->openMenu() && add->openMenu()->isVisible(); }, "the add menu open"));
        return add->openMenu();
    }

    // The open menu's rows: each title, and whether it can be chosen.
    using AddRows = QList<std::pair<QString, bool>>;
    static AddRows rowsOf(const MenuRowPopup& menu)
    {
        AddRows rows;
        for (const MenuRowButton* each : menu.rows())
            rows.append({ each->text(), each->isEnabled() });
        return rows;
    }

    // Opens the add menu and clicks the row of that title.
    void chooseToAdd(const QString& title)
    {
        QPointer<MenuRowPopup> menu = openAddMenu();
        ASSERT_TRUE(menu);
        for (MenuRowButton* each : menu->rows()) {
            if (each->text() == title)
                QTest::mouseClick(each, Qt::LeftButton);
        }
        ASSERT_TRUE(waitUntil([&] { return menu.isNull(); }, "the add menu closed by the choice"));
    }

    ContentActionConfiguration configuration = ContentActionConfiguration::defaultConfiguration();
    DiscoverState discover;
    QStringList calls;
    QStringList sheets;
    QList<std::function<void()>> closers;

private:
    std::unique_ptr<ContentActionSettingsCardWidget> m_card;
};

TEST_F(ContentActionSettingsCard, EachRowOffersItsOwnButtonsAndTheyReachTheirOperations)
{
    const QString first = card().model().rows().first().definition.id;
    const QString last = card().model().rows().last().definition.id;
    ASSERT_TRUE(button(first, QStringLiteral("move-up")));
    EXPECT_FALSE(button(first, QStringLiteral("move-up"))->isEnabled());
    EXPECT_TRUE(button(first, QStringLiteral("move-down"))->isEnabled());
    EXPECT_FALSE(button(last, QStringLiteral("move-down"))->isEnabled());
    // Built-in: copy only; custom: pencil and trash; official: trash only.
    EXPECT_TRUE(button(first, QStringLiteral("duplicate")));
    EXPECT_FALSE(button(first, QStringLiteral("delete")));
    EXPECT_TRUE(button(QStringLiteral("custom.short"), QStringLiteral("edit")));
    EXPECT_TRUE(button(QStringLiteral("custom.short"), QStringLiteral("delete")));
    EXPECT_FALSE(button(QStringLiteral("official.tone"), QStringLiteral("edit")));
    EXPECT_TRUE(button(QStringLiteral("official.tone"), QStringLiteral("delete")));
    EXPECT_FALSE(button(QStringLiteral("official.tone"), QStringLiteral("duplicate")));

    // A hidden row is dimmed and its switch is off; the others are drawn whole.
    auto* dimmed = qobject_cast<QGraphicsOpacityEffect*>(row(QStringLiteral("custom.short"))->graphicsEffect());
    ASSERT_TRUE(dimmed);
    EXPECT_DOUBLE_EQ(dimmed->opacity(), 0.58);
    EXPECT_FALSE(button(QStringLiteral("custom.short"), QStringLiteral("show"))->isChecked());
    EXPECT_FALSE(row(first)->graphicsEffect());
    EXPECT_TRUE(button(first, QStringLiteral("show"))->isChecked());

    QTest::mouseClick(button(first, QStringLiteral("move-down")), Qt::LeftButton);
    QTest::mouseClick(button(QStringLiteral("custom.short"), QStringLiteral("show")), Qt::LeftButton);
    QTest::mouseClick(button(QStringLiteral("official.tone"), QStringLiteral("delete")), Qt::LeftButton);
    QTest::mouseClick(button(first, QStringLiteral("duplicate")), Qt::LeftButton);
    QTest::mouseClick(card().findChild<QAbstractButton*>(QStringLiteral("reset")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return calls.size() == 5; }, "the five operations"));
    EXPECT_EQ(calls,
        (QStringList { QStringLiteral("reset"), QStringLiteral("move %1 1").arg(first), QStringLiteral("hidden custom.short no"),
            QStringLiteral("remove official.tone"), QStringLiteral("duplicate ") + first }))
        << "the reset runs at once, the row's buttons one turn later, after their own click returned";
}

// The heading's two controls stand side by side in one face: the Reset button's, the medium
// size's label.
TEST_F(ContentActionSettingsCard, ResetAndAddAreLabelledInOneFace)
{
    auto* reset = card().findChild<VenkalButtonWidget*>(QStringLiteral("reset"));
    auto* add = card().findChild<VenkalMenuChromeWidget*>(QStringLiteral("add-menu"));
    ASSERT_TRUE(reset && add);
    const VenkalButtonMetrics metrics = VenkalButtonMetrics::of(reset->model().size);
    EXPECT_EQ(add->labelFont().pixelSize(), int(metrics.labelPixelSize));
    EXPECT_EQ(add->labelFont().weight(), VenkalControlLook::figtree(VenkalControlLook::Weight::regular, 16).weight());
    EXPECT_EQ(add->model().size, reset->model().size);
}

TEST_F(ContentActionSettingsCard, TheRowsAndTheAddMenuFollowTheConfigurationOnRefresh)
{
    const QString fromCatalog = card().model().addFromCatalogTitle();
    const QString own = card().model().createOwnTitle();
    QPointer<MenuRowPopup> menu = openAddMenu();
    ASSERT_TRUE(menu);
    EXPECT_EQ(rowsOf(*menu), (AddRows { { fromCatalog, true }, { own, true } }));
    EXPECT_EQ(menu->findChildren<QMenu*>().size() + card().findChildren<QMenu*>().size(), 0) << "the platform's menu";
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return menu.isNull(); }, "the menu closed"));
    const int shown = card().model().rows().size();
    for (int i = 0; i < 19; ++i)
        configuration.upsertCustomAction(
            cardAction(QStringLiteral("custom.more-%1").arg(i), ContentActionOrigin::custom, ContentActionKind::customText));
    auto catalog = std::make_shared<OfficialCatalog>(*discover.cachedCatalog);
    catalog->discoverEnabled = false;
    discover.cachedCatalog = catalog;
    card().refresh();
    ASSERT_TRUE(waitUntil([&] { return card().findChildren<QWidget*>(QStringLiteral("row-%1").arg(shown + 18)).size() == 1; },
        "the rebuilt list"));
    EXPECT_TRUE(button(QStringLiteral("custom.more-18"), QStringLiteral("edit")));
    // Twenty of the user's own, and Discover off: one row, there but unavailable; neither the
    // keys nor a click create a twenty-first.
    menu = openAddMenu();
    ASSERT_TRUE(menu);
    EXPECT_EQ(rowsOf(*menu), (AddRows { { own, false } }));
    EXPECT_EQ(menu->focusedRow(), -1);
    for (Qt::Key key : { Qt::Key_Down, Qt::Key_Return })
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : menu.data(), key);
    QTest::mouseClick(menu->rows().first(), Qt::LeftButton);
    EXPECT_TRUE(menu && menu->isVisible());
    EXPECT_FALSE(card().model().editorRequest()) << "an action of one's own begun past the limit";
    EXPECT_TRUE(sheets.isEmpty());
    menu->close();
    ASSERT_TRUE(waitUntil([&] { return menu.isNull(); }, "the menu closed"));

    // A reader reaches the rows of the closed menu too: there, as well, unavailable.
    QAccessibleInterface* add = QAccessible::queryAccessibleInterface(card().addMenu());
    ASSERT_TRUE(add);
    ASSERT_EQ(add->childCount(), 1);
    QAccessibleInterface* choice = add->child(0);
    ASSERT_TRUE(choice && choice->actionInterface());
    EXPECT_EQ(choice->text(QAccessible::Name), own);
    EXPECT_TRUE(choice->state().disabled);
    choice->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_FALSE(card().model().editorRequest()) << "a reader's press began one past the limit";
}

TEST_F(ContentActionSettingsCard, ARefreshBuildsOnlyTheRowsThatDrawDifferentlyAndKeepsTheOthersInTheirNewOrder)
{
    const QList<ContentActionSettingsListModel::Row> before = card().model().rows();
    ASSERT_GE(before.size(), 5);
    // Two middle rows draw the same in each other's place; the hidden one is shown.
    const QString second = before[1].definition.id;
    const QString third = before[2].definition.id;
    QString untouched;
    for (qsizetype i = 3; i + 1 < before.size() && untouched.isEmpty(); ++i) {
        if (before[i].definition.id != QStringLiteral("custom.short"))
            untouched = before[i].definition.id;
    }
    ASSERT_FALSE(untouched.isEmpty());
    const QPointer<QWidget> secondRow = row(second);
    const QPointer<QWidget> thirdRow = row(third);
    const QPointer<QWidget> untouchedRow = row(untouched);
    const QPointer<QAbstractButton> untouchedSwitch = button(untouched, QStringLiteral("show"));
    const QPointer<QWidget> hiddenRow = row(QStringLiteral("custom.short"));
    ASSERT_TRUE(secondRow && thirdRow && untouchedRow && untouchedSwitch && hiddenRow);

    configuration.moveAction(third, 1);
    configuration.setHidden(false, QStringLiteral("custom.short"));
    card().refresh();

    const QList<ContentActionSettingsListModel::Row> after = card().model().rows();
    ASSERT_EQ(after[1].definition.id, third);
    EXPECT_EQ(row(untouched), untouchedRow.data()) << "a row that draws alike is not built again";
    EXPECT_EQ(button(untouched, QStringLiteral("show")), untouchedSwitch.data());
    EXPECT_EQ(row(third), thirdRow.data()) << "a moved row keeps its widgets under its new place's name";
    EXPECT_EQ(row(second), secondRow.data());
    QWidget* shownAgain = row(QStringLiteral("custom.short"));
    ASSERT_TRUE(shownAgain);
    EXPECT_NE(shownAgain, hiddenRow.data()) << "the row that changed is built again";
    EXPECT_FALSE(shownAgain->graphicsEffect());
    EXPECT_TRUE(button(QStringLiteral("custom.short"), QStringLiteral("show"))->isChecked());
    ASSERT_TRUE(waitUntil([&] { return !hiddenRow; }, "the replaced row gone"));

    // The list lays the rows in the model's order, one of each.
    QLayout* stack = card().findChild<QWidget*>(QStringLiteral("list"))->layout();
    int previous = -1;
    for (const ContentActionSettingsListModel::Row& each : after) {
        ASSERT_EQ(card().findChildren<QWidget*>(QStringLiteral("row-%1").arg(each.index)).size(), 1);
        QWidget* shown = row(each.definition.id);
        EXPECT_EQ(shown->findChild<QAbstractButton*>(QStringLiteral("information"))->accessibleName(), each.title);
        const int place = stack->indexOf(shown);
        EXPECT_GT(place, previous) << each.definition.id.toStdString();
        previous = place;
    }
}

TEST_F(ContentActionSettingsCard, SheetsOpenThroughTheirMakersOneAtATimeAndTheirClosingClearsTheRequest)
{
    chooseToAdd(card().model().createOwnTitle());
    QTest::mouseClick(button(QStringLiteral("custom.short"), QStringLiteral("edit")), Qt::LeftButton);
    ASSERT_EQ(sheets, (QStringList { QStringLiteral("editor create"), QStringLiteral("editor edit-custom.short") }))
        << "a request for another action replaces the sheet";
    closers.last()();
    EXPECT_FALSE(card().model().editorRequest());
    closers.first()();
    EXPECT_FALSE(card().model().editorRequest()) << "the replaced sheet's late closing changes nothing";

    QWidget* official = button(QStringLiteral("official.tone"), QStringLiteral("information"));
    ASSERT_TRUE(official);
    QTest::mouseClick(official, Qt::LeftButton);
    QTest::mouseClick(button(QStringLiteral("custom.short"), QStringLiteral("information")), Qt::LeftButton);
    chooseToAdd(card().model().addFromCatalogTitle());
    EXPECT_EQ(sheets.mid(2), (QStringList { QStringLiteral("parameters official.tone"), QStringLiteral("picker") }))
        << "a custom row's information opens nothing";
    for (const auto& close : closers.mid(2))
        close();
    EXPECT_FALSE(card().model().parameterEditEntry());
    EXPECT_FALSE(card().model().showsCatalogPicker());
}

} // namespace
} // namespace venkal
