#include "app/assistants/workspace/expression_workspace.h"
#include "app/home/common_text_palette_presentation.h"
#include "app/localization/venkal_copy.h"
#include "app/hub/hub_panel_state.h"
#include "insertion/hud/status_hud_controller.h"
#include "insertion/focus/common_text_reader.h"
#include "tests/app/home/hub_actions_test_hub.h"
#include "platform/fake/scripted_accessibility_client.h"
#include "tests/support/fakes/scripted_focus_workspace.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <algorithm>

#include <coroutine>
#include <deque>

namespace venkal {
namespace {

using Observation = std::optional<CommonTextObservation>;

// Holds every read of the source field until the test lets it finish, one at a time.
struct ReadGate {
    std::deque<std::coroutine_handle<>> waiting;

    struct Wait {
        ReadGate& gate;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> handle) { gate.waiting.push_back(handle); }
        void await_resume() const noexcept { }
    };
    Wait wait() { return Wait { *this }; }
    void releaseOldest()
    {
        ASSERT_FALSE(waiting.empty());
        const std::coroutine_handle<> handle = waiting.front();
        waiting.pop_front();
        handle.resume();
    }
};

QCoro::Task<std::optional<Observation>> gatedRead(std::shared_ptr<ReadGate> gate, std::function<Observation()> read)
{
    co_await gate->wait();
    co_return read();
}

const RunningApplication editor { 812, QStringLiteral("org.example.Editor"), std::nullopt, QStringLiteral("Editor") };

CommonTextSourceBinding fieldBinding(const QString& surface)
{
    return { WritebackProcessIdentity { 812, 0, QStringLiteral("org.example.Editor") },
        WritebackWindowToken { QStringLiteral("window") }, WritebackSurfaceToken { surface } };
}

CommonTextSnippet snippet(const QString& title, const QString& body, qint64 sortOrder, const QDateTime& updatedAt)
{
    return { QUuid::createUuid(), title, body, updatedAt.addDays(-3), updatedAt, sortOrder, {} };
}

const QDateTime today = QDateTime(QDate(2026, 12, 16), QTime(9, 0), Qt::UTC);

class CommonTextActionsTest : public ::testing::Test {
protected:
    CommonTextActionsTest()
    {
        t.session->setFrontmostApplication(editor);
    }

    void storeSnippets(const QList<CommonTextSnippet>& snippets)
    {
        ExpressionWorkspace workspace = t.hub->userData().workspace();
        workspace.commonTexts = snippets;
        t.hub->userData().setWorkspace(workspace);
    }
    bool isOpen() const { return t.hub->isCommonTextPaletteOpen(); }
    QStringList entryTitles() const
    {
        QStringList titles;
        if (const auto& shown = t.hub->commonTextPalette().presentation())
            for (const auto& entry : shown->entries)
                titles.append(entry.title);
        return titles;
    }
    QString clipboardText() const
    {
        for (const auto& [type, data] : t.pasteboard->itemAsOtherApplication())
            if (type == QLatin1String("text/plain"))
                return QString::fromUtf8(data);
        return {};
    }

