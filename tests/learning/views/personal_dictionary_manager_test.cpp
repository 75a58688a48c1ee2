// The personal dictionary manager, its entry editor and its own window over a real hub: what
// a row and the pending section show, the selection as the stored list changes under it, the
// composer, the hand-over to the editor, and that every action is one call into the hub.

#include "app/hub/app_state.h"
#include "app/hub/hub_user_data_state.h"
#include "app/settings/settings_model.h"
#include "learning/views/personal_dictionary_entry_editor_model.h"
#include "learning/views/personal_dictionary_manager_model.h"
#include "learning/views/personal_dictionary_manager_widget.h"
#include "learning/views/personal_dictionary_manager_window_controller.h"
#include "platform/linux/json_user_defaults.h"
#include "tests/app/hub_test_environment.h"
#include "tests/support/test_wait.h"
#include "ui-kit/animation_clock.h"
#include "ui-kit/tracked_text.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QLineEdit>
#include <QCoreApplication>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace venkal {
namespace {

const QDateTime kManagerNow(QDate(2026, 12, 16), QTime(12, 0), Qt::UTC);

PersonalDictionaryEntry managerTerm(const QString& preferred, const QStringList& aliases = {},
    PersonalDictionaryEntrySource source = PersonalDictionaryEntrySource::manual, const QString& domain = QString(),
    qint64 usage = 0)
{
    PersonalDictionaryEntry entry = PersonalDictionaryEntry::make(QUuid::createUuid(), preferred, aliases, domain, source,
        PersonalDictionaryApplicationMode::protectedTerm, usage);
    return entry;
}

class PersonalDictionaryManager : public ::testing::Test {
protected:
    PersonalDictionaryManager()
    {
        hub = std::make_unique<AppState>(testing::hubTestEnvironment(defaults, storeDir.path(), lifecycle), HubServices {});
        actions.addEntry = [this](const QString& preferred, const QString& aliases, const QString& domain,
                               const QString& surface, const QString& source) {
            calls << QStringLiteral("add:%1|%2|%3|%4|%5").arg(preferred, aliases, domain, surface, source);
            return addSucceeds;
        };
        actions.removeEntries = [this](const QSet<QUuid>& ids, const QString& surface) {
            removed = ids;
            calls << QStringLiteral("remove-entries:") + surface;
        };
        actions.removeEntry = [this](const QUuid& id, const QString& surface) {
            removed = { id };
            calls << QStringLiteral("remove-entry:") + surface;
        };
        actions.rememberAllPending = [this] { calls << QStringLiteral("remember-all"); };
        actions.rememberPending = [this](const QUuid& id) { calls << QStringLiteral("remember:") + id.toString(); };
        actions.removePending = [this](const QUuid& id) { calls << QStringLiteral("remove:") + id.toString(); };
        actions.resetEvidence = [this] { calls << QStringLiteral("reset"); };
    }

    std::unique_ptr<PersonalDictionaryManagerModel> makeModel(
        PersonalDictionaryManagerEntryPoint entryPoint = PersonalDictionaryManagerEntryPoint::browse)
    {
        return std::make_unique<PersonalDictionaryManagerModel>(*hub, entryPoint, [this] { ++closes; }, actions);
    }
    void setLanguage(InterfaceLanguage language)
    {
        AppSettings settings = hub->settingsModel().value();
        settings.interfaceLanguage = language;
        hub->settingsModel().setValue(settings);
    }

    QTemporaryDir storeDir;
    std::shared_ptr<JsonUserDefaults> defaults = std::make_shared<JsonUserDefaults>(QStringLiteral("com.venkal.manager-test"),
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation), std::chrono::milliseconds(0));
    LifecycleNotices lifecycle;
    std::unique_ptr<AppState> hub;
    PersonalDictionaryManagerActions actions;
    QStringList calls;
    QSet<QUuid> removed;
    bool addSucceeds = false;
    int closes = 0;
};

