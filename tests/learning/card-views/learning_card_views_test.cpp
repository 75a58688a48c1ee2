// The card views as widgets: which blocks a legacy or compact card shows, the selective view's
// groups and its four-line translation, a term link selecting its item, the labels following
// the spoken language, and the read-aloud button's state without and with a voice.

#include "learning/card-views/learning_card_view_widget.h"

#include "learning/card-views/learning_card_speech.h"
#include "learning/card-views/learning_card_text_widget.h"
#include "tests/support/runner/test_wait.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace venkal {
namespace {

using Action = DiscoverAnalytics::LearningCardAction;
using AnchorSource = DiscoverAnalytics::LearningCardAnchorSource;

// A reader whose voice list arrives at once and whose readings run until stopped.
class HeldUtterance final : public LearningCardUtterance {
public:
    // Its voice begins within the call, as a service that answers at once.
    bool start(const QString&) override
    {
        emit started();
        return true;
    }
    void stop() override { }
};

LearningCardSpeech::Engine viewSpeechEngine(QList<LearningCardVoice> voices)
{
    LearningCardSpeech::Engine engine;
    engine.voices = [voices] { return voices; };
    engine.makeUtterance = [](const LearningCardVoice&) { return std::make_unique<HeldUtterance>(); };
    engine.load = [](std::function<QList<LearningCardVoice>()> source, std::function<void(QList<LearningCardVoice>)> done) {
        done(source());
    };
    return engine;
}

std::unique_ptr<QWidget> shownCard(const LearningCardViewInputs& inputs, LearningCardViewHooks hooks, LearningCardSpeech& speech,
    int width = 360)
{
    auto host = std::make_unique<QWidget>();
    QWidget* view = learning_card_views::makeCardView(inputs, std::move(hooks), host.get(), &speech);
    view->setObjectName(view->objectName());
    host->resize(width, 800);
    view->resize(width, view->heightForWidth(width) > 0 ? view->heightForWidth(width) : 800);
    host->show();
    return host;
}

QStringList textsOf(const QWidget& root)
{
    QStringList texts;
    for (const auto* label : root.findChildren<LearningCardTextWidget*>())
        texts.append(label->text());
    return texts;
}

TEST(LearningCardViews, LegacyDetailsShowWhatTheHeadlineDoesNotSay)
{
    LearningCardSpeech speech(viewSpeechEngine({}));
    const LearningCardItem first { QStringLiteral("phrase"), QStringLiteral("break a leg"), QStringLiteral("break a leg"),
        QStringLiteral("good luck"), QStringLiteral("good luck") };
    const LearningCardItem second { QStringLiteral("word"), QStringLiteral("leg"), QStringLiteral("legs"), QStringLiteral("limb"),
        QStringLiteral("part of the body") };
    struct Case {
        QString why;
        bool showsWhy;
    };
    for (const Case& c : { Case { QStringLiteral("good luck"), false }, Case { QStringLiteral("An idiom."), true } }) {
        LearningCardViewInputs inputs { LearningCard(LegacyLearningCard { c.why, { first, second } }), InterfaceLanguage::english,
            LearningCardContext { QString(), QStringLiteral("Break a leg tonight!"), std::nullopt, TranslationTargetLanguage::english },
            true, false };
        const auto host = shownCard(inputs, {}, speech);
        EXPECT_EQ(host->findChild<QWidget*>(QStringLiteral("learning-card-why")) != nullptr, c.showsWhy) << c.why.toStdString();
        const QStringList texts = textsOf(*host);
        EXPECT_EQ(texts.count(QStringLiteral("break a leg")), 1) << "the lemma equal to the expression is left out";
        EXPECT_EQ(texts.count(QStringLiteral("good luck")), 1) << "the meaning equal to the note is left out";
        EXPECT_TRUE(texts.contains(QStringLiteral("legs")));
        EXPECT_TRUE(texts.contains(QStringLiteral("part of the body")));
        EXPECT_TRUE(texts.contains(QStringLiteral("In your translation")));
        EXPECT_EQ(host->findChild<QWidget*>(QStringLiteral("learning-card-original")), nullptr) << "an empty source has no disclosure";
    }

    // Without details: headline and explanation only.
    LearningCardViewInputs compact { LearningCard(CompactLearningCard { QStringLiteral("take off"), QStringLiteral("leave") }),
        InterfaceLanguage::english,
        LearningCardContext { QStringLiteral("despegar"), QStringLiteral("We take off."), std::nullopt, std::nullopt }, false, false };
    const auto collapsed = shownCard(compact, {}, speech);
    EXPECT_EQ(textsOf(*collapsed), (QStringList { QStringLiteral("take off"), QStringLiteral("leave") }));
    compact.showsDetails = true;
    const auto open = shownCard(compact, {}, speech);
    auto* translation = open->findChild<LearningCardTextWidget*>(QStringLiteral("context-translation"));
    ASSERT_NE(translation, nullptr);
    ASSERT_EQ(translation->formats().size(), 1) << "the card's expression marked in the translation";
    EXPECT_EQ(translation->formats()[0].start, 3);
    EXPECT_NE(open->findChild<QWidget*>(QStringLiteral("learning-card-original")), nullptr);
}

SelectiveLearningCard viewSelectiveCard()
{
    SelectiveLearningCard card;
    card.items = {
        { QStringLiteral("word"), QStringLiteral("noon"), QStringLiteral("midday"), std::nullopt, QStringLiteral("noun") },
        { QStringLiteral("word"), QStringLiteral("take"), QStringLiteral("grab"), QStringLiteral("common"), QStringLiteral("verb") },
    };
    return card;
}

TEST(LearningCardViews, SelectiveGroupsAndAFourLineTranslation)
{
    LearningCardSpeech speech(viewSpeechEngine({}));
    const QString shortText = QStringLiteral("We take off at noon.");
    QString longText;
    for (int i = 0; i < 30; ++i)
        longText += QStringLiteral("We take it slowly at noon and then again. ");
    struct Case {
        QString translation;
        bool offersExpansion;
    };
    for (const Case& c : { Case { shortText, false }, Case { longText, true } }) {
        LearningCardViewInputs inputs { LearningCard(viewSelectiveCard()), InterfaceLanguage::english,
            LearningCardContext { QStringLiteral("x"), c.translation, QStringLiteral("en"), TranslationTargetLanguage::english },
            false, true };
        const auto host = shownCard(inputs, {}, speech);
        EXPECT_TRUE(textsOf(*host).contains(QStringLiteral("Words · 2")));
        EXPECT_EQ(host->findChild<QWidget*>(QStringLiteral("group-grammar")), nullptr);
        auto* expand = host->findChild<QAbstractButton*>(QStringLiteral("learning-card-expand-translation"));
        ASSERT_NE(expand, nullptr);
        ASSERT_TRUE(testing::waitUntil([&] { return expand->isVisibleTo(host.get()) == c.offersExpansion; }, "the expand control"));
        if (c.offersExpansion) {
            EXPECT_EQ(expand->text(), QStringLiteral("Expand translation"));
            expand->click();
            EXPECT_EQ(expand->text(), QStringLiteral("Less"));
        }
        EXPECT_NE(host->findChild<QWidget*>(QStringLiteral("learning-card-source-footer")), nullptr);
    }
}

TEST(LearningCardViews, ATermLinkSelectsItsItemAndOpensTheTranslation)
{
    LearningCardSpeech speech(viewSpeechEngine({}));
    std::optional<int> selection;
    std::vector<std::pair<Action, std::optional<AnchorSource>>> reports;
    LearningCardViewHooks hooks;
    hooks.selection = [&] { return selection; };
    hooks.setSelection = [&](std::optional<int> point) { selection = point; };
    hooks.report = [&](Action action, std::optional<AnchorSource> source) { reports.push_back({ action, source }); };
    int resizes = 0;
    hooks.onResize = [&] { ++resizes; };
    LearningCardViewInputs inputs { LearningCard(viewSelectiveCard()), InterfaceLanguage::english,
        LearningCardContext { QStringLiteral("x"), QStringLiteral("We take off at noon."), QStringLiteral("en"),
            TranslationTargetLanguage::english },
        false, false };
    const auto host = shownCard(inputs, hooks, speech);
    auto* translation = host->findChild<LearningCardTextWidget*>(QStringLiteral("translation-text"));
    ASSERT_NE(translation, nullptr);
    ASSERT_EQ(translation->formats().size(), 2);
    emit translation->linkActivated(QStringLiteral("venkal-learning://item/0"));
    EXPECT_EQ(selection, 0);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].first, Action::anchorSelected);
    EXPECT_EQ(reports[0].second, AnchorSource::translation);
    EXPECT_EQ(translation->textStyle().maxLines, 0) << "opened in full";
    EXPECT_EQ(resizes, 1);
    EXPECT_TRUE(translation->formats()[1].format.hasProperty(QTextFormat::BackgroundBrush)) << "the chosen word tinted";
    emit translation->linkActivated(QStringLiteral("https://example.com/1"));
    EXPECT_EQ(selection, 0) << "another link is not the card's";

    // A tap on an item's expression.
    auto* expression = host->findChildren<LearningCardTextWidget*>(QStringLiteral("item-expression")).value(1);
    ASSERT_NE(expression, nullptr);
    ASSERT_TRUE(expression->onClick);
    expression->onClick();
    EXPECT_EQ(selection, 1);
    EXPECT_EQ(reports.back().second, AnchorSource::item);
}

