#pragma once

#include "app/localization/interface_language.h"
#include "audio/recording/audio_recorder_error.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace venkal {

enum class ManualCopyReason;

// The interface texts in one language. Every user-visible text is written at its use site
// as a Chinese and English pair; English and Chinese are shown as written, the six other
// languages come from the localization catalog keyed by the English text. Create one with
// the language read from the settings at the moment the text is needed.
class VenkalCopy {
public:
    // A lookup given here replaces the shared catalog (stand-in catalogs of tests and tools).
    explicit VenkalCopy(InterfaceLanguage language, LocalizedTextLookup catalog = {});

    InterfaceLanguage language() const { return m_language; }

    // Hands the shared catalog to the account and backend texts (BackendCopy), which sit below
    // this library: without it they show in English in the six catalog languages. Called once
    // at the program's start; the catalog itself is still built on its first look-up.
    static void installBackendCatalog();

    // A fixed text: the exact entry, else the first template that takes only values from it
    // (values the use site put into the Chinese text too), else the English text whole.
    QString text(const QString& chinese, const QString& english) const;
    // A text built from templates with values: both filled (every "{i}" replaced by the i-th
    // value, one value after the other on the running text), then for a catalog language the
    // first template that takes only values from it, else the exact entry, else the filled
    // English text.
    QString templateText(
        const QString& chineseTemplate, const QString& englishTemplate, const QStringList& values) const;

    // Named texts of correction learning, word fixing and the personal dictionary: fixed in
    // all eight languages, never looked up in the catalog.
    QString correctionLearningConsentTitle() const;
    QString correctionLearningConsentDetail() const;
    QString correctionLearningCandidateTitle() const;
    QString correctionLearningCandidateDetail() const;
    QString correctionLearningTurnOff() const;
    QString correctionLearningUpdatedTitle() const;
    QString correctionLearningDontSuggest() const;
    QString correctionLearningResetEvidence() const;
    QString correctionLearningResetEvidenceHint() const;
    QString correctionLearningEvidenceResetDone() const;
    QString correctionLearningOutcomeUnknown() const;
    QString correctionLearningSaveFailed() const;
    QString correctionLearningUndoUnavailable() const;
    QString historyFixWordMenu() const;
    QString historyFixWordTitle() const;
    QString historyFixWordObservedLabel() const;
    QString historyFixWordPreferredLabel() const;
    QString historyFixWordNotInText() const;
    QString historyFixWordInadmissible() const;
    QString historyFixWordFailed() const;
    QString dictionaryEnhancedOnlyChip() const;
    // The detail line of a delivery that ended in manual copy ("Raw transcript", "Review
    // transcript"); "" for every other reason.
    QString voiceDeliveryFailureDetail(ManualCopyReason reason) const;

    // First stage below two confirmations, else the second.
    QString correctionLearningConfirmationStage(int count) const;
    QString correctionLearningConfirmedCount(int count) const;
    QString correctionLearningAdditionalPending(int count) const;
    QString correctionLearningDestinationApp(const QString& appName) const;
    QString correctionLearningPromotedTitle(const QString& observed, const QString& preferred) const;
    QString dictionaryPendingSectionTitle(int count) const;
    // "1 entry", "3 entries": the count in the language's own singular and plural.
    QString dictionaryEntryCount(int count) const;
    // The named text `name`.one or `name`.other with the count, as the language's plural rule
    // takes `count`.
    QString counted(const QString& name, int count) const;
    // Pairs built with the value; the catalog languages take their templates.
    QString aiDictionarySelectedCount(int count) const;
    QString aiDictionaryImportedCount(int count) const;
    // A duration of the error log with one decimal in the language's number conventions.
    // Zero for a value that is not a positive finite number.
    QString latencySeconds(double seconds) const;
    // The title shown when a recording cannot start; `audioError` is the recorder's error
    // when the failure came from it.
    QString recordingStartFailureTitle(std::optional<AudioRecorderError> audioError) const;

private:
    std::optional<QString> catalogText(const QString& english) const;
    std::optional<QString> catalogTemplate(const QString& english) const;
    QString named(const QString& name, const QStringList& values = {}) const;

    InterfaceLanguage m_language;
    LocalizedTextLookup m_catalog;
};

} // namespace venkal