TEST_F(PersonalDictionaryManager, AliasLineShowsOnlyAliasesOfAnotherTermAsStored)
{
    const auto model = makeModel();
    struct Row {
        const char* name;
        QString preferred;
        QStringList aliases;
        QString english;
    };
    const Row rows[] = {
        { "only spellings of the preferred term", QStringLiteral("GitHub"),
            { QStringLiteral("github"), QStringLiteral("Git-Hub"), QStringLiteral("git_hub"), QStringLiteral("GITHUB.") },
            QStringLiteral("No extra aliases") },
        { "other terms kept in stored order", QStringLiteral("GitHub"),
            { QStringLiteral("GH"), QStringLiteral("git hub"), QStringLiteral("get hub") },
            QStringLiteral("GH / get hub") },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        PersonalDictionaryEntry entry = managerTerm(row.preferred);
        // Stored exactly so, untrimmed: the row shows what the dictionary holds.
        entry.aliases = row.aliases;
        EXPECT_EQ(model->aliasesDescription(entry), row.english);
    }
    setLanguage(InterfaceLanguage::chinese);
    EXPECT_EQ(model->aliasesDescription(managerTerm(QStringLiteral("GitHub"))), QStringLiteral("没有额外别名"));
}

TEST_F(PersonalDictionaryManager, ChipsFollowDomainReachUsageAndCompatibleEvidence)
{
    const auto model = makeModel();
    const QString fifty(50, QLatin1Char('a'));
    struct Row {
        const char* name;
        QString preferred;
        bool enhancedOnly;
    };
    const Row reach[] = {
        { "50 characters", fifty, false },
        { "51 characters", fifty + QLatin1Char('a'), true },
        { "five words", QStringLiteral("one two three four five"), false },
        { "six words", QStringLiteral("one  two three four five six"), true },
    };
    for (const Row& row : reach) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(PersonalDictionaryManagerModel::isEnhancedOnly(managerTerm(row.preferred)), row.enhancedOnly);
    }

    PersonalDictionaryEntry learned = managerTerm(QStringLiteral("Kubernetes"), { QStringLiteral("kubernetis") },
        PersonalDictionaryEntrySource::correctionMemory, QString(), 1);
    PersonalDictionaryEntry manual = managerTerm(QStringLiteral("GitHub"), {}, PersonalDictionaryEntrySource::manual,
        QStringLiteral("code"));
    hub->userData().setPersonalDictionaryEntries({ learned, manual });
    CorrectionLearningSnapshot evidence;
    evidence.records.append({ learned.id, CorrectionPair(QStringLiteral("kubernetis"), QStringLiteral("Kubernetes")), 2, kManagerNow });
    evidence.records.append({ learned.id, CorrectionPair(QStringLiteral("kubernetis"), QStringLiteral("Kubernetes")), 3, kManagerNow });
    evidence.records.append({ learned.id, CorrectionPair(QStringLiteral("kubernetis"), QStringLiteral("Kubernetes")), -4, kManagerNow });
    // A record of another entry, and one whose pair the entry no longer holds.
    evidence.records.append({ manual.id, CorrectionPair(QStringLiteral("git hub"), QStringLiteral("GitHub")), 7, kManagerNow });
    evidence.records.append({ learned.id, CorrectionPair(QStringLiteral("cubernetes"), QStringLiteral("Kubernetes")), 9, kManagerNow });
    hub->userData().setCorrectionLearningSnapshot(evidence);

    const auto texts = [&](const PersonalDictionaryEntry& entry) {
        QStringList shown;
        for (const PersonalDictionaryManagerModel::Chip& chip : model->chips(entry))
            shown << chip.text;
        return shown;
    };
    EXPECT_EQ(texts(learned), QStringList({ QStringLiteral("Protected Term"), QStringLiteral("Correction Memory"),
                                  QStringLiteral("1 uses"), QStringLiteral("5 confirmed corrections") }));
    EXPECT_EQ(texts(manual), QStringList({ QStringLiteral("code"), QStringLiteral("Protected Term"), QStringLiteral("Manual") }));
    // An entry the hub no longer stores has no confirmations.
    EXPECT_EQ(model->confirmationCount(QUuid::createUuid()), 0);
    setLanguage(InterfaceLanguage::chinese);
    EXPECT_TRUE(texts(learned).contains(QStringLiteral("1 次替换")));
}