    std::shared_ptr<ReadGate> gate = std::make_shared<ReadGate>();
    QString observedSurface = QStringLiteral("body");
    testing::HubActionsTestHub t { [this](AppState::Environment& environment, HubServices&) {
        CommonTextReader::Dependencies reading;
        reading.session = t.session.get();
        reading.accessibilityTrusted = [] { return true; };
        reading.run = [gate = gate](double, std::function<Observation()> read) { return gatedRead(gate, std::move(read)); };
        reading.observe = [this](qint32) {
            return Observation(CommonTextObservation { fieldBinding(observedSurface), {}, {} });
        };
        environment.commonTextReader = std::make_shared<CommonTextReader>(std::move(reading));
        // An injector over a scripted desktop: the insertion is attempted, and refused.
        environment.accessibilityClient = std::make_shared<ScriptedAccessibilityClient>();
        environment.focusWorkspace = std::make_shared<testing::ScriptedFocusWorkspace>();
    } };
};

TEST(CommonTextPalettePreview, FoldsWhiteSpaceAndCutsAfterEightyEightCharacters)
{
    // 100 characters with line breaks and double spaces: one line, the first 88 and "…".
    QString body = QStringLiteral("  Hello,\n\nteam  ") + QString(87, QLatin1Char('a')) + QStringLiteral(" \t ");
    const QString folded = QStringLiteral("Hello, team ") + QString(87, QLatin1Char('a'));
    EXPECT_EQ(common_text_palette::preview(body), folded.left(88) + QStringLiteral("…"));
    // Exactly 88 after folding: no ellipsis.
    EXPECT_EQ(common_text_palette::preview(QStringLiteral("a\n") + QString(86, QLatin1Char('b'))),
        QStringLiteral("a ") + QString(86, QLatin1Char('b')));
    // A character made of several code units is counted once and never split.
    const QString thumb = QStringLiteral("👍🏽");
    QString thumbs;
    for (int i = 0; i < 89; ++i)
        thumbs += thumb;
    const QString cut = common_text_palette::preview(thumbs);
    EXPECT_EQ(cut, thumbs.left(88 * thumb.size()) + QStringLiteral("…"));
}

// Snippets go by one name within a language: the word of the palette's and the sheet's title,
// never the older "common text" beside it, in every text that speaks of them.
TEST(CommonTextNamesTest, EverySnippetTextUsesTheTitlesWordInEachLanguage)
{
    struct Source {
        const char16_t* chinese;
        const char16_t* english;
    };
    const Source sources[] {
        { u"还没有常用文本", u"No snippets yet" },
        { u"新增常用文本", u"Add snippet" },
        { u"常用文本已新增。", u"Snippet added." },
        { u"常用文本已更新。", u"Snippet updated." },
        { u"常用文本已删除。", u"Snippet deleted." },
        { u"常用文本已恢复。", u"Snippet restored." },
        { u"常用文本已复制。", u"Snippet copied." },
        { u"常用文本已复制，可直接粘贴。", u"Snippet copied. Paste it where you need." },
        { u"常用文本已插入。", u"Snippet inserted." },
        { u"没有找到这条常用文本。", u"Couldn't find that snippet." },
        { u"请先结束当前录音，再打开常用文本。", u"Finish the current recording before opening snippets." },
    };
    struct Language {
        InterfaceLanguage language;
        const char16_t* word;
        const char16_t* oldWord;
    };
    const Language languages[] {
        { InterfaceLanguage::english, u"snippet", u"common text" },
        { InterfaceLanguage::spanish, u"fragmento", u"texto" },
        { InterfaceLanguage::german, u"textbaustein", u"häufig" },
        { InterfaceLanguage::french, u"extrait", u"texte" },
        { InterfaceLanguage::portuguese, u"trecho", u"texto" },
        { InterfaceLanguage::chinese, u"常用文本", u"片段" },
        { InterfaceLanguage::japanese, u"定型文", u"常用テキスト" },
        { InterfaceLanguage::korean, u"자주 쓰는 텍스트", u"스니펫" },
    };
    for (const Language& l : languages) {
        const QString word = QString::fromUtf16(l.word);
        ASSERT_TRUE(common_text_palette::title(l.language).contains(word, Qt::CaseInsensitive))
            << common_text_palette::title(l.language).toStdString();
        const VenkalCopy copy(l.language);
        for (const Source& source : sources) {
            const QString shown = copy.text(QString::fromUtf16(source.chinese), QString::fromUtf16(source.english));
            SCOPED_TRACE(shown.toStdString());
            EXPECT_TRUE(shown.contains(word, Qt::CaseInsensitive));
            EXPECT_FALSE(shown.contains(QString::fromUtf16(l.oldWord), Qt::CaseInsensitive));
        }
    }
}

TEST_F(CommonTextActionsTest, ShortcutRefusesDuringRecordingAndWithoutSnippets)
{
    t.setLanguage(InterfaceLanguage::german);
    t.hub->toggleCommonTextPalette(QStringLiteral("hotkey"));
    EXPECT_FALSE(isOpen());
    EXPECT_EQ(t.status(),
        QStringLiteral("Füge auf der Karte „Textbausteine“ der Übersicht einen Textbaustein hinzu, bevor du den Kurzbefehl verwendest."));
    // Said where the person pressed it too: no window of ours is there, and a desktop may have no tray.
    const auto& told = t.hub->statusHUD().currentPresentation();
    ASSERT_TRUE(told);
    EXPECT_EQ(told->title, QStringLiteral("Noch keine Textbausteine")) << "named as the Dashboard's card names them";
    EXPECT_EQ(told->detail, t.status());
    EXPECT_TRUE(told->showsDetail);

    t.setLanguage(InterfaceLanguage::english);
    storeSnippets({ snippet(QStringLiteral("Sign-off"), QStringLiteral("Best, Ana"), 0, today) });
    t.hub->setIsRecording(true);
    const QString finishFirst = QStringLiteral("Finish the current recording before opening snippets.");
    // With no panel shown, one of its own says it; over the recording's panel, a toast on it,
    // the recording's panel staying as it is.
    t.hub->statusHUD().hide(StatusHUDController::DismissReason::manual);
    t.hub->toggleCommonTextPalette(QStringLiteral("hotkey"));
    EXPECT_FALSE(isOpen());
    EXPECT_EQ(t.status(), finishFirst);
    ASSERT_TRUE(t.hub->statusHUD().currentPresentation());
    EXPECT_EQ(t.hub->statusHUD().currentPresentation()->detail, finishFirst);
    StatusHUDController::Presentation recordingPanel;
    recordingPanel.kind = StatusHUDController::Kind::recording;
    recordingPanel.title = QStringLiteral("Listening");
    t.hub->statusHUD().show(recordingPanel);
    t.hub->toggleCommonTextPalette(QStringLiteral("hotkey"));
    const auto& overRecording = t.hub->statusHUD().currentPresentation();
    ASSERT_TRUE(overRecording);
    EXPECT_EQ(overRecording->kind, StatusHUDController::Kind::recording);
    ASSERT_TRUE(overRecording->toast);
    EXPECT_EQ(overRecording->toast->message, finishFirst);
    // A recording neither opens nor closes the palette.
    t.hub->setIsRecording(false);
    t.hub->toggleCommonTextPalette(QStringLiteral("hotkey"));
    ASSERT_TRUE(isOpen());
    t.hub->setIsRecording(true);
    t.hub->toggleCommonTextPalette(QStringLiteral("hotkey"));
    EXPECT_TRUE(isOpen());
}

// The palette's buttons that show a glyph or a word are named in the interface language: the
// catalog's words where it holds them, Chinese of the program's own, English else.
TEST(CommonTextPalettePresentation, NamesItsButtonsInTheInterfaceLanguage)
{
    const LocalizedTextLookup catalog = [](const QString& english, InterfaceLanguage language) -> std::optional<QString> {
        if (language == InterfaceLanguage::japanese && english == QLatin1String("Close"))
            return QStringLiteral("閉じる");
        if (language == InterfaceLanguage::japanese && english == QLatin1String("Copy"))
            return QStringLiteral("コピー");
        if (language == InterfaceLanguage::japanese && english == QStringLiteral("Copy \u201CGreeting\u201D"))
            return QStringLiteral("「Greeting」をコピー");
        return std::nullopt;
    };
    struct Case {
        InterfaceLanguage language;
        const char* close;
        const char* copy;
        // Each row's Copy, named by its snippet: hundreds of rows must not all read "Copy".
        const char* copyRow;
    };
    const CommonTextPaletteController::Entry row { QUuid::createUuid(), QStringLiteral("Greeting"), QStringLiteral("Hi"),
        QStringLiteral("Hi there") };
    for (const Case& shown : { Case { InterfaceLanguage::english, "Close", "Copy", "Copy \u201CGreeting\u201D" },
             Case { InterfaceLanguage::japanese, "閉じる", "コピー", "「Greeting」をコピー" },
             Case { InterfaceLanguage::chinese, "关闭", "复制", "复制“Greeting”" } }) {
        const CommonTextPaletteController::Presentation presentation = common_text_palette::presentation({}, shown.language, catalog);
        EXPECT_EQ(presentation.closeLabel, QString::fromUtf8(shown.close)) << int(shown.language);
        EXPECT_EQ(presentation.copyLabel, QString::fromUtf8(shown.copy)) << int(shown.language);
        ASSERT_TRUE(presentation.copyName) << int(shown.language);
        EXPECT_EQ(presentation.copyName(row), QString::fromUtf8(shown.copyRow)) << int(shown.language);
    }
}

TEST_F(CommonTextActionsTest, OpensOverTheOrderedSnippetsAndClosesOnTheNextPress)
{
    // Sort orders 2, 0, 0, the second changed yesterday and the third today; then two equal
    // in order and time, by title whatever the case.
    const CommonTextSnippet first = snippet(QStringLiteral("First"), QStringLiteral("1"), 2, today);
    const CommonTextSnippet second = snippet(QStringLiteral("Second"), QStringLiteral("2"), 0, today.addDays(-1));
    const CommonTextSnippet third = snippet(QStringLiteral("Third"), QStringLiteral("3"), 0, today);
    const CommonTextSnippet lower = snippet(QStringLiteral("alpha"), QStringLiteral("4"), 5, today);
    const CommonTextSnippet upper = snippet(QStringLiteral("Beta"), QStringLiteral("5"), 5, today);
    storeSnippets({ first, second, third, upper, lower });

    t.hub->toggleCommonTextPalette(QStringLiteral("hotkey"));
    ASSERT_TRUE(isOpen());
    EXPECT_EQ(entryTitles(), QStringList({ "Third", "Second", "First", "alpha", "Beta" }));
    const auto& shown = *t.hub->commonTextPalette().presentation();
    EXPECT_EQ(shown.title, QStringLiteral("Snippets"));
    EXPECT_EQ(shown.copyLabel, QStringLiteral("Copy"));
    EXPECT_EQ(shown.shortcutLabel, QStringLiteral("Alt+C"));
    EXPECT_EQ(shown.emptyBody, QStringLiteral("Add one on the Dashboard\u2019s Snippets card first, then use the shortcut to bring it up."));
    EXPECT_TRUE(t.hub->commonTextPalette().placementContext());
    EXPECT_EQ(t.eventNames(), QStringList({ "common_text_palette_opened", "modal_opened", "screen_view" }));
    EXPECT_EQ(t.parameter("common_text_palette_opened", "entry_source"), QStringLiteral("hotkey"));
    EXPECT_EQ(t.parameter("modal_opened", "surface"), QStringLiteral("common_text_palette"));
    EXPECT_EQ(t.parameter("screen_view", "screen_name"), QStringLiteral("common_text_palette"));
    EXPECT_TRUE(t.hub->panels().commonTextCaptureID());

    gate->releaseOldest();
    EXPECT_EQ(t.hub->panels().commonTextSourceApp(), editor);
    EXPECT_EQ(t.hub->panels().commonTextSourceBinding(), fieldBinding(QStringLiteral("body")));
    EXPECT_FALSE(t.hub->panels().commonTextCaptureTask());

    t.analytics->events.clear();
    t.hub->toggleCommonTextPalette(QStringLiteral("hotkey"));
    EXPECT_FALSE(isOpen());
    EXPECT_EQ(t.eventNames(), QStringList({ "modal_closed" }));
    EXPECT_EQ(t.parameter("modal_closed", "close_reason"), QStringLiteral("dismiss"));
    EXPECT_FALSE(t.hub->panels().commonTextSourceApp());
    EXPECT_FALSE(t.hub->panels().commonTextSourceBinding());
    EXPECT_FALSE(t.hub->panels().commonTextCaptureID());
}

// A read that ends after its opening was closed or replaced binds nothing; only the read of
// the palette as it is open now lands.
TEST_F(CommonTextActionsTest, CaptureLandsOnlyForItsOwnOpening)
{
    storeSnippets({ snippet(QStringLiteral("Sign-off"), QStringLiteral("Best, Ana"), 0, today) });
    t.hub->toggleCommonTextPalette(QStringLiteral("hotkey"));
    const std::optional<HubTaskHandle> firstTask = t.hub->panels().commonTextCaptureTask();
    t.hub->toggleCommonTextPalette(QStringLiteral("hotkey"));
    ASSERT_TRUE(firstTask);
    EXPECT_TRUE(firstTask->isCancelled());

    observedSurface = QStringLiteral("second field");
    t.hub->toggleCommonTextPalette(QStringLiteral("hotkey"));
    ASSERT_TRUE(isOpen());
    ASSERT_EQ(gate->waiting.size(), 2u);
    gate->releaseOldest(); // the closed opening's read
    EXPECT_FALSE(t.hub->panels().commonTextSourceBinding());
    EXPECT_TRUE(t.hub->panels().commonTextCaptureTask());
    gate->releaseOldest();
    EXPECT_EQ(t.hub->panels().commonTextSourceBinding(), fieldBinding(QStringLiteral("second field")));

    // A read still running when the palette closes never binds the next one.
    t.hub->toggleCommonTextPalette(QStringLiteral("hotkey"));
    t.hub->toggleCommonTextPalette(QStringLiteral("hotkey"));
    t.hub->toggleCommonTextPalette(QStringLiteral("hotkey"));
    EXPECT_FALSE(isOpen());
    gate->releaseOldest();
    EXPECT_FALSE(t.hub->panels().commonTextSourceBinding());
}

TEST_F(CommonTextActionsTest, DeleteRefreshesAnOpenPaletteOrClosesItWithTheLastSnippet)
{
    const CommonTextSnippet keep = snippet(QStringLiteral("Keep"), QStringLiteral("k"), 0, today);
    const CommonTextSnippet drop = snippet(QStringLiteral("Drop"), QStringLiteral("d"), 1, today);
    storeSnippets({ keep, drop });
    t.hub->deleteCommonTextSnippet(QUuid::createUuid(), QStringLiteral("common_text_manager_sheet"));
    EXPECT_TRUE(t.analytics->events.isEmpty());

    t.hub->toggleCommonTextPalette(QStringLiteral("hotkey"));
    t.analytics->events.clear();
    t.hub->deleteCommonTextSnippet(drop.id, QStringLiteral("common_text_manager_sheet"));
    EXPECT_TRUE(isOpen());
    EXPECT_EQ(entryTitles(), QStringList({ "Keep" }));
    EXPECT_EQ(t.status(), QStringLiteral("Snippet deleted."));
    EXPECT_EQ(t.eventNames(), QStringList({ "common_text_deleted", "common_text_palette_opened", "modal_opened", "screen_view" }));
    EXPECT_EQ(t.parameter("common_text_palette_opened", "entry_source"), QStringLiteral("refresh"));

    t.hub->deleteCommonTextSnippet(keep.id, QStringLiteral("common_text_manager_sheet"));
    EXPECT_FALSE(isOpen());
    EXPECT_TRUE(t.hub->userData().workspace().commonTexts.isEmpty());
    EXPECT_EQ(t.parameter("modal_closed", "close_reason"), QStringLiteral("dismiss"));
}

// A deletion taken back puts the snippet as it was at its place of the listed order (held to the
// list), refreshes an open palette, and refuses a snippet whose identifier is listed already.
TEST_F(CommonTextActionsTest, RestorePutsTheSnippetBackAtItsPlaceOnce)
{
    const CommonTextSnippet first = snippet(QStringLiteral("First"), QStringLiteral("f"), 0, today);
    const CommonTextSnippet middle = snippet(QStringLiteral("Middle"), QStringLiteral("m"), 1, today);
    const CommonTextSnippet last = snippet(QStringLiteral("Last"), QStringLiteral("l"), 2, today);
    struct Case {
        const char* name;
        const CommonTextSnippet* deleted;
        qsizetype position;
        QStringList titles;
    };
    const Case cases[] = {
        { "the middle one at its place", &middle, 1, { "First", "Middle", "Last" } },
        { "the first one at the top", &first, 0, { "First", "Middle", "Last" } },
        { "a place past the list, at its end", &last, 9, { "First", "Middle", "Last" } },
    };
    for (const Case& step : cases) {
        SCOPED_TRACE(step.name);
        storeSnippets({ first, middle, last });
        t.hub->deleteCommonTextSnippet(step.deleted->id, QStringLiteral("common_text_manager_sheet"));
        ASSERT_TRUE(t.hub->restoreCommonTextSnippet(*step.deleted, step.position, QStringLiteral("common_text_manager_sheet")));
        const QList<CommonTextSnippet> listed = t.hub->userData().workspace().orderedCommonTexts();
        QStringList titles;
        for (const CommonTextSnippet& shown : listed)
            titles << shown.title;
        EXPECT_EQ(titles, step.titles);
        const auto restored = std::find_if(listed.cbegin(), listed.cend(), [&](const CommonTextSnippet& shown) { return shown.id == step.deleted->id; });
        ASSERT_NE(restored, listed.cend());
        EXPECT_EQ(restored->body, step.deleted->body);
        EXPECT_EQ(restored->createdAt, step.deleted->createdAt);
        EXPECT_EQ(t.status(), QStringLiteral("Snippet restored."));
        EXPECT_FALSE(t.hub->restoreCommonTextSnippet(*step.deleted, 0, QStringLiteral("common_text_manager_sheet"))) << "twice";
        EXPECT_EQ(t.hub->userData().workspace().commonTexts.size(), 3);
    }
    // An open palette offers it again.
    storeSnippets({ first, middle });
    t.hub->toggleCommonTextPalette(QStringLiteral("hotkey"));
    t.hub->deleteCommonTextSnippet(middle.id, QStringLiteral("common_text_manager_sheet"));
    ASSERT_EQ(entryTitles(), QStringList({ "First" }));
    t.hub->restoreCommonTextSnippet(middle, 1, QStringLiteral("common_text_manager_sheet"));
    EXPECT_EQ(entryTitles(), QStringList({ "First", "Middle" }));
}

TEST_F(CommonTextActionsTest, AddAndUpdateTrimValidateAndKeepPlaceAndCreation)
{
    storeSnippets({ snippet(QStringLiteral("Old"), QStringLiteral("o"), 4, today) });
    EXPECT_FALSE(t.hub->addCommonTextSnippet(QStringLiteral("  "), QStringLiteral("body"), QStringLiteral("home")));
    EXPECT_EQ(t.status(), QStringLiteral("Please fill in both title and body."));
    EXPECT_EQ(t.hub->userData().workspace().commonTexts.size(), 1);

    EXPECT_TRUE(t.hub->addCommonTextSnippet(QStringLiteral(" A "), QStringLiteral("b\n"), QStringLiteral("common_text_manager_sheet")));
    EXPECT_EQ(t.status(), QStringLiteral("Snippet added."));
    const CommonTextSnippet added = t.hub->userData().workspace().commonTexts.last();
    EXPECT_EQ(added.title, QStringLiteral("A"));
    EXPECT_EQ(added.body, QStringLiteral("b"));
    // One past the largest place, then numbered from 0 by the workspace's normalization.
    EXPECT_EQ(added.sortOrder, 1);
    EXPECT_EQ(t.parameter("common_text_saved", "save_mode"), QStringLiteral("create"));
    EXPECT_EQ(t.parameter("common_text_saved", "surface"), QStringLiteral("common_text_manager_sheet"));

    EXPECT_FALSE(t.hub->updateCommonTextSnippet(added.id, QStringLiteral("A"), QStringLiteral(" "), QStringLiteral("home")));
    EXPECT_EQ(t.status(), QStringLiteral("Please fill in both title and body."));
    EXPECT_EQ(t.hub->userData().workspace().commonTexts.last(), added);
    EXPECT_FALSE(t.hub->updateCommonTextSnippet(QUuid::createUuid(), QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("home")));
    EXPECT_EQ(t.status(), QStringLiteral("Couldn't find that snippet."));

    EXPECT_TRUE(t.hub->updateCommonTextSnippet(added.id, QStringLiteral("B"), QStringLiteral("c"), QStringLiteral("home")));
    const CommonTextSnippet updated = t.hub->userData().workspace().commonTexts.last();
    EXPECT_EQ(updated.createdAt, added.createdAt);
    EXPECT_EQ(updated.sortOrder, added.sortOrder);
    EXPECT_EQ(updated.title, QStringLiteral("B"));
    EXPECT_EQ(t.status(), QStringLiteral("Snippet updated."));
    EXPECT_EQ(t.parameter("common_text_saved", "save_mode"), QStringLiteral("update"));

    // Stored through the workspace document: the snippets are there after a reload.
    const auto reloaded = ExpressionWorkspace::decode(t.hub->userData().workspace().toJson());
    ASSERT_TRUE(reloaded);
    EXPECT_EQ(reloaded->commonTexts, t.hub->userData().workspace().commonTexts);
}

TEST_F(CommonTextActionsTest, CopyWritesTheTrimmedBodyAndABlankOneFails)
{
    const CommonTextSnippet blank = snippet(QStringLiteral("Blank"), QStringLiteral(" \n\t"), 0, today);
    const CommonTextSnippet sign = snippet(QStringLiteral("Sign"), QStringLiteral("  Best, Ana\n"), 1, today);
    storeSnippets({ blank, sign });
    t.pasteboard->copyAsOtherApplication({ { QStringLiteral("text/plain"), QByteArrayLiteral("theirs") } });

    // A blank snippet is not kept by the workspace: copying it finds nothing to copy.
    ASSERT_EQ(t.hub->userData().workspace().commonTexts.size(), 1);
    t.hub->copyCommonTextSnippet(blank.id, QStringLiteral("home"));
    EXPECT_EQ(clipboardText(), QStringLiteral("theirs"));
    EXPECT_TRUE(t.analytics->events.isEmpty());

    t.hub->copyCommonTextSnippet(sign.id, QStringLiteral("home"));
    EXPECT_EQ(clipboardText(), QStringLiteral("Best, Ana"));
    EXPECT_EQ(t.status(), QStringLiteral("Snippet copied."));
    EXPECT_EQ(t.parameter("common_text_copied", "surface"), QStringLiteral("home"));
}

// Chosen before the field was read, or without a field to write into, an entry is copied;
// either way the palette closes and forgets where it was opened from.
TEST_F(CommonTextActionsTest, SelectionWithoutABoundFieldCopiesAndCloses)
{
    storeSnippets({ snippet(QStringLiteral("Sign"), QStringLiteral("Best, Ana"), 0, today) });
    t.hub->toggleCommonTextPalette(QStringLiteral("hotkey"));
    const auto entry = t.hub->commonTextPalette().presentation()->entries.first();
    t.hub->commonTextPalette().select(entry.id);
    EXPECT_FALSE(isOpen());
    EXPECT_EQ(clipboardText(), QStringLiteral("Best, Ana"));
    EXPECT_EQ(t.status(), QStringLiteral("Snippet copied. Paste it where you need."));
    EXPECT_EQ(t.parameter("common_text_copied", "surface"), QStringLiteral("common_text_palette"));
    // The palette is gone: the copy is said where the person is, not only on the status line.
    const auto& told = t.hub->statusHUD().currentPresentation();
    ASSERT_TRUE(told);
    EXPECT_EQ(told->title, QStringLiteral("Snippet copied. Paste it where you need."));
    // The read still running has nothing left to bind.
    gate->releaseOldest();
    EXPECT_FALSE(t.hub->panels().commonTextSourceBinding());

    t.hub->toggleCommonTextPalette(QStringLiteral("hotkey"));
    gate->releaseOldest();
    ASSERT_TRUE(t.hub->panels().commonTextSourceBinding());
    t.hub->commonTextPalette().copy(entry.id);
    EXPECT_FALSE(isOpen());
    EXPECT_FALSE(t.hub->panels().commonTextSourceBinding());
    EXPECT_FALSE(t.hub->panels().commonTextSourceApp());
}

// A bound field of another application: that application is asked to take the keyboard back
// before the text goes in. A source that names no application is never written into.
TEST_F(CommonTextActionsTest, SelectionIntoABoundFieldActivatesItsSourceAndAnUnnamedSourceGetsACopy)
{
    storeSnippets({ snippet(QStringLiteral("Sign"), QStringLiteral("Best, Ana"), 0, today) });
    t.hub->toggleCommonTextPalette(QStringLiteral("hotkey"));
    gate->releaseOldest();
    ASSERT_TRUE(t.hub->panels().commonTextSourceBinding());
    const auto entry = t.hub->commonTextPalette().presentation()->entries.first();
    t.hub->commonTextPalette().select(entry.id);
    ASSERT_EQ(t.session->activations().size(), 1);
    EXPECT_EQ(t.session->activations().first(), editor);
    // The source has the keyboard already: the write looks at its field at once, with no
    // pause of its own first.
    ASSERT_EQ(gate->waiting.size(), 1u);
    gate->releaseOldest();

    t.session->setFrontmostApplication(RunningApplication { 813, std::nullopt, std::nullopt, QStringLiteral("Thing") });
    t.hub->toggleCommonTextPalette(QStringLiteral("hotkey"));
    gate->releaseOldest();
    ASSERT_TRUE(t.hub->panels().commonTextSourceBinding());
    t.hub->commonTextPalette().select(t.hub->commonTextPalette().presentation()->entries.first().id);
    EXPECT_EQ(t.session->activations().size(), 1);
    EXPECT_EQ(clipboardText(), QStringLiteral("Best, Ana"));
    EXPECT_EQ(t.status(), QStringLiteral("Snippet copied. Paste it where you need."));
}

} // namespace
} // namespace venkal
