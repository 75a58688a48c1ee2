#include "account/backend/services/firebase_authenticated_service_error.h"
#include "app/account/hub_account_state.h"
#include "app/errors/caught_error.h"
#include "app/assistants/agents/built_in_expression_agent_kind.h"
#include "app/assistants/workspace/expression_workspace.h"
#include "app/hub/hub_panel_state.h"
#include "app/hub/hub_user_data_state.h"
#include "app/settings/settings_model.h"
#include "app/shell/runtime_status_model.h"
#include "app/workflows/voice_workflow_connector_config.h"
#include "app/shell/root/tarvo_root_view_model.h"
#include "app/shell/root/tarvo_root_view_widget.h"
#include "app/home/discover_state.h"
#include "assistants/editor/agent_editor_model.h"
#include "assistants/editor/agent_editor_sheet.h"
#include "assistants/editor/agent_editor_sheet_widget.h"
#include "app/design/theme/venkal_themed_sheet_widget.h"
#include "app/design/venkal_color_tokens.h"
#include "app/design/venkal_color_token_set.h"
#include "app/shell/tarvo_palette.h"
#include "assistants/editor/agent_multiline_editor.h"
#include "app/design/controls/chrome/venkal_choice_dialog_widget.h"
#include "app/design/controls/surfaces/venkal_control_look.h"
#include "app/design/controls/chrome/venkal_menu_chrome_widget.h"
#include "app/design/venkal_color_tokens.h"
#include "app/shell/venkal_sheet_window.h"
#include "ui-kit/surfaces/colour_contrast.h"
#include "app/design/feedback/venkal_toast_presenter.h"
#include "app/design/feedback/venkal_toast_widget.h"
#include "insertion/writer/internal_editor_insertion_manager.h"
#include "tests/app/shell/shell_test_hub.h"
#include "tests/assistants/main_window_with_editor.h"
#include "tests/support/desktop/trayless_desktop.h"
#include "tests/support/runner/test_wait.h"
#include "tests/support/widgets/colour_contrast.h"
#include "tests/support/widgets/focus_pictures.h"
#include "tests/support/widgets/text_fit.h"
#include "ui-kit/access/keyboard_focus.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QImage>
#include <QLineEdit>
#include <QPointer>
#include <QAccessible>
#include <QApplication>
#include <QTest>
#include <QTextCursor>

#include <QTimeZone>
#include <QtTest/qtestspontaneevent.h>

#include <gtest/gtest.h>

#include <memory>

namespace venkal {
namespace {

using Model = AgentEditorModel;
using Kind = BuiltInExpressionAgentKind;
using AgentMode = ExpressionAgentMode;

class AgentEditor : public ::testing::Test {
protected:
    std::unique_ptr<Model> open(const ExpressionAgent& agent)
    {
        auto model = std::make_unique<Model>(*hub.state, agent, [this] { ++dismissals; });
        model->appeared();
        return model;
    }

    static ExpressionAgent custom(AgentMode mode, const QString& name = QStringLiteral("Letters"))
    {
        ExpressionAgent agent = ExpressionAgent::newCustomDraft();
        agent.name = name;
        agent.mode = mode;
        agent.instructions = QStringLiteral("Write kindly.");
        return agent;
    }

    ExpressionAgent builtIn(Kind kind) const
    {
        return built_in_expression_agent_kind::defaultAgent(kind, hub.state->settingsModel().value().interfaceLanguage);
    }

    void setLanguage(InterfaceLanguage language)
    {
        AppSettings settings = hub.state->settingsModel().value();
        settings.interfaceLanguage = language;
        hub.state->settingsModel().setValue(settings);
    }

    void setInputPreferences(ExpressionInputLanguage input, TranslationTargetLanguage target)
    {
        ExpressionWorkspace workspace = hub.state->userData().workspace();
        workspace.inputPreferences.inputLanguage = input;
        workspace.inputPreferences.translationTargetLanguage = target;
        hub.state->userData().setWorkspace(workspace);
    }

    void setConnectors(const QList<std::pair<VoiceWorkflowConnectorKind, QString>>& connectors, bool enabled = true)
    {
        QList<VoiceWorkflowConnectorConfig> configs;
        for (const auto& [kind, name] : connectors) {
            VoiceWorkflowConnectorConfig config;
            config.id = QUuid::createUuid();
            config.kind = kind;
            config.displayName = name;
            config.isEnabled = enabled;
            configs << config;
        }
        hub.state->panels().setVoiceWorkflowConnectors(configs);
    }

    std::optional<ExpressionAgent> stored(const QUuid& id) const { return hub.state->expressionAgent(id); }

