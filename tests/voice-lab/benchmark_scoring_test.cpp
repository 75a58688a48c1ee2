#include "voice-lab/benchmark/benchmark_quality_evaluator.h"
#include "voice-lab/benchmark/model_benchmark_catalog.h"

#include <QSet>

#include <gtest/gtest.h>

namespace venkal {
namespace {

using Mode = BenchmarkTokenMode;

TEST(BenchmarkScoring, TokensFoldCaseAndAccentsAndSplitByMode)
{
    const struct {
        QString text;
        Mode mode;
        QStringList tokens;
    } cases[] = {
        { QStringLiteral("Mañana GitHub"), Mode::words, { QStringLiteral("manana"), QStringLiteral("github") } },
        { QStringLiteral("GPT-5 mini"), Mode::words, { QStringLiteral("gpt"), QStringLiteral("5"), QStringLiteral("mini") } },
        { QStringLiteral("aujourd'hui l'envoie"), Mode::words,
            { QStringLiteral("aujourd"), QStringLiteral("hui"), QStringLiteral("l"), QStringLiteral("envoie") } },
        { QStringLiteral("为什么会慢，是网络的问题？"), Mode::words, { QStringLiteral("为什么会慢"), QStringLiteral("是网络的问题") } },
        { QStringLiteral("say/see"), Mode::characters,
            { QStringLiteral("s"), QStringLiteral("a"), QStringLiteral("y"), QStringLiteral("s"), QStringLiteral("e"), QStringLiteral("e") } },
        { QStringLiteral("오늘 안"), Mode::characters, { QStringLiteral("오"), QStringLiteral("늘"), QStringLiteral("안") } },
        { QStringLiteral("。，！ ?"), Mode::characters, {} },
        // A combining accent and conjoining jamo: folded and composed, one character each.
        { QStringLiteral("Cafe\u0301"), Mode::characters, { QStringLiteral("c"), QStringLiteral("a"), QStringLiteral("f"), QStringLiteral("e") } },
        { QStringLiteral("\u1100\u1161\u11A8 나"), Mode::characters, { QStringLiteral("각"), QStringLiteral("나") } },
        { QString(), Mode::words, {} },
    };
    for (const auto& c : cases)
        EXPECT_EQ(BenchmarkQualityEvaluator::tokens(c.text, c.mode), c.tokens) << c.text.toStdString();

    // Punctuation, spaces and case never count in characters mode.
    EXPECT_EQ(BenchmarkQualityEvaluator::tokens(QStringLiteral("看时间、GitHub。"), Mode::characters),
        BenchmarkQualityEvaluator::tokens(QStringLiteral("看时间 github"), Mode::characters));
    EXPECT_EQ(BenchmarkQualityEvaluator::tokens(QStringLiteral("看时间 github"), Mode::characters).size(), 9);
}

TEST(BenchmarkScoring, EditDistanceCountsEveryEditOnce)
{
    const auto list = [](const char* text) { return QString::fromUtf8(text).split(QLatin1Char(' '), Qt::SkipEmptyParts); };
    const struct {
        const char* reference;
        const char* hypothesis;
        qint64 distance;
    } cases[] = {
        { "a b c", "a c d", 2 },
        { "", "x y", 2 },
        { "x y z", "", 3 },
        { "a b", "a b", 0 },
        { "kitten", "sitting", 1 },
        { "k i t t e n", "s i t t i n g", 3 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(BenchmarkQualityEvaluator::editDistance(list(c.reference), list(c.hypothesis)), c.distance)
            << c.reference << " -> " << c.hypothesis;
}

TEST(BenchmarkScoring, MetricsDivideByTheReferenceAndMayExceedOne)
{
    const struct {
        QString reference;
        QString hypothesis;
        Mode mode;
        std::optional<BenchmarkTranscriptionMetrics> metrics;
    } cases[] = {
        { QString(), QStringLiteral("anything"), Mode::words, std::nullopt },
        { QStringLiteral(" \n\t"), QStringLiteral("anything"), Mode::characters, std::nullopt },
        { QStringLiteral("Si hoy no te viene bien, te lo mando mañana por WhatsApp."),
            QStringLiteral("si hoy no te viene bien te lo mando manana por whatsapp"), Mode::words,
            BenchmarkTranscriptionMetrics { Mode::words, 12, 12, 0, 0.0 } },
        // The fake backend's misheard minimal pair: one substitution in nine words.
        { QStringLiteral("What can I say? You are my best friend."), QStringLiteral("What can I see? You are my best friend."),
            Mode::words, BenchmarkTranscriptionMetrics { Mode::words, 9, 9, 1, 1.0 / 9.0 } },
        { QStringLiteral("one two"), QString(), Mode::words, BenchmarkTranscriptionMetrics { Mode::words, 2, 0, 2, 1.0 } },
        { QStringLiteral("one"), QStringLiteral("one two three four"), Mode::words,
            BenchmarkTranscriptionMetrics { Mode::words, 1, 4, 3, 3.0 } },
        // A reference of punctuation alone has no tokens yet is not blank: divided by 1.
        { QStringLiteral("。！"), QStringLiteral("好的"), Mode::characters, BenchmarkTranscriptionMetrics { Mode::characters, 0, 2, 2, 2.0 } },
    };
    for (const auto& c : cases) {
        const auto metrics = BenchmarkQualityEvaluator::transcriptionMetrics(c.reference, c.hypothesis, c.mode);
        EXPECT_EQ(metrics, c.metrics) << c.reference.toStdString() << " / " << c.hypothesis.toStdString();
    }
}

TEST(BenchmarkCatalog, EighteenDistinctSamplesOfWhichSeventeenAreOffered)
{
    const auto& samples = ModelBenchmarkCatalog::liveSamples();
    ASSERT_EQ(samples.size(), 18);
    EXPECT_EQ(samples.first().id, QStringLiteral("freeform"));
    EXPECT_TRUE(samples.first().referenceText.isEmpty());
    QSet<QString> ids;
    for (const BenchmarkLiveSample& sample : samples) {
        ids.insert(sample.id);
        if (sample.id != QStringLiteral("freeform")) {
            EXPECT_EQ(sample.referenceText, sample.readAloudText) << sample.id.toStdString();
        }
    }
    EXPECT_EQ(ids.size(), 18);
    const QList<BenchmarkLiveSample> offered = ModelBenchmarkCatalog::scoredSamples();
    ASSERT_EQ(offered.size(), 17);
    EXPECT_EQ(offered.first().id, QStringLiteral("zh-meeting"));
    EXPECT_EQ(offered.at(7).id, QStringLiteral("en-minimal-pair"));
    EXPECT_EQ(offered.at(7).title, QStringLiteral("English minimal pair"));
}

TEST(BenchmarkCatalog, ProfileIdentitiesLeaveTheKeyOut)
{
    const BenchmarkRewriteModelProfile& polish = ModelBenchmarkCatalog::firebaseExpressionPolishRewriteModel();
    EXPECT_EQ(polish.id(), QStringLiteral("azureOpenAI|AI Dictation Audio|Firebase|"));
    BenchmarkRewriteModelProfile keyed = polish;
    keyed.apiKey = QStringLiteral("secret");
    EXPECT_NE(keyed, polish);
    EXPECT_EQ(keyed.id(), polish.id());
    keyed.baseURL = QStringLiteral("https://models.example");
    EXPECT_EQ(keyed.id(), QStringLiteral("azureOpenAI|AI Dictation Audio|Firebase|https://models.example"));
    EXPECT_EQ(ModelBenchmarkCatalog::firebaseExpressionPolishSpeechModel().id(), QStringLiteral("AI Dictation Audio|Firebase"));
}

} // namespace
} // namespace venkal
