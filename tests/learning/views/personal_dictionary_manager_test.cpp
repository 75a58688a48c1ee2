// The personal dictionary manager, its entry editor and its own window over a real hub: what
// a row and the pending section show, the selection as the stored list changes under it, the
// composer, the hand-over to the editor, and that every action is one call into the hub.

#include "app/design/controls/buttons/venkal_button_model.h"
#include "app/design/venkal_color_tokens.h"
#include "app/hub/app_state.h"
#include "app/hub/hub_user_data_state.h"
#include "app/settings/settings_model.h"
#include "app/shell/tarvo_palette.h"
#include "app/design/controls/chrome/venkal_choice_dialog_widget.h"
#include "learning/views/dictionary_view_parts.h"
#include "learning/views/personal_dictionary_entry_editor_model.h"
#include "learning/views/personal_dictionary_manager_model.h"
#include "learning/views/personal_dictionary_manager_widget.h"
#include "learning/views/personal_dictionary_manager_window_controller.h"
#include "platform/linux/json_user_defaults.h"
#include "tests/app/hub_test_environment.h"
#include "tests/support/runner/test_wait.h"
#include "tests/support/widgets/window_manager_close.h"
#include "ui-kit/animation/animation_clock.h"
#include "ui-kit/text/tracked_text.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QCloseEvent>
#include <QDialog>
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QCoreApplication>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>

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