TEST_F(PersonalDictionaryManager, SelectionFollowsTheStoredListAndBulkDeleteAsksNothing)
{
    const PersonalDictionaryEntry first = managerTerm(QStringLiteral("Alpha"));
    const PersonalDictionaryEntry second = managerTerm(QStringLiteral("Beta"));
    const PersonalDictionaryEntry third = managerTerm(QStringLiteral("Gamma"));
    hub->userData().setPersonalDictionaryEntries({ first, second, third });
    const auto model = makeModel();
    model->beginSelecting();
    EXPECT_TRUE(model->selectedEntryIDs().isEmpty());
    model->toggleSelection(second.id);
    model->toggleSelection(second.id);
    EXPECT_TRUE(model->selectedEntryIDs().isEmpty());

    model->toggleSelectAll();
    EXPECT_EQ(model->deleteSelectedTitle(), QStringLiteral("Delete selected (3)"));
    EXPECT_EQ(model->selectAllTitle(), QStringLiteral("Clear all"));
    model->toggleSelectAll();
    EXPECT_EQ(model->deleteSelectedTitle(), QStringLiteral("Delete selected"));
    EXPECT_EQ(model->selectAllTitle(), QStringLiteral("Select all"));

    // Another window deletes a selected entry: it leaves the selection.
    model->toggleSelection(first.id);
    model->toggleSelection(third.id);
    hub->userData().setPersonalDictionaryEntries({ second, third });
    EXPECT_EQ(model->selectedEntryIDs(), QSet<QUuid> { third.id });
    EXPECT_TRUE(model->isSelecting());

    model->deleteSelectedEntries();
    EXPECT_EQ(removed, QSet<QUuid> { third.id });
    EXPECT_EQ(calls, QStringList { QStringLiteral("remove-entries:dictionary_manager_sheet") });
    EXPECT_FALSE(model->isSelecting());
    EXPECT_TRUE(model->selectedEntryIDs().isEmpty());

    // The last entry going ends selection mode.
    model->beginSelecting();
    model->toggleSelection(second.id);
    hub->userData().setPersonalDictionaryEntries({});
    EXPECT_FALSE(model->isSelecting());
    EXPECT_TRUE(model->selectedEntryIDs().isEmpty());
}

TEST_F(PersonalDictionaryManager, ComposerAddsAsTypedAndStaysOpenOnFailure)
{
    const auto model = makeModel(PersonalDictionaryManagerEntryPoint::addManually);
    EXPECT_TRUE(model->isComposerVisible());
    model->setPreferred(QStringLiteral("  "));
    model->setAliases(QStringLiteral("a， b"));
    model->setDomain(QStringLiteral(" ops "));
    model->add();
    EXPECT_EQ(calls.last(), QStringLiteral("add:  |a， b| ops |dictionary_manager_sheet|resource_card_add_manually"));
    EXPECT_TRUE(model->isComposerVisible());
    EXPECT_EQ(model->aliases(), QStringLiteral("a， b"));

    addSucceeds = true;
    model->setPreferred(QStringLiteral("Kafka"));
    model->add();
    EXPECT_FALSE(model->isComposerVisible());
    EXPECT_TRUE(model->preferred().isEmpty() && model->aliases().isEmpty() && model->domain().isEmpty());

    // Opening the composer ends selection mode and records where it came from.
    hub->userData().setPersonalDictionaryEntries({ managerTerm(QStringLiteral("Alpha")) });
    model->beginSelecting();
    model->toggleSelectAll();
    model->showComposer(QStringLiteral("manager_header"));
    EXPECT_FALSE(model->isSelecting());
    EXPECT_TRUE(model->selectedEntryIDs().isEmpty());
    model->setPreferred(QStringLiteral("Flink"));
    model->add();
    EXPECT_TRUE(calls.last().endsWith(QStringLiteral("|manager_header")));
}

