// The plan's content as plain text, byte for byte, and the copy button's words and writes.
#include "voice-command-panel/cards/voice_command_content_copy.h"
#include "voice-command-panel/cards/voice_command_content_copy_button.h"
#include "voice-command-panel/cards/voice_command_original_input_view.h"

#include "tests/support/runner/test_wait.h"
#include "tests/voice-commands/preview/voice_command_preview_plan_builder.h"
#include "voice-commands/models/preview/voice_command_preview_plan.h"

#include <QCoreApplication>
#include <QLabel>

#include <gtest/gtest.h>

namespace venkal {
namespace {

using voice_command_test::readyOutcome;
using Field = VoiceCommandFieldValue;

VoiceCommandCanonicalField copyField(Field::Text text) { return { { text }, VoiceCommandFieldOrigin::explicitSource, {} }; }
VoiceCommandCanonicalField copyField(Field value) { return { value, VoiceCommandFieldOrigin::explicitSource, {} }; }

VoiceCommandSourceInput copyInput(const char* id, VoiceCommandSourceInputOrigin origin, const char* text)
{
    VoiceCommandSourceInput input;
    input.inputID = QString::fromLatin1(id);
    input.origin = origin;
    input.text = QString::fromUtf8(text);
    return input;
}

const QString kSeparator = QStringLiteral("\n\n────────\n\n");

TEST(VoiceCommandContentCopy, AnOutcomeIsItsTypeThenItsFieldsInTheKindsOrderThenItsConditions)
{
    VoiceCommandPreviewOutcome note = readyOutcome("n1", VoiceCommandOutcomeKind::note);
    note.canonicalFields.clear();
    note.canonicalFields.insert("zeta", copyField(Field { Field::DurationSeconds { 90 } }));
    note.canonicalFields.insert("tags", copyField(Field { Field::TextList { { "A1", "A2" } } }));
    note.canonicalFields.insert("alpha", copyField(Field::Text { "X" }));
    note.canonicalFields.insert("body", copyField(Field::Text { "B" }));
    note.canonicalFields.insert("title", copyField(Field::Text { "T" }));
    note.sourceRefs = { { {}, "Q", "execution_condition" }, { {}, "X", "execution_dependency" }, { {}, "other", "content" },
        { {}, "Q", "execution_dependency" } };
    EXPECT_EQ(VoiceCommandContentCopy::text({ note }, {}, {}, InterfaceLanguage::english),
        QStringLiteral("Note\n\nTitle:\nT\n\nContent:\nB\n\nTags:\nA1\nA2\n\nalpha:\nX\n\nzeta:\n90\n\nQ\n\nX"));
    // "X" as a quote differs from the line "alpha:\nX": only an equal line is not repeated.

    // An instant is its stored text; an empty value still gives its line.
    VoiceCommandPreviewOutcome reminder = readyOutcome("r1", VoiceCommandOutcomeKind::reminder);
    reminder.canonicalFields.insert("due", copyField(Field { Field::Instant { "2026-03-14T09:00:00+01:00" } }));
    reminder.canonicalFields.insert("notes", copyField(Field::Text { "" }));
    EXPECT_EQ(VoiceCommandContentCopy::outcomeBlock(reminder, InterfaceLanguage::german),
        QStringLiteral("Erinnerung\n\nEintrag:\nPay rent\n\nFällig:\n2026-03-14T09:00:00+01:00\n\nNotizen:\n"));
}

TEST(VoiceCommandContentCopy, SectionsJoinItemsAndInputsAsThePlanHoldsThem)
{
    const VoiceCommandSourceInput original = copyInput("i1", VoiceCommandSourceInputOrigin::original, "buy milk");
    const VoiceCommandSourceInput correction = copyInput("i2", VoiceCommandSourceInputOrigin::correction, "oat milk");
    VoiceCommandPreviewOutcome first = readyOutcome("n1");
    VoiceCommandPreviewOutcome second = readyOutcome("n2");
    VoiceCommandPreviewAttentionItem quiet;
    quiet.attentionID = "a1";
    VoiceCommandPreviewAttentionItem spoken;
    spoken.attentionID = "a2";
    spoken.sourceRefs = QList<VoiceCommandSourceReference> { { {}, "call mum", "request" } };
    const QString block = QStringLiteral("Note\n\nContent:\nBody");
    const struct {
        const char* label;
        QList<VoiceCommandPreviewOutcome> outcomes;
        QList<VoiceCommandPreviewAttentionItem> attention;
        QList<VoiceCommandSourceInput> inputs;
        QString copied;
    } cases[] = {
        { "nothing", {}, {}, {}, QString() },
        { "one input alone: its text as it stands", {}, {}, { original }, QStringLiteral("buy milk") },
        { "two inputs, the attention items left out", {}, { spoken }, { original, correction },
            QStringLiteral("Original input:\nbuy milk\n\nCorrection input:\noat milk") },
        { "outcomes and one input", { first }, {}, { original }, block + kSeparator + QStringLiteral("Original input:\nbuy milk") },
        { "an attention item without quotes adds nothing", { first, second }, { quiet }, {}, block + kSeparator + block },
        { "an attention item's quotes", { first }, { spoken }, {}, block + kSeparator + QStringLiteral("call mum") },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(VoiceCommandContentCopy::text(c.outcomes, c.attention, c.inputs, InterfaceLanguage::english), c.copied);
    }
    EXPECT_EQ(kSeparator.toUtf8().size(), 28);
}

TEST(VoiceCommandContentCopy, ADraftOnItsOwnIsCopiedAsMailWithItsSubjectAndBodyOnly)
{
    VoiceCommandPreviewOutcome draft = readyOutcome("d1", VoiceCommandOutcomeKind::draft);
    draft.canonicalFields.clear();
    draft.canonicalFields.insert("subject", copyField(Field::Text { "Hello" }));
    draft.canonicalFields.insert("recipients", copyField(Field { Field::TextList { { "a@example.org" } } }));
    EXPECT_EQ(VoiceCommandContentCopy::buttonText({ draft }, {}, {}, false, InterfaceLanguage::english), QStringLiteral("Subject:\nHello"));
    EXPECT_EQ(VoiceCommandContentCopy::buttonText({ draft }, {}, {}, true, InterfaceLanguage::english),
        QStringLiteral("Draft\n\nSubject:\nHello\n\nRecipients:\na@example.org"));
    VoiceCommandPreviewAttentionItem item;
    item.sourceRefs = QList<VoiceCommandSourceReference> { { {}, "later", "request" } };
    EXPECT_FALSE(VoiceCommandContentCopy::isMailForm({ draft }, { item }, {}, false));

    draft.canonicalFields.insert("subject", copyField(Field { Field::TextList { { "not", "text" } } }));
    EXPECT_EQ(VoiceCommandContentCopy::emailText(draft, InterfaceLanguage::english), QString());
}

TEST(VoiceCommandContentCopyButton, ItSaysHowTheCopyWentUntilTheContentChanges)
{
    QStringList written;
    bool answer = true;
    VoiceCommandContentCopyButton button([&](QString text) -> QCoro::Task<bool> {
        written.append(text);
        co_return answer;
    });
    EXPECT_FALSE(button.isEnabled()) << "nothing to copy yet";
    EXPECT_EQ(button.objectName(), QStringLiteral("vozudi-ridi-copy-"));

    const VoiceCommandPreviewOutcome note = readyOutcome("n1");
    button.setContent({ note }, {}, {}, false, InterfaceLanguage::english);
    EXPECT_TRUE(button.isEnabled());
    EXPECT_EQ(button.objectName(), QStringLiteral("vozudi-ridi-copy-n1"));
    EXPECT_EQ(button.label(), QStringLiteral("Copy"));
    EXPECT_EQ(button.symbolName(), QStringLiteral("doc.on.doc"));
    button.click();
    ASSERT_TRUE(testing::waitUntil([&] { return button.succeeded().has_value(); }, "the write"));
    EXPECT_EQ(written, QStringList { QStringLiteral("Note\n\nContent:\nBody") });
    EXPECT_EQ(button.text(), QStringLiteral("Copied"));
    EXPECT_EQ(button.symbolName(), QStringLiteral("checkmark"));

    // The same content again keeps the answer; a change brings the first words back.
    button.setContent({ note }, {}, {}, false, InterfaceLanguage::english);
    EXPECT_EQ(button.text(), QStringLiteral("Copied"));
    VoiceCommandPreviewOutcome edited = note;
    edited.canonicalFields.insert("body", copyField(Field::Text { "Edited" }));
    button.setContent({ edited }, {}, {}, true, InterfaceLanguage::english);
    EXPECT_EQ(button.objectName(), QStringLiteral("vozudi-ridi-copy-all"));
    EXPECT_EQ(button.text(), QStringLiteral("Copy all"));

    answer = false;
    button.click();
    ASSERT_TRUE(testing::waitUntil([&] { return button.succeeded().has_value(); }, "the refused write"));
    EXPECT_EQ(button.text(), QStringLiteral("Copy failed"));
    EXPECT_EQ(button.symbolName(), QStringLiteral("doc.on.doc"));
}


// The request's own words: nothing without inputs, one unlabelled text for one input, each text
// after its label for two, each with a copy of its own that copies exactly that text.
TEST(VoiceCommandOriginalInputView, ItShowsTheInputsLabelledOnlyWhenThereAreTwo)
{
    QStringList written;
    VoiceCommandOriginalInputView view([&](QString text) -> QCoro::Task<bool> {
        written.append(text);
        co_return true;
    }, true);
    view.setInputs({}, InterfaceLanguage::english);
    EXPECT_FALSE(view.isVisibleTo(nullptr));
    const auto labels = [&view] {
        QStringList texts;
        for (const QLabel* label : view.findChildren<QLabel*>())
            texts.append(label->text());
        return texts;
    };

    const VoiceCommandSourceInput original = copyInput("i1", VoiceCommandSourceInputOrigin::original, "buy milk <b>now</b>");
    view.setInputs({ original }, InterfaceLanguage::english);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(view.isVisibleTo(nullptr));
    EXPECT_EQ(labels(), QStringList { QStringLiteral("buy milk <b>now</b>") });
    EXPECT_EQ(view.findChild<QLabel*>()->textFormat(), Qt::PlainText);

    const VoiceCommandSourceInput correction = copyInput("i2", VoiceCommandSourceInputOrigin::correction, "oat milk");
    view.setInputs({ original, correction }, InterfaceLanguage::german);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(labels(), (QStringList { QStringLiteral("Ursprüngliche Eingabe"), QStringLiteral("buy milk <b>now</b>"),
                            QStringLiteral("Korrektur"), QStringLiteral("oat milk") }));
    const QList<VoiceCommandContentCopyButton*> copies = view.findChildren<VoiceCommandContentCopyButton*>();
    ASSERT_EQ(copies.size(), 2);
    copies.last()->click();
    ASSERT_TRUE(testing::waitUntil([&] { return !written.isEmpty(); }, "the copy of the correction"));
    EXPECT_EQ(written, QStringList { QStringLiteral("oat milk") });
}

} // namespace
} // namespace venkal
