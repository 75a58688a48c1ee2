#include "smart-actions/reply/smart_reply_hud_controller.h"

#include "app/design/hud/venkal_hud_presentation_arbiter.h"
#include "platform/fake/scripted_screen_environment.h"
#include "tests/smart-actions/smart_actions_test_hosts.h"

#include <gtest/gtest.h>

namespace venkal {
namespace smart_reply_hud_test {

using Presentation = SmartReplyHUDPresentation;

Presentation draft(QString message)
{
    Presentation presentation;
    presentation.messageText = std::move(message);
    return presentation;
}

Presentation result(QStringList candidates)
{
    Presentation presentation;
    presentation.mode = Presentation::Mode::result;
    presentation.replyCandidates = std::move(candidates);
    return presentation;
}

TEST(SmartReplyHUDPresentationTest, Sizes)
{
    Presentation blank = draft(QStringLiteral("  \n"));
    EXPECT_EQ(blank.panelWidth(), 432);
    EXPECT_EQ(blank.contentWidth(), 406);
    EXPECT_EQ(blank.panelHeight(), 80);

    EXPECT_EQ(draft(QStringLiteral("Hi")).panelWidth(), 346);
    EXPECT_EQ(draft(QStringLiteral("Hi")).contentWidth(), 320);
    const Presentation longDraft = draft(QString(200, QLatin1Char('W')));
    EXPECT_EQ(longDraft.panelWidth(), draft(QString(32, QLatin1Char('W'))).panelWidth());
    EXPECT_LE(longDraft.panelWidth(), 760);
    // A hint wider than the short message's panel widens it: the hint keeps its one line.
    Presentation hinted = draft(QStringLiteral("Hi"));
    hinted.hint = QString::fromUtf8("Appuyez sur Entrée ou à nouveau sur le raccourci pour rédiger la réponse");
    EXPECT_GT(hinted.panelWidth(), 346);
    EXPECT_LE(hinted.panelWidth(), 760);

    EXPECT_EQ(result({}).panelWidth(), 648);
    EXPECT_EQ(result({}).contentWidth(), 622);
    EXPECT_EQ(result({}).panelHeight(), 54);
    // The text column's width: beside the Copy button when there is one.
    EXPECT_EQ(result({}).candidateTextWidth(), 568);
    Presentation copyable = result({});
    copyable.onCopy = [](int) {};
    EXPECT_EQ(copyable.candidateTextWidth(), 494);
    EXPECT_EQ(result({ QStringLiteral("Sure."), QStringLiteral("No."), QStringLiteral("Later.") }).panelHeight(), 266);
    const QString longReply = QString(40, QLatin1Char('x')).append(QStringLiteral(" word")).repeated(12);
    const Presentation wrapped = result({ longReply });
    EXPECT_GT(wrapped.cardHeight(longReply), 64);
    EXPECT_EQ(wrapped.panelHeight(), 54 + wrapped.cardHeight(longReply));
}

TEST(SmartReplyHUDPresentationTest, ResultTexts)
{
    EXPECT_EQ(result({}).badgeText(), QStringLiteral("Reply ready"));
    // One option is singular, more are plural, in every language.
    struct Row {
        InterfaceLanguage language;
        const char* one;
        const char* three;
    };
    const Row rows[] = {
        { InterfaceLanguage::english, "1 reply option", "3 reply options" },
        { InterfaceLanguage::spanish, "1 opción de respuesta", "3 opciones de respuesta" },
        { InterfaceLanguage::german, "1 Antwortoption", "3 Antwortoptionen" },
        { InterfaceLanguage::french, "1 proposition de réponse", "3 propositions de réponse" },
        { InterfaceLanguage::portuguese, "1 opção de resposta", "3 opções de resposta" },
        { InterfaceLanguage::chinese, "已生成 1 条回复建议", "已生成 3 条回复建议" },
        { InterfaceLanguage::japanese, "1 件の返信案", "3 件の返信案" },
        { InterfaceLanguage::korean, "답장 옵션 1개", "답장 옵션 3개" },
    };
    for (const Row& row : rows) {
        Presentation one = result({ QStringLiteral("a") });
        one.interfaceLanguage = row.language;
        EXPECT_EQ(one.resultSubtitle(), QString::fromUtf8(row.one));
        Presentation three = result({ QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c") });
        three.interfaceLanguage = row.language;
        EXPECT_EQ(three.resultSubtitle(), QString::fromUtf8(row.three));
    }
    Presentation chinese = result({ QStringLiteral("a"), QStringLiteral("b") });
    chinese.interfaceLanguage = InterfaceLanguage::chinese;
    EXPECT_EQ(chinese.resultSubtitle(), QStringLiteral("已生成 2 条回复建议"));
    EXPECT_EQ(chinese.optionTitle(1), QStringLiteral("回复 2"));
    EXPECT_FALSE(result({ QStringLiteral("only") }).optionTitle(0));
    Presentation titled = result({});
    titled.resultTitle = QStringLiteral("Drafted");
    EXPECT_EQ(titled.badgeText(), QStringLiteral("Drafted"));
}

class SmartReplyHUDControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        screens.setScreens({ { QStringLiteral("DP-1"), { 0, 0, 1600, 900 }, { 0, 0, 1600, 860 } } });
        controller = std::make_unique<SmartReplyHUDController>(&screens, &arbiter);
        auto recording = std::make_unique<RecordingSmartReplyHost>();
        host = recording.get();
        controller->setPanelHost(std::move(recording));
    }

    ScriptedScreenEnvironment screens;
    VenkalHUDPresentationArbiter arbiter { nullptr };
    std::unique_ptr<SmartReplyHUDController> controller;
    RecordingSmartReplyHost* host = nullptr;
};

TEST_F(SmartReplyHUDControllerTest, ShowsPlacedAndFocusedOnlyForATypeableDraft)
{
    Presentation presentation = draft(QStringLiteral("Can we meet?"));
    presentation.shouldFocusInput = true;
    controller->show(presentation);
    ASSERT_EQ(host->shows.size(), 1u);
    EXPECT_TRUE(host->shows.back().takesFocus);
    EXPECT_EQ(host->shows.back().origin, QPoint((1600 - 346) / 2, 860 - 80 - 80));
    presentation.shouldFocusInput = false;
    controller->show(presentation);
    EXPECT_FALSE(host->shows.back().takesFocus);
    controller->show(result({ QStringLiteral("Yes") }));
    EXPECT_FALSE(host->shows.back().takesFocus);
    EXPECT_TRUE(arbiter.hasVisiblePresentation());
}

TEST_F(SmartReplyHUDControllerTest, KeysCallTheLastPresentationsCallbacksOnly)
{
    int closes = 0;
    int submits = 0;
    Presentation first = draft(QStringLiteral("a"));
    first.onClose = [&] { closes += 1; };
    first.onSubmit = [&] { submits += 1; };
    controller->show(first);
    EXPECT_TRUE(controller->handleKey(SmartReplyHUDController::Key::escape));
    EXPECT_TRUE(controller->handleKey(SmartReplyHUDController::Key::keypadEnter));
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(submits, 1);

    Presentation second = draft(QStringLiteral("b"));
    controller->show(second);
    EXPECT_FALSE(controller->handleKey(SmartReplyHUDController::Key::escape));
    EXPECT_FALSE(controller->handleKey(SmartReplyHUDController::Key::returnKey));

    controller->show(first);
    controller->hide();
    EXPECT_FALSE(controller->handleKey(SmartReplyHUDController::Key::escape));
    EXPECT_EQ(closes, 1);
    EXPECT_FALSE(arbiter.hasVisiblePresentation());
}

} // namespace smart_reply_hud_test
} // namespace venkal