// A card's text is selectable: a drag selects without counting as a click, the copy keys put
// the selection on the clipboard as plain text, and a click still clicks or follows a link.
TEST(LearningCardViews, ATextIsSelectedByADragAndCopiedWhileClicksStillWork)
{
    LearningCardTextWidget text;
    text.setText(QStringLiteral("We take off at noon."));
    QTextLayout::FormatRange link;
    link.start = 3;
    link.length = 8;
    link.format.setAnchor(true);
    link.format.setAnchorHref(QStringLiteral("venkal-learning://item/0"));
    text.setFormats({ link });
    int clicks = 0;
    text.onClick = [&] { ++clicks; };
    text.resize(360, text.heightForWidth(360));
    text.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&text));
    QSignalSpy links(&text, &LearningCardTextWidget::linkActivated);
    const int middle = text.height() / 2;

    QTest::mousePress(&text, Qt::LeftButton, {}, QPoint(1, middle));
    QTest::mouseMove(&text, QPoint(text.width() - 2, middle));
    QTest::mouseRelease(&text, Qt::LeftButton, {}, QPoint(text.width() - 2, middle));
    EXPECT_EQ(text.selectedText(), text.text()) << "dragged over the whole line";
    EXPECT_EQ(clicks, 0) << "a drag is no click";
    EXPECT_EQ(links.count(), 0) << "nor a link's activation";
    QGuiApplication::clipboard()->clear();
    QTest::keyClick(&text, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), text.text());

    // A click where nothing is linked clicks, and leaves nothing selected.
    const int end = text.width() - 2;
    QTest::mouseClick(&text, Qt::LeftButton, {}, QPoint(end, middle));
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(text.selectedText().isEmpty());
    // A click on the linked words follows the link.
    QTextLayout probe(QStringLiteral("We t"), text.textStyle().font);
    probe.beginLayout();
    QTextLine line = probe.createLine();
    probe.endLayout();
    QTest::mouseClick(&text, Qt::LeftButton, {}, QPoint(int(line.naturalTextWidth()) + 1, middle));
    ASSERT_EQ(links.count(), 1);
    EXPECT_EQ(links.at(0).at(0).toString(), QStringLiteral("venkal-learning://item/0"));
    EXPECT_EQ(clicks, 1);
}

