#include "app/actions/writing_check_states.h"
#include "platform/session/desktop_reduce_motion.h"
#include "smart-actions/panel/smart_processing_action.h"
#include "smart-actions/panel/smart_translate_hud_controls.h"
#include "smart-actions/panel/smart_translate_hud_view_model.h"
#include "smart-actions/panel/smart_translate_hud_view_widget.h"
#include "ui-kit/access/accessible_role.h"
#include "ui-kit/access/shown_window_check.h"
#include "ui-kit/text/text_fit_witness.h"
#include "ui-kit/text/tracked_text.h"

#include "app/shell/tarvo_palette.h"
#include "tests/support/runner/test_wait.h"
#include "tests/support/widgets/focus_pictures.h"
#include "tests/support/widgets/parts_misread_in_view.h"
#include "tests/support/widgets/text_fit.h"

#include <QScrollArea>
#include <functional>
#include <initializer_list>
#include <memory>

#include <QScrollBar>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

namespace venkal {
namespace smart_translate_hud_view_test {

using Presentation = SmartTranslateHUDPresentation;

ContentActionPresentationItem item(const QString& id, ContentActionKind kind)
{
    return { { id, kind }, id };
}

Presentation draft()
{
    Presentation presentation;
    presentation.messageText = QStringLiteral("Hello there");
    presentation.placeholder = QStringLiteral("Type");
    presentation.actionOptions = { item(QStringLiteral("translate"), ContentActionKind::translate),
        item(QStringLiteral("summarize"), ContentActionKind::summarize) };
    presentation.selectedActionID = QStringLiteral("translate");
    return presentation;
}

TEST(SmartTranslateHUDViewModelTest, InputRowControls)
{
    struct Row {
        const char* name;
        bool automatic;
        bool recording;
        bool resolving;
        bool voiceEnabled;
        qreal voiceOpacity;
        bool uploadEnabled;
    };
    const Row rows[] = {
        { "idle", false, false, false, true, 1.0, true },
        { "automatic selection", true, false, false, false, 0.5, false },
        { "recording with a selection", true, true, false, true, 1.0, false },
        { "resolving keeps full opacity", false, false, true, false, 1.0, false },
    };
    for (const Row& row : rows) {
        Presentation presentation = draft();
        presentation.onVoiceInstruction = [] { };
        presentation.hasAutomaticSelection = row.automatic;
        presentation.isRecordingCommand = row.recording;
        presentation.isResolvingInput = row.resolving;
        const SmartTranslateHUDViewModel model(presentation, TarvoAppearanceMode::dark);
        EXPECT_EQ(model.isVoiceInstructionEnabled(), row.voiceEnabled) << row.name;
        EXPECT_EQ(model.voiceInstructionOpacity(), row.voiceOpacity) << row.name;
        EXPECT_EQ(model.isUploadEnabled(), row.uploadEnabled) << row.name;
        EXPECT_EQ(model.uploadOpacity(), row.uploadEnabled ? 1.0 : 0.5) << row.name;
    }

    Presentation blank = draft();
    blank.messageText = QStringLiteral("  \n");
    blank.isInputExpanded = true;
    blank.attachmentLabel = QStringLiteral("report.pdf");
    const SmartTranslateHUDViewModel blankModel(blank, TarvoAppearanceMode::light);
    EXPECT_FALSE(blankModel.showsExpandedInput());
    EXPECT_FALSE(blankModel.isExpandInputEnabled());

    Presentation labelled = draft();
    labelled.attachmentLabel = QStringLiteral("   ");
    labelled.messagePreviewText = QString();
    EXPECT_EQ(SmartTranslateHUDViewModel(labelled, TarvoAppearanceMode::light).inputPreviewLabel(), QString());
    labelled.attachmentLabel = QStringLiteral("report.pdf");
    EXPECT_EQ(SmartTranslateHUDViewModel(labelled, TarvoAppearanceMode::light).inputPreviewLabel(),
        QStringLiteral("report.pdf"));
    labelled.uploadButtonLabel = QString();
    EXPECT_EQ(SmartTranslateHUDViewModel(labelled, TarvoAppearanceMode::light).uploadLabel(), QString());
}

TEST(SmartTranslateHUDViewModelTest, LanguageChoices)
{
    Presentation presentation = draft();
    presentation.expandedActionID = QStringLiteral("translate");
    presentation.languageShortlist = { TranslationTargetLanguage::english, TranslationTargetLanguage::chinese };
    presentation.expandedParameters.targetLanguage = TranslationTargetLanguage::korean;
    const SmartTranslateHUDViewModel model(presentation, TarvoAppearanceMode::dark);
    const std::vector<TranslationTargetLanguage> inline_ = model.inlineLanguages();
    ASSERT_FALSE(inline_.empty());
    // The language in effect leads even when the shortlist lacks it, and is never offered again.
    EXPECT_EQ(inline_.front(), TranslationTargetLanguage::korean);
    const std::vector<TranslationTargetLanguage> rest = model.overflowLanguages();
    EXPECT_EQ(rest.size() + inline_.size(), 15u);
    EXPECT_EQ(std::find(rest.begin(), rest.end(), TranslationTargetLanguage::korean), rest.end());

    Presentation empty = draft();
    empty.expandedActionID = QStringLiteral("summarize");
    const SmartTranslateHUDViewModel emptyModel(empty, TarvoAppearanceMode::dark);
    EXPECT_TRUE(emptyModel.inlineLanguages().empty());
    EXPECT_EQ(emptyModel.overflowLanguages().size(), 15u);
    EXPECT_EQ(SmartTranslateHUDViewModel::languagePickerHeight(15), 300);
    EXPECT_EQ(SmartTranslateHUDViewModel::languagePickerHeight(2), 80);
    // A picker row sets the output language unless a target language is in effect.
    EXPECT_EQ(emptyModel.choosingPickerLanguage(TranslationTargetLanguage::german).outputLanguage,
        TranslationTargetLanguage::german);
    EXPECT_FALSE(emptyModel.choosingPickerLanguage(TranslationTargetLanguage::german).targetLanguage);
    EXPECT_EQ(model.choosingPickerLanguage(TranslationTargetLanguage::german).targetLanguage,
        TranslationTargetLanguage::german);
}

TEST(SmartTranslateHUDViewModelTest, TextsInEveryLanguageAreTables)
{
    Presentation presentation = draft();
    const ContentActionPresentationItem item { { QStringLiteral("x"), ContentActionKind::translate }, QStringLiteral("T") };
    presentation.interfaceLanguage = InterfaceLanguage::german;
    const SmartTranslateHUDViewModel german(presentation, TarvoAppearanceMode::light);
    EXPECT_EQ(german.expansionHint(item), QStringLiteral("Optionen für T anpassen"));
    EXPECT_EQ(german.expansionLabel(item, false), QStringLiteral("Optionen für T anzeigen"));
    EXPECT_EQ(german.parameterGroupTitle(ContentActionParameterKind::depth), QStringLiteral("Erklärungstiefe"));
    presentation.interfaceLanguage = InterfaceLanguage::chinese;
    const SmartTranslateHUDViewModel chinese(presentation, TarvoAppearanceMode::light);
    EXPECT_EQ(chinese.expansionHint(item), QStringLiteral("调整 T 的选项"));
    EXPECT_EQ(chinese.expansionTitle(item), QStringLiteral("T选项"));
    // Each action's options button is named by its action, open or shut.
    EXPECT_EQ(chinese.expansionLabel(item, true), QStringLiteral("收起T选项"));
    presentation.interfaceLanguage = InterfaceLanguage::english;
    const SmartTranslateHUDViewModel english(presentation, TarvoAppearanceMode::light);
    EXPECT_EQ(english.expansionLabel(item, false), QStringLiteral("Show options for T"));
    EXPECT_EQ(english.expansionLabel(item, true), QStringLiteral("Hide options for T"));
    presentation.interfaceLanguage = InterfaceLanguage::french;
    EXPECT_EQ(SmartTranslateHUDViewModel(presentation, TarvoAppearanceMode::light).moreActionsLabel(),
        QStringLiteral("Plus d\u2019Actions IA"));
}

TEST(SmartTranslateHUDViewModelTest, WarningColourFollowsTheContentActionChrome)
{
    Presentation presentation = draft();
    presentation.mode = Presentation::Mode::result;
    presentation.chromeStyle = Presentation::ChromeStyle::contentActions;
    EXPECT_EQ(SmartTranslateHUDViewModel(presentation, TarvoAppearanceMode::light).hudWarning(), QColor(240, 154, 145));
    presentation.mode = Presentation::Mode::draft;
    EXPECT_EQ(SmartTranslateHUDViewModel(presentation, TarvoAppearanceMode::light).hudWarning(),
        TarvoPalette::light().danger);
}

class SmartTranslateHUDViewWidgetTest : public ::testing::Test {
protected:
    // The texts the shown panel draws under the floor, each with the object and the measure.
    static QStringList contrastFindings(QWidget& panel)
    {
        for (QWidget* widget : panel.findChildren<QWidget*>())
            widget->repaint();
        QStringList found;
        for (const shown_window_check::Finding& finding : text_fit_witness::checkWindow(panel)) {
            if (finding.kind == QLatin1String("low contrast"))
                found << finding.object.section(u'/', -1) + QStringLiteral(": ") + finding.measured + QStringLiteral(": ") + finding.text;
        }
        return found;
    }
    // Runs `each` in each appearance of `modes`, the appearance put back after.
    static void inEachAppearance(std::initializer_list<TarvoAppearanceMode> modes, const std::function<void()>& each)
    {
        text_fit_witness::installWithoutReport();
        const TarvoAppearanceMode before = TarvoPalette::shared().mode();
        for (const TarvoAppearanceMode mode : modes) {
            SCOPED_TRACE(mode == TarvoAppearanceMode::light ? "light" : mode == TarvoAppearanceMode::dark ? "dark" : "creative");
            TarvoPalette::shared().apply(mode);
            each();
        }
        TarvoPalette::shared().apply(before);
    }
    // `panel` showing `presentation`, still.
    static bool shows(SmartTranslateHUDViewWidget& panel, const Presentation& presentation)
    {
        panel.setReducesMotion(true);
        panel.setPresentation(presentation);
        panel.show();
        return QTest::qWaitForWindowExposed(&panel);
    }
    static Presentation longResult()
    {
        Presentation presentation;
        presentation.mode = Presentation::Mode::result;
        presentation.translatedText = QStringLiteral("1\n2\n3\n4\n5\n6");
        presentation.onClose = [] { };
        return presentation;
    }
    // The draft with twelve actions more than its strip holds.
    static Presentation manyActions()
    {
        Presentation many = draft();
        for (int index = 0; index < 12; ++index)
            many.actionOptions.push_back(item(QStringLiteral("action-%1").arg(index), ContentActionKind::rewrite));
        return many;
    }
    // The view shown over `presentation`, motion reduced: its strip, none unless it reaches past its edge.
    QScrollArea* showLongStrip(const Presentation& presentation)
    {
        view.setReducesMotion(true);
        view.setPresentation(presentation);
        view.show();
        QCoreApplication::processEvents();
        auto* strip = view.findChild<QScrollArea*>(QStringLiteral("smart-actions-strip"));
        return strip && strip->horizontalScrollBar()->maximum() > 0 ? strip : nullptr;
    }
    SmartTranslateHUDViewWidget view;
};

// A draft sent empty is refused in red: the placeholder the empty field offers and the hint
// under it say so, and both read on the panel in light and in dark.
TEST_F(SmartTranslateHUDViewWidgetTest, AnEmptyDraftsRefusalReadsInEveryAppearance)
{
    inEachAppearance({ TarvoAppearanceMode::light, TarvoAppearanceMode::dark }, [] {
        Presentation presentation = draft();
        presentation.messageText.clear();
        presentation.placeholder = QStringLiteral("Type or paste text");
        presentation.allowsTextEditing = true;
        presentation.hint = QStringLiteral("Type some text first, or select the text you want to process.");
        presentation.isWarning = true;
        SmartTranslateHUDViewWidget panel;
        ASSERT_TRUE(shows(panel, presentation));
        const QStringList found = contrastFindings(panel);
        EXPECT_EQ(found, QStringList()) << found.join(u'\n').toStdString();
        // Both were there to be judged.
        EXPECT_TRUE(panel.findChild<QLineEdit*>());
        EXPECT_TRUE(panel.findChild<QWidget*>(QStringLiteral("smart-actions-hint")));
    });
}

// A refusal under the field says at its end what the person can do ("…then try again. Your text
// is preserved."), so it wraps and the panel makes room for it; a passing hint keeps its one line.
TEST_F(SmartTranslateHUDViewWidgetTest, ARefusalWrapsWholeInsideThePanelWhateverItsLength)
{
    const struct {
        const char* name;
        const char* text;
        bool warning;
        bool wraps;
    } cases[] = {
        { "a German upgrade refusal",
            "Diese Venkal-Version kann keine Zoze-Vorschauen laden. Aktualisiere Venkal und versuche es dann erneut. Dein Text "
            "bleibt erhalten.",
            true, true },
        { "a Japanese access refusal",
            "このアカウントまたはこのコンピュータでは現在 Zoze を利用できません。アカウントとデバイスのアクセス権を確認してください。"
            "テキストは保持されています。",
            true, true },
        { "a short refusal", "Type some text first.", true, false },
        { "a passing hint", "Press Enter to run the action", false, false },
    };
    const Presentation plain = draft();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Presentation presentation = draft();
        presentation.hint = QString::fromUtf8(c.text);
        presentation.isWarning = c.warning;
        SmartTranslateHUDViewWidget panel;
        ASSERT_TRUE(shows(panel, presentation));
        auto* hint = panel.findChild<TrackedTextLabel*>(QStringLiteral("smart-actions-hint"));
        ASSERT_TRUE(hint);
        EXPECT_EQ(testing::cutTexts(panel), QStringList());
        const QRect placed(hint->mapTo(&panel, QPoint()), hint->size());
        EXPECT_TRUE(panel.rect().contains(placed)) << placed.bottom() << " in " << panel.height();
        EXPECT_GE(hint->height(), hint->heightForWidth(hint->width())) << "the hint has the height its lines take";
        // A refusal answers the person's press: a screen reader hears it as it shows; a passing
        // hint is only read.
        QAccessibleInterface* read = QAccessible::queryAccessibleInterface(hint);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->role() == QAccessible::AlertMessage, c.warning);
        const int oneLinePanel = plain.panelHeight(false) + 26;
        if (c.wraps)
            EXPECT_GT(panel.height(), oneLinePanel) << "the panel grew for the wrapped lines";
        else
            EXPECT_EQ(panel.height(), oneLinePanel);
    }
}

