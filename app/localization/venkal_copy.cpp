#include "app/localization/venkal_copy.h"

#include "app/localization/fixed_texts.h"
#include "app/localization/venkal_localization_catalog.h"

#include "account/backend/text/backend_copy.h"

#include <QLocale>

#include <cmath>
#include "insertion/writeback/outcome/voice_delivery_feedback.h"

namespace venkal {

VenkalCopy::VenkalCopy(InterfaceLanguage language, LocalizedTextLookup catalog)
    : m_language(language), m_catalog(std::move(catalog))
{ }

void VenkalCopy::installBackendCatalog()
{
    BackendCopy::Catalog catalog;
    catalog.localizedText = [](const QString& english, InterfaceLanguage language) {
        return VenkalLocalizationCatalog::shared().localizedText(english, language);
    };
    catalog.localizedTemplate = [](const QString& english, InterfaceLanguage language, const QString& chinese) {
        return VenkalLocalizationCatalog::shared().localizedTemplate(english, language, chinese);
    };
    BackendCopy::installCatalog(std::move(catalog));
}

QString VenkalCopy::text(const QString& chinese, const QString& english) const
{
    if (m_language == InterfaceLanguage::english)
        return english;
    if (m_language == InterfaceLanguage::chinese)
        return chinese;
    if (m_catalog)
        return m_catalog(english, m_language).value_or(english);
    const VenkalLocalizationCatalog& catalog = VenkalLocalizationCatalog::shared();
    if (auto exact = catalog.localizedText(english, m_language))
        return *exact;
    return catalog.localizedTemplate(english, m_language, chinese).value_or(english);
}

QString VenkalCopy::templateText(
    const QString& chineseTemplate, const QString& englishTemplate, const QStringList& values) const
{
    const QString chinese = fixed_texts::fillPlaceholders(chineseTemplate, values);
    if (m_language == InterfaceLanguage::chinese)
        return chinese;
    const QString english = fixed_texts::fillPlaceholders(englishTemplate, values);
    if (m_language == InterfaceLanguage::english)
        return english;
    if (m_catalog)
        return m_catalog(english, m_language).value_or(english);
    // Templates first: a filled text is far more likely to be a template's than an exact key.
    const VenkalLocalizationCatalog& catalog = VenkalLocalizationCatalog::shared();
    if (auto rendered = catalog.localizedTemplate(english, m_language, chinese))
        return *rendered;
    return catalog.localizedText(english, m_language).value_or(english);
}

QString VenkalCopy::named(const QString& name, const QStringList& values) const
{
    return fixed_texts::filled(name, m_language, values);
}

QString VenkalCopy::correctionLearningConsentTitle() const
{
    return named(QStringLiteral("correctionLearningConsentTitle"));
}
QString VenkalCopy::correctionLearningConsentDetail() const
{
    return named(QStringLiteral("correctionLearningConsentDetail"));
}
QString VenkalCopy::correctionLearningCandidateTitle() const
{
    return named(QStringLiteral("correctionLearningCandidateTitle"));
}
QString VenkalCopy::correctionLearningCandidateDetail() const
{
    return named(QStringLiteral("correctionLearningCandidateDetail"));
}
QString VenkalCopy::correctionLearningTurnOff() const
{
    return named(QStringLiteral("correctionLearningTurnOff"));
}
QString VenkalCopy::correctionLearningUpdatedTitle() const
{
    return named(QStringLiteral("correctionLearningUpdatedTitle"));
}
QString VenkalCopy::correctionLearningDontSuggest() const
{
    return named(QStringLiteral("correctionLearningDontSuggest"));
}
QString VenkalCopy::correctionLearningResetEvidence() const
{
    return named(QStringLiteral("correctionLearningResetEvidence"));
}
QString VenkalCopy::correctionLearningResetEvidenceHint() const
{
    return named(QStringLiteral("correctionLearningResetEvidenceHint"));
}
QString VenkalCopy::correctionLearningEvidenceResetDone() const
{
    return named(QStringLiteral("correctionLearningEvidenceResetDone"));
}
QString VenkalCopy::correctionLearningOutcomeUnknown() const
{
    return named(QStringLiteral("correctionLearningOutcomeUnknown"));
}
QString VenkalCopy::correctionLearningSaveFailed() const
{
    return named(QStringLiteral("correctionLearningSaveFailed"));
}
QString VenkalCopy::correctionLearningUndoUnavailable() const
{
    return named(QStringLiteral("correctionLearningUndoUnavailable"));
}
QString VenkalCopy::historyFixWordMenu() const
{
    return named(QStringLiteral("historyFixWordMenu"));
}
QString VenkalCopy::historyFixWordTitle() const
{
    return named(QStringLiteral("historyFixWordTitle"));
}
QString VenkalCopy::historyFixWordObservedLabel() const
{
    return named(QStringLiteral("historyFixWordObservedLabel"));
}
QString VenkalCopy::historyFixWordPreferredLabel() const
{
    return named(QStringLiteral("historyFixWordPreferredLabel"));
}
QString VenkalCopy::historyFixWordNotInText() const
{
    return named(QStringLiteral("historyFixWordNotInText"));
}
QString VenkalCopy::historyFixWordInadmissible() const
{
    return named(QStringLiteral("historyFixWordInadmissible"));
}
QString VenkalCopy::historyFixWordFailed() const
{
    return named(QStringLiteral("historyFixWordFailed"));
}
QString VenkalCopy::dictionaryEnhancedOnlyChip() const
{
    return named(QStringLiteral("dictionaryEnhancedOnlyChip"));
}

QString VenkalCopy::correctionLearningConfirmationStage(int count) const
{
    return named(count < 2 ? QStringLiteral("correctionLearningConfirmationStage.first")
                           : QStringLiteral("correctionLearningConfirmationStage.second"));
}

QString VenkalCopy::counted(const QString& name, int count) const
{
    // French counts zero with the singular too; the others here only one. Chinese, Japanese
    // and Korean have one form, which both rows hold.
    const bool singular = count == 1 || (count == 0 && m_language == InterfaceLanguage::french);
    return named(name + (singular ? QStringLiteral(".one") : QStringLiteral(".other")), { QString::number(count) });
}

QString VenkalCopy::correctionLearningConfirmedCount(int count) const
{
    return counted(QStringLiteral("correctionLearningConfirmedCount"), count);
}

QString VenkalCopy::dictionaryEntryCount(int count) const
{
    return counted(QStringLiteral("dictionaryEntryCount"), count);
}

QString VenkalCopy::correctionLearningAdditionalPending(int count) const
{
    return named(QStringLiteral("correctionLearningAdditionalPending"), { QString::number(count) });
}

QString VenkalCopy::correctionLearningDestinationApp(const QString& appName) const
{
    return named(QStringLiteral("correctionLearningDestinationApp"), { appName });
}

QString VenkalCopy::correctionLearningPromotedTitle(const QString& observed, const QString& preferred) const
{
    return named(QStringLiteral("correctionLearningPromotedTitle"), { observed, preferred });
}

QString VenkalCopy::dictionaryPendingSectionTitle(int count) const
{
    return named(QStringLiteral("dictionaryPendingSectionTitle"), { QString::number(count) });
}

QString VenkalCopy::aiDictionarySelectedCount(int count) const
{
    const QString n = QString::number(count);
    return text(QStringLiteral("已选 ") + n + QStringLiteral(" 项"), n + QStringLiteral(" selected"));
}

QString VenkalCopy::aiDictionaryImportedCount(int count) const
{
    const QString n = QString::number(count);
    return text(QStringLiteral("已导入 ") + n + QStringLiteral(" 个词条。"),
        QStringLiteral("Imported ") + n + QStringLiteral(" terms."));
}

QString VenkalCopy::latencySeconds(double seconds) const
{
    // NaN and infinities are no duration either: they show as zero, like a negative value.
    const double shown = std::isfinite(seconds) && seconds > 0 ? seconds : 0;
    static constexpr const char* localeNames[]
        = { "en-US", "es-ES", "de-DE", "fr-FR", "pt-PT", "zh-CN", "ja-JP", "ko-KR" };
    QLocale locale(QString::fromLatin1(localeNames[int(m_language)]));
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return templateText(QStringLiteral("{0} 秒"), QStringLiteral("{0} s"), { locale.toString(shown, 'f', 1) });
}

QString VenkalCopy::recordingStartFailureTitle(std::optional<AudioRecorderError> audioError) const
{
    if (audioError == AudioRecorderError::noInputDevice)
        return named(QStringLiteral("recordingStartFailure.noInputDevice"));
    return text(QStringLiteral("开始录音失败"), QStringLiteral("Recording failed to start."));
}

QString VenkalCopy::voiceDeliveryFailureDetail(ManualCopyReason reason) const
{
    return VoiceDeliveryFeedback::failureDetail(reason, m_language);
}

} // namespace venkal
