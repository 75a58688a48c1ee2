#include "catalog/views/official_action_result_widget.h"
#include "catalog/views/official_parameter_picker_widget.h"

#include "app/design/controls/buttons/venkal_button_widget.h"
#include "app/shell/chrome/venkal_design_chip_widget.h"
#include "catalog/official_action_result_layout.h"
#include "app/design/controls/text/venkal_selectable_text_widget.h"
#include "tests/support/runner/test_wait.h"
#include "ui-kit/text/tracked_text.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGraphicsOpacityEffect>
#include <QScrollArea>
#include <QScrollBar>

#include <cmath>

namespace venkal {
namespace {

OfficialCatalogParameter flagParameter(const QString& key, bool value)
{
    return { key, OfficialCatalogParameter::ValueType::boolean, { "true", "false" }, value };
}

OfficialCatalogParameter choiceParameter(const QString& key, const QStringList& values)
{
    return { key, OfficialCatalogParameter::ValueType::enumeration, values, values.first() };
}

// The selected chip is the stored value's text, else the default's; a flag is stored as a
// flag; a stale value selects nothing until an allowed one replaces it.
TEST(OfficialParameterPicker, SelectionFollowsTheStoredValueAsItsText)
{
    const OfficialCatalogParameter tone = choiceParameter("tone", { "friendly", "professional" });
    const OfficialCatalogParameter subject = flagParameter("include_subject", true);
    OfficialParameterPickerModel picker({ { tone, subject }, { { "include_subject", false } }, InterfaceLanguage::english, true });
    EXPECT_TRUE(picker.isSelected(tone, "friendly"));
    EXPECT_FALSE(picker.isSelected(subject, "true"));
    EXPECT_TRUE(picker.isSelected(subject, "false"));
    ASSERT_TRUE(picker.tap(subject, "true"));
    EXPECT_EQ(picker.selection().value("include_subject"), OfficialParameterValue(true));

    picker.setSelection({ { "tone", QString("retired") }, { "include_subject", QString("true") } });
    EXPECT_FALSE(picker.isSelected(tone, "friendly"));
    EXPECT_FALSE(picker.isSelected(tone, "professional"));
    EXPECT_TRUE(picker.isSelected(subject, "true")) << "a text \"true\" reads as its text";
    ASSERT_TRUE(picker.tap(tone, "professional"));
    EXPECT_EQ(picker.selection().value("tone"), OfficialParameterValue(QString("professional")));
    EXPECT_FALSE(picker.tap(tone, "unlisted"));
}

// The last writing check switched on cannot be switched off: its Off chip is disabled at
// 0.6 and a tap leaves the selection; once another check is on it is free. A picker that is
// off blocks every chip but still shows the selection.
TEST(OfficialParameterPicker, TheLastWritingCheckCannotBeSwitchedOff)
{
    const QList<OfficialCatalogParameter> checks { flagParameter("check_spelling", true),
        flagParameter("check_grammar", true), flagParameter("check_punctuation", true) };
    const OfficialParameterSelectionMap onlySpelling { { "check_spelling", true }, { "check_grammar", false },
        { "check_punctuation", false } };
    OfficialParameterPickerWidget widget({ checks, onlySpelling, InterfaceLanguage::english, true });
    int changes = 0;
    widget.onChange = [&](const OfficialParameterSelectionMap&) { ++changes; };
    VenkalDesignChipWidget* spellingOff = widget.chip("check_spelling", "false");
    ASSERT_TRUE(spellingOff);
    EXPECT_FALSE(spellingOff->isEnabled());
    EXPECT_DOUBLE_EQ(static_cast<QGraphicsOpacityEffect*>(spellingOff->graphicsEffect())->opacity(), 0.6);
    OfficialParameterPickerModel rules({ checks, onlySpelling, InterfaceLanguage::english, true });
    EXPECT_FALSE(rules.tap(checks.at(0), "false"));
    EXPECT_EQ(rules.selection(), onlySpelling);

    widget.chip("check_grammar", "true")->click();
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(spellingOff->isEnabled());
    EXPECT_DOUBLE_EQ(static_cast<QGraphicsOpacityEffect*>(spellingOff->graphicsEffect())->opacity(), 1.0);
    EXPECT_TRUE(widget.chip("check_grammar", "true")->isSelected());

    OfficialParameterPickerWidget off({ checks, onlySpelling, InterfaceLanguage::english, false });
    EXPECT_FALSE(off.chip("check_spelling", "true")->isEnabled());
    EXPECT_TRUE(off.chip("check_spelling", "true")->isSelected());
    off.chip("check_spelling", "true")->click();
    EXPECT_EQ(off.model().selection(), onlySpelling);

    OfficialParameterPickerWidget empty({ {}, {}, InterfaceLanguage::english, true });
    EXPECT_TRUE(empty.findChildren<VenkalDesignChipWidget*>().isEmpty());
}

LocalContentActionResult localResult(QString original, QString output, QList<LocalContentActionResult::Warning> warnings = {})
{
    return { std::move(original), std::move(output), std::move(warnings) };
}

QStringList rowTexts(const OfficialStructuredResult& result)
{
    QStringList texts;
    for (const OfficialActionResultLayout::Row& row : OfficialActionResultLayout::rows(result, InterfaceLanguage::english))
        texts << (row.kind == OfficialActionResultLayout::Row::Kind::divider ? QStringLiteral("—")
                                                                             : (row.label.isEmpty() ? row.text : row.label + ": " + row.text));
    return texts;
}

// An e-mail shows its subject block only with a subject; a local result says "No changes"
// only for equal UTF-8 bytes (another normalization is a change) and lists its warnings in
// order.
TEST(OfficialActionResult, RowsOfTheTwoKinds)
{
    EXPECT_EQ(rowTexts(OfficialStructuredResult::email(std::nullopt, "Hi")), QStringList { "Hi" });
    EXPECT_EQ(rowTexts(OfficialStructuredResult::email(QString("Plan"), "Hi")), (QStringList { "Subject: Plan", "Hi" }));
    EXPECT_EQ(rowTexts(OfficialStructuredResult::fromLocal(localResult("Café", "Café"))),
        (QStringList { "Original: Café", "—", "No changes: Café" }));
    const QString decomposed = QStringLiteral("Cafe\u0301");
    EXPECT_EQ(rowTexts(OfficialStructuredResult::fromLocal(localResult("Café", decomposed))).at(2), "Result: " + decomposed);
    using Warning = LocalContentActionResult::Warning;
    const QStringList warned = rowTexts(OfficialStructuredResult::fromLocal(localResult(
        "a", "b", { Warning::unsafeReference, Warning::plainTextOnly, Warning::unsupportedStructure })));
    EXPECT_EQ(warned.mid(3), (QStringList { "Unsafe links were kept as non-executable text.",
                                 "The source is plain text; missing formatting cannot be recovered.",
                                 "Some complex formatting was retained as readable text." }));
}

// The height is the padded content at the width, rounded up, plus 42; longer texts and
// narrower widths make it taller.
TEST(OfficialActionResult, PreferredHeightMeasuresTheContent)
{
    const OfficialStructuredResult shortResult = OfficialStructuredResult::email(std::nullopt, "Hi");
    const QFont font = OfficialActionResultLayout::textFont(false);
    const int expected = int(std::ceil(24 + OfficialActionResultLayout::textHeight("Hi", font, 456))) + 42;
    EXPECT_EQ(OfficialActionResultLayout::preferredHeight(shortResult, InterfaceLanguage::english, 480), expected);
    const OfficialStructuredResult longResult
        = OfficialStructuredResult::email(QString("Plan"), QString("word ").repeated(200));
    const int wide = OfficialActionResultLayout::preferredHeight(longResult, InterfaceLanguage::english, 480);
    EXPECT_GT(wide, expected);
    EXPECT_GT(OfficialActionResultLayout::preferredHeight(longResult, InterfaceLanguage::english, 240), wide);
}

// One copy at a time through the host's handler; the receipt goes while copying and stays
// after it ("Copied" only for a success) until the next tap.
TEST(OfficialActionResult, OneCopyAtATimeAndTheReceiptStaysUntilTheNextTap)
{
    QStringList copied;
    std::function<void(bool)> answer;
    OfficialActionResultWidget view(OfficialStructuredResult::email(QString("Pricing"), "Hi Anna,\nThanks"),
        InterfaceLanguage::german,
        [&](const QString& text, std::function<void(bool)> done) {
            copied << text;
            answer = std::move(done);
        },
        { Qt::white, Qt::gray });
    auto* copy = view.findChild<VenkalButtonWidget*>("official.result.copy");
    auto* receipt = view.findChild<TrackedTextLabel*>("official.copy.receipt");
    ASSERT_TRUE(copy && receipt);
    ASSERT_TRUE(VenkalButtonChrome::of(copy));
    EXPECT_EQ(copy->accessibleName(), QStringLiteral("Kopieren"));
    EXPECT_FALSE(receipt->isVisibleTo(&view));

    copy->click();
    EXPECT_FALSE(copy->isEnabled());
    view.model().copy();
    EXPECT_EQ(copied, QStringList { "Pricing\n\nHi Anna,\nThanks" });
    answer(false);
    EXPECT_TRUE(copy->isEnabled());
    EXPECT_TRUE(receipt->isVisibleTo(&view));
    EXPECT_EQ(view.model().copyState(), std::optional<bool>(false));

    copy->click();
    EXPECT_FALSE(receipt->isVisibleTo(&view));
    answer(true);
    EXPECT_EQ(receipt->text(), QStringLiteral("Kopiert"));
    EXPECT_TRUE(copy->isEnabled());
    EXPECT_EQ(copied.size(), 2);
}

// At the height it asks for, the card shows every row whole: each text as tall as it wraps at
// its width (the card's own measure), the content inside the scroll area without scrolling, and
// the copy button at the footer's end. In English, German and Japanese.
TEST(OfficialActionResult, AtItsHeightEveryTextShowsWhole)
{
    const struct {
        InterfaceLanguage language;
        QString subject;
        QString body;
    } cases[] = {
        { InterfaceLanguage::english, "Pricing for the spring offer",
            "Hi Anna,\nThanks for the call. Here is the pricing we discussed, with the two options side by side so the "
            "team can choose before Friday.\nBest, Sam" },
        { InterfaceLanguage::german, "Preise für das Frühjahrsangebot",
            "Hallo Anna,\ndanke für das Gespräch. Hier sind die besprochenen Preise, beide Varianten nebeneinander, "
            "damit das Team bis Freitag wählen kann.\nViele Grüße, Sam" },
        { InterfaceLanguage::japanese, QString::fromUtf8("春のご提案の価格"),
            QString::fromUtf8("アンナさん\nお電話ありがとうございました。お話しした価格を二つの案で並べましたので、金曜日までにチームでお選びください。\nサム") },
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(int(each.language));
        const OfficialStructuredResult result = OfficialStructuredResult::email(each.subject, each.body);
        QWidget window;
        window.setWindowTitle(QStringLiteral("Result"));
        auto* view = new OfficialActionResultWidget(result, each.language, [](const QString&, std::function<void(bool)>) {},
            { Qt::black, Qt::gray }, &window);
        const int width = 532;
        window.resize(width, OfficialActionResultLayout::preferredHeight(result, each.language, width));
        view->setGeometry(window.rect());
        window.show();
        ASSERT_TRUE(testing::waitUntil([&] { return window.isVisible(); }, "the card shown"));
        QCoreApplication::processEvents();
        const qreal textWidth = width - 2 * OfficialActionResultLayout::padding;
        const struct {
            const char* name;
            QString text;
            bool strong;
        } rows[] = { { "official-result-subject", each.subject, true }, { "official-result-body", each.body, false } };
        for (const auto& row : rows) {
            auto* text = view->findChild<VenkalSelectableTextWidget*>(QString::fromLatin1(row.name));
            ASSERT_NE(text, nullptr) << row.name;
            const qreal needed = OfficialActionResultLayout::textHeight(row.text, OfficialActionResultLayout::textFont(row.strong), textWidth);
            EXPECT_GE(text->textView()->height(), int(std::floor(needed))) << row.name;
            EXPECT_EQ(text->textView()->toPlainText(), row.text) << row.name;
        }
        auto* scroll = view->findChild<QScrollArea*>(QStringLiteral("official-result-scroll"));
        ASSERT_NE(scroll, nullptr);
        EXPECT_EQ(scroll->verticalScrollBar()->maximum(), 0);
        auto* copy = view->findChild<VenkalButtonWidget*>(QStringLiteral("official.result.copy"));
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->mapTo(view, QPoint(copy->width(), 0)).x(), view->width());
    }
}

} // namespace
} // namespace venkal
