#include "voice-lab/benchmark/model_benchmark_catalog.h"

namespace venkal {

namespace {

BenchmarkLiveSample sample(QString id, QString title, QString subtitle, QString readAloudText, QString referenceText,
    ExpressionInputLanguage language, BenchmarkTokenMode mode, QString focusNote)
{
    return BenchmarkLiveSample { std::move(id), std::move(title), std::move(subtitle), std::move(readAloudText),
        std::move(referenceText), language, mode, std::move(focusNote) };
}

} // namespace

// The sample texts are the read-aloud material itself, in the language a tester reads; they are
// data, not interface text, and show as they stand in every interface language.
const QList<BenchmarkLiveSample>& ModelBenchmarkCatalog::liveSamples()
{
    static const QList<BenchmarkLiveSample> samples {
        sample(QStringLiteral("freeform"), QStringLiteral("自由模式"), QStringLiteral("不用照读默认句子，直接说你想测试的任何内容。"), QStringLiteral("自由说一句你想测试的话。这里不会要求和参考文本逐字对齐，主要观察转写结果、润色结果和耗时表现。"), QString(),
            ExpressionInputLanguage::automatic, BenchmarkTokenMode::characters, QStringLiteral("适合临时测试真实口述内容；自由模式下不计算转写错误率。")),
        sample(QStringLiteral("zh-meeting"), QStringLiteral("会议安排"), QStringLiteral("看时间、断句和 GitHub 术语。"), QStringLiteral("今天下午三点，我们先在 GitHub 上过一下 Tarvo 的 benchmark 结果，然后把结论同步到群里。"), QStringLiteral("今天下午三点，我们先在 GitHub 上过一下 Tarvo 的 benchmark 结果，然后把结论同步到群里。"),
            ExpressionInputLanguage::chinese, BenchmarkTokenMode::characters, QStringLiteral("重点看时间、GitHub、Tarvo、benchmark。")),
        sample(QStringLiteral("zh-product"), QStringLiteral("产品需求"), QStringLiteral("看需求表达是否完整。"), QStringLiteral("我觉得这个 onboarding 的顺序要调整一下，先让用户选语言，再去做后面的输入设置。"), QStringLiteral("我觉得这个 onboarding 的顺序要调整一下，先让用户选语言，再去做后面的输入设置。"),
            ExpressionInputLanguage::chinese, BenchmarkTokenMode::characters, QStringLiteral("看 onboarding、输入设置这类混合词有没有被误听。")),
        sample(QStringLiteral("zh-social"), QStringLiteral("日常聊天"), QStringLiteral("看口语里的停顿词和断句。"), QStringLiteral("我刚刚看了一下，感觉这个方向可以，但是我们先别一下子做太重，先跑一个小版本看看。"), QStringLiteral("我刚刚看了一下，感觉这个方向可以，但是我们先别一下子做太重，先跑一个小版本看看。"),
            ExpressionInputLanguage::chinese, BenchmarkTokenMode::characters, QStringLiteral("看口语化句子在转写和润色后是否仍然自然。")),
        sample(QStringLiteral("zh-terms"), QStringLiteral("术语密集"), QStringLiteral("看模型名、release note 和 issue。"), QStringLiteral("我们先用 gpt-4o-mini-transcribe 跑一遍，再对比 gpt-4o-transcribe 的 latency 和 quality，最后把结果写进 release note 和 GitHub issue。"), QStringLiteral("我们先用 gpt-4o-mini-transcribe 跑一遍，再对比 gpt-4o-transcribe 的 latency 和 quality，最后把结果写进 release note 和 GitHub issue。"),
            ExpressionInputLanguage::automatic, BenchmarkTokenMode::characters, QStringLiteral("重点看模型名、latency、quality、release note、GitHub issue。")),
        sample(QStringLiteral("zh-question"), QStringLiteral("问题表达"), QStringLiteral("看提问句能否保持提问。"), QStringLiteral("为什么会慢那么多，是网络的问题，还是接口本身就比较慢？"), QStringLiteral("为什么会慢那么多，是网络的问题，还是接口本身就比较慢？"),
            ExpressionInputLanguage::chinese, BenchmarkTokenMode::characters, QStringLiteral("重点看润色后是否仍然是问题，而不是回答。")),
        sample(QStringLiteral("en-report"), QStringLiteral("English update"), QStringLiteral("Check sentence completeness and punctuation."), QStringLiteral("Please send the latest benchmark report after the GPT-5 mini rewrite finishes, and keep the terminology unchanged."), QStringLiteral("Please send the latest benchmark report after the GPT-5 mini rewrite finishes, and keep the terminology unchanged."),
            ExpressionInputLanguage::english, BenchmarkTokenMode::words, QStringLiteral("Watch benchmark report, GPT-5 mini, terminology.")),
        sample(QStringLiteral("en-request"), QStringLiteral("English request"), QStringLiteral("Check natural instruction flow."), QStringLiteral("Could you rewrite this note without changing the structure, and keep all product names exactly as they are?"), QStringLiteral("Could you rewrite this note without changing the structure, and keep all product names exactly as they are?"),
            ExpressionInputLanguage::english, BenchmarkTokenMode::words, QStringLiteral("看结构、product names 这些词是否准确。")),
        sample(QStringLiteral("en-minimal-pair"), QStringLiteral("English minimal pair"), QStringLiteral("Check say/see and sentence boundary."), QStringLiteral("What can I say? You are my best friend."), QStringLiteral("What can I say? You are my best friend."),
            ExpressionInputLanguage::english, BenchmarkTokenMode::words, QStringLiteral("重点看 say 不要误成 see，也不要把两句并坏。")),
        sample(QStringLiteral("es-whatsapp"), QStringLiteral("Spanish message"), QStringLiteral("Check accents and WhatsApp naming."), QStringLiteral("Si hoy no te viene bien, te lo mando mañana por WhatsApp."), QStringLiteral("Si hoy no te viene bien, te lo mando mañana por WhatsApp."),
            ExpressionInputLanguage::spanish, BenchmarkTokenMode::words, QStringLiteral("重点看 viene、mañana、WhatsApp。")),
        sample(QStringLiteral("de-slack"), QStringLiteral("German update"), QStringLiteral("Check word order and Slack naming."), QStringLiteral("Wenn es dir heute nicht passt, schicke ich es dir morgen in Slack."), QStringLiteral("Wenn es dir heute nicht passt, schicke ich es dir morgen in Slack."),
            ExpressionInputLanguage::german, BenchmarkTokenMode::words, QStringLiteral("重点看 passt、schicke、Slack。")),
        sample(QStringLiteral("fr-whatsapp"), QStringLiteral("French message"), QStringLiteral("Check accents and formal phrasing."), QStringLiteral("Si cela ne vous convient pas aujourd'hui, je vous l'envoie demain sur WhatsApp."), QStringLiteral("Si cela ne vous convient pas aujourd'hui, je vous l'envoie demain sur WhatsApp."),
            ExpressionInputLanguage::french, BenchmarkTokenMode::words, QStringLiteral("重点看 vous、aujourd'hui、WhatsApp。")),
        sample(QStringLiteral("pt-whatsapp"), QStringLiteral("Portuguese message"), QStringLiteral("Check accents and WhatsApp naming."), QStringLiteral("Se não ficar bom hoje, eu te mando amanhã no WhatsApp."), QStringLiteral("Se não ficar bom hoje, eu te mando amanhã no WhatsApp."),
            ExpressionInputLanguage::portuguese, BenchmarkTokenMode::words, QStringLiteral("重点看 não、amanhã、WhatsApp。")),
        sample(QStringLiteral("ja-line"), QStringLiteral("Japanese message"), QStringLiteral("Check Japanese script and LINE naming."), QStringLiteral("明日の内容はLINEで送ります。都合が悪ければ別日にします。"), QStringLiteral("明日の内容はLINEで送ります。都合が悪ければ別日にします。"),
            ExpressionInputLanguage::japanese, BenchmarkTokenMode::characters, QStringLiteral("重点看 LINE、都合、别日。")),
        sample(QStringLiteral("ko-kakaotalk"), QStringLiteral("Korean message"), QStringLiteral("Check Korean spacing and KakaoTalk naming."), QStringLiteral("오늘 시간이 안 되면 내일 카카오톡으로 보내드릴게요."), QStringLiteral("오늘 시간이 안 되면 내일 카카오톡으로 보내드릴게요."),
            ExpressionInputLanguage::korean, BenchmarkTokenMode::characters, QStringLiteral("重点看 카카오톡、보내드릴게요。")),
        sample(QStringLiteral("mixed-standup"), QStringLiteral("中英混说站会"), QStringLiteral("看 mixed-language 保真度。"), QStringLiteral("今天的 standup 先过一下 benchmark data，然后我会把 final summary 发到 Slack。"), QStringLiteral("今天的 standup 先过一下 benchmark data，然后我会把 final summary 发到 Slack。"),
            ExpressionInputLanguage::automatic, BenchmarkTokenMode::characters, QStringLiteral("重点看 standup、benchmark data、final summary、Slack。")),
        sample(QStringLiteral("mixed-coding"), QStringLiteral("AI Coding 场景"), QStringLiteral("看代码术语和产品名。"), QStringLiteral("我今晚会继续看这个 PR，如果没问题就直接 merge，然后再补一个 follow-up issue。"), QStringLiteral("我今晚会继续看这个 PR，如果没问题就直接 merge，然后再补一个 follow-up issue。"),
            ExpressionInputLanguage::automatic, BenchmarkTokenMode::characters, QStringLiteral("看 PR、merge、follow-up issue 这些词有没有被转坏。")),
        sample(QStringLiteral("mixed-global"), QStringLiteral("全球化表达"), QStringLiteral("看跨语言表达的转写和润色。"), QStringLiteral("这个助手默认跟随全局语言，unless I explicitly override it inside the assistant settings."), QStringLiteral("这个助手默认跟随全局语言，unless I explicitly override it inside the assistant settings."),
            ExpressionInputLanguage::automatic, BenchmarkTokenMode::characters, QStringLiteral("看 unless、override、agent settings 这些词是否保持英文。")),
    };
    return samples;
}

QList<BenchmarkLiveSample> ModelBenchmarkCatalog::scoredSamples()
{
    QList<BenchmarkLiveSample> scored;
    for (const BenchmarkLiveSample& candidate : liveSamples()) {
        if (!candidate.referenceText.trimmed().isEmpty())
            scored.append(candidate);
    }
    return scored;
}

const BenchmarkRewriteModelProfile& ModelBenchmarkCatalog::firebaseExpressionPolishRewriteModel()
{
    static const BenchmarkRewriteModelProfile profile { QStringLiteral("AI Dictation Audio"), QStringLiteral("Firebase"),
        TextModelProvider::azureOpenAI, TextRewriteConfig::APIProtocol::chatCompletions, std::nullopt, std::nullopt,
        std::nullopt, std::nullopt };
    return profile;
}

const BenchmarkSpeechModelProfile& ModelBenchmarkCatalog::firebaseExpressionPolishSpeechModel()
{
    static const BenchmarkSpeechModelProfile profile { QStringLiteral("AI Dictation Audio"), QStringLiteral("Firebase") };
    return profile;
}

} // namespace venkal
