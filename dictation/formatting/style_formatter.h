#pragma once

#include "app/settings/translation_target_language.h"
#include "app/settings/writing_style.h"
#include "learning/dictionary/personal_dictionary_writing_system_preference.h"

#include <QChar>
#include <QList>
#include <QString>
#include <QStringView>

#include <optional>
#include <utility>

namespace venkal {

// Tidies dictated and generated text on the device, without a model: spoken punctuation,
// clause punctuation for the text's script, Chinese fillers and stock phrases, and for the
// business style enumerations split into lines. Written for Chinese and Japanese mixed with
// Latin text; Hangul counts as Latin. Pure functions, safe from any thread; the expressions
// they use are compiled once per process.
//
// Offsets are UTF-16 units; a "character" is a grapheme cluster.
namespace StyleFormatter {

// Rewrites a raw transcript in the given style. Concise and casual give the same text.
QString apply(WritingStyle style, const QString& text);

// Tidies a model's answer: clause punctuation, spacing, repeated marks and, with
// `preserveLineBreaks`, list markers line by line. Removes no words.
QString cleanModelOutput(const QString& text, bool preserveLineBreaks,
    std::optional<TranslationTargetLanguage> outputLanguage);

// The passes the two entry points are made of.
// The formatter's own reading of a text's script, in the dictionary's terms: Latin when only
// letters outside Han, Hiragana and Katakana occur (Hangul counts as Latin here), East Asian when
// only those, mixed for both, undetermined for neither. Unlike the dictionary's count it asks
// only which kinds occur.
PersonalDictionaryWritingSystemPreference writingSystem(const QString& text);
QString normalize(const QString& text);
QString convertClausePunctuation(const QString& text);
QString normalizePunctuationSpacing(const QString& text, PersonalDictionaryWritingSystemPreference writingSystem);
QString collapseRepeatedPunctuation(const QString& text);
QString removeSentenceLeadingFillers(const QString& text, const QList<QString>& fillers);
QString removeStandalonePhrases(const QString& text, const QList<QString>& phrases);
QString stripPauseFillers(const QString& text);
QString tidyInlineText(const QString& text);
QString normalizeOrderedListMarkers(const QString& line);
QString replaceStandalonePhrase(const QString& text, const QString& phrase, const QString& replacement);
QString tightenBusinessFlow(const QString& text);
QString structureBusinessEnumerations(const QString& text);
QString tidyStructuredLines(const QString& text);
QString applyLiteralReplacements(const QString& text, const QList<std::pair<QString, QString>>& replacements);
// Whether any scalar of the character is close (Pe) or final (Pf) punctuation.
bool isCloser(QStringView character);

// The fixed word lists.
const QList<QString>& pauseFillers();
const QList<QString>& sentenceLeadFillers();
const QList<QString>& standaloneDiscourseFillers();
const QList<std::pair<QString, QString>>& conciseReplacements();
const QList<std::pair<QString, QString>>& businessReplacements();

inline constexpr QChar kProtectedSpanMarker = QChar(0xE000);
inline constexpr QChar kEllipsisMarker = QChar(0xE001);

// Cuts out what no rule may touch (code, addresses, paths, numbers with separators,
// ellipses, balanced quotes and brackets) and leaves one private-use marker per span.
class PunctuationProtection {
public:
    explicit PunctuationProtection(const QString& text);

    const QString& protectedText() const { return m_protectedText; }
    const QList<QString>& spans() const { return m_spans; }

    // Puts the spans back in order, one for each marker.
    QString restore(const QString& text) const;

private:
    QString m_protectedText;
    QList<QString> m_spans;
};

} // namespace StyleFormatter

// The guard for generated text: nothing when it is blank, else the text as it came.
namespace TechnicalTermNormalizer {
std::optional<QString> validatedGeneratedOutput(const QString& text);
} // namespace TechnicalTermNormalizer

} // namespace venkal