TEST_F(PersonalDictionaryManager, ComposerEasesOpenAndShutOverItsDuration)
{
    ManualAnimationClock clock;
    AnimationClock::installShared(&clock);
    const std::unique_ptr<ManualAnimationClock, void (*)(ManualAnimationClock*)> uninstall(
        &clock, [](ManualAnimationClock*) { AnimationClock::installShared(nullptr); });
    PersonalDictionaryManagerWidget widget(makeModel());
    widget.resize(760, 680);
    widget.show();
    QWidget* composer = widget.findChild<QWidget*>(QStringLiteral("composer"));
    ASSERT_NE(composer, nullptr);
    EXPECT_FALSE(composer->isVisible());

    const auto heightAt = [&](double seconds) {
        clock.setNow(seconds);
        QTest::qWait(40); // a few frames of the widget's ticker
        return composer->maximumHeight();
    };
    widget.model().showComposer(QStringLiteral("manager_header"));
    ASSERT_TRUE(testing::waitUntil([&] { return composer->isVisible(); }, "the composer starts to open"));
    const int full = composer->sizeHint().height();
    const int halfway = heightAt(PersonalDictionaryManagerModel::composerAnimationDuration / 2);
    // Halfway through an ease-in-out the composer is half open, neither shut nor whole.
    EXPECT_NEAR(halfway, full / 2, 2);
    EXPECT_EQ(heightAt(PersonalDictionaryManagerModel::composerAnimationDuration), QWIDGETSIZE_MAX);

    widget.model().hideComposer();
    QTest::qWait(40);
    const double closing = clock.now();
    EXPECT_TRUE(composer->isVisible()) << "the composer shuts over its duration, not at once";
    EXPECT_NEAR(heightAt(closing + PersonalDictionaryManagerModel::composerAnimationDuration / 2), full / 2, 2);
    heightAt(closing + PersonalDictionaryManagerModel::composerAnimationDuration);
    EXPECT_FALSE(composer->isVisible());
}

TEST_F(PersonalDictionaryManager, EditorOpensOnTheStoredEntryNotTheMergedUsage)
{
    PersonalDictionaryEntry stored = managerTerm(QStringLiteral("GitHub"), { QStringLiteral("GH") });
    hub->userData().setPersonalDictionaryEntries({ stored });
    DictionaryLearningState learning;
    learning.recordUsage({ PersonalDictionaryEntry::termKey(QStringLiteral("GitHub")) }, kManagerNow);
    hub->userData().setDictionaryLearning(learning);
    const auto model = makeModel();
    const PersonalDictionaryEntry shown = model->displayedEntries().first();
    EXPECT_EQ(shown.usageCount, 1);
    model->editEntry(shown);
    ASSERT_TRUE(model->editingEntry());
    EXPECT_EQ(model->editingEntry()->usageCount, 0);
    model->editorClosed();
    EXPECT_FALSE(model->editingEntry());

    // Gone between drawing and tapping: the row's own copy.
    const PersonalDictionaryEntry vanished = managerTerm(QStringLiteral("Vanished"));
    model->editEntry(vanished);
    EXPECT_EQ(model->editingEntry(), vanished);
}

