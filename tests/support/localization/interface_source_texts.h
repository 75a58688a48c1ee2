#pragma once

#include <QHash>
#include <QList>
#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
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
// texts of the first run, the settings of other apps a person must find there by the app's
// words (Notion's "Insert Content" and "Connections", flomo's "Incoming Webhook"), the
// desktop's programs, the Enter key's cap, and the names the product writes in English in
// every language's sentences ("MCP Server", "Voice Lab"). A judge of English words
// in a text reads each as "·".
const QStringList& namesKeptAsWritten();

// The product's own texts that keep an English word beside the language's words (its Chinese
// "Workflow 或 Input", its Japanese and Korean "Token" of Notion's and Flomo's refusals, its
// Japanese "App 接続" and "最初の App を接続" where its other Japanese texts say アプリ): kept
// as they stand, so not judged for English words. A text beginning with one of them is one.
bool keptAsTheProductWritesIt(const QString& text);

// The English words a Chinese, Japanese or Korean text holds where the program has the language's
// own word for them ("Agent を作成" beside "エージェント"). The words are learnt from the program's
// translations as a person reads them: a row of one word ("Agent", "エージェント"), and a row of
// several once what it keeps and what is known is taken out of both sides: a name kept in Latin
// letters ("MCP server", "MCP サーバー": "server"), a word learnt already ("Custom agent",
// "カスタムエージェント": "custom"), a particle at a word's edge; what is left teaches a word when
// it is one English word and one word of the language. Names (Notion, MCP, Bearer) are never
// translated so, and stay as written; a name of several words the language keeps as its English
// ("Smart Reply") is read as one name, not as its words. A word the product itself gives in
// English in the language's texts (`productLatinWords`: Chinese "App", as in "App 连接") is the
// language's word in this program, and is no finding, however many texts use either.
class OwnWordJudge {
public:
    explicit OwnWordJudge(QStringList productLatinWords = {});
    void learn(const QString& english, const QString& own);
    // Each English word of `text` with the language's word for it.
    QStringList latinWordsBesideOwn(const QString& text) const;
    // The language's word learnt for an English word, if any.
    std::optional<QString> ownWordFor(const QString& english) const;

private:
    // The rows' words, learnt once every row is in (a row of several words needs the words other
    // rows teach).
    void settle() const;
    QString key(const QString& latin) const;
    QString withNamesRead(QString text) const;

    QList<std::pair<QString, QString>> m_rows;
    QStringList m_names;
    QSet<QString> m_productLatin;
    mutable bool m_settled = true;
    mutable QHash<QString, QString> m_words;
};

// The texts a use site fixes in all eight languages (the named texts' table, as
// resources/localization/named_texts.tsv holds it: a header, then a name and the eight languages'
// texts in the interface languages' order, by tabs), read by the program's own reader of it
// (named_text_table::rowsOf): each row's English with its text in the language of `column`
// (0 English ... 6 Japanese, 7 Korean); a row without that text is left out.
QList<std::pair<QString, QString>> namedTextsIn(const QString& table, int column);

// The named texts a language's texts are judged by (see namedTextsIn): those of Chinese, Japanese
// and Korean, where an English word stands out beside the language's own; none for the languages
// written in Latin letters, where the English word may well be the language's word too.
QList<std::pair<QString, QString>> namedTextsJudgedIn(const QString& table, int column);

// The English words the product gives as they stand in its Chinese texts though Chinese has a
// word of its own for them ("App 连接", "搜索 App", "未知 App", "连接第一个 App").
const QStringList& chineseWordsTheProductWritesInLatin();

} // namespace venkal::testing
