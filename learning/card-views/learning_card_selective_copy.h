#pragma once

#include <QString>

namespace venkal {

// The fixed labels of the learning-card views in the fourteen languages a card may be
// explained in, with each language's quotation marks. A table of its own, not the interface
// catalog: a code it does not hold (exactly as written) gives empty labels, never another
// language's.
class LearningCardSelectiveCopy {
public:
    enum class Key {
        learningTip,
        translation,
        words,
        expressions,
        grammar,
        showOriginal,
        expandTranslation,
        less,
        closeLearningTip,
        readAloud,
        stopReading,
        noLocalVoice,
        previousCard,
        nextCard,
        openLearningTips,
        unread,
        howToSayIt,
        youSaid,
        pattern,
        otherRegister,
        naturalPhrasing,
        structure,
        wordChoice,
        // Read-aloud without the desktop's speech service: no voice of any language is there.
        noSpeechService,
    };
    static constexpr int keyCount = 24;

    explicit LearningCardSelectiveCopy(QString languageCode) : m_languageCode(std::move(languageCode)) { }

    const QString& languageCode() const { return m_languageCode; }
    // The label of `key`; empty for a code without a table.
    QString text(Key key) const;
    // The text between the language's quotation marks (“ ” for a code without marks of its own).
    QString quoted(const QString& text) const;
    // The header of a group of items of a type ("word": words, "phrase": expressions, any other:
    // grammar): its label, " · " and the count.
    QString section(const QString& type, int count) const;

    bool operator==(const LearningCardSelectiveCopy&) const = default;

private:
    QString m_languageCode;
};

} // namespace venkal