// The review of a spoken create: its two answers read in every appearance, the prominent one
// on its own fill (white on the creative blue came to 3.39:1).
TEST_F(SmartTranslateHUDViewWidgetTest, AReviewsAnswersReadInEveryAppearance)
{
    inEachAppearance({ TarvoAppearanceMode::light, TarvoAppearanceMode::dark, TarvoAppearanceMode::creative }, [] {
        Presentation presentation;
        presentation.mode = Presentation::Mode::result;
        presentation.chromeStyle = Presentation::ChromeStyle::contentActions;
        presentation.translatedText = QStringLiteral("Create the reminder \u201cSend the pricing study\u201d for Friday?");
        presentation.primaryActionLabel = QStringLiteral("Create");
        presentation.secondaryActionLabel = QStringLiteral("Discard");
        presentation.onPrimaryAction = [] { };
        presentation.onSecondaryAction = [] { };
        presentation.onClose = [] { };
        SmartTranslateHUDViewWidget panel;
        ASSERT_TRUE(shows(panel, presentation));
        const QStringList found = contrastFindings(panel);
        EXPECT_EQ(found, QStringList()) << found.join(u'\n').toStdString();
        ASSERT_TRUE(panel.findChild<QWidget*>(QStringLiteral("smart-actions-result-primary")));
        ASSERT_TRUE(panel.findChild<QWidget*>(QStringLiteral("smart-actions-result-secondary")));
    });
}

