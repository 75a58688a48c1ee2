#include "learning/correction/correction_candidate_extractor.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

namespace venkal {

void PrintTo(const CorrectionExtractionResult& result, std::ostream* stream)
{
    std::ostream& out = *stream;
    if (result.isUnchanged()) {
        out << "unchanged";
        return;
    }
    if (const CorrectionExtractionReason* reason = result.reason()) {
        out << "noCandidate(" << rawValue(*reason).toStdString() << ")";
        return;
    }
    out << "candidates[";
    for (const CorrectionCandidate& c : *result.candidates())
        out << "'" << c.observed.toStdString() << "'->'" << c.preferred.toStdString() << "' "
            << rawValue(c.kind).toStdString() << "; ";
    out << "]";
}

namespace {

using Kind = CorrectionCandidateKind;
using ExtractionReason = CorrectionExtractionReason;

struct ExtractionCase {
    const char* name;
    QString inserted;
    QString current;
    CorrectionExtractionResult expected;
    bool dropsArtifacts = true;
};

CorrectionExtractionResult found(std::initializer_list<CorrectionCandidate> candidates)
{
    return CorrectionExtractionResult::withCandidates(QList<CorrectionCandidate>(candidates));
}

CorrectionExtractionResult none(ExtractionReason reason)
{
    return CorrectionExtractionResult::noCandidate(reason);
}

QString repeated(const QString& unit, int count)
{
    QString text;
    for (int i = 0; i < count; ++i)
        text += unit;
    return text;
}

TEST(CorrectionCandidateExtractor, DecidesTheCasesThatMatter)
{
    const QString filler = repeated(QStringLiteral("word "), 818); // 4090 characters
    const QString at4096 = filler + QStringLiteral("xy teh");
    const QString at4097 = filler + QStringLiteral("xyz teh");
    const QString thirteenSource = QStringLiteral("a b c d e f g h i j k l m");
    const QString thirteenTarget = QStringLiteral("n o p q r s t u v w x y z");
    const QList<ExtractionCase> cases {
        { "identical", QStringLiteral("same text"), QStringLiteral("same text"), CorrectionExtractionResult::unchanged() },
        { "both empty", QString(), QString(), CorrectionExtractionResult::unchanged() },
        { "4096 characters are examined", at4096, at4096.chopped(3) + QStringLiteral("the"),
            found({ { "teh", "the", Kind::contextualCorrection } }) },
        { "4097 characters are a rewrite", at4097, at4097.chopped(3) + QStringLiteral("the"),
            none(ExtractionReason::rewrite) },
        { "misspelling", QStringLiteral("I will recieve it tomorrow"), QStringLiteral("I will receive it tomorrow"),
            found({ { "recieve", "receive", Kind::contextualCorrection } }) },
        { "case form", QStringLiteral("send to iphone now"), QStringLiteral("send to iPhone now"),
            found({ { "iphone", "iPhone", Kind::orthographicPreference } }) },
        { "leading case at the start is an insertion artefact", QStringLiteral("Hello world"),
            QStringLiteral("hello world"), none(ExtractionReason::inadmissibleShape) },
        { "leading case at the start without the drop", QStringLiteral("Hello world"), QStringLiteral("hello world"),
            found({ { "Hello", "hello", Kind::orthographicPreference } }), false },
        { "leading case after text", QStringLiteral("say Hello world"), QStringLiteral("say hello world"),
            found({ { "Hello", "hello", Kind::orthographicPreference } }) },
        { "punctuation inside a chunk", QStringLiteral("use foo-bar here"), QStringLiteral("use foo.bar here"),
            found({ { "foo-bar", "foo.bar", Kind::orthographicPreference } }) },
        { "hyphen dropped", QStringLiteral("e-mail me"), QStringLiteral("email me"),
            found({ { "e-mail", "email", Kind::orthographicPreference } }) },
        { "words joined", QStringLiteral("new york trip"), QStringLiteral("newyork trip"),
            found({ { "new york", "newyork", Kind::contextualCorrection } }) },
        { "an inserted word merges into the replacement", QStringLiteral("I cant go"), QStringLiteral("I can not go"),
            found({ { "cant", "can not", Kind::contextualCorrection } }) },
        { "the window takes words joined to the right", QStringLiteral("open bar-foo now"),
            QStringLiteral("open baz-foo now"), found({ { "bar-foo", "baz-foo", Kind::contextualCorrection } }) },
        { "the window never steps back across punctuation", QStringLiteral("open foo-bar now"),
            QStringLiteral("open foo-baz now"), found({ { "bar", "baz", Kind::contextualCorrection } }) },
        { "full stops to the right", QStringLiteral("baz.bar.foo"), QStringLiteral("qux.bar.foo"),
            found({ { "baz.bar.foo", "qux.bar.foo", Kind::contextualCorrection } }) },
        { "full stops to the left", QStringLiteral("foo.bar.baz"), QStringLiteral("foo.bar.qux"),
            found({ { "baz", "qux", Kind::contextualCorrection } }) },
        { "digit-only change", QStringLiteral("meet at 10 am"), QStringLiteral("meet at 11 am"),
            none(ExtractionReason::inadmissibleShape) },
        { "a digit added to the preferred spelling only", QStringLiteral("ship Venkal now"),
            QStringLiteral("ship Venkal2 now"), none(ExtractionReason::inadmissibleShape) },
        { "only an addition", QStringLiteral("call John"), QStringLiteral("call John Smith"),
            none(ExtractionReason::incompleteReplacement) },
        { "only a deletion", QStringLiteral("call John Smith"), QStringLiteral("call John"),
            none(ExtractionReason::incompleteReplacement) },
        { "two replacements in order", QStringLiteral("the quick brown fox"), QStringLiteral("a quick red fox"),
            found({ { "the", "a", Kind::contextualCorrection }, { "brown", "red", Kind::contextualCorrection } }) },
        { "three replacements", QStringLiteral("aa bb cc dd ee"), QStringLiteral("xx bb yy dd zz"),
            found({ { "aa", "xx", Kind::contextualCorrection }, { "cc", "yy", Kind::contextualCorrection },
                { "ee", "zz", Kind::contextualCorrection } }) },
        { "four replacements are a rewrite", QStringLiteral("aa bb cc dd ee ff gg"),
            QStringLiteral("xx bb yy dd zz ff ww"), none(ExtractionReason::rewrite) },
        { "more than 24 token edits", thirteenSource, thirteenTarget, none(ExtractionReason::rewrite) },
        { "an added full stop", QStringLiteral("ask Bob"), QStringLiteral("ask bob."), none(ExtractionReason::inadmissibleShape) },
        { "a kept full stop", QStringLiteral("ask Bob."), QStringLiteral("ask bob."),
            found({ { "Bob", "bob", Kind::orthographicPreference } }) },
        { "Chinese tokens", QStringLiteral("我们明天去北京"), QStringLiteral("我们明天去上海"),
            found({ { "北京", "上海", Kind::contextualCorrection } }) },
        { "duplicates kept once", QStringLiteral("teh cat and teh dog"), QStringLiteral("the cat and the dog"),
            found({ { "teh", "the", Kind::contextualCorrection } }) },
        { "currency", QStringLiteral("pay 5 dollars"), QStringLiteral("pay 5 €"), none(ExtractionReason::inadmissibleShape) },
        { "code", QStringLiteral("call fob now"), QStringLiteral("call foo_bar now"), none(ExtractionReason::inadmissibleShape) },
        { "scope operator", QStringLiteral("see stdvec now"), QStringLiteral("see std::vec now"),
            none(ExtractionReason::inadmissibleShape) },
        { "address", QStringLiteral("visit sight now"), QStringLiteral("visit www.site now"),
            none(ExtractionReason::inadmissibleShape) },
        { "exclamation", QStringLiteral("say hi"), QStringLiteral("say hey!"), none(ExtractionReason::inadmissibleShape) },
        { "a newline", QStringLiteral("one two"), QStringLiteral("one\ntwo"), none(ExtractionReason::inadmissibleShape) },
        { "more than five words", QStringLiteral("x foo y"), QStringLiteral("x a b c d e f y"),
            none(ExtractionReason::inadmissibleShape) },
    };
    for (const ExtractionCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CorrectionCandidateExtractor::analyze({ c.inserted, c.current }, c.dropsArtifacts), c.expected);
    }
}

TEST(CorrectionCandidateExtractor, CountsUserPerceivedCharacters)
{
    // 4096 characters of which each is an "e" with a combining accent (two code units).
    const QString accented = repeated(QStringLiteral("e\u0301"), 4092) + QStringLiteral(" teh");
    const auto result = CorrectionCandidateExtractor::analyze({ accented, accented.chopped(3) + QStringLiteral("the") }, true);
    ASSERT_NE(result.candidates(), nullptr) << ::testing::PrintToString(result);
    EXPECT_EQ(result.candidates()->first().observed, QStringLiteral("teh"));
}

TEST(CorrectionCandidateModels, CandidateJsonKeepsItsThreeKeys)
{
    const CorrectionCandidate candidate { QStringLiteral("iphone"), QStringLiteral("iPhone"), Kind::orthographicPreference };
    const QJsonObject object = candidate.toJson();
    EXPECT_EQ(object.keys(), (QStringList { "kind", "observed", "preferred" }));
    EXPECT_EQ(object.value("kind").toString(), QStringLiteral("orthographic_preference"));
    EXPECT_EQ(CorrectionCandidate::fromJson(object).value(), candidate);

    QJsonObject unknownKind = object;
    unknownKind.insert("kind", "spelling");
    EXPECT_FALSE(CorrectionCandidate::fromJson(unknownKind));
    for (const char* key : { "observed", "preferred", "kind" }) {
        QJsonObject missing = object;
        missing.remove(key);
        EXPECT_FALSE(CorrectionCandidate::fromJson(missing)) << key;
    }
    const CorrectionCandidate otherKind { candidate.observed, candidate.preferred, Kind::contextualCorrection };
    EXPECT_NE(candidate, otherKind);
    EXPECT_NE(qHash(candidate), qHash(otherKind));
}

TEST(CorrectionCandidateModels, ScriptAndCaseShape)
{
    for (char32_t scalar : { 0x4E00u, 0x3042u, 0xAC00u, 0xF900u })
        EXPECT_TRUE(CorrectionTextScript::isUnspaced(scalar)) << std::hex << unsigned(scalar);
    for (char32_t scalar : { 0x3000u, 0xFF01u, 0x20000u, 0x61u })
        EXPECT_FALSE(CorrectionTextScript::isUnspaced(scalar)) << std::hex << unsigned(scalar);

    EXPECT_TRUE(CorrectionCaseShape::isLeadingCaseOnly("Hello", "hello"));
    EXPECT_TRUE(CorrectionCaseShape::isLeadingCaseOnly("a", "A"));
    EXPECT_FALSE(CorrectionCaseShape::isLeadingCaseOnly("Hello", "hellO"));
    EXPECT_FALSE(CorrectionCaseShape::isLeadingCaseOnly(QStringLiteral("Über"), "uber"));
    EXPECT_FALSE(CorrectionCaseShape::isLeadingCaseOnly("same", "same"));
    EXPECT_FALSE(CorrectionCaseShape::isLeadingCaseOnly("", ""));
    EXPECT_FALSE(CorrectionCaseShape::isLeadingCaseOnly("ab", "Abc"));
}

} // namespace
} // namespace venkal