TEST(LearningCardViews, ReadingLabelsFollowTheSpokenLanguage)
{
    LearningCardSpeech speech(viewSpeechEngine({}));
    LearningCardViewInputs inputs { LearningCard(viewSelectiveCard()), InterfaceLanguage::english,
        LearningCardContext { QStringLiteral("x"), QStringLiteral("We take off."), QStringLiteral("it"),
            TranslationTargetLanguage::english },
        false, true };
    const auto italian = shownCard(inputs, {}, speech);
    EXPECT_TRUE(textsOf(*italian).contains(QStringLiteral("Traduzione")));
    EXPECT_TRUE(textsOf(*italian).contains(QStringLiteral("Vocaboli · 2")));
    inputs.context->sourceLanguageCode = QStringLiteral("ar");
    const auto unknown = shownCard(inputs, {}, speech);
    EXPECT_FALSE(textsOf(*unknown).contains(QStringLiteral("Translation"))) << "no other language stands in";
    inputs.context->sourceLanguageCode.reset();
    inputs.language = InterfaceLanguage::japanese;
    const auto japanese = shownCard(inputs, {}, speech);
    EXPECT_TRUE(textsOf(*japanese).contains(QStringLiteral("訳文")));
}

TEST(LearningCardViews, TheReadAloudButtonWithoutAndWithAVoice)
{
    // The service lists voices, none of them Swiss German.
    LearningCardSpeech silent(viewSpeechEngine({ { QStringLiteral("Anna"), QStringLiteral("de_DE") } }));
    auto host = std::make_unique<QWidget>();
    auto* none = qobject_cast<QAbstractButton*>(learning_card_views::makeSpeechButton(
        QStringLiteral("Hallo"), TranslationTargetLanguage::swissGerman, QStringLiteral("en"), {}, host.get(), &silent));
    ASSERT_NE(none, nullptr);
    ASSERT_TRUE(testing::waitUntil([&] { return !none->isEnabled(); }, "the list loaded"));
    EXPECT_EQ(none->toolTip(), QStringLiteral("No local voice is available for this translation language."));
    // No voice at all: the speech service is not there, which no language choice mends.
    LearningCardSpeech absent(viewSpeechEngine({}));
    auto* unserved = qobject_cast<QAbstractButton*>(learning_card_views::makeSpeechButton(
        QStringLiteral("Hello"), TranslationTargetLanguage::english, QStringLiteral("en"), {}, host.get(), &absent));
    ASSERT_NE(unserved, nullptr);
    ASSERT_TRUE(testing::waitUntil([&] { return !unserved->isEnabled(); }, "the empty list loaded"));
    EXPECT_EQ(unserved->toolTip(), QStringLiteral("The speech service is not running, so nothing can be read aloud."));

    LearningCardSpeech speaking(viewSpeechEngine({ { QStringLiteral("Anna"), QStringLiteral("de_DE") },
        { QStringLiteral("Ruedi"), QStringLiteral("de_CH") } }));
    int started = 0;
    auto* button = qobject_cast<QAbstractButton*>(learning_card_views::makeSpeechButton(QStringLiteral("Grüezi"),
        TranslationTargetLanguage::swissGerman, QStringLiteral("en"),
        [&](Action action, std::optional<AnchorSource> source) {
            EXPECT_EQ(action, Action::speechStarted);
            EXPECT_FALSE(source);
            ++started;
        },
        host.get(), &speaking));
    EXPECT_TRUE(button->isEnabled()) << "enabled while the voices load";
    ASSERT_TRUE(testing::waitUntil([&] { return speaking.voices().has_value(); }, "the voice list"));
    EXPECT_TRUE(button->isEnabled()) << "a Swiss German voice";
    EXPECT_EQ(button->accessibleName(), QStringLiteral("Read aloud"));
    button->click();
    EXPECT_TRUE(speaking.activeID());
    EXPECT_EQ(button->accessibleName(), QStringLiteral("Stop reading"));
    EXPECT_EQ(started, 1);
    delete button;
    EXPECT_FALSE(speaking.activeID()) << "a button gone while reading stops it";
}

} // namespace
} // namespace venkal