// A writing check's change lines and its preview are rich text whose spans carry their own
// colours: the struck original, the arrow and the preview's highlighted words read on the cards
// in every appearance (the brand's highlight came to 4.12:1 in the dark). One card is set aside,
// and its fade is no finding while its words, as given, read.
TEST_F(SmartTranslateHUDViewWidgetTest, AWritingChecksChangesAndPreviewReadInEveryAppearance)
{
    inEachAppearance({ TarvoAppearanceMode::light, TarvoAppearanceMode::dark, TarvoAppearanceMode::creative }, [] {
        const WritingCheckResult content { QStringLiteral("official.writing_check"),
            QStringLiteral("Teh numbers grew faster then expected."),
            { WritingSuggestion { QStringLiteral("Teh"), QStringLiteral("The"), QStringLiteral("spelling"),
                  QStringLiteral("A common misspelling."), 0 },
                WritingSuggestion { QStringLiteral("then"), QStringLiteral("than"), QStringLiteral("grammar"),
                    QStringLiteral("A comparison takes than."), 24 } },
            0 };
        auto delivery = std::make_shared<WritingCheckDelivery>(content, nullptr);
        delivery->toggleIgnore(content.suggestions[1]);
        Presentation presentation;
        presentation.mode = Presentation::Mode::result;
        presentation.writingCheck = content;
        presentation.writingCheckDelivery = delivery;
        presentation.onWritingCheckCopy = [](const QString&, std::function<void(bool)> done) { done(true); };
        presentation.resultPanelMaxHeight = 620;
        presentation.onClose = [] { };
        SmartTranslateHUDViewWidget panel;
        ASSERT_TRUE(shows(panel, presentation));
        auto* toggle = panel.findChild<QAbstractButton*>(QStringLiteral("writing-check-preview-toggle"));
        ASSERT_TRUE(toggle);
        toggle->click();
        QWidget* preview = panel.findChild<QWidget*>(QStringLiteral("writing-check-preview"));
        ASSERT_TRUE(preview);
        ASSERT_TRUE(testing::waitUntil([&] { return preview->isVisible(); }, "the preview"));
        ASSERT_EQ(panel.findChildren<QWidget*>(QStringLiteral("writing-check-change")).size(), 2);
        const QStringList found = contrastFindings(panel);
        EXPECT_EQ(found, QStringList()) << found.join(u'\n').toStdString();
    });
}