TEST(PersonalDictionaryEntryEditor, StartsWithOtherAliasesAndClosesOnlyWhenTheHubStored)
{
    PersonalDictionaryEntry entry = PersonalDictionaryEntry::make(QUuid::createUuid(), QStringLiteral("GitHub"), {},
        QStringLiteral("code"), PersonalDictionaryEntrySource::correctionMemory,
        PersonalDictionaryApplicationMode::contextualCandidate);
    entry.aliases = { QStringLiteral("GitHub"), QStringLiteral("git hub") };
    EXPECT_TRUE(PersonalDictionaryEntryEditorModel::initialAliases(entry).isEmpty());
    entry.aliases = { QStringLiteral("GH"), QStringLiteral("Git-Hub"), QStringLiteral("gee hub") };
    EXPECT_EQ(PersonalDictionaryEntryEditorModel::initialAliases(entry), QStringLiteral("GH, gee hub"));

    QStringList updates;
    bool stores = false;
    int dismissed = 0;
    PersonalDictionaryEntryEditorModel editor(entry, InterfaceLanguage::english,
        [&](const QUuid& id, const QString& preferred, const QString& aliases, const QString& domain,
            PersonalDictionaryApplicationMode mode, const QString& surface) {
            EXPECT_EQ(id, entry.id);
            updates << QStringLiteral("%1|%2|%3|%4|%5")
                           .arg(preferred, aliases, domain,
                               mode == PersonalDictionaryApplicationMode::protectedTerm ? QStringLiteral("protected")
                                                                                        : QStringLiteral("contextual"),
                               surface);
            return stores;
        },
        [&] { ++dismissed; });
    EXPECT_EQ(editor.domain(), QStringLiteral("code"));
    EXPECT_EQ(editor.applicationMode(), PersonalDictionaryApplicationMode::contextualCandidate);
    editor.setPreferred(QString());
    editor.setApplicationMode(PersonalDictionaryApplicationMode::protectedTerm);
    EXPECT_FALSE(editor.save());
    EXPECT_EQ(dismissed, 0);
    EXPECT_TRUE(editor.preferred().isEmpty());
    stores = true;
    editor.setPreferred(QStringLiteral(" GitHub "));
    EXPECT_TRUE(editor.save());
    EXPECT_EQ(dismissed, 1);
    EXPECT_EQ(updates, QStringList({ QStringLiteral("|GH, gee hub|code|protected|dictionary_manager_sheet"),
                           QStringLiteral(" GitHub |GH, gee hub|code|protected|dictionary_manager_sheet") }));
    editor.close();
    EXPECT_EQ(dismissed, 2);
}

TEST_F(PersonalDictionaryManager, WidgetDrawsPlainTextAndHandsEachTapToTheHub)
{
    const PersonalDictionaryEntry entry = managerTerm(QStringLiteral("<b>x</b>"), { QStringLiteral("&lt;y") });
    hub->userData().setPersonalDictionaryEntries({ entry });
    DictionaryLearningState learning;
    learning.deferCandidate({ QStringLiteral("<i>o</i>"), QStringLiteral("p"), CorrectionCandidateKind::contextualCorrection },
        DictionaryLearningPendingSource::observation, std::nullopt, std::nullopt, kManagerNow);
    hub->userData().setDictionaryLearning(learning);
    const QUuid pendingID = hub->userData().dictionaryLearning().pending.first().id;
    PersonalDictionaryManagerWidget widget(makeModel());
    widget.resize(760, 680);
    widget.show();

    QWidget* row = widget.findChild<QWidget*>(QStringLiteral("entry-0"));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->findChild<TrackedTextLabel*>(QStringLiteral("preferred"))->currentLayout().shownText, QStringLiteral("<b>x</b>"));
    EXPECT_EQ(row->findChild<TrackedTextLabel*>(QStringLiteral("aliases"))->text(), QStringLiteral("&lt;y"));
    QWidget* pending = widget.findChild<QWidget*>(QStringLiteral("pending-0"));
    ASSERT_NE(pending, nullptr);
    // The review section is one element for assistive technology, labelled in the language.
    QAccessibleInterface* section
        = QAccessible::queryAccessibleInterface(widget.findChild<QWidget*>(QStringLiteral("pending-section")));
    ASSERT_NE(section, nullptr);
    EXPECT_EQ(section->role(), QAccessible::Grouping);
    EXPECT_EQ(section->text(QAccessible::Name), QStringLiteral("To review"));
    EXPECT_EQ(pending->findChild<TrackedTextLabel*>(QStringLiteral("pair"))->text(), QStringLiteral("<i>o</i> \u2192 p"));

    QTest::mouseClick(pending->findChild<QAbstractButton*>(QStringLiteral("remember")), Qt::LeftButton);
    QTest::mouseClick(pending->findChild<QAbstractButton*>(QStringLiteral("remove")), Qt::LeftButton);
    QTest::mouseClick(widget.findChild<QAbstractButton*>(QStringLiteral("remember-all")), Qt::LeftButton);
    EXPECT_EQ(calls, QStringList({ QStringLiteral("remember:") + pendingID.toString(),
                         QStringLiteral("remove:") + pendingID.toString(), QStringLiteral("remember-all") }));
    // No evidence: nothing to reset.
    EXPECT_FALSE(widget.findChild<QAbstractButton*>(QStringLiteral("reset-evidence"))->isEnabled());

    QTest::mouseClick(row->findChild<QAbstractButton*>(QStringLiteral("delete")), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(calls.last(), QStringLiteral("remove-entry:dictionary_manager_sheet"));
    EXPECT_EQ(removed, QSet<QUuid> { entry.id });

    // In selection mode the rows offer only their tick.
    QTest::mouseClick(widget.findChild<QAbstractButton*>(QStringLiteral("select")), Qt::LeftButton);
    QCoreApplication::processEvents();
    row = widget.findChild<QWidget*>(QStringLiteral("entry-0"));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->findChild<QAbstractButton*>(QStringLiteral("edit")), nullptr);
    EXPECT_EQ(row->findChild<QAbstractButton*>(QStringLiteral("delete")), nullptr);
    QAbstractButton* tick = row->findChild<QAbstractButton*>(QStringLiteral("select-toggle"));
    ASSERT_NE(tick, nullptr);
    EXPECT_EQ(tick->accessibleName(), QStringLiteral("Select <b>x</b>"));
}