// `count` entries named "Term 0000" on; every seventh has an alias line that wraps, so the
// cards differ in height.
QList<PersonalDictionaryEntry> manyTerms(int count)
{
    QList<PersonalDictionaryEntry> terms;
    terms.reserve(count);
    for (int index = 0; index < count; ++index) {
        QStringList aliases { QStringLiteral("alias %1").arg(index) };
        if (index % 7 == 3) {
            for (int extra = 0; extra < 14; ++extra)
                aliases << QStringLiteral("spelling %1-%2").arg(index).arg(extra);
        }
        terms << managerTerm(QStringLiteral("Term %1").arg(index, 4, 10, QLatin1Char('0')), aliases);
    }
    return terms;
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

// WCAG contrast of a text colour against the fill it is painted on, both laid on `base`.
double contrastOver(const QColor& text, const QColor& fill, const QColor& base)
{
    const QColor ground = composited(fill, base);
    const double a = VenkalButtonStyleModel::relativeLuminance(composited(text, ground));
    const double b = VenkalButtonStyleModel::relativeLuminance(ground);
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

TEST_F(PersonalDictionaryManager, EveryChipReadsAgainstItsFillInLightAndDark)
{
    PersonalDictionaryEntry learned = managerTerm(QStringLiteral("Kubernetes"), { QStringLiteral("kubernetis") },
        PersonalDictionaryEntrySource::correctionMemory, QString(), 3);
    const PersonalDictionaryEntry manual
        = managerTerm(QStringLiteral("GitHub"), {}, PersonalDictionaryEntrySource::manual, QStringLiteral("code"));
    // Longer than a contextual term: only the enhanced pass uses it.
    const PersonalDictionaryEntry enhanced = managerTerm(QString(51, QLatin1Char('a')));
    hub->userData().setPersonalDictionaryEntries({ learned, manual, enhanced });
    CorrectionLearningSnapshot evidence;
    evidence.records.append(
        { learned.id, CorrectionPair(QStringLiteral("kubernetis"), QStringLiteral("Kubernetes")), 2, kManagerNow });
    hub->userData().setCorrectionLearningSnapshot(evidence);

    const QStringList chipNames { QStringLiteral("chip-domain"), QStringLiteral("chip-mode"),
        QStringLiteral("chip-source"), QStringLiteral("chip-enhanced-only"), QStringLiteral("chip-usage"),
        QStringLiteral("chip-confirmations") };
    const TarvoAppearanceMode before = TarvoPalette::shared().mode();
    for (const TarvoAppearanceMode mode : { TarvoAppearanceMode::dark, TarvoAppearanceMode::light }) {
        SCOPED_TRACE(mode == TarvoAppearanceMode::dark ? "dark" : "light");
        TarvoPalette::shared().apply(mode);
        PersonalDictionaryManagerWidget widget(makeModel());
        widget.resize(760, 680);
        widget.show();
        ASSERT_TRUE(testing::waitUntil(
            [&] { return widget.findChild<QWidget*>(QStringLiteral("entry-2")) != nullptr; }, "the three cards are built"));
        // The cards the chips sit on.
        const QColor card = TarvoPalette::shared().current().card;
        for (const QString& name : chipNames) {
            const QList<dictionary_view::ChipLabel*> chips = widget.findChildren<dictionary_view::ChipLabel*>(name);
            ASSERT_FALSE(chips.isEmpty()) << name.toStdString();
            for (const dictionary_view::ChipLabel* chip : chips) {
                EXPECT_GE(contrastOver(chip->textColour(), chip->fillColour(), card), 4.5)
                    << name.toStdString() << ": " << chip->textColour().name(QColor::HexArgb).toStdString() << " on "
                    << chip->fillColour().name(QColor::HexArgb).toStdString() << " over "
                    << card.name().toStdString();
            }
        }
    }
    TarvoPalette::shared().apply(before);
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

    // The widget's ticker (every 16 ms) takes the clock's new time in: what it then shows is
    // waited for, not slept on, since a loaded machine can let a fixed sleep pass before the
    // timer fires.
    const auto heightAt = [&](double seconds, const std::function<bool()>& shown, const char* what) {
        clock.setNow(seconds);
        EXPECT_TRUE(testing::waitUntil(shown, what));
        return composer->maximumHeight();
    };
    widget.model().showComposer(QStringLiteral("manager_header"));
    ASSERT_TRUE(testing::waitUntil([&] { return composer->isVisible(); }, "the composer starts to open"));
    const int full = composer->sizeHint().height();
    const auto halfOpen = [&] { return std::abs(composer->maximumHeight() - full / 2) <= 2; };
    const int halfway
        = heightAt(PersonalDictionaryManagerModel::composerAnimationDuration / 2, halfOpen, "the composer half open");
    // Halfway through an ease-in-out the composer is half open, neither shut nor whole.
    EXPECT_NEAR(halfway, full / 2, 2);
    EXPECT_EQ(heightAt(
                  PersonalDictionaryManagerModel::composerAnimationDuration,
                  [&] { return composer->maximumHeight() == QWIDGETSIZE_MAX; }, "the composer wholly open"),
        QWIDGETSIZE_MAX);

    widget.model().hideComposer();
    QTest::qWait(40);
    const double closing = clock.now();
    EXPECT_TRUE(composer->isVisible()) << "the composer shuts over its duration, not at once";
    EXPECT_NEAR(heightAt(closing + PersonalDictionaryManagerModel::composerAnimationDuration / 2, halfOpen,
                    "the composer half shut"),
        full / 2, 2);
    heightAt(
        closing + PersonalDictionaryManagerModel::composerAnimationDuration, [&] { return !composer->isVisible(); },
        "the composer shut");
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

// A changed entry in the editor is the person's draft: every way they close it (Escape in a
// field, Escape reaching the sheet, the window manager's close, the header's close) asks
// "Save changes?" and keeps it; Cancel keeps it open, Discard drops it, Save stores it. An
// editor with nothing changed closes at once.
TEST_F(PersonalDictionaryManager, AChangedEntryInTheEditorIsAskedAboutOnEveryWayToCloseIt)
{
    const PersonalDictionaryEntry entry = managerTerm(QStringLiteral("GitHub"), { QStringLiteral("GH") });
    hub->userData().setPersonalDictionaryEntries({ entry });
    QStringList updates;
    actions.updateEntry = [&](const QUuid&, const QString& preferred, const QString&, const QString&,
                              PersonalDictionaryApplicationMode, const QString&) {
        updates << preferred;
        return true;
    };
    PersonalDictionaryManagerWidget widget(makeModel());
    widget.resize(760, 680);
    widget.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));

    enum class Road { escapeInTheField, escapeOnTheSheet, windowManager, headerClose };
    struct RoadCase {
        const char* name;
        Road road;
    };
    const RoadCase roads[] = {
        { "Escape in the field", Road::escapeInTheField },
        { "Escape on the sheet", Road::escapeOnTheSheet },
        { "the window manager's close", Road::windowManager },
        { "the header's close", Road::headerClose },
    };
    const auto open = [&]() -> QPointer<QDialog> {
        QWidget* row = widget.findChild<QWidget*>(QStringLiteral("entry-0"));
        if (!row)
            return nullptr;
        QTest::mouseClick(row->findChild<QAbstractButton*>(QStringLiteral("edit")), Qt::LeftButton);
        QPointer<QDialog> sheet;
        testing::waitUntil([&] {
            sheet = widget.editorSheet();
            return sheet && sheet->isVisible();
        }, "the editor shown");
        return sheet;
    };
    const auto closeBy = [](QDialog& sheet, Road road) {
        auto* field = sheet.findChild<QLineEdit*>(QStringLiteral("preferred"));
        switch (road) {
        case Road::escapeInTheField:
            QTest::keyClick(field, Qt::Key_Escape);
            break;
        case Road::escapeOnTheSheet:
            QTest::keyClick(&sheet, Qt::Key_Escape);
            break;
        case Road::windowManager:
            testing::closeAsTheWindowManagerDoes(sheet);
            break;
        case Road::headerClose:
            sheet.findChild<QAbstractButton*>(QStringLiteral("close"))->click();
            break;
        }
    };
    const auto question = [](QDialog& sheet) {
        return sheet.findChild<VenkalChoiceDialogWidget*>(QStringLiteral("sheet-unsaved-dialog"));
    };
    const auto asked = [&](QPointer<QDialog>& sheet) {
        return testing::waitUntil([&] { return sheet && question(*sheet) && question(*sheet)->isVisible(); }, "the question");
    };
    const auto answer = [&](QDialog& sheet, const char* name) {
        question(sheet)->findChild<QAbstractButton*>(QString::fromLatin1(name))->click();
    };
    const auto typeInto = [](QDialog& sheet, const QString& text) {
        auto* field = sheet.findChild<QLineEdit*>(QStringLiteral("preferred"));
        field->setFocus(Qt::TabFocusReason);
        field->selectAll();
        QTest::keyClicks(field, text);
    };

    for (const RoadCase& road : roads) {
        SCOPED_TRACE(road.name);
        QPointer<QDialog> sheet = open();
        ASSERT_TRUE(sheet);
        typeInto(*sheet, QStringLiteral("GitLab"));
        closeBy(*sheet, road.road);
        ASSERT_TRUE(asked(sheet));
        answer(*sheet, "sheet-unsaved-cancel");
        ASSERT_TRUE(testing::waitUntil([&] { return !question(*sheet); }, "the question gone"));
        QCoreApplication::processEvents();
        ASSERT_TRUE(sheet && sheet->isVisible()) << "Cancel closed the editor";
        closeBy(*sheet, road.road);
        ASSERT_TRUE(asked(sheet));
        answer(*sheet, "sheet-unsaved-discard");
        EXPECT_TRUE(testing::waitUntil([&] { return !sheet; }, "the editor gone after Discard"));
        EXPECT_TRUE(updates.isEmpty()) << updates.join(u',').toStdString();
    }

    // Save from the question stores the typed value and closes the editor.
    QPointer<QDialog> sheet = open();
    ASSERT_TRUE(sheet);
    typeInto(*sheet, QStringLiteral("GitLab"));
    closeBy(*sheet, Road::escapeInTheField);
    ASSERT_TRUE(asked(sheet));
    answer(*sheet, "sheet-unsaved-save");
    EXPECT_TRUE(testing::waitUntil([&] { return !sheet; }, "the editor gone after Save"));
    EXPECT_EQ(updates, QStringList { QStringLiteral("GitLab") });

    // Nothing changed: no question.
    sheet = open();
    ASSERT_TRUE(sheet);
    closeBy(*sheet, Road::escapeInTheField);
    EXPECT_TRUE(testing::waitUntil([&] { return !sheet; }, "the unchanged editor gone at once"));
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

    // Both glyph buttons of the row are named for a screen reader.
    EXPECT_EQ(row->findChild<QAbstractButton*>(QStringLiteral("edit"))->accessibleName(), QStringLiteral("Edit \u201C<b>x</b>\u201D"));
    EXPECT_EQ(row->findChild<QAbstractButton*>(QStringLiteral("delete"))->accessibleName(), QStringLiteral("Delete \u201C<b>x</b>\u201D"));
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

// A row's delete pressed with Space, as a person at the keyboard does: the entry goes at once,
// its place says so with an Undo that holds the keyboard (so the next Space takes it back, and
// nothing else is deleted); the Undo puts the entry back in its place, with what it held, and the
// keyboard on its delete again. The last entry deleted keeps the way back too.
TEST_F(PersonalDictionaryManager, ADeleteByTheKeyboardCanBeUndoneAndLeavesTheKeyboardOnTheWayBack)
{
    const PersonalDictionaryEntry first = managerTerm(QStringLiteral("Alpha"), { QStringLiteral("alfa") });
    const PersonalDictionaryEntry second = managerTerm(QStringLiteral("GitHub"), { QStringLiteral("git hub") });
    hub->userData().setPersonalDictionaryEntries({ first, second });
    const CorrectionLearningRecord evidence = [&] {
        CorrectionLearningRecord made;
        made.entryID = second.id;
        made.confirmationCount = 2;
        return made;
    }();
    hub->userData().setCorrectionLearningSnapshot({ { evidence }, 1 });
    QList<QPair<PersonalDictionaryEntry, QList<CorrectionLearningRecord>>> restored;
    // The hub's two changes, as its operations make them.
    actions.removeEntry = [this](const QUuid& id, const QString&) {
        QList<PersonalDictionaryEntry> kept = hub->userData().personalDictionaryEntries();
        kept.removeIf([&](const PersonalDictionaryEntry& entry) { return entry.id == id; });
        hub->userData().setPersonalDictionaryEntries(kept);
    };
    actions.restoreEntries = [&](const QList<PersonalDictionaryEntry>& back, const QList<CorrectionLearningRecord>& records,
                                 const QString&) {
        EXPECT_EQ(back.size(), 1);
        restored.append({ back.first(), records });
        QList<PersonalDictionaryEntry> entries = hub->userData().personalDictionaryEntries();
        entries.append(back);
        std::sort(entries.begin(), entries.end(),
            [](const PersonalDictionaryEntry& a, const PersonalDictionaryEntry& b) { return a.preferred < b.preferred; });
        hub->userData().setPersonalDictionaryEntries(entries);
        return true;
    };
    PersonalDictionaryManagerWidget widget(makeModel());
    widget.resize(760, 680);
    widget.show();
    ASSERT_TRUE(testing::waitUntil([&] { return widget.isActiveWindow(); }, "the manager to hold the keyboard"));
    const auto preferredShown = [&] {
        QStringList shown;
        for (const PersonalDictionaryEntry& entry : widget.model().displayedEntries())
            shown << entry.preferred;
        return shown;
    };
    const auto focusedName = [] { return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString(); };
    const auto rowOf = [](const QWidget* control) {
        for (const QWidget* at = control; at; at = at->parentWidget()) {
            if (at->objectName().startsWith(QStringLiteral("entry-")) || at->objectName() == QStringLiteral("deleted-entry"))
                return at->objectName();
        }
        return QString();
    };

    QWidget* row = widget.findChild<QWidget*>(QStringLiteral("entry-1"));
    ASSERT_TRUE(row);
    row->findChild<QWidget*>(QStringLiteral("delete"))->setFocus(Qt::TabFocusReason);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    ASSERT_TRUE(testing::waitUntil([&] { return focusedName() == QStringLiteral("undo-delete"); }, "the keyboard on Undo"));
    EXPECT_EQ(preferredShown(), QStringList { QStringLiteral("Alpha") });
    auto* notice = widget.findChild<QWidget*>(QStringLiteral("deleted-entry"));
    ASSERT_TRUE(notice && notice->isVisible());
    EXPECT_EQ(notice->findChild<TrackedTextLabel*>(QStringLiteral("deleted-preferred"))->text(), QStringLiteral("GitHub"));
    EXPECT_EQ(notice->findChild<TrackedTextLabel*>(QStringLiteral("deleted-notice"))->text(), QStringLiteral("Dictionary entry deleted."));
    EXPECT_TRUE(notice->isAncestorOf(QApplication::focusWidget()));

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    ASSERT_TRUE(testing::waitUntil([&] { return focusedName() == QStringLiteral("delete"); }, "the keyboard on the restored row's delete"));
    ASSERT_EQ(restored.size(), 1);
    EXPECT_EQ(restored.first().first, second);
    EXPECT_EQ(restored.first().second, QList<CorrectionLearningRecord> { evidence });
    EXPECT_EQ(preferredShown(), (QStringList { QStringLiteral("Alpha"), QStringLiteral("GitHub") }));
    EXPECT_EQ(rowOf(QApplication::focusWidget()), QStringLiteral("entry-1")) << "on the row that came back";
    EXPECT_FALSE(widget.findChild<QWidget*>(QStringLiteral("deleted-entry")));

    // Both deleted, one after the other: the way back is the last one's, and stays with no entry left.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    ASSERT_TRUE(testing::waitUntil([&] { return focusedName() == QStringLiteral("undo-delete"); }, "Undo after the second delete"));
    widget.findChild<QWidget*>(QStringLiteral("entry-0"))->findChild<QWidget*>(QStringLiteral("delete"))->setFocus(Qt::TabFocusReason);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    ASSERT_TRUE(testing::waitUntil([&] { return preferredShown().isEmpty() && focusedName() == QStringLiteral("undo-delete"); },
        "Undo of the last entry"));
    EXPECT_EQ(widget.findChild<QWidget*>(QStringLiteral("deleted-entry"))->findChild<TrackedTextLabel*>(QStringLiteral("deleted-preferred"))->text(),
        QStringLiteral("Alpha"));
    EXPECT_FALSE(widget.findChild<QWidget*>(QStringLiteral("empty-state")));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    ASSERT_TRUE(testing::waitUntil([&] { return preferredShown() == QStringList { QStringLiteral("Alpha") }; }, "Alpha back"));
    EXPECT_EQ(restored.size(), 2);
}

// An empty dictionary: one round of Tab meets each control once, and no two stops read alike
// (the empty state's Add manually does what the header's does: it is no second stop). The
// pointer still opens the composer from the empty state, under its own source.
TEST_F(PersonalDictionaryManager, TheEmptyStateGivesTabNoSecondStopOfTheSameName)
{
    PersonalDictionaryManagerWidget widget(makeModel());
    widget.resize(760, 680);
    widget.show();
    ASSERT_TRUE(testing::waitUntil([&] { return widget.isActiveWindow(); }, "the manager to hold the keyboard"));
    auto* header = widget.findChild<QAbstractButton*>(QStringLiteral("composer-toggle"));
    auto* empty = widget.findChild<QAbstractButton*>(QStringLiteral("empty-add"));
    ASSERT_TRUE(header && empty && empty->isVisible());
    ASSERT_EQ(header->accessibleName(), empty->accessibleName()) << "the two buttons read alike";
    header->setFocus(Qt::TabFocusReason);
    QStringList stops;
    for (int step = 0; step < 40; ++step) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCoreApplication::processEvents();
        QWidget* now = QApplication::focusWidget();
        ASSERT_TRUE(now);
        if (now == header)
            break;
        QAccessibleInterface* read = QAccessible::queryAccessibleInterface(now);
        stops << (read ? read->text(QAccessible::Name) : now->objectName());
    }
    EXPECT_EQ(QApplication::focusWidget(), header) << "Tab never came round: " << stops.join(QStringLiteral(", ")).toStdString();
    stops << header->accessibleName();
    for (const QString& stop : stops)
        EXPECT_EQ(stops.count(stop), 1) << "two stops read \"" << stop.toStdString() << "\": " << stops.join(QStringLiteral(", ")).toStdString();

    QTest::mouseClick(empty, Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_TRUE(widget.model().isComposerVisible());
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

// A long dictionary: only the cards near the visible part of the list are widgets.
class LongPersonalDictionaryManager : public PersonalDictionaryManager {
protected:
    void open(int count)
    {
        terms = manyTerms(count);
        hub->userData().setPersonalDictionaryEntries(terms);
        QElapsedTimer timer;
        timer.start();
        widget = std::make_unique<PersonalDictionaryManagerWidget>(makeModel());
        widget->resize(760, 680);
        widget->show();
        QCoreApplication::processEvents();
        openingMilliseconds = timer.elapsed();
        list = widget->findChild<QScrollArea*>(QStringLiteral("list"));
        ASSERT_NE(list, nullptr);
    }
    QList<QWidget*> builtRows() const
    {
        return widget->findChildren<QWidget*>(QRegularExpression(QStringLiteral("^entry-\\d+$")));
    }
    QWidget* row(int index) const { return widget->findChild<QWidget*>(QStringLiteral("entry-%1").arg(index)); }
    int highestBuiltRow() const
    {
        int highest = -1;
        for (const QWidget* built : builtRows())
            highest = std::max(highest, built->objectName().mid(6).toInt());
        return highest;
    }
    QString shownTerm(int index) const
    {
        const QWidget* card = row(index);
        return card ? card->findChild<TrackedTextLabel*>(QStringLiteral("preferred"))->text() : QString();
    }
    bool wholeInView(const QWidget* widgetInList) const
    {
        const QRect area(widgetInList->mapTo(list->viewport(), QPoint()), widgetInList->size());
        return list->viewport()->rect().contains(area);
    }
    // The card under the viewport's top edge and how far above the edge its top is.
    std::pair<QString, int> topOfView() const
    {
        for (QWidget* built : builtRows()) {
            const int top = built->mapTo(list->viewport(), QPoint()).y();
            if (top <= 0 && top + built->height() > 0)
                return { built->findChild<TrackedTextLabel*>(QStringLiteral("preferred"))->text(), top };
        }
        return {};
    }
    void scrollTo(int value)
    {
        list->verticalScrollBar()->setValue(value);
        QCoreApplication::processEvents();
    }
    // Where the focus is: the card's index and the control's name.
    std::pair<int, QString> focused() const
    {
        for (QWidget* step = QApplication::focusWidget(); step; step = step->parentWidget()) {
            if (step->objectName().startsWith(QStringLiteral("entry-")))
                return { step->objectName().mid(6).toInt(), QApplication::focusWidget()->objectName() };
        }
        return { -1, QString() };
    }
    void press(Qt::Key key)
    {
        QTest::keyClick(QApplication::focusWidget(), key);
        QCoreApplication::processEvents();
    }

    QList<PersonalDictionaryEntry> terms;
    std::unique_ptr<PersonalDictionaryManagerWidget> widget;
    QScrollArea* list = nullptr;
    qint64 openingMilliseconds = 0;
};

TEST_F(LongPersonalDictionaryManager, OpensWithTheCardsNearTheViewAndScrollsToTheLastEntry)
{
    open(2000);
    const int opened = static_cast<int>(builtRows().size());
    EXPECT_GE(opened, 4) << "the view is filled";
    EXPECT_LT(opened, 60);
    // The eager list took seconds here; this build needs well under one.
    EXPECT_LT(openingMilliseconds, 1500) << "opening with 2,000 entries";
    EXPECT_EQ(shownTerm(0), QStringLiteral("Term 0000"));

    QScrollBar* bar = list->verticalScrollBar();
    scrollTo(bar->maximum());
    ASSERT_NE(row(1999), nullptr);
    EXPECT_EQ(shownTerm(1999), QStringLiteral("Term 1999"));
    EXPECT_TRUE(wholeInView(row(1999))) << "the end of the list is in view";
    EXPECT_EQ(bar->value(), bar->maximum());
    EXPECT_EQ(row(0), nullptr) << "the cards far above are gone";
    EXPECT_LT(builtRows().size(), 60);

    // Each card stands below the one before, 12 apart, whatever its height.
    for (int index = highestBuiltRow(); row(index - 1); --index)
        EXPECT_EQ(row(index)->y(), row(index - 1)->geometry().bottom() + 1 + 12) << index;
    EXPECT_NE(row(1997)->height(), row(1998)->height()) << "the sample's cards differ in height";
}

TEST_F(LongPersonalDictionaryManager, ViewHoldsItsPlaceWhileEntriesAndWidthChange)
{
    open(2000);
    scrollTo(list->verticalScrollBar()->maximum() / 2);
    const auto [term, offset] = topOfView();
    ASSERT_FALSE(term.isEmpty());

    // An entry changes in the hub: its card shows it; the cards around it are kept as they were.
    const int index = highestBuiltRow() - 1;
    QWidget* neighbour = row(index - 1);
    terms[index].preferred = QStringLiteral("Renamed");
    // A new entry at the front of the list moves every card down one place in the list, not on screen.
    terms.prepend(managerTerm(QStringLiteral("Newest")));
    hub->userData().setPersonalDictionaryEntries(terms);
    QCoreApplication::processEvents();
    EXPECT_EQ(shownTerm(index + 1), QStringLiteral("Renamed"));
    EXPECT_EQ(row(index), neighbour);
    EXPECT_EQ(topOfView(), std::pair(term, offset));

    // Narrower: the cards grow taller, the one at the top edge stays there.
    widget->resize(560, 680);
    QCoreApplication::processEvents();
    EXPECT_EQ(topOfView().first, term);
    EXPECT_LT(builtRows().size(), 60);
}

TEST_F(LongPersonalDictionaryManager, TabWalksEveryCardBothWaysBuildingTheNextOne)
{
    open(2000);
    // Tab from the last card built (the focus put there without scrolling) goes on to the next
    // entry, which is built and comes into view.
    const int last = highestBuiltRow();
    ASSERT_NE(row(last), nullptr);
    ASSERT_FALSE(wholeInView(row(last)));
    row(last)->findChild<QWidget*>(QStringLiteral("delete"))->setFocus(Qt::OtherFocusReason);
    ASSERT_EQ(row(last + 1), nullptr);
    press(Qt::Key_Tab);
    EXPECT_EQ(focused(), std::pair(last + 1, QStringLiteral("edit")));
    EXPECT_TRUE(wholeInView(row(last + 1)));
    press(Qt::Key_Backtab);
    EXPECT_EQ(focused(), std::pair(last, QStringLiteral("delete")));

    // The whole of a shorter list, forward and back, one control after the other.
    widget.reset();
    open(60);
    ASSERT_NE(row(0), nullptr);
    row(0)->findChild<QWidget*>(QStringLiteral("edit"))->setFocus(Qt::TabFocusReason);
    QList<std::pair<int, QString>> walked { focused() };
    for (int step = 1; step < 120; ++step) {
        press(Qt::Key_Tab);
        walked << focused();
        ASSERT_TRUE(wholeInView(row(walked.last().first))) << step;
    }
    for (int step = 1; step < 120; ++step) {
        press(Qt::Key_Backtab);
        walked << focused();
        ASSERT_TRUE(wholeInView(row(walked.last().first))) << step;
    }
    QList<std::pair<int, QString>> expected;
    for (int index = 0; index < 60; ++index)
        expected << std::pair(index, QStringLiteral("edit")) << std::pair(index, QStringLiteral("delete"));
    for (int index = 118; index >= 0; --index)
        expected << expected.at(index);
    EXPECT_EQ(walked, expected);
    EXPECT_LT(builtRows().size(), 60);

    // A redraw makes the header anew and keeps the focused card: the scroll view and its cards
    // still follow the header in the Tab order (the reset button is disabled without evidence).
    widget->model().beginSelecting();
    widget->model().endSelecting();
    QCoreApplication::processEvents();
    EXPECT_EQ(focused(), std::pair(0, QStringLiteral("edit")));
    press(Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget(), list);
    press(Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget()->objectName(), QStringLiteral("select"));
    press(Qt::Key_Tab);
    press(Qt::Key_Tab);
    EXPECT_EQ(focused(), std::pair(0, QStringLiteral("edit")));

    // In selection mode the tick keeps the focus through the redraw its own press causes.
    widget->model().beginSelecting();
    QCoreApplication::processEvents();
    const int ticked = highestBuiltRow();
    ASSERT_GT(ticked, 0);
    row(ticked)->findChild<QWidget*>(QStringLiteral("select-toggle"))->setFocus(Qt::TabFocusReason);
    press(Qt::Key_Space);
    QCoreApplication::processEvents();
    EXPECT_TRUE(widget->model().isSelected(terms.at(ticked).id));
    EXPECT_EQ(focused(), std::pair(ticked, QStringLiteral("select-toggle")));
    EXPECT_EQ(QApplication::focusWidget()->accessibleName(), QStringLiteral("Deselect Term %1").arg(ticked, 4, 10, QLatin1Char('0')));
}

// The list is a Tab stop of its own before the cards it builds: read as the list of the
// entries, named in the interface language, never as a nameless filler.
TEST_F(LongPersonalDictionaryManager, TheListStopIsReadAsTheNamedListOfTheEntries)
{
    open(60);
    QAccessibleInterface* read = QAccessible::queryAccessibleInterface(list);
    ASSERT_NE(read, nullptr);
    EXPECT_TRUE(list->focusPolicy() & Qt::TabFocus);
    EXPECT_EQ(read->role(), QAccessible::List);
    EXPECT_EQ(read->text(QAccessible::Name), QStringLiteral("Dictionary entries"));
    setLanguage(InterfaceLanguage::chinese);
    QCoreApplication::processEvents();
    EXPECT_EQ(widget->findChild<QScrollArea*>(QStringLiteral("list")), list) << "the list is kept through the retitling";
    EXPECT_EQ(read->text(QAccessible::Name), QStringLiteral("词典条目"));
}

// Select mode by the keyboard alone over 5,000 entries: each of its buttons leaves the keyboard
// on the control that stands in its place, and "Delete selected" is taken back as a row's
// delete is, whole, with the evidence it removed, in the shown order.
TEST_F(LongPersonalDictionaryManager, SelectModeKeepsTheKeyboardAndItsDeleteIsUndoneWhole)
{
    QList<CorrectionLearningRecord> evidence;
    QList<PersonalDictionaryEntry> back;
    QList<CorrectionLearningRecord> backEvidence;
    actions.removeEntries = [this](const QSet<QUuid>& ids, const QString&) {
        QList<PersonalDictionaryEntry> kept = hub->userData().personalDictionaryEntries();
        kept.removeIf([&](const PersonalDictionaryEntry& entry) { return ids.contains(entry.id); });
        hub->userData().setPersonalDictionaryEntries(kept);
    };
    actions.restoreEntries = [&](const QList<PersonalDictionaryEntry>& entries, const QList<CorrectionLearningRecord>& records,
                                 const QString&) {
        back = entries;
        backEvidence = records;
        QList<PersonalDictionaryEntry> listed = hub->userData().personalDictionaryEntries();
        listed.append(entries);
        std::sort(listed.begin(), listed.end(),
            [](const PersonalDictionaryEntry& a, const PersonalDictionaryEntry& b) { return a.preferred < b.preferred; });
        hub->userData().setPersonalDictionaryEntries(listed);
        return true;
    };
    open(5000);
    for (const int index : { 3, 4999 }) {
        CorrectionLearningRecord record;
        record.entryID = terms.at(index).id;
        record.confirmationCount = 2;
        evidence.append(record);
    }
    hub->userData().setCorrectionLearningSnapshot({ evidence, 1 });
    ASSERT_TRUE(testing::waitUntil([&] { return widget->isActiveWindow(); }, "the manager to hold the keyboard"));
    const auto focusedName = [] { return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString(); };
    const auto pressUntil = [&](Qt::Key key, const QString& control, const char* what) {
        QTest::keyClick(QApplication::focusWidget(), key);
        return testing::waitUntil([&] { return focusedName() == control; }, what);
    };

    widget->findChild<QWidget*>(QStringLiteral("select"))->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(pressUntil(Qt::Key_Space, QStringLiteral("select-all"), "Select leaves the keyboard on Select all"));
    EXPECT_TRUE(widget->model().isSelecting());
    ASSERT_TRUE(testing::waitUntil([&] { return widget->findChild<QWidget*>(QStringLiteral("select-toggle")); }, "the rows' ticks"));
    ASSERT_TRUE(pressUntil(Qt::Key_Space, QStringLiteral("select-all"), "Select all keeps the keyboard"));
    ASSERT_TRUE(testing::waitUntil([&] {
        const auto* remove = widget->findChild<QWidget*>(QStringLiteral("delete-selected"));
        return widget->model().selectedEntryIDs().size() == 5000 && remove && remove->isEnabled();
    }, "all selected, and Delete selected offered"));
    ASSERT_TRUE(pressUntil(Qt::Key_Tab, QStringLiteral("delete-selected"), "Tab on to Delete selected"));
    ASSERT_TRUE(pressUntil(Qt::Key_Space, QStringLiteral("undo-delete"), "Delete selected leaves the keyboard on Undo"));
    EXPECT_TRUE(widget->model().displayedEntries().isEmpty());
    EXPECT_FALSE(widget->model().isSelecting());
    auto* notice = widget->findChild<QWidget*>(QStringLiteral("deleted-entry"));
    ASSERT_TRUE(notice && notice->isVisible());
    EXPECT_EQ(notice->findChild<TrackedTextLabel*>(QStringLiteral("deleted-notice"))->text(),
        QStringLiteral("Removed 5000 personal dictionary entries."));
    EXPECT_FALSE(notice->findChild<TrackedTextLabel*>(QStringLiteral("deleted-preferred"))) << "not named by the first of them";
    EXPECT_FALSE(widget->findChild<QWidget*>(QStringLiteral("empty-state")));

    ASSERT_TRUE(pressUntil(Qt::Key_Space, QStringLiteral("delete"), "Undo leaves the keyboard on the first restored row"));
    EXPECT_EQ(back, terms) << "every entry back as stored, in the shown order";
    EXPECT_EQ(backEvidence, evidence);
    EXPECT_EQ(widget->model().displayedEntries().size(), 5000);
    EXPECT_EQ(focused().first, 0);
    EXPECT_FALSE(widget->findChild<QWidget*>(QStringLiteral("deleted-entry")));

    // Done ends selection mode and leaves the keyboard on Select, which stands in its place.
    widget->findChild<QWidget*>(QStringLiteral("select"))->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(pressUntil(Qt::Key_Space, QStringLiteral("select-all"), "Select again"));
    ASSERT_TRUE(pressUntil(Qt::Key_Tab, QStringLiteral("selection-done"), "Tab passes the disabled Delete selected"));
    ASSERT_TRUE(pressUntil(Qt::Key_Space, QStringLiteral("select"), "Done leaves the keyboard on Select"));
    EXPECT_FALSE(widget->model().isSelecting());
}

} // namespace
} // namespace venkal
