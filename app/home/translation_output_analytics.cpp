#include "app/home/translation_output_analytics.h"

#include "app/assistants/history/expression_history_entry.h"
#include "app/assistants/text/expression_text_metrics.h"
#include "app/localization/interface_language.h"

#include <QLocale>

#include <algorithm>

namespace venkal {

namespace {

bool isVoiceTranslationDelivery(const ExpressionHistoryEntry& entry)
{
    static const QUuid translationAgent(QStringLiteral("A1E00002-4D2B-4A00-9000-000000000002"));
    return entry.agentID == translationAgent && entry.flowKind != AgentFlowKind::workflow;
}

// The texts a reader sees on the card, in order.
QStringList visibleLearningTexts(const LearningCard& card)
{
    QStringList texts;
    if (const auto* legacy = card.as<LegacyLearningCard>()) {
        texts.append(legacy->why);
        for (const LearningCardItem& item : legacy->items) {
            texts.append(item.expression);
            if (const std::optional<QString> lemma = item.displayLemma())
                texts.append(*lemma);
            if (item.meaning && !item.meaning->trimmed().isEmpty())
                texts.append(*item.meaning);
            texts.append(item.note);
        }
    } else if (const auto* compact = card.as<CompactLearningCard>()) {
        texts << compact->expression << compact->explanation;
    } else if (const auto* selective = card.as<SelectiveLearningCard>()) {
        for (const SelectiveLearningItem& item : selective->items)
            texts << item.expression << item.meaning << item.note.value_or(QString()) << item.partOfSpeech.value_or(QString());
    } else if (const auto* contrastive = card.as<ContrastiveLearningCard>()) {
        for (const ContrastiveLearningItem& item : contrastive->items)
            texts << item.visibleFields();
    }
    return texts;
}

} // namespace

void TranslationOutputAnalytics::recordLearning(const LearningCardOutcome& outcome, const QUuid& entryID)
{
    if (outcome.status != LearningCardStatus::generated || !outcome.card || !outcome.card->isDisplayable()
        || outcome.chars < 1)
        return;
    const auto delivery
        = std::find_if(deliveries.begin(), deliveries.end(), [&](const Delivery& known) { return known.id == entryID; });
    if (delivery == deliveries.end() || delivery->learningOutputUnits)
        return;
    qint64 units = 0;
    for (const QString& text : visibleLearningTexts(*outcome.card)) {
        const QString trimmed = text.trimmed();
        if (trimmed.isEmpty())
            continue;
        const ExpressionTextMetrics::Breakdown size = ExpressionTextMetrics::breakdown(trimmed);
        units += size.cjkUnitCount + size.wordCount;
    }
    delivery->learningOutputUnits = units;
    if (!delivery->learningCharacters)
        delivery->learningCharacters = outcome.chars;
}

void TranslationOutputAnalytics::record(const ExpressionHistoryEntry& entry)
{
    if (!isVoiceTranslationDelivery(entry))
        return;
    const bool known = std::any_of(
        deliveries.cbegin(), deliveries.cend(), [&](const Delivery& delivery) { return delivery.id == entry.id; });
    if (!known) {
        deliveries.append({ entry.id, entry.createdAt, static_cast<qint64>(entry.outputText.toString().toUcs4().size()), {}, {} });
    }
    if (const std::optional<LearningCardOutcome>& outcome = entry.learningCard.value())
        recordLearning(*outcome, entry.id);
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
    // Each language's sentence, with the count where its grammar puts it...
    const QString sentence = [&] {
        switch (language) {
        case InterfaceLanguage::english:
            return QStringLiteral("Includes language learning: %1 words");
        case InterfaceLanguage::spanish:
            return QStringLiteral("Incluye aprendizaje de idiomas: %1 palabras");
        case InterfaceLanguage::german:
            return QStringLiteral("Davon Sprachlernen: %1 Wörter");
        case InterfaceLanguage::french:
            return QStringLiteral("Dont apprentissage des langues : %1 mots");
        case InterfaceLanguage::portuguese:
            return QStringLiteral("Inclui aprendizagem de idiomas: %1 palavras");
        case InterfaceLanguage::chinese:
            return QStringLiteral("含语言学习 %1 字");
        case InterfaceLanguage::japanese:
            return QStringLiteral("言語学習 %1 文字を含む");
        case InterfaceLanguage::korean:
            return QStringLiteral("언어 학습 %1 글자 포함");
        }
        return QStringLiteral("Includes language learning: %1 words");
    }();
    // ...and the count written as that language writes numbers.
    const QLocale locale = [&] {
        switch (language) {
        case InterfaceLanguage::english:
            return QLocale(QLocale::English, QLocale::UnitedStates);
        case InterfaceLanguage::spanish:
            return QLocale(QLocale::Spanish, QLocale::Spain);
        case InterfaceLanguage::german:
            return QLocale(QLocale::German, QLocale::Germany);
        case InterfaceLanguage::french:
            return QLocale(QLocale::French, QLocale::France);
        case InterfaceLanguage::portuguese:
            return QLocale(QLocale::Portuguese, QLocale::Portugal);
        case InterfaceLanguage::chinese:
            return QLocale(QLocale::Chinese, QLocale::China);
        case InterfaceLanguage::japanese:
            return QLocale(QLocale::Japanese, QLocale::Japan);
        case InterfaceLanguage::korean:
            return QLocale(QLocale::Korean, QLocale::SouthKorea);
        }
        return QLocale(QLocale::English, QLocale::UnitedStates);
    }();
    return sentence.arg(locale.toString(learningOutputUnits));
}

} // namespace venkal