    testing::ShellTestHub hub;
    int dismissals = 0;
};

TEST_F(AgentEditor, RoutesEachKindToItsEditorWithItsSize)
{
    ExpressionAgent official = custom(AgentMode::write);
    official.origin = ExpressionAgentOrigin::officialMarket;
    ExpressionAgent officialAgent = custom(AgentMode::write);
    officialAgent.origin = ExpressionAgentOrigin::officialAgent;
    struct Case {
        const char* name;
        ExpressionAgent agent;
        Model::Route route;
        qreal width;
        qreal height;
        QString detail;
    };
    const QString detail = QStringLiteral("Optional. This only changes the trigger, not the assistant behavior.");
    const Case cases[] = {
        { "AI dictation", builtIn(Kind::messagePolish), Model::Route::builtIn, 780, 640, detail },
        { "voice commands", builtIn(Kind::voiceWorkflow), Model::Route::builtIn, 780, 720, QString() },
        { "custom", custom(AgentMode::write), Model::Route::pinnedBuilder, 860, 760, detail },
        { "official agent", officialAgent, Model::Route::pinnedBuilder, 860, 760, detail },
        { "official market", official, Model::Route::officialMarket, 860, 760, detail },
    };
    for (const Case& c : cases) {
        const auto model = open(c.agent);
        EXPECT_EQ(model->route(), c.route) << c.name;
        EXPECT_EQ(model->idealWidth(), c.width) << c.name;
        EXPECT_EQ(model->minimumHeight(), c.height) << c.name;
        EXPECT_EQ(model->shortcutPanelDetail(), c.detail) << c.name;
    }
    EXPECT_EQ(hub.eventNames().count(QStringLiteral("screen_view")), 5);
}

TEST_F(AgentEditor, OffersReplyOnlyWhileItIsTheModeAndSwitchingModesSetsTheApps)
{
    const auto model = open(custom(AgentMode::reply));
    EXPECT_EQ(model->availableCustomModes(), (QList<AgentMode> { AgentMode::write, AgentMode::workflow, AgentMode::polish, AgentMode::translate, AgentMode::reply }));
    EXPECT_EQ(model->inputFlowCustomModes(), (QList<AgentMode> { AgentMode::polish, AgentMode::translate, AgentMode::reply }));
    model->selectCustomMode(AgentMode::workflow);
    EXPECT_FALSE(model->availableCustomModes().contains(AgentMode::reply));
    EXPECT_TRUE(model->draft().workflowAppsEnabled);
    EXPECT_TRUE(model->showsWorkflowAppsPanel());
    ExpressionAgent withApps = model->draft();
    withApps.workflowAllowedConnectorKinds = { VoiceWorkflowConnectorKind::notionAPI };
    model->setDraft(withApps);
    model->selectCustomMode(AgentMode::polish);
    EXPECT_FALSE(model->draft().workflowAppsEnabled);
    EXPECT_TRUE(model->draft().workflowAllowedConnectorKinds.isEmpty());
    EXPECT_FALSE(model->showsWorkflowAppsPanel());

    ExpressionAgent officialAgent = custom(AgentMode::workflow);
    officialAgent.origin = ExpressionAgentOrigin::officialAgent;
    EXPECT_FALSE(open(officialAgent)->showsWorkflowAppsPanel());
}

TEST_F(AgentEditor, ABuiltInDraftFollowsTheInterfaceLanguageACustomOneIsLeftAlone)
{
    const auto dictation = open(builtIn(Kind::messagePolish));
    const auto mine = open(custom(AgentMode::write, QStringLiteral("Letters")));
    const QString englishName = dictation->draft().name;
    setLanguage(InterfaceLanguage::chinese);
    EXPECT_NE(dictation->draft().name, englishName);
    EXPECT_EQ(dictation->builtInDisplayName(Kind::messagePolish), QStringLiteral("语音输入"));
    EXPECT_EQ(mine->draft().name, QStringLiteral("Letters"));
    setLanguage(InterfaceLanguage::japanese);
    EXPECT_EQ(dictation->builtInDisplayName(Kind::smartTranslate), QStringLiteral("AIアクション"));
    setLanguage(InterfaceLanguage::portuguese);
    EXPECT_EQ(dictation->builtInDisplayName(Kind::smartTranslate), QStringLiteral("Ações IA"));
    EXPECT_EQ(dictation->builtInDisplayName(Kind::voiceWorkflow), QStringLiteral("Comandos de voz"));
}

TEST_F(AgentEditor, BuiltInHeaderSummaryAndPanelsFollowTheKind)
{
    const auto dictation = open(builtIn(Kind::messagePolish));
    EXPECT_EQ(dictation->builtInFocusedPanels(), QList<Model::BuiltInPanel> { Model::BuiltInPanel::messagePolish });
    dictation->setDictationEnhanced(true);
    EXPECT_EQ(dictation->draft().dictationMode, DictationMode::enhanced);
    EXPECT_EQ(dictation->builtInCapabilitySummary(), dictation->dictationModeSummary());
    EXPECT_EQ(dictation->dictationSwitchAccessibleName(), dictation->dictationEnhancementTitle() + QStringLiteral(": Enhanced"));

    const auto actions = open(builtIn(Kind::smartTranslate));
    EXPECT_EQ(actions->builtInFocusedPanels(),
        (QList<Model::BuiltInPanel> { Model::BuiltInPanel::languageAndStyle, Model::BuiltInPanel::contentActions }));
    EXPECT_EQ(actions->builtInCapabilitySummary(),
        QStringLiteral("Runs customizable one-step actions on selected, typed, pasted, or imported content."));
    EXPECT_EQ(actions->followGlobalLanguageLabel(), QStringLiteral("System preset"));
    EXPECT_EQ(actions->builtInLanguageSettingTitle(), QStringLiteral("Translation target language"));

    ExpressionAgent translation = builtIn(Kind::crossLanguage);
    translation.summary = QStringLiteral("  \n ");
    translation.translateStyle.reset();
    const auto translator = open(translation);
    // No cached catalog and nothing added: the learning extension is unavailable.
    EXPECT_EQ(translator->builtInFocusedPanels(), QList<Model::BuiltInPanel> { Model::BuiltInPanel::crossLanguage });
    EXPECT_EQ(translator->builtInTranslationStyleField().selectedText, QStringLiteral("Colloquial"));
    translator->builtInTranslationStyleField().items.at(1).choose();
    EXPECT_EQ(translator->draft().translateStyle, SmartTranslateStyle::colloquial);

    ExpressionAgent unknown = builtIn(Kind::messagePolish);
    unknown.id = QUuid::createUuid();
    const auto stray = open(unknown);
    EXPECT_EQ(stray->displayKind(), Kind::messagePolish);
    EXPECT_TRUE(stray->builtInFocusedPanels().isEmpty());
}

TEST_F(AgentEditor, CondensesASummaryToOneLineOfThirtyFourCharacters)
{
    struct Case {
        QString text;
        int limit;
        QString expected;
    };
    const Case cases[] = {
        { QStringLiteral("  first line \n\n   second line  "), 34, QStringLiteral("first line second line") },
        { QString(40, QLatin1Char('a')), 34, QString(33, QLatin1Char('a')) + QChar(0x2026) },
        { QStringLiteral("abc"), 1, QStringLiteral("a") + QChar(0x2026) },
        { QStringLiteral(" \n \n "), 34, QString() },
        { QString(34, QLatin1Char('b')), 34, QString(34, QLatin1Char('b')) },
    };
    for (const Case& c : cases)
        EXPECT_EQ(Model::condensedSingleLine(c.text, c.limit), c.expected) << c.text.toStdString();
    const auto model = open(custom(AgentMode::smartProcessing));
    ExpressionAgent blank = model->draft();
    blank.instructions = QStringLiteral("   ");
    setLanguage(InterfaceLanguage::chinese);
    EXPECT_EQ(model->customSummary(blank), QStringLiteral("按你的要求执行一个明确的Smart Actions。"));
}

TEST_F(AgentEditor, PreparesEachKindOfDraftForItsSave)
{
    setInputPreferences(ExpressionInputLanguage::chinese, TranslationTargetLanguage::english);
    ExpressionAgent translator = custom(AgentMode::translate);
    translator.instructions = QStringLiteral("  Keep names as they are. ");
    translator.guardrails = QStringLiteral("KEEP NAMES");
    const ExpressionAgent prepared = open(translator)->preparedDraftForSave();
    EXPECT_EQ(prepared.translationTargetLanguage, TranslationTargetLanguage::chinese);
    EXPECT_EQ(prepared.instructions, QStringLiteral("Keep names as they are."));
    EXPECT_TRUE(prepared.guardrails.isEmpty());
    EXPECT_EQ(prepared.summary, QStringLiteral("Keep names as they are."));
    EXPECT_EQ(prepared.accent, ExpressionAgentAccent::blue);
    EXPECT_EQ(prepared.symbol, QStringLiteral("globe.badge.chevron.backward"));

    ExpressionAgent writer = custom(AgentMode::write);
    writer.instructions = QStringLiteral("Plan");
    writer.guardrails = QStringLiteral("No jargon");
    const ExpressionAgent merged = open(writer)->preparedDraftForSave();
    EXPECT_EQ(merged.instructions, QStringLiteral("Plan\n\nNo jargon"));
    EXPECT_EQ(merged.outputLength, ExpressionOutputLength::detailed);

    ExpressionAgent official = custom(AgentMode::write, QStringLiteral("  Official  "));
    official.origin = ExpressionAgentOrigin::officialMarket;
    official.summary = QStringLiteral(" s ");
    official.guardrails = QStringLiteral(" g ");
    official.accent = ExpressionAgentAccent::violet;
    const ExpressionAgent trimmed = open(official)->preparedDraftForSave();
    EXPECT_EQ(trimmed.name, QStringLiteral("  Official  "));
    EXPECT_EQ(trimmed.summary, QStringLiteral("s"));
    EXPECT_EQ(trimmed.guardrails, QStringLiteral("g"));
    EXPECT_EQ(trimmed.accent, ExpressionAgentAccent::violet);

    const ExpressionAgent dictation = builtIn(Kind::messagePolish);
    EXPECT_EQ(open(dictation)->preparedDraftForSave(), open(dictation)->draft());
}

TEST_F(AgentEditor, FollowGlobalLabelsComeFromTheCatalogTemplates)
{
    const auto writer = open(custom(AgentMode::write));
    setInputPreferences(ExpressionInputLanguage::japanese, TranslationTargetLanguage::french);
    EXPECT_TRUE(writer->followGlobalLanguageLabel().startsWith(QStringLiteral("Follow global (current: ")));
    EXPECT_EQ(writer->visibleTranslationLanguageLabel(), writer->followGlobalLanguageLabel());
    EXPECT_TRUE(writer->customTranslationTargetLanguageField().items.first().isSelected);
    setInputPreferences(ExpressionInputLanguage::automatic, TranslationTargetLanguage::french);
    EXPECT_EQ(writer->followGlobalLanguageLabel(), QStringLiteral("Follow global (auto detect)"));
    const auto translator = open(custom(AgentMode::translate));
    EXPECT_TRUE(translator->followGlobalLanguageLabel().startsWith(QStringLiteral("Follow global (auto falls back to ")));
    EXPECT_EQ(translator->customTranslationTarget(), TranslationTargetLanguage::french);
    setInputPreferences(ExpressionInputLanguage::japanese, TranslationTargetLanguage::french);
    setLanguage(InterfaceLanguage::korean);
    const QString korean = writer->followGlobalLanguageLabel();
    EXPECT_FALSE(korean.startsWith(QStringLiteral("Follow global"))) << korean.toStdString();
    setLanguage(InterfaceLanguage::german);
    EXPECT_EQ(translator->customTranslateTargetField().title, QStringLiteral("Übersetzen nach"));
    EXPECT_EQ(translator->customToneField().title, QStringLiteral("Ton"));
}

TEST_F(AgentEditor, TheConciseToneIsOfferedOnlyWhileTheStyleIsColloquial)
{
    ExpressionAgent translator = custom(AgentMode::translate);
    translator.translateStyle = SmartTranslateStyle::colloquial;
    const auto model = open(translator);
    ASSERT_EQ(model->customTranslationTones().size(), 4);
    EXPECT_EQ(model->customToneField().selectedText, QStringLiteral("Concise (existing setting)"));
    model->customToneField().items.at(1).choose();
    EXPECT_EQ(model->draft().translateStyle, SmartTranslateStyle::internet);
    EXPECT_EQ(model->customTranslationTones().size(), 3);
    model->customToneField().items.at(0).choose();
    EXPECT_EQ(model->draft().translateStyle, std::nullopt);
}

TEST_F(AgentEditor, CountsInstructionsAgainstTheLimitAndTheExampleReplacesThem)
{
    const auto model = open(custom(AgentMode::write));
    model->setInstructions(QString(1000, QLatin1Char('x')));
    EXPECT_EQ(model->instructionsLimitLevel(), Model::LimitLevel::reached);
    EXPECT_EQ(model->customInstructionsLimitMessage(), QStringLiteral("Reached the 1000-character limit."));
    model->setInstructions(QString(1001, QLatin1Char('x')));
    EXPECT_EQ(model->instructionsCounter(), QStringLiteral("1001/1000"));
    EXPECT_EQ(model->customInstructionsLimitMessage(), QStringLiteral("Over the 1000-character limit. Shorten it before saving."));
    model->applyExample();
    EXPECT_EQ(model->draft().instructions, model->customExampleTemplate(AgentMode::write));
    EXPECT_EQ(model->customInstructionsLimitMessage(), std::nullopt);
    // An emoji is one character.
    model->setInstructions(QStringLiteral("🙂🙂"));
    EXPECT_EQ(model->instructionsCounter(), QStringLiteral("2/1000"));
    EXPECT_EQ(Model::mergedCustomInstructions(model->draft()), QStringLiteral("🙂🙂"));
}

// The counters and the limit count what the save keeps: a direction override, a zero-width
// space or a byte-order mark pasted in is cleaned away on saving, so it counts for nothing while
// the person types; a zero-width joiner stays, inside the emoji it makes.
TEST_F(AgentEditor, TheCountersCountOnlyWhatTheSaveKeeps)
{
    struct Case {
        const char* name;
        QString typedName;
        QString nameCounter;
        QString instructions;
        QString instructionsCounter;
    };
    const Case cases[] {
        { "override", QStringLiteral("bidi\u202Eoverride"), QStringLiteral("12/20"), QStringLiteral("Keep\u202Eit"),
            QStringLiteral("6/1000") },
        { "zero-width space and byte-order mark", QStringLiteral("\uFEFFName\u200B"), QStringLiteral("4/20"),
            QStringLiteral("\u200Ba\uFEFFb"), QStringLiteral("2/1000") },
        { "isolates around a line break", QStringLiteral("\u2066Ab\u2069"), QStringLiteral("2/20"),
            QStringLiteral("Line one\u2066\nline two\u2069"), QStringLiteral("17/1000") },
        { "a joined emoji", QStringLiteral("\U0001F469\u200D\U0001F4BB"), QStringLiteral("1/20"),
            QStringLiteral("\U0001F469\u200D\U0001F4BB!"), QStringLiteral("2/1000") },
    };
    const auto model = open(custom(AgentMode::write));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        model->setName(c.typedName);
        EXPECT_EQ(model->nameCounter(), c.nameCounter);
        model->setInstructions(c.instructions);
        EXPECT_EQ(model->instructionsCounter(), c.instructionsCounter);
    }
    // A thousand letters and a hidden override are at the limit, not over it.
    model->setInstructions(QString(1000, QLatin1Char('x')) + QChar(0x202E));
    EXPECT_EQ(model->instructionsLimitLevel(), Model::LimitLevel::reached);