TEST_F(SmartTranslateHUDViewWidgetTest, OnlyAConfirmedCopyAcknowledgesAndCloses)
{
    int closes = 0;
    std::function<void(bool)> pending;
    Presentation presentation = longResult();
    presentation.onClose = [&] { ++closes; };
    presentation.onCopy = [&](std::function<void(bool)> done) { pending = std::move(done); };
    view.setPresentation(presentation);

    view.copyResult();
    ASSERT_TRUE(pending);
    pending(false);
    EXPECT_FALSE(view.viewState().isCopyAcknowledged);
    EXPECT_FALSE(view.isCopyDismissPending());

    view.copyResult();
    pending(true);
    EXPECT_TRUE(view.viewState().isCopyAcknowledged);
    ASSERT_TRUE(view.isCopyDismissPending());
    EXPECT_TRUE(testing::waitUntil([&] { return closes == 1; }, "the close after a copy"));

    // A new result arriving before the close cancels it; a late answer for the old one is dropped.
    closes = 0;
    Presentation next = presentation;
    next.resultPresentationID = QUuid::createUuid();
    view.setPresentation(next);
    view.copyResult();
    std::function<void(bool)> stale = pending;
    Presentation third = next;
    third.resultPresentationID = QUuid::createUuid();
    view.setPresentation(third);
    stale(true);
    EXPECT_FALSE(view.viewState().isCopyAcknowledged);
    EXPECT_FALSE(view.isCopyDismissPending());
}

TEST_F(SmartTranslateHUDViewWidgetTest, ExpansionResetsWithANewResult)
{
    std::vector<bool> reported;
    Presentation presentation = longResult();
    presentation.onResultExpansionChange = [&](bool expanded) { reported.push_back(expanded); };
    view.setPresentation(presentation);
    const int collapsed = view.height();
    view.toggleResultExpansion();
    EXPECT_EQ(reported, std::vector<bool> { true });
    EXPECT_GT(view.height(), collapsed);
    // The same result shown again stays expanded; a changed text collapses.
    view.setPresentation(presentation);
    EXPECT_TRUE(view.viewState().expandedResultText);
    presentation.translatedText += QStringLiteral("\n7");
    view.setPresentation(presentation);
    EXPECT_FALSE(view.viewState().expandedResultText);
}

TEST_F(SmartTranslateHUDViewWidgetTest, ControlsCarryIdentifiersAndAbsentCallbacksRemoveThem)
{
    Presentation presentation = draft();
    presentation.invalidOfficialParameterActionIDs.insert(QStringLiteral("summarize"));
    view.setPresentation(presentation);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    auto* run = view.findChild<QAbstractButton*>(QStringLiteral("official.action.translate.run"));
    ASSERT_TRUE(run);
    EXPECT_EQ(run->accessibleName(), QStringLiteral("translate"));
    EXPECT_TRUE(run->isEnabled());
    auto* invalid = view.findChild<QAbstractButton*>(QStringLiteral("official.action.summarize.run"));
    ASSERT_TRUE(invalid);
    EXPECT_FALSE(invalid->isEnabled());
    EXPECT_FALSE(view.findChild<QWidget*>(QStringLiteral("smart-actions-voice-instruction")));
    EXPECT_FALSE(view.findChild<QWidget*>(QStringLiteral("smart-actions-close")));
    EXPECT_FALSE(view.findChild<QWidget*>(QStringLiteral("smart-actions-more-actions")));

    std::vector<QString> executed;
    presentation.onActionExecute = [&](const ContentActionPresentationItem& chosen) { executed.push_back(chosen.definition.id); };
    presentation.onClose = [] { };
    presentation.onVoiceInstruction = [] { };
    presentation.moreActionOptions = { item(QStringLiteral("custom.a"), ContentActionKind::customText) };
    view.setPresentation(presentation);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    view.findChild<QAbstractButton*>(QStringLiteral("official.action.translate.run"))->click();
    EXPECT_EQ(executed, std::vector<QString> { QStringLiteral("translate") });
    EXPECT_TRUE(view.findChild<QWidget*>(QStringLiteral("smart-actions-voice-instruction")));
    EXPECT_TRUE(view.findChild<QWidget*>(QStringLiteral("smart-actions-close")));
    auto* more = view.findChild<QAbstractButton*>(QStringLiteral("smart-actions-more-actions"));
    ASSERT_TRUE(more);
    EXPECT_EQ(more->accessibleName(), QStringLiteral("More Smart Actions"));
}