TEST_F(PersonalDictionaryManager, ComposerFieldsStandSideBySideOnlyWhereBothFit)
{
    PersonalDictionaryManagerWidget widget(makeModel(PersonalDictionaryManagerEntryPoint::addManually));
    const auto fieldTops = [&](int width) {
        widget.resize(width, 680);
        widget.show();
        QCoreApplication::processEvents();
        const QWidget* preferred = widget.findChild<QWidget*>(QStringLiteral("composer-preferred"));
        const QWidget* domain = widget.findChild<QWidget*>(QStringLiteral("composer-domain"));
        return std::pair { preferred->mapTo(&widget, QPoint()).y(), domain->mapTo(&widget, QPoint()).y() };
    };
    const auto [wideTop, wideDomain] = fieldTops(760);
    EXPECT_EQ(wideTop, wideDomain);
    const auto [narrowTop, narrowDomain] = fieldTops(440);
    EXPECT_GT(narrowDomain, narrowTop);

    // A change of the interface language retitles the open composer and keeps what was typed.
    widget.model().setPreferred(QStringLiteral("Kafka"));
    setLanguage(InterfaceLanguage::chinese);
    QCoreApplication::processEvents();
    EXPECT_EQ(widget.findChild<TrackedTextLabel*>(QStringLiteral("composer-title"))->text(), QStringLiteral("手动新增"));
    EXPECT_EQ(widget.findChild<QLineEdit*>(QStringLiteral("composer-preferred"))->text(), QStringLiteral("Kafka"));
}

TEST_F(PersonalDictionaryManager, OwnWindowIsOneWindowTitledAtEachOpeningAndHiddenOnClose)
{
    PersonalDictionaryManagerWindowController controller(*hub, actions);
    QWidget* window = controller.window();
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(window->size(), QSize(760, 680));

    controller.open(InterfaceLanguage::english);
    controller.open(InterfaceLanguage::english);
    EXPECT_EQ(controller.window(), window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Personal Dictionary"));
    window->move(window->pos() + QPoint(40, 30));
    const QPoint moved = window->pos();

    // The manager's own close button hides the window, as the window's close does.
    QTest::mouseClick(controller.manager()->findChild<QAbstractButton*>(QStringLiteral("modal-close-button")),
        Qt::LeftButton);
    EXPECT_FALSE(window->isVisible());
    controller.open(InterfaceLanguage::chinese);
    EXPECT_EQ(controller.window(), window);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("个性化词典"));
    EXPECT_EQ(window->pos(), moved);
    EXPECT_GE(controller.manager()->minimumWidth(), 720);
    EXPECT_GE(controller.manager()->minimumHeight(), 620);
}

} // namespace
} // namespace venkal