    // The field lets in what the save keeps up to the limit, the hidden characters riding along.
    AgentMultilineEditor field;
    field.setMaxCharacters(10);
    struct Insertion {
        const char* name;
        QString before;
        QString inserted;
        QString after;
    };
    const Insertion insertions[] {
        { "hidden ones already there take no room", QStringLiteral("12345678\u200B\u200B"), QStringLiteral("abc"),
            QStringLiteral("12345678\u200B\u200Bab") },
        { "hidden ones inserted take no room", QStringLiteral("12345678"), QStringLiteral("\u202Ea\u202Cbc"),
            QStringLiteral("12345678\u202Ea\u202Cb") },
    };
    for (const Insertion& insertion : insertions) {
        SCOPED_TRACE(insertion.name);
        field.setBoundText(insertion.before);
        field.moveCursor(QTextCursor::End);
        field.insertPlainText(insertion.inserted);
        EXPECT_EQ(field.toPlainText(), insertion.after);
    }
}

// The editor's own painted controls reached by Tab (a mode tab, the instructions' Example)
// show where the keyboard is, and only while they have the focus.
TEST_F(AgentEditor, PaintedControlsShowTheFocusRingWhileTheyHaveTheKeyboardFocus)
{
    AgentEditorSheetWidget sheet(open(custom(AgentMode::write)), {});
    sheet.resize(720, 900);
    sheet.show();
    QApplication::setActiveWindow(&sheet);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&sheet));
    auto* other = sheet.findChild<QAbstractButton*>(QStringLiteral("tab-workflow"));
    ASSERT_TRUE(other);
    for (const char* name : { "tab-translate", "example" }) {
        SCOPED_TRACE(name);
        auto* control = sheet.findChild<QAbstractButton*>(QString::fromLatin1(name));
        ASSERT_TRUE(control);
        EXPECT_TRUE(testing::focusShowsOnlyWhileFocused(*control, *other));
    }
}

// The instructions' limit warning, the count beside it and the dedicated shortcut's detail are
// the program's own words: at the sheet's own size, in the languages that say them longest, each
// is read whole. The warning wraps under the field, the count is never squeezed to "10…", and the
// detail takes the lines its box beside the icon holds.
TEST_F(AgentEditor, TheLimitWarningItsCountAndTheShortcutDetailAreReadWholeInEveryLanguage)
{
    for (const InterfaceLanguage language :
        { InterfaceLanguage::english, InterfaceLanguage::german, InterfaceLanguage::japanese, InterfaceLanguage::korean }) {
        SCOPED_TRACE(int(language));
        setLanguage(language);
        ExpressionAgent over = custom(AgentMode::write, QStringLiteral("Weekly report"));
        over.instructions = QString(Model::instructionLimit + 12, QLatin1Char('w'));
        // A shortcut recorded: its keys and the controls to clear or record it again leave the
        // detail beside the icon the narrower room.
        ExpressionAgent translation = builtIn(Kind::crossLanguage);
        translation.shortcut = Hotkey { 15, Hotkey::command | Hotkey::option };
        for (const auto& [agent, names] : { std::pair { over, QStringList { QStringLiteral("limit-message"), QStringLiteral("instructions-counter") } },
                 std::pair { translation, QStringList { QStringLiteral("dedicated-detail") } } }) {
            std::unique_ptr<Model> model = open(agent);
            const QSize size(int(model->idealWidth()), int(model->minimumHeight()));
            // In the sheet's own frame at the size the sheet asks for, as the window shows it.
            auto* sheet = new AgentEditorSheetWidget(std::move(model), {});
            VenkalThemedSheetWidget frame(TarvoPalette::shared().mode(), sheet, {});
            frame.setObjectName(QStringLiteral("whole-texts-sheet"));
            frame.setFixedSize(size);
            frame.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            for (const QString& name : names) {
                auto* text = frame.findChild<QWidget*>(name);
                ASSERT_TRUE(text && text->isVisible()) << name.toStdString();
            }
            QStringList cut;
            for (const QString& line : testing::cutTexts(frame)) {
                if (names.contains(line.section(u'\t', 2, 2).section(u'/', -1)))
                    cut << line;
            }
            EXPECT_EQ(cut, QStringList()) << cut.join(u'\n').toStdString();
        }
    }
}

// Space (or a screen reader's toggle) on the tab of the mode shown keeps it checked: the mode
// stays, and so does what the tab tells.
TEST_F(AgentEditor, SpaceOnTheShownModesTabKeepsItChecked)
{
    AgentEditorSheetWidget sheet(open(custom(AgentMode::write)), {});
    sheet.resize(720, 900);
    sheet.show();
    auto* tab = sheet.findChild<QAbstractButton*>(QStringLiteral("tab-write"));
    ASSERT_TRUE(tab);
    ASSERT_TRUE(tab->isChecked());
    // The key goes to the tab itself: no window activation to wait for.
    QTest::keyClick(tab, Qt::Key_Space);
    QCoreApplication::processEvents();
    auto* shown = sheet.findChild<QAbstractButton*>(QStringLiteral("tab-write"));
    ASSERT_TRUE(shown);
    EXPECT_TRUE(shown->isChecked());
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(shown);
    ASSERT_TRUE(accessible);
    EXPECT_TRUE(accessible->state().checked);
    shown->toggle();
    EXPECT_TRUE(shown->isChecked()) << "a toggle on the shown mode unchecked it";
}

// A mode tab chosen by the keyboard makes the sheet again: the new tab of that mode holds the
// keyboard, as it came, and the next Tab goes on to the control after it in the reading order
// (the next mode tab), never down to the footer.
TEST_F(AgentEditor, AModeTabChosenByTheKeyboardKeepsTheFocusAndTheNextTabGoesOnFromIt)
{
    setConnectors({ { VoiceWorkflowConnectorKind::todoistAPI, QStringLiteral("Todoist") } });
    AgentEditorSheetWidget sheet(open(custom(AgentMode::write)), {});
    sheet.resize(720, 900);
    sheet.show();
    QApplication::setActiveWindow(&sheet);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&sheet));
    struct Case {
        const char* tab;
        Qt::Key key;
        const char* expected;
    };
    for (const Case& step : { Case { "tab-workflow", Qt::Key_Space, "apps-panel" }, Case { "tab-write", Qt::Key_Space, nullptr } }) {
        SCOPED_TRACE(step.tab);
        auto* tab = sheet.findChild<QAbstractButton*>(QString::fromLatin1(step.tab));
        ASSERT_TRUE(tab);
        const QPointer<QAbstractButton> old(tab);
        KeyboardFocus::giveFocus(*tab, true);
        QTest::keyClick(tab, step.key);
        ASSERT_TRUE(testing::waitUntil([&] { return !old || !old->isVisible(); }, "the sheet made again"));
        QCoreApplication::processEvents();
        if (step.expected) {
            EXPECT_TRUE(sheet.findChild<QWidget*>(QString::fromLatin1(step.expected)));
        }
        QWidget* focused = QApplication::focusWidget();
        ASSERT_TRUE(focused);
        EXPECT_EQ(focused->objectName(), QString::fromLatin1(step.tab));
        EXPECT_NE(focused, old.data());
        EXPECT_TRUE(KeyboardFocus::cameByKeyboard(*focused));
        // The next Tab: the control after the tab in the sheet as it reads, a mode tab's neighbour.
        const QWidget* modeTabs = sheet.findChild<QWidget*>(QStringLiteral("mode-tabs"));
        ASSERT_TRUE(modeTabs);
        QTest::keyClick(focused, Qt::Key_Tab);
        QWidget* next = QApplication::focusWidget();
        ASSERT_TRUE(next);
        const QWidget* footer = sheet.findChild<QWidget*>(QStringLiteral("delete"));
        EXPECT_NE(next, footer) << "Tab went to the footer";
        EXPECT_TRUE(modeTabs->isAncestorOf(next) || next->mapTo(&sheet, QPoint(0, 0)).y() >= modeTabs->mapTo(&sheet, QPoint(0, 0)).y())
            << next->objectName().toStdString();
        EXPECT_LT(next->mapTo(&sheet, QPoint(0, 0)).y(), sheet.height() / 2) << "Tab went down to " << next->objectName().toStdString();
    }
}

TEST_F(AgentEditor, AppsSelectionMeansAllWhenEmptyAndTheLastTileTurnsTheSwitchOff)
{
    setConnectors({ { VoiceWorkflowConnectorKind::gmailAPI, QStringLiteral("Mail") },
        { VoiceWorkflowConnectorKind::notionAPI, QStringLiteral("work notion") },
        { VoiceWorkflowConnectorKind::notionAPI, QStringLiteral("Home Notion") },
        { VoiceWorkflowConnectorKind::appleNotes, QStringLiteral("Notes") } });
    const auto model = open(custom(AgentMode::write));
    model->selectCustomMode(AgentMode::workflow);
    const QList<Model::WorkflowConnectorChoice> choices = model->workflowConnectorChoices();
    ASSERT_EQ(choices.size(), 3);
    EXPECT_EQ(choices.at(0).kind, VoiceWorkflowConnectorKind::appleNotes);
    EXPECT_EQ(choices.at(1).title, QStringLiteral("Home Notion"));
    EXPECT_EQ(choices.at(2).kind, VoiceWorkflowConnectorKind::gmailAPI);
    EXPECT_EQ(model->selectedWorkflowConnectorKinds().size(), 3);

    model->toggleWorkflowConnectorKind(VoiceWorkflowConnectorKind::notionAPI);
    EXPECT_EQ(model->draft().workflowAllowedConnectorKinds,
        (QList<VoiceWorkflowConnectorKind> { VoiceWorkflowConnectorKind::appleNotes, VoiceWorkflowConnectorKind::gmailAPI }));
    model->toggleWorkflowConnectorKind(VoiceWorkflowConnectorKind::notionAPI);
    EXPECT_TRUE(model->draft().workflowAllowedConnectorKinds.isEmpty());

    ExpressionAgent stale = model->draft();
    stale.workflowAllowedConnectorKinds = { VoiceWorkflowConnectorKind::gmailAPI, VoiceWorkflowConnectorKind::todoistAPI };
    model->setDraft(stale);
    EXPECT_EQ(model->selectedWorkflowConnectorKinds(), QSet<VoiceWorkflowConnectorKind> { VoiceWorkflowConnectorKind::gmailAPI });
    model->toggleWorkflowConnectorKind(VoiceWorkflowConnectorKind::appleNotes);
    EXPECT_EQ(model->draft().workflowAllowedConnectorKinds,
        (QList<VoiceWorkflowConnectorKind> { VoiceWorkflowConnectorKind::appleNotes, VoiceWorkflowConnectorKind::gmailAPI }));
    model->toggleWorkflowConnectorKind(VoiceWorkflowConnectorKind::appleNotes);
    model->toggleWorkflowConnectorKind(VoiceWorkflowConnectorKind::gmailAPI);
    EXPECT_FALSE(model->draft().workflowAppsEnabled);
    EXPECT_TRUE(model->draft().workflowAllowedConnectorKinds.isEmpty());
    // Switched off, tiles do nothing; switched on again, every app is selected.
    model->toggleWorkflowConnectorKind(VoiceWorkflowConnectorKind::gmailAPI);
    EXPECT_FALSE(model->draft().workflowAppsEnabled);
    model->setWorkflowAppsEnabled(true);
    EXPECT_EQ(model->selectedWorkflowConnectorKinds().size(), 3);
}