// What assistive technology reads of the panel: every button it is told of has a name; the marks
// beside a text (the quote before a selection's preview, the result's symbol) are left out.
TEST_F(SmartTranslateHUDViewWidgetTest, EveryButtonAssistiveTechnologyIsToldOfHasAName)
{
    Presentation selection = draft();
    selection.isMessagePreviewReadOnly = true;
    Presentation result = longResult();
    struct Case {
        const char* name;
        Presentation presentation;
        int hiddenAtLeast;
    };
    for (const Case& shown : { Case { "the selection's preview", selection, 1 }, Case { "the result", result, 1 } }) {
        SCOPED_TRACE(shown.name);
        view.setPresentation(shown.presentation);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        int hidden = 0;
        for (QAbstractButton* button : view.findChildren<QAbstractButton*>()) {
            if (AccessibleRole::isHidden(*button)) {
                ++hidden;
                continue;
            }
            QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(button);
            ASSERT_TRUE(accessible);
            EXPECT_FALSE(accessible->text(QAccessible::Name).trimmed().isEmpty()) << button->objectName().toStdString();
        }
        EXPECT_GE(hidden, shown.hiddenAtLeast) << "no mark was left out";
    }
}

// An action's options open by the accessible toggle of its disclosure as by a click: Qt's own
// toggle flipped the check alone, said it was done and opened nothing.
TEST_F(SmartTranslateHUDViewWidgetTest, TheOptionsDisclosureOpensByItsAccessibleActions)
{
    Presentation presentation = draft();
    int toggles = 0;
    presentation.onToggleActionExpansion = [&](const ContentActionPresentationItem& item) {
        EXPECT_EQ(item.definition.id, QStringLiteral("translate"));
        ++toggles;
    };
    view.setPresentation(presentation);
    auto* options = view.findChild<HUDTileButton*>(QStringLiteral("official.action.translate.options"));
    ASSERT_TRUE(options);
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(options);
    ASSERT_TRUE(accessible && accessible->actionInterface());
    accessible->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_EQ(toggles, 1);
    accessible->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(toggles, 2);
}

// A result longer than its collapsed card ends its last shown line with "…" and keeps each line
// its own: the lines after it are never drawn onto it (a review's "Time zone" and "Location"
// read as one line in every language).
TEST_F(SmartTranslateHUDViewWidgetTest, ACollapsedResultCutsItsLinesNeverJoinsThem)
{
    const struct {
        InterfaceLanguage language;
        QStringList lines;
    } cases[] = {
        { InterfaceLanguage::english,
            { "Title: Quarterly review", "Starts: 01/05/2027, 09:00", "Ends: 01/05/2027, 09:45", "Time zone: Europe/Berlin",
                "Location: Room 4" } },
        { InterfaceLanguage::german,
            { "Titel: Quarterly review", "Beginn: 05.01.2027, 09:00", "Ende: 05.01.2027, 09:45", "Zeitzone: Europe/Berlin",
                "Ort: Room 4" } },
        { InterfaceLanguage::japanese,
            { QString::fromUtf8("タイトル：Quarterly review"), QString::fromUtf8("開始：2027/01/05 09:00"),
                QString::fromUtf8("終了：2027/01/05 09:45"), QString::fromUtf8("タイムゾーン：Europe/Berlin"),
                QString::fromUtf8("場所：Room 4") } },
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(int(each.language));
        Presentation presentation = longResult();
        presentation.interfaceLanguage = each.language;
        presentation.translatedText = each.lines.join(QLatin1Char('\n'));
        SmartTranslateHUDViewWidget panel;
        panel.setPresentation(presentation);
        panel.show();
        QCoreApplication::sendPostedEvents();
        auto* text = panel.findChild<TrackedTextLabel*>(QStringLiteral("smart-actions-result-text"));
        ASSERT_TRUE(text);
        const QStringList shown = text->currentLayout().shownText.split(QChar::LineSeparator);
        ASSERT_EQ(shown.size(), 4);
        EXPECT_EQ(shown.mid(0, 3), each.lines.mid(0, 3));
        EXPECT_EQ(shown.at(3), each.lines.at(3) + QChar(0x2026));
    }
}

// A voice instruction presents the draft afresh from inside its own callback, replacing the
// presentation that holds it: the callback must still be alive to finish (the sanitizer build
// reports a use after free when the running closure is the one replaced).
TEST_F(SmartTranslateHUDViewWidgetTest, ACallbackThatPresentsThePanelAgainFinishesOnItsOwnCaptures)
{
    Presentation presentation = draft();
    Presentation again = draft();
    again.onVoiceInstruction = [] { };
    int finished = 0;
    presentation.onVoiceInstruction = [this, &again, &finished, calls = std::make_shared<int>(0)] {
        view.setPresentation(again);
        ++*calls;
        finished = *calls;
    };
    view.setPresentation(presentation);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    auto* voice = view.findChild<QAbstractButton*>(QStringLiteral("smart-actions-voice-instruction"));
    ASSERT_TRUE(voice);
    voice->click();
    EXPECT_EQ(finished, 1);
}

