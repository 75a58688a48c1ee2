// Named texts, vocabulary titles and the system language: what the use sites show.
#include "app/learning/personal_dictionary_entry.h"
#include "app/localization/fixed_texts.h"
#include "app/localization/studio_copy.h"
#include "app/localization/venkal_copy.h"
#include "app/localization/vocabulary_titles.h"
#include "app/recording/voice_capture_operation.h"
#include "app/shell/tarvo_appearance_mode.h"

#include <QFile>
#include <QSet>

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace venkal {
namespace {

TEST(VenkalCopyNamedTextsTest, FixedTableRowsAreCompleteAndNamedTextsResolve)
{
    QFile file(QStringLiteral(":/localization/named_texts.tsv"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_GT(lines.size(), 1);
    // A key held by two rows reads the first: a row changed on one branch and appended on another
    // came back as both, and the stale one won.
    QSet<QString> keys;
    for (const QString& line : lines.mid(1)) {
        const QStringList cells = line.split(QLatin1Char('\t'));
        ASSERT_EQ(cells.size(), 9) << line.toStdString();
        EXPECT_FALSE(keys.contains(cells.first())) << "a second row for " << cells.first().toStdString();
        keys.insert(cells.first());
        for (const QString& cell : cells)
            EXPECT_FALSE(cell.trimmed().isEmpty()) << line.toStdString();
    }

    using Named = QString (VenkalCopy::*)() const;
    const Named named[] = { &VenkalCopy::correctionLearningConsentTitle, &VenkalCopy::correctionLearningConsentDetail,
        &VenkalCopy::correctionLearningCandidateTitle, &VenkalCopy::correctionLearningCandidateDetail,
        &VenkalCopy::correctionLearningTurnOff, &VenkalCopy::correctionLearningUpdatedTitle,
        &VenkalCopy::correctionLearningDontSuggest, &VenkalCopy::correctionLearningResetEvidence,
        &VenkalCopy::correctionLearningResetEvidenceHint, &VenkalCopy::correctionLearningEvidenceResetDone,
        &VenkalCopy::correctionLearningOutcomeUnknown, &VenkalCopy::correctionLearningSaveFailed,
        &VenkalCopy::correctionLearningUndoUnavailable, &VenkalCopy::historyFixWordMenu,
        &VenkalCopy::historyFixWordTitle, &VenkalCopy::historyFixWordObservedLabel,
        &VenkalCopy::historyFixWordPreferredLabel, &VenkalCopy::historyFixWordNotInText,
        &VenkalCopy::historyFixWordInadmissible, &VenkalCopy::historyFixWordFailed,
        &VenkalCopy::dictionaryEnhancedOnlyChip };
    for (const InterfaceLanguage language : allCases<InterfaceLanguage>()) {
        const VenkalCopy copy(language);
        QSet<QString> distinct;
        for (const Named text : named)
            distinct.insert((copy.*text)());
        // Every name is in the table: no empty text, and no two names share one.
        EXPECT_FALSE(distinct.contains(QString())) << rawValue(language).toStdString();
        EXPECT_EQ(distinct.size(), qsizetype(std::size(named))) << rawValue(language).toStdString();
    }
    EXPECT_EQ(VenkalCopy(InterfaceLanguage::german).historyFixWordMenu(), QString::fromUtf8("Wort korrigieren…"));
    EXPECT_EQ(
        VenkalCopy(InterfaceLanguage::chinese).dictionaryEnhancedOnlyChip(), QString::fromUtf8("仅在增强模式参与识别"));
}

TEST(VenkalCopyNamedTextsTest, StudioCopyFillsEveryKeyInEveryLanguage)
{
    for (const InterfaceLanguage language : allCases<InterfaceLanguage>()) {
        QSet<QString> distinct;
        for (int key = 0; key < StudioCopy::keyCount; ++key) {
            const QString text = StudioCopy::text(StudioCopy::Key(key), language);
            EXPECT_FALSE(text.isEmpty()) << key << " " << rawValue(language).toStdString();
            distinct.insert(text);
        }
        // Japanese "Edit" and "Manage" share their word, and German's "Name" is the English one.
        EXPECT_GE(distinct.size(), StudioCopy::keyCount - 1) << rawValue(language).toStdString();
    }
    using StudioCopy::Key;
    EXPECT_EQ(StudioCopy::text(Key::name, InterfaceLanguage::german), QStringLiteral("Name"));
    EXPECT_EQ(StudioCopy::text(Key::configured, InterfaceLanguage::spanish), QStringLiteral("Configuradas"));
    EXPECT_EQ(StudioCopy::text(Key::configured, InterfaceLanguage::french), QString::fromUtf8("Configurées"));
    EXPECT_EQ(StudioCopy::text(Key::discard, InterfaceLanguage::korean), QString::fromUtf8("변경 취소"));
    EXPECT_EQ(StudioCopy::text(Key::discard, InterfaceLanguage::chinese), QString::fromUtf8("放弃更改"));
    EXPECT_EQ(StudioCopy::text(Key::connectFirstApp, InterfaceLanguage::english), QStringLiteral("Connect your first app"));
    EXPECT_EQ(StudioCopy::text(Key::appConnections, InterfaceLanguage::chinese), QString::fromUtf8("App 连接"));
}

TEST(VenkalCopyNamedTextsTest, NamedTextsWithValues)
{
    const VenkalCopy english(InterfaceLanguage::english);
    EXPECT_EQ(english.correctionLearningConfirmationStage(0), QStringLiteral("First confirmation"));
    EXPECT_EQ(english.correctionLearningConfirmationStage(1), QStringLiteral("First confirmation"));
    EXPECT_EQ(english.correctionLearningConfirmationStage(2), QStringLiteral("Second confirmation"));
    EXPECT_EQ(english.correctionLearningConfirmationStage(7), QStringLiteral("Second confirmation"));
    EXPECT_EQ(english.correctionLearningConfirmedCount(0), QStringLiteral("0 confirmed corrections"));
    EXPECT_EQ(english.correctionLearningConfirmedCount(1), QStringLiteral("1 confirmed correction"));
    EXPECT_EQ(VenkalCopy(InterfaceLanguage::chinese).correctionLearningConfirmedCount(1),
        QString::fromUtf8("已确认 1 次纠正"));
    EXPECT_EQ(VenkalCopy(InterfaceLanguage::french).correctionLearningConfirmedCount(3),
        QString::fromUtf8("3 corrections confirmées"));
    // A count in the language's singular or plural: French counts zero as one.
    const struct {
        InterfaceLanguage language;
        int count;
        const char* expected;
    } counts[] = {
        { InterfaceLanguage::english, 1, "1 entry" },
        { InterfaceLanguage::english, 0, "0 entries" },
        { InterfaceLanguage::english, 2, "2 entries" },
        { InterfaceLanguage::german, 1, "1 Eintrag" },
        { InterfaceLanguage::german, 5, "5 Einträge" },
        { InterfaceLanguage::french, 0, "0 entrée" },
        { InterfaceLanguage::french, 2, "2 entrées" },
        { InterfaceLanguage::spanish, 1, "1 entrada" },
        { InterfaceLanguage::japanese, 1, "1 件" },
    };
    for (const auto& row : counts)
        EXPECT_EQ(VenkalCopy(row.language).dictionaryEntryCount(row.count), QString::fromUtf8(row.expected)) << row.count;
    EXPECT_EQ(VenkalCopy(InterfaceLanguage::french).correctionLearningConfirmedCount(1), QString::fromUtf8("1 correction confirmée"));
    EXPECT_EQ(VenkalCopy(InterfaceLanguage::portuguese).correctionLearningAdditionalPending(4),
        QString::fromUtf8("Mais 4 para rever no Dicionário pessoal"));
    EXPECT_EQ(VenkalCopy(InterfaceLanguage::japanese).correctionLearningDestinationApp(QStringLiteral("Notes")),
        QString::fromUtf8("Notes で"));
    EXPECT_EQ(VenkalCopy(InterfaceLanguage::german)
                  .correctionLearningPromotedTitle(QStringLiteral("teh"), QStringLiteral("the")),
        QString::fromUtf8("Ab jetzt wird „teh“ durch „the“ ersetzt"));
    EXPECT_EQ(
        VenkalCopy(InterfaceLanguage::japanese).dictionaryPendingSectionTitle(3), QString::fromUtf8("確認待ち（3）"));
    EXPECT_EQ(VenkalCopy(InterfaceLanguage::chinese).aiDictionarySelectedCount(2), QString::fromUtf8("已选 2 项"));
    EXPECT_EQ(VenkalCopy(InterfaceLanguage::korean).aiDictionarySelectedCount(2), QString::fromUtf8("2개 선택됨"));
    EXPECT_EQ(VenkalCopy(InterfaceLanguage::spanish).aiDictionaryImportedCount(9),
        QString::fromUtf8("Se importaron 9 términos."));

    EXPECT_EQ(VenkalCopy(InterfaceLanguage::korean).recordingStartFailureTitle(AudioRecorderError::noInputDevice),
        QString::fromUtf8("마이크가 감지되지 않음"));
    EXPECT_EQ(VenkalCopy(InterfaceLanguage::english).recordingStartFailureTitle(AudioRecorderError::failedToStart),
        QStringLiteral("Recording failed to start."));
    EXPECT_EQ(VenkalCopy(InterfaceLanguage::chinese).recordingStartFailureTitle(std::nullopt),
        QString::fromUtf8("开始录音失败"));
}

TEST(VenkalCopyNamedTextsTest, LatencySecondsShowsOneDecimalAndZeroForNoDuration)
{
    struct Case {
        InterfaceLanguage language;
        double seconds;
        const char* expected;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        { InterfaceLanguage::english, -3, "0.0 s" },
        { InterfaceLanguage::english, 1.24, "1.2 s" },
        { InterfaceLanguage::english, 12345.67, "12345.7 s" },
        { InterfaceLanguage::german, 1.5, "1,5 s" },
        { InterfaceLanguage::french, 0.76, "0,8 s" },
        { InterfaceLanguage::japanese, 2, "2.0 秒" },
        { InterfaceLanguage::korean, 2, "2.0 초" },
        { InterfaceLanguage::chinese, 2, "2.0 秒" },
        // Not a duration at all: shown as zero, like a negative value.
        { InterfaceLanguage::english, nan, "0.0 s" },
        { InterfaceLanguage::english, infinity, "0.0 s" },
        { InterfaceLanguage::german, -infinity, "0,0 s" },
        { InterfaceLanguage::japanese, nan, "0.0 秒" },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(VenkalCopy(c.language).latencySeconds(c.seconds), QString::fromUtf8(c.expected))
            << rawValue(c.language).toStdString() << " " << c.seconds;
    }
}

TEST(VenkalCopyNamedTextsTest, VocabularyTitles)
{
    // The appearances are named in every language; only English reads them in English.
    const struct {
        TarvoAppearanceMode mode;
        const char* english;
    } appearances[] = { { TarvoAppearanceMode::dark, "Dark" }, { TarvoAppearanceMode::atelier, "Light" },
        { TarvoAppearanceMode::nimbus, "Light" }, { TarvoAppearanceMode::creative, "Creative" } };
    for (const auto& appearance : appearances) {
        EXPECT_EQ(title(appearance.mode, InterfaceLanguage::english), QString::fromUtf8(appearance.english));
        for (const InterfaceLanguage language : allCases<InterfaceLanguage>()) {
            if (language != InterfaceLanguage::english) {
                EXPECT_NE(title(appearance.mode, language), QString::fromUtf8(appearance.english))
                    << appearance.english << " in " << rawValue(language).toStdString();
            }
        }
    }
    EXPECT_EQ(title(TarvoAppearanceMode::dark, InterfaceLanguage::chinese), QString::fromUtf8("深色"));
    EXPECT_EQ(title(TarvoAppearanceMode::creative, InterfaceLanguage::german), QStringLiteral("Kreativ"));
    EXPECT_EQ(title(TarvoAppearanceMode::peach, InterfaceLanguage::chinese), QString::fromUtf8("夏天"));
    EXPECT_EQ(title(TarvoAppearanceMode::mosaic, InterfaceLanguage::english), QStringLiteral("Monochrome"));

    EXPECT_EQ(
        title(TranslationTargetLanguage::swissGerman, InterfaceLanguage::korean), QString::fromUtf8("독일어(스위스)"));
    EXPECT_EQ(title(TranslationTargetLanguage::french, InterfaceLanguage::french), QString::fromUtf8("Français"));
    EXPECT_EQ(title(TranslationTargetLanguage::chinese, InterfaceLanguage::chinese), QString::fromUtf8("中文"));
    for (const TranslationTargetLanguage target : allCases<TranslationTargetLanguage>()) {
        for (const InterfaceLanguage language : allCases<InterfaceLanguage>())
            EXPECT_FALSE(title(target, language).isEmpty()) << rawValue(target).toStdString();
    }

    EXPECT_EQ(title(WritingStyle::casual, InterfaceLanguage::chinese), QString::fromUtf8("口语化"));
    EXPECT_EQ(title(SmartReplyStyle::business, InterfaceLanguage::chinese), QString::fromUtf8("商务风"));
    EXPECT_EQ(title(SmartReplyStyle::highEQ, InterfaceLanguage::english), QStringLiteral("High-EQ"));

    const auto translation = VoiceCaptureOperation::aiTranslation(TranslationTargetLanguage::japanese);
    EXPECT_EQ(title(translation, InterfaceLanguage::english), QStringLiteral("AI Translation"));
    EXPECT_EQ(
        title(VoiceCaptureOperation::aiTranslation(TranslationTargetLanguage::english), InterfaceLanguage::german),
        title(translation, InterfaceLanguage::german));
    EXPECT_EQ(title(VoiceCaptureOperation::voiceWorkflow(), InterfaceLanguage::english), QStringLiteral("Vozudi Ridi"));
    EXPECT_EQ(
        title(VoiceCaptureOperation::voiceWorkflow(), InterfaceLanguage::spanish), QStringLiteral("Comandos de voz"));

    EXPECT_EQ(title(PersonalDictionaryEntrySource::correctionMemory, InterfaceLanguage::chinese),
        QString::fromUtf8("纠错记忆"));
    EXPECT_EQ(title(PersonalDictionaryApplicationMode::contextualCandidate, InterfaceLanguage::english),
        QStringLiteral("Contextual Fix"));
}

TEST(VenkalCopyNamedTextsTest, SystemLanguageIgnoresEmptySubtags)
{
    struct Case {
        const char* identifier;
        std::optional<InterfaceLanguage> expected;
    };
    const Case cases[] = {
        { "  EN-us ", InterfaceLanguage::english },
        { "zh_Hans_CN", InterfaceLanguage::chinese },
        { "it-IT", std::nullopt },
        { "", std::nullopt },
        { "-", std::nullopt },
        // An empty piece before the language is dropped, not taken for the language.
        { "-en", InterfaceLanguage::english },
        { "__ko__KR", InterfaceLanguage::korean },
        { "--", std::nullopt },
    };
    for (const Case& c : cases)
        EXPECT_EQ(interface_language::matchedSystemLanguage(QString::fromUtf8(c.identifier)), c.expected)
            << c.identifier;
    EXPECT_EQ(interface_language::firstSupportedPreferredLanguageIdentifier({ "it-IT", "pt-BR", "en-US" }),
        QStringLiteral("pt-BR"));
}

} // namespace
} // namespace venkal