TEST_F(AgentEditor, TheShortcutCheckLeavesTheAssistantItselfOutAndRefusesAnotherOwnersShortcut)
{
    const Hotkey optionL { 37, Hotkey::option };
    ExpressionAgent first = custom(AgentMode::write, QStringLiteral("First"));
    first.shortcut = optionL;
    ASSERT_TRUE(hub.state->upsertExpressionAgent(first));
    const auto own = open(*stored(first.id));
    EXPECT_EQ(own->validationFeedback(optionL), std::nullopt);
    EXPECT_EQ(own->shortcutChipText(), optionL.displayString());
    EXPECT_EQ(own->recorderTitle(), QStringLiteral("Re-record"));
    own->clearShortcut();
    EXPECT_EQ(own->draft().shortcut, Hotkey::off());
    EXPECT_EQ(own->shortcutChipText(), QStringLiteral("Not set"));

    ExpressionAgent second = custom(AgentMode::write, QStringLiteral("Second"));
    const auto other = open(second);
    const std::optional<HotkeyValidationFeedback> taken = other->validationFeedback(optionL);
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->message, QStringLiteral("Already used by First"));
    // The save refuses with the same check.
    second.shortcut = optionL;
    EXPECT_FALSE(hub.state->upsertExpressionAgent(second));
    EXPECT_EQ(hub.state->runtimeStatus().statusMessage(), taken->message);
}

TEST_F(AgentEditor, FooterActionsSaveDuplicateRestoreAndDelete)
{
    const auto dictation = open(builtIn(Kind::messagePolish));
    EXPECT_EQ(dictation->footerItems(), (QList<Model::FooterItem> { Model::FooterItem::duplicate, Model::FooterItem::save }));
    dictation->setDictationEnhanced(!dictation->isDictationEnhanced());
    EXPECT_EQ(dictation->footerItems().first(), Model::FooterItem::restore);
    dictation->restoreDefaults();
    EXPECT_EQ(dictation->footerItems().first(), Model::FooterItem::duplicate);

    const auto nameless = open(custom(AgentMode::write, QString()));
    EXPECT_EQ(nameless->footerItems(), (QList<Model::FooterItem> { Model::FooterItem::remove, Model::FooterItem::save }));
    nameless->saveCurrentDraft();
    EXPECT_TRUE(nameless->isBusy());
    EXPECT_TRUE(nameless->footerItems().contains(Model::FooterItem::progress));
    EXPECT_EQ(nameless->footerTitle(Model::FooterItem::save), QStringLiteral("Saving"));
    ASSERT_TRUE(testing::waitUntil([&] { return !nameless->isBusy(); }, "the refused save"));
    EXPECT_EQ(dismissals, 0);
    EXPECT_EQ(hub.state->runtimeStatus().statusMessage(),
        QStringLiteral("Add a name and describe what this assistant should do before saving."));

    const ExpressionAgent writer = custom(AgentMode::write);
    const auto saving = open(writer);
    saving->saveCurrentDraft();
    ASSERT_TRUE(testing::waitUntil([&] { return dismissals == 1; }, "the save"));
    ASSERT_TRUE(stored(writer.id));
    EXPECT_EQ(stored(writer.id)->symbol, QStringLiteral("doc.text.fill"));

    const auto removing = open(*stored(writer.id));
    EXPECT_EQ(removing->deleteConfirmationTitle(), QStringLiteral("Delete writing workflow?"));
    removing->setDeleteConfirmationPresented(true);
    removing->confirmDeletion();
    EXPECT_FALSE(removing->isDeleteConfirmationPresented());
    ASSERT_TRUE(testing::waitUntil([&] { return dismissals == 2; }, "the removal"));
    EXPECT_FALSE(stored(writer.id));

    // The built-in instructions are longer than a custom assistant's may be: the copy is
    // refused and the sheet stays; with the user's shorter edit (unsaved) it is made.
    const qsizetype before = hub.state->userData().workspace().agents.size();
    dictation->duplicateCurrentDraft();
    ASSERT_TRUE(testing::waitUntil([&] { return !dictation->isBusy(); }, "the refused duplicate"));
    EXPECT_EQ(dismissals, 2);
    ExpressionAgent edited = dictation->draft();
    edited.instructions = QStringLiteral("Keep it short.");
    dictation->setDraft(edited);
    dictation->duplicateCurrentDraft();
    ASSERT_TRUE(testing::waitUntil([&] { return dismissals == 3; }, "the duplicate"));
    EXPECT_EQ(hub.state->userData().workspace().agents.size(), before + 1);
    EXPECT_EQ(hub.state->userData().workspace().agents.constLast().instructions, QStringLiteral("Keep it short."));
}

// A refusal by the keyboard leaves the keyboard on what must be mended, so the next key never
// closes the sheet (and its draft) or flips a switch: a nameless assistant's Save on its name, a
// named one without instructions on its instructions; AI Dictation's Duplicate, which cannot be
// made from instructions longer than an assistant's may be, says why in words the person can act
// on and keeps the keyboard on Duplicate.
TEST_F(AgentEditor, ARefusalByTheKeyboardLeavesTheKeyboardOnWhatMustBeMended)
{
    const auto pressAndWaitForTheAnswer = [](AgentEditorSheetWidget& sheet, const char* control, const Model& model) {
        auto* button = sheet.findChild<QWidget*>(QString::fromLatin1(control));
        ASSERT_TRUE(button) << control;
        KeyboardFocus::giveFocus(*button, true);
        QTest::keyClick(button, Qt::Key_Space);
        ASSERT_TRUE(testing::waitUntil([&] { return !model.isBusy(); }, "the answer"));
        QCoreApplication::processEvents();
    };
    const auto focusedName = [] { return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString(); };
    ExpressionAgent nameless = custom(AgentMode::write, QString());
    nameless.instructions.clear();
    auto owned = open(nameless);
    Model* model = owned.get();
    AgentEditorSheetWidget sheet(std::move(owned), {});
    sheet.resize(720, 900);
    sheet.show();
    QApplication::setActiveWindow(&sheet);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&sheet));

    pressAndWaitForTheAnswer(sheet, "save", *model);
    EXPECT_EQ(focusedName(), QStringLiteral("name")) << "not the sheet's Close";
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Draft helper"));
    EXPECT_EQ(model->draft().name, QStringLiteral("Draft helper"));
    pressAndWaitForTheAnswer(sheet, "save", *model);
    EXPECT_EQ(dismissals, 0);
    EXPECT_EQ(focusedName(), QStringLiteral("instructions"));
    EXPECT_EQ(hub.state->runtimeStatus().statusMessage(),
        QStringLiteral("Add a name and describe what this assistant should do before saving."));

    // Closing the changed draft asks first: Cancel keeps the sheet and what was typed, Discard
    // closes it.
    QTest::keyClick(&sheet, Qt::Key_Escape);
    ASSERT_TRUE(sheet.unsavedChangesQuestion() && sheet.unsavedChangesQuestion()->isVisible());
    EXPECT_EQ(sheet.unsavedChangesQuestion()->title(), QStringLiteral("Save changes?"));
    EXPECT_TRUE(sheet.isVisible());
    sheet.findChild<QAbstractButton*>(QStringLiteral("agent-editor-unsaved-cancel"))->click();
    ASSERT_TRUE(testing::waitUntil([&] { return !sheet.unsavedChangesQuestion(); }, "the question gone"));
    EXPECT_TRUE(sheet.isVisible());
    EXPECT_EQ(model->draft().name, QStringLiteral("Draft helper"));
    sheet.findChild<QAbstractButton*>(QStringLiteral("modal-close-button"))->click();
    ASSERT_TRUE(sheet.unsavedChangesQuestion() && sheet.unsavedChangesQuestion()->isVisible()) << "the header's close asks too";
    sheet.findChild<QAbstractButton*>(QStringLiteral("agent-editor-unsaved-discard"))->click();
    // Answered once the button's own handling is over, as every sheet's question is.
    EXPECT_TRUE(testing::waitUntil([&] { return !sheet.isVisible(); }, "the sheet closed by Discard"));
    EXPECT_EQ(dismissals, 0) << "nothing saved";

    auto dictationOwned = open(builtIn(Kind::messagePolish));
    Model* dictation = dictationOwned.get();
    AgentEditorSheetWidget dictationSheet(std::move(dictationOwned), {});
    dictationSheet.resize(720, 900);
    dictationSheet.show();
    QApplication::setActiveWindow(&dictationSheet);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dictationSheet));
    const qsizetype before = hub.state->userData().workspace().agents.size();
    const bool enhanced = dictation->isDictationEnhanced();
    pressAndWaitForTheAnswer(dictationSheet, "duplicate", *dictation);
    EXPECT_EQ(focusedName(), QStringLiteral("duplicate"));
    EXPECT_EQ(hub.state->runtimeStatus().statusMessage(),
        QStringLiteral("“AI Dictation” has built-in instructions longer than an assistant of your own may have (1000 characters), "
                       "so it cannot be copied. Create an assistant and describe what it should do."));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    EXPECT_EQ(dictation->isDictationEnhanced(), enhanced) << "no switch flipped";
    EXPECT_EQ(hub.state->userData().workspace().agents.size(), before);
    EXPECT_EQ(dismissals, 0);
}

TEST_F(AgentEditor, ASheetClosedWhileItsSaveRunsIsNeverTouchedAndTheSaveStillHappens)
{
    const ExpressionAgent writer = custom(AgentMode::write);
    auto model = open(writer);
    model->saveCurrentDraft();
    model.reset();
    ASSERT_TRUE(testing::waitUntil([&] { return stored(writer.id).has_value(); }, "the save of a closed sheet"));
    EXPECT_EQ(dismissals, 0);
}

TEST_F(AgentEditor, LogsADictationModeChangeOnlyWhenTheAIDictationModeChanged)
{
    const ExpressionAgent dictation = builtIn(Kind::messagePolish);
    ASSERT_TRUE(hub.state->expressionAgent(dictation.id));
    const auto count = [this] { return hub.eventNames().count(QStringLiteral("dictation_mode_changed")); };
    auto model = open(*hub.state->expressionAgent(dictation.id));
    model->setDictationEnhanced(!model->isDictationEnhanced());
    const DictationMode chosen = model->draft().dictationMode;
    model->saveCurrentDraft();
    ASSERT_TRUE(testing::waitUntil([&] { return dismissals == 1; }, "the save"));
    ASSERT_EQ(count(), 1);
    const qsizetype index = hub.eventNames().lastIndexOf(QStringLiteral("dictation_mode_changed"));
    EXPECT_EQ(hub.textParameter(index, QStringLiteral("mode")), rawValue(chosen));
    EXPECT_EQ(hub.textParameter(index, QStringLiteral("surface")), QStringLiteral("agent_editor"));
    model = open(*hub.state->expressionAgent(dictation.id));
    model->saveCurrentDraft();
    ASSERT_TRUE(testing::waitUntil([&] { return dismissals == 2; }, "the second save"));
    EXPECT_EQ(count(), 1);
    model->disappeared();
    model->disappeared();
    EXPECT_EQ(hub.eventNames().count(QStringLiteral("modal_closed")), 1);
}