TEST_F(SmartTranslateHUDViewWidgetTest, ANewlyOpenedAreaFadesInUnlessMotionIsReduced)
{
    EXPECT_TRUE(DesktopReduceMotion::fromSetting("false"));
    EXPECT_FALSE(DesktopReduceMotion::fromSetting("true"));
    EXPECT_FALSE(DesktopReduceMotion::fromSetting(""));

    for (const bool reduces : { false, true }) {
        SmartTranslateHUDViewWidget shown;
        shown.setReducesMotion(reduces);
        Presentation presentation = draft();
        shown.setPresentation(presentation);
        presentation.expandedActionID = QStringLiteral("translate");
        shown.setPresentation(presentation);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QWidget* area = shown.findChild<QWidget*>(QStringLiteral("smart-actions-expansion"));
        ASSERT_TRUE(area);
        EXPECT_EQ(area->graphicsEffect() != nullptr, !reduces) << (reduces ? "reduced" : "animated");
        // Shown again with the same area open: nothing fades.
        shown.setPresentation(presentation);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        area = shown.findChild<QWidget*>(QStringLiteral("smart-actions-expansion"));
        ASSERT_TRUE(area);
        EXPECT_EQ(area->graphicsEffect(), nullptr);
    }
}

// The writing check's panel ends under what it shows: the toolbar, the list of every card and
// the footer, then the panel's bottom margin; nothing is cut off.
TEST_F(SmartTranslateHUDViewWidgetTest, WritingCheckCardFollowsItsContent)
{
    const WritingSuggestion spelling { QStringLiteral("Teh"), QStringLiteral("The"), QStringLiteral("spelling"),
        QStringLiteral("A common misspelling."), 0 };
    const WritingSuggestion grammar { QStringLiteral("numbers is"), QStringLiteral("numbers are"),
        QStringLiteral("grammar"), QStringLiteral("The verb agrees."), 4 };
    struct Row {
        const char* name;
        QList<WritingSuggestion> suggestions;
        int dropped;
        std::optional<int> limit;
    };
    const Row rows[] = {
        { "two rows and a notice", { spelling, grammar }, 1, 500 },
        { "one row", { spelling }, 0, 500 },
        { "no height limit", { spelling, grammar }, 0, std::nullopt },
    };
    for (const Row& row : rows) {
        Presentation presentation = longResult();
        presentation.translatedText.clear();
        presentation.writingCheck = WritingCheckResult { QStringLiteral("official.writing"), QStringLiteral("Teh numbers is"),
            row.suggestions, row.dropped };
        presentation.resultPanelMaxHeight = row.limit;
        view.setPresentation(presentation);
        view.show();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        auto* check = view.findChild<QWidget*>(QStringLiteral("writing-check-suggestions"));
        ASSERT_TRUE(check) << row.name;
        EXPECT_EQ(check->findChildren<QWidget*>(QStringLiteral("writing-check-card")).size(), row.suggestions.size()) << row.name;
        auto* footer = check->findChild<QWidget*>(QStringLiteral("writing-check-footer"));
        ASSERT_TRUE(footer) << row.name;
        const int bottom = footer->mapTo(&view, QPoint(0, footer->height())).y();
        EXPECT_LE(bottom, view.height() - 10) << row.name;
        EXPECT_GE(bottom, view.height() - 10 - 12) << row.name << ": empty panel under the footer";
        // Every card fits the list the panel was sized for: nothing to scroll.
        auto* list = check->findChild<QScrollArea*>(QStringLiteral("writing-check-list"));
        ASSERT_TRUE(list) << row.name;
        EXPECT_LE(list->widget()->sizeHint().height(), list->height() + 1) << row.name;
    }
}

// Chips past the strip's edge are said to be there: a hint at that edge while the strip reaches
// past it, gone once it is scrolled to that end; a strip that holds all its chips shows none.
TEST_F(SmartTranslateHUDViewWidgetTest, TheStripSaysThatMoreChipsLieBeyondItsEdges)
{
    const auto hints = [&] {
        const auto* before = view.findChild<QWidget*>(QStringLiteral("smart-actions-strip-more-before"));
        const auto* after = view.findChild<QWidget*>(QStringLiteral("smart-actions-strip-more-after"));
        return std::pair { before && before->isVisibleTo(&view), after && after->isVisibleTo(&view) };
    };
    view.setReducesMotion(true);
    view.setPresentation(draft());
    view.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(hints(), (std::pair { false, false })) << "two chips fit";

    Presentation many = draft();
    for (int index = 0; index < 12; ++index)
        many.actionOptions.push_back(item(QStringLiteral("action-%1").arg(index), ContentActionKind::rewrite));
    view.setPresentation(many);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    auto* strip = view.findChild<QScrollArea*>(QStringLiteral("smart-actions-strip"));
    ASSERT_TRUE(strip);
    ASSERT_GT(strip->horizontalScrollBar()->maximum(), 0) << "the chips reach past the strip";
    strip->horizontalScrollBar()->setValue(0);
    EXPECT_EQ(hints(), (std::pair { false, true })) << "at the start: more after it";
    strip->horizontalScrollBar()->setValue(strip->horizontalScrollBar()->maximum() / 2);
    EXPECT_EQ(hints(), (std::pair { true, true })) << "in the middle: more on both sides";
    strip->horizontalScrollBar()->setValue(strip->horizontalScrollBar()->maximum());
    EXPECT_EQ(hints(), (std::pair { true, false })) << "at the end: more before it";
}