#include "smart-actions/reply/smart_reply_hud_view_widget.h"
#include "tests/support/widgets/text_fit.h"
#include "ui-kit/text/tracked_text.h"

#include <QAbstractButton>
#include <QCoreApplication>

namespace venkal {
namespace smart_reply_hud_view_test {

TEST(SmartReplyHUDViewWidgetTest, AbsentCallbacksRemoveTheirControls)
{
    SmartReplyHUDViewWidget view;
    SmartReplyHUDPresentation result;
    result.mode = SmartReplyHUDPresentation::Mode::result;
    result.replyCandidates = { QStringLiteral("Sure."), QStringLiteral("Later.") };
    view.setPresentation(result);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(view.findChild<QWidget*>(QStringLiteral("smart-reply-close")));
    EXPECT_FALSE(view.findChild<QWidget*>(QStringLiteral("smart-reply-copy-0")));
    EXPECT_EQ(view.size(), QSize(648, 54 + 64 + 10 + 64));

    std::vector<int> copies;
    int closes = 0;
    result.onCopy = [&](int index) { copies.push_back(index); };
    result.onClose = [&] { ++closes; };
    view.setPresentation(result);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    auto* second = view.findChild<QAbstractButton*>(QStringLiteral("smart-reply-copy-1"));
    ASSERT_TRUE(second);
    EXPECT_EQ(second->accessibleName(), QStringLiteral("Copy"));
    second->click();
    view.findChild<QAbstractButton*>(QStringLiteral("smart-reply-close"))->click();
    EXPECT_EQ(copies, std::vector<int> { 1 });
    EXPECT_EQ(closes, 1);
}

// The drafted replies are drawn whole at the panel's size: a reply of two lines under its option
// title gets both lines, by the program's own measure of its texts, in English, German and
// Japanese, and every card lies inside the panel.
TEST(SmartReplyHUDViewWidgetTest, EveryReplyShowsWholeInsideThePanel)
{
    const struct {
        InterfaceLanguage language;
        QStringList replies;
    } cases[] = {
        { InterfaceLanguage::english,
            { QStringLiteral("Sure, I'll have it to you by Friday morning."),
                QStringLiteral("Friday is tight. Could Monday work instead? I want the numbers from the last two weeks in it, and the "
                               "review of the budget with the team before I send anything."),
                QStringLiteral("Thanks for the reminder, on it.") } },
        { InterfaceLanguage::german,
            { QStringLiteral("Klar, du bekommst es bis Freitagmorgen."),
                QString::fromUtf8("Freitag ist knapp. Ginge auch Montag? Ich möchte die Zahlen der letzten zwei Wochen aufnehmen und das "
                                  "Budget vorher mit dem Team durchgehen, bevor ich etwas schicke."),
                QString::fromUtf8("Danke für die Erinnerung, ich kümmere mich darum.") } },
        { InterfaceLanguage::japanese,
            { QString::fromUtf8("承知しました。金曜日の朝までにお送りします。"),
                QString::fromUtf8("金曜日は厳しいです。月曜日でもよろしいでしょうか。直近二週間の数字を入れ、送る前にチームと予算の見直しをしたいと考えています。"
                                  "いかがでしょうか。"),
                QString::fromUtf8("ご連絡ありがとうございます。対応します。") } },
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(int(each.language));
        SmartReplyHUDViewWidget view;
        view.setWindowTitle(QStringLiteral("Smart reply"));
        SmartReplyHUDPresentation result;
        result.mode = SmartReplyHUDPresentation::Mode::result;
        result.interfaceLanguage = each.language;
        result.replyCandidates = each.replies;
        result.onCopy = [](int) {};
        result.onClose = [] {};
        view.setPresentation(result);
        view.show();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        EXPECT_EQ(testing::cutTexts(view), QStringList());
        for (int index = 0; index < each.replies.size(); ++index) {
            auto* card = view.findChild<QWidget*>(QStringLiteral("smart-reply-card-") + QString::number(index));
            ASSERT_TRUE(card);
            EXPECT_TRUE(view.rect().contains(QRect(card->mapTo(&view, QPoint(0, 0)), card->size()))) << index;
            auto* reply = view.findChild<TrackedTextLabel*>(QStringLiteral("smart-reply-text-") + QString::number(index));
            ASSERT_TRUE(reply);
            EXPECT_GE(reply->height(), reply->heightForWidth(reply->width())) << index;
            EXPECT_FALSE(reply->currentLayout().elided) << index;
        }
    }
}

} // namespace smart_reply_hud_view_test
} // namespace venkal