TEST_F(AgentEditor, TheDebugPanelNeedsBothSwitchesAndAReport)
{
    const auto model = open(custom(AgentMode::write));
    hub.state->account().setFirebaseAgentDebugMessage(QStringLiteral("\n\n"));
    qputenv("VENKAL_INTERNAL_TEST_MODE", "1");
    qunsetenv("VENKAL_INTERNAL_TEST_UI_VISIBLE");
    EXPECT_FALSE(model->showsDebugPanel());
    qputenv("VENKAL_INTERNAL_TEST_UI_VISIBLE", "1");
    EXPECT_TRUE(model->showsDebugPanel());
    model->clearDebugMessage();
    EXPECT_FALSE(model->showsDebugPanel());
    qunsetenv("VENKAL_INTERNAL_TEST_MODE");
    qunsetenv("VENKAL_INTERNAL_TEST_UI_VISIBLE");
}

TEST_F(AgentEditor, AFailedBackendRequestIsReportedForTheDebugLogOnlyInInternalTestMode)
{
    const CaughtError failure(FirebaseAuthenticatedServiceError::serverError(
        FirebaseAuthenticatedServiceKind::agentUpdate, 502, QStringLiteral("upstream unavailable"), std::nullopt));
    const QHash<QString, QString> context { { QStringLiteral("save_mode"), QStringLiteral("update") },
        { QStringLiteral("agent_id"), QStringLiteral("7d1c") } };
    hub.state->recordFirebaseAgentDebugMessage(failure, QStringLiteral("sync_custom_agent"), context);
    EXPECT_TRUE(hub.state->account().firebaseAgentDebugMessage().isEmpty());
    qputenv("VENKAL_INTERNAL_TEST_MODE", "1");
    hub.state->recordFirebaseAgentDebugMessage(failure, QStringLiteral("sync_custom_agent"), context);
    qunsetenv("VENKAL_INTERNAL_TEST_MODE");
    const QString report = hub.state->account().firebaseAgentDebugMessage();
    EXPECT_TRUE(report.startsWith(QStringLiteral("localized_message: "))) << report.toStdString();
    EXPECT_TRUE(report.contains(QStringLiteral("\nhttp_status: 502\n"))) << report.toStdString();
    EXPECT_TRUE(report.endsWith(QStringLiteral("\ncontext:\nagent_id: 7d1c\nsave_mode: update"))) << report.toStdString();
    EXPECT_FALSE(report.contains(QStringLiteral("sync_custom_agent")));
}

// ---- The multi-line field

TEST(AgentMultilineField, ClipsEveryInsertionToTheRoomLeftAndAllowsDeletions)
{
    AgentMultilineEditor field;
    field.setMaxCharacters(1000);
    QString edited;
    QObject::connect(&field, &AgentMultilineEditor::edited, [&](const QString& text) { edited = text; });
    field.setBoundText(QString(980, QLatin1Char('a')));
    QTextCursor cursor = field.textCursor();
    cursor.movePosition(QTextCursor::End);
    field.setTextCursor(cursor);
    field.insertPlainText(QString(50, QLatin1Char('b')));
    EXPECT_EQ(field.toPlainText(), QString(980, QLatin1Char('a')) + QString(20, QLatin1Char('b')));
    EXPECT_EQ(field.textCursor().position(), 1000);
    EXPECT_EQ(edited, field.toPlainText());
    // Full: typing inserts nothing; a deletion goes through.
    field.insertPlainText(QStringLiteral("c"));
    EXPECT_EQ(field.toPlainText().size(), 1000);
    field.textCursor().deletePreviousChar();
    EXPECT_EQ(field.toPlainText().size(), 999);
    // Emoji count once; the caret is placed in UTF-16 units.
    field.insertPlainText(QStringLiteral("🙂🙂"));
    EXPECT_TRUE(field.toPlainText().endsWith(QStringLiteral("b🙂")));
    EXPECT_EQ(field.textCursor().position(), 1001);
    // Over the limit from outside: shown whole, deletions allowed, insertions refused.
    field.setBoundText(QString(1001, QLatin1Char('d')));
    field.moveCursor(QTextCursor::End);
    field.insertPlainText(QStringLiteral("e"));
    EXPECT_EQ(field.toPlainText(), QString(1001, QLatin1Char('d')));
    field.textCursor().deletePreviousChar();
    EXPECT_EQ(field.toPlainText().size(), 1000);
    // A paste over a selection takes at most the selection's room.
    cursor = field.textCursor();
    cursor.setPosition(0);
    cursor.setPosition(10, QTextCursor::KeepAnchor);
    field.setTextCursor(cursor);
    field.insertPlainText(QString(30, QLatin1Char('f')));
    EXPECT_EQ(field.toPlainText().left(11), QString(10, QLatin1Char('f')) + QLatin1Char('d'));
    EXPECT_EQ(field.toPlainText().size(), 1000);
    field.setBoundText(QStringLiteral(" \n "));
    EXPECT_TRUE(field.showsPlaceholder());
}

TEST(AgentMultilineField, ADictationResultIsClippedAndReportedAsNotInserted)
{
    InternalEditorInsertionManager& manager = InternalEditorInsertionManager::shared();
    manager.resetForTesting();
    manager.applicationIsActive = [] { return true; };
    QWidget window;
    auto* field = new AgentMultilineEditor(&window);
    field->setMaxCharacters(10);
    window.show();
    field->setBoundText(QStringLiteral("12345678"));
    field->moveCursor(QTextCursor::End);
    manager.activate(field);
    const std::optional<InternalEditorContextSnapshot> snapshot = manager.captureActiveContext();
    ASSERT_TRUE(snapshot);
    EXPECT_FALSE(manager.insert(QStringLiteral("abcdef"), *snapshot));
    EXPECT_EQ(field->toPlainText(), QStringLiteral("12345678ab"));
    field->setBoundText(QStringLiteral("12"));
    field->moveCursor(QTextCursor::End);
    const std::optional<InternalEditorContextSnapshot> roomy = manager.captureActiveContext();
    ASSERT_TRUE(roomy);
    EXPECT_TRUE(manager.insert(QStringLiteral("abc"), *roomy));
    EXPECT_EQ(field->toPlainText(), QStringLiteral("12abc"));
    manager.applicationIsActive = {};
    manager.resetForTesting();
}

// ---- The sheet

TEST_F(AgentEditor, TheSheetBuildsEveryRouteAndRebuildsWhenTheModeChanges)
{
    // The content-action list comes from the program's maker, in the Smart Actions editor only.
    AgentEditorEmbeddedViews embedded;
    embedded.contentActionSettings = [](AppState&, QWidget* parent) { return new QWidget(parent); };
    for (Kind kind : built_in_expression_agent_kind::allCases) {
        AgentEditorSheetWidget sheet(open(builtIn(kind)), embedded);
        EXPECT_EQ(bool(sheet.findChild<QWidget*>(QStringLiteral("content-action-settings"))), kind == Kind::smartTranslate);
        EXPECT_FALSE(sheet.findChild<QWidget*>(QStringLiteral("extensions-panel")));
        EXPECT_TRUE(sheet.findChild<QWidget*>(QStringLiteral("workflow-panel"))) << int(kind);
        EXPECT_TRUE(sheet.findChild<QWidget*>(QStringLiteral("shortcut-panel"))) << int(kind);
        EXPECT_EQ(bool(sheet.findChild<QWidget*>(QStringLiteral("shortcut-note"))), kind != Kind::voiceWorkflow);
    }
    setConnectors({ { VoiceWorkflowConnectorKind::todoistAPI, QStringLiteral("Todoist") } });
    AgentEditorSheetWidget sheet(open(custom(AgentMode::write)), {});
    EXPECT_FALSE(sheet.findChild<QWidget*>(QStringLiteral("apps-panel")));
    auto* tab = sheet.findChild<QAbstractButton*>(QStringLiteral("tab-workflow"));
    ASSERT_TRUE(tab);
    tab->click();
    ASSERT_TRUE(testing::waitUntil([&] { return sheet.findChild<QWidget*>(QStringLiteral("apps-panel")) != nullptr; },
        "the Apps card"));
    ASSERT_TRUE(sheet.instructionsField());
    sheet.instructionsField()->setBoundText(QString());
    sheet.instructionsField()->insertPlainText(QStringLiteral("Plan my day"));
    EXPECT_EQ(sheet.model().draft().instructions, QStringLiteral("Plan my day"));
    EXPECT_EQ(sheet.model().instructionsCounter(), QStringLiteral("11/1000"));

    // A language change retitles every card.
    setLanguage(InterfaceLanguage::chinese);
    ASSERT_TRUE(testing::waitUntil(
        [&] {
            auto* tab = sheet.findChild<QAbstractButton*>(QStringLiteral("tab-workflow"));
            return tab && tab->text() == QStringLiteral("语音指令");
        },
        "the tabs in Chinese"));

    ExpressionAgent official = custom(AgentMode::write);
    official.origin = ExpressionAgentOrigin::officialMarket;
    AgentEditorSheetWidget market(open(official), {});
    EXPECT_TRUE(market.findChild<QWidget*>(QStringLiteral("identity-panel")));
    EXPECT_FALSE(market.findChild<QWidget*>(QStringLiteral("mode-tabs")));

    // The identity panel's shadow and the hero tile's glow by appearance: the panel casts one
    // in the dark only (in the dark palette's shadow colour, which may be clear), the
    // accent-filled tile glows in the creative one only.
    // The palette follows the settings' appearance, as the program keeps it.
    const TarvoAppearanceMode before = TarvoPalette::shared().mode();
    struct Appearance {
        TarvoAppearanceMode mode;
        bool panelShadow;
        bool tileGlow;
    };
    const bool darkShadow = TarvoPalette::dark().shadow.alpha() > 0;
    for (const Appearance& row : { Appearance { TarvoAppearanceMode::dark, darkShadow, false },
             Appearance { TarvoAppearanceMode::creative, false, true }, Appearance { TarvoAppearanceMode::light, false, false } }) {
        AppSettings settings = hub.state->settingsModel().value();
        settings.appearanceMode = row.mode;
        hub.state->settingsModel().setValue(settings);
        TarvoPalette::shared().apply(row.mode);
        AgentEditorSheetWidget shown(open(official), {});
        auto* panel = shown.findChild<QWidget*>(QStringLiteral("identity-panel"));
        auto* tile = shown.findChild<QWidget*>(QStringLiteral("hero-icon"));
        ASSERT_TRUE(panel && tile);
        EXPECT_EQ(panel->graphicsEffect() != nullptr, row.panelShadow) << int(row.mode);
        EXPECT_EQ(tile->graphicsEffect() != nullptr, row.tileGlow) << int(row.mode);
        EXPECT_EQ(tile->size(), QSize(56, 56));
        // The mode card's accent bar at its leading edge, in every appearance.
        auto* modeCard = shown.findChild<QWidget*>(QStringLiteral("mode-card"));
        ASSERT_TRUE(modeCard);
        modeCard->resize(300, 62);
        const QImage card = modeCard->grab().toImage();
        EXPECT_NE(card.pixelColor(2, 31), card.pixelColor(12, 31)) << int(row.mode);
    }
    TarvoPalette::shared().apply(before);
}