// A screen reader reads as showing only the chips some of which the strip shows: one scrolled
// wholly past either edge reads as hidden (with its options' disclosure), one the strip cuts as
// showing, wherever the strip is scrolled to.
TEST_F(SmartTranslateHUDViewWidgetTest, OnlyTheChipsInTheStripsViewReadAsShowing)
{
    QScrollArea* strip = showLongStrip(manyActions());
    ASSERT_TRUE(strip) << "the chips reach past the strip";
    QScrollBar* bar = strip->horizontalScrollBar();
    const QList<QWidget*> chips = strip->widget()->findChildren<QWidget*>(QStringLiteral("smart-actions-chip-frame"));
    ASSERT_GT(chips.size(), 12);
    // A chip is named by its action.
    const auto misread = [&] {
        QStringList wrong;
        for (QWidget* chip : chips) {
            if (!testing::partsMisreadInView(*strip, { chip }).isEmpty())
                wrong << chip->property("actionID").toString();
        }
        return wrong.join(QStringLiteral(", "));
    };
    const auto hidden = [&] { return std::count_if(chips.cbegin(), chips.cend(), [](QWidget* c) { return AccessibleRole::isHidden(*c); }); };
    for (const int at : { 0, bar->maximum() / 2, bar->maximum() }) {
        SCOPED_TRACE(at);
        bar->setValue(at);
        EXPECT_TRUE(testing::waitUntil([&] { return misread().isEmpty() && hidden() > 0; }, "the chips out of the strip read as hidden"))
            << misread().toStdString();
    }
    EXPECT_TRUE(AccessibleRole::isHidden(*chips.first())) << "the first chip, past the start";
    // A chip 36 px past the strip's start: hidden; one cut by it: showing.
    QWidget* second = chips.at(1);
    bar->setValue(second->mapTo(strip->widget(), QPoint()).x() + second->width() + 36);
    EXPECT_TRUE(testing::waitUntil([&] { return AccessibleRole::isHidden(*second); }, "the chip 36 px out read as hidden"));
    bar->setValue(second->mapTo(strip->widget(), QPoint()).x() + second->width() / 2);
    EXPECT_TRUE(testing::waitUntil([&] { return !AccessibleRole::isHidden(*second) && misread().isEmpty(); }, "the cut chip read as showing"))
        << misread().toStdString();

    // Tab from the last chip the strip shows onto the first past its end scrolls that one in,
    // and it reads as showing.
    bar->setValue(0);
    ASSERT_TRUE(testing::waitUntil([&] { return misread().isEmpty() && hidden() > 0; }, "the strip back at its start"));
    const auto past = std::find_if(chips.cbegin() + 1, chips.cend(), [](QWidget* c) { return AccessibleRole::isHidden(*c); });
    ASSERT_NE(past, chips.cend());
    const QList<QAbstractButton*> before = (*(past - 1))->findChildren<QAbstractButton*>();
    ASSERT_FALSE(before.isEmpty());
    view.activateWindow();
    before.last()->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(view.focusWidget(), before.last());
    QTest::keyClick(before.last(), Qt::Key_Tab);
    ASSERT_TRUE((*past)->isAncestorOf(view.focusWidget())) << "Tab reached the next chip";
    EXPECT_GT(bar->value(), 0) << "scrolled towards it";
    EXPECT_TRUE(testing::waitUntil([&] { return !AccessibleRole::isHidden(**past) && misread().isEmpty(); }, "the chip Tab reached read as showing"))
        << misread().toStdString();
}

// The chips past the strip's edges are reached with the pointer: a click on a chevron scrolls
// that way and runs nothing under it, the wheel scrolls the strip sideways, and a click on a chip
// the strip cuts brings it into view first, the next one runs it.
TEST_F(SmartTranslateHUDViewWidgetTest, ThePointerReachesTheChipsPastTheStripsEdges)
{
    QStringList ran;
    Presentation many = manyActions();
    many.onActionExecute = [&](const ContentActionPresentationItem& run) { ran << run.definition.id; };
    QScrollArea* strip = showLongStrip(many);
    ASSERT_TRUE(strip) << "the chips reach past the strip";
    QScrollBar* bar = strip->horizontalScrollBar();
    bar->setValue(0);

    auto* after = view.findChild<QWidget*>(QStringLiteral("smart-actions-strip-more-after"));
    ASSERT_TRUE(after && after->isVisibleTo(&view));
    QWidget* top = after->window();
    EXPECT_EQ(top->childAt(after->mapTo(top, after->rect().center())), after) << "the pointer meets the chevron, not the chip";
    QTest::mouseClick(after, Qt::LeftButton, {}, after->rect().center());
    EXPECT_GT(bar->value(), 0) << "the chevron scrolled the strip";
    EXPECT_TRUE(ran.isEmpty()) << "the chip under the chevron did not run";
    auto* before = view.findChild<QWidget*>(QStringLiteral("smart-actions-strip-more-before"));
    ASSERT_TRUE(before && before->isVisibleTo(&view));
    QTest::mouseClick(before, Qt::LeftButton, {}, before->rect().center());
    EXPECT_EQ(bar->value(), 0);

    const auto wheel = [&](int delta) {
        const QPointF at = QPointF(strip->viewport()->rect().center());
        QWheelEvent event(at, strip->viewport()->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
            Qt::NoScrollPhase, false);
        QApplication::sendEvent(strip->viewport(), &event);
    };
    wheel(-120);
    const int wheeled = bar->value();
    EXPECT_GT(wheeled, 0) << "a turn of the wheel down scrolls towards the end";
    wheel(120);
    EXPECT_LT(bar->value(), wheeled);

    // A chip past the end, scrolled to stand 20 points into the strip: cut at its edge.
    QAbstractButton* cut = strip->widget()->findChild<QAbstractButton*>(QStringLiteral("official.action.action-8.run"));
    ASSERT_TRUE(cut);
    bar->setValue(cut->mapTo(strip->widget(), QPoint()).x() - strip->viewport()->width() + 20);
    const QRect shownCut(cut->mapTo(strip->viewport(), QPoint()), cut->size());
    ASSERT_TRUE(shownCut.intersects(strip->viewport()->rect()) && !strip->viewport()->rect().contains(shownCut))
        << "a chip the strip cuts at its edge";
    QTest::mouseClick(cut, Qt::LeftButton, {}, QPoint(4, cut->height() / 2));
    EXPECT_TRUE(ran.isEmpty()) << "the cut chip did not run";
    const QRect nowShown(cut->mapTo(strip->viewport(), QPoint()), cut->size());
    EXPECT_TRUE(strip->viewport()->rect().contains(nowShown)) << "the chip came whole into view";
    QTest::mouseClick(cut, Qt::LeftButton, {}, cut->rect().center());
    EXPECT_EQ(ran.size(), 1) << "the whole chip runs";
}

