#include "app/localization/interface_language.h"
#include "app/localization/venkal_copy.h"
#include "app/shell/menu-bar/menu_bar_menu_builder.h"
#include "app/shell/menu-bar/menu_bar_view_model.h"

#include <QAction>
#include <QMenu>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace venkal {
namespace {

const MenuBarItem* menuBarItem(const QList<MenuBarItem>& items, const QString& identifier)
{
    for (const MenuBarItem& item : items) {
        if (item.identifier == identifier)
            return &item;
    }
    return nullptr;
}

QStringList menuBarHeaderRows(const QList<MenuBarItem>& items)
{
    QStringList rows;
    for (const MenuBarItem& item : items) {
        if (item.kind == MenuBarItemKind::headerRow) {
            EXPECT_FALSE(item.enabled) << "header rows are not controls";
            rows << item.title;
        }
    }
    return rows;
}

QStringList menuBarIdentifiers(const QList<MenuBarItem>& items)
{
    QStringList identifiers;
    for (const MenuBarItem& item : items)
        identifiers << item.identifier;
    return identifiers;
}

VoiceCommandPreviewPendingEntry menuBarParkedEntry(int minute)
{
    return {QUuid::createUuid(), QDateTime(QDate(2026, 12, 17), QTime(9, minute, 7), Qt::LocalTime)};
}

TEST(MenuBarViewModel, DefaultContentTopToBottom)
{
    MenuBarViewInputs inputs;
    inputs.language = InterfaceLanguage::english;
    inputs.statusMessage = QStringLiteral("Ready");
    const auto items = MenuBarViewModel::items(inputs, QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(menuBarIdentifiers(items),
              (QStringList {"header-0", "header-1", "header-2", "separator-header", "recording", "run-agent",
                            "separator-actions", "settings", "refresh-permissions", "quit"}));
    EXPECT_EQ(menuBarHeaderRows(items), (QStringList {"Venkal", "Cloud Voice Input", "Ready"}));
    EXPECT_EQ(menuBarItem(items, "recording")->title, QStringLiteral("Start Recording"));
    EXPECT_EQ(menuBarItem(items, "run-agent")->title, QStringLiteral("Run Agent"));
    EXPECT_EQ(menuBarItem(items, "settings")->title, QStringLiteral("Settings..."));
    EXPECT_EQ(menuBarItem(items, "refresh-permissions")->title, QStringLiteral("Refresh Permissions"));
    EXPECT_EQ(menuBarItem(items, "quit")->title, QStringLiteral("Quit Venkal"));
    EXPECT_EQ(menuBarItem(items, "quit")->action, MenuBarAction::quit);
}

TEST(MenuBarViewModel, EnabledStatesFollowRecordingBusyAndResumeFlags)
{
    const struct {
        bool isRecording;
        bool isBusy;
        bool canResumeVozudi;
        bool castCanResume;
        const char* recordingTitle;
        bool recordingEnabled;
        bool vozudiEnabled;
        bool castEnabled;
    } cases[] = {
        {false, false, true, true, "Start Recording", true, true, true},
        {true, false, true, true, "Stop Recording", true, true, false},
        {false, true, false, true, "Start Recording", false, false, true},
        {true, true, false, false, "Stop Recording", false, false, false},
    };
    for (const auto& c : cases) {
        MenuBarViewInputs inputs;
        inputs.language = InterfaceLanguage::english;
        inputs.isRecording = c.isRecording;
        inputs.isBusy = c.isBusy;
        inputs.canResumePendingVozudiRidi = c.canResumeVozudi;
        inputs.pendingVozudiRidiTasks = {menuBarParkedEntry(1)};
        inputs.castCanResume = c.castCanResume;
        inputs.pendingCastTasks = {menuBarParkedEntry(2)};
        const auto items = MenuBarViewModel::items(inputs, QLocale::c());
        const std::string context = std::to_string(c.isRecording) + std::to_string(c.isBusy);
        EXPECT_EQ(menuBarItem(items, "recording")->title, QLatin1String(c.recordingTitle)) << context;
        EXPECT_EQ(menuBarItem(items, "recording")->enabled, c.recordingEnabled) << context;
        EXPECT_EQ(menuBarItem(items, "run-agent")->enabled, c.recordingEnabled) << context;
        EXPECT_EQ(menuBarItem(items, "pending-vozudi-ridi")->enabled, c.vozudiEnabled) << context;
        EXPECT_EQ(menuBarItem(items, "pending-cast")->enabled, c.castEnabled) << context;
        for (const char* always : {"settings", "refresh-permissions", "quit"})
            EXPECT_TRUE(menuBarItem(items, always)->enabled) << always << context;
    }
}

TEST(MenuBarViewModel, HeaderShowsTheAssistantAndCutsTheLastOutput)
{
    MenuBarViewInputs inputs;
    inputs.language = InterfaceLanguage::english;
    inputs.selectedAgentName = QStringLiteral("Mail & Notes_bot");
    inputs.statusMessage = QStringLiteral("Polishing the last recording with the assistant you chose a moment ago");
    EXPECT_EQ(menuBarHeaderRows(MenuBarViewModel::items(inputs, QLocale::c())),
              (QStringList {"Venkal", "Mail & Notes_bot", "Polishing the last recording with the assistant",
                            "you chose a moment ago"}));

    inputs.lastOutput = QStringLiteral("one\ntwo\tcolumns\nthree\nfour");
    const QStringList rows = menuBarHeaderRows(MenuBarViewModel::items(inputs, QLocale::c()));
    EXPECT_EQ(rows.mid(4), (QStringList {"Last Output", "one", "two columns", "three…"}));

    inputs.lastOutput = QStringLiteral(" ");
    EXPECT_TRUE(menuBarHeaderRows(MenuBarViewModel::items(inputs, QLocale::c())).contains("Last Output"))
        << "any non-empty text shows the block";
}

TEST(MenuBarViewModel, AssistantSubmenuTitlesAndTargets)
{
    MenuBarViewInputs inputs;
    inputs.language = InterfaceLanguage::english;
    const QUuid quiet = QUuid::createUuid();
    const QUuid loud = QUuid::createUuid();
    const Hotkey chord {9, Hotkey::control | Hotkey::option};
    inputs.agents = {{quiet, QStringLiteral("Quiet"), Hotkey::off()}, {loud, QStringLiteral("Loud"), chord}};
    const QList<MenuBarItem> items = MenuBarViewModel::items(inputs, QLocale::c());
    const MenuBarItem* submenu = menuBarItem(items, "run-agent");
    ASSERT_EQ(submenu->children.size(), 2);
    EXPECT_EQ(submenu->children[0].title, QStringLiteral("Quiet"));
    EXPECT_EQ(submenu->children[0].target, quiet);
    // This desktop's key names, in every language: Control is Super here, Option is Alt.
    EXPECT_EQ(submenu->children[1].title, QStringLiteral("Loud (Super+Alt+V)"));
    EXPECT_EQ(submenu->children[1].action, MenuBarAction::toggleAgentRecording);
    EXPECT_EQ(submenu->children[1].target, loud);
    EXPECT_EQ(MenuBarViewModel::agentMenuTitle(QStringLiteral("Solo"), Hotkey::doubleTapCommand()),
              QStringLiteral("Solo (Ctrl Ctrl)"));
    inputs.language = InterfaceLanguage::japanese;
    EXPECT_EQ(menuBarItem(MenuBarViewModel::items(inputs, QLocale::c()), "run-agent")->children[1].title,
        QStringLiteral("Loud (Super+Alt+V)"));
}

TEST(MenuBarViewModel, ParkedTaskSubmenusShowCheckAgainAndTheirEntriesInOrder)
{
    MenuBarViewInputs inputs;
    inputs.language = InterfaceLanguage::english;
    EXPECT_EQ(menuBarItem(MenuBarViewModel::items(inputs, QLocale::c()), "pending-vozudi-ridi"), nullptr);
    EXPECT_EQ(menuBarItem(MenuBarViewModel::items(inputs, QLocale::c()), "pending-cast"), nullptr);

    inputs.pendingVozudiRidiRecoveryReadFailed = true;
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    auto items = MenuBarViewModel::items(inputs, english);
    const MenuBarItem* vozudi = menuBarItem(items, "pending-vozudi-ridi");
    ASSERT_NE(vozudi, nullptr);
    EXPECT_EQ(vozudi->title, QStringLiteral("Pending Vozudi Ridi"));
    ASSERT_EQ(vozudi->children.size(), 1);
    EXPECT_EQ(vozudi->children[0].title, QStringLiteral("Check again"));
    EXPECT_EQ(vozudi->children[0].action, MenuBarAction::refreshPendingVozudiRidi);
    // Between the two separators' neighbours: after the actions, before the settings.
    const QStringList order = menuBarIdentifiers(items);
    EXPECT_EQ(order.indexOf("pending-vozudi-ridi"), order.indexOf("separator-actions") + 1);

    const auto first = menuBarParkedEntry(5);
    const auto second = menuBarParkedEntry(1);
    inputs.pendingVozudiRidiRecoveryReadFailed = false;
    inputs.pendingVozudiRidiTasks = {first, second};
    inputs.castRecoveryReadFailed = true;
    inputs.pendingCastTasks = {second};
    items = MenuBarViewModel::items(inputs, english);
    vozudi = menuBarItem(items, "pending-vozudi-ridi");
    ASSERT_EQ(vozudi->children.size(), 2);
    EXPECT_EQ(vozudi->children[0].title, QStringLiteral("Dec 17, 2026, 9:05:07 AM"));
    EXPECT_EQ(vozudi->children[0].target, first.id);
    EXPECT_EQ(vozudi->children[0].action, MenuBarAction::resumePendingVozudiRidi);
    EXPECT_EQ(vozudi->children[1].target, second.id);
    const MenuBarItem* cast = menuBarItem(items, "pending-cast");
    ASSERT_NE(cast, nullptr);
    EXPECT_EQ(cast->title, QStringLiteral("Pending Zoze"));
    ASSERT_EQ(cast->children.size(), 2);
    EXPECT_EQ(cast->children[0].action, MenuBarAction::refreshPendingCast);
    EXPECT_EQ(cast->children[1].action, MenuBarAction::resumePendingCast);
    EXPECT_EQ(cast->children[1].target, second.id);

    EXPECT_EQ(MenuBarViewModel::pendingEntryTitle(first.createdAt, QLocale(QLocale::German, QLocale::Germany)),
              QStringLiteral("17. Dez. 2026, 09:05:07"));
}

// Two parked casts of the same minute read apart: each is named by what it holds (its first
// item, cut to a row, and how many follow), then by its time; one without a headline by its
// time alone.
TEST(MenuBarViewModel, AParkedTaskIsNamedByWhatItHolds)
{
    const QDateTime created(QDate(2026, 12, 31), QTime(11, 37, 15), QTimeZone::systemTimeZone());
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QString time = MenuBarViewModel::pendingEntryTitle(created, english);
    const struct {
        QStringList headlines;
        QString title;
    } cases[] = {
        { { QStringLiteral("Shopping list") }, QStringLiteral("Shopping list \u00b7 ") + time },
        { { QStringLiteral("Dentist"), QStringLiteral("Buy milk"), QStringLiteral("Call Ana") }, QStringLiteral("Dentist +2 \u00b7 ") + time },
        { { QStringLiteral("A very long title that goes on and on past the menu row") },
            QStringLiteral("A very long title that goes on and on\u2026 \u00b7 ") + time },
        { {}, time },
        // Named as the stores keep the item: no direction override reordering the row.
        { { QStringLiteral("Invoice \u202Efdp.exe") }, QStringLiteral("Invoice fdp.exe \u00b7 ") + time },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title.toStdString());
        EXPECT_EQ(MenuBarViewModel::pendingEntryTitle(VoiceCommandPreviewPendingEntry { QUuid::createUuid(), created, c.headlines }, english),
            c.title);
    }
    MenuBarViewInputs inputs;
    inputs.castCanResume = true;
    inputs.pendingCastTasks = { { QUuid::createUuid(), created, { QStringLiteral("Shopping list") } },
        { QUuid::createUuid(), created, { QStringLiteral("Dentist") } } };
    const QList<MenuBarItem> items = MenuBarViewModel::items(inputs, english);
    const MenuBarItem* cast = menuBarItem(items, "pending-cast");
    ASSERT_NE(cast, nullptr);
    ASSERT_EQ(cast->children.size(), 2);
    EXPECT_NE(cast->children[0].title, cast->children[1].title);
    EXPECT_TRUE(cast->children[0].title.startsWith(QStringLiteral("Shopping list")));
}

TEST(MenuBarViewModel, TextsPerLanguage)
{
    const struct {
        InterfaceLanguage language;
        const char* checkAgain;
        const char* vozudi;
        const char* cast;
    } cases[] = {
        {InterfaceLanguage::english, "Check again", "Pending Vozudi Ridi", "Pending Zoze"},
        {InterfaceLanguage::spanish, "Comprobar de nuevo", "Vozudi Ridi pendientes", "Zoze pendiente"},
        {InterfaceLanguage::german, "Erneut prüfen", "Ausstehende Vozudi Ridi", "Ausstehender Zoze"},
        {InterfaceLanguage::french, "Vérifier à nouveau", "Vozudi Ridi en attente", "Zoze en attente"},
        {InterfaceLanguage::portuguese, "Verificar novamente", "Vozudi Ridi pendentes", "Zoze pendente"},
        {InterfaceLanguage::chinese, "重新检查", "待处理 Vozudi Ridi", "待处理的 Zoze"},
        {InterfaceLanguage::japanese, "再確認", "保留中の Vozudi Ridi", "保留中の Zoze"},
        {InterfaceLanguage::korean, "다시 확인", "대기 중인 Vozudi Ridi", "대기 중인 Zoze"},
    };
    for (const auto& c : cases) {
        MenuBarViewInputs inputs;
        inputs.language = c.language;
        inputs.pendingVozudiRidiRecoveryReadFailed = true;
        inputs.castRecoveryReadFailed = true;
        const auto items = MenuBarViewModel::items(inputs, QLocale::c());
        EXPECT_EQ(menuBarItem(items, "pending-vozudi-ridi")->title, QString::fromUtf8(c.vozudi));
        EXPECT_EQ(menuBarItem(items, "pending-vozudi-ridi")->children[0].title, QString::fromUtf8(c.checkAgain));
        EXPECT_EQ(menuBarItem(items, "pending-cast")->title, QString::fromUtf8(c.cast));
        // The pairs go through the shared texts; the product name never does.
        const VenkalCopy copy(c.language);
        EXPECT_EQ(menuBarItem(items, "settings")->title, copy.text(QStringLiteral("设置..."), QStringLiteral("Settings...")));
        EXPECT_EQ(menuBarItem(items, "header-1")->title,
                  copy.text(QStringLiteral("云端语音输入"), QStringLiteral("Cloud Voice Input")));
        EXPECT_EQ(menuBarItem(items, "header-0")->title, QStringLiteral("Venkal"));
    }
    EXPECT_EQ(menuBarItem(MenuBarViewModel::items({InterfaceLanguage::chinese}, QLocale::c()), "settings")->title,
              QStringLiteral("设置..."));
}

TEST(MenuBarViewModel, WrappedRows)
{
    const struct {
        const char* text;
        int columns;
        int limit;
        QStringList rows;
    } cases[] = {
        {"", 10, 0, {}},
        {"short", 10, 0, {"short"}},
        {"tab\there", 20, 0, {"tab here"}},
        {"first\r\nsecond\rthird", 20, 0, {"first", "second", "third"}},
        {"alpha beta gamma delta", 11, 0, {"alpha beta", "gamma delta"}},
        {"abcdefghijklmnop", 6, 0, {"abcdef", "ghijkl", "mnop"}},
        {"a\nb\nc\nd", 10, 3, {"a", "b", "c…"}},
        {"a\nb\nc", 10, 3, {"a", "b", "c"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MenuBarViewModel::wrappedRows(QString::fromUtf8(c.text), c.columns, c.limit), c.rows) << c.text;
}

// What a desktop shows for a label: Qt's widgets read "&x" as a mnemonic and "&&" as "&";
// Qt's dbusmenu export turns the first "&" (not at the end) into "_", and the host then
// reads "_x" as a mnemonic and "__" as "_".
QString shownMenuLabel(const QString& label, MenuTextPath path)
{
    QString source = label;
    QChar marker = QLatin1Char('&');
    if (path == MenuTextPath::dbusMenu) {
        const qsizetype first = source.indexOf(QLatin1Char('&'));
        if (first >= 0 && first < source.size() - 1)
            source[first] = QLatin1Char('_');
        marker = QLatin1Char('_');
    }
    QString shown;
    for (qsizetype index = 0; index < source.size(); ++index) {
        if (source[index] == marker && index + 1 < source.size())
            ++index;
        shown += source[index];
    }
    return shown;
}

TEST(MenuBarMenuBuilder, UserTextsShowAsWrittenOnBothPaths)
{
    const char* texts[] = {"Tom & Jerry", "snake_case_name", "a_&b", "R&D && ops_", "&", "ends with &", "_lead",
                           "plain"};
    for (const MenuTextPath path : {MenuTextPath::widgets, MenuTextPath::dbusMenu}) {
        for (const char* text : texts) {
            const QString escaped = MenuBarMenuBuilder::escapedTitle(QString::fromUtf8(text), path);
            EXPECT_EQ(shownMenuLabel(escaped, path), QString::fromUtf8(text))
                << text << " as " << escaped.toStdString() << " on path " << int(path);
        }
        EXPECT_EQ(MenuBarMenuBuilder::escapedTitle(QStringLiteral("a\tb"), path), QStringLiteral("a b"));
    }
    EXPECT_EQ(MenuBarMenuBuilder::escapedTitle(QStringLiteral("Tom & Jerry_x"), MenuTextPath::dbusMenu),
              QStringLiteral("Tom && Jerry__x"));
}

TEST(MenuBarMenuBuilder, UpdatesTheMenuInPlace)
{
    QList<std::pair<MenuBarAction, std::optional<QUuid>>> performed;
    const auto perform = [&](MenuBarAction action, std::optional<QUuid> target) { performed.append({action, target}); };
    const QUuid one = QUuid::createUuid();
    const QUuid two = QUuid::createUuid();
    MenuBarViewInputs inputs;
    inputs.language = InterfaceLanguage::english;
    inputs.agents = {{one, QStringLiteral("One"), Hotkey::off()}, {two, QStringLiteral("Two"), Hotkey::off()}};

    QMenu menu;
    MenuBarMenuBuilder::apply(menu, MenuBarViewModel::items(inputs, QLocale::c()), MenuTextPath::widgets, perform);
    QAction* settings = menu.findChild<QAction*>(QStringLiteral("settings"));
    QAction* runAgent = nullptr;
    for (QAction* action : menu.actions()) {
        if (action->objectName() == QLatin1String("run-agent"))
            runAgent = action;
    }
    ASSERT_NE(settings, nullptr);
    ASSERT_NE(runAgent, nullptr);
    ASSERT_NE(runAgent->menu(), nullptr);
    QAction* agentTwo = runAgent->menu()->actions().at(1);
    EXPECT_EQ(agentTwo->text(), QStringLiteral("Two"));

    inputs.language = InterfaceLanguage::chinese;
    inputs.isBusy = true;
    inputs.lastOutput = QStringLiteral("R&D");
    inputs.agents = {{two, QStringLiteral("Two & more"), Hotkey::off()}};
    MenuBarMenuBuilder::apply(menu, MenuBarViewModel::items(inputs, QLocale::c()), MenuTextPath::widgets, perform);
    QStringList order;
    for (QAction* action : menu.actions())
        order << action->objectName();
    EXPECT_EQ(order, menuBarIdentifiers(MenuBarViewModel::items(inputs, QLocale::c())));
    EXPECT_EQ(menu.findChild<QAction*>(QStringLiteral("settings")), settings) << "kept, not rebuilt";
    EXPECT_EQ(settings->text(), QStringLiteral("设置..."));
    EXPECT_FALSE(runAgent->isEnabled());
    ASSERT_EQ(runAgent->menu()->actions().size(), 1);
    EXPECT_EQ(runAgent->menu()->actions().at(0), agentTwo);
    EXPECT_EQ(agentTwo->text(), QStringLiteral("Two && more"));
    EXPECT_EQ(menu.actions().at(3)->text(), QStringLiteral("R&&D"));
    EXPECT_FALSE(menu.actions().at(3)->isEnabled());

    agentTwo->trigger();
    settings->trigger();
    ASSERT_EQ(performed.size(), 2);
    EXPECT_EQ(performed[0].first, MenuBarAction::toggleAgentRecording);
    EXPECT_EQ(performed[0].second, two);
    EXPECT_EQ(performed[1].first, MenuBarAction::openSettings);
    EXPECT_FALSE(performed[1].second.has_value());
}

}  // namespace
}  // namespace venkal
