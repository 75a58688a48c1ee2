#include "app/home/translation_output_analytics.h"

#include "app/assistants/expression_history_entry.h"
#include "app/localization/interface_language.h"

#include <QLocale>

#include <algorithm>

namespace venkal {

namespace {

bool isVoiceTranslationDelivery(const ExpressionHistoryEntry& entry)
{
    static const QUuid translationAgent(QStringLiteral("A1E00002-4D2B-4A00-9000-000000000002"));
    const QUuid agentID = QUuid::fromString(entry.otherFields.value(QLatin1String("agentID")).toString());
    return !agentID.isNull() && agentID == translationAgent
        && entry.otherFields.value(QLatin1String("flowKind")).toString() != QLatin1String("workflow");
}

} // namespace

void TranslationOutputAnalytics::record(const ExpressionHistoryEntry& entry)
{
    if (!isVoiceTranslationDelivery(entry))
        return;
    const bool known = std::any_of(
        deliveries.cbegin(), deliveries.cend(), [&](const Delivery& delivery) { return delivery.id == entry.id; });
    if (known)
        return;
    const QString output = entry.otherFields.value(QLatin1String("outputText")).toString();
    deliveries.append({ entry.id, entry.createdAt, static_cast<qint64>(output.toUcs4().size()), {}, {} });
}

TranslationOutputSummary TranslationOutputAnalytics::summary(
    std::optional<int> dayCount, const QTimeZone& zone, const QDateTime& now) const
{
    std::optional<QDateTime> start;
    QDateTime end;
    if (dayCount) {
        const QDate today = now.toTimeZone(zone).date();
        start = today.addDays(1 - *dayCount).startOfDay(zone);
        end = today.addDays(1).startOfDay(zone);
        if (!end.isValid())
            end = now;
    }
    TranslationOutputSummary result;
    bool learningComplete = true;
    for (const Delivery& delivery : deliveries) {
        if (start && (delivery.createdAt < *start || delivery.createdAt >= end))
            continue;
        result.learningOutputUnits += delivery.learningOutputUnits.value_or(0);
        result.learningCharacters += delivery.learningCharacters.value_or(0);
        result.outputCharacters += delivery.translationCharacters + delivery.learningCharacters.value_or(0);
        if (delivery.learningCharacters && !delivery.learningOutputUnits)
            learningComplete = false;
    }
    const bool coverageComplete = !unknownCoverageThrough || (start && *start > *unknownCoverageThrough);
    result.isComplete = coverageComplete && learningComplete;
    return result;
}

QString translationLearningSubtitle(InterfaceLanguage language, qint64 learningOutputUnits)
{
    struct Words {
        const char* locale;
        const char* lead;
        const char* unit;
        const char* closing;
    };
    const auto words = [&]() -> Words {
        switch (language) {
        case InterfaceLanguage::english:
            return { "en_US", "Includes language learning: ", "words", "" };
        case InterfaceLanguage::spanish:
            return { "es_ES", "Incluye aprendizaje de idiomas: ", "palabras", "" };
        case InterfaceLanguage::german:
            return { "de_DE", "Davon Sprachlernen: ", "Wörter", "" };
        case InterfaceLanguage::french:
            return { "fr_FR", "Dont apprentissage des langues : ", "mots", "" };
        case InterfaceLanguage::portuguese:
            return { "pt_PT", "Inclui aprendizagem de idiomas: ", "palavras", "" };
        case InterfaceLanguage::chinese:
            return { "zh_CN", "含语言学习 ", "字", "" };
        case InterfaceLanguage::japanese:
            return { "ja_JP", "言語学習 ", "文字", "を含む" };
        case InterfaceLanguage::korean:
            return { "ko_KR", "언어 학습 ", "글자", " 포함" };
        }
        return { "en_US", "Includes language learning: ", "words", "" };
    }();
    const QString number = QLocale(QString::fromLatin1(words.locale)).toString(learningOutputUnits);
    return QString::fromUtf8(words.lead) + number + QLatin1Char(' ') + QString::fromUtf8(words.unit)
        + QString::fromUtf8(words.closing);
}

} // namespace venkal