// Every chip in every language shows its whole title at the size the layout gave it: the strip's
// action chips, each action's option chips, and the copy chips of a result.
TEST(SmartTranslateHUDChipTest, NoChipTitleIsElidedInAnyLanguage)
{
    const SmartProcessingAction actions[]
        = { SmartProcessingAction::translate, SmartProcessingAction::summarize, SmartProcessingAction::rewrite,
              SmartProcessingAction::explain };
    const ContentActionKind kinds[]
        = { ContentActionKind::translate, ContentActionKind::summarize, ContentActionKind::rewrite, ContentActionKind::explain };
    for (const InterfaceLanguage language : allCases<InterfaceLanguage>()) {
        Presentation presentation;
        presentation.interfaceLanguage = language;
        presentation.messageText = QStringLiteral("Hello there");
        presentation.onToggleActionExpansion = [](const ContentActionPresentationItem&) { };
        presentation.onActionExecute = [](const ContentActionPresentationItem&) { };
        presentation.onCopy = [](std::function<void(bool)> done) { done(true); };
        presentation.languageShortlist = { TranslationTargetLanguage::english, TranslationTargetLanguage::chinese,
            TranslationTargetLanguage::spanish, TranslationTargetLanguage::portuguese };
        for (size_t index = 0; index < std::size(actions); ++index) {
            presentation.actionOptions.push_back(
                { { rawValue(actions[index]), kinds[index] }, title(actions[index], language) });
        }
        std::vector<Presentation> shown;
        for (const ContentActionPresentationItem& option : presentation.actionOptions) {
            Presentation expanded = presentation;
            expanded.selectedActionID = option.definition.id;
            expanded.expandedActionID = option.definition.id;
            shown.push_back(expanded);
        }
        Presentation result = presentation;
        result.mode = Presentation::Mode::result;
        result.translatedText = QStringLiteral("Hallo");
        shown.push_back(result);

        int chips = 0;
        for (const Presentation& each : shown) {
            SmartTranslateHUDViewWidget view;
            view.setReducesMotion(true);
            view.setPresentation(each);
            if (each.mode == Presentation::Mode::result)
                view.copyResult();
            view.show();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            for (const HUDChipButton* chip : view.findChildren<HUDChipButton*>()) {
                if (!chip->isVisibleTo(&view))
                    continue;
                ++chips;
                EXPECT_FALSE(chip->isTitleElided())
                    << rawValue(language).toStdString() << ": \"" << chip->look().title.toStdString() << "\" at " << chip->width();
            }
        }
        EXPECT_GT(chips, 20) << rawValue(language).toStdString();
    }
}

// The panel's own buttons reached by Tab show where the keyboard is (the picture of a focused
// button is not the picture of the same button without the focus) and press on Return.
TEST(SmartTranslateHUDKeyboardTest, TilesAndChipsShowTheFocusRingAndPressOnReturn)
{
    HUDTileButton::Look tile;
    tile.stroke = Qt::gray;
    tile.glyphColour = Qt::black;
    tile.symbol = QStringLiteral("xmark");
    HUDChipButton::Look chip;
    chip.title = QStringLiteral("Translate");
    chip.textColour = Qt::black;
    chip.fill = Qt::white;
    chip.stroke = Qt::gray;
    const std::vector<std::pair<const char*, std::function<QAbstractButton*(QWidget*)>>> buttons {
        { "tile", [&](QWidget* parent) { return new HUDTileButton(tile, parent); } },
        { "chip", [&](QWidget* parent) { return new HUDChipButton(chip, parent); } },
    };
    for (const auto& [kind, make] : buttons) {
        SCOPED_TRACE(kind);
        QWidget window;
        auto* column = new QVBoxLayout(&window);
        QAbstractButton* button = make(&window);
        auto* other = new QLineEdit(&window);
        column->addWidget(button);
        column->addWidget(other);
        window.show();
        QApplication::setActiveWindow(&window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        int presses = 0;
        QObject::connect(button, &QAbstractButton::clicked, [&] { ++presses; });

        EXPECT_TRUE(testing::focusShowsOnlyWhileFocused(*button, *other));
        button->setFocus(Qt::TabFocusReason);
        QTest::keyClick(button, Qt::Key_Return);
        EXPECT_EQ(presses, 1);
    }
}

} // namespace smart_translate_hud_view_test
} // namespace venkal
