// The writing check's delivery against a field kept by the test: where each edit lands, what a
// refusal leaves, one undo step per replace, copies, ignore decisions, closing; and the trimmed
// view of a selection with white space around the checked text.

#include "app/actions/writing_check_states.h"
#include "smart-actions/writing-check/writing_check_suggestions_view_widget.h"
#include "smart-actions/writing-check/writing_check_trimmed_target.h"
#include "tests/support/runner/test_wait.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QFuture>
#include <QPromise>
#include <qcoro/qcorofuture.h>

#include <gtest/gtest.h>

#include <deque>

namespace venkal {
namespace {
// Named, so that the helpers stay apart from other tests' in a unity batch.
namespace delivery_fixture {

using testing::resultOf;
using Outcome = WritingCheckMutationOutcome;
using State = WritingCheckDelivery::ItemState;
using DeliveryEvent = WritingCheckDelivery::AnalyticsEvent;

// A field holding text: a write goes through only while the field holds the expected text and
// the range holds the text it replaces, as a real field's proof would demand. Answers can be
// scripted per write, and a write can be held until the test lets it go.
class ScriptedField final : public WritingCheckTargetTransport {
public:
    struct Call {
        QString expectedSource;
        AccessibilityRange range;
        QString replacement;
    };

    explicit ScriptedField(QString text) : text(std::move(text)) { }

    QCoro::Task<Outcome> replace(QString expectedSource, AccessibilityRange range, QString replacement) override
    {
        calls.append(Call { expectedSource, range, replacement });
        if (hold) {
            held = std::make_shared<QPromise<Outcome>>();
            QFuture<Outcome> future = held->future();
            held->start();
            co_await future;
        }
        Outcome outcome = Outcome::confirmed;
        if (!answers.empty()) {
            outcome = answers.front();
            answers.pop_front();
        }
        if (invalidated > 0)
            outcome = Outcome::stale;
        if (outcome != Outcome::confirmed)
            co_return outcome;
        if (expectedSource != text || range.location < 0 || range.location + range.length > text.size())
            co_return Outcome::stale;
        text.replace(range.location, range.length, replacement);
        co_return Outcome::confirmed;
    }
    void invalidate() override { ++invalidated; }

    void release()
    {
        held->addResult(Outcome::confirmed);
        held->finish();
    }

    QString text;
    QList<Call> calls;
    std::deque<Outcome> answers;
    bool hold = false;
    std::shared_ptr<QPromise<Outcome>> held;
    int invalidated = 0;
};

WritingSuggestion suggestionAt(qint64 offset, const QString& original, const QString& replacement)
{
    return WritingSuggestion { original, replacement, QStringLiteral("spelling"), QString(), offset };
}

// "Teh cat sat on teh mat wiht me": three spelling edits, the first one longer when replaced.
const QString sentence = QStringLiteral("Teh cat sat on teh mat wiht me");
const WritingSuggestion first = suggestionAt(0, QStringLiteral("Teh"), QStringLiteral("The big"));
const WritingSuggestion second = suggestionAt(15, QStringLiteral("teh"), QStringLiteral("the"));
const WritingSuggestion third = suggestionAt(23, QStringLiteral("wiht"), QStringLiteral("with"));

WritingCheckResult checked(QList<WritingSuggestion> suggestions = { first, second, third }, int dropped = 0)
{
    return WritingCheckResult { QStringLiteral("official.writing_check"), sentence, std::move(suggestions), dropped };
}

QCoro::Task<bool> answering(bool copied, QStringList* texts, QString text)
{
    texts->append(text);
    co_return copied;
}

} // namespace delivery_fixture

using namespace delivery_fixture;

class WritingCheckDeliveryTest : public ::testing::Test {
protected:
    void make(WritingCheckResult content = checked(), bool withField = true)
    {
        field = withField ? std::make_shared<ScriptedField>(content.sourceText) : nullptr;
        delivery = std::make_shared<WritingCheckDelivery>(content, field, [this] { return current; });
        delivery->onAnalyticsEvent = [this](const DeliveryEvent& event) { events.append(event); };
    }
    WritingCheckDelivery::CopyWriter writer(bool copied)
    {
        return [this, copied](QString text) { return answering(copied, &copies, std::move(text)); };
    }
    DeliveryEvent acted(const char* action, const char* outcome, int count) const
    {
        DeliveryEvent event;
        event.kind = DeliveryEvent::Kind::acted;
        event.action = QString::fromLatin1(action);
        event.outcome = QString::fromLatin1(outcome);
        event.affectedCount = count;
        return event;
    }