// A selection field opens the design system's menu rows: one per choice, the draft's choice
// ticked and holding the keyboard focus; Down and Return choose the next one, which the draft
// and the field's label then show; Escape closes without a choice.
TEST_F(AgentEditor, SelectionFieldsOpenMenuRowsThatTickTheChoiceAndFollowTheKeyboard)
{
    ExpressionAgent agent = custom(AgentMode::polish);
    agent.inputLanguage = ExpressionInputLanguage::german;
    AgentEditorSheetWidget sheet(open(agent), {});
    sheet.show();
    auto* field = sheet.findChild<QWidget*>(QStringLiteral("default-output-language"));
    ASSERT_TRUE(field);
    auto* menu = field->findChild<VenkalMenuChromeWidget*>(QStringLiteral("menu"));
    ASSERT_TRUE(menu);
    const QString germanTitle = menu->text();
    menu->click();
    QPointer<MenuRowPopup> popup = menu->openMenu();
    ASSERT_TRUE(popup);
    ASSERT_EQ(popup->rows().size(), 15);
    const int german = int(ExpressionInputLanguage::german);
    for (int index = 0; index < popup->rows().size(); ++index)
        EXPECT_EQ(popup->rows()[index]->isChecked(), index == german) << index;
    EXPECT_EQ(popup->rows()[german]->text(), germanTitle);
    ASSERT_TRUE(testing::waitUntil([&] { return popup->focusedRow() == german; }, "the ticked row focused"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(sheet.model().draft().inputLanguage, ExpressionInputLanguage::french);
    ASSERT_TRUE(testing::waitUntil([&] { return popup.isNull() && menu->text() != germanTitle; }, "the menu closed, the label new"));

    // Reopened from the keyboard: the new choice is ticked; Escape leaves the draft alone.
    QTest::keyClick(menu, Qt::Key_Return);
    popup = menu->openMenu();
    ASSERT_TRUE(popup);
    EXPECT_TRUE(popup->rows()[int(ExpressionInputLanguage::french)]->isChecked());
    EXPECT_FALSE(popup->rows()[german]->isChecked());
    ASSERT_TRUE(testing::waitUntil([&] { return popup->focusedRow() == int(ExpressionInputLanguage::french); }, "focused again"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    ASSERT_TRUE(testing::waitUntil([&] { return popup.isNull(); }, "the menu closed by Escape"));
    EXPECT_EQ(sheet.model().draft().inputLanguage, ExpressionInputLanguage::french);
}

// The advanced instructions' disclosure reads in every appearance: its title is in the
// palette's primary text colour, not the application's default button text.
TEST_F(AgentEditor, TheAdvancedInstructionsTitleTakesThePalettesTextColour)
{
    const TarvoAppearanceMode before = TarvoPalette::shared().mode();
    AgentEditorSheetWidget sheet(open(custom(AgentMode::translate)), {});
    auto* disclosure = sheet.findChild<QAbstractButton*>(QStringLiteral("disclosure"));
    ASSERT_TRUE(disclosure);
    for (TarvoAppearanceMode mode : { TarvoAppearanceMode::dark, TarvoAppearanceMode::creative, TarvoAppearanceMode::light }) {
        TarvoPalette::shared().apply(mode);
        EXPECT_EQ(disclosure->palette().color(QPalette::ButtonText), TarvoPalette::shared().current().textPrimary) << int(mode);
    }
    TarvoPalette::shared().apply(before);
}

// The built-in editor's two icon tiles (the header's and the shortcut panel's) are drawn at
// full strength with their accent outline in each look: a tile that only shows a symbol is not
// a disabled button.
TEST_F(AgentEditor, TheIconTilesWearTheirAccentOutlineAtFullStrength)
{
    const TarvoAppearanceMode before = TarvoPalette::shared().mode();
    struct Tile {
        const char* name;
        int fillAlpha;
        int outlineAlpha;
    };
    // The header's tile: accent 0.08 and outline 0.14; the shortcut's: 0.14 and 0.24.
    const Tile tiles[] = { { "icon", 20, 53 }, { "shortcut-icon", 36, 88 } };
    for (TarvoAppearanceMode mode : { TarvoAppearanceMode::light, TarvoAppearanceMode::dark }) {
        TarvoPalette::shared().apply(mode);
        AgentEditorSheetWidget sheet(open(builtIn(Kind::messagePolish)), {});
        for (const Tile& row : tiles) {
            auto* tile = sheet.findChild<QWidget*>(QString::fromLatin1(row.name));
            ASSERT_TRUE(tile) << row.name;
            EXPECT_TRUE(tile->testAttribute(Qt::WA_TransparentForMouseEvents)) << row.name;
            EXPECT_EQ(tile->focusPolicy(), Qt::NoFocus) << row.name;
            // Drawn without the window's background: what the tile paints is all there is.
            QImage image(tile->size(), QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            tile->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
            ASSERT_EQ(image.size(), QSize(48, 48));
            // Halfway down the leading edge the outline lies over the fill; a few points in, the
            // fill alone, neither dimmed as a disabled button's would be.
            EXPECT_NEAR(image.pixelColor(8, 24).alpha(), row.fillAlpha, 6) << row.name << int(mode);
            EXPECT_NEAR(image.pixelColor(0, 24).alpha(), row.outlineAlpha, 8) << row.name << int(mode);
        }
    }
    TarvoPalette::shared().apply(before);
}

// With the learning extension added, the Voice Translation editor embeds the program's view of
// its settings, for the translation's current target language; without a maker, no panel.
TEST_F(AgentEditor, TheVoiceTranslationEditorEmbedsTheLearningExtensionsSettings)
{
    setInputPreferences(ExpressionInputLanguage::automatic, TranslationTargetLanguage::japanese);
    ExpressionWorkspace workspace = hub.state->userData().workspace();
    AddedOfficialItem learning;
    learning.officialID = QString::fromLatin1(discover_items::learningExtensionID);
    learning.addedAt = QDateTime(QDate(2026, 12, 1), QTime(9, 0), QTimeZone::utc());
    workspace.discover.added.insert(learning.officialID, learning);
    hub.state->userData().setWorkspace(workspace);

    std::optional<TranslationTargetLanguage> asked;
    AgentEditorEmbeddedViews embedded;
    embedded.learningExtensionSettings = [&](AppState&, TranslationTargetLanguage current, QWidget* parent) {
        asked = current;
        auto* view = new QWidget(parent);
        view->setObjectName(QStringLiteral("learning-extension-view"));
        return view;
    };
    AgentEditorSheetWidget sheet(open(builtIn(Kind::crossLanguage)), embedded);
    QWidget* panel = sheet.findChild<QWidget*>(QStringLiteral("extensions-panel"));
    ASSERT_TRUE(panel);
    EXPECT_TRUE(panel->findChild<QWidget*>(QStringLiteral("learning-extension-view")));
    EXPECT_EQ(asked, TranslationTargetLanguage::japanese);

    AgentEditorSheetWidget withoutMaker(open(builtIn(Kind::crossLanguage)), {});
    EXPECT_FALSE(withoutMaker.findChild<QWidget*>(QStringLiteral("extensions-panel")));
}

// The main window presents the editor for the assistant being edited, makes it afresh for
// another one, and its close ends the editing.
using testing::MainWindowWithEditor;

TEST_F(AgentEditor, TheMainWindowPresentsTheEditorWhileAnAssistantIsEdited)
{
    MainWindowWithEditor window(*hub.state);
    TarvoRootViewModel& root = window.root;
    root.openBuiltInAgentEditor(Kind::messagePolish);
    ASSERT_TRUE(testing::waitUntil([&] { return root.agentEditorSheet() != nullptr; }, "the editor sheet"));
    QPointer<QObject> first = root.agentEditorSheet();
    EXPECT_EQ(qobject_cast<QWidget*>(first.data())->windowModality(), Qt::WindowModal);
    EXPECT_EQ(hub.eventNames().count(QStringLiteral("modal_opened")), 1);

    root.openAgentEditor(custom(AgentMode::write));
    ASSERT_TRUE(testing::waitUntil([&] { return first.isNull() && root.agentEditorSheet() != nullptr; }, "a fresh editor"));
    auto* sheet = qobject_cast<QWidget*>(root.agentEditorSheet());
    ASSERT_TRUE(sheet->findChild<QWidget*>(QStringLiteral("custom-builder")));
    sheet->close();
    ASSERT_TRUE(testing::waitUntil([&] { return !root.editingAgent().has_value(); }, "the editing ended"));
    EXPECT_EQ(hub.eventNames().count(QStringLiteral("modal_closed")), 2);
}

// The window manager's close of a changed draft asks "Save changes?" as Escape does, and keeps
// the sheet and what was typed; an unchanged draft's closes at once. The program's own close of
// every window, as a quit makes it, never waits on the question.
TEST_F(AgentEditor, TheWindowManagersCloseOfAChangedDraftAsksAndAQuitsCloseDoesNot)
{
    MainWindowWithEditor window(*hub.state);
    TarvoRootViewModel& root = window.root;
    const auto openSheet = [&](const ExpressionAgent& agent) -> VenkalSheetWindow* {
        root.openAgentEditor(agent);
        EXPECT_TRUE(testing::waitUntil([&] { return root.agentEditorSheet() != nullptr; }, "the editor sheet"));
        auto* sheet = qobject_cast<VenkalSheetWindow*>(root.agentEditorSheet());
        EXPECT_TRUE(sheet && QTest::qWaitForWindowExposed(sheet));
        return sheet;
    };
    // The close event the window manager's close delivers (a spontaneous one, as Qt marks what
    // the windowing system sent); whether the window took it.
    const auto closeByTheWindowManager = [](QWidget* sheet) {
        QCloseEvent event;
        QSpontaneKeyEvent::setSpontaneous(&event);
        QApplication::instance()->notify(sheet, &event);
        QCoreApplication::processEvents();
        return event.isAccepted();
    };

    QPointer<VenkalSheetWindow> unchanged = openSheet(custom(AgentMode::write));
    ASSERT_TRUE(unchanged);
    EXPECT_TRUE(closeByTheWindowManager(unchanged)) << "an unchanged draft closes at once";
    ASSERT_TRUE(testing::waitUntil([&] { return !root.editingAgent().has_value(); }, "the unchanged draft closed"));

    QPointer<VenkalSheetWindow> sheet = openSheet(custom(AgentMode::write));
    ASSERT_TRUE(sheet);
    auto* content = qobject_cast<AgentEditorSheetWidget*>(sheet->content());
    ASSERT_TRUE(content);
    ExpressionAgent edited = content->model().draft();
    edited.name = QStringLiteral("Draft helper");
    content->model().setDraft(edited);
    for (int close = 0; close < 2; ++close) {
        SCOPED_TRACE(close);
        EXPECT_FALSE(closeByTheWindowManager(sheet)) << "the changed draft is not closed without a word";
        ASSERT_TRUE(sheet && sheet->isVisible());
        ASSERT_TRUE(content->unsavedChangesQuestion() && content->unsavedChangesQuestion()->isVisible());
        EXPECT_EQ(content->unsavedChangesQuestion()->title(), QStringLiteral("Save changes?"));
        EXPECT_EQ(sheet->findChildren<VenkalChoiceDialogWidget*>(QStringLiteral("agent-editor-unsaved-dialog")).size(), 1)
            << "one question however often the window manager asks";
    }
    sheet->findChild<QAbstractButton*>(QStringLiteral("agent-editor-unsaved-cancel"))->click();
    ASSERT_TRUE(testing::waitUntil([&] { return !content->unsavedChangesQuestion(); }, "the question gone"));
    EXPECT_EQ(content->model().draft().name, QStringLiteral("Draft helper"));
    EXPECT_TRUE(root.editingAgent().has_value());

    // A quit closes every window as the program's own close: the changed sheet goes at once.
    QApplication::closeAllWindows();
    ASSERT_TRUE(testing::waitUntil([&] { return !root.editingAgent().has_value(); }, "the sheet closed by the quit"));
    EXPECT_FALSE(stored(edited.id).has_value()) << "nothing saved";
}

// Escape typed where the person types, in the sheet window the main window shows: it comes up
// from the field through the sheet's chrome, which closes the window. A changed draft (a new
// assistant's name and instructions, AI Dictation's switch) asks "Save changes?" from every
// control and keeps what was typed; an unchanged one closes at once.
TEST_F(AgentEditor, EscapeFromAControlOfAChangedSheetAsksAndKeepsTheDraft)
{
    MainWindowWithEditor window(*hub.state);
    TarvoRootViewModel& root = window.root;
    const auto shown = [&](auto open) -> VenkalSheetWindow* {
        open();
        EXPECT_TRUE(testing::waitUntil([&] { return root.agentEditorSheet() != nullptr; }, "the editor sheet"));
        auto* sheet = qobject_cast<VenkalSheetWindow*>(root.agentEditorSheet());
        EXPECT_TRUE(sheet && QTest::qWaitForWindowExposed(sheet));
        if (sheet)
            QApplication::setActiveWindow(sheet);
        return sheet;
    };
    const auto escapeFrom = [](QWidget* control) {
        KeyboardFocus::giveFocus(*control, true);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QCoreApplication::processEvents();
    };
    // The sheet deletes itself once closed: it is watched, not held. The question is answered by
    // its Cancel or by Escape in turn; either way the keyboard is back in the control the person
    // was in, so what they type next lands there.
    int answers = 0;
    const auto asksAndStays = [&](QPointer<VenkalSheetWindow> sheet, AgentEditorSheetWidget* content, QWidget* control) {
        const QString name = control->objectName();
        escapeFrom(control);
        ASSERT_TRUE(sheet && sheet->isVisible()) << "closed by Escape in " << qPrintable(name);
        ASSERT_TRUE(content->unsavedChangesQuestion() && content->unsavedChangesQuestion()->isVisible()) << qPrintable(name);
        EXPECT_EQ(content->unsavedChangesQuestion()->title(), QStringLiteral("Save changes?"));
        const bool byEscape = answers++ % 2 == 1;
        SCOPED_TRACE(byEscape ? "Escape on the question" : "the question's Cancel");
        if (byEscape) {
            ASSERT_TRUE(QApplication::focusWidget());
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        } else {
            content->findChild<QAbstractButton*>(QStringLiteral("agent-editor-unsaved-cancel"))->click();
        }
        ASSERT_TRUE(testing::waitUntil([&] { return !content->unsavedChangesQuestion(); }, "the question gone"));
        EXPECT_TRUE(sheet->isVisible());
        EXPECT_TRUE(testing::waitUntil([&] { return QApplication::focusWidget() == control; }, "the keyboard back in the control"))
            << "focus on " << qPrintable(QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QStringLiteral("nothing"));
    };

    ExpressionAgent fresh = custom(AgentMode::write, QString());
    fresh.instructions.clear();
    QPointer<VenkalSheetWindow> sheet = shown([&] { root.openAgentEditor(fresh); });
    ASSERT_TRUE(sheet);
    auto* content = qobject_cast<AgentEditorSheetWidget*>(sheet->content());
    ASSERT_TRUE(content);
    auto* name = content->findChild<QLineEdit*>(QStringLiteral("name"));
    auto* instructions = content->findChild<QWidget*>(QStringLiteral("instructions"));
    ASSERT_TRUE(name && instructions);
    KeyboardFocus::giveFocus(*name, true);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Draft helper"));
    KeyboardFocus::giveFocus(*instructions, true);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Answer briefly."));
    ASSERT_EQ(content->model().draft().name, QStringLiteral("Draft helper"));
    ASSERT_TRUE(content->model().hasUnsavedChanges());
    for (QWidget* control : { static_cast<QWidget*>(name), instructions }) {
        SCOPED_TRACE(qPrintable(control->objectName()));
        asksAndStays(sheet, content, control);
        ASSERT_TRUE(sheet);
    }
    // Escape that no control takes, the keyboard on the sheet window itself, asks in the editor's
    // words too.
    sheet->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(sheet.data(), Qt::Key_Escape);
    QCoreApplication::processEvents();
    ASSERT_TRUE(sheet && sheet->isVisible()) << "closed by Escape on the sheet window";
    ASSERT_TRUE(content->unsavedChangesQuestion() && content->unsavedChangesQuestion()->isVisible());
    EXPECT_EQ(sheet->unsavedDraftQuestion(), content->unsavedChangesQuestion()) << "a second question beside the editor's";
    content->findChild<QAbstractButton*>(QStringLiteral("agent-editor-unsaved-cancel"))->click();
    ASSERT_TRUE(testing::waitUntil([&] { return !content->unsavedChangesQuestion(); }, "the question gone"));
    EXPECT_EQ(content->model().draft().name, QStringLiteral("Draft helper"));
    EXPECT_EQ(hub.eventNames().count(QStringLiteral("modal_closed")), 0) << "nothing closed";
    content->findChild<QAbstractButton*>(QStringLiteral("modal-close-button"))->click();
    sheet->findChild<QAbstractButton*>(QStringLiteral("agent-editor-unsaved-discard"))->click();
    ASSERT_TRUE(testing::waitUntil([&] { return !root.editingAgent().has_value(); }, "the draft discarded"));

    sheet = shown([&] { root.openBuiltInAgentEditor(Kind::messagePolish); });
    ASSERT_TRUE(sheet);
    content = qobject_cast<AgentEditorSheetWidget*>(sheet->content());
    ASSERT_TRUE(content);
    auto* toggle = content->findChild<QAbstractButton*>(QStringLiteral("dictation-enhancement-toggle"));
    ASSERT_TRUE(toggle);
    const bool enhanced = content->model().isDictationEnhanced();
    escapeFrom(toggle);
    ASSERT_TRUE(testing::waitUntil([&] { return !root.editingAgent().has_value(); }, "the unchanged sheet closed by Escape"));

    sheet = shown([&] { root.openBuiltInAgentEditor(Kind::messagePolish); });
    ASSERT_TRUE(sheet);
    content = qobject_cast<AgentEditorSheetWidget*>(sheet->content());
    toggle = content->findChild<QAbstractButton*>(QStringLiteral("dictation-enhancement-toggle"));
    ASSERT_TRUE(toggle);
    toggle->click();
    ASSERT_NE(content->model().isDictationEnhanced(), enhanced);
    asksAndStays(sheet, content, toggle);
    ASSERT_TRUE(sheet);
    EXPECT_NE(content->model().isDictationEnhanced(), enhanced) << "the flipped switch kept";
}

// An existing custom assistant's sheet does not open with the keyboard on Delete, and its
// "cannot be undone" question, asked over the sheet in the kit's look, opens on Cancel: Return
// after Return never deletes; only the question's Delete does.
TEST_F(AgentEditor, DeleteIsNeverWhereTheKeyboardStartsAndTwoReturnsDoNotDelete)
{
    const ExpressionAgent writer = custom(AgentMode::write);
    const auto saving = open(writer);
    saving->saveCurrentDraft();
    ASSERT_TRUE(testing::waitUntil([&] { return dismissals == 1; }, "the assistant saved"));
    QWidget window;
    window.resize(1100, 900);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    auto* content = new AgentEditorSheetWidget(open(*stored(writer.id)), {});
    QPointer<VenkalSheetWindow> sheet = new VenkalSheetWindow(&window, content, 720, 600, std::nullopt, [] {});
    sheet->open();
    // The sheet itself holds the keyboard: a window counts as active while its parent does, so
    // QTest's wait for an active sheet can end before the sheet's own activation has arrived.
    ASSERT_TRUE(testing::waitUntil([&] { return QApplication::activeWindow() == sheet; }, "the sheet the active window"));
    auto* remove = content->findChild<QAbstractButton*>(QStringLiteral("delete"));
    ASSERT_TRUE(remove && remove->isVisible());
    // The sheet settles with the keyboard somewhere in it.
    ASSERT_TRUE(testing::waitUntil([&] { return sheet->isAncestorOf(QApplication::focusWidget()); }, "the keyboard in the sheet"));
    // Whatever the opening queued is delivered here, not waited for by a time.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    ASSERT_TRUE(sheet->isAncestorOf(QApplication::focusWidget()));
    EXPECT_NE(QApplication::focusWidget()->objectName(), QStringLiteral("delete"));
    remove = content->findChild<QAbstractButton*>(QStringLiteral("delete"));
    ASSERT_TRUE(remove);

    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        remove->setFocus(Qt::TabFocusReason);
        QTest::keyClick(remove, Qt::Key_Return);
        QPointer<VenkalChoiceDialogWidget> question
            = content->findChild<VenkalChoiceDialogWidget*>(QStringLiteral("agent-editor-delete-confirmation"));
        ASSERT_TRUE(question && question->isVisible());
        EXPECT_EQ(question->title(), QStringLiteral("Delete writing workflow?"));
        EXPECT_EQ(question->message(), QStringLiteral("This action cannot be undone."));
        ASSERT_TRUE(QApplication::focusWidget());
        EXPECT_EQ(QApplication::focusWidget()->objectName(), QStringLiteral("delete-cancel"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        ASSERT_TRUE(testing::waitUntil([&] { return question.isNull(); }, "the question gone"));
        EXPECT_FALSE(content->model().isDeleteConfirmationPresented());
        EXPECT_EQ(QApplication::focusWidget(), remove) << "the keyboard back on Delete";
    }
    EXPECT_TRUE(stored(writer.id)) << "two Returns deleted nothing";
    EXPECT_EQ(dismissals, 1);

    remove->click();
    auto* question = content->findChild<VenkalChoiceDialogWidget*>(QStringLiteral("agent-editor-delete-confirmation"));
    ASSERT_TRUE(question);
    QAbstractButton* confirm = question->findChild<QAbstractButton*>(QStringLiteral("delete-confirm"));
    ASSERT_TRUE(confirm);
    confirm->click();
    ASSERT_TRUE(testing::waitUntil([&] { return !stored(writer.id); }, "the assistant deleted"));
    delete sheet.data();
}

// The instructions card's Example is the brand's colour as it reads on the card, in every
// appearance: the flat button's own words were the toolkit's dark on the dark card.
TEST_F(AgentEditor, TheExampleReadsOnItsCardInEveryAppearance)
{
    const TarvoAppearanceMode before = TarvoPalette::shared().mode();
    for (const TarvoAppearanceMode mode : { TarvoAppearanceMode::light, TarvoAppearanceMode::dark, TarvoAppearanceMode::creative }) {
        SCOPED_TRACE(int(mode));
        TarvoPalette::shared().apply(mode);
        AgentEditorSheetWidget sheet(open(custom(AgentMode::write)), {});
        auto* example = sheet.findChild<QAbstractButton*>(QStringLiteral("example"));
        ASSERT_TRUE(example);
        QColor surface = Qt::black;
        for (const QColor& layer : VenkalControlLook::modalBackdropLayers())
            surface = colour_contrast::composedOver(layer, surface);
        surface = colour_contrast::composedOver(VenkalColorTokens::current().surfaceSubtle, surface);
        EXPECT_GE(colour_contrast::ratio(example->palette().color(QPalette::ButtonText), surface), colour_contrast::textFloor);
        EXPECT_EQ(example->height(), 24);
    }
    TarvoPalette::shared().apply(before);
}

// The built-in "Default" badge meets the floor of small text in every appearance, the editor on
// its sheet's own ground: the creative ground is see-through, and the platform's grey under it
// left the badge's blue at 3.9:1.
TEST_F(AgentEditor, TheDefaultBadgeMeetsTheContrastFloorOnItsSheet)
{
    const TarvoAppearanceMode before = TarvoPalette::shared().mode();
    for (TarvoAppearanceMode mode : { TarvoAppearanceMode::light, TarvoAppearanceMode::dark, TarvoAppearanceMode::creative }) {
        TarvoPalette::shared().apply(mode);
        auto* sheet = new AgentEditorSheetWidget(open(builtIn(Kind::messagePolish)), {});
        VenkalThemedSheetWidget chrome(mode, sheet, {});
        chrome.resize(720, 900);
        auto* badge = sheet->findChild<QWidget*>(QStringLiteral("badge"));
        ASSERT_TRUE(badge);
        const QImage shot = chrome.grab().toImage();
        const qreal fine = shot.devicePixelRatio();
        const QRect area(badge->mapTo(&chrome, QPoint()) * fine, badge->size() * fine);
        EXPECT_GE(testing::pictureContrast(shot, area.adjusted(4, 4, -4, -4)), colour_contrast::textFloor) << int(mode);
    }
    TarvoPalette::shared().apply(before);
}

// The workflow's step numbers meet the floor of small text on their card in the light and the
// dark appearance: the dark brand alone reads too faintly there.
TEST_F(AgentEditor, TheWorkflowStepNumbersMeetTheContrastFloorOnTheirCard)
{
    const TarvoAppearanceMode before = TarvoPalette::shared().mode();
    for (TarvoAppearanceMode mode : { TarvoAppearanceMode::light, TarvoAppearanceMode::dark }) {
        TarvoPalette::shared().apply(mode);
        AgentEditorSheetWidget sheet(open(builtIn(Kind::messagePolish)), {});
        sheet.resize(720, 900);
        auto* panel = sheet.findChild<QWidget*>(QStringLiteral("workflow-panel"));
        ASSERT_TRUE(panel);
        auto* number = panel->findChild<QWidget*>(QStringLiteral("number"));
        ASSERT_TRUE(number);
        number->resize(number->sizeHint());
        // The card's fill over its panel's, over the sheet's ground, as the window shows it.
        const VenkalColorTokenSet& tokens = VenkalColorTokens::current();
        const QColor card = composited(
            tokens.surfaceDefault, composited(tokens.surfaceSubtle, TarvoPalette::shared().current().content));
        EXPECT_GE(testing::drawnContrast(*number, card), colour_contrast::textFloor) << int(mode);
    }
    TarvoPalette::shared().apply(before);
}

// A desktop may have no tray: the answer to Save and Duplicate shows where they were pressed,
// the refusal in the sheet (which stays), the made copy over the main window once the sheet closes.
TEST_F(AgentEditor, SaveAndDuplicateAreAnsweredInTheWindowWhereTheyWerePressed)
{
    ASSERT_TRUE(testing::desktopHasNoTray());
    MainWindowWithEditor window(*hub.state);
    TarvoRootViewModel& root = window.root;
    TarvoRootViewWidget& view = window.view;
    const auto openedSheet = [&] {
        EXPECT_TRUE(testing::waitUntil([&] { return root.agentEditorSheet() != nullptr; }, "the editor sheet"));
        return qobject_cast<QWidget*>(root.agentEditorSheet());
    };
    const auto press = [](QWidget& sheet, const char* name) {
        auto* button = sheet.findChild<QAbstractButton*>(QString::fromLatin1(name));
        ASSERT_TRUE(button) << name;
        button->click();
    };
    const auto shownIn = [](QWidget& window, const QString& message) {
        return testing::waitUntil([&] {
            const VenkalToastWidget* toast = VenkalToastPresenter::shown(window);
            return toast && toast->isVisible() && toast->model().message == message;
        });
    };

    root.openAgentEditor(custom(AgentMode::write, QString()));
    QWidget* nameless = openedSheet();
    ASSERT_TRUE(nameless);
    press(*nameless, "save");
    const QString refusal = QStringLiteral("Add a name and describe what this assistant should do before saving.");
    ASSERT_TRUE(shownIn(*nameless, refusal));
    EXPECT_EQ(VenkalToastPresenter::shown(*nameless)->model().kind, VenkalToastModel::Kind::error);
    // The status line keeps its copy.
    EXPECT_EQ(hub.state->runtimeStatus().statusMessage(), refusal);
    nameless->close();
    ASSERT_TRUE(testing::waitUntil([&] { return !root.editingAgent().has_value(); }, "the editing ended"));

    // AI Dictation's own instructions are longer than a copy may hold: the refusal, in words the
    // person can act on, shows in its sheet, which stays; with the person's shorter edit the copy
    // is made and said over the main window.
    const qsizetype before = hub.state->userData().workspace().agents.size();
    root.openBuiltInAgentEditor(Kind::messagePolish);
    QWidget* dictation = openedSheet();
    ASSERT_TRUE(dictation);
    press(*dictation, "duplicate");
    ASSERT_TRUE(shownIn(*dictation,
        QStringLiteral("“AI Dictation” has built-in instructions longer than an assistant of your own may have (1000 characters), "
                       "so it cannot be copied. Create an assistant and describe what it should do.")));
    EXPECT_EQ(root.agentEditorSheet(), dictation);
    auto* editor = dictation->findChild<AgentEditorSheetWidget*>();
    ASSERT_TRUE(editor);
    editor->model().setInstructions(QStringLiteral("Keep it short."));
    press(*dictation, "duplicate");
    ASSERT_TRUE(testing::waitUntil([&] { return hub.state->userData().workspace().agents.size() == before + 1; }, "the copy"));
    const ExpressionAgent copy = hub.state->userData().workspace().agents.constLast();
    const VenkalToastWidget* made = nullptr;
    ASSERT_TRUE(testing::waitUntil([&] { return (made = VenkalToastPresenter::shown(view)) != nullptr; }, "the answer"));
    EXPECT_EQ(made->model().message, QStringLiteral("Created assistant duplicate: ") + copy.name + QLatin1Char('.'));
    EXPECT_EQ(made->model().kind, VenkalToastModel::Kind::success);
}

// A built-in leaves its instructions to its kind; its copy, a custom assistant, must carry them.
TEST_F(AgentEditor, TheHubsCopyOfABuiltInCarriesTheInstructionsItsKindGivesIt)
{
    setLanguage(InterfaceLanguage::chinese);
    ExpressionAgent source = builtIn(Kind::voiceWorkflow);
    const QString given = source.instructions;
    ASSERT_FALSE(given.isEmpty());
    source.instructions.clear();
    ASSERT_TRUE(hub.state->duplicateExpressionAgent(source)) << hub.state->runtimeStatus().statusMessage().toStdString();
    const ExpressionAgent copy = hub.state->userData().workspace().agents.constLast();
    EXPECT_FALSE(copy.isBuiltIn);
    EXPECT_EQ(copy.instructions, given.trimmed());
}

} // namespace
} // namespace venkal
