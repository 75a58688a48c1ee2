// The writing-check panel: its texts and measures, what each card and row offers as the
// delivery's state moves, the highlighted preview, and a panel that never takes the keyboard.

#include "smart-actions/writing-check/writing_check_card_column.h"
#include "smart-actions/writing-check/writing_check_copy.h"
#include "smart-actions/writing-check/writing_check_layout.h"
#include "smart-actions/writing-check/writing_check_suggestions_view_model.h"
#include "smart-actions/writing-check/writing_check_suggestions_view_widget.h"

#include "app/design/venkal_typography.h"
#include "tests/support/runner/test_wait.h"
#include "ui-kit/access/shown_window_check.h"
#include "ui-kit/text/text_fit_witness.h"

#include <qcoro/qcorotask.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QBoxLayout>
#include <QCoreApplication>
#include <QFontMetricsF>

#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextDocument>
#include <QTest>

#include <gtest/gtest.h>

namespace venkal {
namespace {
namespace panel_fixture {

using testing::resultOf;
using Label = WritingCheckCopy::DeliveryLabel;
using Card = WritingCheckSuggestionsView::Card;
using Outcome = WritingCheckMutationOutcome;

WritingSuggestion suggestion(const char* original, const char* replacement, const char* category, const char* reason, qint64 offset)
{
    return { QString::fromUtf8(original), QString::fromUtf8(replacement), QString::fromUtf8(category), QString::fromUtf8(reason), offset };
}

// "Ths is gud." with both words to mend.
WritingCheckResult gud()
{
    return { QStringLiteral("official.writing_check"), QStringLiteral("Ths is gud."),
        { suggestion("Ths", "This", "spelling", "", 0), suggestion("gud", "good", "spelling", "Informal.", 7) }, 0 };
}

// A field that confirms every write.
class ConfirmingField final : public WritingCheckTargetTransport {
public:
    QCoro::Task<Outcome> replace(QString, AccessibilityRange, QString) override { co_return next; }
    void invalidate() override { }
    Outcome next = Outcome::confirmed;
};

TEST(WritingCheckCopy, TheControlLabelsAreFixedInEveryLanguageAndTheOtherTextsGoThroughTheCatalog)
{
    EXPECT_EQ(WritingCheckCopy::delivery(Label::staleNotice, InterfaceLanguage::german), QStringLiteral("Der Text wurde geändert. Erneut prüfen."));
    EXPECT_EQ(WritingCheckCopy::delivery(Label::staleNotice, InterfaceLanguage::english), QStringLiteral("Text changed. Run Writing Check again."));
    EXPECT_EQ(WritingCheckCopy::delivery(Label::replaceAll, InterfaceLanguage::korean), QStringLiteral("모두 바꾸기"));
    EXPECT_EQ(WritingCheckCopy::delivery(Label::inPlaceModeHint, InterfaceLanguage::chinese), QStringLiteral("修改将应用到选中的原文。"));
    for (int label = 0; label <= int(Label::unsupportedNotice); ++label) {
        const QString english = WritingCheckCopy::delivery(Label(label), InterfaceLanguage::english);
        for (const InterfaceLanguage language : { InterfaceLanguage::spanish, InterfaceLanguage::german, InterfaceLanguage::french,
                 InterfaceLanguage::portuguese, InterfaceLanguage::chinese, InterfaceLanguage::japanese, InterfaceLanguage::korean }) {
            const QString text = WritingCheckCopy::delivery(Label(label), language);
            EXPECT_FALSE(text.isEmpty());
            EXPECT_NE(text, english) << english.toStdString() << " in language " << int(language);
        }
    }
    EXPECT_EQ(WritingCheckCopy::emptyState(-2, InterfaceLanguage::english), QStringLiteral("Nothing to fix"));
    EXPECT_EQ(WritingCheckCopy::emptyState(0, InterfaceLanguage::chinese), QStringLiteral("没有发现需要修改的地方"));
    EXPECT_EQ(WritingCheckCopy::emptyState(3, InterfaceLanguage::english),
        QStringLiteral("Some suggestions could not be applied. Review each change."));
    EXPECT_EQ(WritingCheckCopy::ignoreLabel(InterfaceLanguage::german), QStringLiteral("Ignorieren"));
    EXPECT_EQ(WritingCheckCopy::emptyState(0, InterfaceLanguage::french), QStringLiteral("Rien à corriger"));

    EXPECT_EQ(WritingCheckLayout::detailText(suggestion("numbers is", "numbers are", "grammar", " Subject-verb agreement\n", 4),
                  InterfaceLanguage::english),
        QStringLiteral("Grammar · Subject-verb agreement"));
    EXPECT_EQ(WritingCheckLayout::detailText(suggestion("a", "b", "grammar", "Subject-verb agreement", 0), InterfaceLanguage::chinese),
        QStringLiteral("语法 · Subject-verb agreement"));
    EXPECT_EQ(WritingCheckLayout::detailText(suggestion("a", "b", "Grammar", "Why.", 0), InterfaceLanguage::english), QStringLiteral("Why."));
    EXPECT_EQ(WritingCheckLayout::detailText(suggestion("a", "b", "style", "  ", 0), InterfaceLanguage::english), QString());
    EXPECT_EQ(WritingCheckLayout::detailText(suggestion("a", "b", "punctuation", "", 0), InterfaceLanguage::german),
        QStringLiteral("Zeichensetzung"));
}

TEST(WritingCheckLayout, HeightsAreMeasuredInTheFaceAndNeverBelowOneLine)
{
    const QFontMetricsF metrics(VenkalTypography::textViewFont(14, PlatformFontWeight::medium));
    const qreal line = std::ceil(metrics.ascent() + metrics.descent() + metrics.leading());
    EXPECT_EQ(WritingCheckLayout::measuredHeight(QString(), 14, PlatformFontWeight::medium, 300), line);
    EXPECT_EQ(WritingCheckLayout::measuredHeight(QStringLiteral("one"), 14, PlatformFontWeight::medium, 300), line);
    const qreal three = WritingCheckLayout::measuredHeight(QStringLiteral("one two three"), 14, PlatformFontWeight::medium,
        metrics.horizontalAdvance(QStringLiteral("three")) + 2);
    EXPECT_GE(three, 3 * line - 3);
    EXPECT_LE(three, 3 * line + 3);

    const QList<WritingSuggestion> one { suggestion("Teh", "The", "spelling", "", 0) };
    EXPECT_EQ(WritingCheckLayout::totalListHeight({}, InterfaceLanguage::english, 400), 0);
    const qreal single = WritingCheckLayout::totalListHeight(one, InterfaceLanguage::english, 400);
    EXPECT_EQ(single, std::ceil(line + 54 + WritingCheckLayout::measuredHeight(QStringLiteral("Spelling"), 12, PlatformFontWeight::regular, 362) + 6))
        << "one card, no gap";
    EXPECT_EQ(WritingCheckLayout::totalListHeight(one + one, InterfaceLanguage::english, 400), 2 * single + 6);
    const QList<WritingSuggestion> longOne { suggestion("a long original text that wraps", "a long replacement text that wraps too", "", "", 0) };
    EXPECT_EQ(WritingCheckLayout::totalListHeight(longOne, InterfaceLanguage::english, 200),
        WritingCheckLayout::totalListHeight(longOne, InterfaceLanguage::english, 218))
        << "narrow widths measure at the floor";
}

TEST(WritingCheckSuggestionsView, CardsFollowTheDeliveryInPlaceAndCopyOnly)
{
    const WritingCheckResult content = gud();
    const WritingSuggestion first = content.suggestions[0];
    const WritingSuggestion second = content.suggestions[1];
    const auto en = InterfaceLanguage::english;
    auto field = std::make_shared<ConfirmingField>();
    auto inPlace = std::make_shared<WritingCheckDelivery>(content, field);

    Card pending = WritingCheckSuggestionsView::card(*inPlace, first, en);
    EXPECT_EQ(pending.ignore, Card::Ignore::ignore);
    EXPECT_EQ(pending.last, Card::Last::replace);
    EXPECT_TRUE(pending.lastControl->enabled);
    EXPECT_EQ(WritingCheckSuggestionsView::modeHint(*inPlace, en), QStringLiteral("Changes apply to the selected text."));
    EXPECT_TRUE(WritingCheckSuggestionsView::toolbar(*inPlace, en).replaceAll->enabled);
    EXPECT_FALSE(WritingCheckSuggestionsView::toolbar(*inPlace, en).undo->enabled);

    resultOf(inPlace->replace(first));
    const Card replaced = WritingCheckSuggestionsView::card(*inPlace, first, en);
    EXPECT_EQ(replaced.status, QStringLiteral("Replaced"));
    EXPECT_EQ(replaced.ignore, Card::Ignore::none);
    EXPECT_EQ(replaced.last, Card::Last::copyReplacement);
    EXPECT_TRUE(WritingCheckSuggestionsView::toolbar(*inPlace, en).undo->enabled);

    field->next = Outcome::stale;
    resultOf(inPlace->replace(second));
    EXPECT_EQ(WritingCheckSuggestionsView::messages(*inPlace, en), QStringList { QStringLiteral("Text changed. Run Writing Check again.") });
    EXPECT_FALSE(WritingCheckSuggestionsView::toolbar(*inPlace, en).undo) << "the toolbar empties once the field is let go";
    EXPECT_EQ(WritingCheckSuggestionsView::modeHint(*inPlace, en), QStringLiteral("Copy changes to use in your document."));
    const Card failed = WritingCheckSuggestionsView::card(*inPlace, second, en);
    EXPECT_EQ(failed.last, Card::Last::copyReplacement);
    EXPECT_EQ(failed.ignore, Card::Ignore::ignore);

    auto copyOnly = std::make_shared<WritingCheckDelivery>(content, nullptr);
    resultOf(copyOnly->copy(second, [](QString) -> QCoro::Task<bool> { co_return true; }));
    EXPECT_EQ(WritingCheckSuggestionsView::card(*copyOnly, second, en).last, Card::Last::copied);
    copyOnly->toggleIgnore(second);
    const Card ignored = WritingCheckSuggestionsView::card(*copyOnly, second, en);
    EXPECT_EQ(ignored.ignore, Card::Ignore::restore);
    EXPECT_EQ(ignored.last, Card::Last::none);
    EXPECT_EQ(ignored.opacity, 0.55);
    copyOnly->toggleIgnore(second);
    EXPECT_EQ(WritingCheckSuggestionsView::card(*copyOnly, second, en).last, Card::Last::copyReplacement)
        << "restored, it is pending again";

    copyOnly->toggleIgnore(first);
    copyOnly->toggleIgnore(second);
    EXPECT_FALSE(WritingCheckSuggestionsView::footer(*copyOnly, false, en).copyRevised.enabled) << "all ignored";
    copyOnly->invalidate();
    const Card invalid = WritingCheckSuggestionsView::card(*copyOnly, first, en);
    EXPECT_FALSE(invalid.ignoreControl->enabled);
    EXPECT_TRUE(WritingCheckSuggestionsView::footer(*copyOnly, false, en).preview.enabled) << "the preview stays usable";

    WritingCheckResult dropped = content;
    dropped.droppedCount = 1;
    auto incomplete = std::make_shared<WritingCheckDelivery>(dropped, field);
    EXPECT_FALSE(WritingCheckSuggestionsView::footer(*incomplete, false, en).copyRevised.enabled);
    EXPECT_EQ(WritingCheckSuggestionsView::messages(*incomplete, en),
        QStringList { QStringLiteral("Some suggestions could not be applied. Review each change.") });
}

TEST(WritingCheckSuggestionsView, ThePreviewIsTheWholeRevisedTextWithEveryKeptChangeHighlighted)
{
    auto delivery = std::make_shared<WritingCheckDelivery>(gud(), nullptr);
    using Piece = WritingCheckSuggestionsView::PreviewPiece;
    EXPECT_EQ(WritingCheckSuggestionsView::preview(*delivery),
        (QList<Piece> { { "This", true }, { " is ", false }, { "good", true }, { ".", false } }));
    delivery->toggleIgnore(delivery->content().suggestions[1]);
    EXPECT_EQ(WritingCheckSuggestionsView::preview(*delivery),
        (QList<Piece> { { "This", true }, { " is ", false }, { "gud", false }, { ".", false } }));
    EXPECT_EQ(WritingCheckSuggestionsView::footer(*delivery, false, InterfaceLanguage::english).previewValue, QStringLiteral("0"));
    EXPECT_EQ(WritingCheckSuggestionsView::footer(*delivery, true, InterfaceLanguage::english).previewValue, QStringLiteral("1"));
    EXPECT_EQ(WritingCheckSuggestionsView::emptySymbol(0), QStringLiteral("checkmark.circle"));
    EXPECT_EQ(WritingCheckSuggestionsView::emptySymbol(3), QStringLiteral("info.circle"));
}

// A long result (1,300 suggestions over 19,500 characters) is shown a few cards a turn, the first
// at once, and ends with every card; Replace all over it draws the cards again a few at a turn
// too, not all in the turn of the press, and ends with every card replaced. Nothing made later
// takes the keyboard either.
// "I saw teh cat." `count` times, each "teh" a spelling suggestion.
WritingCheckResult repeatedSpellingResult(int count)
{
    WritingCheckResult content { QStringLiteral("official.writing_check"), QString(), {}, 0 };
    for (int index = 0; index < count; ++index) {
        const qint64 offset = content.sourceText.size();
        content.sourceText += QStringLiteral("I saw teh cat. ");
        content.suggestions.append(suggestion("teh", "the", "spelling", "", offset + 6));
    }
    return content;
}

TEST(WritingCheckSuggestionsViewWidget, ALongResultIsShownAndReplacedAFewCardsATurnAndEndsWhole)
{
    const WritingCheckResult content = repeatedSpellingResult(1300);
    auto delivery = std::make_shared<WritingCheckDelivery>(content, std::make_shared<ConfirmingField>());
    auto widget = std::make_unique<WritingCheckSuggestionsViewWidget>(content, InterfaceLanguage::english,
        WritingCheckSuggestionsViewWidget::Style {}, 400, delivery, nullptr);
    widget->show();
    const auto cards = [&] { return widget->findChildren<QWidget*>(QStringLiteral("writing-check-card")); };
    EXPECT_GT(cards().size(), 0);
    EXPECT_LT(cards().size(), 100) << "every card made before the panel first showed";
    // A slow machine makes 1,300 cards slowly: what must not happen is that they stop coming.
    const auto awaitEveryCard = [&](const char* what) {
        while (!widget->cardsComplete()) {
            const qsizetype before = widget->cardsProgress();
            if (!testing::waitUntil([&] { return widget->cardsComplete() || widget->cardsProgress() != before; }, what))
                return false;
        }
        return true;
    };
    ASSERT_TRUE(awaitEveryCard("every card"));
    ASSERT_EQ(cards().size(), 1300);

    bool done = false;
    QCoro::connect(delivery->replaceAll(), widget.get(), [&done] { done = true; });
    ASSERT_TRUE(done) << "the field confirms at once";
    EXPECT_FALSE(widget->cardsComplete()) << "all 1,300 cards drawn again in the turn of the press";
    ASSERT_TRUE(awaitEveryCard("every card drawn again"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    int replaced = 0;
    for (QWidget* card : cards())
        replaced += card->findChild<QWidget*>(QStringLiteral("writing-check-status")) ? 1 : 0;
    EXPECT_EQ(replaced, 1300);
    for (QWidget* child : widget->findChildren<QWidget*>())
        ASSERT_EQ(child->focusPolicy(), Qt::NoFocus) << child->objectName().toStdString();
}

// More suggestions than the panel holds scroll with the kit's bar: the window check finds no
// control in the desktop style's stock look.
TEST(WritingCheckSuggestionsViewWidget, AListLongerThanThePanelScrollsWithTheKitsBar)
{
    const WritingCheckResult content = repeatedSpellingResult(12);
    WritingCheckSuggestionsViewWidget widget(content, InterfaceLanguage::english, {}, 200, nullptr, nullptr);
    widget.resize(420, widget.sizeHint().height());
    widget.show();
    QScrollArea* list = widget.findChild<QScrollArea*>(QStringLiteral("writing-check-list"));
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(testing::waitUntil([&] { return list->verticalScrollBar()->isVisible(); }, "the list to scroll"));
    QStringList stock;
    for (const shown_window_check::Finding& finding : shown_window_check::check(widget)) {
        if (finding.kind == QLatin1String("stock look"))
            stock << finding.object + QStringLiteral(": ") + finding.measured;
    }
    EXPECT_EQ(stock, QStringList());
}

// An ignored card fades its words, not its Restore: the one thing on it a person still reads and
// presses keeps the contrast floor in light and in dark.
TEST(WritingCheckSuggestionsViewWidget, AnIgnoredCardsRestoreReadsAsWellAsTheOtherControls)
{
    text_fit_witness::installWithoutReport();
    const struct {
        const char* appearance;
        QColor text;
        QColor secondary;
        QColor surface;
        QColor card;
    } appearances[] = {
        { "light", QColor(0x1C, 0x1C, 0x1E), QColor(0x63, 0x63, 0x66), QColor(0xFC, 0xFC, 0xFC), QColor(0xF2, 0xF2, 0xF4) },
        { "dark", QColor(0xF5, 0xF5, 0xF7), QColor(0xAE, 0xAE, 0xB2), QColor(0x1C, 0x1C, 0x1E), QColor(0x2C, 0x2C, 0x2E) },
    };
    for (const auto& each : appearances) {
        SCOPED_TRACE(each.appearance);
        const WritingCheckResult content = gud();
        auto delivery = std::make_shared<WritingCheckDelivery>(content, nullptr);
        WritingCheckSuggestionsViewWidget::Style style;
        style.primaryText = each.text;
        style.secondaryText = each.secondary;
        style.accent = QColor(0x0A, 0x64, 0xD8);
        style.rowFill = each.card;
        style.rowStroke = each.secondary;
        style.controlFill = QColor(Qt::transparent);
        style.controlStroke = each.secondary;
        QWidget window;
        window.setAutoFillBackground(true);
        QPalette palette = window.palette();
        palette.setColor(QPalette::Window, each.surface);
        window.setPalette(palette);
        auto* panel = new WritingCheckSuggestionsViewWidget(content, InterfaceLanguage::english, style, 300, delivery, nullptr, &window);
        panel->resize(420, panel->sizeHint().height());
        window.resize(420, panel->sizeHint().height());
        window.show();
        delivery->toggleIgnore(content.suggestions[0]);
        const auto restore = [&] { return window.findChild<QWidget*>(QStringLiteral("writing-check-restore")); };
        ASSERT_TRUE(testing::waitUntil([&] { return restore() && restore()->isVisible(); }, "the ignored card's Restore"));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        QWidget* ignore = window.findChild<QWidget*>(QStringLiteral("writing-check-ignore"));
        ASSERT_TRUE(ignore) << "the other card still offers Ignore";
        // Both controls painted, so the check knows their titles.
        restore()->repaint();
        ignore->repaint();
        QStringList low;
        for (const shown_window_check::Finding& finding : text_fit_witness::checkWindow(window)) {
            if (finding.kind == QLatin1String("low contrast"))
                low << finding.object + QStringLiteral(": ") + finding.measured + QStringLiteral(": ") + finding.text;
        }
        EXPECT_EQ(low.filter(QStringLiteral("Restore")), QStringList()) << low.join(u'\n').toStdString();
        EXPECT_EQ(low.filter(QStringLiteral("Ignore")), QStringList()) << low.join(u'\n').toStdString();
    }
}

TEST(WritingCheckSuggestionsViewWidget, NothingTakesTheKeyboardAndTheControlsWorkByTheirAccessibleAction)
{
    const WritingCheckResult content = gud();
    auto field = std::make_shared<ConfirmingField>();
    auto delivery = std::make_shared<WritingCheckDelivery>(content, field);
    auto widget = std::make_unique<WritingCheckSuggestionsViewWidget>(content, InterfaceLanguage::english,
        WritingCheckSuggestionsViewWidget::Style {}, 400, delivery, nullptr);
    widget->show();
    for (QWidget* child : widget->findChildren<QWidget*>())
        EXPECT_EQ(child->focusPolicy(), Qt::NoFocus) << child->objectName().toStdString();
    ASSERT_TRUE(widget->findChild<QWidget*>(QStringLiteral("writing-check.mode-hint")));

    const QList<QWidget*> cards = widget->findChildren<QWidget*>(QStringLiteral("writing-check-card"));
    ASSERT_EQ(cards.size(), 2);
    auto* replace = cards[0]->findChild<QAbstractButton*>(QStringLiteral("writing-check-replace"));
    ASSERT_TRUE(replace);
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(replace);
    ASSERT_TRUE(accessible && accessible->actionInterface());
    EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("Replace"));
    accessible->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    ASSERT_TRUE(testing::waitUntil([&] { return delivery->itemState(content.suggestions[0]) == WritingCheckDelivery::ItemState::replaced; }));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(cards[0]->findChild<QWidget*>(QStringLiteral("writing-check-status")));
    auto* undo = widget->findChild<QAbstractButton*>(QStringLiteral("writing-check-undo"));
    ASSERT_TRUE(undo);
    EXPECT_TRUE(undo->isEnabled());

    // The preview control's value says whether the preview is shown, and its press flips it.
    const auto previewToggle = [&] {
        QAccessibleInterface* toggle
            = QAccessible::queryAccessibleInterface(widget->findChild<QAbstractButton*>(QStringLiteral("writing-check-preview-toggle")));
        return toggle && toggle->valueInterface() && toggle->actionInterface() ? toggle : nullptr;
    };
    ASSERT_TRUE(previewToggle());
    EXPECT_EQ(previewToggle()->text(QAccessible::Name), QStringLiteral("Preview"));
    EXPECT_EQ(previewToggle()->text(QAccessible::Value), QStringLiteral("0"));
    EXPECT_EQ(previewToggle()->valueInterface()->currentValue().toInt(), 0);
    previewToggle()->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(previewToggle());
    EXPECT_EQ(previewToggle()->text(QAccessible::Value), QStringLiteral("1"));
    EXPECT_EQ(previewToggle()->valueInterface()->currentValue().toInt(), 1);

    widget.reset();
    EXPECT_FALSE(delivery->isValid()) << "a panel that goes ends its delivery";
}

// Every card as high as its content measures now, the card's kept answer aside: what a card
// keeping a stale height breaks.
bool cardsSettled(const QList<QWidget*>& cards)
{
    QCoreApplication::sendPostedEvents();
    for (QWidget* card : cards) {
        auto* column = static_cast<QBoxLayout*>(card->layout());
        const QMargins margins = card->contentsMargins();
        // The plain box layout's own answer, never the card's kept one.
        const int fresh = column->QBoxLayout::heightForWidth(card->width() - margins.left() - margins.right())
            + margins.top() + margins.bottom();
        if (card->height() != fresh)
            return false;
    }
    return true;
}

TEST(WritingCheckSuggestionsViewWidget, AChangedCardIsMeasuredAgainAndTheOthersKeepTheirMeasure)
{
    const WritingCheckResult content = gud();
    auto field = std::make_shared<ConfirmingField>();
    // An unknown outcome puts the card's longest status in its action row: at this width it
    // wraps, and the card grows.
    field->next = Outcome::unknown;
    auto delivery = std::make_shared<WritingCheckDelivery>(content, field);
    WritingCheckSuggestionsViewWidget widget(content, InterfaceLanguage::english, {}, 600, delivery, nullptr);
    widget.resize(240, 760);
    widget.show();
    const QList<QWidget*> cards = widget.findChildren<QWidget*>(QStringLiteral("writing-check-card"));
    ASSERT_EQ(cards.size(), 2);
    ASSERT_TRUE(testing::waitUntil([&] { return cardsSettled(cards); }));
    const int before = cards[0]->height();
    const int otherHeight = cards[1]->height();
    auto* other = dynamic_cast<WritingCheckCardColumn*>(cards[1]->layout());
    ASSERT_TRUE(other);
    // The first card's control or status of that name in the row it shows, not in a row it let go.
    const auto shown = [&](const char* name) -> QWidget* {
        for (QWidget* child : cards[0]->findChildren<QWidget*>(QString::fromLatin1(name)))
            if (child->isVisibleTo(cards[0]))
                return child;
        return nullptr;
    };

    // Ignoring the first card changes its row alone.
    const int otherMeasurements = other->measurements();
    delivery->toggleIgnore(content.suggestions[0]);
    ASSERT_TRUE(testing::waitUntil(
        [&] { return cardsSettled(cards) && shown("writing-check-restore"); }));
    EXPECT_EQ(other->measurements(), otherMeasurements) << "an unchanged card was measured again";
    delivery->toggleIgnore(content.suggestions[0]);
    ASSERT_TRUE(testing::waitUntil(
        [&] { return cardsSettled(cards) && shown("writing-check-ignore"); }));

    auto* replace = qobject_cast<QAbstractButton*>(shown("writing-check-replace"));
    ASSERT_TRUE(replace);
    replace->click();
    ASSERT_TRUE(testing::waitUntil([&] { return delivery->itemState(content.suggestions[0]) == WritingCheckDelivery::ItemState::unknown; }));
    ASSERT_TRUE(testing::waitUntil(
        [&] { return cardsSettled(cards) && shown("writing-check-status"); }))
        << "the changed card keeps the height of its former row";
    EXPECT_GT(cards[0]->height(), before) << "the fixture's change does not change the card's height";
    EXPECT_EQ(cards[1]->y(), cards[0]->geometry().bottom() + 1 + 6) << "the next card follows the grown one";
    EXPECT_EQ(cards[1]->height(), otherHeight);
}

// A card's change line reads as its suggestion is: the two spaces on each side of the arrow, and
// spacing a reader could not see marked, so a change that mends a double space never shows the
// same text on both sides.
TEST(WritingCheckSuggestionsViewWidget, TheChangeLineShowsItsWhiteSpaceAsItIs)
{
    const WritingCheckResult content { QStringLiteral("official.writing_check"), QStringLiteral("teh cat sat  down."),
        { suggestion("teh", "the", "spelling", "", 0), suggestion("sat  down", "sat down", "style", "", 8),
            suggestion(" cat", "\tcat", "style", "", 3) },
        0 };
    WritingCheckSuggestionsViewWidget widget(content, InterfaceLanguage::english, {}, 400, nullptr, nullptr);
    widget.show();
    QStringList shown;
    for (QWidget* card : widget.findChildren<QWidget*>(QStringLiteral("writing-check-card"))) {
        auto* change = card->findChild<QLabel*>(QStringLiteral("writing-check-change"));
        ASSERT_TRUE(change);
        QTextDocument drawn;
        drawn.setHtml(change->text());
        shown << drawn.toPlainText().replace(QChar::Nbsp, QLatin1Char(' '));
    }
    EXPECT_EQ(shown, (QStringList { QString::fromUtf8("teh  →  the"), QString::fromUtf8("sat␣␣down  →  sat down"),
                         QString::fromUtf8("␣cat  →  ⇥cat") }));
    // The measure of a card's height is taken of the same line.
    EXPECT_EQ(WritingCheckLayout::changeLine(content.suggestions.at(1)), shown.at(1));
}

TEST(WritingCheckSuggestionsViewWidget, AResultWithoutSuggestionsShowsOnlyTheEmptyState)
{
    for (const int dropped : { 0, 3 }) {
        WritingCheckResult content = gud();
        content.suggestions.clear();
        content.droppedCount = dropped;
        WritingCheckSuggestionsViewWidget widget(content, InterfaceLanguage::english, {}, 0, nullptr, nullptr);
        auto* empty = widget.findChild<QWidget*>(QStringLiteral("writing-check-empty"));
        ASSERT_TRUE(empty);
        EXPECT_EQ(empty->accessibleName(), WritingCheckCopy::emptyState(dropped, InterfaceLanguage::english));
        EXPECT_EQ(widget.findChild<QWidget*>(QStringLiteral("writing-check-empty-symbol"))->property("symbol").toString(),
            dropped == 0 ? QStringLiteral("checkmark.circle") : QStringLiteral("info.circle"));
        EXPECT_FALSE(widget.findChild<QWidget*>(QStringLiteral("writing-check-toolbar")));
        EXPECT_FALSE(widget.findChild<QWidget*>(QStringLiteral("writing-check-footer")));
    }
}

} // namespace panel_fixture
} // namespace
} // namespace venkal
