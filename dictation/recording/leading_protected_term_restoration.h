#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace venkal {


// Puts back the protected term a dictation began with when an AI rewrite dropped it.
class LeadingProtectedTermRestoration {
public:
    // The most protected terms a transcript is checked for (DictionaryRelevance::protectedRewriteTerms).
    static constexpr int termLimit = 12;

    // `text` with the longest protected term that begins the transcript put in front, when
    // the text no longer holds that term anywhere; otherwise `text` exactly as given.
    static QString restore(const QString& text, const QString& originalTranscript, const QStringList& terms);

    // Whether the scalar is a letter, a mark or a digit of any script.
    static bool isAlphanumericScalar(char32_t scalar);
};

} // namespace venkal
