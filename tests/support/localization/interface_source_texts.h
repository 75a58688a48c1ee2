#pragma once

#include <QHash>
#include <QList>
#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QStringList>

#include <vector>

namespace venkal::testing {

// The interface texts of the program's sources, read at test time: the Chinese and English
// pairs handed to the catalog lookup, the rows of the eight languages and the switches on the
// language, and every string literal. The localization coverage test and the gallery (which
// judges a Chinese text on screen by the words the pairs give) read the same.

bool containsHan(const QString& text);
bool containsHangul(const QString& text);
// Kana or Hangul: a text of the Japanese or Korean interface, not a Chinese one.
bool containsKanaOrHangul(const QString& text);

struct TextPair {
    int line;
    QString chinese;
    QString english; // the catalog form
};

// What the walk of one source text found.
struct ScannedInterfaceTexts {
    QList<TextPair> pairs;
    // The literals of rows of the eight languages and of switches on the language.
    QStringList fixedTexts;
    // Chinese literals in none of the forms the walk reads.
    QList<TextPair> unread;
};
ScannedInterfaceTexts scanInterfaceTexts(const QString& source);

// Files whose Chinese literals are data, not interface texts.
const QSet<QString>& filesWithoutInterfaceTexts();

struct SourceLiteral {
    int line;
    QString text;
};

// What the walk found in one source file.
struct InterfaceSourceTexts {
    QString path;
    QList<TextPair> pairs;
    QStringList fixedTexts;
    QList<TextPair> unread;
    // Every string literal, in the files of data too.
    QList<SourceLiteral> literals;
};

// Every source of the program, scanned once per run (tests, tools and benchmarks show no
// interface of it).
const std::vector<InterfaceSourceTexts>& interfaceSources();

// Names written as their owner writes them in every language: the panel's own name in the
// texts of the first run, and the settings of other apps a person must find there by the
// app's words (Notion's "Insert Content", flomo's "Incoming Webhook"). A judge of English words
// in a text reads each as "·".
const QStringList& namesKeptAsWritten();

// The English words a Chinese, Japanese or Korean text holds where the program has the language's
// own word for them ("Agent を作成" beside "エージェント"). A word is learnt from a text the
// program translates as that one word alone, without a Latin letter; names (Notion, MCP,
// Bearer) are never translated so, and stay as written. Where the language's texts hold the
// English word more often than its own (Chinese writes "App" far more than "应用"), the English
// word is the language's word in this program, and is no finding.
class OwnWordJudge {
public:
    void learn(const QString& english, const QString& own)
    {
        static const QRegularExpression oneWord(QStringLiteral("^[A-Za-z]{2,}$"));
        static const QRegularExpression latin(QStringLiteral("[A-Za-z]"));
        if (!oneWord.match(english).hasMatch() || own.trimmed().isEmpty() || latin.match(own).hasMatch())
            return;
        const QString word = english.toLower();
        m_words.insert(word, own);
        if (word.size() > 3 && word.endsWith(u's'))
            m_words.insert(word.chopped(1), own);
    }
    // A text of the language, counted for which word it uses.
    void count(const QString& text)
    {
        QSet<QString> latin;
        for (const QString& word : latinWords(text))
            latin.insert(key(word));
        for (auto word = m_words.cbegin(); word != m_words.cend(); ++word) {
            if (latin.contains(word.key()))
                ++m_latinUses[word.key()];
            if (text.contains(word.value()))
                ++m_ownUses[word.key()];
        }
    }
    // Each English word of `text` with the language's word for it.
    QStringList latinWordsBesideOwn(const QString& text) const
    {
        QStringList found;
        for (const QString& latin : latinWords(text)) {
            const QString word = key(latin);
            const auto own = m_words.constFind(word);
            if (own != m_words.constEnd() && m_latinUses.value(word) <= m_ownUses.value(word))
                found << latin + QStringLiteral(" (the program's word: ") + own.value() + u')';
        }
        return found;
    }

private:
    // Words of two letters or more, not part of a name in code, a path or a placeholder, and
    // not written in capitals (an abbreviation: ASR, MCP).
    static QStringList latinWords(const QString& text)
    {
        static const QRegularExpression word(QStringLiteral("(?<![A-Za-z0-9_.{/-])[A-Za-z]{2,}(?![A-Za-z0-9_}/-])"));
        QStringList found;
        for (QRegularExpressionMatchIterator it = word.globalMatch(text); it.hasNext();) {
            const QString latin = it.next().captured(0);
            if (latin != latin.toUpper())
                found << latin;
        }
        return found;
    }
    QString key(const QString& latin) const
    {
        const QString word = latin.toLower();
        if (!m_words.contains(word) && word.size() > 3 && word.endsWith(u's'))
            return word.chopped(1);
        return word;
    }

    QHash<QString, QString> m_words;
    QHash<QString, int> m_latinUses;
    QHash<QString, int> m_ownUses;
};

} // namespace venkal::testing