    std::shared_ptr<ScriptedField> field;
    std::shared_ptr<WritingCheckDelivery> delivery;
    QList<DeliveryEvent> events;
    QStringList copies;
    bool current = true;
};

TEST_F(WritingCheckDeliveryTest, AnEditLandsWhereTheReplacedOnesBeforeItMovedIt)
{
    // A first edit as long as its original leaves the next one at its offset; a longer one
    // moves it by the difference. The field's own text is the proof of both.
    struct Row {
        const char* name;
        QString replacement;
        qint64 expectedLocation;
    };
    const WritingSuggestion later = suggestionAt(40, QStringLiteral("teh kat"), QStringLiteral("the cat"));
    // "abc" at 10, "teh kat" at 40.
    const QString source = QStringLiteral("0123456789abc") + QString(25, QLatin1Char('.')) + QStringLiteral("xxteh kat!");
    ASSERT_EQ(source.indexOf(QStringLiteral("teh kat")), 40);
    for (const Row& row : { Row { "same length", QStringLiteral("ABC"), 40 }, Row { "three units longer", QStringLiteral("ABCDEF"), 43 } }) {
        SCOPED_TRACE(row.name);
        const WritingSuggestion earlier = suggestionAt(10, QStringLiteral("abc"), row.replacement);
        make(WritingCheckResult { QString(), source, { earlier, later }, 0 });
        resultOf(delivery->replace(earlier));
        resultOf(delivery->replace(later));
        ASSERT_EQ(field->calls.size(), 2);
        EXPECT_EQ(field->calls[1].range, (AccessibilityRange { row.expectedLocation, 7 }));
        EXPECT_EQ(field->calls[1].expectedSource, QString(source).replace(10, 3, row.replacement));
        const QString edited = QString(source).replace(10, 3, row.replacement).replace(row.expectedLocation, 7, QStringLiteral("the cat"));
        EXPECT_EQ(field->text, edited);
        EXPECT_EQ(delivery->currentText(), edited);
        EXPECT_EQ(delivery->itemState(later), State::replaced);
        EXPECT_EQ(events, (QList<DeliveryEvent> { acted("replace", "confirmed", 1), acted("replace", "confirmed", 1) }));
        events.clear();
    }
}

TEST_F(WritingCheckDeliveryTest, ReplaceAllStopsAtTheFirstRefusalAndKeepsWhatWentIn)
{
    make();
    // The field refuses the one write of all of them (a span across formatting), then takes
    // them one by one until its first refusal.
    field->answers = { Outcome::unsupported, Outcome::confirmed, Outcome::stale };
    ASSERT_TRUE(delivery->canReplaceAll());
    resultOf(delivery->replaceAll());
    EXPECT_EQ(delivery->itemState(first), State::replaced);
    EXPECT_EQ(delivery->itemState(second), State::failed);
    EXPECT_EQ(delivery->itemState(third), State::pending);
    EXPECT_EQ(field->text, QStringLiteral("The big cat sat on teh mat wiht me"));
    EXPECT_EQ(delivery->notice(), WritingCheckDelivery::Notice::stale);
    EXPECT_EQ(events, (QList<DeliveryEvent> { acted("replace_all", "stale", 1) }));
    EXPECT_EQ(field->invalidated, 1);
    // Nothing more goes into the field, undo included; copies still work.
    EXPECT_FALSE(delivery->canEditInPlace());
    EXPECT_FALSE(delivery->canUndo());
    EXPECT_FALSE(delivery->isBusy());
    resultOf(delivery->replace(third));
    resultOf(delivery->undo());
    EXPECT_EQ(field->calls.size(), 3);
    resultOf(delivery->copy(third, writer(true)));
    EXPECT_EQ(delivery->itemState(third), State::copied);
    EXPECT_TRUE(delivery->isValid());
}

// However many suggestions there are, replace all costs the field one write and the panel a
// few redraws: the span from the first open one to the last, with every open one in it, while
// one replaced before and one ignored stay as they are. (The receipts it leaves for undo are
// those of the walk: the undo test below reverts a replace all edit by edit.)
TEST_F(WritingCheckDeliveryTest, ReplaceAllWritesEveryOpenSuggestionInOneWrite)
{
    QString source;
    QList<WritingSuggestion> suggestions;
    for (int i = 0; i < 1500; ++i) {
        suggestions.append(suggestionAt(source.size(), QStringLiteral("teh"), i % 2 ? QStringLiteral("the") : QStringLiteral("thee")));
        source += QStringLiteral("teh word ");
    }
    make(WritingCheckResult { QString(), source, suggestions, 0 });
    resultOf(delivery->replace(suggestions[1]));
    delivery->toggleIgnore(suggestions[2]);
    field->calls.clear();
    events.clear();
    int redraws = 0;
    QObject::connect(delivery.get(), &WritingCheckDelivery::changed, [&] { ++redraws; });

    resultOf(delivery->replaceAll());
    ASSERT_EQ(field->calls.size(), 1);
    EXPECT_EQ(field->calls[0].range.location, 0);
    EXPECT_EQ(field->calls[0].expectedSource, QString(source).replace(9, 3, QStringLiteral("the")));
    EXPECT_EQ(field->text, delivery->revisedText());
    EXPECT_EQ(delivery->currentText(), delivery->revisedText());
    EXPECT_EQ(delivery->itemState(suggestions[2]), State::ignored);
    EXPECT_EQ(delivery->itemState(suggestions[1499]), State::replaced);
    EXPECT_EQ(events, (QList<DeliveryEvent> { acted("replace_all", "confirmed", 1498) }));
    EXPECT_LE(redraws, 4);
}

// The one write refused or unconfirmed: stale leaves nothing written and names the first,
// unknown leaves every one of them perhaps written, never written again.
TEST_F(WritingCheckDeliveryTest, AReplaceAllWriteThatDoesNotTakeSaysSoForAllOfThem)
{
    make();
    field->answers = { Outcome::stale };
    resultOf(delivery->replaceAll());
    EXPECT_EQ(field->calls.size(), 1);
    EXPECT_EQ(field->text, sentence);
    EXPECT_EQ(delivery->itemState(first), State::failed);
    EXPECT_EQ(delivery->itemState(second), State::pending);
    EXPECT_EQ(delivery->itemState(third), State::pending);
    EXPECT_EQ(delivery->notice(), WritingCheckDelivery::Notice::stale);
    EXPECT_EQ(events, (QList<DeliveryEvent> { acted("replace_all", "stale", 0) }));

    events.clear();
    make();
    field->answers = { Outcome::unknown };
    resultOf(delivery->replaceAll());
    EXPECT_EQ(field->calls.size(), 1);
    for (const WritingSuggestion& suggestion : { first, second, third })
        EXPECT_EQ(delivery->itemState(suggestion), State::unknown);
    EXPECT_EQ(delivery->currentText(), sentence) << "none is counted as applied";
    EXPECT_EQ(delivery->notice(), WritingCheckDelivery::Notice::unknown);
    EXPECT_EQ(events, (QList<DeliveryEvent> { acted("replace_all", "unknown", 0) }));
    EXPECT_FALSE(delivery->canEditInPlace());

    // Refused by the field, which still holds its text: said as a refusal, left to be copied.
    events.clear();
    make();
    field->answers = { Outcome::failed };
    resultOf(delivery->replaceAll());
    EXPECT_EQ(field->calls.size(), 1);
    EXPECT_EQ(delivery->itemState(first), State::failed);
    EXPECT_EQ(delivery->itemState(third), State::pending);
    EXPECT_EQ(delivery->notice(), WritingCheckDelivery::Notice::unsupported);
    EXPECT_EQ(events, (QList<DeliveryEvent> { acted("replace_all", "unsupported", 0) }));
}

TEST_F(WritingCheckDeliveryTest, OneUndoRevertsAWholeReplaceAllNewestFirst)
{
    make();
    resultOf(delivery->replaceAll());
    EXPECT_EQ(field->text, QStringLiteral("The big cat sat on the mat with me"));
    EXPECT_EQ(events.last(), acted("replace_all", "confirmed", 3));
    EXPECT_FALSE(delivery->canReplaceAll()) << "nothing left open";
    ASSERT_TRUE(delivery->canUndo());
    field->calls.clear();
    resultOf(delivery->undo());
    EXPECT_EQ(field->text, sentence);
    ASSERT_EQ(field->calls.size(), 3);
    // Highest offset first, each against the text with the later ones already reverted, over
    // the replacement's length.
    EXPECT_EQ(field->calls[0].range, (AccessibilityRange { 27, 4 }));
    EXPECT_EQ(field->calls[0].replacement, QStringLiteral("wiht"));
    EXPECT_EQ(field->calls[1].range, (AccessibilityRange { 19, 3 }));
    EXPECT_EQ(field->calls[1].expectedSource, QStringLiteral("The big cat sat on the mat wiht me"));
    EXPECT_EQ(field->calls[2].range, (AccessibilityRange { 0, 7 }));
    for (const WritingSuggestion& suggestion : { first, second, third })
        EXPECT_EQ(delivery->itemState(suggestion), State::pending);
    EXPECT_EQ(events.last(), acted("undo", "confirmed", 3));
    EXPECT_FALSE(delivery->canUndo());
    EXPECT_TRUE(delivery->canReplaceAll());
}

TEST_F(WritingCheckDeliveryTest, AnUndoThatCannotBeConfirmedStopsWhereItWas)
{
    make();
    resultOf(delivery->replaceAll());
    field->answers = { Outcome::confirmed, Outcome::unknown };
    resultOf(delivery->undo());
    EXPECT_EQ(delivery->itemState(third), State::pending);
    EXPECT_EQ(delivery->itemState(second), State::unknown);
    EXPECT_EQ(delivery->itemState(first), State::replaced);
    EXPECT_EQ(delivery->notice(), WritingCheckDelivery::Notice::unknown);
    EXPECT_EQ(events.last(), acted("undo", "unknown", 1));
    EXPECT_FALSE(delivery->canEditInPlace());
    // Still applied: the text the field should hold keeps it, and the close does not count it.
    EXPECT_EQ(delivery->currentText(), QStringLiteral("The big cat sat on the mat wiht me"));
    bool closed = false;
    delivery->closeAction([&] { closed = true; })();
    EXPECT_TRUE(closed);
    EXPECT_EQ(events.last().kind, DeliveryEvent::Kind::closed);
    EXPECT_EQ(events.last().appliedCount, 1);
    EXPECT_TRUE(events.last().inPlaceAvailable);
    EXPECT_FALSE(delivery->isValid());
}

TEST_F(WritingCheckDeliveryTest, ARefusedReplaceLeavesTheSuggestionFailedAndCopiesOpen)
{
    struct Row {
        const char* name;
        Outcome answer;
        State state;
        WritingCheckDelivery::Notice notice;
        const char* outcome;
    };
    for (const Row& row : { Row { "stale", Outcome::stale, State::failed, WritingCheckDelivery::Notice::stale, "stale" },
             Row { "unsupported", Outcome::unsupported, State::failed, WritingCheckDelivery::Notice::unsupported, "unsupported" },
             // Refused by the field, which still holds its text: it did not change.
             Row { "failed", Outcome::failed, State::failed, WritingCheckDelivery::Notice::unsupported, "unsupported" },
             Row { "unknown", Outcome::unknown, State::unknown, WritingCheckDelivery::Notice::unknown, "unknown" } }) {
        SCOPED_TRACE(row.name);
        events.clear();
        make();
        field->answers = { row.answer };
        resultOf(delivery->replace(second));
        EXPECT_EQ(delivery->itemState(second), row.state);
        EXPECT_EQ(delivery->notice(), row.notice);
        EXPECT_EQ(events, (QList<DeliveryEvent> { acted("replace", row.outcome, 0) }));
        EXPECT_EQ(field->invalidated, 1);
        EXPECT_FALSE(delivery->hasTarget());
        EXPECT_FALSE(delivery->canUndo()) << "a refused write makes no undo step";
        resultOf(delivery->copy(second, writer(true)));
        EXPECT_EQ(delivery->itemState(second), State::copied);
    }
}

TEST_F(WritingCheckDeliveryTest, WithoutAFieldOnlyCopiesAndIgnoreDecisionsWork)
{
    make(checked(), false);
    EXPECT_FALSE(delivery->canEditInPlace());
    EXPECT_FALSE(delivery->canUndo());
    EXPECT_FALSE(delivery->canReplaceAll());
    resultOf(delivery->replace(first));
    resultOf(delivery->replaceAll());
    EXPECT_TRUE(events.isEmpty());
    EXPECT_EQ(delivery->itemState(first), State::pending);

    delivery->toggleIgnore(second);
    resultOf(delivery->copyRevised(writer(true)));
    EXPECT_EQ(copies, QStringList { QStringLiteral("The big cat sat on teh mat with me") });
    EXPECT_TRUE(delivery->copiedRevised());
    delivery->closeAction({})();
    ASSERT_EQ(events.size(), 3);
    EXPECT_EQ(events.last().ignoredCount, 1);
    EXPECT_TRUE(events.last().revisedCopied);
    EXPECT_FALSE(events.last().inPlaceAvailable);
    EXPECT_EQ(events.last().suggestionCount, 3);
}

TEST_F(WritingCheckDeliveryTest, SuggestionsLeftOutRefuseTheWholeTextButNotSingleOnes)
{
    make(checked({ first, second }, 2));
    EXPECT_FALSE(delivery->canReplaceAll());
    resultOf(delivery->replaceAll());
    resultOf(delivery->copyRevised(writer(true)));
    EXPECT_TRUE(field->calls.isEmpty());
    EXPECT_TRUE(copies.isEmpty());
    resultOf(delivery->replace(first));
    resultOf(delivery->copy(second, writer(true)));
    EXPECT_EQ(delivery->itemState(first), State::replaced);
    EXPECT_EQ(copies, QStringList { QStringLiteral("the") });
}

TEST_F(WritingCheckDeliveryTest, CopiesAndIgnoreDecisionsFollowTheSuggestionsState)
{
    make();
    resultOf(delivery->replace(first));
    // A replaced suggestion cannot be ignored, and its copy leaves it replaced.
    delivery->toggleIgnore(first);
    EXPECT_EQ(delivery->itemState(first), State::replaced);
    resultOf(delivery->copy(first, writer(true)));
    EXPECT_EQ(delivery->itemState(first), State::replaced);
    // A copied one can still be replaced.
    resultOf(delivery->copy(second, writer(true)));
    EXPECT_EQ(delivery->itemState(second), State::copied);
    resultOf(delivery->replace(second));
    EXPECT_EQ(delivery->itemState(second), State::replaced);
    // A failed copy puts the state back and says so.
    resultOf(delivery->copy(third, writer(false)));
    EXPECT_EQ(delivery->itemState(third), State::pending);
    EXPECT_EQ(delivery->notice(), WritingCheckDelivery::Notice::copyFailed);
    EXPECT_EQ(events.last(), acted("copy_one", "copy_failed", 0));

    // Ignoring and restoring clear the copied revised text; an ignored one is neither copied
    // nor replaced.
    resultOf(delivery->copyRevised(writer(true)));
    EXPECT_TRUE(delivery->copiedRevised());
    delivery->toggleIgnore(third);
    EXPECT_FALSE(delivery->copiedRevised());
    EXPECT_EQ(events.last(), acted("ignore", "confirmed", 1));
    const qsizetype written = field->calls.size();
    resultOf(delivery->replace(third));
    resultOf(delivery->copy(third, writer(true)));
    EXPECT_EQ(field->calls.size(), written);
    EXPECT_EQ(delivery->itemState(third), State::ignored);
    delivery->toggleIgnore(third);
    EXPECT_EQ(delivery->itemState(third), State::pending);
    EXPECT_EQ(events.last(), acted("unignore", "confirmed", 1));
}

TEST_F(WritingCheckDeliveryTest, InvalidatedDuringAWriteTheDeliveryReportsNothing)
{
    make();
    field->hold = true;
    QCoro::Task<> replacing = delivery->replace(second);
    ASSERT_TRUE(field->held);
    EXPECT_TRUE(delivery->isBusy());
    EXPECT_FALSE(delivery->canUndo()) << "busy";
    delivery->invalidate();
    EXPECT_FALSE(delivery->isBusy());
    EXPECT_EQ(field->invalidated, 1);
    field->release();
    resultOf(std::move(replacing));
    EXPECT_EQ(delivery->itemState(second), State::replacing);
    EXPECT_TRUE(events.isEmpty());
    field->hold = false;
    resultOf(delivery->copy(first, writer(true)));
    delivery->toggleIgnore(third);
    EXPECT_TRUE(copies.isEmpty());
    EXPECT_EQ(delivery->itemState(third), State::pending);
}

TEST_F(WritingCheckDeliveryTest, ADeliveryNoLongerShownWritesNothingAndClosesOnlyItself)
{
    make();
    field->hold = true;
    QCoro::Task<> replacing = delivery->replace(first);
    ASSERT_TRUE(field->held);
    // Another result took the panel while the field was written.
    current = false;
    field->release();
    resultOf(std::move(replacing));
    EXPECT_FALSE(delivery->isValid()) << "the suspended write ends the delivery";
    EXPECT_TRUE(events.isEmpty());

    make();
    current = false;
    resultOf(delivery->replace(first));
    resultOf(delivery->copy(first, writer(true)));
    EXPECT_TRUE(field->calls.isEmpty());
    EXPECT_TRUE(copies.isEmpty());
    bool closed = false;
    delivery->closeAction([&] { closed = true; })();
    EXPECT_FALSE(closed);
    EXPECT_FALSE(delivery->isValid());
    EXPECT_TRUE(events.isEmpty());
}

TEST(WritingCheckSuggestionsWidgetTest, ARowsCopyGoesThroughTheDeliveryAndShowsOnlyWhatWasWritten)
{
    // The presenter's answer: copied, refused, or never given (its callback dropped).
    enum class Answer { copied, refused, dropped };
    struct Row {
        const char* name;
        Answer answer;
        State state;
        const char* control;
    };
    for (const Row& row : { Row { "copied", Answer::copied, State::copied, "writing-check-copied" },
             Row { "refused", Answer::refused, State::pending, "writing-check-copy" },
             Row { "never answered", Answer::dropped, State::pending, "writing-check-copy" } }) {
        SCOPED_TRACE(row.name);
        const WritingCheckResult content = checked();
        auto delivery = std::make_shared<WritingCheckDelivery>(content, nullptr);
        QStringList asked;
        WritingCheckSuggestionsViewWidget widget(content, InterfaceLanguage::english, {}, 400, delivery,
            [&](const QString& text, std::function<void(bool)> done) {
                asked << text;
                if (row.answer != Answer::dropped)
                    done(row.answer == Answer::copied);
            });
        const QList<QWidget*> cards = widget.findChildren<QWidget*>(QStringLiteral("writing-check-card"));
        ASSERT_EQ(cards.size(), 3);
        auto* button = cards[1]->findChild<QAbstractButton*>(QStringLiteral("writing-check-copy"));
        ASSERT_TRUE(button);
        button->click();
        ASSERT_TRUE(testing::waitUntil([&] { return !delivery->isBusy(); }, "the copy's end"));
        EXPECT_EQ(asked, QStringList { QStringLiteral("the") });
        EXPECT_EQ(delivery->itemState(second), row.state);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        auto* shown = cards[1]->findChild<QAbstractButton*>(QString::fromLatin1(row.control));
        ASSERT_TRUE(shown);
        EXPECT_TRUE(shown->isEnabled());
        EXPECT_EQ(delivery->notice().has_value(), row.answer != Answer::copied);
    }
}

TEST(WritingCheckTrimmedTarget, BindsTheSentTextOnlyToTheSelectionItWasTrimmedFrom)
{
    auto base = std::make_shared<ScriptedField>(QStringLiteral("  Hello world.\n"));
    const QString raw = QStringLiteral("  Hello world.\n");
    EXPECT_EQ(WritingCheckTrimmedTarget::bind(base, raw, raw), base);
    for (const QString& sent : { QString(), QStringLiteral("Hello world"), QStringLiteral(" Hello world.") })
        EXPECT_EQ(WritingCheckTrimmedTarget::bind(base, raw, sent), nullptr) << sent.toStdString();
    EXPECT_EQ(WritingCheckTrimmedTarget::bind(nullptr, raw, QStringLiteral("Hello world.")), nullptr);

    const auto bound = std::dynamic_pointer_cast<WritingCheckTrimmedTarget>(
        WritingCheckTrimmedTarget::bind(base, raw, QStringLiteral("Hello world.")));
    ASSERT_TRUE(bound);
    EXPECT_EQ(bound->prefix(), QStringLiteral("  "));
    EXPECT_EQ(bound->suffix(), QStringLiteral("\n"));
    EXPECT_EQ(resultOf(bound->replace(QStringLiteral("Hello world."), AccessibilityRange { 6, 5 }, QStringLiteral("there"))),
        Outcome::confirmed);
    ASSERT_EQ(base->calls.size(), 1);
    EXPECT_EQ(base->calls[0].range, (AccessibilityRange { 8, 5 }));
    EXPECT_EQ(base->calls[0].expectedSource, raw);
    EXPECT_EQ(base->text, QStringLiteral("  Hello there.\n"));
    bound->invalidate();
    EXPECT_EQ(base->invalidated, 1);

    // Line ends, no-break and ideographic spaces are set aside; a tab is not.
    const QString wide = QString::fromUtf16(u"\u3000\u00A0\r\nText\u2029\u0085");
    EXPECT_NE(WritingCheckTrimmedTarget::bind(base, wide, QStringLiteral("Text")), nullptr);
    EXPECT_EQ(WritingCheckTrimmedTarget::bind(base, QStringLiteral("\tText"), QStringLiteral("Text")), nullptr);
}

} // namespace
} // namespace venkal
